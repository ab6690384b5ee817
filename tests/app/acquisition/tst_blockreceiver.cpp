#include <QApplication>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <QElapsedTimer>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>

#include "acquisition/adcblockreceiveplugin.h"
#include "acquisition/adcblockreceiver.h"
#include "acquisition/adcreceiver.h"
#include "acquisition/blockworkerpool.h"
#include "acquisition/indatachannelsconfig.h"
#include "acquisition/inreceivelauncher.h"
#include "acquisition/threadnice.h"
#include "core/log.h"
#include "shell/framework/datablockprocessplugin.h"
#include "support/fakedevices.h"
#include "support/fakeruncontext.h"
#include "support/testsettings.h"

using namespace TavrixStudio;

// Calls back as it is destroyed.
struct ReleaseProbe
{
    ~ReleaseProbe() { onRelease(); }
    std::function<void()> onRelease;
};
Q_DECLARE_METATYPE(QSharedPointer<ReleaseProbe>)

namespace {

// Feeds per-channel counter chunks (value = sample number) straight into a receiver.
class Feeder
{
public:
    Feeder(double chFreq, int channels, const QList<DataBlockProcessPlugin *> &plugins = {}, int helpers = 0)
        : m_dt(1.0 / chFreq)
    {
        m_dev = Fake::adcDevice("F", chFreq * channels, QVector<int>(channels, 0));
        for (int i = 0; i < channels; ++i)
            m_channels.append(m_list.add(m_dev, i, QStringLiteral("Channel %1").arg(i + 1)));
        m_next.fill(0, channels);
        m_receiver.start({}, m_channels, plugins, helpers);
        QObject::connect(&m_receiver, &AdcBlockReceiver::receiveBlock,
                         [this](const DataBlockList &list) { blocks.append(list); });
    }

    AdcBlockReceiver &receiver() { return m_receiver; }

    // One batch with a chunk of n samples for every channel.
    void feed(int n)
    {
        AdcDataList list;
        for (int ch = 0; ch < m_channels.size(); ++ch)
            list.append(chunk(ch, n));
        deliver(list);
    }
    void deliver(const AdcDataList &list)
    {
        QMetaObject::invokeMethod(&m_receiver, "processData", Qt::DirectConnection,
                                  QGenericArgument("QList<QSharedPointer<TavrixStudio::AdcReceiver::Data>>", &list));
        // Unless a test moved it to a worker thread, the receiver's worker side
        // lives in this thread: work its queue off now.
        if (m_receiver.thread() == QThread::currentThread())
            QCoreApplication::sendPostedEvents(&m_receiver, QEvent::MetaCall);
    }
    QSharedPointer<AdcReceiver::Data> chunk(int ch, int n)
    {
        QSharedPointer<AdcReceiver::Data> d(new AdcReceiver::Data);
        d->firstSample = m_next[ch];
        d->dt = m_dt;
        d->channel = m_channels[ch];
        d->values.resize(n);
        for (int i = 0; i < n; ++i)
            d->values[i] = double(m_next[ch] + quint64(i));
        m_next[ch] += quint64(n);
        return d;
    }

    DataBlockList blocks;

private:
    double m_dt;
    QSharedPointer<Fake::Device> m_dev;
    InDataChannelsConfig m_list;
    QVector<QSharedPointer<ChannelInfo>> m_channels;
    QVector<quint64> m_next;
    AdcBlockReceiver m_receiver;
};

// Notes, per block, which plugins processed it in which order, and across
// blocks the order per channel and how many blocks were in process at once.
// The first block waits (at most 10 s) for a second one to be in process, so a
// receiver that processes one block at a time shows as no overlap.
class RecordingPlugin : public DataBlockProcessPlugin
{
public:
    RecordingPlugin(const QString &name, bool waitForOverlap)
        : DataBlockProcessPlugin(name, false), m_waitForOverlap(waitForOverlap)
    {
    }

    void blockProcess(QSharedPointer<DataBlock> block) override
    {
        const int inFlight = ++m_inFlight;
        if (inFlight >= 2)
            m_overlapSeen = true;
        {
            std::lock_guard<std::mutex> lock(m_lock); // a lock the thread checker sees
            maxInFlight = std::max(maxInFlight, inFlight);
            firstValues[block->channel->num()].append(block->values.value(0));
            followed[block->channel->num()].append(block->followedInBatch);
            threads.insert(QThread::currentThread());
        }
        QStringList trace = block->results.value("trace").toStringList();
        trace << objectName();
        block->results.insert("trace", trace);
        if (m_waitForOverlap && !m_waited.exchange(true)) {
            QElapsedTimer clock;
            clock.start();
            while (!m_overlapSeen && clock.elapsed() < 10000)
                QThread::msleep(1);
        }
        --m_inFlight;
    }
    void blockShowResult(QSharedPointer<DataBlock>) override {}

    std::mutex m_lock;
    int maxInFlight = 0;
    QHash<int, QVector<double>> firstValues;
    QHash<int, QVector<bool>> followed; // as each block came in
    QSet<QThread *> threads;

private:
    const bool m_waitForOverlap;
    std::atomic_int m_inFlight{0};
    std::atomic_bool m_waited{false};
    std::atomic_bool m_overlapSeen{false};
};

// Gives every shown block a leftover that notes the thread that lets go of it,
// with the block.
class ReleaseProbePlugin : public DataBlockProcessPlugin
{
public:
    ReleaseProbePlugin() : DataBlockProcessPlugin(QStringLiteral("ReleaseProbe"), false) {}
    void blockProcess(QSharedPointer<DataBlock>) override {}
    void blockShowResult(QSharedPointer<DataBlock> block) override
    {
        auto probe = QSharedPointer<ReleaseProbe>::create();
        probe->onRelease = [this] {
            std::lock_guard<std::mutex> lock(m_lock);
            m_threads.append(QThread::currentThread());
        };
        block->leftovers.append(QVariant::fromValue(probe));
    }
    QVector<QThread *> threads()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_threads;
    }

private:
    std::mutex m_lock;
    QVector<QThread *> m_threads;
};

