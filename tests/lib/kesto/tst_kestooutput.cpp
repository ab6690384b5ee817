#include "core/log.h"
#include "core/stderrors.h"
#include "kesto/kestoconfig.h"
#include "kesto/nuvik.h"
#include "output/dacsignalramp.h"
#include "output/dacsignalsin.h"
#include "output/devoutsyncmodeimplcycle.h"
#include "output/devoutsyncmodeimplstream.h"
#include "output/devoutsyncstatustracker.h"
#include "output/devoutsyncstreamthread.h"
#include "support/simworld.h"

#include <kestosim.h>
#include <nuvikapi.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

using namespace Tavrix;

namespace {

// Channels 31 and 32 read the two DAC outputs back, without noise.
const char *const World = R"(
[world]
speed = unpaced

[module Nuvik]
serial = N300
location = usb-out-1
ch1 = sine amp=1 freq=1000
ch31 = dac ch=1
ch32 = dac ch=2
)";

constexpr double TwoPi = 6.283185307179586476925286766559;
// DAC and ADC quantisation are 0.15 mV and 0.3 mV.
constexpr double Tolerance = 1.5e-3;

KestoDevRecord findNuvik()
{
    KestoDevRecord recs[4];
    std::memset(recs, 0, sizeof(recs));
    unsigned found = 0;
    const int n = Nuvik_UsbGetDevRecordsList(recs, 4, 0, &found);
    for (int i = 1; i < n; ++i)
        Kesto_FreeDevRecordList(&recs[i], 1);
    return recs[0];
}

// The value of output point p of a signal (p < 0: before the start, unknown).
using Model = std::function<double(qint64 p)>;

Model sine(double amp, double freq, double outFreq)
{
    return [=](qint64 p) { return p < 0 ? NAN : amp * std::sin(TwoPi * freq * double(p) / outFreq); };
}

Model ramp(double from, double to, qint64 periodPoints)
{
    return [=](qint64 p) {
        return p < 0 ? NAN : from + double(p % periodPoints) * (to - from) / double(periodPoints - 1);
    };
}

// Sample j of a loopback channel sees output point j * step + lag. The lag
// (the output's start against the ADC's, and the channel's place in the
// frame) must lie within a few hundred points: the signal is there from the
// first block on. A slow ramp fits the first samples at several lags; the
// whole record decides. Returns an empty string when every sample matches.
QString compareLoopback(const QVector<double> &samples, qint64 step, const Model &model)
{
    auto mismatchFrom = [&](qint64 lag, int from, int to) {
        for (int j = from; j < to; ++j) {
            const double want = model(j * step + lag);
            if (!std::isnan(want) && !(std::fabs(samples[j] - want) <= Tolerance))
                return j;
        }
        return -1;
    };
    const int probe = qMin(samples.size(), 200);
    int latest = -1;
    qint64 latestLag = 0;
    for (qint64 lag = -400; lag <= 400; ++lag) {
        if (mismatchFrom(lag, 0, probe) >= 0)
            continue;
        const int bad = mismatchFrom(lag, probe, samples.size());
        if (bad < 0)
            return QString();
        if (bad > latest) {
            latest = bad;
            latestLag = lag;
        }
    }
    if (latest < 0)
        return QString("no output point offset fits the first samples (%1, %2, %3 ...)")
            .arg(samples.value(1))
            .arg(samples.value(2))
            .arg(samples.value(3));
    return QString("sample %1 (output point %2): %3 V, expected %4 V")
        .arg(latest)
        .arg(latest * step + latestLag)
        .arg(samples[latest])
        .arg(model(latest * step + latestLag));
}

double rms(const QVector<double> &v)
{
    double sum = 0.0;
    for (double x : v)
        sum += x * x;
    return v.isEmpty() ? 0.0 : std::sqrt(sum / v.size());
}

// Log records, taken in the test thread whichever thread reported them.
class LogSpy : public QObject
{
public:
    LogSpy()
    {
        connect(Log::instance(), &Log::message, this,
                [this](QSharedPointer<LogMessage> m) { m_records << m; });
    }
    int count(LogLevel::Number lvl, const QString &text = QString()) const
    {
        int n = 0;
        for (const auto &m : m_records)
            n += m->level().number() == lvl && (text.isEmpty() || m->msg().endsWith(text)) ? 1 : 0;
        return n;
    }

private:
    QList<QSharedPointer<LogMessage>> m_records;
};

} // namespace

