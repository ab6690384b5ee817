/*
 * Tests the cycle and stream modes of synchronous output against a fake device, without hardware.
 * Each test gives a signal generator to a mode object, which calls into the fake's hooks; the
 * hooks record the calls and keep the data they accept. That data is then compared with what the
 * same generator gives in one uninterrupted request. In stream mode a second thread does the
 * sending, so the tests control its progress by limiting how many sends may return. A test lets
 * that thread reach a held send, requests the stop, and only then lifts the limit, which makes the
 * number of blocks exact.
 */
#include "core/log.h"
#include "core/stderrors.h"
#include "device/device.h"
#include "device/deviceconfig.h"
#include "device/deviceinfo.h"
#include "device/devicetypeinfo.h"
#include "output/dacsignalramp.h"
#include "output/dacsignalsin.h"
#include "output/devoutsyncconfig.h"
#include "output/devoutsyncifacecycle.h"
#include "output/devoutsyncifacestream.h"
#include "output/devoutsyncmodeimplcycle.h"
#include "output/devoutsyncmodeimplstream.h"
#include "output/devoutsyncstreamthread.h"
#include "output/digsignalpulse.h"
#include "output/outramsignalgenerator.h"

#include <QSignalSpy>
#include <QtTest>

#include <condition_variable>
#include <mutex>

using namespace Tavrix;

namespace {

class ModesType : public DeviceTypeInfo
{
public:
    QString deviceTypeName() const override { return "ModeTester"; }
};

class ModesInfo : public DeviceInfo
{
public:
    using DeviceInfo::DeviceInfo;
    DeviceInfo *clone() const override { return new ModesInfo(type(), serial()); }
};

// Device configuration and output configuration in one object, so outSyncConfig() can simply
// return this. Loading, saving and updating do nothing but succeed, which leaves genFreq as the
// one setting the tests vary.
class ModesConfig : public DeviceConfig, public DevOutSyncConfig
{
public:
    // The cast selects the constructor that takes a DevOutInfo pointer; a bare nullptr has no type
    // to choose between pointer overloads.
    ModesConfig() : DevOutSyncConfig(static_cast<const DevOutInfo *>(nullptr)) {}
    // The output part is built from a pointer to the other object, and genFreq has to be copied by
    // hand here. A field added to this class must be added to this list too, or clones would lose
    // it.
    ModesConfig(const ModesConfig &other)
        : DeviceConfig(other), DevOutSyncConfig(&other), genFreq(other.genFreq)
    {
    }
    const DevOutSyncConfig *outSyncConfig() const override { return this; }
    QString configDevTypeName() const override { return "ModeTester"; }
    DeviceConfig *clone() const override { return new ModesConfig(*this); }
    double outSyncGenFreq() const override { return genFreq; }

    // In Hz. At the default of 1 MHz a 1000 Hz signal has 1000 points per period.
    double genFreq = 1e6;

protected:
    Error protLoadConfig(QSettings &) override { return Success(); }
    Error protSaveConfig(QSettings &) const override { return Success(); }
    Error protUpdateConfig() override { return Success(); }
};

class ModesDevice : public Device
{
public:
    ModesDevice(const DeviceTypeInfo *type, ModesConfig *cfg) : Device(cfg, new ModesInfo(type, "7"), nullptr)
    {
    }
    // Reports an open device from the start, so the tests never have to go through an open
    // sequence.
    bool isOpened() const override { return true; }

protected:
    Error protOpen() override { return Success(); }
    Error protClose() override { return Success(); }
    Error protConfigure(const DeviceConfig *) override { return Success(); }
};

// Two different errors, so that a test where both a send and the stop fail can tell which one was
// returned and which one was logged.
const Error HookFault(-9, "hook failed", ErrorTypeModuleApi);
const Error StopFault(-12, "stop failed", ErrorTypeModuleApi);

// The device side of both modes. Records every call and the data it takes;
// a hook named in `failures` returns its error ("send#3": the third send),
// and a failed send is logged like a device does.
// Sends may be held back like a module waiting for room: only the first
// `allowedSends` return until more are allowed. Called from the test thread
// and from a stream thread, so everything is behind one lock.
class FakeHooks : public DevOutSyncIfaceStream, public DevOutSyncIfaceCycle
{
public:
    // Releases a send that is still held back before the lock and the condition variable are
    // destroyed.
    ~FakeHooks() override { allowSends(-1); }

