#pragma once

#include <QList>
#include <QSharedPointer>

#include "acquisition/datablock.h"

class QIODevice;
class QWidget;

namespace TavrixStudio {

// The data block file: headerless frames of host-order doubles, one value per run
// channel, as many frames as the first channel's block has samples. A channel
// without a block, or whose block is shorter, gets NaN for the samples it lacks.
// Main thread only.
class DataBlockFile
{
public:
    // Number of frames the file of these blocks holds (0: nothing to save).
    static int frameCount(const QList<QSharedPointer<DataBlock>> &blocks);
    // Writes all frames; false when the device did not take them all.
    static bool write(QIODevice &device, const QList<QSharedPointer<DataBlock>> &blocks);
    // The user's save action: asks for the file name, starting in folder dir,
    // and reports the outcome in message boxes (texts of the main window).
    // Returns the file chosen, empty when there was nothing to save or the
    // dialog was cancelled.
    static QString save(QWidget *parent, const QList<QSharedPointer<DataBlock>> &blocks, const QString &dir);
};

} // namespace TavrixStudio
