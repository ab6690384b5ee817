// ADC stream of the simulated modules: pacing, the sample counter end to end, conversion
// of every range and mode, overflow, wrong states and concurrent use.

#include "kestotestmodule.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <thread>

using KestoTest::Module;

namespace {

// Receives words in uneven pieces and converts whole frames as a host driver does,
// keeping the words of an incomplete frame for the next piece.
std::vector<double> receiveFrames(Module &m, unsigned frameSize, unsigned frames)
{
    // An empty result stands for failure, so callers compare the size with the expected count
    // before they index into it.
    std::vector<double> volts;
    std::vector<uint32_t> pending;
    const unsigned pieces[] = {7, 1000, 13, 4096, 1, 333};
    unsigned k = 0;
    while (volts.size() < std::size_t(frameSize) * frames) {
        // The piece sizes repeat in this order, and most are not multiples of the frame size, so
        // frames get split between reads.
        std::vector<uint32_t> buf(pieces[k++ % 6]);
        int r = Kesto_Recv(m.hnd(), buf.data(), unsigned(buf.size()), 2000);
        // A time-out without data ends the test as an error does; otherwise the loop could wait
        // forever on a stalled stream.
        if (r <= 0)
            return {};
        pending.insert(pending.end(), buf.begin(), buf.begin() + r);
        // Rounds down to whole frames. With frameSize 3, the first 7 words give n = 6 and leave 1;
        // the next 1000 make 1001, so n = 999 and 2 stay behind.
        unsigned n = unsigned(pending.size()) - unsigned(pending.size()) % frameSize;
        if (n == 0)
            continue;
        std::vector<double> out(n);
        unsigned size = n;
        // Only whole frames are ever erased, so pending always begins at a frame start, which the
        // conversion insists on. The size goes in as words offered and comes back as words
        // converted.
        if (Kesto_ProcessAdcData(m.hnd(), pending.data(), out.data(), &size, KESTO_PROC_VOLTS) != 0 ||
            size != n)
            return {};
        volts.insert(volts.end(), out.begin(), out.end());
        pending.erase(pending.begin(), pending.begin() + n);
    }
    // The last piece can run past the requested count; the surplus is dropped here although it has
    // already been taken from the stream.
    volts.resize(std::size_t(frameSize) * frames);
    return volts;
}

// Returns the first non-zero code. If the start fails, the ADC stream stays enabled, which
// wrongStates() relies on when it reads the mask.
int startAdc(Module &m)
{
    if (int err = Kesto_StreamsEnable(m.hnd(), KESTO_STREAM_ADC))
        return err;
    return Kesto_StreamsStart(m.hnd());
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the test of
// the same name, and init() runs again before each row, so a row starts from a newly loaded world.
class TestKestoApiStream : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void pacing_data();
    void pacing();
    void counterEndToEnd();
    void rangeConversion_data();
    void rangeConversion();
    void averagingAndWordFormat();
    void channelModes();
    void sineInput();
    void noiseAndAveraging_data();
    void noiseAndAveraging();
    void misalignedWordsAreRefused();
    void overflow();
    void wrongStates();
    void stopReleasesWaitingReceive();
    void closeReleasesWaitingReceive();
    void concurrentModules();
    void oneModuleTwoInterfaces();
};

void TestKestoApiStream::initTestCase()
{
    // QLocale objects built without arguments then follow the C locale, whatever the machine is
    // set to.
    QLocale::setDefault(QLocale::c());
}

void TestKestoApiStream::init()
{
    // Tests change channel signals, and overflow() loads a world of its own, so the basic one is
    // loaded again for each test and row.
    KestoTest::loadWorld(KestoTest::basicWorld());
    // Speed 0 is unpaced. Tests that need the clock set their own speed after this, before they
    // start the streams.
    KestoSim_SetSpeed(0);
}

void TestKestoApiStream::cleanupTestCase()
{
    KestoSim_SetSpeed(-1);
}

// Pacing is checked against the wall clock from both sides without assuming how
// fast this machine is: data never comes before its time, and data that is due
// is there. Both hold however late the test thread runs.
void TestKestoApiStream::pacing_data()
{
    // The factor by which simulated time runs faster than the wall clock; 0 switches pacing off.
    QTest::addColumn<double>("speed");
    QTest::newRow("real time") << 1.0;
    QTest::newRow("ten times faster") << 10.0;
    QTest::newRow("unpaced") << 0.0;
}

void TestKestoApiStream::pacing()
{
    QFETCH(double, speed);
    QCOMPARE(KestoSim_SetSpeed(speed), 0);
    Module m;
    QCOMPARE(m.open("N1"), 0);
    double rate = 0.0; // one channel: words per second
    // The rate is written back by configure(), and the limits below are computed from it, not from
    // the requested 100 kHz.
    QCOMPARE(m.configure({{0, 0, 0, 1}}, 100000.0, 0.0, &rate), 0);
    QVERIFY(rate > 0.0);
    std::vector<uint32_t> buf(1000);
    // Everything there now, in receiver-sized pieces.
    auto drain = [&] {
        // Reads without waiting until a piece comes back short. An error gives -1, which fails
        // both checks that use the result. Unpaced reads are always full and would never end this
        // loop, so the speed 0 case returns before calling it.
        unsigned n = 0;
        for (int r = 1000; r == 1000;) {
            r = Kesto_Recv(m.hnd(), buf.data(), 1000, 0);
            if (r < 0)
                return -1.0;
            n += unsigned(r);
        }
        return double(n);
    };
    // Started before the streams, the timer bounds the simulated time from above.
    QElapsedTimer sinceStart;
    sinceStart.start();
    QCOMPARE(startAdc(m), 0);
    if (speed == 0.0) {
        // Unpaced: a read without waiting always gets what it asks for.
        for (int i = 0; i < 100; ++i)
            QCOMPARE(Kesto_Recv(m.hnd(), buf.data(), 1000, 0), 1000);
        return;
    }
    // At a rate of 100 000 words per second this is 100 words per ms in real time and 1000 at ten
    // times the speed, which makes the pause below 200 ms or 20 ms.
    const double wordsPerMs = rate * speed / 1000.0;
    // Data that is due is there: after a pause of 20 000 words' time, at least that much.
    const int pauseMs = int(20000 / wordsPerMs);
    // Started after the streams, this timer bounds the simulated time from below, the opposite of
    // sinceStart.
    QElapsedTimer pause;
    pause.start();
    QTest::qSleep(pauseMs);
    // The clock is read before draining, so words that fall due during the drain can only add to
    // got. The actual pause counts, since a sleep may last longer than asked.
    const double due = double(pause.elapsed()) * wordsPerMs;
    double got = drain();
    // The lower bound leaves a slack of 1000 words, one receiver piece.
    QVERIFY2(got >= due - 1000, qPrintable(QString("%1 words after %2 words' time").arg(got).arg(due)));
    // A receiver thread's blocking reads wait for a second of data ...
    while (got < rate) {
        const int r = Kesto_Recv(m.hnd(), buf.data(), 1000, 1000);
        QVERIFY(r > 0);
        got += r;
    }
    // ... which, with whatever else is there now, is never ahead of its time.
    const double more = drain();
    QVERIFY(more >= 0.0);
    got += more;
    // Read after the last drain, so that the time the drain took is part of the allowance. Reading
    // it earlier could make words that arrived on time look early.
    const double allowed = double(sinceStart.nsecsElapsed()) / 1e6 * wordsPerMs;
    // The extra word covers the sample due at time zero: n full sample periods hold n + 1 sampling
    // instants.
    QVERIFY2(got <= allowed + 1, qPrintable(QString("%1 words within %2 words' time").arg(got).arg(allowed)));
}

void TestKestoApiStream::counterEndToEnd()
{
    Module m;
    QCOMPARE(m.open("N1"), 0);
    // Counter on channel 1 sampled twice per frame around a DC channel.
    QCOMPARE(m.configure({{0, 0, 0, 1}, {1, 0, 1, 1}, {0, 0, 5, 1}}, 2e6), 0);
    QCOMPARE(startAdc(m), 0);
    // The signed code turns negative at frame 32 768 and is back at 0 at frame 65 536, so both
    // edges lie within the run.
    const unsigned frames = 150000; // past one wrap of the 16-bit counter
    std::vector<double> v = receiveFrames(m, 3, frames);
    QCOMPARE(v.size(), std::size_t(3 * frames));
    for (unsigned f = 0; f < frames; ++f) {
        // The counter advances once per frame and is read as a signed 16-bit code: frame 40 000 is
        // expected as 40 000 - 65 536 = -25 536.
        const int expected = int(std::int16_t(std::uint16_t(f & 0xffff)));
        // Volts are turned back into codes with the full scale of each slot's own range, 10 V for
        // range 0 and 0.2 V for range 5. Both samples of a frame must give the same count.
        const int first = int(std::lround(v[3 * f] * KESTO_ADC_CODE_MAX / 10.0));
        const int again = int(std::lround(v[3 * f + 2] * KESTO_ADC_CODE_MAX / 0.2));
        if (first != expected || again != expected)
            QFAIL(qPrintable(
                QString("frame %1: %2 and %3 instead of %4").arg(f).arg(first).arg(again).arg(expected)));
        QVERIFY(std::fabs(v[3 * f + 1] - 0.5) < 1e-3);
    }
}

void TestKestoApiStream::rangeConversion_data()
{
    QTest::addColumn<unsigned>("range");
    QTest::addColumn<double>("input");
    QTest::addColumn<double>("expected");
    // Indexed by range number, so the order must match the module's ranges; rangeConversion()
    // repeats the same table.
    const double full[] = {10, 5, 2, 1, 0.5, 0.2};
    for (unsigned r = 0; r < 6; ++r) {
        QTest::newRow(qPrintable(QString("range %1 V, in range").arg(full[r])))
            << r << full[r] * 0.37 << full[r] * 0.37;
        QTest::newRow(qPrintable(QString("range %1 V, negative").arg(full[r])))
            << r << -full[r] * 0.9 << -full[r] * 0.9;
        QTest::newRow(qPrintable(QString("range %1 V, clipped").arg(full[r])))
            << r << full[r] * 1.5 << full[r];
        // The negative side has one code more than the positive, so clipping ends slightly beyond
        // full scale: -30 V in the 10 V range is expected as -10 * 32768 / 32767, about -10.0003
        // V.
        QTest::newRow(qPrintable(QString("range %1 V, clipped low").arg(full[r])))
            << r << -full[r] * 3 << -full[r] * 32768.0 / 32767.0;
    }
}

void TestKestoApiStream::rangeConversion()
{
    QFETCH(unsigned, range);
    QFETCH(double, input);
    QFETCH(double, expected);
    // Seventeen significant digits carry a double through text unchanged, so the simulator gets
    // the very input that the row expects.
    QCOMPARE(KestoSim_SetChannelSignal("N1", 4, qPrintable(QString("dc offset=%1").arg(input, 0, 'g', 17))),
             0);
    Module m;
    QCOMPARE(m.open("N1"), 0);
    QCOMPARE(m.configure({{4, 0, range, 1}}, 1e6), 0);
    QCOMPARE(startAdc(m), 0);
    std::vector<uint32_t> w = m.recvAll(64);
    std::vector<double> v(64);
    unsigned n = 64;
    QCOMPARE(Kesto_ProcessAdcData(m.hnd(), w.data(), v.data(), &n, KESTO_PROC_VOLTS), 0);
    QCOMPARE(n, 64u);
    // Not the step of the range but a share of the expected value. It is added to one code step of
    // the range: 3.7 V in the 10 V range may be off by (10 + 3.7) / KESTO_ADC_CODE_MAX. The tiny
    // constant absorbs rounding.
    const double lsb = std::abs(expected) / KESTO_ADC_CODE_MAX + 1e-12;
    const double full[] = {10, 5, 2, 1, 0.5, 0.2};
    for (double x : v)
        QVERIFY2(std::fabs(x - expected) <= full[range] / KESTO_ADC_CODE_MAX + lsb,
                 qPrintable(QString("%1 instead of %2").arg(x).arg(expected)));
    // Without the volts flag the values are ADC codes.
    n = 64;
    // The size is set again before each call because the function writes to it.
    QCOMPARE(Kesto_ProcessAdcData(m.hnd(), w.data(), v.data(), &n, 0), 0);
    QVERIFY(std::fabs(v[0] - expected / full[range] * KESTO_ADC_CODE_MAX) <= 1.0);
}

void TestKestoApiStream::averagingAndWordFormat()
{
    Module m;
    QCOMPARE(m.open("N1"), 0);
    // The rate is given after averaging: 8 conversions per word at 250 000 words per second keep
    // the converter at 2 MHz.
    QCOMPARE(m.configure({{1, 0, 1, 8}, {0, 0, 2, 8}}, 2e6 / 8), 0);
    QCOMPARE(startAdc(m), 0);
    std::vector<uint32_t> w = m.recvAll(4);
    // Word: sum of 8 codes of 0.5 V in the 5 V range, channel 2, range 1.
    QCOMPARE(w[0] >> 29, 1u);
    QCOMPARE((w[0] >> 24) & 0x1f, 1u);
    // The low 24 bits hold the signed sum. Shifting left drops the range and channel bits, and
    // shifting back as a signed number spreads bit 23 over the top, so negative sums come out
    // right.
    const std::int32_t sum = std::int32_t(w[0] << 8) >> 8;
    QVERIFY(std::abs(sum - std::lround(0.5 / 5.0 * KESTO_ADC_CODE_MAX * 8)) <= 1);
    // The counter averages to exactly its value.
    QCOMPARE((w[1] >> 24) & 0x1f, 0u);
    // Word 3 is the counter's second frame: count 1 summed 8 times gives 8. The next conversion
    // divides by 8 again, so it must return one exact code step of the 2 V range.
    QCOMPARE(std::int32_t(w[3] << 8) >> 8, 8);
    std::vector<double> v(4);
    unsigned n = 4;
    QCOMPARE(Kesto_ProcessAdcData(m.hnd(), w.data(), v.data(), &n, KESTO_PROC_VOLTS), 0);
    QCOMPARE(v[3], 1 * 2.0 / KESTO_ADC_CODE_MAX);
    // The sum of 8 codes resolves an eighth of a step, which is what the tolerance allows.
    QVERIFY(std::fabs(v[0] - 0.5) < 5.0 / KESTO_ADC_CODE_MAX / 8 + 1e-9);
}

void TestKestoApiStream::channelModes()
{
    QCOMPARE(KestoSim_SetChannelSignal("N1", 2, "dc offset=0.5"), 0);
    // Index 18 is the other input of the differential pair that starts at index 2, so the first
    // slot must read 0.5 - 0.2 = 0.3 V while the third reads this input alone.
    QCOMPARE(KestoSim_SetChannelSignal("N1", 18, "dc offset=0.2"), 0);
    QCOMPARE(KestoSim_SetChannelSignal("N1", 5, "sine amp=3 freq=50"), 0);
    Module m;
    QCOMPARE(m.open("N1"), 0);
    QCOMPARE(m.configure({{2, KESTO_CH_MODE_DIFF, 2, 1}, {5, KESTO_CH_MODE_ZERO, 5, 1}, {18, 0, 2, 1}}, 1e6),
             0);
    QCOMPARE(startAdc(m), 0);
    std::vector<double> v = receiveFrames(m, 3, 1000);
    QCOMPARE(v.size(), std::size_t(3000));
    // The largest magnitude is kept, not the mean, because a leaking sine would average out to
    // nearly nothing.
    double zeroMax = 0.0;
    for (unsigned f = 0; f < 1000; ++f) {
        QVERIFY(std::fabs(v[3 * f] - 0.3) < 2e-3);
        QVERIFY(std::fabs(v[3 * f + 2] - 0.2) < 2e-3);
        zeroMax = std::max(zeroMax, std::fabs(v[3 * f + 1]));
    }
    // Zero mode sees offset and noise only, not the 3 V sine on the input.
    QVERIFY2(zeroMax < 1e-3, qPrintable(QString::number(zeroMax)));
}

void TestKestoApiStream::sineInput()
{
    QCOMPARE(KestoSim_SetChannelSignal("N1", 7, "sine amp=1.5 freq=1000 offset=0.25 noise=1e-4 h2=-60"), 0);
    Module m;
    QCOMPARE(m.open("N1"), 0);
    QCOMPARE(m.configure({{7, 0, 1, 1}}, 100000.0), 0);
    QCOMPARE(startAdc(m), 0);
    // One second of data at 100 kHz holds exactly 1000 periods of 100 samples, which the crossing
    // count and the amplitudes below depend on.
    std::vector<double> v = receiveFrames(m, 1, 100000);
    QCOMPARE(v.size(), std::size_t(100000));
    double mean = 0.0, top = -10.0, bottom = 10.0;
    int crossings = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        mean += v[i];
        top = std::max(top, v[i]);
        bottom = std::min(bottom, v[i]);
        // Two crossings of the offset per period make 2000. Near the offset the sine moves about
        // 0.09 V per sample, far more than the noise, so noise may shift a crossing by a sample
        // but not add extra ones.
        if (i > 0 && (v[i - 1] - 0.25 < 0) != (v[i] - 0.25 < 0))
            ++crossings;
    }
    mean /= double(v.size());
    QVERIFY(std::fabs(mean - 0.25) < 1e-3);
    QVERIFY(std::fabs(top - 1.75) < 5e-3);
    QVERIFY(std::fabs(bottom + 1.25) < 5e-3);
    QVERIFY2(crossings >= 1998 && crossings <= 2002, qPrintable(QString::number(crossings)));
    // The fundamental and the second harmonic (-60 dBc) at their amplitudes.
    auto amplitudeAt = [&](double freq) {
        // Correlates the samples with a cosine and a sine, so the result does not depend on phase.
        // The frequencies asked for fit the record in whole periods, so the offset and the other
        // harmonics cancel out.
        double re = 0.0, im = 0.0;
        for (std::size_t i = 0; i < v.size(); ++i) {
            const double a = 6.283185307179586 * freq * double(i) / 100000.0;
            re += v[i] * std::cos(a);
            im += v[i] * std::sin(a);
        }
        return 2.0 * std::hypot(re, im) / double(v.size());
    };
    QVERIFY(std::fabs(amplitudeAt(1000.0) - 1.5) < 1e-3);
    // -60 dB is a factor of 1000: 1.5 V gives 1.5 mV.
    QVERIFY(std::fabs(amplitudeAt(2000.0) - 1.5e-3) < 1e-4);
    // No third harmonic was asked for, so only traces of noise and rounding may show here.
    QVERIFY(amplitudeAt(3000.0) < 2e-5);
}

