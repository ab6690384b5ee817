// End to end through a simulated module: receiver, block receiver, every
// processing and display plugin, the parameter panel and the data block file.
#include <QBuffer>
#include <QSignalSpy>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtTest>

#include <nuvikapi.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "acquisition/adcblockreceiveplugin.h"
#include "acquisition/datablockfile.h"
#include "acquisition/indatachannelsconfig.h"
#include "acquisition/inreceivelauncher.h"
#include "kesto/kestoconfig.h"
#include "kesto/nuvik.h"
#include "processing/acdcestimateplugin.h"
#include "processing/blocktimegraphplugin.h"
#include "processing/channelsignalparampanel.h"
#include "processing/plot.h"
#include "processing/spectrumgraphplugin.h"
#include "processing/spectrumplugin.h"
#include "support/fakeruncontext.h"
#include "support/simworld.h"

using namespace TavrixStudio;

namespace {

const char *const World = R"(
[world]
speed = unpaced

[module Nuvik]
serial = E2E1
flags = 0x307
location = usb-e2e
ch1 = sine amp=1 freq=1000 noise=1e-3
ch2 = counter

[module Nuvik]
serial = E2E2
flags = 0x307
location = usb-e2e-2
ch2 = counter
)";

KestoDevRecord findRecord(const char *serial)
{
    KestoDevRecord recs[8];
    std::memset(recs, 0, sizeof(recs));
    unsigned found = 0;
    const int n = Nuvik_UsbGetDevRecordsList(recs, 8, 0, &found);
    KestoDevRecord rec;
    std::memset(&rec, 0, sizeof(rec));
    for (int i = 0; i < n; ++i) {
        if (std::strcmp(recs[i].serial, serial) == 0)
            rec = recs[i];
        else
            Kesto_FreeDevRecordList(&recs[i], 1);
    }
    return rec;
}

// The simulated counter: frame number modulo 65536 as a signed 16-bit code.
qint64 counterCode(double volts)
{
    return qRound64(volts / 10.0 * 32767.0);
}

// Where a block starts, the counter goes on from the block before, or, when
// the block queue was full, jumps over whole dropped blocks.
bool joinsOrSkipsWholeBlocks(qint64 code, qint64 next, quint64 blockLen, quint64 dropped)
{
    const quint64 gap = quint64(code - next) & 0xFFFF;
    for (quint64 k = 0; k <= std::min<quint64>(dropped, 65536); ++k)
        if (((k * blockLen) & 0xFFFF) == gap)
            return true;
    return false;
}

} // namespace

class TestPipeline : public QObject
{
    Q_OBJECT
    // The run's shared objects, installed for this test program alone.
    TavrixTest::FakeRunContext m_context;
    InDataChannelsConfig m_channels;
    InReceiveLauncher m_launcher;
    ChannelSignalParamPanel m_panel{&m_channels};
    TavrixTest::SimWorld m_world;

public:
    TestPipeline()
    {
        m_context.channels = &m_channels;
        m_context.launcher = &m_launcher;
        m_context.panel = &m_panel;
        m_context.appendPlugin(&m_launcher);
    }

private:
    QWidget m_central;
    QVBoxLayout *m_layout = new QVBoxLayout(&m_central);
    AdcBlockReceivePlugin *m_blocks = nullptr;
    QSharedPointer<Tavrix::Device> m_dev;

