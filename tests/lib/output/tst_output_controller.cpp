/*
 * Drives the synchronous output controller of DevOutSync through its states and checks which calls
 * it makes on the way. A test device supplies the configuration and the asynchronous DAC and
 * digital writes, and two test modes take the place of stream and cycle generation. Device and
 * modes append their calls to one shared QStringList, so a test can compare the exact order across
 * both. init() builds a new device and empties the log before a test; the test then configures
 * channels, calls prepare, start or stop, and compares log, state and current mode. Failures
 * stored in a mode and signals emitted by hand reach the error paths.
 */
#include "core/stderrors.h"
#include "device/device.h"
#include "device/deviceconfig.h"
#include "device/deviceinfo.h"
#include "device/devicetypeinfo.h"
#include "device/devoutasyncdac.h"
#include "device/devoutasyncdig.h"
#include "output/dacsignalconst.h"
#include "output/dacsignalsin.h"
#include "output/devoutsync.h"
#include "output/devoutsyncconfig.h"
#include "output/devoutsyncmodeimpl.h"
#include "output/devoutsyncstatustracker.h"
#include "output/digsignalpulse.h"
#include "output/outramsignalgenerator.h"
#include "output/outsignalfitting.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSignalSpy>
#include <QtTest>

using namespace Tavrix;

namespace {

class TestTypeInfo : public DeviceTypeInfo, public DevOutInfo
{
public:
    QString deviceTypeName() const override { return "OutTester"; }
    const DevOutInfo *out() const override { return this; }
    bool outDacSyncSupport() const override { return true; }
    bool outDigSyncSupport() const override { return true; }
    bool outDacAsyncSupport() const override { return true; }
    bool outDigAsyncSupport() const override { return true; }
    bool outDacSyncModeCfgPerCh() const override { return false; }
    bool outSyncRamModeIsConfigurable() const override { return true; }
    bool outSyncChGenModeIsConfigurable() const override { return true; }
    double outSyncGenFreqMax() const override { return 1e6; }
    bool outSyncPresetSupport() const override { return presetSupport; }
    int outDacChannelsCnt() const override { return 3; }
    int outDigChannelsCnt() const override { return 8; }
    double outDacMaxVal(int) const override { return 10.0; }
    double outDacMinVal(int) const override { return -10.0; }

    // Public so that a test can switch it between two prepares of the same device. It outlives the
    // device of a single test, which is why init() sets it again.
    bool presetSupport = true;
};

class TestInfo : public DeviceInfo
{
public:
    using DeviceInfo::DeviceInfo;
    // Builds the copy from type and serial number, the same two values the constructor of
    // TestDevice passes in.
    DeviceInfo *clone() const override { return new TestInfo(type(), serial()); }
};

// Configuration that is also its own output section. outSyncConfig() returns the object itself, so
// TestDevice can reach the mutable section with a cast instead of a separate member.
class TestConfig : public DeviceConfig, public DevOutSyncConfig
{
public:
    explicit TestConfig(const DevOutInfo *info) : DevOutSyncConfig(info) {}
    // Written out because the DevOutSyncConfig base takes a pointer to its source. Both bases must
    // be named here, or DeviceConfig would be default-constructed and clone() would lose its
    // settings.
    TestConfig(const TestConfig &other) : DeviceConfig(other), DevOutSyncConfig(&other) {}
    const DevOutSyncConfig *outSyncConfig() const override { return this; }
    QString configDevTypeName() const override { return "OutTester"; }
    DeviceConfig *clone() const override { return new TestConfig(*this); }
    // The same rate that TestMode uses when it fits the signals.
    double outSyncGenFreq() const override { return 1e6; }

protected:
    Error protLoadConfig(QSettings &) override { return Success(); }
    Error protSaveConfig(QSettings &) const override { return Success(); }
    Error protUpdateConfig() override { return Success(); }
};

// Records every call of the controller in one shared log.
class TestMode : public DevOutSyncModeImpl
{
public:
    // The log belongs to the test object and must outlive the mode. The mode number becomes the
    // prefix of the entries, so calls on the stream mode show up as "1:start" and the like.
    TestMode(int mode, QStringList *log) : m_mode(mode), m_log(log) {}

