/*
 * Tests how the receiver for one ADC device sizes its chunks, splits interleaved frames into
 * channel arrays and publishes them, and how the launcher starts, counts and stops such receivers.
 * Two tests call static functions of the receiver directly. The others script a fake device, hand
 * it to prepareDevices(), connect to the receiver or launcher, and only then call procStart(). The
 * launcher and channel list are shared by all tests, so receivers are cleared after each one.
 * Batches reach the test through queued calls and need a running event loop.
 */
#include <QSignalSpy>
#include <QtTest>

#include <vector>

#include "acquisition/adcreceiver.h"
#include "acquisition/channelinfo.h"
#include "acquisition/indatachannelsconfig.h"
#include "acquisition/inreceivelauncher.h"
#include "support/fakedevices.h"
#include "support/fakeruncontext.h"

using namespace TavrixStudio;

namespace {

using DevPtr = QSharedPointer<Fake::Device>;

// adcFreq is the rate of all channels together: 3000 with three channels gives 1 kHz each, hence a
// dt of 1e-3.
DevPtr makeDevice(const QString &serial, double adcFreq, QVector<int> channels, bool externalStart = false)
{
    return Fake::adcDevice(serial, adcFreq, channels, externalStart);
}

// Collects the chunks a receiver publishes (queued into the test's thread).
struct Collector
{
    QList<AdcDataList> batches;
    void connectTo(AdcReceiver *r)
    {
        // With qApp as context and a queued connection, the lambda runs in the main thread and the
        // list needs no lock. The connection does not end with the collector, so the collector
        // must outlive the deliveries.
        QObject::connect(
            r, &AdcReceiver::dataReceived, qApp, [this](const AdcDataList &list) { batches.append(list); },
            Qt::QueuedConnection);
    }
};

} // namespace

class TestAdcReceiver : public QObject
{
    Q_OBJECT
    // The run's shared objects, installed for this test program alone.
    TavrixTest::FakeRunContext m_context;
    InDataChannelsConfig m_channels;
    InReceiveLauncher m_launcher;

public:
    TestAdcReceiver()
    {
        m_context.channels = &m_channels;
        m_context.launcher = &m_launcher;
        m_context.appendPlugin(&m_launcher);
    }

private:
    InReceiveLauncher *launcher() { return m_context.receiveLauncher(); }
    // Waits for the receivers to end by themselves before it calls stop, so a test must first
    // arrange for that, here by calling stopRequest() from afterRead.
    void runUntilFinished()
    {
        QTRY_COMPARE_WITH_TIMEOUT(launcher()->runningDevs(), 0, 10000);
        launcher()->procStopRequest();
        launcher()->procStop();
    }

private slots:
    // Let go of the test devices while the run's objects are whole.
    void cleanupTestCase()
    {
        m_context.receiveLauncher()->procClear();
        m_context.channelsConfig()->clear();
    }
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    // Runs after each test, so that receivers().first() in the next one is that test's own
    // receiver.
    void cleanup() { launcher()->procClear(); }

    void chunkSize_data()
    {
        QTest::addColumn<double>("chFreq");
        QTest::addColumn<int>("samples");
        QTest::newRow("1 kHz") << 1000.0 << 100;
        // A chunk covers 0.1 s, so 10 Hz would give a single sample; the result never goes below 2
        // here.
        QTest::newRow("10 Hz floor") << 10.0 << 2;
        QTest::newRow("62.5 kHz") << 62500.0 << 6250;
        // 1.0 / 0.0 is an infinite sample interval, which must also end at the floor of 2.
        QTest::newRow("zero rate") << 0.0 << 2;
    }
    void chunkSize()
    {
        QFETCH(double, chFreq);
        QFETCH(int, samples);
        QCOMPARE(AdcReceiver::chunkSamples(1.0 / chFreq), samples);
    }

