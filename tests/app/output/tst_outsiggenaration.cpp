// The run's output generation plugin over fake devices: which devices take
// part, how preparation, start and running problems are reported.
#include <QSignalSpy>
#include <QtTest>

#include "output/dacsignalsin.h"
#include "output/outsiggenaration.h"
#include "support/fakeoutputs.h"

using TavrixStudio::OutSigGenaration;
using DevPtr = QSharedPointer<Tavrix::Device>;

namespace {

// Runs the output generation plugin over fake devices and checks which of them take part and what
// it reports. The helper builds a device whose output channel 0 has, as requested, a signal, an
// enable flag and a working output mode. A run passes through device source, clearing, preparation
// and start; it ends with a stop request followed by the stop itself. Faults are planted in a
// device's fake mode, and signal spies record the device errors and underflows that the plugin
// emits. The spies must be connected before the run begins, since some errors arise during
// preparation or start.
QSharedPointer<Fake::Device> device(const Fake::TypeInfo *type, const QString &serial, bool enabled,
                                    bool withSignal, bool withMode = true)
{
    QSharedPointer<Fake::Device> dev = Fake::outDevice(type, serial, withMode);
    Tavrix::DevOutSyncConfig *cfg = dev->devOutSync()->outSyncConfigMutable();
    if (withSignal)
        cfg->outSyncDacSetSignal(0, QSharedPointer<Tavrix::DacSignalSin>::create(1.0, 0.0, 1000.0, 0.0, false));
    cfg->outSyncDacChEnable(0, enabled);
    return dev;
}

} // namespace


// The fake devices receive a pointer to the shared type description; as a member it outlives the
// devices made inside the tests.
class TestOutSigGenaration : public QObject
{
    Q_OBJECT

    Fake::TypeInfo m_type = Fake::TypeInfo::outputsOnly();

    // The lambda keeps its own copy of the list, so the plugin can ask for the devices after the
    // caller's temporary list is gone.
    void run(OutSigGenaration &plugin, const QList<DevPtr> &devs)
    {
        plugin.setDeviceSource([devs] { return devs; });
        plugin.procClear();
        plugin.procStartPrepare();
        plugin.procStart();
    }
    // The request comes first: from then on the plugin reports no more problems, and only then is
    // the generation stopped.
    void stop(OutSigGenaration &plugin)
    {
        plugin.procStopRequest();
        plugin.procStop();
    }

private slots:
    // QSignalSpy stores arguments by their meta type, so the error type must be registered before
    // any spy records one.
    void initTestCase() { qRegisterMetaType<Tavrix::Error>("Tavrix::Error"); }

    // Each of the first three devices lacks exactly one condition: the enable flag, the signal or
    // the outputs. Only the fourth meets them all, and skipping the others is not an error.
    void onlyDevicesWithEnabledSignalsGenerate()
    {
        OutSigGenaration plugin;
        QCOMPARE(plugin.objectName(), QString("OutSigGenaration"));
        QVERIFY(!plugin.procConfigurable());
        auto idle = device(&m_type, "1", false, true);
        auto noSignal = device(&m_type, "2", true, false);
        auto noOutputs = device(&m_type, "3", true, true);
        // Removed only after creation, because the helper needs the outputs to set up the signal.
        noOutputs->setSyncOutputs(nullptr);
        auto generating = device(&m_type, "4", true, true);
        QSignalSpy errors(&plugin, &OutSigGenaration::deviceError);

        run(plugin, {idle, noSignal, noOutputs, generating});
        QCOMPARE(plugin.devices(), QList<DevPtr>{generating});
        QCOMPARE(plugin.runningDevs(), 1);
        QVERIFY(generating->devOutSync()->outSyncGenRunning());
        QVERIFY(!idle->devOutSync()->outSyncGenRunning());
        QCOMPARE(errors.count(), 0);

        stop(plugin);
        QCOMPARE(plugin.runningDevs(), 0);
        plugin.procClear();
        QVERIFY(plugin.devices().isEmpty());
    }