    Error privOutSyncSendData(const double *dacData, unsigned int dacSize, const unsigned int *digData,
                              unsigned int digSize, unsigned int, unsigned int) override
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // Counted before the wait, while the call text is added after it. A held send therefore
        // already shows in sends() but not yet in calls(): with allowSends(5), sends() reaching 6
        // means that five have returned or may return and the sixth is waiting.
        const int idx = ++m_sends;
        // The wait gives up the lock, so the test thread can still read the records and raise the
        // limit. The condition is checked again after each wake-up, because a raised limit may
        // still be below this send's number.
        while (m_allowedSends >= 0 && idx > m_allowedSends)
            m_moreSends.wait(lock);
        m_calls << QString("send %1+%2").arg(dacSize).arg(digSize);
        const Error err = m_failures.value(QString("send#%1").arg(idx), Success());
        if (!err.isSuccess()) {
            // A busy device is an expected answer rather than a fault, so it leaves no log record;
            // streamBusySendDropsOneBlock relies on this by expecting no logged errors.
            if (err != StdErrors::DataSendInProgress())
                Log::instance()->error("Data send error", err);
            return err;
        }
        // Reached by successful sends alone, so m_dac and m_dig hold exactly the accepted data,
        // joined in order, and m_takenSends the numbers of the sends it came from.
        m_dac.append(QVector<double>(dacData, dacData + dacSize));
        m_dig.append(QVector<unsigned int>(digData, digData + digSize));
        m_takenSends << idx;
        return Success();
    }
    Error privOutSyncFlushData(unsigned int) override { return step("flush"); }
    bool privOutSyncUnderflowOccured() const override
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_calls << "underflow?";
        // Asks about the latest send that was entered. The stream thread puts the question between
        // two sends, so underflowAfterSend(3) answers true once, after send 3, and false again
        // when send 4 has gone in.
        return m_underflowAfter.contains(m_sends);
    }

    Error privOutStreamInit() override { return step("streamInit"); }
    Error privOutStreamStart() override { return step("streamStart"); }
    Error privOutStreamStop(unsigned int tout) override { return step(QString("streamStop %1").arg(tout)); }
    unsigned int privOutStreamPreloadPoints() override { return preloadPoints; }

    unsigned int outCycleGenMaxSize(const OutRamSignalGenerator *) const override { return maxSize; }
    Error privOutCycleLoadStart(const OutRamSignalGenerator *, size_t points) override
    {
        return step(QString("loadStart %1").arg(points));
    }
    Error privOutCycleLoadFinish() override { return step("loadFinish"); }
    Error privOutCycleGenStart() override { return step("cycleStart"); }
    Error privOutCycleGenStopRequest(unsigned int tout) override
    {
        return step(QString("cycleStopRequest %1").arg(tout));
    }
    Error privOutCycleGenStop() override { return step("cycleStop"); }

    // The hook is the first word of the recorded call, without its argument: "streamStop" matches
    // "streamStop 500". Sends are the exception and are named by number, as in "send#3". An entry
    // stays in force until the object is destroyed.
    void fail(const QString &hook, const Error &err = HookFault)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_failures.insert(hook, err);
    }
    // Send numbers start at 1, and in stream mode the preload is send 1, so the first block of the
    // thread is send 2.
    void failSendBusy(int idx)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_failures.insert(QString("send#%1").arg(idx), StdErrors::DataSendInProgress());
    }
    void underflowAfterSend(int idx)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_underflowAfter.insert(idx);
    }
    // -1: every send returns at once.
    void allowSends(int n)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_allowedSends = n;
        m_moreSends.notify_all();
    }
    int sends() const
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_sends;
    }
    QStringList calls() const
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_calls;
    }
    QVector<double> dac() const
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_dac;
    }
    QVector<unsigned int> dig() const
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_dig;
    }
    QList<int> takenSends() const
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_takenSends;
    }

    // The preload size reported to the stream mode. With two DAC values and one digital word per
    // point, 300 points show up as "send 600+300".
    unsigned int preloadPoints = 300;
    // The cycle size limit reported to the cycle mode. Tests that leave it at 0 still expect their
    // cycles to be accepted.
    unsigned int maxSize = 0;