void TestKestoApiStream::noiseAndAveraging_data()
{
    QTest::addColumn<unsigned>("avg");
    QTest::addColumn<double>("rms");
    QTest::newRow("no averaging") << 1u << 1e-3;
    // Averaging N independent samples divides the noise by the square root of N: 1 mV / 4 = 0.25
    // mV for 16.
    QTest::newRow("averaging 16") << 16u << 0.25e-3;
    QTest::newRow("averaging 128") << 128u << 1e-3 / std::sqrt(128.0);
}

void TestKestoApiStream::noiseAndAveraging()
{
    QFETCH(unsigned, avg);
    QFETCH(double, rms);
    QCOMPARE(KestoSim_SetChannelSignal("N1", 9, "noise rms=1e-3 offset=-0.1"), 0);
    Module m;
    QCOMPARE(m.open("N1"), 0);
    // Dividing the rate by the averaging factor keeps the converter at 2 MHz in each row. Range 4
    // is 0.5 V, which leaves ample room for -0.1 V plus noise, so clipping does not distort the
    // result.
    QCOMPARE(m.configure({{9, 0, 4, avg}}, 2e6 / avg), 0);
    QCOMPARE(startAdc(m), 0);
    std::vector<double> v = receiveFrames(m, 1, 50000);
    QCOMPARE(v.size(), std::size_t(50000));
    double mean = 0.0, square = 0.0;
    for (double x : v)
        mean += x;
    mean /= double(v.size());
    for (double x : v)
        square += (x - mean) * (x - mean);
    // The mean is removed first, otherwise the -0.1 V offset would swamp the 1 mV noise. Over 50
    // 000 values the measured rms scatters by about 0.3 %, well inside the 5 % limit.
    const double measured = std::sqrt(square / double(v.size()));
    QVERIFY(std::fabs(mean + 0.1) < 1e-4);
    QVERIFY2(std::fabs(measured / rms - 1.0) < 0.05, qPrintable(QString("%1 V rms").arg(measured)));
}

