#pragma once

#include "core/error.h"
#include "device/devicesresolver.h"

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

namespace Tavrix {

class Device;

// The replay family: recording files the user opened, one replay device per
// recorded device of each file. A file is checked when it is added; a foreign
// or damaged file is refused with the reader's error and adds nothing.
// Threads: GUI thread only.
class ReplayResolver : public DevicesResolver
{
public:
    // The program's one resolver, made on first use and never destroyed.
    static ReplayResolver *resolver();

    using DevicesResolver::getDevList;
    // The devices of every added file, file by file in the order added.
    QList<QSharedPointer<Device>> getDevList() override;

    // Adds the file's devices (closed). Adding a file again keeps its devices.
    Error addFile(const QString &path, QList<QSharedPointer<Device>> *added = nullptr);
    void removeFile(const QString &path);
    QStringList files() const;

private:
    ReplayResolver() = default;
    ~ReplayResolver() = default;
    ReplayResolver(const ReplayResolver &) = delete;
    ReplayResolver &operator=(const ReplayResolver &) = delete;

    struct File
    {
        QString path;
        QList<QSharedPointer<Device>> devices;
    };
    QList<File> m_files;
};

} // namespace Tavrix