private:
    // Records the call before looking up its failure, so a failing hook appears in calls() as
    // well. The lookup cuts the name at the first space to drop the argument.
    Error step(const QString &name)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_calls << name;
        return m_failures.value(name.section(' ', 0, 0), Success());
    }

    // Standard rather than Qt locks, so that thread checkers see the hand-over.
    mutable std::mutex m_lock;
    std::condition_variable m_moreSends;
    // Mutable because the const underflow query is recorded too.
    mutable QStringList m_calls;
    QHash<QString, Error> m_failures;
    QSet<int> m_underflowAfter;
    int m_sends = 0;
    int m_allowedSends = -1;
    QVector<double> m_dac;
    QVector<unsigned int> m_dig;
    QList<int> m_takenSends;
};

// Log records, taken in the test thread whichever thread reported them.
class LogSpy : public QObject
{
public:
    LogSpy()
    {
        // With this object as the context, a message emitted in another thread is queued to the
        // test thread, so m_records needs no lock. Such records arrive only when the event loop
        // runs, which is why tests wait for the first expected one with QTRY_COMPARE.
        connect(Log::instance(), &Log::message, this,
                [this](QSharedPointer<LogMessage> m) { m_records << m; });
    }
    int count(LogLevel::Number lvl, const QString &text) const
    {
        int n = 0;
        // Matches the end of the message, so text placed in front of it does not matter.
        for (const auto &m : m_records)
            n += m->level().number() == lvl && m->msg().endsWith(text) ? 1 : 0;
        return n;
    }
    int errors() const
    {
        int n = 0;
        for (const auto &m : m_records)
            n += m->level().number() == LogLevel::LevelError ? 1 : 0;
        return n;
    }
    // Searches from the newest record back and gives Success when no error was logged.
    Error lastError() const
    {
        for (auto it = m_records.crbegin(); it != m_records.crend(); ++it) {
            if ((*it)->level().number() == LogLevel::LevelError)
                return (*it)->err();
        }
        return Success();
    }

private:
    QList<QSharedPointer<LogMessage>> m_records;
};

// Two DAC signals and two digital lines.
QSharedPointer<OutRamSignalGenerator> makeGenerator(double sineFreq, double rampFreq)
{
    QList<QSharedPointer<DacSignal>> dac{QSharedPointer<DacSignalSin>::create(2.0, 0.5, sineFreq, 0.3, false),
                                         QSharedPointer<DacSignalRamp>::create(-1.0, 1.0, rampFreq)};
    // The first line pulses four times per ramp period and the second once, so both repeat within
    // one period of the ramp.
    QList<QSharedPointer<DigSignal>> dig{QSharedPointer<DigSignalPulse>::create(rampFreq * 4, 0.25),
                                         QSharedPointer<DigSignalPulse>::create(rampFreq, 0.5)};
    return QSharedPointer<OutRamSignalGenerator>::create(dac, QList<int>{0, 1}, dig, QList<int>{2, 5});
}

// What a generator gives from its first point on, in one request.
void reference(OutRamSignalGenerator &gen, size_t points, QVector<double> &dac, QVector<unsigned int> &dig)
{
    // Goes back to the first point, because the generator has usually just been used by the mode
    // under test. This also moves the generator's position, so it must not be called while a
    // stream is still drawing from it.
    gen.genSignalsInit();
    QVERIFY(gen.genNextData(points, dac, dig).isSuccess());
}

} // namespace

class TestOutputModes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cycleSetUpFitsToTheDevice();
    void cycleLoadsInPiecesWhatOneBlockWouldBe();
    void cycleLoadFailure_data();
    void cycleLoadFailure();
    void cycleStartAndStop();

    void streamBlockPoints_data();
    void streamBlockPoints();
    void streamIsSeamlessFromPreloadOn();
    void streamStopDuringSendSkipsTheNextBlock();
    void streamBusySendDropsOneBlock();
    void streamUnderflowReported();
    void streamEndsOnError_data();
    void streamEndsOnError();
    void streamPrepareAndStartFailures();