    QString cell(int row, const QString &title)
    {
        QTableWidget *t = m_context.paramPanel()->table();
        for (int c = 0; c < t->columnCount(); ++c)
            if (t->horizontalHeaderItem(c)->text() == title)
                return t->item(row, c)->text();
        return {};
    }
    void start()
    {
        for (ProcessPlugin *p : m_context.plugins())
            p->procClear();
        m_context.receiveLauncher()->prepareDevices({m_dev});
        for (ProcessPlugin *p : m_context.plugins())
            if (p != m_context.receiveLauncher())
                p->procStartPrepare();
        for (ProcessPlugin *p : m_context.plugins())
            p->procStart();
    }
    void stop()
    {
        for (ProcessPlugin *p : m_context.plugins())
            p->procStopRequest();
        for (ProcessPlugin *p : m_context.plugins())
            p->procStop();
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        QVERIFY2(m_world.load(World), qPrintable(m_world.error()));
        m_context.layout = m_layout;
        m_blocks = new AdcBlockReceivePlugin(this);
        const QList<ProcessPlugin *> plugins = {m_blocks, new ACDCEstimatePlugin(this),
                                                new BlockTimeGraphPlugin(this), new SpectrumPlugin(this),
                                                new SpectrumGraphPlugin(this)};
        for (ProcessPlugin *p : plugins)
            m_context.appendPlugin(p);

        auto *dev = new Tavrix::Nuvik(findRecord("E2E1"));
        m_dev.reset(dev);
        QVERIFY(dev->open().isSuccess());
        std::unique_ptr<Tavrix::DeviceConfig> cfg(dev->config()->clone());
        auto *kc = static_cast<Tavrix::kestoConfig *>(cfg.get());
        for (int ch = 0; ch < 32; ++ch)
            kc->setAdcChEnabled(ch, ch < 2);
        kc->setAdcChRangeNum(0, 0);
        kc->setAdcChRangeNum(1, 0);
        kc->setFreqAdc(200000.0);
        kc->setUseMaxChFreq(true);
        QVERIFY(dev->configure(kc).isSuccess());
        QCOMPARE(dev->devAdc()->adcConfig()->adcChFreq(), 100000.0);
    }

    void cleanupTestCase()
    {
        if (m_dev)
            m_dev->close();
        m_context.receiveLauncher()->procClear();
        m_context.channelsConfig()->clear();
    }

    // A 1 kHz, 1 V sine with 1 mV rms noise on channel 1 and the counter on channel 2.
    void sineFiguresCounterJoinsAndFile()
    {
        m_blocks->setBlockTime(25.0, 25.0);
        QList<DataBlockList> batches;
        int counterBlocks = 0;
        QObject context;
        connect(m_blocks, &AdcBlockReceivePlugin::receiveBlock, &context, [&](const DataBlockList &l) {
            batches.append(l);
            counterBlocks += int(std::count_if(l.begin(), l.end(), [](const auto &b) { return b->channel->num() == 1; }));
        });
        start();
        QTRY_VERIFY_WITH_TIMEOUT(counterBlocks >= 40, 20000);
        stop();
        QCoreApplication::processEvents();

        QVERIFY2(qAbs(cell(0, "Peak Freq").toDouble() - 1000.0) < 0.05, qPrintable(cell(0, "Peak Freq")));
        QVERIFY(qAbs(cell(0, "DC").toDouble()) < 1e-3);
        QVERIFY(qAbs(cell(0, "AC").toDouble() - M_SQRT1_2) < 1e-3);
        // Noise of 1 mV rms beside 16-bit quantisation on +-10 V: about 57 dB, 9.2 bits.
        const double snr = cell(0, "SNR").toDouble();
        QVERIFY2(snr > 55.5 && snr < 58.5, qPrintable(cell(0, "SNR")));
        const double enob = cell(0, "ENOB").toDouble();
        QVERIFY2(enob > 8.9 && enob < 9.5, qPrintable(cell(0, "ENOB")));

        // The counter's blocks join without a sample lost or repeated, unless
        // whole blocks had to be dropped.
        qint64 expected = -1;
        int blocks = 0;
        for (const DataBlockList &list : qAsConst(batches))
            for (const auto &b : list) {
                if (b->channel->num() != 1)
                    continue;
                QCOMPARE(b->values.size(), 2500);
                for (int i = 0; i < b->values.size(); ++i) {
                    const qint64 code = counterCode(b->values[i]);
                    if (expected >= 0 && i == 0)
                        QVERIFY(joinsOrSkipsWholeBlocks(code, expected, 2500, m_blocks->droppedBlocks()));
                    else if (expected >= 0)
                        QCOMPARE(code, qint64(qint16(quint16(expected))));
                    expected = code + 1;
                }
                ++blocks;
            }
        QVERIFY(blocks >= 40);

        // The spectrum shows the 1 V line near -20 dB of the 10 V range.
        auto *graph = qobject_cast<SpectrumGraphPlugin *>(m_context.plugin("SpectrumGraphPlugin"));
        double best = -1e9;
        for (auto it = graph->plot()->graph(0)->data()->constBegin(); it != graph->plot()->graph(0)->data()->constEnd();
             ++it)
            best = std::max(best, it->value);
        QVERIFY2(qAbs(best + 20.0) < 0.1, qPrintable(QString::number(best)));

        // The saved file: N frames of both channels in frame order.
        const auto last = m_blocks->lastDataBlocks();
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        QVERIFY(DataBlockFile::write(buf, last));
        QCOMPARE(buf.data().size(), 2500 * 2 * 8);
        const double *frames = reinterpret_cast<const double *>(buf.data().constData());
        QCOMPARE(frames[1], last[1]->values[0]);
        QCOMPARE(frames[2], last[0]->values[1]);
    }