// A worker that falls behind: blockProcess waits until the gate opens (at most
// 10 s, so a failing test never hangs). Counts the blocks it has taken.
class GatePlugin : public DataBlockProcessPlugin
{
public:
    explicit GatePlugin(bool open = false) : DataBlockProcessPlugin(QStringLiteral("gate"), false), m_open(open)
    {
    }

    void blockProcess(QSharedPointer<DataBlock>) override
    {
        std::unique_lock<std::mutex> lock(m_lock);
        ++m_entered;
        m_changed.notify_all();
        m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_open; });
    }
    void blockShowResult(QSharedPointer<DataBlock> block) override { shown.append(block); }

    bool waitEntered(int blocks)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_entered >= blocks; });
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_open = true;
        m_changed.notify_all();
    }

    DataBlockList shown; // main thread

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_entered = 0;
    bool m_open;
};

std::mutex &handOverLock()
{
    static std::mutex lock;
    return lock;
}

// Runs a receiver's worker side in a thread of its own, as the plugin does;
// on the way out it opens the gate and hands the receiver back to this thread.
class WorkerThread
{
public:
    WorkerThread(AdcBlockReceiver &receiver, GatePlugin &gate) : m_receiver(receiver), m_gate(gate)
    {
        m_receiver.moveToThread(&m_thread);
        m_thread.start();
    }
    ~WorkerThread()
    {
        m_gate.open();
        QThread *home = QThread::currentThread();
        // QtCore hands the call over and back under locks the thread checker
        // cannot see; this mutex orders both ways for it. The call takes it
        // before reading its captures, hence a mutex reached without them.
        std::unique_lock<std::mutex> lock(handOverLock());
        QMetaObject::invokeMethod(
            &m_receiver,
            [this, home] {
                std::lock_guard<std::mutex> guard(handOverLock());
                m_receiver.moveToThread(home);
                m_movedBack = true;
                m_moved.notify_all();
            },
            Qt::QueuedConnection);
        if (!m_moved.wait_for(lock, std::chrono::seconds(10), [this] { return m_movedBack; }))
            qFatal("the worker did not hand the receiver back");
        lock.unlock();
        m_thread.quit();
        m_thread.wait();
    }

private:
    AdcBlockReceiver &m_receiver;
    GatePlugin &m_gate;
    QThread m_thread;
    std::condition_variable m_moved;
    bool m_movedBack = false;
};

QList<QSharedPointer<Tavrix::LogMessage>> warningsFrom(const QList<QSharedPointer<Tavrix::LogMessage>> &all,
                                                      const QString &part)
{
    QList<QSharedPointer<Tavrix::LogMessage>> found;
    for (const auto &m : all)
        if (m->level().number() == Tavrix::LogLevel::LevelWarning && m->msg().contains(part))
            found.append(m);
    return found;
}

// Collects the log's records reported in the main thread.
class LogCatcher : public QObject
{
public:
    LogCatcher()
    {
        connect(Tavrix::Log::instance(), &Tavrix::Log::message, this,
                [this](QSharedPointer<Tavrix::LogMessage> m) { records.append(m); });
    }
    QList<QSharedPointer<Tavrix::LogMessage>> records;
};

// Counts the blocks it processed without ordering anything: the thread checker
// sees no synchronisation through it.
class CountingPlugin : public DataBlockProcessPlugin
{
public:
    CountingPlugin() : DataBlockProcessPlugin(QStringLiteral("counting"), false) {}
    void blockProcess(QSharedPointer<DataBlock>) override { processed.fetch_add(1, std::memory_order_relaxed); }
    void blockShowResult(QSharedPointer<DataBlock>) override {}

    std::atomic_int processed{0};
};

bool isRun(const QVector<double> &v, double first)
{
    for (int i = 0; i < v.size(); ++i)
        if (v[i] != first + i)
            return false;
    return true;
}

// One row of the queue tables (backlogDropsWholeBlocks_data), and the most
// the queue may hold with it.
struct QueueCase
{
    int channels;
    int chunk;
    int blockLen;
    qint64 limit;

    static QueueCase fetch()
    {
        QFETCH(int, channels);
        QFETCH(int, chunk);
        QFETCH(int, blockLen);
        QFETCH(qint64, limit);
        return {channels, chunk, blockLen, limit};
    }
    // The blocks one delivery finishes, which an empty queue always takes.
    qint64 batch() const { return qint64(channels) * ((chunk + blockLen - 1) / blockLen) * blockLen * 8; }
    qint64 bound() const { return std::max(limit, batch()); }
};

} // namespace

