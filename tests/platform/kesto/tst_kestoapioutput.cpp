// Output side of the simulated modules: word packing, the bounded stream buffer and its
// underflow, cyclic output, loopbacks and single-value I/O.

#include "kestotestmodule.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

using KestoTest::Module;

namespace {

const char *outputWorld()
{
    return "[module Nuvik]\n"
           "serial = OUT\n"
           "out_buffer = 1000\n"
           "cycle_max = 4096\n"
           "ch31 = dac ch=1\n"
           "ch32 = dac ch=2\n"
           "[module Pevor]\n"
           "serial = NODAC\n"
           "flags = 0x402\n";
}

double dacVolts(uint32_t word)
{
    return double(std::int16_t(word & 0xffff)) * KESTO_DAC_MAX_VOLT / KESTO_DAC_CODE_MAX;
}

// Loopback channels 31 and 32 (physical 30 and 31) at 100 kHz frames.
int configureLoopback(Module &m, double outFreq)
{
    if (int err = m.configure({{30, 0, 0, 1}, {31, 0, 0, 1}}, 200000.0))
        return err;
    double f = outFreq;
    if (int err = Kesto_SetOutFreq(m.hnd(), &f))
        return err;
    return Kesto_Configure(m.hnd(), 0);
}

} // namespace

class TestKestoApiOutput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void prepareData();
    void prepareDataErrors();
    void boundedSend();
    void stopReleasesWaitingSend();
    void underflow();
    void streamedLoopback();
    void cyclicOutput();
    void cyclicLoadErrors();
    void asyncDac();
    void asyncDigitalLoopback();
    void asyncDacOnAnInputOnlyRun();
    void outputStreamRules();
};

void TestKestoApiOutput::initTestCase()
{
    QLocale::setDefault(QLocale::c());
}

void TestKestoApiOutput::init()
{
    KestoTest::loadWorld(outputWorld());
    KestoSim_SetSpeed(0);
}

void TestKestoApiOutput::cleanupTestCase()
{
    KestoSim_SetSpeed(-1);
}

void TestKestoApiOutput::prepareData()
{
    Module m;
    QCOMPARE(m.open("OUT"), 0);
    QCOMPARE(Kesto_StreamsEnable(m.hnd(), KESTO_STREAM_ALL_OUT), 0);
    const double d1[] = {1.0, -5.0, 6.0};
    const double d2[] = {0.0, 2.5, -7.0};
    const uint32_t dig[] = {0x1, 0xabcd, 0x12345};
    uint32_t words[9] = {};
    // Three points of both DACs and the digital lines make nine words.
    QCOMPARE(Kesto_PrepareData(m.hnd(), d1, d2, dig, 3, KESTO_PROC_VOLTS | KESTO_PROC_CALIBR, words), 9);
    QCOMPARE(words[0] >> 30, 0u);
    QCOMPARE(words[1] >> 30, 1u);
    QCOMPARE(words[2] >> 30, 2u);
    QVERIFY(std::fabs(dacVolts(words[0]) - 1.0) < 2e-4);
    QCOMPARE(dacVolts(words[3]), -5.0);
    QVERIFY(std::fabs(dacVolts(words[4]) - 2.5) < 2e-4);
    QCOMPARE(words[5] & 0xffff, 0xabcdu);
    // Values outside the range are clipped; digital values keep 16 lines.
    QCOMPARE(dacVolts(words[6]), 5.0);
    QCOMPARE(words[7] & 0xffff, 0x8000u);
    QCOMPARE(words[8] & 0xffff, 0x2345u);

    // With DAC 2 only, the DAC 1 and digital arrays may be missing.
    QCOMPARE(Kesto_StreamsDisable(m.hnd(), KESTO_STREAM_DAC1 | KESTO_STREAM_DOUT), 0);
    QCOMPARE(Kesto_PrepareData(m.hnd(), nullptr, d2, nullptr, 3, KESTO_PROC_VOLTS, words), 3);
    QCOMPARE(words[0] >> 30, 1u);
    // Without the volts flag the values are codes.
    const double codes[] = {100.0};
    QCOMPARE(Kesto_PrepareData(m.hnd(), nullptr, codes, nullptr, 1, 0, words), 1);
    QCOMPARE(words[0] & 0xffff, 100u);
}