    // The first device has no output mode, so its preparation fails. It is reported once and
    // dropped from the list, while the second device still runs.
    void preparationErrorLeavesTheDeviceOutOfTheRun()
    {
        OutSigGenaration plugin;
        auto failing = device(&m_type, "1", true, true, false);
        auto good = device(&m_type, "2", true, true);
        QSignalSpy errors(&plugin, &OutSigGenaration::deviceError);
        run(plugin, {failing, good});
        QCOMPARE(errors.count(), 1);
        // The signal's arguments are, in order, the device, the error, a title and a message.
        QCOMPARE(errors.at(0).at(0).value<DevPtr>(), DevPtr(failing));
        QCOMPARE(errors.at(0).at(2).toString(), QString("Data setup error"));
        QCOMPARE(errors.at(0).at(3).toString(), QString("Error occured during output generation initialization"));
        QVERIFY(!errors.at(0).at(1).value<Tavrix::Error>().isSuccess());
        QCOMPARE(plugin.devices(), QList<DevPtr>{good});
        QCOMPARE(plugin.runningDevs(), 1);
        stop(plugin);
    }

    // Unlike a preparation error, a failed start keeps the device in the list; it is only not
    // counted as running.
    void startErrorIsReportedAndTheDeviceStaysListed()
    {
        OutSigGenaration plugin;
        auto dev = device(&m_type, "1", true, true);
        Fake::outMode(dev)->startError = Tavrix::Error(-7, "no start", Tavrix::Error::ErrorTypeModuleApi);
        QSignalSpy errors(&plugin, &OutSigGenaration::deviceError);
        run(plugin, {dev});
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(2).toString(), QString("Data generation error"));
        QCOMPARE(errors.at(0).at(3).toString(), QString("Error occured during output generation start"));
        QCOMPARE(errors.at(0).at(1).value<Tavrix::Error>().code(), -7);
        QCOMPARE(plugin.devices().size(), 1);
        QCOMPARE(plugin.runningDevs(), 0);
        stop(plugin);
    }

    void problemsDuringTheRunAreReportedUntilTheStopRequest()
    {
        OutSigGenaration plugin;
        auto other = device(&m_type, "1", true, true);
        auto dev = device(&m_type, "2", true, true);
        QSignalSpy errors(&plugin, &OutSigGenaration::deviceError);
        QSignalSpy underflows(&plugin, &OutSigGenaration::deviceGenUnderflow);
        run(plugin, {other, dev});
        QCOMPARE(plugin.getDev(dev->devOutSync()->outSyncStatusTracker()), DevPtr(dev));
        // A tracker that belongs to no device gives a null pointer.
        QCOMPARE(plugin.getDev(nullptr), DevPtr());

        Fake::outMode(dev)->raiseError(Tavrix::Error(-9, "send failed", Tavrix::Error::ErrorTypeModuleApi));
        // QTRY_COMPARE keeps the event loop turning until the count matches or time runs out, so a
        // report that arrives later is still seen.
        QTRY_COMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).value<DevPtr>(), DevPtr(dev));
        QCOMPARE(errors.at(0).at(2).toString(), QString("Data generation error"));
        QCOMPARE(errors.at(0).at(3).toString(), QString("Error occured during data generation"));
        // The error ended that device's generation only.
        QCOMPARE(plugin.runningDevs(), 1);
        // An underflow from this device is passed on even though an error has already ended its
        // generation.
        Fake::outMode(dev)->raiseUnderflow();
        QTRY_COMPARE(underflows.count(), 1);
        QCOMPARE(underflows.at(0).at(0).value<DevPtr>(), DevPtr(dev));

        plugin.procStopRequest();
        Fake::outMode(other)->raiseError(Tavrix::Error(-9, "late", Tavrix::Error::ErrorTypeModuleApi));
        Fake::outMode(other)->raiseUnderflow();
        // Queued signals get a chance to arrive here; without this, the unchanged counts below
        // would prove little.
        QCoreApplication::processEvents();
        QCOMPARE(errors.count(), 1);
        QCOMPARE(underflows.count(), 1);
        plugin.procStop();

        // The next run reports again.
        run(plugin, {dev});
        Fake::outMode(dev)->raiseUnderflow();
        // The spy still holds the underflow from the first run, so one more makes two.
        QTRY_COMPARE(underflows.count(), 2);
        stop(plugin);
    }
};

QTEST_MAIN(TestOutSigGenaration)
#include "tst_outsiggenaration.moc"
