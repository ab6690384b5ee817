#pragma once

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <QVector>

#include "acquisition/channelinfo.h"

namespace TavrixStudio {

// One processing block of one channel. Results are written by the plugins in the
// block worker thread before the block is queued to the main thread, and only read
// (or removed by the graph plugins) there afterwards.
struct DataBlock
{
    QSharedPointer<ChannelInfo> channel;
    double dt = 0.0; // sample interval, s
    quint64 firstSample = 0; // per-channel number of the first sample since the receiver started
    QVector<double> values; // volts, oldest first
    QHash<QString, QVariant> results;
    quint64 run = 0; // serial of the run that cut the block
    // A later block of the same channel travels in the same batch: it is shown
    // right after this one, in the same main-thread pass, so nothing drawn
    // from this block would ever be seen. Set before the plugins run.
    bool followedInBatch = false;
    // What showing the block made obsolete in the main thread (a chart's
    // previous curve, say): it goes with the block, on the thread that
    // releases the block.
    QVector<QVariant> leftovers;
};

using DataBlockList = QList<QSharedPointer<DataBlock>>;

// Registers the block list for queued connections; safe to call repeatedly.
void registerDataBlockTypes();

} // namespace TavrixStudio

Q_DECLARE_METATYPE(QSharedPointer<TavrixStudio::DataBlock>)
Q_DECLARE_METATYPE(TavrixStudio::DataBlockList)