private:
    // Kept out of the private slots, because Qt Test would otherwise run it as a test of its own.
    void startStream(QSharedPointer<OutRamSignalGenerator> gen);

    ModesType m_type;
    // Kept so that tests can change genFreq after the device has been built; cleanup() deletes the
    // device but not this pointer.
    ModesConfig *m_cfg = nullptr;
    ModesDevice *m_dev = nullptr;
    FakeHooks *m_hooks = nullptr;
    DevOutSyncModeImplCycle *m_cycle = nullptr;
    DevOutSyncModeImplStream *m_stream = nullptr;
};

void TestOutputModes::initTestCase()
{
    QLocale::setDefault(QLocale::c());
    // Lets an Error travel as an argument of queued signals and be stored by QSignalSpy.
    qRegisterMetaType<Tavrix::Error>("Tavrix::Error");
}

// Runs before each test function and each data row, so call records, send numbers and planned
// failures start empty. Both modes share one device and one set of hooks.
void TestOutputModes::init()
{
    m_cfg = new ModesConfig;
    m_dev = new ModesDevice(&m_type, m_cfg);
    m_hooks = new FakeHooks;
    m_cycle = new DevOutSyncModeImplCycle(m_dev, m_hooks);
    m_stream = new DevOutSyncModeImplStream(m_dev, m_hooks);
}

void TestOutputModes::cleanup()
{
    // Must come before the stream is deleted: its thread may be waiting inside a held send, and
    // joining it would then never end. The hooks are deleted after both modes because the modes
    // call into them.
    m_hooks->allowSends(-1);
    delete m_stream; // joins a stream thread a failed test left running
    delete m_cycle;
    delete m_hooks;
    delete m_dev;
}

void TestOutputModes::cycleSetUpFitsToTheDevice()
{
    QCOMPARE(m_cycle->outSyncMode(), int(OutSyncRamModeCycle));
    m_hooks->maxSize = 3145728;
    auto gen = QSharedPointer<OutRamSignalGenerator>::create(
        QList<QSharedPointer<DacSignal>>{QSharedPointer<DacSignalSin>::create(1.0, 0.0, 1000.0, 0.0, false)},
        QList<int>{0}, QList<QSharedPointer<DigSignal>>{}, QList<int>{});
    QVERIFY(m_cycle->outSyncModeImplSigSet(gen).isSuccess());
    // 1 MHz / 1000 Hz = 1000 points, well below the limit set above.
    QCOMPARE(m_cycle->cyclePoints(), size_t(1000));
    QCOMPARE(gen->dacSignals().at(0)->realFreq(), 1000.0);

    // Too slow for the device's cycle memory: refused, the earlier set-up stays.
    auto slow = QSharedPointer<OutRamSignalGenerator>::create(
        QList<QSharedPointer<DacSignal>>{QSharedPointer<DacSignalSin>::create(1.0, 0.0, 0.001, 0.0, false)},
        QList<int>{0}, QList<QSharedPointer<DigSignal>>{}, QList<int>{});
    // 1 MHz / 0.001 Hz would need 1,000,000,000 points, against a limit of 3145728.
    QCOMPARE(m_cycle->outSyncModeImplSigSet(slow), StdErrors::OutSigTooManyPoints());
    QCOMPARE(m_cycle->cyclePoints(), size_t(1000));

    // The generation frequency comes from the device's configuration.
    m_cfg->genFreq = 500000.0;
    QVERIFY(m_cycle->outSyncModeImplSigSet(gen).isSuccess());
    // The same 1000 Hz signal at 500 kHz takes half the points: 500000 / 1000 = 500.
    QCOMPARE(m_cycle->cyclePoints(), size_t(500));
}