class TestKestoOutput : public QObject
{
    Q_OBJECT

    TavrixTest::SimWorld m_world;

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void modesRegistered();
    void sineReadBackFromTheFirstBlock_data();
    void sineReadBackFromTheFirstBlock();
    void outputJoinsRunningAdc_data();
    void outputJoinsRunningAdc();
    void streamedOutputIsSeamless();
    void cycleLoadedInPiecesIsSeamless();
    void sendErrorEndsGenerationNextRunGenerates();
    void underflowReported();
    void busySendDropsWithoutError();
    void stopReturnsWithinASendTimeout();

private:
    // Opens the module with channels 31 and 32 at adcFreq per channel and the
    // given output set-up (an empty signal leaves the DAC off).
    void setUp(double adcFreq, double outFreq, OutSyncRamMode mode, QSharedPointer<DacSignal> dac1,
               QSharedPointer<DacSignal> dac2 = {});
    // Reads `samples` frames of the two loopback channels.
    void read(int samples, QVector<double> *ch31, QVector<double> *ch32 = nullptr);
    // Prepares output, starts the ADC, then starts output: the order of a run.
    void startRun();
    void stopRun();

    std::unique_ptr<Nuvik> m_dev;
};

void TestKestoOutput::initTestCase()
{
    QLocale::setDefault(QLocale::c());
    qRegisterMetaType<Tavrix::Error>("Tavrix::Error");
}

void TestKestoOutput::init()
{
    QVERIFY2(m_world.load(World), qPrintable(m_world.error()));
    KestoSim_SetSpeed(0.0);
}

void TestKestoOutput::cleanup()
{
    if (m_dev) {
        m_dev->outSyncGenStop();
        m_dev->adcStop();
        m_dev.reset();
    }
    m_world.clearFaults();
    KestoSim_SetSpeed(0.0);
}

void TestKestoOutput::setUp(double adcFreq, double outFreq, OutSyncRamMode mode,
                            QSharedPointer<DacSignal> dac1, QSharedPointer<DacSignal> dac2)
{
    m_dev = std::make_unique<Nuvik>(findNuvik());
    QVERIFY(m_dev->open().isSuccess());
    std::unique_ptr<DeviceConfig> cfg(m_dev->config()->clone());
    auto *kc = static_cast<kestoConfig *>(cfg.get());
    for (int ch = 0; ch < 32; ++ch)
        kc->setAdcChEnabled(ch, ch >= 30);
    kc->setFreqAdc(adcFreq * 2);
    kc->setUseMaxChFreq(true);
    kc->setOutFreqRequested(outFreq);
    kc->outSyncSetRamMode(mode);
    kc->outSyncDacChEnable(0, bool(dac1));
    kc->outSyncDacSetSignal(0, dac1);
    kc->outSyncDacChEnable(1, bool(dac2));
    kc->outSyncDacSetSignal(1, dac2);
    QVERIFY(m_dev->configure(kc).isSuccess());
    QCOMPARE(m_dev->devspecConfig()->adcChFreq(), adcFreq);
    QCOMPARE(m_dev->devspecConfig()->outSyncGenFreq(), outFreq);
}

void TestKestoOutput::read(int samples, QVector<double> *ch31, QVector<double> *ch32)
{
    QVector<double> buf(2 * 1000);
    ch31->clear();
    if (ch32)
        ch32->clear();
    while (ch31->size() < samples) {
        const int want = qMin(samples - ch31->size(), 1000);
        unsigned got = 0;
        const Error err = m_dev->adcGetData(buf.data(), unsigned(2 * want), 0, 5000, &got);
        QVERIFY2(err.isSuccess(), qPrintable(err.msg()));
        QVERIFY2(got > 0, "no ADC data within 5 s");
        // The status tracker's signals arrive while the run goes on.
        QCoreApplication::processEvents();
        for (unsigned i = 0; i + 1 < got; i += 2) {
            ch31->append(buf[int(i)]);
            if (ch32)
                ch32->append(buf[int(i) + 1]);
        }
    }
}

void TestKestoOutput::startRun()
{
    const Error prep = m_dev->outSyncGenPrepare();
    QVERIFY2(prep.isSuccess(), qPrintable(prep.msg()));
    QVERIFY(m_dev->adcStart().isSuccess());
    const Error start = m_dev->outSyncGenStart();
    QVERIFY2(start.isSuccess(), qPrintable(start.msg()));
}