void TestKestoApiOutput::prepareDataErrors()
{
    Module m;
    QCOMPARE(m.open("OUT"), 0);
    const double d[] = {0.0, std::numeric_limits<double>::quiet_NaN()};
    uint32_t words[4];
    QCOMPARE(Kesto_PrepareData(m.hnd(), d, d, nullptr, 1, KESTO_PROC_VOLTS, words),
             KESTO_ERR_STREAM_NOT_ENABLED);
    QCOMPARE(Kesto_StreamsEnable(m.hnd(), KESTO_STREAM_DAC1 | KESTO_STREAM_DOUT), 0);
    QCOMPARE(Kesto_PrepareData(m.hnd(), d, nullptr, nullptr, 1, KESTO_PROC_VOLTS, words),
             KESTO_ERR_INVALID_PARAMETER);
    QCOMPARE(Kesto_PrepareData(m.hnd(), d, d, nullptr, 0, KESTO_PROC_VOLTS, words),
             KESTO_ERR_INVALID_PARAMETER);
    const uint32_t dig[] = {0, 0};
    QCOMPARE(Kesto_PrepareData(m.hnd(), d, nullptr, dig, 2, KESTO_PROC_VOLTS, nullptr),
             KESTO_ERR_INVALID_PARAMETER);
    QCOMPARE(Kesto_PrepareData(m.hnd(), d, nullptr, dig, 2, KESTO_PROC_VOLTS, words), KESTO_ERR_DAC_VALUE);
}

void TestKestoApiOutput::boundedSend()
{
    QCOMPARE(KestoSim_SetSpeed(1), 0);
    Module m;
    QCOMPARE(m.open("OUT"), 0);
    double f = 10000.0;
    QCOMPARE(Kesto_SetOutFreq(m.hnd(), &f), 0);
    QCOMPARE(Kesto_Configure(m.hnd(), 0), 0);
    std::vector<uint32_t> block(3000, 0);
    QCOMPARE(Kesto_Send(m.hnd(), block.data(), 3000, 0), KESTO_ERR_STREAM_NOT_ENABLED);
    QCOMPARE(Kesto_StreamsEnable(m.hnd(), KESTO_STREAM_DAC1), 0);
    // A 1000-word buffer takes only part of the block.
    QCOMPARE(Kesto_Send(m.hnd(), block.data(), 3000, 0), 1000);
    // Stopped, the buffer does not drain: the time-out passes with nothing taken.
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(Kesto_Send(m.hnd(), block.data(), 10, 100), 0);
    QVERIFY(timer.elapsed() >= 90);
    // Running at 10 000 points per second, 1000 words take about 100 ms: never
    // less, and well within the time-out.
    QCOMPARE(Kesto_StreamsStart(m.hnd()), 0);
    timer.restart();
    QCOMPARE(Kesto_Send(m.hnd(), block.data(), 1000, 2000), 1000);
    QVERIFY2(timer.elapsed() >= 80, qPrintable(QString::number(timer.elapsed())));
    // A time-out shorter than the drain gives a part.
    int part = Kesto_Send(m.hnd(), block.data(), 3000, 50);
    QVERIFY2(part > 0 && part < 3000, qPrintable(QString::number(part)));
}

void TestKestoApiOutput::stopReleasesWaitingSend()
{
    QCOMPARE(KestoSim_SetSpeed(1), 0);
    Module m;
    QCOMPARE(m.open("OUT"), 0);
    double f = 1000.0;
    QCOMPARE(Kesto_SetOutFreq(m.hnd(), &f), 0);
    QCOMPARE(Kesto_Configure(m.hnd(), 0), 0);
    QCOMPARE(Kesto_StreamsEnable(m.hnd(), KESTO_STREAM_DAC1), 0);
    std::vector<uint32_t> block(5000, 0);
    QCOMPARE(Kesto_Send(m.hnd(), block.data(), 1000, 0), 1000);
    QCOMPARE(Kesto_StreamsStart(m.hnd()), 0);
    // The output thread waits for room that comes at 1000 words per second ...
    std::atomic<int> result{-1000};
    QElapsedTimer timer;
    timer.start();
    std::thread worker([&] { result = Kesto_Send(m.hnd(), block.data(), 5000, 10000); });
    QTest::qSleep(100);
    // ... until another thread stops the module.
    QCOMPARE(Kesto_StreamsStop(m.hnd()), 0);
    worker.join();
    // Released long before its 10 s time-out, however loaded the machine.
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString("%1 ms").arg(timer.elapsed())));
    QVERIFY2(result.load() >= 0 && result.load() < 5000, qPrintable(QString::number(result.load())));
}