    int outSyncMode() const override { return m_mode; }
    // Keeps the generator so that tests can look at the selected channels and
    // outSyncModeImplStartPrepare() can draw points from it. The signals are fitted to the 1 MHz
    // rate here, before any point is generated.
    Error outSyncModeImplSigSet(QSharedPointer<OutRamSignalGenerator> gen) override
    {
        generator = gen;
        OutSignalFitting::fitStream(gen.data(), 1e6);
        return step("sigSet");
    }
    // Dereferences the generator without a check, so outSyncModeImplSigSet() must have been called
    // before. It draws points even if a failure is stored for this step.
    Error outSyncModeImplStartPrepare() override
    {
        // What the mode would send first: the generator must be at point 0 again.
        QVector<double> dac;
        QVector<unsigned int> dig;
        // Two points of three DAC channels give six interleaved values, the first three being the
        // first point of every channel. Had presetting left the signals advanced, these values
        // would be wrong.
        generator->genNextData(2, dac, dig);
        firstDac = dac;
        return step("startPrepare");
    }
    Error outSyncModeImplStart() override { return step("start"); }
    Error outSyncModeImplStopRequest(unsigned int tout) override
    {
        // Kept so that a test can check which timeout the controller passes when its caller gives
        // none.
        stopTout = tout;
        return step("stopRequest");
    }
    Error outSyncModeImplStopWait() override { return step("stopWait"); }
    Error outSyncModeImplSigUpdate() override { return step("sigUpdate"); }

    // Raises the mode's own signal by hand, at a moment the test chooses, so tests can act out an
    // error during or after generation without a real stream.
    void emitError(const Error &err) { emit errorOccured(err); }
    void emitUnderflow() { emit underflowOccured(); }

    // Results to return, keyed by step name without the mode number, for example "stopWait". A
    // missing key means success. An entry stays until the test removes it, so the step fails on
    // every further call.
    QHash<QString, Error> failures;
    QSharedPointer<OutRamSignalGenerator> generator;
    // Both points drawn in startPrepare, interleaved by channel; tests pick the first point with
    // mid().
    QVector<double> firstDac;
    unsigned int stopTout = 0;

private:
    // Logs the call before looking up its result, so a failing step appears in the log too. Mode 1
    // with the name "sigSet" logs "1:sigSet" and returns the stored error or success.
    Error step(const QString &name)
    {
        m_log->append(QString("%1:%2").arg(m_mode).arg(name));
        return failures.value(name, Success());
    }

    int m_mode;
    QStringList *m_log;
};

// Combines the device, the controller under test and both asynchronous output interfaces in one
// object, so that preset writes and mode calls end up in the same log.
class TestDevice : public Device, public DevOutSync, public DevOutAsyncDac, public DevOutAsyncDig
{
public:
    // Device is the first base and is therefore constructed before DevOutSync receives the pointer
    // to this object. The configuration must be a TestConfig, because outSyncConfigMutable() casts
    // to that type.
    TestDevice(TestTypeInfo *type, QStringList *log)
        : Device(new TestConfig(type), new TestInfo(type, "1"), nullptr), DevOutSync(this), m_log(log)
    {
    }

    // Reported as open from the start, so tests can generate without an open call.
    bool isOpened() const override { return true; }
    DevOutSync *devOutSync() override { return this; }
    // Returns null when the flag is cleared, which is how the controller sees a device without
    // this interface. The flag is read on each call, so a test can change it between two prepares.
    DevOutAsyncDac *devOutAsyncDac() override { return hasAsyncDac ? this : nullptr; }
    DevOutAsyncDig *devOutAsyncDig() override { return hasAsyncDig ? this : nullptr; }
    DevOutSyncConfig *outSyncConfigMutable() const override
    {
        // The cast has to go through TestConfig, because DeviceConfig and DevOutSyncConfig are
        // unrelated bases of it. It holds as long as the device keeps a TestConfig or a clone of
        // one.
        return static_cast<TestConfig *>(configMutable());
    }

    bool hasAsyncDac = true;
    bool hasAsyncDig = true;
    // Channel whose asynchronous write fails; -1 matches no channel.
    int failDacCh = -1;

protected:
    Error protOpen() override { return Success(); }
    Error protClose() override { return Success(); }
    Error protConfigure(const DeviceConfig *) override { return Success(); }
    // The write is logged first, so the log also shows the attempt that fails. A whole value
    // prints without decimals: 1.0 gives "dac 0 = 1".
    Error protOutAsyncDac(int ch, double value) override
    {
        m_log->append(QString("dac %1 = %2").arg(ch).arg(value));
        return ch == failDacCh ? Error(-55, "write failed", Error::ErrorTypeModuleApi) : Success();
    }
    Error protOutAsyncDig(unsigned value, unsigned mask) override
    {
        m_log->append(QString("dig %1 keep %2").arg(value, 0, 16).arg(mask, 0, 16));
        return Success();
    }

private:
    QStringList *m_log;
};

} // namespace

