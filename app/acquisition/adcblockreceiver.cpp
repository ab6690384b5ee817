#include "acquisition/adcblockreceiver.h"

#include <QThread>
#include <QVarLengthArray>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "acquisition/blockworkerpool.h"
#include "device/devadc.h"
#include "device/device.h"
#include "shell/framework/datablockprocessplugin.h"

namespace TavrixStudio {

namespace {

// Rounds a sample count to the nearest whole number, limited to what the counters hold.
quint64 roundedCount(double samples)
{
    if (!(samples > 0.0))
        return 0;
    const double n = std::trunc(samples + 0.5);
    return n >= 1e18 ? quint64(1e18) : quint64(n);
}

} // namespace

AdcBlockReceiver::AdcBlockReceiver(QObject *parent) : QObject(parent)
{
    registerAdcDataTypes();
    registerDataBlockTypes();
}

AdcBlockReceiver::~AdcBlockReceiver()
{
    stop();
    clear();
}

void AdcBlockReceiver::setBlockTime(double blockTime, double intervalTime)
{
    std::lock_guard<std::mutex> lock(m_timeLock);
    if (std::isfinite(blockTime) && blockTime > 0.0)
        m_blockTime = blockTime;
    m_intervalTime = intervalTime > m_blockTime && std::isfinite(intervalTime) ? intervalTime : m_blockTime;
}

double AdcBlockReceiver::blockTime() const
{
    std::lock_guard<std::mutex> lock(m_timeLock);
    return m_blockTime;
}

double AdcBlockReceiver::intervalTime() const
{
    std::lock_guard<std::mutex> lock(m_timeLock);
    return m_intervalTime;
}

void AdcBlockReceiver::setQueueLimit(qint64 bytes)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_queueLimit = std::max<qint64>(bytes, 0);
}

qint64 AdcBlockReceiver::queueLimit() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_queueLimit;
}

void AdcBlockReceiver::setWaitForRoom(bool wait)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_waitForRoom = wait;
}

bool AdcBlockReceiver::waitsForRoom() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_waitForRoom;
}

quint64 AdcBlockReceiver::droppedBlocks() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_dropped;
}

qint64 AdcBlockReceiver::queuedBytes() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_queuedBytes;
}

qint64 AdcBlockReceiver::peakQueuedBytes() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_peakQueuedBytes;
}

void AdcBlockReceiver::start(const QList<AdcReceiver *> &receivers,
                             const QVector<QSharedPointer<ChannelInfo>> &channels,
                             const QList<DataBlockProcessPlugin *> &plugins, int helpers, quint64 run)
{
    clear();
    m_plugins = plugins;
    m_pool.reset(
        new BlockWorkerPool(helpers < 0 ? BlockWorkerPool::helpersForMachine() : helpers, m_threadNice));
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const QSharedPointer<ChannelInfo> &ch : channels)
            m_channels.insert(ch->num(), new ChProcInfo);
        m_dropped = 0;
        m_peakQueuedBytes = 0;
        m_run = run;
    }
    m_stopped = false;
    // Cut in the receiver's thread: the bounded queue, not the event queue,
    // holds what the worker has not yet taken.
    for (AdcReceiver *r : receivers) {
        const bool holds = r->devAdc() && r->devAdc()->adcHoldsData();
        m_connections.append(connect(
            r, &AdcReceiver::dataReceived, this, [this, r, holds](const AdcDataList &list) { deliver(list, r, holds); },
            Qt::DirectConnection));
    }
}

void AdcBlockReceiver::stop()
{
    m_stopped = true;
    for (const QMetaObject::Connection &c : qAsConst(m_connections))
        disconnect(c);
    m_connections.clear();
    // A delivery waiting for room sees the flag at once and gives up.
    std::unique_lock<std::mutex> lock(m_lock);
    m_room.notify_all();
    m_room.wait(lock, [this] { return m_waiting == 0 && m_cutting == 0; });
}

void AdcBlockReceiver::clear()
{
    // The helpers are joined first: they read the plugin list while running a
    // batch, and joining them (under the pool's lock, which the worker thread
    // took last after its batch) orders their and the worker's last reads
    // before anything here goes, the pool pointer included.
    if (m_pool)
        m_pool->stop();
    m_pool.reset();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        qDeleteAll(m_channels);
        m_channels.clear();
        m_queue.clear();
        m_queuedBytes = 0;
        m_room.notify_all();
    }
    m_plugins.clear();
}