void TestKestoApiOutput::underflow()
{
    Module m;
    QCOMPARE(m.open("OUT"), 0);
    QCOMPARE(configureLoopback(m, 100000.0), 0);
    QCOMPARE(Kesto_StreamsEnable(m.hnd(), KESTO_STREAM_ADC | KESTO_STREAM_DAC1), 0);
    std::vector<uint32_t> block(500, 0);
    QCOMPARE(Kesto_Send(m.hnd(), block.data(), 500, 0), 500);
    QCOMPARE(Kesto_StreamsStart(m.hnd()), 0);
    unsigned status = 0;
    QCOMPARE(Kesto_OutGetStatusFlags(m.hnd(), &status), 0);
    QCOMPARE(status, KESTO_OUT_STATUS_RUNNING);
    // 400 frames at 100 kHz use 400 of the 500 points: no underflow yet.
    m.recvAll(800);
    QCOMPARE(Kesto_OutGetStatusFlags(m.hnd(), &status), 0);
    QCOMPARE(status, KESTO_OUT_STATUS_RUNNING);
    // 200 frames more run the buffer empty while streaming.
    m.recvAll(400);
    QCOMPARE(Kesto_OutGetStatusFlags(m.hnd(), &status), 0);
    QCOMPARE(status, KESTO_OUT_STATUS_RUNNING | KESTO_OUT_STATUS_UNDERFLOW);
    // Reading clears the bit.
    QCOMPARE(Kesto_OutGetStatusFlags(m.hnd(), &status), 0);
    QCOMPARE(status, KESTO_OUT_STATUS_RUNNING);
    QCOMPARE(Kesto_OutGetStatusFlags(m.hnd(), nullptr), KESTO_ERR_INVALID_PARAMETER);
}

void TestKestoApiOutput::streamedLoopback()
{
    Module m;
    QCOMPARE(m.open("OUT"), 0);
    QCOMPARE(configureLoopback(m, 100000.0), 0);
    QCOMPARE(Kesto_StreamsEnable(m.hnd(), KESTO_STREAM_ADC | KESTO_STREAM_DAC1 | KESTO_STREAM_DAC2), 0);
    // A ramp on DAC 1 and its negative on DAC 2, longer than the module buffer.
    const unsigned points = 2000;
    std::vector<double> d1(points), d2(points);
    for (unsigned i = 0; i < points; ++i) {
        d1[i] = -4.0 + 8.0 * i / points;
        d2[i] = -d1[i];
    }
    std::vector<uint32_t> words(2 * points);
    QCOMPARE(
        Kesto_PrepareData(m.hnd(), d1.data(), d2.data(), nullptr, points, KESTO_PROC_VOLTS, words.data()),
        int(2 * points));
    QCOMPARE(Kesto_Send(m.hnd(), words.data(), 2 * points, 0), 1000);
    QCOMPARE(Kesto_StreamsStart(m.hnd()), 0);
    // Unpaced, a send waits for room as the module plays.
    QCOMPARE(Kesto_Send(m.hnd(), words.data() + 1000, 2 * points - 1000, 1000), int(2 * points - 1000));
    std::vector<uint32_t> adc = m.recvAll(2 * 1900);
    std::vector<double> v(adc.size());
    unsigned n = unsigned(adc.size());
    QCOMPARE(Kesto_ProcessAdcData(m.hnd(), adc.data(), v.data(), &n, KESTO_PROC_VOLTS), 0);
    // Output and ADC frames run at the same rate: frame f sees point f - 1 (point f starts with it).
    for (unsigned f = 2; f < 1900; ++f) {
        QVERIFY2(std::fabs(v[2 * f] - d1[f - 1]) < 2e-3,
                 qPrintable(QString("frame %1: %2").arg(f).arg(v[2 * f])));
        QVERIFY(std::fabs(v[2 * f + 1] - d2[f - 1]) < 2e-3);
    }
}