    // Every sample lands in its channel's array at its frame, also across the
    // tiles the split works in and in a last, shorter tile.
    void deinterleave_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("frames");
        QTest::newRow("one channel, beyond one tile") << 1 << 5000;
        QTest::newRow("three channels, a tile and a bit") << 3 << 1500;
        QTest::newRow("32 channels, one frame past a tile") << 32 << 129;
        QTest::newRow("no frames") << 8 << 0;
    }
    void deinterleave()
    {
        QFETCH(int, channels);
        QFETCH(int, frames);
        std::vector<double> in(size_t(channels) * size_t(frames));
        // Each input value is its own position, so channel i at frame j must receive j * channels
        // + i: with 3 channels, frame 2 of channel 1 is 7.
        for (size_t w = 0; w < in.size(); ++w)
            in[w] = double(w);
        // One guard value past every array.
        std::vector<std::vector<double>> out(size_t(channels), std::vector<double>(size_t(frames) + 1, -1.0));
        std::vector<double *> ptrs;
        for (auto &o : out)
            ptrs.push_back(o.data());
        AdcReceiver::deinterleave(in.data(), channels, frames, ptrs.data());
        for (int i = 0; i < channels; ++i) {
            for (int j = 0; j < frames; ++j)
                QCOMPARE(out[size_t(i)][size_t(j)], double(j * channels + i));
            // No input value is negative, so a write past the end would replace the -1. With no
            // frames this is the only check made.
            QCOMPARE(out[size_t(i)][size_t(frames)], -1.0);
        }
    }

    // Frames are split by channel, chunks join without gaps and the ADC is stopped.
    void splitsFramesIntoChannels()
    {
        DevPtr dev = makeDevice("A", 3000, {0, 4, 7}); // 1 kHz per channel: chunks of 100 frames
        // 37 does not divide 100, so chunk ends do not line up with whole reads of this size.
        dev->framesPerCall = 37;
        dev->stopAfterFrames = 1000;
        launcher()->prepareDevices({dev});
        QCOMPARE(launcher()->receivers().size(), 1);
        AdcReceiver *r = launcher()->receivers().first();
        Collector c;
        c.connectTo(r);
        dev->afterRead = [&](unsigned) {
            if (dev->framesSent >= 1000)
                r->stopRequest();
        };
        launcher()->procStart();
        runUntilFinished();
        // Batches still queued when the run ended are delivered here, before they are counted.
        QCoreApplication::processEvents();

        quint64 next = 0;
        for (const AdcDataList &list : qAsConst(c.batches)) {
            QCOMPARE(list.size(), 3);
            for (int i = 0; i < 3; ++i) {
                QCOMPARE(list[i]->firstSample, next);
                // The index is the position in the device's channel list, not the number given
                // there: 0, 4, 7 become 0, 1, 2.
                QCOMPARE(list[i]->channel->devChIdx(), i);
                QCOMPARE(list[i]->dt, 1e-3);
                // The fake device adds 1e12 per channel index to the sample number, so sample 250
                // of channel 2 is 2000000000250.
                for (int j = 0; j < list[i]->values.size(); ++j)
                    QCOMPARE(list[i]->values[j], double(next + j) + i * 1e12);
            }
            QVERIFY(list[0]->values.size() <= 100);
            next += list[0]->values.size();
        }
        QCOMPARE(next, quint64(1000));
        QCOMPARE(dev->stopCalls.load(), 1);
        QVERIFY(!dev->adcIsRunning());
    }

    void stopInsideFramePublishesEmptyRecords()
    {
        DevPtr dev = makeDevice("A", 4000, {0, 1, 2, 3});
        launcher()->prepareDevices({dev});
        AdcReceiver *r = launcher()->receivers().first();
        Collector c;
        c.connectTo(r);
        // Three samples do not fill a frame of four channels, so no channel gets a value, yet one
        // batch with a record per channel is still expected.
        dev->looseSamples = 3;
        dev->afterRead = [r](unsigned) { r->stopRequest(); };
        launcher()->procStart();
        runUntilFinished();
        QTRY_COMPARE(c.batches.size(), 1);
        QCOMPARE(c.batches[0].size(), 4);
        for (const auto &d : c.batches[0]) {
            QCOMPARE(d->values.size(), 0);
            QCOMPARE(d->firstSample, quint64(0));
        }
    }

    void receiveErrorReportedOnce()
    {
        DevPtr dev = makeDevice("A", 2000, {0, 1});
        dev->errorAfterFrames = 250;
        // Stopping fails as well, but only the earlier acquisition error, code -100, may be
        // reported.
        dev->failWith.insert(QStringLiteral("adcStop"), Tavrix::Error(-5, QStringLiteral("stop failed")));
        launcher()->prepareDevices({dev});
        QSignalSpy errors(launcher(), &InReceiveLauncher::deviceError);
        launcher()->procStart();
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 10000);
        QCOMPARE(launcher()->runningDevs(), 0);
        // Leaves time for a second, unwanted report to arrive.
        QTest::qWait(50);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(1).value<Tavrix::Error>().code(), -100);
        QCOMPARE(errors.at(0).at(2).toString(), QStringLiteral("Data acquisition error"));
        QCOMPARE(errors.at(0).at(3).toString(), QStringLiteral("Error occured during data acquisition"));
        QCOMPARE(dev->stopCalls.load(), 1);
        launcher()->procStopRequest();
        launcher()->procStop();
    }

    void stopErrorAfterCleanRunReported()
    {
        DevPtr dev = makeDevice("A", 2000, {0});
        dev->failWith.insert(QStringLiteral("adcStop"), Tavrix::Error(-5, QStringLiteral("stop failed")));
        launcher()->prepareDevices({dev});
        QSignalSpy errors(launcher(), &InReceiveLauncher::deviceError);
        launcher()->procStart();
        // The stop must meet a device that has already delivered data, so that its stop error is
        // the only one.
        QTRY_VERIFY(dev->framesSent > 0);
        launcher()->procStopRequest();
        QTRY_COMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(1).value<Tavrix::Error>().code(), -5);
        launcher()->procStop();
    }

    void externalStartDevicesFirstAndFailedStartNotCounted()
    {
        DevPtr plain = makeDevice("P", 1000, {0});
        DevPtr ext = makeDevice("E", 1000, {0}, true);
        DevPtr broken = makeDevice("B", 1000, {0});
        broken->failWith.insert(QStringLiteral("adcStart"), Tavrix::Error(-9, QStringLiteral("no start")));
        QStringList order;
        for (const DevPtr &d : {plain, ext, broken})
            d->onStart = [&order](Fake::Device *dev) { order << dev->serial(); };
        launcher()->prepareDevices({plain, broken, ext});
        QSignalSpy errors(launcher(), &InReceiveLauncher::deviceError);
        launcher()->procStart();
        // The external start device moves to the front and the others keep their prepared order. B
        // is listed although its start fails.
        QCOMPARE(order, QStringList({"E", "P", "B"}));
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).value<QSharedPointer<Tavrix::Device>>(),
                 broken.staticCast<Tavrix::Device>());
        QCOMPARE(launcher()->runningDevs(), 2);
        launcher()->procStopRequest();
        launcher()->procStop();
        QCOMPARE(launcher()->runningDevs(), 0);
        // Stopping must not add an error for the device that never started.
        QCOMPARE(errors.count(), 1);
    }
};

// Creates the application object that qApp refers to in the collector.
QTEST_MAIN(TestAdcReceiver)
#include "tst_adcreceiver.moc"