void TestKestoApiStream::misalignedWordsAreRefused()
{
    Module m;
    QCOMPARE(m.open("N1"), 0);
    QCOMPARE(m.configure({{0, 0, 0, 1}, {1, 0, 0, 1}}, 1e6), 0);
    QCOMPARE(startAdc(m), 0);
    // An odd count on purpose: it ends in the middle of the fifth frame, so the stream stands at a
    // channel 2 word afterwards.
    std::vector<uint32_t> w = m.recvAll(9);
    std::vector<double> v(9);
    unsigned n = 9;
    // Nine words hold four whole frames.
    QCOMPARE(Kesto_ProcessAdcData(m.hnd(), w.data(), v.data(), &n, KESTO_PROC_VOLTS), 0);
    QCOMPARE(n, 8u);
    // Starting one word late puts channel 2 where channel 1 belongs.
    n = 8;
    QCOMPARE(Kesto_ProcessAdcData(m.hnd(), w.data() + 1, v.data(), &n, KESTO_PROC_VOLTS),
             KESTO_ERR_DATA_FORMAT);
    // A long piece is converted in runs: a wrong word in a later run is found too.
    m.recvAll(1); // the rest of the frame begun above
    std::vector<uint32_t> many = m.recvAll(4000);
    std::vector<double> volts(many.size());
    n = unsigned(many.size());
    // Converting the untouched block first shows that it is aligned, so the refusal after the
    // change below comes from the single altered word.
    QCOMPARE(Kesto_ProcessAdcData(m.hnd(), many.data(), volts.data(), &n, KESTO_PROC_VOLTS), 0);
    QCOMPARE(n, 4000u);
    many[3001] ^= 1u << 24; // channel 2's word says channel 1
    QCOMPARE(Kesto_ProcessAdcData(m.hnd(), many.data(), volts.data(), &n, KESTO_PROC_VOLTS),
             KESTO_ERR_DATA_FORMAT);
    // A count of zero and a null input are both refused as parameters, before any question of
    // format.
    n = 0;
    QCOMPARE(Kesto_ProcessAdcData(m.hnd(), w.data(), v.data(), &n, KESTO_PROC_VOLTS),
             KESTO_ERR_INVALID_PARAMETER);
    n = 2;
    QCOMPARE(Kesto_ProcessAdcData(m.hnd(), nullptr, v.data(), &n, KESTO_PROC_VOLTS),
             KESTO_ERR_INVALID_PARAMETER);
}