void TestKestoOutput::stopRun()
{
    QVERIFY(m_dev->outSyncGenStopRequest(30000).isSuccess());
    const Error err = m_dev->outSyncGenStop();
    QVERIFY2(err.isSuccess(), qPrintable(err.msg()));
    QVERIFY(m_dev->adcStop().isSuccess());
    QVERIFY(!m_dev->adcIsRunning());
}

// The module registers the streamed mode, then the cyclic one: a
// configuration in either mode prepares.
void TestKestoOutput::modesRegistered()
{
    KestoDevRecord rec;
    std::memset(&rec, 0, sizeof(rec));
    Nuvik dev(rec);
    QCOMPARE(dev.outSyncStatusTracker()->device(), static_cast<Device *>(&dev));
    QVERIFY(!dev.outSyncCurrentMode());

    setUp(10000, 1e6, OutSyncRamModeStream,
          QSharedPointer<DacSignalSin>::create(1.0, 0.0, 1000.0, 0.0, false));
    QVERIFY(m_dev->outSyncGenPrepare().isSuccess());
    QVERIFY(qobject_cast<DevOutSyncModeImplStream *>(m_dev->outSyncCurrentMode()));
    QVERIFY(m_dev->outSyncGenStop().isSuccess());
    m_dev->outSyncConfigMutable()->outSyncSetRamMode(OutSyncRamModeCycle);
    QVERIFY(m_dev->outSyncGenPrepare().isSuccess());
    QVERIFY(qobject_cast<DevOutSyncModeImplCycle *>(m_dev->outSyncCurrentMode()));
    QVERIFY(m_dev->outSyncGenStop().isSuccess());
}

void TestKestoOutput::sineReadBackFromTheFirstBlock_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("speed");
    QTest::newRow("cyclic") << int(OutSyncRamModeCycle) << 0.0;
    // In real time, so that the stream thread does not run ahead of what is read back.
    QTest::newRow("streamed") << int(OutSyncRamModeStream) << 1.0;
}

// A 1 kHz sine of 2 V on DAC 1, generated at 1 MHz while the same module
// acquires: the loopback channel carries it from the first samples on.
void TestKestoOutput::sineReadBackFromTheFirstBlock()
{
    QFETCH(int, mode);
    QFETCH(double, speed);
    KestoSim_SetSpeed(speed);
    setUp(10000, 1e6, OutSyncRamMode(mode),
          QSharedPointer<DacSignalSin>::create(2.0, 0.0, 1000.0, 0.0, false));
    startRun();
    QVector<double> ch31, ch32;
    read(3000, &ch31, &ch32);
    const QString mismatch = compareLoopback(ch31, 100, sine(2.0, 1000.0, 1e6));
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QVERIFY(std::fabs(rms(ch31) - 2.0 / std::sqrt(2.0)) < 0.01);
    // DAC 2 takes no part and stays at 0 V.
    QVERIFY(rms(ch32) < Tolerance);
    stopRun();
}

void TestKestoOutput::outputJoinsRunningAdc_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("cyclic") << int(OutSyncRamModeCycle);
    QTest::newRow("streamed") << int(OutSyncRamModeStream);
}

// Output prepared and started while the module's ADC already runs: no start
// follows that could release a waiting cycle, so the signal must appear on
// its own.
void TestKestoOutput::outputJoinsRunningAdc()
{
    QFETCH(int, mode);
    KestoSim_SetSpeed(2.0);
    setUp(10000, 100000, OutSyncRamMode(mode),
          QSharedPointer<DacSignalSin>::create(2.0, 0.0, 1000.0, 0.0, false));
    QVERIFY(m_dev->adcStart().isSuccess());
    QVector<double> ch31;
    read(100, &ch31);
    QVERIFY(rms(ch31) < Tolerance);
    QVERIFY(m_dev->outSyncGenStart().isSuccess());
    // The sine comes within a second of acquisition; ten are allowed, as a
    // busy machine can hold the stream thread back that long.
    double level = 0.0;
    for (int i = 0; i < 100 && std::fabs(level - std::sqrt(2.0)) > 0.01; ++i) {
        read(1000, &ch31);
        level = rms(ch31);
    }
    QVERIFY2(std::fabs(level - std::sqrt(2.0)) <= 0.01, qPrintable(QString("AC %1 V").arg(level)));
    stopRun();
}