class TestBlockReceiver : public QObject
{
    Q_OBJECT
    // The run's shared objects, installed for this test program alone.
    TavrixTest::FakeRunContext m_context;
    InDataChannelsConfig m_channels;
    InReceiveLauncher m_launcher;

public:
    TestBlockReceiver()
    {
        m_context.channels = &m_channels;
        m_context.launcher = &m_launcher;
        m_context.appendPlugin(&m_launcher);
    }

private slots:
    // Let go of the test devices while the run's objects are whole.
    void cleanupTestCase()
    {
        m_context.receiveLauncher()->procClear();
        m_context.channelsConfig()->clear();
    }
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void cutting_data()
    {
        QTest::addColumn<double>("chFreq");
        QTest::addColumn<double>("blockTime");
        QTest::addColumn<double>("interval");
        QTest::addColumn<int>("chunk");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("blockLen");
        QTest::addColumn<int>("period");

        QTest::newRow("100 kHz defaults") << 1e5 << 25.0 << 1000.0 << 10000 << 300000 << 2500 << 100000;
        QTest::newRow("blocks span chunks") << 1e5 << 25.0 << 1000.0 << 1000 << 300000 << 2500 << 100000;
        QTest::newRow("10 ms / 10 ms at 1 kHz") << 1e3 << 10.0 << 10.0 << 7 << 1000 << 10 << 10;
        QTest::newRow("short block time gives 2") << 1e3 << 1.4 << 5.0 << 3 << 100 << 2 << 5;
        QTest::newRow("interval below block") << 1e3 << 10.0 << 3.0 << 13 << 100 << 10 << 10;
        QTest::newRow("odd rounding") << 3e3 << 1.1 << 2.6 << 1 << 200 << 3 << 8;
    }
    void cutting()
    {
        QFETCH(double, chFreq);
        QFETCH(double, blockTime);
        QFETCH(double, interval);
        QFETCH(int, chunk);
        QFETCH(int, total);
        QFETCH(int, blockLen);
        QFETCH(int, period);

        Feeder f(chFreq, 2);
        f.receiver().setBlockTime(blockTime, interval);
        for (int fed = 0; fed < total; fed += chunk)
            f.feed(std::min(chunk, total - fed));

        const int expected = (total - blockLen) / period + 1;
        QCOMPARE(f.blocks.size(), 2 * expected);
        QVector<int> perChannel(2, 0);
        for (const auto &b : qAsConst(f.blocks)) {
            const int ch = b->channel->num();
            QCOMPARE(b->values.size(), blockLen);
            QVERIFY2(isRun(b->values, double(perChannel[ch]) * period), qPrintable(QString::number(b->values[0])));
            QCOMPARE(b->firstSample, quint64(perChannel[ch]) * quint64(period));
            QCOMPARE(b->dt, 1.0 / chFreq);
            QVERIFY(b->results.isEmpty());
            ++perChannel[ch];
        }
    }

    // With block time equal to the interval every sample is in exactly one block.
    void blocksJoinOverTenMillionSamples()
    {
        Feeder f(2e6, 1);
        f.receiver().setBlockTime(25.0, 25.0);
        const int chunks[] = {200000, 1, 49999, 50001, 123457, 3};
        quint64 fed = 0;
        double expectNext = 0;
        int i = 0;
        while (fed < 10000000) {
            const int n = chunks[i++ % 6];
            f.feed(n);
            fed += quint64(n);
            for (const auto &b : qAsConst(f.blocks)) {
                QCOMPARE(b->values.size(), 50000);
                QVERIFY(isRun(b->values, expectNext));
                QCOMPARE(b->firstSample, quint64(expectNext));
                expectNext += b->values.size();
            }
            f.blocks.clear();
        }
        QCOMPARE(quint64(expectNext), fed - fed % 50000);
    }

    void changedTimesApplyFromNextChunk()
    {
        Feeder f(1e3, 1);
        f.receiver().setBlockTime(10.0, 10.0);
        f.feed(25); // blocks 0..9, 10..19; 5 samples pending
        f.receiver().setBlockTime(4.0, 4.0);
        f.feed(10); // pending 20..24 already exceed 4: the block closes with them
        QVERIFY(f.blocks.size() >= 3);
        QVERIFY(isRun(f.blocks[2]->values, 20));
    }

    void unknownChannelIgnored()
    {
        Feeder f(1e3, 1);
        InDataChannelsConfig other;
        QSharedPointer<Tavrix::Device> dev = Fake::adcDevice("X", 1e3, {0});
        other.add(dev, 0, "a");
        auto stray = other.add(dev, 0, "b"); // num 1: not in the receiver's run
        QSharedPointer<AdcReceiver::Data> d(new AdcReceiver::Data);
        d->dt = 1e-3;
        d->channel = stray;
        d->values.fill(1.0, 1000);
        f.deliver({d});
        QVERIFY(f.blocks.isEmpty());
    }

    void badTimes_data()
    {
        QTest::addColumn<double>("block");
        QTest::addColumn<double>("interval");
        QTest::addColumn<double>("expBlock");
        QTest::addColumn<double>("expInterval");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("zero") << 0.0 << 0.0 << 25.0 << 25.0;
        QTest::newRow("negative") << -5.0 << 100.0 << 25.0 << 100.0;
        QTest::newRow("nan") << nan << nan << 25.0 << 25.0;
        QTest::newRow("inf") << inf << 50.0 << 25.0 << 50.0;
        QTest::newRow("interval below") << 30.0 << 10.0 << 30.0 << 30.0;
        QTest::newRow("huge") << 999999999.0 << 999999999.0 << 999999999.0 << 999999999.0;
    }
    void badTimes()
    {
        QFETCH(double, block);
        QFETCH(double, interval);
        QFETCH(double, expBlock);
        QFETCH(double, expInterval);
        Feeder f(2e6, 1);
        f.receiver().setBlockTime(block, interval);
        QCOMPARE(f.receiver().blockTime(), expBlock);
        QCOMPARE(f.receiver().intervalTime(), expInterval);
        // However long the block time, a block is bounded and the data flows.
        for (int i = 0; i < 10; ++i)
            f.feed(200000);
        for (const auto &b : qAsConst(f.blocks))
            QVERIFY(quint64(b->values.size()) <= AdcBlockReceiver::MaxBlockSamples);
    }