void TestKestoApiStream::overflow()
{
    // The buffer holds a second of data, so that a reader that a loaded machine
    // holds up for a while still keeps up.
    KestoTest::loadWorld("[module Nuvik]\nserial = SMALL\nadc_buffer = 10000\nch1 = counter\n");
    // Real time is needed here, because unpaced data waits for the reader and could not overflow.
    QCOMPARE(KestoSim_SetSpeed(1), 0);
    Module m;
    QCOMPARE(m.open("SMALL"), 0);
    QCOMPARE(m.configure({{0, 0, 0, 1}}, 10000.0), 0);
    QCOMPARE(startAdc(m), 0);
    std::vector<uint32_t> buf(500);
    // Keeping up works.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(Kesto_Recv(m.hnd(), buf.data(), 500, 1000), 500);
    // Falling 1.5 s (15 000 words) behind a 10 000-word buffer loses data: reported, and kept reported.
    QTest::qSleep(1500);
    // The error replaces the data, and the second call shows that a read does not clear it; only
    // the restart below does.
    QCOMPARE(Kesto_Recv(m.hnd(), buf.data(), 500, 1000), KESTO_ERR_ADC_OVERFLOW);
    QCOMPARE(Kesto_Recv(m.hnd(), buf.data(), 500, 1000), KESTO_ERR_ADC_OVERFLOW);
    // A new start begins a clean stream.
    QCOMPARE(Kesto_StreamsStop(m.hnd()), 0);
    QCOMPARE(Kesto_StreamsStart(m.hnd()), 0);
    QCOMPARE(Kesto_Recv(m.hnd(), buf.data(), 500, 1000), 500);
    // The first word carries count 0, so the words left from before the overflow are gone and the
    // counter starts over.
    QCOMPARE(std::int32_t(buf[0] << 8) >> 8, 0);

    // Unpaced time never runs ahead of the reader.
    QCOMPARE(KestoSim_SetSpeed(0), 0);
    QCOMPARE(Kesto_StreamsStop(m.hnd()), 0);
    QCOMPARE(Kesto_StreamsStart(m.hnd()), 0);
    QTest::qSleep(50);
    QCOMPARE(Kesto_Recv(m.hnd(), buf.data(), 500, 1000), 500);
}