class TestOutputController : public QObject
{
    Q_OBJECT

private slots:
    // Fixes the default locale, so that text depending on it does not vary with the machine.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void init();
    void cleanup();

    void startPreparesAndStartsOnce();
    void prepareWhileRunningIsRefused();
    void unsupportedRamMode();
    void channelSelection();
    void presetting();
    void presettingWithoutSupportOrInterfaces();
    void failingPresetWriteStopsPresetting();
    void failingSetUpSkipsTheRest();
    void stopOfPreparedController();
    void stopOfRunningController();
    void failingStopRequestKeepsRunning();
    void failingStopWaitClearsTheMode();
    void digitalOnlyRunsWithoutMode();
    void trackerForwardsWhilePrepared();
    void modeErrorEndsGeneration_data();
    void modeErrorEndsGeneration();
    void repeatedPrepareConnectsOnce();
    void genSignalSettersChangeTheConfiguration();

private:
    // Refers to the device of the current test, so the pointer must not be kept beyond cleanup().
    DevOutSyncConfig *cfg() { return m_dev->outSyncConfigMutable(); }
    void enableDac(int ch, const QSharedPointer<DacSignal> &s, int presetType = OutSyncPresetNoChange,
                   double value = 0.0);

    // Must outlive the device, which is given its address; cleanup() deletes the device while this
    // member still exists.
    TestTypeInfo m_type;
    QStringList m_log;
    TestDevice *m_dev = nullptr;
    // Registered with the device in init(), which replaces both mode pointers for every test.
    // Tests use them to store failures, emit signals and inspect the generator.
    TestMode *m_stream = nullptr;
    TestMode *m_cycle = nullptr;
};

// Runs before every test function and every data row. The preset flag is set again because a
// failed check leaves a test early, possibly with the flag still cleared. Both modes are
// registered, so the configured RAM mode decides which one is used.
void TestOutputController::init()
{
    m_type.presetSupport = true;
    m_log.clear();
    m_dev = new TestDevice(&m_type, &m_log);
    m_stream = new TestMode(OutSyncRamModeStream, &m_log);
    m_cycle = new TestMode(OutSyncRamModeCycle, &m_log);
    m_dev->outSyncAddMode(m_stream);
    m_dev->outSyncAddMode(m_cycle);
}

// Runs after failed tests too, and so may delete a device that is still prepared, running or
// waiting for its stop.
void TestOutputController::cleanup()
{
    delete m_dev;
    m_dev = nullptr;
}

// Makes a DAC channel ready for generation: enabled, with a signal and a preset. With the default
// arguments the preset asks for no change, so a prepare logs no asynchronous DAC write for the
// channel.
void TestOutputController::enableDac(int ch, const QSharedPointer<DacSignal> &s, int presetType, double value)
{
    cfg()->outSyncDacChEnable(ch, true);
    cfg()->outSyncDacSetSignal(ch, s);
    DacPreset p;
    p.type = presetType;
    p.value = value;
    cfg()->outSyncDacSetPreset(ch, p);
}

// A start from idle includes the prepare, so one call leads to three steps of the mode. A second
// start is refused before it reaches the mode.
void TestOutputController::startPreparesAndStartsOnce()
{
    enableDac(0, QSharedPointer<DacSignalConst>::create(1.0));
    // The enumerator is cast so that both sides of QCOMPARE have the same type; the casts to
    // DevOutSyncModeImpl pointers below serve the same purpose.
    QCOMPARE(m_dev->outSyncGenState(), int(DevOutSync::StateIdle));
    QVERIFY(m_dev->outSyncGenStart().isSuccess());
    QCOMPARE(m_log, (QStringList{"1:sigSet", "1:startPrepare", "1:start"}));
    QVERIFY(m_dev->outSyncGenRunning());
    QCOMPARE(m_dev->outSyncCurrentMode(), static_cast<DevOutSyncModeImpl *>(m_stream));
    // Emptied so that any call made by the refused start would show up.
    m_log.clear();
    QCOMPARE(m_dev->outSyncGenStart(), StdErrors::OutGenRunning());
    QVERIFY(m_log.isEmpty());
}

