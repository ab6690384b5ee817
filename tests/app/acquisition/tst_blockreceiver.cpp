#include <QApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QSignalSpy>
#include <QtTest>

#include <QElapsedTimer>
#include <QMutex>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>

#include "acquisition/adcblockreceiveplugin.h"
#include "acquisition/adcblockreceiver.h"
#include "acquisition/indatachannelsconfig.h"
#include "acquisition/inreceivelauncher.h"
#include "shell/environment.h"
#include "shell/framework/datablockprocessplugin.h"
#include "shell/settingsdialog.h"
#include "support/fakeadcdevice.h"
#include "support/modaldialog.h"
#include "support/testsettings.h"

using namespace TavrixStudio;

namespace {

// Feeds per-channel counter chunks (value = sample number) straight into a receiver.
class Feeder
{
public:
    Feeder(double chFreq, int channels, const QList<DataBlockProcessPlugin *> &plugins = {}, int helpers = 0)
        : m_dt(1.0 / chFreq)
    {
        m_dev.reset(new FakeAdc::Device("F", chFreq * channels, QVector<int>(channels, 0)));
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
    QSharedPointer<FakeAdc::Device> m_dev;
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
    QSet<QThread *> threads;

private:
    const bool m_waitForOverlap;
    std::atomic_int m_inFlight{0};
    std::atomic_bool m_waited{false};
    std::atomic_bool m_overlapSeen{false};
};

bool isRun(const QVector<double> &v, double first)
{
    for (int i = 0; i < v.size(); ++i)
        if (v[i] != first + i)
            return false;
    return true;
}

} // namespace

class TestBlockReceiver : public QObject
{
    Q_OBJECT
private slots:
    // The run's lists are static: let go of the test devices before static destruction.
    void cleanupTestCase()
    {
        Environment::instance()->receiveLauncher()->procClear();
        Environment::instance()->channelsConfig()->clear();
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
        QSharedPointer<Tavrix::Device> dev(new FakeAdc::Device("X", 1e3, {0}));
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

    // The settings dialog shows and edits the block times; Cancel keeps them.
    void settingsDialogEditsBlockTimes()
    {
        AdcBlockReceivePlugin plugin;
        plugin.setBlockTime(12.5, 250.0);
        Environment::instance()->appendPlugin(&plugin);
        auto edit = [](bool accept, const QString &block, const QString &interval) {
            TavrixTest::whenModal("The settings dialog", [=](QWidget *w) {
                auto *d = qobject_cast<SettingsDialog *>(w);
                QVERIFY(d);
                auto *time = d->findChild<QDoubleSpinBox *>("procBlockTime");
                auto *period = d->findChild<QDoubleSpinBox *>("procIntervaltime");
                QCOMPARE(time->suffix(), QStringLiteral(" ms"));
                QVERIFY(time->isEnabled());
                for (auto [box, text] : {std::make_pair(time, block), std::make_pair(period, interval)}) {
                    box->selectAll();
                    QTest::keyClicks(box, text);
                    box->interpretText();
                }
                auto *buttons = d->findChild<QDialogButtonBox *>("buttonBox");
                buttons->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
            });
            SettingsDialog().exec();
        };
        edit(false, "1", "2");
        QCOMPARE(plugin.blockTime(), 12.5);
        QCOMPARE(plugin.blockInterval(), 250.0);
        edit(true, "40", "20");
        QCOMPARE(plugin.blockTime(), 40.0);
        QCOMPARE(plugin.blockInterval(), 40.0);
        // Nothing below 0.001 ms gets through the field: 0 keeps the value shown.
        edit(true, "0", "5");
        QCOMPARE(plugin.blockTime(), 40.0);
        QCOMPARE(plugin.blockInterval(), 40.0);
        edit(true, "0.001", "5");
        QCOMPARE(plugin.blockTime(), 0.001);
        QCOMPARE(plugin.blockInterval(), 5.0);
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
        for (int ch = 0; ch < 4; ++ch)
            QCOMPARE(first.firstValues.value(ch), QVector<double>({0, 10, 20, 30}));
    }

    // Through the receiver and worker threads: blocks come back to the main thread
    // and become the last blocks; a channel without data keeps a null last block.
    void pluginKeepsLastShownBlocks()
    {
        QSharedPointer<FakeAdc::Device> dev(new FakeAdc::Device("L", 2000, {0, 1}));
        QSharedPointer<FakeAdc::Device> idle(new FakeAdc::Device("I", 2000, {3}));
        idle->stopAfterFrames = 1; // delivers one frame, then nothing: never a whole block
        InReceiveLauncher *launcher = Environment::instance()->receiveLauncher();
        launcher->prepareDevices({dev, idle});

        AdcBlockReceivePlugin plugin;
        plugin.setBlockTime(10.0, 10.0);
        plugin.procClear();
        plugin.procStartPrepare();
        const auto chs = Environment::instance()->channelsConfig()->channels();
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
};

QTEST_MAIN(TestBlockReceiver)
#include "tst_blockreceiver.moc"