void TestKestoApiStream::wrongStates()
{
    Module m;
    std::vector<uint32_t> buf(16);
    // The module object already has a handle but has not been opened, which is an error of its
    // own, distinct from streams that do not run.
    QCOMPARE(Kesto_Recv(m.hnd(), buf.data(), 16, 0), KESTO_ERR_NOT_OPENED);
    QCOMPARE(m.open("N1"), 0);
    QCOMPARE(m.open("N1"), KESTO_ERR_ALREADY_OPENED);
    QCOMPARE(Kesto_Recv(m.hnd(), buf.data(), 16, 0), KESTO_ERR_STREAMS_NOT_RUNNING);
    // There is no plain "no" answer: a stopped module gives this error code, and 0 means that it
    // runs.
    QCOMPARE(Kesto_IsRunning(m.hnd()), KESTO_ERR_STREAMS_NOT_RUNNING);
    // Running without the ADC stream.
    QCOMPARE(Kesto_StreamsEnable(m.hnd(), KESTO_STREAM_DOUT), 0);
    // Output may start with nothing sent; the run then counts as running even though it has no ADC
    // data to receive.
    QCOMPARE(Kesto_StreamsStart(m.hnd()), 0);
    QCOMPARE(Kesto_IsRunning(m.hnd()), 0);
    QCOMPARE(Kesto_Recv(m.hnd(), buf.data(), 16, 0), KESTO_ERR_STREAM_NOT_ENABLED);
    QCOMPARE(Kesto_Recv(m.hnd(), buf.data(), 0, 0), KESTO_ERR_INVALID_PARAMETER);
    QCOMPARE(Kesto_Recv(m.hnd(), nullptr, 16, 0), KESTO_ERR_INVALID_PARAMETER);
    QCOMPARE(Kesto_StreamsStop(m.hnd()), 0);
    QCOMPARE(Kesto_StreamsEnable(m.hnd(), 0x2), KESTO_ERR_INVALID_PARAMETER);
    // No channels for the ADC stream.
    QCOMPARE(Kesto_SetLChannelCount(m.hnd(), 0), 0);
    QCOMPARE(Kesto_Configure(m.hnd(), 0), 0);
    QCOMPARE(startAdc(m), KESTO_ERR_NO_CHANNELS);
    unsigned mask = 0;
    QCOMPARE(Kesto_GetEnabledStreams(m.hnd(), &mask), 0);
    // Enabled streams outlive both a stop and a failed start: DOUT is left from the earlier run,
    // ADC from the start refused just above.
    QCOMPARE(mask, KESTO_STREAM_ADC | KESTO_STREAM_DOUT);
    QCOMPARE(Kesto_GetEnabledStreams(m.hnd(), nullptr), KESTO_ERR_INVALID_PARAMETER);
}