// A refused prepare must leave the current run alone: no call to the mode, the same state and the
// same current mode.
void TestOutputController::prepareWhileRunningIsRefused()
{
    enableDac(0, QSharedPointer<DacSignalConst>::create(1.0));
    QVERIFY(m_dev->outSyncGenStart().isSuccess());
    m_log.clear();
    QCOMPARE(m_dev->outSyncGenPrepare(), StdErrors::OutGenRunning());
    QVERIFY(m_log.isEmpty());
    QCOMPARE(m_dev->outSyncGenState(), int(DevOutSync::StateRunning));
    QCOMPARE(m_dev->outSyncCurrentMode(), static_cast<DevOutSyncModeImpl *>(m_stream));

    // A stop request alone does not finish the run. Until the stop has waited for the mode,
    // another prepare is refused with the same error as during the run.
    QVERIFY(m_dev->outSyncGenStopRequest(500).isSuccess());
    QCOMPARE(m_dev->outSyncGenPrepare(), StdErrors::OutGenRunning());
}

void TestOutputController::unsupportedRamMode()
{
    enableDac(0, QSharedPointer<DacSignalConst>::create(1.0));
    // Neither registered mode reports 5, so the search finds nothing. The prepare then fails
    // before any signal is set up, and the controller stays idle.
    cfg()->outSyncSetRamMode(static_cast<OutSyncRamMode>(5));
    QCOMPARE(m_dev->outSyncGenPrepare(), StdErrors::UnsupOutSyncGenMode());
    QCOMPARE(m_dev->outSyncGenState(), int(DevOutSync::StateIdle));
    QVERIFY(m_log.isEmpty());

    // The first registered mode of the configured kind is taken.
    cfg()->outSyncSetRamMode(OutSyncRamModeCycle);
    QVERIFY(m_dev->outSyncGenPrepare().isSuccess());
    QCOMPARE(m_dev->outSyncCurrentMode(), static_cast<DevOutSyncModeImpl *>(m_cycle));
}

// A DAC channel takes part only if it is enabled, has a signal and is generated from RAM. The
// first two channels each miss one of these conditions at first; channel 2 meets all of them.
void TestOutputController::channelSelection()
{
    QVERIFY(!m_dev->outSyncHasEnabledChannels());
    auto s0 = QSharedPointer<DacSignalConst>::create(0.5);
    auto s2 = QSharedPointer<DacSignalConst>::create(2.5);
    cfg()->outSyncDacChEnable(0, true); // enabled, no signal
    cfg()->outSyncDacSetSignal(1, s0);  // signal, not enabled
    QVERIFY(!m_dev->outSyncHasEnabledChannels());
    enableDac(2, s2);
    cfg()->outSyncDigChEnable(4, true);
    cfg()->outSyncDigSetSignal(4, QSharedPointer<DigSignalPulse>::create(100.0, 0.5));
    cfg()->outSyncDigChEnable(6, true);
    cfg()->outSyncDigSetSignal(6, QSharedPointer<DigSignalPulse>::create(100.0, 0.5));
    auto other = QSharedPointer<DacSignalConst>::create(9.0);
    // A channel the device drives itself stays out of generation.
    enableDac(1, other);
    cfg()->setOutSyncDacChGenMode(1, static_cast<OutSyncChGenMode>(1));
    QVERIFY(m_dev->outSyncHasEnabledChannels());
    // Channel 0 still has no signal, and channel 1 now has one but another generation mode, so
    // both stay out for different reasons.
    QVERIFY(!m_dev->outSyncDacValidRamSignal(0));
    QVERIFY(!m_dev->outSyncDacValidRamSignal(1));
    QVERIFY(m_dev->outSyncDacValidRamSignal(2));
    // Shared pointers compare by address, so this checks that the configured object itself is
    // returned and not an equal copy.
    QCOMPARE(m_dev->outSyncDacGenSignal(2), QSharedPointer<DacSignal>(s2));

    QVERIFY(m_dev->outSyncGenPrepare().isSuccess());
    const auto gen = m_stream->generator;
    QVERIFY(gen);
    // The lists hold only the selected channels, packed together. The signal at index 0 belongs to
    // channel 2 here, so a mode has to look up the channel number instead of using the index.
    QCOMPARE(gen->dacChannels(), QList<int>{2});
    QCOMPARE(gen->dacSignals().first(), QSharedPointer<DacSignal>(s2));
    QCOMPARE(gen->digChannels(), (QList<int>{4, 6}));
}