quint64 AdcBlockReceiver::blockSamples(double blockTimeMs, double dt)
{
    return std::clamp<quint64>(roundedCount(blockTimeMs / (1000.0 * dt)), 2, MaxBlockSamples);
}

bool AdcBlockReceiver::isBlockShortened(double blockTimeMs, double dt)
{
    return roundedCount(blockTimeMs / (1000.0 * dt)) > MaxBlockSamples;
}

quint64 AdcBlockReceiver::periodSamples(double intervalTimeMs, double dt)
{
    return roundedCount(intervalTimeMs / (1000.0 * dt));
}

void AdcBlockReceiver::cutChunk(ChProcInfo &info, const AdcReceiver::Data &chunk, quint64 blockLen,
                                quint64 period, DataBlockList &out)
{
    const double *src = chunk.values.constData();
    quint64 left = quint64(chunk.values.size());
    while (left > 0) {
        if (!info.inInterval && info.count == 0 && left >= blockLen) {
            // The whole block lies in this chunk: one copy straight into the
            // block, and the chunk's own vector when the block is all of it.
            const int offset = chunk.values.size() - int(left);
            info.values = chunk.values.mid(offset, int(blockLen));
            src += blockLen;
            left -= blockLen;
            info.count = blockLen;
        } else if (!info.inInterval && info.count < blockLen) {
            const quint64 n = std::min(blockLen - info.count, left);
            if (info.values.capacity() < int(blockLen))
                info.values.reserve(int(blockLen)); // blockLen never exceeds MaxBlockSamples
            const int old = info.values.size();
            info.values.resize(old + int(n));
            std::copy(src, src + n, info.values.data() + old);
            src += n;
            left -= n;
            info.count += n;
        }
        if (!info.inInterval && info.count >= blockLen) {
            QSharedPointer<DataBlock> block(new DataBlock);
            block->channel = chunk.channel;
            block->dt = chunk.dt;
            // The block's samples follow on without a gap and end here.
            block->firstSample = chunk.firstSample + (quint64(chunk.values.size()) - left) - blockLen;
            // The block takes the collected samples over; the next block starts a fresh vector.
            block->values.swap(info.values);
            out.append(block);
            info.inInterval = true;
        }
        if (info.inInterval && info.count < period) {
            const quint64 n = std::min(period - info.count, left);
            src += n;
            left -= n;
            info.count += n;
        }
        if (info.inInterval && info.count >= period) {
            info.count = 0;
            info.values.clear();
            info.inInterval = false;
        }
    }
}

qint64 AdcBlockReceiver::bytesOf(const DataBlockList &blocks)
{
    qint64 bytes = 0;
    for (const QSharedPointer<DataBlock> &b : blocks)
        bytes += qint64(b->values.size()) * qint64(sizeof(double));
    return bytes;
}

void AdcBlockReceiver::processData(QList<QSharedPointer<AdcReceiver::Data>> dataList)
{
    deliver(dataList, nullptr, false);
}