void TestOutputModes::cycleLoadsInPiecesWhatOneBlockWouldBe()
{
    // A ramp of 1.5 pieces per period makes the cycle 1.5 pieces long.
    const size_t cycle = DevOutSyncModeImplCycle::LoadPiecePoints * 3 / 2;
    auto gen = makeGenerator(1e6 / 4096, 1e6 / double(cycle));
    QVERIFY(m_cycle->outSyncModeImplSigSet(gen).isSuccess());
    QCOMPARE(m_cycle->cyclePoints(), cycle);
    // Starts the load at the signal's first point, where reference() starts as well; otherwise the
    // two data sets could not be compared value by value.
    gen->genSignalsInit();
    LogSpy log;
    QVERIFY(m_cycle->outSyncModeImplStartPrepare().isSuccess());

    const size_t piece = DevOutSyncModeImplCycle::LoadPiecePoints;
    // One full piece, then the remaining half. The DAC count is twice the number of points because
    // two channels are interleaved, while both digital lines share one word per point.
    QCOMPARE(m_hooks->calls(),
             (QStringList{QString("loadStart %1").arg(cycle), QString("send %1+%2").arg(2 * piece).arg(piece),
                          QString("send %1+%2").arg(2 * (cycle - piece)).arg(cycle - piece), "flush",
                          "loadFinish"}));
    QVector<double> dac;
    QVector<unsigned int> dig;
    reference(*gen, cycle, dac, dig);
    QVERIFY(m_hooks->dac() == dac);
    QVERIFY(m_hooks->dig() == dig);
    QTRY_COMPARE(log.count(LogLevel::LevelDetail, "Output cycle generation setup done successfully"), 1);
    QCOMPARE(log.errors(), 0);
}

void TestOutputModes::cycleLoadFailure_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QStringList>("calls");
    // At 1 MHz and 1000 Hz the cycle has 1000 points and goes out in a single send of 2000 DAC
    // values and 1000 digital words. Each row's list ends with the call that fails.
    QTest::newRow("load start") << "loadStart" << QStringList{"loadStart 1000"};
    QTest::newRow("send") << "send#1" << QStringList{"loadStart 1000", "send 2000+1000"};
    QTest::newRow("flush") << "flush" << QStringList{"loadStart 1000", "send 2000+1000", "flush"};
    QTest::newRow("load finish") << "loadFinish"
                                 << QStringList{"loadStart 1000", "send 2000+1000", "flush", "loadFinish"};
}

// The first failing step ends the load; the error is returned and logged.
void TestOutputModes::cycleLoadFailure()
{
    QFETCH(QString, failing);
    QFETCH(QStringList, calls);
    QVERIFY(m_cycle->outSyncModeImplSigSet(makeGenerator(1000.0, 1000.0)).isSuccess());
    m_hooks->fail(failing);
    LogSpy log;
    QCOMPARE(m_cycle->outSyncModeImplStartPrepare(), HookFault);
    QCOMPARE(m_hooks->calls(), calls);
    QTRY_COMPARE(log.count(LogLevel::LevelError, "Output cycle generation setup error"), 1);
    QCOMPARE(log.count(LogLevel::LevelDetail, "Output cycle generation setup done successfully"), 0);
}

void TestOutputModes::cycleStartAndStop()
{
    LogSpy log;
    QVERIFY(m_cycle->outSyncModeImplStart().isSuccess());
    QVERIFY(m_cycle->outSyncModeImplStopRequest(1234).isSuccess());
    QVERIFY(m_cycle->outSyncModeImplStopWait().isSuccess());
    QCOMPARE(m_hooks->calls(), (QStringList{"cycleStart", "cycleStopRequest 1234", "cycleStop"}));
    // The stop record is logged after the start record, so once it has arrived the start can be
    // checked without waiting.
    QTRY_COMPARE(log.count(LogLevel::LevelDetail, "Output cycle generation stopped successfully"), 1);
    QCOMPARE(log.count(LogLevel::LevelDetail, "Output cycle generation started successfully"), 1);

    m_hooks->fail("cycleStart");
    m_hooks->fail("cycleStopRequest");
    m_hooks->fail("cycleStop");
    QCOMPARE(m_cycle->outSyncModeImplStart(), HookFault);
    // The stop request reports to its caller only.
    QCOMPARE(m_cycle->outSyncModeImplStopRequest(10), HookFault);
    QCOMPARE(m_cycle->outSyncModeImplStopWait(), HookFault);
    QTRY_COMPARE(log.count(LogLevel::LevelError, "Output cycle generation stop error"), 1);
    QCOMPARE(log.count(LogLevel::LevelError, "Output cycle generation start error"), 1);
    // One for the start and one for the stop; the failed stop request added none.
    QCOMPARE(log.errors(), 2);

    // A changed signal while running reloads the cycle.
    QVERIFY(m_cycle->outSyncModeImplSigSet(makeGenerator(1000.0, 1000.0)).isSuccess());
    // Six calls are already recorded here, three successful and three failed, so the reload is
    // looked for behind them.
    const int before = m_hooks->calls().size();
    QVERIFY(m_cycle->outSyncModeImplSigUpdate().isSuccess());
    QCOMPARE(m_hooks->calls().mid(before).first(), QString("loadStart 1000"));
    QCOMPARE(m_hooks->calls().last(), QString("loadFinish"));
}