    void settingsLoad_data()
    {
        QTest::addColumn<QVariant>("block");
        QTest::addColumn<QVariant>("interval");
        QTest::addColumn<double>("expBlock");
        QTest::addColumn<double>("expInterval");
        QTest::newRow("valid") << QVariant(10.5) << QVariant(20.0) << 10.5 << 20.0;
        QTest::newRow("zero block") << QVariant(0.0) << QVariant(2000.0) << 25.0 << 2000.0;
        QTest::newRow("text block") << QVariant("abc") << QVariant() << 25.0 << 1000.0;
        QTest::newRow("nan text") << QVariant("nan") << QVariant("inf") << 25.0 << 1000.0;
        QTest::newRow("interval below block") << QVariant(50.0) << QVariant(10.0) << 50.0 << 50.0;
        QTest::newRow("missing") << QVariant() << QVariant() << 25.0 << 1000.0;
    }
    void settingsLoad()
    {
        QFETCH(QVariant, block);
        QFETCH(QVariant, interval);
        QFETCH(double, expBlock);
        QFETCH(double, expInterval);
        TavrixTest::clearSettings();
        {
            QSettings s;
            s.beginGroup("AdcBlockReceivePlugin");
            if (block.isValid())
                s.setValue("blockTime", block);
            if (interval.isValid())
                s.setValue("intervalTime", interval);
        }
        AdcBlockReceivePlugin plugin;
        QSettings s;
        plugin.procLoadSettings(s);
        QCOMPARE(plugin.blockTime(), expBlock);
        QCOMPARE(plugin.blockInterval(), expInterval);
        plugin.procSaveSettings(s);
        QCOMPARE(s.value("AdcBlockReceivePlugin/blockTime").toDouble(), expBlock);
        QCOMPARE(s.value("AdcBlockReceivePlugin/intervalTime").toDouble(), expInterval);
    }

    // Blocks of different channels are processed at the same time, each block
    // by the plugins in their order and each channel's blocks in order; the
    // batch keeps its cutting order.
    void parallelChannels()
    {
        RecordingPlugin first(QStringLiteral("first"), true);
        first.setObjectName(QStringLiteral("first"));
        RecordingPlugin second(QStringLiteral("second"), false);
        second.setObjectName(QStringLiteral("second"));
        Feeder f(1000.0, 4, {&first, &second}, 1);
        f.receiver().setBlockTime(10.0, 10.0);
        f.feed(20); // two blocks per channel
        f.feed(20);

        QCOMPARE(f.blocks.size(), 16);
        for (int i = 0; i < f.blocks.size(); ++i) {
            const auto &b = f.blocks[i];
            QCOMPARE(b->channel->num(), (i / 2) % 4);
            QVERIFY(isRun(b->values, (i / 8) * 20 + (i % 2) * 10));
            QCOMPARE(b->results.value("trace").toStringList(), QStringList({"first", "second"}));
        }
        QCOMPARE(first.maxInFlight, 2);
        QCOMPARE(first.threads.size(), 2);
        for (int ch = 0; ch < 4; ++ch) {
            QCOMPARE(first.firstValues.value(ch), QVector<double>({0, 10, 20, 30}));
            // Each batch's last block of a channel is the one shown.
            QCOMPARE(first.followed.value(ch), QVector<bool>({true, false, true, false}));
        }
    }

    // The receiver threads and the pool's helpers make themselves nicer as they
    // start, by the steps asked for and never beyond the nicest level; the
    // thread that started them stays as it was.
    void dataThreadsNicer_data()
    {
        QTest::addColumn<int>("steps");
        QTest::newRow("as the GUI") << 0;
        QTest::newRow("three nicer") << 3;
        QTest::newRow("beyond the nicest") << 40;
    }
    void dataThreadsNicer()
    {
        QFETCH(int, steps);
        const int base = ThreadNice::currentThread();
        const int expected = std::min(19, base + steps);

        std::mutex lock;
        QList<int> pool;
        {
            BlockWorkerPool workers(2, steps);
            workers.run([&] {
                const int nice = ThreadNice::currentThread();
                std::lock_guard<std::mutex> guard(lock);
                pool.append(nice);
            });
        }
        std::sort(pool.begin(), pool.end());
        QCOMPARE(pool, QList<int>({base, expected, expected}));

        QSharedPointer<Tavrix::Device> dev = Fake::adcDevice("N", 2000, {0});
        InReceiveLauncher *launcher = m_context.receiveLauncher();
        launcher->setThreadNice(steps);
        const auto restore = qScopeGuard([launcher] {
            launcher->procStopRequest();
            launcher->procStop();
            launcher->procClear();
            launcher->setThreadNice(0);
        });
        launcher->prepareDevices({dev});
        QCOMPARE(launcher->receivers().size(), 1);
        std::atomic_int receiverNice{-100};
        connect(
            launcher->receivers().first(), &AdcReceiver::dataReceived, this,
            [&receiverNice] { receiverNice.store(ThreadNice::currentThread()); }, Qt::DirectConnection);
        launcher->procStart();
        QTRY_VERIFY_WITH_TIMEOUT(receiverNice.load() != -100, 10000);
        QCOMPARE(receiverNice.load(), expected);
        QCOMPARE(ThreadNice::currentThread(), base);
    }