void TestKestoApiOutput::cyclicOutput()
{
    Module m;
    QCOMPARE(m.open("OUT"), 0);
    QCOMPARE(configureLoopback(m, 100000.0), 0);
    QCOMPARE(Kesto_StreamsEnable(m.hnd(), KESTO_STREAM_ADC | KESTO_STREAM_DAC1 | KESTO_STREAM_DAC2), 0);
    const unsigned points = 100;
    std::vector<double> d1(points), d2(points, 1.5);
    for (unsigned i = 0; i < points; ++i)
        d1[i] = 3.0 * std::sin(6.283185307179586 * i / points);
    std::vector<uint32_t> words(2 * points);
    QCOMPARE(
        Kesto_PrepareData(m.hnd(), d1.data(), d2.data(), nullptr, points, KESTO_PROC_VOLTS, words.data()),
        int(2 * points));
    QCOMPARE(Kesto_OutCycleLoadStart(m.hnd(), 2 * points), 0);
    // The cycle arrives in two sends; the buffer limit does not apply to cycle memory.
    QCOMPARE(Kesto_Send(m.hnd(), words.data(), 150, 0), 150);
    QCOMPARE(Kesto_Send(m.hnd(), words.data() + 150, 50, 0), 50);
    QCOMPARE(Kesto_OutCycleSetup(m.hnd(), KESTO_CYCLE_SETUP_ON_START), 0);
    unsigned status = 0;
    QCOMPARE(Kesto_OutGetStatusFlags(m.hnd(), &status), 0);
    QCOMPARE(status, KESTO_OUT_STATUS_CYCLE);
    QCOMPARE(Kesto_StreamsStart(m.hnd()), 0);
    std::vector<uint32_t> adc = m.recvAll(2 * 1000);
    std::vector<double> v(adc.size());
    unsigned n = unsigned(adc.size());
    QCOMPARE(Kesto_ProcessAdcData(m.hnd(), adc.data(), v.data(), &n, KESTO_PROC_VOLTS), 0);
    // Ten repetitions without a seam and without underflow.
    for (unsigned f = 2; f < 1000; ++f) {
        QVERIFY(std::fabs(v[2 * f] - d1[(f - 1) % points]) < 2e-3);
        QVERIFY(std::fabs(v[2 * f + 1] - 1.5) < 2e-3);
    }
    QCOMPARE(Kesto_OutGetStatusFlags(m.hnd(), &status), 0);
    QCOMPARE(status, KESTO_OUT_STATUS_RUNNING | KESTO_OUT_STATUS_CYCLE);
    // Stopping the cycle ends output while the ADC goes on; the outputs hold.
    QCOMPARE(Kesto_OutCycleStop(m.hnd(), 1000), 0);
    QCOMPARE(Kesto_OutGetStatusFlags(m.hnd(), &status), 0);
    QCOMPARE(status, 0u);
    QCOMPARE(Kesto_IsRunning(m.hnd()), 0);
    double held1 = 0, held2 = 0;
    QCOMPARE(KestoSim_GetOutputs("OUT", &held1, &held2, nullptr), 0);
    m.recvAll(2 * 100);
    double later1 = 0;
    QCOMPARE(KestoSim_GetOutputs("OUT", &later1, nullptr, nullptr), 0);
    QCOMPARE(later1, held1);
    QVERIFY(std::fabs(held2 - 1.5) < 2e-4);

    // A new cycle loaded while the ADC runs replaces the output at once (flags 0).
    std::vector<double> flat(points, -2.0);
    QCOMPARE(
        Kesto_PrepareData(m.hnd(), flat.data(), flat.data(), nullptr, points, KESTO_PROC_VOLTS, words.data()),
        int(2 * points));
    QCOMPARE(Kesto_OutCycleLoadStart(m.hnd(), 2 * points), 0);
    QCOMPARE(Kesto_Send(m.hnd(), words.data(), 2 * points, 0), int(2 * points));
    QCOMPARE(Kesto_OutCycleSetup(m.hnd(), 0), 0);
    adc = m.recvAll(2 * 10);
    n = unsigned(adc.size());
    QCOMPARE(Kesto_ProcessAdcData(m.hnd(), adc.data(), v.data(), &n, KESTO_PROC_VOLTS), 0);
    QVERIFY(std::fabs(v[18] + 2.0) < 2e-3);
}