void TestOutputModes::streamBlockPoints_data()
{
    QTest::addColumn<double>("genFreq");
    QTest::addColumn<qulonglong>("points");
    QTest::newRow("1 MHz") << 1e6 << 1000000ull;
    // A block holds one second of points: 1000.7 Hz is cut to 1000, and 0.5 Hz would be cut to 0
    // but is raised to 1.
    QTest::newRow("fraction truncated") << 1000.7 << 1000ull;
    QTest::newRow("below one point") << 0.5 << 1ull;
}

void TestOutputModes::streamBlockPoints()
{
    QFETCH(double, genFreq);
    QFETCH(qulonglong, points);
    m_cfg->genFreq = genFreq;
    DevOutSyncStreamThread thread(makeGenerator(1000.0, 1000.0), m_dev, m_hooks);
    QCOMPARE(qulonglong(thread.blockPoints()), points);
    // The time-out used when the stream ends without a stop request; it is the 30000 seen in
    // streamEndsOnError.
    QCOMPARE(thread.stopTout(), 30000u);
}

void TestOutputModes::startStream(QSharedPointer<OutRamSignalGenerator> gen)
{
    // Makes a one-second block 1000 points, recorded as "send 2000+1000". It must be set before
    // the signals, which are fitted to this frequency.
    m_cfg->genFreq = 1000.0;
    QVERIFY(m_stream->outSyncModeImplSigSet(gen).isSuccess());
    gen->genSignalsInit();
    QVERIFY(m_stream->outSyncModeImplStartPrepare().isSuccess());
    QVERIFY(m_stream->outSyncModeImplStart().isSuccess());
    QVERIFY(m_stream->streamThread());
}

// The preload and every block continue each other point for point.
void TestOutputModes::streamIsSeamlessFromPreloadOn()
{
    QCOMPARE(m_stream->outSyncMode(), int(OutSyncRamModeStream));
    auto gen = makeGenerator(123.4, 7.0);
    m_hooks->allowSends(5);
    LogSpy log;
    startStream(gen);
    // The streamed fitting: the strict ramp gets whole points per period, the sine keeps its frequency.
    QCOMPARE(gen->dacSignals().at(0)->realFreq(), 123.4);
    // 1000 / 7 is about 142.86 points per period, rounded to 143, so the ramp really runs at about
    // 6.993 Hz.
    QCOMPARE(gen->dacSignals().at(1)->realFreq(), 1000.0 / 143);
    // Send 1 is the preload and sends 2 to 6 are blocks. The sixth is held, so the stop request
    // below arrives during it and no seventh follows.
    QTRY_COMPARE(m_hooks->sends(), 6);
    QVERIFY(m_stream->outSyncModeImplStopRequest(500).isSuccess());
    m_hooks->allowSends(-1);
    QVERIFY(m_stream->outSyncModeImplStopWait().isSuccess());
    QVERIFY(!m_stream->streamThread());

    const QStringList calls = m_hooks->calls();
    QCOMPARE(calls.mid(0, 2), (QStringList{"streamInit", "send 600+300"}));
    QCOMPARE(calls.at(2), QString("streamStart"));
    QCOMPARE(calls.last(), QString("streamStop 500"));
    QCOMPARE(calls.count("send 2000+1000"), 5);
    QCOMPARE(calls.count("underflow?"), 5);
    // The preload and five blocks, 5300 points in all. The comparison with the reference is exact,
    // so a single repeated or missing point at a block border would fail it.
    const size_t points = 300 + 5 * 1000;
    QVector<double> dac;
    QVector<unsigned int> dig;
    reference(*gen, points, dac, dig);
    QVERIFY(m_hooks->dac() == dac);
    QVERIFY(m_hooks->dig() == dig);
    QTRY_COMPARE(log.count(LogLevel::LevelDetail, "Output data stream stopped successfully"), 1);
    QCOMPARE(log.errors(), 0);
    // The stream mode refuses a signal update even here, after the stop; the cycle mode answers
    // one by loading again.
    QCOMPARE(m_stream->outSyncModeImplSigUpdate(), StdErrors::OutGenRunning());
}

