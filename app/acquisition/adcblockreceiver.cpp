#include "acquisition/adcblockreceiver.h"

#include <QMutexLocker>

#include <algorithm>
#include <cmath>

#include "acquisition/blockworkerpool.h"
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
    QMutexLocker lock(&m_timeLock);
    if (std::isfinite(blockTime) && blockTime > 0.0)
        m_blockTime = blockTime;
    m_intervalTime = intervalTime > m_blockTime && std::isfinite(intervalTime) ? intervalTime : m_blockTime;
}

double AdcBlockReceiver::blockTime() const
{
    QMutexLocker lock(&m_timeLock);
    return m_blockTime;
}

double AdcBlockReceiver::intervalTime() const
{
    QMutexLocker lock(&m_timeLock);
    return m_intervalTime;
}

void AdcBlockReceiver::start(const QList<AdcReceiver *> &receivers,
                             const QVector<QSharedPointer<ChannelInfo>> &channels,
                             const QList<DataBlockProcessPlugin *> &plugins, int helpers)
{
    clear();
    m_plugins = plugins;
    m_pool.reset(new BlockWorkerPool(helpers < 0 ? BlockWorkerPool::helpersForMachine() : helpers));
    m_stopped = false;
    for (const QSharedPointer<ChannelInfo> &ch : channels)
        m_channels.insert(ch->num(), new ChProcInfo);
    for (AdcReceiver *r : receivers)
        m_connections.append(connect(r, &AdcReceiver::dataReceived, this, &AdcBlockReceiver::processData));
}

void AdcBlockReceiver::stop()
{
    m_stopped = true;
    for (const QMetaObject::Connection &c : qAsConst(m_connections))
        disconnect(c);
    m_connections.clear();
}

void AdcBlockReceiver::clear()
{
    qDeleteAll(m_channels);
    m_channels.clear();
    m_plugins.clear();
    m_pool.reset();
}

quint64 AdcBlockReceiver::blockSamples(double blockTimeMs, double dt)
{
    return std::clamp<quint64>(roundedCount(blockTimeMs / (1000.0 * dt)), 2, MaxBlockSamples);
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
        if (!info.inInterval && info.count < blockLen) {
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

void AdcBlockReceiver::processData(QList<QSharedPointer<AdcReceiver::Data>> dataList)
{
    double blockTimeMs, intervalTimeMs;
    {
        QMutexLocker lock(&m_timeLock);
        blockTimeMs = m_blockTime;
        intervalTimeMs = m_intervalTime;
    }

    if (m_stopped)
        return;
    DataBlockList out;
    for (const QSharedPointer<AdcReceiver::Data> &chunk : qAsConst(dataList)) {
        if (!chunk || !chunk->channel)
            continue;
        ChProcInfo *info = m_channels.value(chunk->channel->num());
        if (!info || !chunk->channel->device() || !chunk->channel->device()->devAdc())
            continue;
        cutChunk(*info, *chunk, blockSamples(blockTimeMs, chunk->dt), periodSamples(intervalTimeMs, chunk->dt),
                 out);
    }
    if (out.isEmpty())
        return;

    processBlocks(out);
    emit receiveBlock(out);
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
