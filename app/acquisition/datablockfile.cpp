/*
 * Turns a list of per-channel blocks into interleaved frames of doubles and stores them in a file
 * the user picks. save() turns away a list without frames, asks for a name, opens the file and
 * passes it to write(), which works on any QIODevice. The first block alone sets the frame count,
 * so a longer block after it is cut to that length.
 */
#include "acquisition/datablockfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QVector>

#include <algorithm>
#include <limits>

namespace TavrixStudio {

int DataBlockFile::frameCount(const QList<QSharedPointer<DataBlock>> &blocks)
{
    // A null first block counts as no data, even when later channels have samples.
    if (blocks.isEmpty() || !blocks.first())
        return 0;
    return blocks.first()->values.size();
}

bool DataBlockFile::write(QIODevice &device, const QList<QSharedPointer<DataBlock>> &blocks)
{
    const int frames = frameCount(blocks);
    const int channels = blocks.size();
    // Leaving here also guards the division below: with frames above 0 there is at least one
    // channel.
    if (frames == 0)
        return true;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Frames go out in slices so a long block does not need a second full copy.
    const int sliceFrames = std::max(1, (1 << 20) / channels);
    // With 4 channels a slice is 1048576 / 4 = 262144 frames, or 8 MiB of doubles. The last slice
    // may be shorter.
    QVector<double> slice;
    for (int first = 0; first < frames; first += sliceFrames) {
        const int count = std::min(sliceFrames, frames - first);
        slice.resize(count * channels);
        for (int ch = 0; ch < channels; ++ch) {
            const DataBlock *block = blocks.at(ch).data();
            const int have = block ? block->values.size() : 0;
            // Values of one frame lie side by side: with 3 channels, frame 2 of channel 1 goes to
            // index 2 * 3 + 1 = 7.
            for (int k = 0; k < count; ++k)
                slice[k * channels + ch] = first + k < have ? block->values.at(first + k) : nan;
        }
        const qint64 bytes = qint64(slice.size()) * qint64(sizeof(double));
        if (device.write(reinterpret_cast<const char *>(slice.constData()), bytes) != bytes)
            return false;
    }
    return true;
}

// The texts belong to the main window's save action; the calls spell the context
// out so that lupdate finds them.
QString DataBlockFile::save(QWidget *parent, const QList<QSharedPointer<DataBlock>> &blocks, const QString &dir)
{
    if (frameCount(blocks) == 0) {
        QMessageBox::critical(parent, QCoreApplication::translate("TavrixStudio::MainWindow", "Error"),
                              QCoreApplication::translate("TavrixStudio::MainWindow", "No data to save!"));
        return QString();
    }
    const QString fileName = QFileDialog::getSaveFileName(
        parent, QCoreApplication::translate("TavrixStudio::MainWindow", "Saving data block"),
        dir, QStringLiteral("*.bin"));
    if (fileName.isEmpty())
        return fileName;
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QMessageBox::critical(
            parent, QCoreApplication::translate("TavrixStudio::MainWindow", "Error"),
            QCoreApplication::translate("TavrixStudio::MainWindow", "Cannot open file for write!"));
        // The name comes back on failure too, so a caller cannot tell from it whether the file was
        // written.
        return fileName;
    }
    const bool written = write(file, blocks);
    file.close();
    // QFile buffers its writes, so a full disk may show only when close() flushes; the error is
    // therefore read after closing.
    if (!written || file.error() != QFileDevice::NoError) {
        QMessageBox::critical(
            parent, QCoreApplication::translate("TavrixStudio::MainWindow", "Error"),
            QCoreApplication::translate("TavrixStudio::MainWindow", "Cannot write data block to file!"));
        return fileName;
    }
    QMessageBox::information(
        parent, QCoreApplication::translate("TavrixStudio::MainWindow", "Saving data block"),
        QCoreApplication::translate("TavrixStudio::MainWindow", "Data block was saved successfully"));
    return fileName;
}

} // namespace TavrixStudio