// Covers the three preset types for DAC channels and digital lines in a single prepare. Presets go
// out after the signals are set up, because a first point depends on the fitted signal, and before
// the mode prepares its start.
void TestOutputController::presetting()
{
    // The preset values differ from the signal values, so the log shows which source was used.
    // Channel 1 has the value 3.0 but asks for no change, so no write of it may appear. The sine
    // on channel 2 has phase 0 and starts at its offset of 1.
    enableDac(0, QSharedPointer<DacSignalConst>::create(7.0), OutSyncPresetValue, 2.5);
    enableDac(1, QSharedPointer<DacSignalConst>::create(8.0), OutSyncPresetNoChange, 3.0);
    enableDac(2, QSharedPointer<DacSignalSin>::create(2.0, 1.0, 1000.0, 0.0, false), OutSyncPresetFirstPoint);
    struct
    {
        int line;
        int type;
        quint32 value;
        double duty;
    } lines[] = {
        {0, OutSyncPresetFirstPoint, 0, 0.5}, // first point 1
        {1, OutSyncPresetFirstPoint, 1, 0.0}, // first point 0
        {3, OutSyncPresetValue, 1, 0.0},      {5, OutSyncPresetValue, 0, 1.0},
        {7, OutSyncPresetNoChange, 1, 1.0},
    };
    for (const auto &l : lines) {
        cfg()->outSyncDigChEnable(l.line, true);
        cfg()->outSyncDigSetSignal(l.line, QSharedPointer<DigSignalPulse>::create(1000.0, l.duty));
        DigPreset p;
        p.type = l.type;
        p.value = l.value;
        cfg()->outSyncDigSetPreset(l.line, p);
    }
    QVERIFY(m_dev->outSyncGenPrepare().isSuccess());
    // One digital write of the lines 0, 1, 3 and 5 keeping every other line.
    QCOMPARE(m_log,
             (QStringList{"1:sigSet", "dac 0 = 2.5", "dac 2 = 1", "dig 9 keep ffffffd4", "1:startPrepare"}));
    // Generation itself starts again at the first point of every signal.
    QCOMPARE(m_stream->firstDac.mid(0, 3), (QVector<double>{7.0, 8.0, 1.0}));
    QCOMPARE(m_dev->outSyncGenState(), int(DevOutSync::StatePrepared));
}

// Presetting is optional: lacking support or a missing interface leaves out the writes concerned
// but does not make the prepare fail. Each prepare here follows a prepared state without a stop
// and sets up the signals again.
void TestOutputController::presettingWithoutSupportOrInterfaces()
{
    enableDac(0, QSharedPointer<DacSignalConst>::create(7.0), OutSyncPresetValue, 2.5);
    // No preset is configured for this line. The default still leads to a write of its high first
    // point, seen below as "dig 1".
    cfg()->outSyncDigChEnable(0, true);
    cfg()->outSyncDigSetSignal(0, QSharedPointer<DigSignalPulse>::create(1000.0, 0.5));
    m_type.presetSupport = false;
    QVERIFY(m_dev->outSyncGenPrepare().isSuccess());
    QCOMPARE(m_log, (QStringList{"1:sigSet", "1:startPrepare"}));

    m_type.presetSupport = true;
    // Without the DAC interface the digital write still goes out, and the reverse holds further
    // down.
    m_dev->hasAsyncDac = false;
    m_log.clear();
    QVERIFY(m_dev->outSyncGenPrepare().isSuccess());
    QCOMPARE(m_log, (QStringList{"1:sigSet", "dig 1 keep fffffffe", "1:startPrepare"}));

    m_dev->hasAsyncDac = true;
    m_dev->hasAsyncDig = false;
    m_log.clear();
    QVERIFY(m_dev->outSyncGenPrepare().isSuccess());
    QCOMPARE(m_log, (QStringList{"1:sigSet", "dac 0 = 2.5", "1:startPrepare"}));
}

