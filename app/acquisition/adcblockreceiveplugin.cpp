#include "acquisition/adcblockreceiveplugin.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSettings>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <utility>

#include "acquisition/adcblockreceiver.h"
#include "acquisition/indatachannelsconfig.h"
#include "acquisition/inreceivelauncher.h"
#include "acquisition/threadnice.h"
#include "core/log.h"
#include "device/devadc.h"
#include "device/devadcconfig.h"
#include "device/device.h"
#include "shell/framework/datablockprocessplugin.h"
#include "shell/framework/runcontext.h"

namespace TavrixStudio {

namespace {

// The context's block plugins, in list order.
QList<DataBlockProcessPlugin *> blockPlugins(const RunContext *context)
{
    QList<DataBlockProcessPlugin *> list;
    // Growing the list would reallocate on every batch shown.
    list.reserve(context->plugins().size());
    for (ProcessPlugin *p : context->plugins()) {
        if (auto *dp = dynamic_cast<DataBlockProcessPlugin *>(p))
            list.append(dp);
    }
    return list;
}

// A stored time counts only if it is a positive finite number.
void readTime(const QSettings &settings, const QString &key, double *value)
{
    bool ok = false;
    const double v = settings.value(key).toDouble(&ok);
    if (ok && std::isfinite(v) && v > 0.0)
        *value = v;
}

} // namespace

AdcBlockReceivePlugin::AdcBlockReceivePlugin(QObject *parent)
    : ProcessPlugin(QLatin1String(PluginName), false, parent), m_thread(new QThread(this)),
      m_receiver(new AdcBlockReceiver)
{
    registerDataBlockTypes();
    m_thread->setObjectName(QStringLiteral("BlockWorker"));
    // Emitted in the worker thread as it ends, after its last batch.
    connect(
        m_thread, &QThread::finished, this, [this] { m_workerDone.store(true, std::memory_order_release); },
        Qt::DirectConnection);
    // Emitted in the worker thread as it starts: only a thread can make itself nicer.
    connect(
        m_thread, &QThread::started, this,
        [this] { ThreadNice::lowerCurrentThread(m_threadNice.load(std::memory_order_relaxed)); },
        Qt::DirectConnection);
}

AdcBlockReceivePlugin::~AdcBlockReceivePlugin()
{
    m_receiver->stop();
    joinWorker();
    delete m_receiver;
}

void AdcBlockReceivePlugin::joinWorker()
{
    m_thread->quit();
    m_thread->wait();
    // Pairs with the release as the worker ended: what the worker and the
    // helpers it waited for did is visible here, also to tools that cannot
    // see the join inside QThread::wait().
    m_workerDone.load(std::memory_order_acquire);
}

double AdcBlockReceivePlugin::blockTime() const
{
    return m_receiver->blockTime();
}

double AdcBlockReceivePlugin::blockInterval() const
{
    return m_receiver->intervalTime();
}

void AdcBlockReceivePlugin::setBlockTime(double blockTime, double intervalTime)
{
    const double before = m_receiver->blockTime();
    m_receiver->setBlockTime(blockTime, intervalTime);
    // A change during a run applies from the next chunk on.
    if (m_shownRun != 0 && m_receiver->blockTime() != before)
        warnShortenedBlocks(m_runChannels);
}

void AdcBlockReceivePlugin::setQueueLimit(qint64 bytes)
{
    m_receiver->setQueueLimit(bytes);
}

qint64 AdcBlockReceivePlugin::queueLimit() const
{
    return m_receiver->queueLimit();
}

void AdcBlockReceivePlugin::setWaitForRoom(bool wait)
{
    m_receiver->setWaitForRoom(wait);
}

quint64 AdcBlockReceivePlugin::droppedBlocks() const
{
    return m_receiver->droppedBlocks();
}

void AdcBlockReceivePlugin::warnShortenedBlocks(const QVector<QSharedPointer<ChannelInfo>> &channels) const
{
    const double blockTime = m_receiver->blockTime();
    QList<Tavrix::Device *> devices;
    for (const QSharedPointer<ChannelInfo> &ch : channels) {
        Tavrix::Device *dev = ch->device().data();
        if (!dev || devices.contains(dev))
            continue;
        devices.append(dev);
        const Tavrix::DevAdcConfig *cfg = dev->devAdc() ? dev->devAdc()->adcConfig() : nullptr;
        const double freq = cfg ? cfg->adcChFreq() : 0.0;
        if (!(freq > 0.0) || !AdcBlockReceiver::isBlockShortened(blockTime, 1.0 / freq))
            continue;
        const double usedMs = double(AdcBlockReceiver::MaxBlockSamples) * 1000.0 / freq;
        Tavrix::Log::instance()->warning(
            tr("Blocks hold at most %1 samples: at %2 samples/s per channel the block time of %3 ms gives "
               "blocks of %4 ms")
                .arg(AdcBlockReceiver::MaxBlockSamples)
                .arg(QString::number(freq, 'g', 10), QString::number(blockTime, 'g', 10),
                     QString::number(usedMs, 'g', 10)),
            dev);
    }
}

QSharedPointer<DataBlock> AdcBlockReceivePlugin::lastDataBlock(ChannelInfo *ch) const
{
    if (!ch || ch->num() < 0 || ch->num() >= m_lastBlocks.size())
        return {};
    return m_lastBlocks.at(ch->num());
}

void AdcBlockReceivePlugin::procStartPrepare()
{
    RunContext *context = RunContext::instance();
    InDataChannelsConfig *channelList = context->channelsConfig();
    InReceiveLauncher *launcher = context->receiveLauncher();
    const QVector<QSharedPointer<ChannelInfo>> channels =
        channelList ? channelList->channels() : QVector<QSharedPointer<ChannelInfo>>();
    m_lastBlocks.clear();
    for (int i = 0; i < channels.size(); ++i)
        m_lastBlocks.append(QSharedPointer<DataBlock>());
    m_shownRun = ++m_runSerial;
    m_runChannels = channels;
    warnShortenedBlocks(channels);

    // The old receiver has no connections left after procStop; a receiver still
    // living in a running worker must be deleted there.
    AdcBlockReceiver *previous = m_receiver;
    m_receiver = new AdcBlockReceiver;
    m_receiver->setBlockTime(previous->blockTime(), previous->intervalTime());
    m_receiver->setQueueLimit(previous->queueLimit());
    m_receiver->setWaitForRoom(previous->waitsForRoom());
    m_receiver->setThreadNice(m_threadNice.load(std::memory_order_relaxed));
    previous->stop();
    if (m_thread->isRunning())
        previous->deleteLater();
    else
        delete previous;

    if (!m_thread->isRunning()) {
        m_workerDone.store(false, std::memory_order_relaxed);
        m_thread->start();
    }
    m_receiver->moveToThread(m_thread);
    m_blockConnection = connect(m_receiver, &AdcBlockReceiver::receiveBlock, this,
                                &AdcBlockReceivePlugin::processBlock, Qt::QueuedConnection);
    // The worker gets everything it uses now: it must not walk the GUI's lists.
    m_receiver->start(launcher ? launcher->receivers() : QList<AdcReceiver *>(), channels,
                      blockPlugins(context), -1, m_runSerial);
}

void AdcBlockReceivePlugin::procStopRequest()
{
}

void AdcBlockReceivePlugin::procStop()
{
    m_receiver->stop();
    joinWorker();
    disconnect(m_blockConnection);
    if (m_shownRun == 0)
        return;
    m_shownRun = 0;
    const quint64 dropped = m_receiver->droppedBlocks();
    if (dropped > 0)
        Tavrix::Log::instance()->warning(
            tr("Block processing fell behind the incoming data: %1 blocks were dropped whole in this run "
               "(the queue holds at most %2 MB)")
                .arg(dropped)
                .arg(QString::number(double(m_receiver->queueLimit()) / double(1 << 20), 'g', 3)));
}

void AdcBlockReceivePlugin::procClear()
{
    // Only touched while the worker is idle: between runs the thread is stopped.
    if (!m_thread->isRunning())
        m_receiver->clear();
    m_lastBlocks.clear();
    m_runChannels.clear();
}

void AdcBlockReceivePlugin::procProtLoadSettings(QSettings &settings)
{
    double block = m_receiver->blockTime();
    double interval = m_receiver->intervalTime();
    readTime(settings, QStringLiteral("blockTime"), &block);
    readTime(settings, QStringLiteral("intervalTime"), &interval);
    m_receiver->setBlockTime(block, std::max(block, interval));
}

void AdcBlockReceivePlugin::procProtSaveSettings(QSettings &settings)
{
    settings.setValue(QStringLiteral("blockTime"), m_receiver->blockTime());
    settings.setValue(QStringLiteral("intervalTime"), m_receiver->intervalTime());
}

namespace {

// A batch from the worker, shown when the plugin gets the event.
class ShowBatchEvent : public QEvent
{
public:
    static const QEvent::Type Type;
    explicit ShowBatchEvent(DataBlockList batch) : QEvent(Type), blocks(std::move(batch)) {}
    DataBlockList blocks;
};

const QEvent::Type ShowBatchEvent::Type = QEvent::Type(QEvent::registerEventType());

} // namespace

void AdcBlockReceivePlugin::processBlock(QList<QSharedPointer<DataBlock>> blockList)
{
    // Qt posts a widget's paint request at low priority, behind every event of
    // normal priority, even those posted after it, such as the worker's
    // batches. Shown at low priority as well, each batch in an event of its
    // own, a batch waits for the key press, the dialog it opens and that
    // dialog's first paint if they came first.
    QCoreApplication::postEvent(this, new ShowBatchEvent(std::move(blockList)), Qt::LowEventPriority);
}

void AdcBlockReceivePlugin::customEvent(QEvent *event)
{
    if (event->type() == ShowBatchEvent::Type)
        showBatch(std::move(static_cast<ShowBatchEvent *>(event)->blocks));
    else
        ProcessPlugin::customEvent(event);
}

void AdcBlockReceivePlugin::showBatch(DataBlockList blockList)
{
    // Blocks of a stopped run may still be on their way: they must not land on
    // the channels of the run that follows.
    const quint64 run = m_shownRun;
    blockList.erase(std::remove_if(blockList.begin(), blockList.end(),
                                   [run](const QSharedPointer<DataBlock> &b) { return run == 0 || b->run != run; }),
                    blockList.end());
    if (blockList.isEmpty())
        return;
    emit receiveBlock(blockList);
    const QList<DataBlockProcessPlugin *> plugins = blockPlugins(RunContext::instance());
    // The data threads allocated the blocks: freeing them here would wait on
    // the allocator's locks whenever one of those threads lost its core while
    // holding them. The batch's list, allocated by the worker, goes back to it
    // with the blocks that this batch replaced, so nothing is allocated here.
    for (QSharedPointer<DataBlock> &slot : blockList) {
        const QSharedPointer<DataBlock> block = slot;
        const int num = block->channel ? block->channel->num() : -1;
        if (num >= 0 && num < m_lastBlocks.size())
            slot = std::exchange(m_lastBlocks[num], block);
        for (DataBlockProcessPlugin *p : plugins) {
            if (p->procEnabled() && p->procAviable())
                p->blockShowResult(block);
        }
    }
    if (m_thread->isRunning())
        m_receiver->release(std::move(blockList));
}

} // namespace TavrixStudio