void TestKestoApiStream::stopReleasesWaitingReceive()
{
    QCOMPARE(KestoSim_SetSpeed(1), 0);
    Module m;
    QCOMPARE(m.open("N1"), 0);
    // At 1000 words per second the 100 000 words asked for would take 100 s, so only the stop or
    // the time-out can end the read.
    QCOMPARE(m.configure({{0, 0, 0, 1}}, 1000.0), 0);
    QCOMPARE(startAdc(m), 0);
    // Starts at a value that the check below rejects, so the test passes only if the receive
    // really returned 0.
    std::atomic<int> result{1};
    QElapsedTimer timer;
    timer.start();
    std::thread worker([&] {
        std::vector<uint32_t> buf(100000);
        result = Kesto_Recv(m.hnd(), buf.data(), 100000, 10000);
    });
    QTest::qSleep(100);
    QCOMPARE(Kesto_StreamsStop(m.hnd()), 0);
    worker.join();
    // Released long before its 10 s time-out, however loaded the machine.
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString("%1 ms").arg(timer.elapsed())));
    // About 100 words were due by then, yet a receive ended by a stop reports none.
    QCOMPARE(result.load(), 0);
}

void TestKestoApiStream::closeReleasesWaitingReceive()
{
    QCOMPARE(KestoSim_SetSpeed(1), 0);
    // A bare handle instead of Module, because the test itself frees it while the other thread is
    // still inside a receive.
    KestoHandle h = Kesto_Create();
    KestoDevRecord rec;
    QVERIFY(KestoTest::findRecord("N1", &rec));
    QCOMPARE(Kesto_OpenByDevRecord(h, &rec), 0);
    // Not configured first: the stream runs with the settings the module has after opening.
    QCOMPARE(Kesto_StreamsEnable(h, KESTO_STREAM_ADC), 0);
    QCOMPARE(Kesto_StreamsStart(h), 0);
    std::atomic<int> result{1};
    std::thread worker([&] {
        std::vector<uint32_t> buf(10000000);
        result = Kesto_Recv(h, buf.data(), unsigned(buf.size()), 10000);
    });
    QTest::qSleep(50);
    // Freed without a stop or close beforehand; this call alone has to end the streams and release
    // the receive.
    QCOMPARE(Kesto_Free(h), 0);
    worker.join();
    // The receive may end with 0 or with an error code, depending on how far the release had got,
    // but never with data.
    QVERIFY(result.load() <= 0);
    QCOMPARE(Kesto_IsRunning(h), KESTO_ERR_INVALID_HANDLE);
    QCOMPARE(Kesto_Free(h), KESTO_ERR_INVALID_HANDLE);
}