void AdcBlockReceiver::deliver(const AdcDataList &dataList, const AdcReceiver *source, bool wait)
{
    double blockTimeMs, intervalTimeMs;
    {
        std::lock_guard<std::mutex> lock(m_timeLock);
        blockTimeMs = m_blockTime;
        intervalTimeMs = m_intervalTime;
    }

    std::unique_lock<std::mutex> lock(m_lock);
    if (m_stopped)
        return;
    QVarLengthArray<ChProcInfo *, 32> infos;
    for (const QSharedPointer<AdcReceiver::Data> &chunk : dataList) {
        const bool usable = chunk && chunk->channel && chunk->channel->device() && chunk->channel->device()->devAdc();
        infos.append(usable ? m_channels.value(chunk->channel->num()) : nullptr);
    }
    // The cutting copies samples, into fresh memory while the heap grows: it
    // runs outside the lock, so that neither the other receivers nor the
    // worker wait for it. A channel's state is only ever cut by its own
    // receiver, and stop() waits for every cutting to end before clear() may
    // delete it.
    ++m_cutting;
    lock.unlock();
    DataBlockList batch;
    for (int i = 0; i < dataList.size(); ++i) {
        if (ChProcInfo *info = infos[i]) {
            const AdcReceiver::Data &chunk = *dataList[i];
            cutChunk(*info, chunk, blockSamples(blockTimeMs, chunk.dt), periodSamples(intervalTimeMs, chunk.dt),
                     batch);
        }
    }
    lock.lock();
    if (--m_cutting == 0)
        m_room.notify_all(); // stop() waits for the last one
    if (m_stopped || batch.isEmpty())
        return;

    // The batch goes whole or not at all: the channels of a device lose the
    // same stretch of time and what is shown side by side stays simultaneous.
    // An empty queue takes any batch, so the worker never starves.
    const qint64 bytes = bytesOf(batch);
    const auto full = [&] { return m_queuedBytes > 0 && m_queuedBytes + bytes > m_queueLimit; };
    if (full() && (wait || m_waitForRoom)) {
        if (thread() == QThread::currentThread()) {
            // The worker side lives in this very thread: waiting would never
            // end, so the queue is worked off here first.
            lock.unlock();
            processQueue();
            lock.lock();
        }
        const auto stopping = [&] { return m_stopped || (source && source->isStopRequested()); };
        ++m_waiting;
        // Slices, so that a receiver's stop request, which does not notify
        // here, is seen soon.
        while (full() && !stopping())
            m_room.wait_for(lock, std::chrono::milliseconds(20));
        if (--m_waiting == 0)
            m_room.notify_all(); // stop() waits for the last one
        // Stopping: a batch that still does not fit goes with the stop.
        if (m_stopped || full())
            return;
    }
    if (full()) {
        m_dropped += quint64(batch.size());
        return;
    }
    for (const QSharedPointer<DataBlock> &block : qAsConst(batch))
        block->run = m_run;
    m_queuedBytes += bytes;
    m_peakQueuedBytes = std::max(m_peakQueuedBytes, m_queuedBytes);
    m_queue.push_back(batch);
    if (!m_wakePending) {
        m_wakePending = true;
        QMetaObject::invokeMethod(this, &AdcBlockReceiver::processQueue, Qt::QueuedConnection);
    }
}

void AdcBlockReceiver::release(DataBlockList blocks)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_releaseLock);
        wake = m_released.empty();
        m_released.push_back(std::move(blocks));
    }
    if (wake)
        QMetaObject::invokeMethod(this, &AdcBlockReceiver::dropReleased, Qt::QueuedConnection);
}

void AdcBlockReceiver::dropReleased()
{
    {
        std::lock_guard<std::mutex> lock(m_releaseLock);
        m_dropping.swap(m_released);
    }
    m_dropping.clear();
}

void AdcBlockReceiver::processQueue()
{
    for (;;) {
        // A worker that never runs out of batches never gets back to its
        // event loop: what was released goes here, or it would pile up.
        dropReleased();
        DataBlockList batch;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_stopped || m_queue.empty()) {
                for (const DataBlockList &skipped : m_queue)
                    m_queuedBytes -= bytesOf(skipped);
                m_queue.clear();
                m_wakePending = false;
                m_room.notify_all();
                return;
            }
            batch = m_queue.front();
            m_queue.pop_front();
        }
        const qint64 bytes = bytesOf(batch);
        processBlocks(batch);
        emit receiveBlock(batch);
        std::lock_guard<std::mutex> lock(m_lock);
        m_queuedBytes -= bytes;
        m_room.notify_all();
    }
}

void AdcBlockReceiver::processBlocks(const DataBlockList &blocks)
{
    // One group per channel, its blocks in cutting order.
    QVector<QVector<int>> groups;
    QHash<ChannelInfo *, int> groupOf;
    for (int i = 0; i < blocks.size(); ++i) {
        const auto it = groupOf.constFind(blocks[i]->channel.data());
        if (it == groupOf.constEnd()) {
            groupOf.insert(blocks[i]->channel.data(), groups.size());
            groups.append(QVector<int>{i});
        } else {
            groups[*it].append(i);
        }
    }
    for (const QVector<int> &group : qAsConst(groups))
        for (int k = 0; k + 1 < group.size(); ++k)
            blocks[group[k]]->followedInBatch = true;
    std::atomic_int next{0};
    const auto job = [&] {
        for (int g; (g = next.fetch_add(1)) < groups.size();) {
            for (int i : qAsConst(groups[g])) {
                for (DataBlockProcessPlugin *p : qAsConst(m_plugins)) {
                    if (p->procEnabled() && p->procAviable())
                        p->blockProcess(blocks[i]);
                }
            }
        }
    };
    if (groups.size() > 1 && m_pool)
        m_pool->run(job);
    else
        job();
}

} // namespace TavrixStudio