void TestKestoApiOutput::cyclicLoadErrors()
{
    Module m;
    QCOMPARE(m.open("OUT"), 0);
    QCOMPARE(Kesto_OutCycleLoadStart(m.hnd(), 100), KESTO_ERR_STREAM_NOT_ENABLED);
    QCOMPARE(Kesto_StreamsEnable(m.hnd(), KESTO_STREAM_DAC1 | KESTO_STREAM_DAC2), 0);
    QCOMPARE(Kesto_OutCycleLoadStart(m.hnd(), 0), KESTO_ERR_INVALID_PARAMETER);
    QCOMPARE(Kesto_OutCycleLoadStart(m.hnd(), 101), KESTO_ERR_CYCLE_SIZE);  // not whole points
    QCOMPARE(Kesto_OutCycleLoadStart(m.hnd(), 4098), KESTO_ERR_CYCLE_SIZE); // above the memory
    QCOMPARE(Kesto_OutCycleSetup(m.hnd(), KESTO_CYCLE_SETUP_ON_START), KESTO_ERR_CYCLE_STATE);
    QCOMPARE(Kesto_OutCycleLoadStart(m.hnd(), 4), 0);
    std::vector<uint32_t> words(6, 0);
    QCOMPARE(Kesto_Send(m.hnd(), words.data(), 2, 0), 2);
    QCOMPARE(Kesto_OutCycleSetup(m.hnd(), KESTO_CYCLE_SETUP_ON_START), KESTO_ERR_CYCLE_STATE);
    QCOMPARE(Kesto_Send(m.hnd(), words.data(), 6, 0), 2);
    QCOMPARE(Kesto_Send(m.hnd(), words.data(), 1, 0), KESTO_ERR_CYCLE_SIZE);
    QCOMPARE(Kesto_OutCycleSetup(m.hnd(), KESTO_CYCLE_SETUP_ON_START), 0);
}

void TestKestoApiOutput::asyncDac()
{
    Module m, nodac;
    QCOMPARE(m.open("OUT"), 0);
    QCOMPARE(nodac.open("NODAC"), 0);
    QCOMPARE(Kesto_AsyncOutDac(nodac.hnd(), 0, 1.0, 3), KESTO_ERR_NOT_SUPPORTED);
    QCOMPARE(Kesto_StreamsEnable(nodac.hnd(), KESTO_STREAM_DAC1), KESTO_ERR_NOT_SUPPORTED);
    QCOMPARE(Kesto_AsyncOutDac(m.hnd(), 2, 1.0, 3), KESTO_ERR_INVALID_CHANNEL);
    QCOMPARE(Kesto_AsyncOutDac(m.hnd(), 0, 5.5, 3), KESTO_ERR_DAC_VALUE);
    QCOMPARE(Kesto_AsyncOutDac(m.hnd(), 0, std::numeric_limits<double>::infinity(), 3), KESTO_ERR_DAC_VALUE);
    QCOMPARE(Kesto_AsyncOutDac(m.hnd(), 0, 1.25, 3), 0);
    QCOMPARE(Kesto_AsyncOutDac(m.hnd(), 1, -5.0, 3), 0);
    double d1 = 0, d2 = 0;
    QCOMPARE(KestoSim_GetOutputs("OUT", &d1, &d2, nullptr), 0);
    QVERIFY(std::fabs(d1 - 1.25) < 1e-4);
    QCOMPARE(d2, -5.0);
    // The looped-back ADC channels see the held values.
    QCOMPARE(configureLoopback(m, 100000.0), 0);
    QCOMPARE(Kesto_StreamsEnable(m.hnd(), KESTO_STREAM_ADC | KESTO_STREAM_DAC2), 0);
    std::vector<uint32_t> filler(100, 0);
    QCOMPARE(Kesto_Send(m.hnd(), filler.data(), 100, 0), 100);
    QCOMPARE(Kesto_StreamsStart(m.hnd()), 0);
    std::vector<uint32_t> adc = m.recvAll(2);
    double v[2];
    unsigned n = 2;
    QCOMPARE(Kesto_ProcessAdcData(m.hnd(), adc.data(), v, &n, KESTO_PROC_VOLTS), 0);
    QVERIFY(std::fabs(v[0] - 1.25) < 1e-3);
    // A DAC that streams takes no single values; the other one does.
    QCOMPARE(Kesto_AsyncOutDac(m.hnd(), 1, 1.0, 3), KESTO_ERR_STREAMS_RUNNING);
    QCOMPARE(Kesto_AsyncOutDac(m.hnd(), 0, 1.0, 3), 0);
}