// Presets are written in channel order and end at the first error. Channel 0 has already been
// written by then, while channel 2, the digital lines and the start preparation of the mode are
// not reached.
void TestOutputController::failingPresetWriteStopsPresetting()
{
    enableDac(0, QSharedPointer<DacSignalConst>::create(1.0), OutSyncPresetValue, 1.0);
    enableDac(1, QSharedPointer<DacSignalConst>::create(2.0), OutSyncPresetValue, 2.0);
    enableDac(2, QSharedPointer<DacSignalConst>::create(3.0), OutSyncPresetValue, 3.0);
    cfg()->outSyncDigChEnable(0, true);
    cfg()->outSyncDigSetSignal(0, QSharedPointer<DigSignalPulse>::create(1000.0, 0.5));
    m_dev->failDacCh = 1;
    const Error err = m_dev->outSyncGenPrepare();
    QCOMPARE(err.code(), -55);
    QCOMPARE(m_log, (QStringList{"1:sigSet", "dac 0 = 1", "dac 1 = 2"}));
    QCOMPARE(m_dev->outSyncGenState(), int(DevOutSync::StateIdle));
}

// An error in either preparing step goes back to the caller and leaves the controller idle. When
// the signal set-up fails, the preset configured for channel 0 is not written either.
void TestOutputController::failingSetUpSkipsTheRest()
{
    enableDac(0, QSharedPointer<DacSignalConst>::create(1.0), OutSyncPresetValue, 1.0);
    m_stream->failures.insert("sigSet", StdErrors::OutSigTooManyPoints());
    QCOMPARE(m_dev->outSyncGenStart(), StdErrors::OutSigTooManyPoints());
    QCOMPARE(m_log, QStringList{"1:sigSet"});
    QCOMPARE(m_dev->outSyncGenState(), int(DevOutSync::StateIdle));

    // The first failure has to be removed, or the prepare would end at "sigSet" again and not
    // reach the step tested now.
    m_stream->failures.clear();
    m_stream->failures.insert("startPrepare", Error(-3, "load failed"));
    m_log.clear();
    QCOMPARE(m_dev->outSyncGenPrepare().code(), -3);
    QCOMPARE(m_dev->outSyncGenState(), int(DevOutSync::StateIdle));
}

// Nothing is running yet, so the request changes the state without passing a stop request to the
// mode. The following stop still waits for the mode, which leaves "1:stopWait" as the only entry.
void TestOutputController::stopOfPreparedController()
{
    enableDac(0, QSharedPointer<DacSignalConst>::create(1.0));
    QVERIFY(m_dev->outSyncGenPrepare().isSuccess());
    m_log.clear();
    QVERIFY(m_dev->outSyncGenStopRequest(100).isSuccess());
    QCOMPARE(m_dev->outSyncGenState(), int(DevOutSync::StateStopRequested));
    QVERIFY(m_dev->outSyncGenStop().isSuccess());
    QCOMPARE(m_log, QStringList{"1:stopWait"});
    QCOMPARE(m_dev->outSyncGenState(), int(DevOutSync::StateIdle));
    QVERIFY(!m_dev->outSyncCurrentMode());

    // A stop alone only returns to idle.
    QVERIFY(m_dev->outSyncGenPrepare().isSuccess());
    m_log.clear();
    QVERIFY(m_dev->outSyncGenStop().isSuccess());
    QVERIFY(m_log.isEmpty());
    QCOMPARE(m_dev->outSyncGenState(), int(DevOutSync::StateIdle));
}

// A plain stop of a running controller performs both halves, request and wait, with a default
// timeout of 30000 passed to the mode.
void TestOutputController::stopOfRunningController()
{
    enableDac(0, QSharedPointer<DacSignalConst>::create(1.0));
    QVERIFY(m_dev->outSyncGenStart().isSuccess());
    m_log.clear();
    QVERIFY(m_dev->outSyncGenStop().isSuccess());
    QCOMPARE(m_log, (QStringList{"1:stopRequest", "1:stopWait"}));
    QCOMPARE(m_stream->stopTout, 30000u);
    QCOMPARE(m_dev->outSyncGenState(), int(DevOutSync::StateIdle));
    QVERIFY(!m_dev->outSyncGenRunning());
    // The next run starts from scratch.
    m_log.clear();
    // The stop has dropped the current mode, so the signals are set up again instead of reusing
    // the earlier preparation.
    QVERIFY(m_dev->outSyncGenStart().isSuccess());
    QCOMPARE(m_log, (QStringList{"1:sigSet", "1:startPrepare", "1:start"}));
}