void TestOutputModes::streamStopDuringSendSkipsTheNextBlock()
{
    m_hooks->allowSends(1);
    startStream(makeGenerator(100.0, 10.0));
    // The first block waits in the device for room.
    QTRY_COMPARE(m_hooks->sends(), 2);
    QVERIFY(m_stream->outSyncModeImplStopRequest(77).isSuccess());
    m_hooks->allowSends(-1);
    QVERIFY(m_stream->outSyncModeImplStopWait().isSuccess());
    // The held block is finished and its underflow query still made, but no second block follows,
    // and the stop gets the time-out of the request.
    QCOMPARE(m_hooks->calls(), (QStringList{"streamInit", "send 600+300", "streamStart", "send 2000+1000",
                                            "underflow?", "streamStop 77"}));
}

void TestOutputModes::streamBusySendDropsOneBlock()
{
    auto gen = makeGenerator(123.4, 7.0);
    // Send 3 is the second block, points 1300 to 2299 of the signal.
    m_hooks->failSendBusy(3);
    m_hooks->allowSends(5);
    QSignalSpy errors(m_stream, &DevOutSyncModeImpl::errorOccured);
    LogSpy log;
    startStream(gen);
    QTRY_COMPARE(m_hooks->sends(), 6);
    m_stream->outSyncModeImplStopRequest(100);
    m_hooks->allowSends(-1);
    QVERIFY(m_stream->outSyncModeImplStopWait().isSuccess());

    // The dropped block's second is skipped in the signal: the next block goes on after it.
    QCOMPARE(m_hooks->takenSends(), (QList<int>{1, 2, 4, 5, 6}));
    QVector<double> dac;
    QVector<unsigned int> dig;
    reference(*gen, 300 + 5 * 1000, dac, dig);
    // Taken are the preload and first block, points 0 to 1299, then three blocks from point 2300
    // to 5299. The offsets are doubled for the two DAC channels.
    const QVector<double> expected = dac.mid(0, 2 * 1300) + dac.mid(2 * 2300, 2 * 3000);
    QVERIFY(m_hooks->dac() == expected);
    // Five blocks were sent, but the refused one is not followed by an underflow query.
    QCOMPARE(m_hooks->calls().count("underflow?"), 4);
    // Delivers signals still queued from the stream thread, so that the zero below is not just an
    // early look.
    QCoreApplication::processEvents();
    QCOMPARE(errors.count(), 0);
    QCOMPARE(log.errors(), 0);
}

void TestOutputModes::streamUnderflowReported()
{
    // Send 3 is the second block. The limit of 4 lets one more block pass afterwards, which shows
    // that one underflow is reported once and does not end the stream.
    m_hooks->underflowAfterSend(3);
    m_hooks->allowSends(4);
    QSignalSpy underflows(m_stream, &DevOutSyncModeImpl::underflowOccured);
    startStream(makeGenerator(100.0, 10.0));
    QVERIFY(underflows.wait(5000));
    QCOMPARE(underflows.count(), 1);
    m_stream->outSyncModeImplStopRequest(100);
    m_hooks->allowSends(-1);
    QVERIFY(m_stream->outSyncModeImplStopWait().isSuccess());
    QCoreApplication::processEvents();
    QCOMPARE(underflows.count(), 1);
}

void TestOutputModes::streamEndsOnError_data()
{
    QTest::addColumn<bool>("sendFails");
    QTest::addColumn<Error>("stopError");
    QTest::addColumn<int>("stopErrorEntries");
    QTest::newRow("send error") << true << Success() << 0;
    QTest::newRow("stop error") << false << StopFault << 1;
    QTest::newRow("send error, then another stop error") << true << StopFault << 1;
    // Here the stop returns the very error the send already gave, so it counts as known and adds
    // no log record.
    QTest::newRow("send error, then the same from the stop") << true << HookFault << 0;
}

