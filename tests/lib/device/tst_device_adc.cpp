/*
 * Exercises data acquisition on a fake device: start and stop, the per-channel status table they
 * drive, and asynchronous input and output reached through the base class. A call name put into
 * dev.failing makes that call fail, and dev.calls records what was called and in which order, so
 * tests steer the device through one list and check it through the other. Starting fills the
 * status table from the applied configuration, which is why channels are configured before
 * adcStart.
 */
#include "support/fakedevices.h"
#include "support/logspy.h"

#include "device/devadcconfig.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace Tavrix;

namespace {

// Channels 1 and 3 (0-based 0 and 2) enabled.
void enableChannels(Fake::Device &dev, const QVector<int> &channels)
{
    // A new configuration already has channel 0 enabled, so the loop has to write false as well as
    // true.
    Fake::Config cfg;
    for (int ch = 0; ch < 32; ++ch)
        cfg.setAdcChEnabled(ch, channels.contains(ch));
    QVERIFY(dev.configure(&cfg).isSuccess());
}

} // namespace

class TstDeviceAdc : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void startSetsStatusesAndLogs();
    void startStopsAtFailedEnable();
    void stopCallsBothAndReportsDisableError();
    void failedStopKeepsRunning();
    void statusRules();
    void statusOutsideTable();
    void statusesAcrossThreads();
    void forwardsToConfiguration();
    void asyncInterfaces();
};

void TstDeviceAdc::startSetsStatusesAndLogs()
{
    Fake::Device dev(QStringLiteral("S"));
    enableChannels(dev, {0, 2});
    TavrixTest::LogSpy spy;
    QVERIFY(!dev.adcIsRunning());
    QVERIFY(dev.adcStart().isSuccess());
    QVERIFY(dev.adcIsRunning());
    // Cutting the record at adcEnable drops whatever was called before the start; the comparison
    // also proves that nothing follows adcStart.
    QCOMPARE(dev.calls.mid(dev.calls.indexOf(QStringLiteral("adcEnable"))),
             (QStringList{QStringLiteral("adcEnable"), QStringLiteral("adcStart")}));
    // An enabled channel waits for data and a disabled one says so. Passing false reads without
    // resetting.
    QCOMPARE(dev.adcGetChStatus(0, false), DevAdc::ChStatusWait);
    QCOMPARE(dev.adcGetChStatus(1, false), DevAdc::ChStatusDisabled);
    QCOMPARE(dev.adcGetChStatus(2, false), DevAdc::ChStatusWait);
    for (int ch = 3; ch < 32; ++ch)
        QCOMPARE(dev.adcGetChStatus(ch, false), DevAdc::ChStatusDisabled);
    QCOMPARE(spy.texts(LogLevel::LevelDetail),
             QStringList{QStringLiteral("Testo-A, S: Data acquisition started successfully")});

    QVERIFY(dev.adcStop().isSuccess());
    QVERIFY(!dev.adcIsRunning());
    QCOMPARE(spy.texts(LogLevel::LevelDetail).last(),
             QStringLiteral("Testo-A, S: Data acquisition stoped successfully"));
}

void TstDeviceAdc::startStopsAtFailedEnable()
{
    Fake::Device dev;
    // The fake uses the name of the failed call as error message, so the message tells which step
    // went wrong.
    dev.failing << QStringLiteral("adcEnable");
    TavrixTest::LogSpy spy;
    const Error err = dev.adcStart();
    QCOMPARE(err.msg(), QStringLiteral("adcEnable"));
    QVERIFY(!dev.calls.contains(QStringLiteral("adcStart")));
    QVERIFY(!dev.adcIsRunning());
    QCOMPARE(spy.texts(LogLevel::LevelError), QStringList{QStringLiteral("Testo-A: Data acquisition start error")});
    QCOMPARE(spy.records.last()->err(), err);

    // Replacing the list lets adcEnable pass, so the error now comes from the second step.
    dev.failing = QStringList{QStringLiteral("adcStart")};
    QCOMPARE(dev.adcStart().msg(), QStringLiteral("adcStart"));
    QVERIFY(!dev.adcIsRunning());
}