// More than ten one-second blocks of streamed output read back: a sine and a
// ramp follow their closed form point for point, so no block boundary adds
// or loses a point. In real time: the stream thread has a second for each
// block even on a busy machine (at twice real time a loaded sanitizer run
// fell behind), and the simulated module keeps 100 s of output for the
// loopback at this rate.
void TestKestoOutput::streamedOutputIsSeamless()
{
    KestoSim_SetSpeed(1.0);
    const double outFreq = 10000.0;
    // Neither signal completes whole periods in one block: a lost or
    // repeated block would show as a jump.
    setUp(1000, outFreq, OutSyncRamModeStream,
          QSharedPointer<DacSignalSin>::create(2.0, 0.0, 1234.5, 0.0, false),
          QSharedPointer<DacSignalRamp>::create(-3.0, 3.0, 3.7));
    QSignalSpy underflows(m_dev->outSyncStatusTracker(), &DevOutSyncStatusTracker::underflowOccured);
    QSignalSpy errors(m_dev->outSyncStatusTracker(), &DevOutSyncStatusTracker::errorOccured);
    startRun();
    QVector<double> ch31, ch32;
    read(11 * 1000 + 500, &ch31, &ch32);
    stopRun();
    QString mismatch = compareLoopback(ch31, 10, sine(2.0, 1234.5, outFreq));
    QVERIFY2(mismatch.isEmpty(), qPrintable("DAC 1: " + mismatch));
    // The strict ramp has a whole number of points per period.
    mismatch = compareLoopback(ch32, 10, ramp(-3.0, 3.0, 2703));
    QVERIFY2(mismatch.isEmpty(), qPrintable("DAC 2: " + mismatch));
    QCoreApplication::processEvents();
    QCOMPARE(underflows.count(), 0);
    QCOMPARE(errors.count(), 0);
}

// The longest cycle of two DACs on this module, loaded in pieces: the ramp's
// one period spans the whole cycle and its repetition.
void TestKestoOutput::cycleLoadedInPiecesIsSeamless()
{
    const qint64 cycle = 3145728 / 2;
    QVERIFY(cycle > qint64(DevOutSyncModeImplCycle::LoadPiecePoints));
    setUp(10000, 1e6, OutSyncRamModeCycle,
          QSharedPointer<DacSignalRamp>::create(-4.0, 4.0, 1e6 / double(cycle)),
          QSharedPointer<DacSignalSin>::create(1.0, 0.0, 1e6 / 1024, 0.0, false));
    startRun();
    QCOMPARE(static_cast<DevOutSyncModeImplCycle *>(m_dev->outSyncCurrentMode())->cyclePoints(),
             size_t(cycle));
    QVector<double> ch31, ch32;
    read(int(cycle / 100) * 2 + 100, &ch31, &ch32);
    stopRun();
    QString mismatch = compareLoopback(ch31, 100, ramp(-4.0, 4.0, cycle));
    QVERIFY2(mismatch.isEmpty(), qPrintable("DAC 1: " + mismatch));
    mismatch = compareLoopback(ch32, 100, sine(1.0, 1e6 / 1024, 1e6));
    QVERIFY2(mismatch.isEmpty(), qPrintable("DAC 2: " + mismatch));
}