    // As in a run: the receiver works in its own thread, which ends before the
    // main thread clears the receiver and deletes it. The helpers read the
    // plugin list for every batch; they are joined before it goes, and that
    // join is what orders their reads before the clearing (the join of the
    // worker thread happens inside QtCore, where the thread checker does not
    // see it).
    void clearedAfterItsWorkerThread_data()
    {
        QTest::addColumn<bool>("deleteOnly");
        QTest::newRow("clear") << false;
        QTest::newRow("destructor") << true;
    }
    void clearedAfterItsWorkerThread()
    {
        QFETCH(bool, deleteOnly);
        CountingPlugin plugin;
        QSharedPointer<Fake::Device> dev = Fake::adcDevice("W", 2000, {0, 1});
        InDataChannelsConfig list;
        const QVector<QSharedPointer<ChannelInfo>> channels{list.add(dev, 0, QStringLiteral("a")),
                                                            list.add(dev, 1, QStringLiteral("b"))};
        auto *receiver = new AdcBlockReceiver;
        receiver->setBlockTime(5.0, 5.0);
        receiver->start({}, channels, {&plugin}, 1);
        QThread worker;
        receiver->moveToThread(&worker);
        worker.start();

        // Kept here until the end, so that their release orders nothing before it.
        QList<AdcDataList> batches;
        for (int b = 0; b < 4; ++b) {
            AdcDataList batch;
            for (int ch = 0; ch < 2; ++ch) {
                QSharedPointer<AdcReceiver::Data> d(new AdcReceiver::Data);
                d->dt = 1.0 / 1000.0;
                d->channel = channels[ch];
                d->firstSample = quint64(b) * 20;
                d->values.fill(1.0, 20);
                batch.append(d);
            }
            batches.append(batch);
            QMetaObject::invokeMethod(receiver, "processData", Qt::QueuedConnection,
                                      QGenericArgument("QList<QSharedPointer<TavrixStudio::AdcReceiver::Data>>",
                                                       &batches.last()));
        }
        QTRY_COMPARE(plugin.processed.load(std::memory_order_relaxed), 4 * 2 * 4);
        receiver->stop();
        worker.quit();
        QVERIFY(worker.wait(10000));
        if (!deleteOnly)
            receiver->clear();
        delete receiver;
        QCOMPARE(plugin.processed.load(std::memory_order_relaxed), 32);
    }

    // Through the receiver and worker threads: blocks come back to the main thread
    // and become the last blocks; a channel without data keeps a null last block.
    void pluginKeepsLastShownBlocks()
    {
        QSharedPointer<Fake::Device> dev = Fake::adcDevice("L", 2000, {0, 1});
        QSharedPointer<Fake::Device> idle = Fake::adcDevice("I", 2000, {3});
        idle->stopAfterFrames = 1; // delivers one frame, then nothing: never a whole block
        InReceiveLauncher *launcher = m_context.receiveLauncher();
        launcher->prepareDevices({dev, idle});

        AdcBlockReceivePlugin plugin;
        plugin.setBlockTime(10.0, 10.0);
        plugin.procClear();
        plugin.procStartPrepare();
        const auto chs = m_context.channelsConfig()->channels();
        QCOMPARE(plugin.lastDataBlocks().size(), 3);
        QVERIFY(!plugin.lastDataBlock(chs[0].data()));

        QSignalSpy spy(&plugin, &AdcBlockReceivePlugin::receiveBlock);
        launcher->procStart();
        QTRY_VERIFY(spy.count() >= 3);
        launcher->procStopRequest();
        plugin.procStopRequest();
        launcher->procStop();
        plugin.procStop();
        QCoreApplication::processEvents();

        const auto last0 = plugin.lastDataBlock(chs[0].data());
        const auto last1 = plugin.lastDataBlock(chs[1].data());
        QVERIFY(last0 && last1);
        QCOMPARE(last0->values.size(), 10);
        QVERIFY(isRun(last0->values, last0->values[0]));
        QVERIFY(!plugin.lastDataBlock(chs[2].data()));
        ChannelInfo outside(7, dev, 0, "x", Qt::red);
        QVERIFY(!plugin.lastDataBlock(&outside));

        // Blocks of each batch arrive in order and join without gaps.
        double next = 0;
        for (const QList<QVariant> &args : qAsConst(spy))
            for (const auto &b : args.at(0).value<DataBlockList>())
                if (b->channel == chs[0]) {
                    QVERIFY(isRun(b->values, next));
                    next += 10;
                }
        QVERIFY(next >= 10);

        plugin.procClear();
        launcher->procClear();
        QVERIFY(plugin.lastDataBlocks().isEmpty());
    }

    // The data threads allocate the blocks, so the main thread hands each shown
    // block back to the worker to be freed there, with what showing it made
    // obsolete, once a newer block of its channel is shown.
    void shownBlocksFreedByWorker()
    {
        QSharedPointer<Fake::Device> dev = Fake::adcDevice("F", 2000, {0, 1});
        InReceiveLauncher *launcher = m_context.receiveLauncher();
        launcher->prepareDevices({dev});
        ReleaseProbePlugin probe;
        m_context.appendPlugin(&probe);
        AdcBlockReceivePlugin plugin;
        plugin.setBlockTime(10.0, 10.0);
        plugin.procClear();
        plugin.procStartPrepare();
        launcher->procStart();
        QTRY_VERIFY_WITH_TIMEOUT(probe.threads().size() >= 20, 10000);
        const QVector<QThread *> duringRun = probe.threads();
        launcher->procStopRequest();
        plugin.procStopRequest();
        launcher->procStop();
        plugin.procStop();
        for (QThread *t : duringRun)
            QVERIFY(t != QThread::currentThread());
        // The newest block of each channel is kept until the run is cleared.
        QVERIFY(plugin.lastDataBlock(m_context.channelsConfig()->channels().at(0).data()));
        plugin.procClear();
        launcher->procClear();
    }

