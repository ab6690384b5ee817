#pragma once

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QVector>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "acquisition/adcreceiver.h"
#include "acquisition/datablock.h"

namespace TavrixStudio {

class BlockWorkerPool;
class DataBlockProcessPlugin;

// Cuts the per-channel chunks of the ADC receivers into processing blocks and runs
// the block processing plugins on them.
//
// start() connects every ADC receiver's dataReceived directly to the cutting,
// which runs in the receiver threads: it cuts the chunks into blocks (each channel
// is fed by one receiver only) and puts the finished blocks of the call, as one
// batch, into a bounded queue. The queue counts the samples of every block
// from its cutting until the worker has emitted it; a batch that would take
// it beyond its limit is dropped, its blocks whole and counted, so a worker
// that falls behind loses whole blocks instead of growing the backlog without
// end. A source that keeps its data until it is read (a recording played back
// as fast as it is read, see DevAdc::adcHoldsData(), or every source once
// setWaitForRoom() is on) loses nothing instead: its receiver's thread waits,
// in short slices, until the worker has made room, and gives up the batch
// only when its receiver or this object is told to stop.
//
// The object lives in the block worker thread, which takes the batches off the
// queue in order and hands the blocks of different channels to a small pool
// (the worker thread and a few helpers, see BlockWorkerPool), so blockProcess()
// of one plugin may run for two channels at once; one channel's blocks are
// processed in order, each block by the plugins handed in at start() in their
// order, reading their active state as it is at each block. Each batch is
// emitted, in cutting order, once all its blocks are done.
//
// setBlockTime(), setQueueLimit() and the getters may be called from any
// thread; start(), stop() and clear() are called by the main thread, start()
// and clear() while no chunk is being delivered (before the receivers run, or
// after stop()).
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
    // Default limit of the block queue: 256 MiB of samples, half a second of
    // the heaviest continuous load (four modules of eight channels at 2 MS/s)
    // and several seconds of a usual one, enough to ride out a stalled worker
    // without taking a lab computer's memory.
    static constexpr qint64 DefaultQueueLimitBytes = qint64(256) << 20;

    explicit AdcBlockReceiver(QObject *parent = nullptr);
    ~AdcBlockReceiver() override;

    // Times in ms; a block time that is not a positive number is ignored, and the
    // interval never falls below the block time.
    void setBlockTime(double blockTime, double intervalTime);
    double blockTime() const;
    double intervalTime() const;

    // Bytes of samples the block queue holds at most. An empty queue takes a
    // batch of any size, so that a worker that keeps up never loses a block
    // however long the blocks are.
    void setQueueLimit(qint64 bytes);
    qint64 queueLimit() const;
    // On: a full queue makes every delivery wait for room instead of dropping
    // (a benchmark reading an unpaced simulator); off: only receivers whose
    // device holds its data wait.
    void setWaitForRoom(bool wait);
    bool waitsForRoom() const;
    // Blocks dropped since start() because the queue was full.
    quint64 droppedBlocks() const;
    // Bytes of samples in the queue now, and the most it held since start().
    qint64 queuedBytes() const;
    qint64 peakQueuedBytes() const;

    // Connects to the run's ADC receivers, prepares every run channel and keeps
    // the block plugins, in plugin-list order, for the run; every block is
    // tagged with the run serial.
    // The pool's helpers start here and are joined by clear() or the destructor,
    // before either lets go of the plugin list and the cutting state.
    void start(const QList<AdcReceiver *> &receivers, const QVector<QSharedPointer<ChannelInfo>> &channels,
               const QList<DataBlockProcessPlugin *> &plugins, int helpers = -1, quint64 run = 0);
    // Cuts no more chunks; blocks still queued are dropped uncounted. A
    // delivery waiting for room gives up its batch, also uncounted; stop()
    // returns once no delivery cuts or waits any longer.
    void stop();
    // How much nicer than the caller of start() the pool's helpers run (see
    // ThreadNice); 0, the default, leaves them as nice as it.
    void setThreadNice(int steps) { m_threadNice = steps; }
    void clear();
    // Any thread: the blocks are let go of in the worker thread, soon; those
    // held nowhere else are freed there, with what they alone hold.
    void release(DataBlockList blocks);

    // Block length and period in samples for the given times (ms) and interval (s).
    static quint64 blockSamples(double blockTimeMs, double dt);
    static quint64 periodSamples(double intervalTimeMs, double dt);
    // True when the block time asks for more than MaxBlockSamples.
    static bool isBlockShortened(double blockTimeMs, double dt);
    // Cuts one chunk's samples into blocks appended to out.
    static void cutChunk(ChProcInfo &info, const AdcReceiver::Data &chunk, quint64 blockLen, quint64 period,
                         DataBlockList &out);

signals:
    void receiveBlock(QList<QSharedPointer<TavrixStudio::DataBlock>> blockList);

private slots:
    // Chunks of no particular receiver (tests hand them in by name): cut and
    // queued like a receiver's, waiting for room only with setWaitForRoom().
    void processData(QList<QSharedPointer<TavrixStudio::AdcReceiver::Data>> dataList);

private:
    // Receiver threads: cuts the chunks and queues the batch; a full queue
    // drops it, or, with wait, holds the thread until there is room or
    // source (if any) or this object is stopped.
    void deliver(const AdcDataList &dataList, const AdcReceiver *source, bool wait);
    // Worker thread: works the queue off, batch by batch.
    void processQueue();
    // Runs the plugins on every block, blocks of different channels in parallel.
    void processBlocks(const DataBlockList &blocks);
    static qint64 bytesOf(const DataBlockList &blocks);
    // Worker thread: lets go of what release() was given, when woken for it
    // and before every batch.
    void dropReleased();

    mutable std::mutex m_timeLock;
    double m_blockTime = 25.0;
    double m_intervalTime = 1000.0;
    // Guards the channel table, the queue and the counters; a channel's cutting
    // state belongs to the delivery cutting it (see deliver()). Locks shared with data threads are
    // standard mutexes: QMutex waits inside QtCore, where thread checkers lose
    // the hand-over.
    mutable std::mutex m_lock;
    QHash<int, ChProcInfo *> m_channels;
    std::deque<DataBlockList> m_queue;
    qint64 m_queuedBytes = 0; // queued or in the worker's hands
    qint64 m_peakQueuedBytes = 0;
    qint64 m_queueLimit = DefaultQueueLimitBytes;
    quint64 m_dropped = 0;
    bool m_waitForRoom = false;
    int m_waiting = 0; // deliveries waiting for room
    int m_cutting = 0; // deliveries cutting their chunks, outside the lock
    std::condition_variable m_room; // room in the queue, or a waiting delivery gave up
    bool m_wakePending = false; // the worker has been asked to work the queue off
    quint64 m_run = 0;
    int m_threadNice = 0;
    QList<DataBlockProcessPlugin *> m_plugins;
    std::unique_ptr<BlockWorkerPool> m_pool;
    QList<QMetaObject::Connection> m_connections;
    std::mutex m_releaseLock;
    std::vector<DataBlockList> m_released; // guarded by m_releaseLock
    std::vector<DataBlockList> m_dropping; // worker thread; keeps its capacity
    // Set by stop(): blocks still queued when a run stops are skipped, so the
    // worker's event loop ends without working off a backlog.
    std::atomic_bool m_stopped{false};
};

} // namespace TavrixStudio