    // At the highest module rate, on two modules at once, with block time equal to
    // the interval: 10^7 counter samples per module in blocks that join exactly.
    void counterJoinsAtTopRateOnTwoModules()
    {
        QSharedPointer<Tavrix::Device> second(new Tavrix::Nuvik(findRecord("E2E2")));
        QVERIFY(second->open().isSuccess());
        QList<QSharedPointer<Tavrix::Device>> devs = {m_dev, second};
        for (const auto &dev : devs) {
            std::unique_ptr<Tavrix::DeviceConfig> cfg(dev->config()->clone());
            auto *kc = static_cast<Tavrix::kestoConfig *>(cfg.get());
            for (int ch = 0; ch < 32; ++ch)
                kc->setAdcChEnabled(ch, ch == 1);
            kc->setFreqAdc(2e6);
            kc->setUseMaxChFreq(true);
            QVERIFY(dev->configure(kc).isSuccess());
            QCOMPARE(dev->devAdc()->adcConfig()->adcChFreq(), 2e6);
        }
        // Only the cutting matters here: the processing plugins stay out.
        const QStringList off = {"ACDCEstimatePlugin", "BlockTimeGraphPlugin", "SpectrumPlugin"};
        for (const QString &name : off)
            m_context.plugin(name)->procSetEnabled(false);
        m_blocks->setBlockTime(25.0, 25.0);

        QHash<int, qint64> expected;
        QHash<int, qint64> seen;
        bool joined = true;
        QVector<std::pair<qint64, qint64>> blockStarts; // first code, code expected there
        QObject context;
        connect(m_blocks, &AdcBlockReceivePlugin::receiveBlock, &context, [&](const DataBlockList &list) {
            for (const auto &b : list) {
                const int num = b->channel->num();
                qint64 &next = expected[num];
                for (int i = 0; i < b->values.size(); ++i) {
                    const qint64 code = counterCode(b->values[i]);
                    if (seen[num] > 0 && i == 0)
                        blockStarts.append({code, next});
                    else if (seen[num] > 0 && code != qint64(qint16(quint16(next))))
                        joined = false;
                    next = code + 1;
                    ++seen[num];
                }
            }
        });
        for (ProcessPlugin *p : m_context.plugins())
            p->procClear();
        m_context.receiveLauncher()->prepareDevices(devs);
        for (ProcessPlugin *p : m_context.plugins())
            if (p != m_context.receiveLauncher())
                p->procStartPrepare();
        for (ProcessPlugin *p : m_context.plugins())
            p->procStart();
        QTRY_VERIFY_WITH_TIMEOUT(seen.value(0) >= 10000000 && seen.value(1) >= 10000000, 120000);
        stop();
        QVERIFY(joined);
        for (const auto &start : qAsConst(blockStarts))
            QVERIFY(joinsOrSkipsWholeBlocks(start.first, start.second, 50000, m_blocks->droppedBlocks()));
        QCOMPARE(seen.value(0) % 50000, 0);

        for (const QString &name : off)
            m_context.plugin(name)->procSetEnabled(true);
        second->close();
        // Back to the first test's configuration for the tests after this one.
        std::unique_ptr<Tavrix::DeviceConfig> cfg(m_dev->config()->clone());
        auto *kc = static_cast<Tavrix::kestoConfig *>(cfg.get());
        for (int ch = 0; ch < 32; ++ch)
            kc->setAdcChEnabled(ch, ch < 2);
        kc->setFreqAdc(200000.0);
        QVERIFY(m_dev->configure(kc).isSuccess());
    }