// If the mode refuses the request, it must be assumed to be still generating. The controller
// therefore stays running and keeps its mode, so that the stop can be repeated.
void TestOutputController::failingStopRequestKeepsRunning()
{
    enableDac(0, QSharedPointer<DacSignalConst>::create(1.0));
    QVERIFY(m_dev->outSyncGenStart().isSuccess());
    m_stream->failures.insert("stopRequest", Error(-4, "busy"));
    QCOMPARE(m_dev->outSyncGenStop().code(), -4);
    QCOMPARE(m_dev->outSyncGenState(), int(DevOutSync::StateRunning));
    QCOMPARE(m_dev->outSyncCurrentMode(), static_cast<DevOutSyncModeImpl *>(m_stream));
    m_stream->failures.clear();
    QVERIFY(m_dev->outSyncGenStop().isSuccess());
    QCOMPARE(m_dev->outSyncGenState(), int(DevOutSync::StateIdle));
}

// Differs from a failed request: the wait reports the error, yet the run is over and the mode is
// released.
void TestOutputController::failingStopWaitClearsTheMode()
{
    enableDac(0, QSharedPointer<DacSignalConst>::create(1.0));
    QVERIFY(m_dev->outSyncGenStart().isSuccess());
    m_stream->failures.insert("stopWait", Error(-6, "stream error"));
    QCOMPARE(m_dev->outSyncGenStop().code(), -6);
    // The mode has stopped, however it ended: the next run prepares and starts again.
    QCOMPARE(m_dev->outSyncGenState(), int(DevOutSync::StateIdle));
    QVERIFY(!m_dev->outSyncCurrentMode());
    m_log.clear();
    // The failure for "stopWait" is still stored, so the success and the empty log show that an
    // idle controller does not wait for the mode a second time.
    QVERIFY(m_dev->outSyncGenStop().isSuccess());
    QVERIFY(m_log.isEmpty());
    QVERIFY(m_dev->outSyncGenStart().isSuccess());
    QCOMPARE(m_log, (QStringList{"1:sigSet", "1:startPrepare", "1:start"}));
}

// Without an enabled DAC channel no mode is selected, yet prepare, start and stop go through their
// states as usual. The log stays empty to the end, so no digital preset is written in this case
// either.
void TestOutputController::digitalOnlyRunsWithoutMode()
{
    cfg()->outSyncDigChEnable(2, true);
    cfg()->outSyncDigSetSignal(2, QSharedPointer<DigSignalPulse>::create(100.0, 0.5));
    QVERIFY(m_dev->outSyncGenPrepare().isSuccess());
    QVERIFY(!m_dev->outSyncCurrentMode());
    QVERIFY(m_dev->outSyncGenStart().isSuccess());
    QVERIFY(m_dev->outSyncGenRunning());
    QVERIFY(m_dev->outSyncGenStop().isSuccess());
    QCOMPARE(m_dev->outSyncGenState(), int(DevOutSync::StateIdle));
    QVERIFY(m_log.isEmpty());
}

// The tracker lets listeners connect once, whichever mode is in use. It passes on signals of the
// mode while a run is set up and stops doing so after the stop.
void TestOutputController::trackerForwardsWhilePrepared()
{
    DevOutSyncStatusTracker *tracker = m_dev->outSyncStatusTracker();
    QCOMPARE(tracker->device(), static_cast<Device *>(m_dev));
    QSignalSpy errors(tracker, &DevOutSyncStatusTracker::errorOccured);
    QSignalSpy underflows(tracker, &DevOutSyncStatusTracker::underflowOccured);
    enableDac(0, QSharedPointer<DacSignalConst>::create(1.0));
    QVERIFY(m_dev->outSyncGenStart().isSuccess());

    m_stream->emitUnderflow();
    m_stream->emitError(Error(-9, "send failed", Error::ErrorTypeModuleApi));
    m_stream->emitError(Success()); // stored, not reported
    QCOMPARE(underflows.count(), 1);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().value<Tavrix::Error>().code(), -9);
    // The success emitted last has replaced the earlier error, although it was not reported
    // through the signal.
    QVERIFY(tracker->lastError().isSuccess());

    QVERIFY(m_dev->outSyncGenStop().isSuccess());
    // The mode object still exists after the stop and can emit late signals. The counts must stay
    // at 1.
    m_stream->emitUnderflow();
    m_stream->emitError(Error(-9, "late"));
    QCOMPARE(underflows.count(), 1);
    QCOMPARE(errors.count(), 1);
}