void TestKestoApiOutput::asyncDigitalLoopback()
{
    Module m;
    QCOMPARE(m.open("OUT"), 0);
    unsigned in = 0xffffffff;
    QCOMPARE(Kesto_AsyncOutDig(m.hnd(), 0x5, 0), 0);
    QCOMPARE(Kesto_AsyncInDig(m.hnd(), &in), 0);
    QCOMPARE(in, 0x5u);
    // Lines whose mask bit is set keep their state.
    QCOMPARE(Kesto_AsyncOutDig(m.hnd(), 0xfff8, 0xfffd), 0);
    QCOMPARE(Kesto_AsyncInDig(m.hnd(), &in), 0);
    QCOMPARE(in, 0x5u);
    QCOMPARE(Kesto_AsyncOutDig(m.hnd(), 0x2, 0xfffd), 0);
    QCOMPARE(Kesto_AsyncInDig(m.hnd(), &in), 0);
    QCOMPARE(in, 0x7u);
    // DI_SYN1 and DI_SYN2 read high with their pull-ups on.
    QCOMPARE(Kesto_SetDigInPullup(m.hnd(), KESTO_PULLUP_SYN1 | KESTO_PULLUP_SYN2), 0);
    QCOMPARE(Kesto_Configure(m.hnd(), 0), 0);
    QCOMPARE(Kesto_AsyncInDig(m.hnd(), &in), 0);
    QCOMPARE(in, 0x30007u);
    QCOMPARE(Kesto_AsyncInDig(m.hnd(), nullptr), KESTO_ERR_INVALID_PARAMETER);
    // Streamed digital outputs reach the inputs too.
    QCOMPARE(Kesto_StreamsEnable(m.hnd(), KESTO_STREAM_DOUT), 0);
    QCOMPARE(Kesto_AsyncOutDig(m.hnd(), 0, 0), 0);
    const uint32_t dig[] = {0x1234, 0x1234};
    uint32_t words[2];
    QCOMPARE(Kesto_PrepareData(m.hnd(), nullptr, nullptr, dig, 2, 0, words), 2);
    QCOMPARE(Kesto_Send(m.hnd(), words, 2, 0), 2);
    QCOMPARE(KestoSim_SetSpeed(1), 0);
    QCOMPARE(Kesto_StreamsStart(m.hnd()), 0);
    QCOMPARE(Kesto_AsyncOutDig(m.hnd(), 0, 0), KESTO_ERR_STREAMS_RUNNING);
    QTest::qSleep(5);
    QCOMPARE(Kesto_AsyncInDig(m.hnd(), &in), 0);
    QCOMPARE(in & 0xffff, 0x1234u);
}

// The one-shot DAC value is what a later run with only the ADC sees on the loopback channel.
void TestKestoApiOutput::asyncDacOnAnInputOnlyRun()
{
    Module m;
    QCOMPARE(m.open("OUT"), 0);
    QCOMPARE(Kesto_AsyncOutDac(m.hnd(), 0, 1.5, KESTO_PROC_VOLTS), 0);
    QCOMPARE(configureLoopback(m, 100000.0), 0);
    QCOMPARE(Kesto_StreamsEnable(m.hnd(), KESTO_STREAM_ADC), 0);
    QCOMPARE(Kesto_StreamsStart(m.hnd()), 0);
    std::vector<uint32_t> adc = m.recvAll(2 * 50);
    std::vector<double> v(adc.size());
    unsigned n = unsigned(adc.size());
    QCOMPARE(Kesto_ProcessAdcData(m.hnd(), adc.data(), v.data(), &n, KESTO_PROC_VOLTS), 0);
    for (unsigned f = 0; f < n / 2; ++f) {
        QVERIFY(std::fabs(v[2 * f] - 1.5) < 1e-3);
        QVERIFY(std::fabs(v[2 * f + 1]) < 1e-3);
    }
}

void TestKestoApiOutput::outputStreamRules()
{
    Module m;
    QCOMPARE(m.open("OUT"), 0);
    QCOMPARE(Kesto_StreamsEnable(m.hnd(), KESTO_STREAM_DAC1), 0);
    QCOMPARE(Kesto_StreamsStart(m.hnd()), 0);
    // The set of output streams is fixed while output runs.
    QCOMPARE(Kesto_StreamsEnable(m.hnd(), KESTO_STREAM_DAC2), KESTO_ERR_STREAMS_RUNNING);
    QCOMPARE(Kesto_StreamsDisable(m.hnd(), KESTO_STREAM_DAC1), KESTO_ERR_STREAMS_RUNNING);
    // The ADC joins a running module.
    QCOMPARE(Kesto_StreamsEnable(m.hnd(), KESTO_STREAM_ADC), 0);
    std::vector<uint32_t> buf(10);
    QCOMPARE(Kesto_Recv(m.hnd(), buf.data(), 10, 1000), 10);
    QCOMPARE(Kesto_StreamsStop(m.hnd()), 0);
    QCOMPARE(Kesto_StreamsStop(m.hnd()), 0);
    QCOMPARE(Kesto_StreamsDisable(m.hnd(), KESTO_STREAM_DAC1), 0);
}

QTEST_GUILESS_MAIN(TestKestoApiOutput)
#include "tst_kestoapioutput.moc"