void TstDeviceAdc::stopCallsBothAndReportsDisableError()
{
    Fake::Device dev;
    QVERIFY(dev.adcStart().isSuccess());
    dev.calls.clear();
    // With both steps failing, stop must still try adcStop after adcDisable and return the first
    // error, not the last.
    dev.failing << QStringLiteral("adcDisable") << QStringLiteral("adcStop");
    TavrixTest::LogSpy spy;
    QCOMPARE(dev.adcStop().msg(), QStringLiteral("adcDisable"));
    QCOMPARE(dev.calls, (QStringList{QStringLiteral("adcDisable"), QStringLiteral("adcStop")}));
    QCOMPARE(spy.texts(LogLevel::LevelError), QStringList{QStringLiteral("Testo-A: Data acquisition stop error")});
}

void TstDeviceAdc::failedStopKeepsRunning()
{
    Fake::Device dev;
    QVERIFY(dev.adcStart().isSuccess());
    // A failed adcStop leaves the running flag set, so the caller can stop again once the cause is
    // gone.
    dev.failing << QStringLiteral("adcStop");
    QCOMPARE(dev.adcStop().msg(), QStringLiteral("adcStop"));
    QVERIFY(dev.adcIsRunning());
    dev.failing.clear();
    QVERIFY(dev.adcStop().isSuccess());
    QVERIFY(!dev.adcIsRunning());
}

void TstDeviceAdc::statusRules()
{
    Fake::Device dev;
    enableChannels(dev, {0, 2});
    QVERIFY(dev.adcStart().isSuccess());

    // Data on a disabled channel never marks it good.
    dev.adcSetChStatus(1, DevAdc::ChStatusOk);
    QCOMPARE(dev.adcGetChStatus(1, true), DevAdc::ChStatusDisabled);
    QCOMPARE(dev.adcGetChStatus(1, false), DevAdc::ChStatusDisabled);

    dev.adcSetChStatus(0, DevAdc::ChStatusOk);
    QCOMPARE(dev.adcGetChStatus(0, false), DevAdc::ChStatusOk);
    // Passing true reads and then resets: this call still returns Ok, the next one Wait because no
    // data came in between.
    QCOMPARE(dev.adcGetChStatus(0, true), DevAdc::ChStatusOk);
    QCOMPARE(dev.adcGetChStatus(0, true), DevAdc::ChStatusWait);

    // Values other than Ok are always written.
    dev.adcSetChStatus(2, DevAdc::ChStatusDisabled);
    QCOMPARE(dev.adcGetChStatus(2, false), DevAdc::ChStatusDisabled);
    // Ok is refused while a channel is Disabled but accepted from Wait, so writing Wait first lets
    // channel 1 become good.
    dev.adcSetChStatus(1, DevAdc::ChStatusWait);
    dev.adcSetChStatus(1, DevAdc::ChStatusOk);
    QCOMPARE(dev.adcGetChStatus(1, false), DevAdc::ChStatusOk);
}

void TstDeviceAdc::statusOutsideTable()
{
    Fake::Device dev;
    QVERIFY(dev.adcStart().isSuccess());
    // The table covers channels 0 to 31, so 32 is the first index past its end.
    QCOMPARE(dev.adcGetChStatus(40, true), DevAdc::ChStatusInvalid);
    QCOMPARE(dev.adcGetChStatus(32, false), DevAdc::ChStatusInvalid);
    QCOMPARE(dev.adcGetChStatus(-1, true), DevAdc::ChStatusInvalid);
    // Writes outside the table are dropped: channel 0, enabled by default, still waits and channel
    // 31 is still disabled.
    dev.adcSetChStatus(40, DevAdc::ChStatusOk);
    dev.adcSetChStatus(-1, DevAdc::ChStatusOk);
    QCOMPARE(dev.adcGetChStatus(0, false), DevAdc::ChStatusWait);
    QCOMPARE(dev.adcGetChStatus(31, false), DevAdc::ChStatusDisabled);
}