// Two ways to continue after an error: the caller stops the controller first, or simply starts
// again.
void TestOutputController::modeErrorEndsGeneration_data()
{
    QTest::addColumn<bool>("stopFirst");
    QTest::newRow("stopped, then started") << true;
    QTest::newRow("started again without stop") << false;
}

// An error of the mode ends generation: whoever hears of it from the tracker
// already finds generation not running, and the next start works, collecting
// the ended mode itself when nobody stopped it.
void TestOutputController::modeErrorEndsGeneration()
{
    QFETCH(bool, stopFirst);
    const Error sendError(-9, "send failed", Error::ErrorTypeModuleApi);
    enableDac(0, QSharedPointer<DacSignalConst>::create(1.0));
    QVERIFY(m_dev->outSyncGenStart().isSuccess());
    // Starts as true, so the check below also fails if the tracker does not report the error at
    // all.
    bool runningWhenReported = true;
    // Context object of the connection. It is declared after the captured variable and so is
    // destroyed first, which removes the lambda before its references become invalid; the device
    // lives on until cleanup().
    QObject scope;
    connect(m_dev->outSyncStatusTracker(), &DevOutSyncStatusTracker::errorOccured, &scope,
            [&]() { runningWhenReported = m_dev->outSyncGenRunning(); });
    // No event loop runs here, so the report must arrive within this call, with the state already
    // changed.
    m_stream->emitError(sendError);
    QVERIFY(!runningWhenReported);
    QVERIFY(!m_dev->outSyncGenRunning());

    // The stop wait of a stream that ended on an error returns that error.
    m_stream->failures.insert("stopWait", sendError);
    m_log.clear();
    // Calls needed to collect the ended mode. With an explicit stop they happen there, and the
    // list is emptied for the start; without it, the start itself must make them before its own
    // three calls.
    QStringList calls{"1:stopRequest", "1:stopWait"};
    if (stopFirst) {
        QVERIFY(m_dev->outSyncGenStopRequest(30000).isSuccess());
        // An explicit stop hands the error of the ended stream to its caller.
        QCOMPARE(m_dev->outSyncGenStop(), sendError);
        QCOMPARE(m_log, calls);
        QCOMPARE(m_dev->outSyncGenState(), int(DevOutSync::StateIdle));
        m_log.clear();
        calls.clear();
    }
    // In the row without a stop, the wait inside this call returns the stored error, but the start
    // must succeed all the same.
    QVERIFY(m_dev->outSyncGenStart().isSuccess());
    QCOMPARE(m_log, calls + QStringList({"1:sigSet", "1:startPrepare", "1:start"}));
    QVERIFY(m_dev->outSyncGenRunning());
    // The stored failure would otherwise make the closing stop fail as well.
    m_stream->failures.clear();
    QVERIFY(m_dev->outSyncGenStop().isSuccess());
}

// Two prepares without a stop between them must not connect the mode to the tracker twice, or a
// single underflow would be counted as two.
void TestOutputController::repeatedPrepareConnectsOnce()
{
    QSignalSpy underflows(m_dev->outSyncStatusTracker(), &DevOutSyncStatusTracker::underflowOccured);
    enableDac(0, QSharedPointer<DacSignalConst>::create(1.0));
    QVERIFY(m_dev->outSyncGenPrepare().isSuccess());
    QVERIFY(m_dev->outSyncGenPrepare().isSuccess());
    m_stream->emitUnderflow();
    QCOMPARE(underflows.count(), 1);
}

// The setters of the controller write to the configuration of the device. The DAC signal is read
// back from the configuration and the digital one through the controller; both must be the objects
// passed in.
void TestOutputController::genSignalSettersChangeTheConfiguration()
{
    auto s = QSharedPointer<DacSignalConst>::create(1.0);
    QVERIFY(m_dev->outSyncDacSetGenSignal(1, s).isSuccess());
    QCOMPARE(cfg()->outSyncDacChParams(1).signal, QSharedPointer<DacSignal>(s));
    auto d = QSharedPointer<DigSignalPulse>::create(1.0, 0.5);
    QVERIFY(m_dev->outSyncDigSetGenSignal(3, d).isSuccess());
    QCOMPARE(m_dev->outSyncDigGenSignal(3), QSharedPointer<DigSignal>(d));
}

// Creates a main() with a QCoreApplication, so no display is needed. The moc output has to be
// included below because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestOutputController)
#include "tst_output_controller.moc"