// A send that fails mid-run ends generation: the error reaches the status
// tracker once and is logged once, acquisition goes on, and the next run
// generates again.
void TestKestoOutput::sendErrorEndsGenerationNextRunGenerates()
{
    KestoSim_SetSpeed(5.0);
    setUp(10000, 100000, OutSyncRamModeStream,
          QSharedPointer<DacSignalSin>::create(2.0, 0.0, 1000.0, 0.0, false));
    QSignalSpy errors(m_dev->outSyncStatusTracker(), &DevOutSyncStatusTracker::errorOccured);
    LogSpy log;
    // The preload and one block pass.
    QVERIFY(m_world.addFault("Kesto_Send code=-9 after=2") >= 0);
    startRun();
    QVERIFY(errors.wait(10000));
    QCOMPARE(qvariant_cast<Error>(errors.at(0).at(0)).code(), KESTO_ERR_IO);
    QCOMPARE(m_dev->outSyncStatusTracker()->lastError().code(), KESTO_ERR_IO);
    QVERIFY(!m_dev->outSyncGenRunning());

    // Acquisition goes on; once the two seconds sent are played, the outputs hold still.
    QVector<double> ch31;
    read(40000, &ch31);
    QVERIFY(m_dev->adcIsRunning());
    read(1000, &ch31);
    QVERIFY(rms(ch31) < 2.0 && std::fabs(ch31.first() - ch31.last()) < Tolerance);

    QVERIFY(m_dev->outSyncGenStopRequest(30000).isSuccess());
    QCOMPARE(m_dev->outSyncGenStop().code(), KESTO_ERR_IO);
    QVERIFY(!m_dev->outSyncGenRunning());
    QVERIFY(m_dev->adcStop().isSuccess());
    QCOMPARE(errors.count(), 1);
    QTRY_COMPARE(log.count(LogLevel::LevelError, "Data send error"), 1);
    QCOMPARE(log.count(LogLevel::LevelError), 1);

    m_world.clearFaults();
    // Within the preload, so whenever the stream thread gets its turn.
    startRun();
    read(3000, &ch31);
    const QString mismatch = compareLoopback(ch31, 10, sine(2.0, 1000.0, 100000));
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    stopRun();
    QCOMPARE(errors.count(), 1);
}

void TestKestoOutput::underflowReported()
{
    KestoSim_SetSpeed(20.0);
    setUp(10000, 100000, OutSyncRamModeStream,
          QSharedPointer<DacSignalSin>::create(1.0, 0.0, 1000.0, 0.0, false));
    QSignalSpy underflows(m_dev->outSyncStatusTracker(), &DevOutSyncStatusTracker::underflowOccured);
    QSignalSpy errors(m_dev->outSyncStatusTracker(), &DevOutSyncStatusTracker::errorOccured);
    QVERIFY(m_world.addFault("underflow after=2") >= 0);
    startRun();
    QVERIFY(underflows.wait(10000));
    stopRun();
    QCOMPARE(errors.count(), 0);
}

// A module that takes no word of two sends in a row: one block goes, no
// error is reported and generation goes on.
void TestKestoOutput::busySendDropsWithoutError()
{
    KestoSim_SetSpeed(20.0);
    setUp(10000, 100000, OutSyncRamModeStream,
          QSharedPointer<DacSignalSin>::create(1.0, 0.0, 1000.0, 0.0, false));
    QSignalSpy errors(m_dev->outSyncStatusTracker(), &DevOutSyncStatusTracker::errorOccured);
    LogSpy log;
    const int fault = m_world.addFault("send_busy after=2 times=2");
    QVERIFY(fault >= 0);
    startRun();
    QTRY_COMPARE_WITH_TIMEOUT(KestoSim_FaultHits(fault), 2, 10000);
    // The stream goes on after the dropped block.
    QVector<double> ch31;
    read(10000, &ch31);
    const auto *mode = qobject_cast<DevOutSyncModeImplStream *>(m_dev->outSyncCurrentMode());
    QVERIFY(mode && mode->streamThread() && mode->streamThread()->isRunning());
    stopRun();
    QCoreApplication::processEvents();
    QCOMPARE(errors.count(), 0);
    QCOMPARE(log.count(LogLevel::LevelError), 0);
}

// Stop waits for the send in progress, which waits for room at most the
// send time-out (about 5 s for this block); in real time.
void TestKestoOutput::stopReturnsWithinASendTimeout()
{
    KestoSim_SetSpeed(1.0);
    setUp(10000, 1e6, OutSyncRamModeStream,
          QSharedPointer<DacSignalSin>::create(1.0, 0.0, 1000.0, 0.0, false),
          QSharedPointer<DacSignalSin>::create(1.0, 0.0, 1500.0, 0.0, false));
    startRun();
    QVector<double> ch31;
    read(15000, &ch31);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(m_dev->outSyncGenStopRequest(30000).isSuccess());
    QVERIFY(m_dev->outSyncGenStop().isSuccess());
    QVERIFY2(timer.elapsed() < 20000, qPrintable(QString("stop took %1 ms").arg(timer.elapsed())));
    QVERIFY(m_dev->adcStop().isSuccess());
}

QTEST_GUILESS_MAIN(TestKestoOutput)
#include "tst_kestooutput.moc"