    // A source faster than the worker: the queue stays within its limit and
    // what does not fit is dropped in whole blocks, counted, the same blocks of
    // every channel; every block that gets through is complete and in order.
    void backlogDropsWholeBlocks_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("chunk");
        QTest::addColumn<int>("blockLen");
        QTest::addColumn<qint64>("limit");
        // At 1 kHz a block time of n ms gives blocks of n samples (8 bytes each).
        QTest::newRow("a block per chunk") << 1 << 10 << 10 << qint64(400);
        QTest::newRow("blocks span chunks") << 2 << 7 << 25 << qint64(1000);
        QTest::newRow("several blocks per chunk") << 3 << 100 << 10 << qint64(5000);
        QTest::newRow("limit below one batch") << 4 << 20 << 20 << qint64(1);
    }
    void backlogDropsWholeBlocks()
    {
        const QueueCase c = QueueCase::fetch();
        const int channels = c.channels, chunk = c.chunk, blockLen = c.blockLen;
        const qint64 limit = c.limit, batch = c.batch(), bound = c.bound();
        const int total = 3000; // samples per channel

        GatePlugin gate;
        Feeder f(1000.0, channels, {&gate}, 0);
        AdcBlockReceiver &r = f.receiver();
        r.setBlockTime(blockLen, blockLen);
        r.setQueueLimit(limit);
        QCOMPARE(r.queueLimit(), limit);
        DataBlockList done;
        QObject context;
        connect(&r, &AdcBlockReceiver::receiveBlock, &context, [&](const DataBlockList &l) { done += l; });
        WorkerThread worker(r, gate);

        int fed = 0;
        while (fed < blockLen) {
            f.feed(chunk);
            fed += chunk;
        }
        QVERIFY2(gate.waitEntered(1), "the worker did not take the first block");
        while (fed < total) {
            f.feed(std::min(chunk, total - fed));
            fed += std::min(chunk, total - fed);
            QVERIFY(r.queuedBytes() <= bound);
        }
        QVERIFY(r.peakQueuedBytes() <= bound);
        QVERIFY(r.peakQueuedBytes() + batch > limit);
        const quint64 dropped = r.droppedBlocks();
        QVERIFY(dropped > 0);

        gate.open();
        const int cut = channels * (total / blockLen);
        QTRY_COMPARE_WITH_TIMEOUT(quint64(done.size()) + dropped, quint64(cut), 10000);
        QCOMPARE(r.queuedBytes(), qint64(0));
        QVector<double> next(channels, -1.0);
        QHash<double, int> channelsAt; // channels with a block starting at that sample
        for (const auto &b : qAsConst(done)) {
            const int ch = b->channel->num();
            QCOMPARE(b->values.size(), blockLen);
            QVERIFY(isRun(b->values, b->values[0]));
            QCOMPARE(std::fmod(b->values[0], double(blockLen)), 0.0);
            QVERIFY2(b->values[0] > next[ch], "blocks of one channel out of order");
            next[ch] = b->values[0];
            ++channelsAt[b->values[0]];
        }
        for (int n : qAsConst(channelsAt))
            QCOMPARE(n, channels);

        // Once the worker has caught up, blocks flow again.
        f.feed(blockLen);
        QTRY_COMPARE_WITH_TIMEOUT(quint64(done.size()) + dropped, quint64(cut + channels), 10000);
        QCOMPARE(r.droppedBlocks(), dropped);
    }

    // One warning per run that dropped blocks, with the count; none for a run
    // that dropped nothing.
    void dropWarningOncePerRun()
    {
        QSharedPointer<Fake::Device> dev = Fake::adcDevice("D", 20000, {0, 1});
        InReceiveLauncher *launcher = m_context.receiveLauncher();
        AdcBlockReceivePlugin plugin;
        plugin.setBlockTime(1.0, 1.0); // blocks of 10 samples
        LogCatcher log;
        const auto cleanup = qScopeGuard([&] {
            plugin.procClear();
            launcher->procClear();
        });
        for (const bool slow : {true, false, true}) {
            GatePlugin gate(!slow);
            // Also after a failed check: the run ends before the gate goes.
            const auto stopRun = qScopeGuard([&] {
                gate.open();
                launcher->procStopRequest();
                launcher->procStop();
                plugin.procStop();
            });
            m_context.appendPlugin(&gate);
            dev->framesSent = 0;
            dev->stopAfterFrames = slow ? 0 : 5000;
            plugin.setQueueLimit(slow ? 1000 : AdcBlockReceiver::DefaultQueueLimitBytes);
            plugin.procClear();
            launcher->procClear();
            launcher->prepareDevices({dev});
            plugin.procStartPrepare();
            launcher->procStart();
            if (slow)
                QTRY_VERIFY_WITH_TIMEOUT(plugin.droppedBlocks() > 100, 10000);
            else
                QTRY_VERIFY_WITH_TIMEOUT(dev->framesSent == 5000, 10000);
            gate.open();
            log.records.clear();
            launcher->procStopRequest();
            launcher->procStop();
            plugin.procStop();
            plugin.procStop(); // a second stop reports nothing more
            const auto warnings = warningsFrom(log.records, QStringLiteral("dropped"));
            if (!slow) {
                QCOMPARE(plugin.droppedBlocks(), quint64(0));
                QVERIFY(warnings.isEmpty());
                continue;
            }
            QCOMPARE(warnings.size(), 1);
            QVERIFY2(warnings[0]->msg().contains(QStringLiteral(": %1 blocks").arg(plugin.droppedBlocks())),
                     qPrintable(warnings[0]->msg()));
        }
    }

    // Waiting for room instead: the source is held while the worker falls
    // behind, the queue stays within its limit and every block arrives, in order.
    void waitingLosesNothing_data() { backlogDropsWholeBlocks_data(); }
    void waitingLosesNothing()
    {
        const QueueCase c = QueueCase::fetch();
        const int channels = c.channels, chunk = c.chunk, blockLen = c.blockLen;
        const qint64 limit = c.limit, batch = c.batch(), bound = c.bound();
        const int total = 3000; // samples per channel, far more than the queue holds

        GatePlugin gate;
        Feeder f(1000.0, channels, {&gate}, 0);
        AdcBlockReceiver &r = f.receiver();
        r.setBlockTime(blockLen, blockLen);
        r.setQueueLimit(limit);
        r.setWaitForRoom(true);
        DataBlockList done;
        QObject context;
        connect(&r, &AdcBlockReceiver::receiveBlock, &context, [&](const DataBlockList &l) { done += l; });
        WorkerThread worker(r, gate);

        std::atomic_bool fedAll{false};
        std::thread source([&] {
            for (int fed = 0; fed < total; fed += chunk)
                f.feed(std::min(chunk, total - fed));
            fedAll = true;
        });
        // Also after a failed check: the stop lets a held source go.
        const auto joinSource = qScopeGuard([&] {
            gate.open();
            r.stop();
            source.join();
        });

        QVERIFY2(gate.waitEntered(1), "the worker did not take the first block");
        QTRY_VERIFY_WITH_TIMEOUT(r.peakQueuedBytes() + batch > limit, 10000);
        QVERIFY2(!fedAll, "the source was not held by the full queue");
        QVERIFY(r.queuedBytes() <= bound);

        gate.open();
        QTRY_VERIFY_WITH_TIMEOUT(fedAll, 10000);
        const int cut = channels * (total / blockLen);
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), cut, 10000);
        QCOMPARE(r.droppedBlocks(), quint64(0));
        QVERIFY(r.peakQueuedBytes() <= bound);
        QVector<double> next(channels, 0.0);
        for (const auto &b : qAsConst(done)) {
            const int ch = b->channel->num();
            QCOMPARE(b->values.size(), blockLen);
            QCOMPARE(b->values[0], next[ch]);
            QVERIFY(isRun(b->values, next[ch]));
            next[ch] += blockLen;
        }
    }

    // stop() ends a delivery that waits for room at once, and returns only
    // after it has let go; the batch it held is not counted as dropped.
    void stopEndsWaitingDelivery()
    {
        GatePlugin gate;
        Feeder f(1000.0, 2, {&gate}, 0);
        AdcBlockReceiver &r = f.receiver();
        r.setBlockTime(10.0, 10.0);
        r.setQueueLimit(1);
        r.setWaitForRoom(true);
        WorkerThread worker(r, gate);
        std::atomic_int delivered{0};
        std::thread source([&] {
            for (int i = 0; i < 10; ++i, ++delivered)
                f.feed(10);
        });
        const auto joinSource = qScopeGuard([&] {
            gate.open();
            source.join();
        });
        QVERIFY2(gate.waitEntered(1), "the worker did not take the first block");
        // The first batch is with the worker, the second is held.
        QTRY_COMPARE_WITH_TIMEOUT(delivered.load(), 1, 10000);
        r.stop();
        QTRY_COMPARE_WITH_TIMEOUT(delivered.load(), 10, 10000);
        QCOMPARE(r.droppedBlocks(), quint64(0));
    }

    // A delivery cuts its chunks outside the receiver's lock: stop() returns
    // only once none is cutting, so that clear() right after it never frees
    // cutting state still being written (the address checker sees that).
    void stopWaitsForCutting()
    {
        for (int round = 0; round < 20; ++round) {
            Feeder f(1e6, 4);
            AdcBlockReceiver &r = f.receiver();
            r.setBlockTime(1.0, 1.0); // 100 blocks of 1 000 samples per chunk
            r.setQueueLimit(1 << 20);
            std::atomic_int delivered{0};
            std::atomic_bool quit{false};
            std::thread source([&] {
                while (!quit) {
                    f.feed(100000);
                    ++delivered;
                }
            });
            const auto joinSource = qScopeGuard([&] {
                quit = true;
                source.join();
            });
            QTRY_VERIFY_WITH_TIMEOUT(delivered.load() >= 1 + round % 3, 10000);
            r.stop();
            r.clear();
            const quint64 dropped = r.droppedBlocks();
            QTest::qWait(5);
            QCOMPARE(r.droppedBlocks(), dropped); // nothing is cut or queued after stop()
        }
    }

    // A receiver of a device that holds its data, held by a full queue, ends
    // on its stop request while the worker is still busy; nothing is dropped.
    void receiverStopEndsWait()
    {
        QSharedPointer<Fake::Device> dev = Fake::adcDevice("W", 20000, {0, 1});
        dev->holdsData = true;
        InReceiveLauncher *launcher = m_context.receiveLauncher();
        AdcBlockReceivePlugin plugin;
        plugin.setBlockTime(1.0, 1.0); // blocks of 10 samples, 200 per delivery
        plugin.setQueueLimit(1000);
        GatePlugin gate;
        m_context.appendPlugin(&gate);
        const auto cleanup = qScopeGuard([&] {
            gate.open();
            launcher->procStopRequest();
            launcher->procStop();
            plugin.procStop();
            plugin.procClear();
            launcher->procClear();
        });
        plugin.procClear();
        launcher->procClear();
        launcher->prepareDevices({dev});
        plugin.procStartPrepare();
        launcher->procStart();
        QVERIFY2(gate.waitEntered(1), "the worker did not take the first block");
        QTest::qWait(200); // a receiver that dropped instead would drop now
        QCOMPARE(plugin.droppedBlocks(), quint64(0));
        QVERIFY2(dev->framesSent <= 3000, "the receiver was not held");

        launcher->procStopRequest();
        QTRY_COMPARE_WITH_TIMEOUT(launcher->runningDevs(), 0, 10000);
        QCOMPARE(plugin.droppedBlocks(), quint64(0));
    }

    // Blocks the worker finished before Stop but the main thread had not yet
    // shown are dropped: not shown, not kept as last blocks, not re-emitted,
    // and after a quick restart never shown on the new run's channels.
    void blocksOfStoppedRunDropped_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::newRow("stop") << false;
        QTest::newRow("stop and start at once") << true;
    }
    void blocksOfStoppedRunDropped()
    {
        QFETCH(bool, restart);
        QSharedPointer<Fake::Device> first = Fake::adcDevice("A", 2000, {0, 1});
        QSharedPointer<Fake::Device> second = Fake::adcDevice("B", 2000, {0, 1});
        InReceiveLauncher *launcher = m_context.receiveLauncher();
        AdcBlockReceivePlugin plugin;
        plugin.setBlockTime(10.0, 10.0);
        GatePlugin shown(true);
        m_context.appendPlugin(&shown);
        RecordingPlugin processed(QStringLiteral("processed"), false);
        m_context.appendPlugin(&processed);
        QSignalSpy reemitted(&plugin, &AdcBlockReceivePlugin::receiveBlock);
        auto start = [&](const QSharedPointer<Fake::Device> &dev) {
            plugin.procClear();
            launcher->procClear();
            launcher->prepareDevices({dev});
            plugin.procStartPrepare();
            launcher->procStart();
        };
        auto stop = [&] {
            launcher->procStopRequest();
            launcher->procStop();
            plugin.procStop();
        };
        // A failed check leaves no run behind for the next test.
        const auto cleanup = qScopeGuard([&] {
            stop();
            plugin.procClear();
            launcher->procClear();
        });

        start(first);
        // The worker gets ahead while this thread handles no events.
        QElapsedTimer clock;
        clock.start();
        auto processedBlocks = [&] {
            std::lock_guard<std::mutex> lock(processed.m_lock);
            return processed.firstValues.value(0).size();
        };
        while (processedBlocks() < 5 && clock.elapsed() < 10000)
            QThread::msleep(1);
        QVERIFY2(processedBlocks() >= 5, "the worker processed no blocks");
        stop();
        if (restart)
            start(second);
        QCoreApplication::processEvents();
        for (const auto &b : qAsConst(shown.shown))
            QCOMPARE(b->channel->device(), QSharedPointer<Tavrix::Device>(second));
        if (!restart) {
            QVERIFY(shown.shown.isEmpty());
            QCOMPARE(reemitted.count(), 0);
            QVERIFY(!plugin.lastDataBlocks().value(0));
            return;
        }
        // The new run's blocks do show.
        QTRY_VERIFY_WITH_TIMEOUT(plugin.lastDataBlocks().value(0), 10000);
        stop();
        QCOMPARE(plugin.lastDataBlocks().value(0)->channel->device(), QSharedPointer<Tavrix::Device>(second));
        for (const auto &b : qAsConst(shown.shown))
            QCOMPARE(b->channel->device(), QSharedPointer<Tavrix::Device>(second));
        for (const QList<QVariant> &args : qAsConst(reemitted))
            for (const auto &b : args.at(0).value<DataBlockList>())
                QCOMPARE(b->channel->device(), QSharedPointer<Tavrix::Device>(second));
    }

    // A block time longer than the longest block is named in the log when the
    // run starts, with the block time actually used, once per device.
    void shortenedBlocksWarned_data()
    {
        QTest::addColumn<double>("chFreq");
        QTest::addColumn<double>("blockTime");
        QTest::addColumn<QString>("used"); // empty: no warning
        QTest::newRow("fits at 1 MS/s") << 1e6 << 4194.0 << QString();
        QTest::newRow("just over at 1 MS/s") << 1e6 << 4195.0 << QStringLiteral("4194.304");
        QTest::newRow("largest field value at 100 kS/s") << 1e5 << 999999999.0 << QStringLiteral("41943.04");
        QTest::newRow("largest field value at 1 kS/s") << 1e3 << 999999999.0 << QStringLiteral("4194304");
        QTest::newRow("long but fits at 1 kS/s") << 1e3 << 4000000.0 << QString();
    }
    void shortenedBlocksWarned()
    {
        QFETCH(double, chFreq);
        QFETCH(double, blockTime);
        QFETCH(QString, used);
        // Two channels of the device under test, and a slow device that always fits.
        QSharedPointer<Fake::Device> dev = Fake::adcDevice("Fast", 2 * chFreq, {0, 5});
        QSharedPointer<Fake::Device> slow = Fake::adcDevice("Slow", 1.0, {0});
        InReceiveLauncher *launcher = m_context.receiveLauncher();
        AdcBlockReceivePlugin plugin;
        plugin.setBlockTime(blockTime, blockTime);
        LogCatcher log;
        launcher->procClear();
        launcher->prepareDevices({slow, dev});
        plugin.procStartPrepare();
        const auto warnings = warningsFrom(log.records, QStringLiteral("samples"));
        const auto cleanup = qScopeGuard([&] {
            plugin.procStop();
            launcher->procClear();
        });
        if (used.isEmpty()) {
            QVERIFY(warnings.isEmpty());
            // Made too long during the run, as from the settings dialog: named
            // once; the same time set again adds nothing.
            plugin.setBlockTime(1e6 * 999.0, 1e6 * 999.0);
            plugin.setBlockTime(1e6 * 999.0, 1e6 * 999.0);
            QCOMPARE(warningsFrom(log.records, QStringLiteral("samples")).size(), 1);
            return;
        }
        QCOMPARE(warnings.size(), 1);
        const QString text = warnings[0]->msg();
        QVERIFY2(text.contains(QStringLiteral("4194304 samples")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("blocks of %1 ms").arg(used)), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("%1 ms").arg(QString::number(blockTime, 'g', 10))), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Fast")), qPrintable(text));
    }
};

QTEST_MAIN(TestBlockReceiver)
#include "tst_blockreceiver.moc"
