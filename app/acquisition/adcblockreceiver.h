#pragma once

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QVector>

#include <atomic>
#include <memory>

#include "acquisition/adcreceiver.h"
#include "acquisition/datablock.h"

namespace TavrixStudio {

class BlockWorkerPool;
class DataBlockProcessPlugin;

// Cuts the per-channel chunks of the ADC receivers into processing blocks and runs
// the block processing plugins on them. Lives in the block worker thread:
// processData() runs there and hands the blocks of different channels to a
// small pool (the worker thread and a few helpers, see BlockWorkerPool), so
// blockProcess() of one plugin may run for two channels at once; one
// channel's blocks are processed in order, each block by the plugins handed in
// at start() in their order, reading their active state as it is at each
// block. The batch is emitted, in cutting order, once all its blocks are done,
// so the pool holds no more blocks than the batch itself. setBlockTime()
// and the two getters may be called from any thread; start(), stop() and clear()
// are called by the main thread while no chunk is being delivered.
class AdcBlockReceiver : public QObject
{
    Q_OBJECT
public:
    // Per-channel cutting state.
    struct ChProcInfo
    {
        QVector<double> values; // samples gathered for the current block
        quint64 count = 0;      // samples since the current block's first sample
        bool inInterval = false; // block done, skipping the rest of the period
    };

    // Longest block in samples: keeps absurd block times from exhausting memory.
    static constexpr quint64 MaxBlockSamples = quint64(1) << 22;

    explicit AdcBlockReceiver(QObject *parent = nullptr);
    ~AdcBlockReceiver() override;

    // Times in ms; a block time that is not a positive number is ignored, and the
    // interval never falls below the block time.
    void setBlockTime(double blockTime, double intervalTime);
    double blockTime() const;
    double intervalTime() const;

    // Connects to the run's ADC receivers, prepares every run channel and keeps
    // the block plugins, in plugin-list order, for the run.
    // The pool's helpers start here and are joined by clear() or the destructor,
    // before either lets go of the plugin list and the cutting state.
    void start(const QList<AdcReceiver *> &receivers, const QVector<QSharedPointer<ChannelInfo>> &channels,
               const QList<DataBlockProcessPlugin *> &plugins, int helpers = -1);
    void stop();
    void clear();

    // Block length and period in samples for the given times (ms) and interval (s).
    static quint64 blockSamples(double blockTimeMs, double dt);
    static quint64 periodSamples(double intervalTimeMs, double dt);
    // Cuts one chunk's samples into blocks appended to out.
    static void cutChunk(ChProcInfo &info, const AdcReceiver::Data &chunk, quint64 blockLen, quint64 period,
                         DataBlockList &out);

signals:
    void receiveBlock(QList<QSharedPointer<TavrixStudio::DataBlock>> blockList);

private slots:
    void processData(QList<QSharedPointer<TavrixStudio::AdcReceiver::Data>> dataList);

private:
    // Runs the plugins on every block, blocks of different channels in parallel.
    void processBlocks(const DataBlockList &blocks);

    mutable QMutex m_timeLock;
    double m_blockTime = 25.0;
    double m_intervalTime = 1000.0;
    QHash<int, ChProcInfo *> m_channels;
    QList<DataBlockProcessPlugin *> m_plugins;
    std::unique_ptr<BlockWorkerPool> m_pool;
    QList<QMetaObject::Connection> m_connections;
    // Set by stop(): chunks still queued when a run stops are skipped, so the
    // worker's event loop ends without working off a backlog.
    std::atomic_bool m_stopped{false};
};

} // namespace TavrixStudio
