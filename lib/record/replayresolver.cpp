/*
 * Keeps the list of opened recordings, with the absolute path as the key of each. addFile() reads
 * a file's run with a reader of its own and builds the devices from it; they open the file again
 * for themselves.
 */
#include "record/replayresolver.h"

#include "record/recorderrors.h"
#include "record/recordreader.h"
#include "record/replaydevice.h"

#include <QFileInfo>

namespace Tavrix {

ReplayResolver *ReplayResolver::resolver()
{
    static ReplayResolver *instance = new ReplayResolver;
    return instance;
}

QList<QSharedPointer<Device>> ReplayResolver::getDevList()
{
    QList<QSharedPointer<Device>> all;
    for (const File &f : qAsConst(m_files))
        all += f.devices;
    return all;
}

Error ReplayResolver::addFile(const QString &path, QList<QSharedPointer<Device>> *added)
{
    const QString abs = QFileInfo(path).absoluteFilePath();
    for (const File &f : qAsConst(m_files)) {
        if (f.path == abs) {
            if (added)
                *added = f.devices;
            return Success();
        }
    }
    RecordReader reader;
    const Error err = reader.open(abs);
    if (!err.isSuccess())
        return err;
    File file;
    file.path = abs;
    // The index in the run is passed on, not a count of devices: if the second of three sources
    // has no channels, the devices get sources 0 and 2.
    for (int i = 0; i < reader.run().sources.size(); ++i) {
        bool hasChannels = false;
        for (const RecordChannel &ch : reader.run().channels)
            hasChannels = hasChannels || ch.source == i;
        if (hasChannels)
            file.devices.append(QSharedPointer<Device>(new ReplayDevice(abs, i, reader.run())));
    }
    // Tested before anything is stored, so a refused file leaves both the list and the caller's
    // output as they were.
    if (file.devices.isEmpty())
        return RecordErrors::damagedFile(abs, RecordErrors::tr("it holds no channels"));
    if (added)
        *added = file.devices;
    m_files.append(file);
    return Success();
}

void ReplayResolver::removeFile(const QString &path)
{
    const QString abs = QFileInfo(path).absoluteFilePath();
    for (int i = 0; i < m_files.size(); ++i) {
        if (m_files.at(i).path == abs) {
            // Drops only this list's references; a device still held elsewhere lives on. An
            // unknown path changes nothing.
            m_files.removeAt(i);
            return;
        }
    }
}

QStringList ReplayResolver::files() const
{
    QStringList paths;
    for (const File &f : m_files)
        paths.append(f.path);
    return paths;
}

} // namespace Tavrix