void TstDeviceAdc::statusesAcrossThreads()
{
    // The acquisition thread marks data while the GUI thread polls with reset:
    // every batch is seen, and a disabled channel never turns good.
    Fake::Device dev;
    enableChannels(dev, {0});
    QVERIFY(dev.adcStart().isSuccess());
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        while (!stop.load()) {
            dev.adcSetChStatus(0, DevAdc::ChStatusOk);
            dev.adcSetChStatus(1, DevAdc::ChStatusOk);
        }
    });
    int seenOk = 0;
    // Bounded by time, not by a count: on a busy machine the writer may only
    // get a core after many polls.
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; seenOk < 50 && timer.elapsed() < 10000; ++i) {
        // Read and reset have to act as one step, since a mark set between the two would be lost.
        const DevAdc::ChannelStatus st = dev.adcGetChStatus(0, true);
        QVERIFY(st == DevAdc::ChStatusOk || st == DevAdc::ChStatusWait);
        seenOk += st == DevAdc::ChStatusOk;
        QCOMPARE(dev.adcGetChStatus(1, true), DevAdc::ChStatusDisabled);
        if (i % 100 == 0)
            QThread::yieldCurrentThread();
    }
    // The flag must be set before join, or the writer would loop on and join would not return.
    // Joining here also ends the writer's use of dev before dev is destroyed.
    stop = true;
    writer.join();
    QVERIFY(seenOk > 0);
}

void TstDeviceAdc::forwardsToConfiguration()
{
    Fake::Device dev;
    enableChannels(dev, {4, 9});
    QVERIFY(dev.adcConfig());
    QCOMPARE(dev.adcConfig(), dev.config()->adcConfig());
    // With channels 4 and 9 enabled, position 1 holds channel 9 and channel 4 sits at position 0;
    // channel 5 is off and gives -1.
    QCOMPARE(dev.adcChNum(1), 9);
    QCOMPARE(dev.adcChIdx(4), 0);
    QCOMPARE(dev.adcChIdx(5), -1);

    // The null last argument makes a device without a configuration. Starting it still works, and
    // channel 0 then counts as disabled.
    Fake::Device bare(QString(), 1, QString(), nullptr);
    QVERIFY(!bare.adcConfig());
    QCOMPARE(bare.adcChNum(0), -1);
    QVERIFY(bare.adcStart().isSuccess());
    QCOMPARE(bare.adcGetChStatus(0, false), DevAdc::ChStatusDisabled);
}

void TstDeviceAdc::asyncInterfaces()
{
    Fake::Device dev;
    Device &base = dev;
    QVERIFY(base.devOutAsyncDig());
    QVERIFY(base.devOutAsyncDig()->outAsyncDigAll(0x5, 0).isSuccess());
    QCOMPARE(dev.lastDig, 0x5u);
    QCOMPARE(dev.lastMask, 0u);

    QVERIFY(base.devOutAsyncDac()->outAsyncDac(1, -2.5).isSuccess());
    QCOMPARE(dev.lastDacCh, 1);
    QCOMPARE(dev.lastDacVal, -2.5);

    unsigned value = 0;
    QVERIFY(base.devInAsyncDig()->inAsyncDig(&value).isSuccess());
    QCOMPARE(value, 0x5u);

    dev.failing << QStringLiteral("outDac");
    QCOMPARE(base.devOutAsyncDac()->outAsyncDac(0, 1).code(), -100);

    // The interfaces are found through the meta-object system as well.
    QCOMPARE(qobject_cast<DevAdc *>(&base), base.devAdc());
    QCOMPARE(qobject_cast<DevOutAsyncDig *>(&base), base.devOutAsyncDig());
    QVERIFY(base.inherits("DevInAsyncDig"));
    // An accessor returns null when the device lacks that interface, so callers must test the
    // pointer before using it.
    QVERIFY(!base.devOutSync());
}

QTEST_GUILESS_MAIN(TstDeviceAdc)
#include "tst_device_adc.moc"