void TestKestoApiStream::concurrentModules()
{
    QCOMPARE(KestoSim_SetSpeed(20), 0);
    Module n, p;
    QCOMPARE(n.open("N1"), 0);
    QCOMPARE(p.open("P1"), 0);
    QCOMPARE(n.configure({{0, 0, 0, 1}}, 200000.0), 0);
    QCOMPARE(p.configure({{0, 0, 0, 1}, {1, 0, 0, 1}}, 400000.0), 0);
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::atomic<unsigned> counterErrors{0};
    // The counter check steps by frameSize from the start of each piece, so it needs pieces that
    // begin on a frame. With frame size 1 that holds even for short reads, and it is the only case
    // that turns the check on.
    auto receiver = [&](Module *m, unsigned frameSize, bool checkCounter) {
        std::vector<uint32_t> buf(4000);
        std::int32_t next = 0;
        bool first = true;
        while (!stop) {
            int r = Kesto_Recv(m->hnd(), buf.data(), 4000, 50);
            // The module is between a stop and a start. The counter begins again afterwards, so
            // the next word must not be compared with the last one.
            if (r == KESTO_ERR_STREAMS_NOT_RUNNING) {
                first = true;
                std::this_thread::yield();
                continue;
            }
            // Other errors count as failures, an overflow among them, so each receiver also has to
            // keep up at twenty times real time.
            if (r < 0) {
                ++failures;
                return;
            }
            for (int i = 0; checkCounter && i < r; i += int(frameSize)) {
                std::int32_t code = std::int32_t(buf[std::size_t(i)] << 8) >> 8;
                // The prediction wraps like the counter: after 32 767 comes 32 768, which as a
                // signed 16-bit value is -32 768.
                if (!first && code != std::int16_t(std::uint16_t(next)))
                    ++counterErrors;
                first = false;
                next = code + 1;
            }
        }
    };
    QCOMPARE(startAdc(n), 0);
    QCOMPARE(startAdc(p), 0);
    std::thread tn(receiver, &n, 1u, true);
    std::thread tp(receiver, &p, 2u, false);
    // Another thread restarts one module while both receive.
    for (int i = 0; i < 5; ++i) {
        QTest::qSleep(40);
        QCOMPARE(Kesto_StreamsStop(p.hnd()), 0);
        // Queries the other module from this thread while its receiver is reading, right after its
        // neighbour was stopped, to show that neither disturbs it.
        unsigned status = 0;
        QCOMPARE(Kesto_OutGetStatusFlags(n.hnd(), &status), 0);
        QCOMPARE(Kesto_IsRunning(n.hnd()), 0);
        QCOMPARE(Kesto_StreamsStart(p.hnd()), 0);
    }
    // Each receiver sees the flag after its current read, which waits 50 ms at most, so the joins
    // end soon.
    stop = true;
    tn.join();
    tp.join();
    QCOMPARE(failures.load(), 0);
    QCOMPARE(counterErrors.load(), 0u);
}