    // A batch is shown after the events waiting when it came: a paint asked
    // for while the worker keeps sending batches is done before those sent
    // after it, as the first paint of a dialog that a key press opens.
    void paintWaitingGoesBeforeBatches()
    {
        class PaintProbe : public QWidget
        {
        public:
            std::function<void()> painted;

        protected:
            void paintEvent(QPaintEvent *) override
            {
                if (painted)
                    painted();
            }
        };
        // Counts the batches the plugin has taken from the worker (queued calls).
        class TakenCounter : public QObject
        {
        public:
            int taken = 0;

        protected:
            bool eventFilter(QObject *, QEvent *event) override
            {
                taken += event->type() == QEvent::MetaCall ? 1 : 0;
                return false;
            }
        };
        PaintProbe probe;
        probe.resize(60, 40);
        probe.show();
        QVERIFY(QTest::qWaitForWindowExposed(&probe));

        m_blocks->setBlockTime(25.0, 25.0);
        int shown = 0;
        QObject context;
        connect(m_blocks, &AdcBlockReceivePlugin::receiveBlock, &context, [&](const DataBlockList &) { ++shown; });
        TakenCounter counter;
        m_blocks->installEventFilter(&counter);
        start();
        QTRY_VERIFY_WITH_TIMEOUT(shown >= 1, 20000);
        const int takenBefore = counter.taken;
        int shownAtPaint = -1;
        probe.painted = [&] {
            if (shownAtPaint < 0)
                shownAtPaint = shown;
        };
        probe.update();
        // The worker goes on meanwhile: its batches queue up behind the paint.
        QThread::msleep(300);
        QTRY_VERIFY2_WITH_TIMEOUT(shownAtPaint >= 0, "the widget was not painted", 5000);
        QTRY_VERIFY_WITH_TIMEOUT(counter.taken >= takenBefore + 2, 20000);
        stop();
        m_blocks->removeEventFilter(&counter);
        QVERIFY2(shownAtPaint <= takenBefore,
                 qPrintable(QStringLiteral("%1 batches shown before the paint, %2 taken before it was asked for")
                                .arg(shownAtPaint)
                                .arg(takenBefore)));
    }

    // A receive error mid-run is reported once and ends the receiver.
    void receiveErrorEndsRun()
    {
        const int fault = m_world.addFault("Kesto_Recv after=20");
        QVERIFY(fault >= 0);
        QSignalSpy errors(m_context.receiveLauncher(), &InReceiveLauncher::deviceError);
        start();
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 20000);
        QCOMPARE(m_context.receiveLauncher()->runningDevs(), 0);
        QCOMPARE(errors.at(0).at(2).toString(), QStringLiteral("Data acquisition error"));
        stop();
        QTest::qWait(50);
        QCOMPARE(errors.count(), 1);
        m_world.clearFaults();
    }
};

QTEST_MAIN(TestPipeline)
#include "tst_pipeline.moc"