// A send error ends the stream by itself: the device's stream is still
// stopped (with the default time-out), the error emitted and returned by the
// stop wait. Each fault is logged once: the device logs its send error, the
// thread a stop error that is a new one. A stop error counts only after a
// clean loop.
void TestOutputModes::streamEndsOnError()
{
    QFETCH(bool, sendFails);
    QFETCH(Error, stopError);
    QFETCH(int, stopErrorEntries);
    if (sendFails)
        m_hooks->fail("send#3");
    if (!stopError.isSuccess())
        m_hooks->fail("streamStop", stopError);
    // Lets the preload and two blocks through. With a send fault the third send ends the stream by
    // itself; without one the fourth is held until the test has requested the stop.
    m_hooks->allowSends(3);
    QSignalSpy errors(m_stream, &DevOutSyncModeImpl::errorOccured);
    // The thread is joined by the time its error is heard: a reconfiguration
    // in answer to it must not meet the thread's last steps.
    bool joinedWhenReported = false;
    // Declared after the flag, so it is destroyed first and its connection goes with it. The
    // stream lives on until cleanup(), and a later signal must not write to a local variable that
    // is gone.
    QObject scope;
    connect(m_stream, &DevOutSyncModeImpl::errorOccured, &scope, [&] {
        joinedWhenReported = m_stream->streamThread() && m_stream->streamThread()->isFinished();
    });
    LogSpy log;
    startStream(makeGenerator(100.0, 10.0));
    if (sendFails) {
        QVERIFY(errors.wait(5000));
        QCOMPARE(m_hooks->calls().last(), QString("streamStop 30000"));
    } else {
        QTRY_COMPARE(m_hooks->sends(), 4);
        m_stream->outSyncModeImplStopRequest(100);
        m_hooks->allowSends(-1);
        QVERIFY(errors.wait(5000));
    }
    QVERIFY(joinedWhenReported);
    // The first fault wins: a stop error is returned only if no send failed before it.
    const Error ended = sendFails ? HookFault : stopError;
    QCOMPARE(m_stream->outSyncModeImplStopWait(), ended);
    // Checked after the stop wait, which returns the error but must not emit it a second time.
    QCOMPARE(errors.count(), 1);
    QCOMPARE(qvariant_cast<Error>(errors.at(0).at(0)), ended);
    const int sendErrorEntries = sendFails ? 1 : 0;
    QTRY_COMPARE(log.errors(), sendErrorEntries + stopErrorEntries);
    QCOMPARE(log.count(LogLevel::LevelError, "Data send error"), sendErrorEntries);
    QCOMPARE(log.count(LogLevel::LevelError, "Output data stream stop error"), stopErrorEntries);
    if (stopErrorEntries > 0)
        QCOMPARE(log.lastError(), stopError);
    QCOMPARE(log.count(LogLevel::LevelDetail, "Output data stream stopped successfully"), 0);
}

void TestOutputModes::streamPrepareAndStartFailures()
{
    auto gen = makeGenerator(100.0, 10.0);
    QVERIFY(m_stream->outSyncModeImplSigSet(gen).isSuccess());
    m_hooks->fail("streamInit");
    QCOMPARE(m_stream->outSyncModeImplStartPrepare(), HookFault);
    // A failed init ends the preparation before the preload is sent.
    QCOMPARE(m_hooks->calls(), QStringList{"streamInit"});

    // Fresh hooks, because the "streamInit" failure set above stays in force. They are declared
    // before the stream so that they outlive it.
    FakeHooks hooks;
    DevOutSyncModeImplStream stream(m_dev, &hooks);
    QVERIFY(stream.outSyncModeImplSigSet(gen).isSuccess());
    hooks.fail("streamStart");
    QVERIFY(stream.outSyncModeImplStartPrepare().isSuccess());
    QCOMPARE(stream.outSyncModeImplStart(), HookFault);
    QVERIFY(!stream.streamThread());
    QVERIFY(stream.outSyncModeImplStopRequest(100).isSuccess());
    QVERIFY(stream.outSyncModeImplStopWait().isSuccess());
    // With no thread started, the stop request and the wait succeed without calling the device, so
    // no "streamStop" is recorded.
    QCOMPARE(hooks.calls(), (QStringList{"streamInit", "send 600+300", "streamStart"}));
}

// Supplies a QCoreApplication, whose event loop the queued signals and the waiting checks depend
// on. The moc output is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestOutputModes)
#include "tst_output_modes.moc"