void TestKestoApiStream::oneModuleTwoInterfaces()
{
    KestoDevRecord usb, eth;
    QVERIFY(KestoTest::findRecord("N1", &usb));
    // The second record reaches the same module by its IP address, without a search.
    QCOMPARE(Nuvik_MakeDevRecordByIpAddr(&eth, 0x7f000901, 0, 5000), 0);
    KestoHandle a = Kesto_Create(), b = Kesto_Create();
    QCOMPARE(Kesto_OpenByDevRecord(a, &usb), 0);
    QCOMPARE(Kesto_OpenByDevRecord(b, &eth), 0);
    QCOMPARE(Kesto_StreamsEnable(a, KESTO_STREAM_ADC), 0);
    QCOMPARE(Kesto_StreamsStart(a), 0);
    // One physical module: the streams run for both handles.
    QCOMPARE(Kesto_IsRunning(b), 0);
    // Closing one handle leaves the streams running as long as the other still has the module
    // open.
    QCOMPARE(Kesto_Close(a), 0);
    QCOMPARE(Kesto_IsRunning(b), 0);
    QCOMPARE(Kesto_Close(b), 0);
    QCOMPARE(Kesto_Close(b), KESTO_ERR_NOT_OPENED);
    // Closing gives up the module but not the handle, so each handle still has to be freed once.
    QCOMPARE(Kesto_Free(a), 0);
    QCOMPARE(Kesto_Free(b), 0);
    Kesto_FreeDevRecordList(&usb, 1);
    Kesto_FreeDevRecordList(&eth, 1);
    // A freed handle is refused for opening too, whatever the record holds.
    QCOMPARE(Kesto_OpenByDevRecord(a, &usb), KESTO_ERR_INVALID_HANDLE);
}

// Supplies main() with a QCoreApplication and no GUI. The moc output has to be included below
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestKestoApiStream)
#include "tst_kestoapistream.moc"
