// Rate calculators, configuration checks and error texts of the module API.

#include "kestotestmodule.h"

#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <functional>
#include <limits>

using KestoTest::Module;

namespace {

// One call on a freshly opened module and the status it must return. A lambda may prepare the
// module first, but only the result of its last call is compared.
struct SetterCase
{
    const char *name;
    const char *serial;
    std::function<int(KestoHandle)> call;
    int expected;
};

// At namespace scope, so that the lambdas below can use it without a capture.
const double notANumber = std::numeric_limits<double>::quiet_NaN();

const std::vector<SetterCase> &setterCases()
{
    // Built once on first use, so the indexes handed out by setters_data() point at the same cases
    // in setters().
    static const std::vector<SetterCase> cases = {
        {"logical channel 128", "N1", [](KestoHandle h) { return Kesto_SetLChannel(h, 128, 0, 0, 0, 1); },
         KESTO_ERR_INVALID_CHANNEL},
        {"physical channel 32", "N1", [](KestoHandle h) { return Kesto_SetLChannel(h, 0, 32, 0, 0, 1); },
         KESTO_ERR_INVALID_CHANNEL},
        {"mode 3", "N1", [](KestoHandle h) { return Kesto_SetLChannel(h, 0, 0, 3, 0, 1); },
         KESTO_ERR_INVALID_CH_MODE},
        {"differential on channel 17", "N1",
         [](KestoHandle h) { return Kesto_SetLChannel(h, 0, 16, 1, 0, 1); }, KESTO_ERR_INVALID_CH_MODE},
        {"differential on channel 16", "N1",
         [](KestoHandle h) { return Kesto_SetLChannel(h, 0, 15, 1, 0, 1); }, 0},
        {"range 6", "N1", [](KestoHandle h) { return Kesto_SetLChannel(h, 0, 0, 0, 6, 1); },
         KESTO_ERR_INVALID_RANGE},
        {"averaging 129", "N1", [](KestoHandle h) { return Kesto_SetLChannel(h, 0, 0, 0, 0, 129); },
         KESTO_ERR_INVALID_AVG},
        {"averaging 0", "N1", [](KestoHandle h) { return Kesto_SetLChannel(h, 0, 0, 0, 0, 0); }, 0},
        {"channel count 129", "N1", [](KestoHandle h) { return Kesto_SetLChannelCount(h, 129); },
         KESTO_ERR_INVALID_LCH_COUNT},
        {"channel count 0", "N1", [](KestoHandle h) { return Kesto_SetLChannelCount(h, 0); }, 0},
        {"sync mode 4", "N1", [](KestoHandle h) { return Kesto_SetSyncMode(h, 4); },
         KESTO_ERR_INVALID_SYNC_MODE},
        {"sync mode 7", "N1", [](KestoHandle h) { return Kesto_SetSyncMode(h, 7); }, 0},
        {"sync start mode 8", "N1", [](KestoHandle h) { return Kesto_SetSyncStartMode(h, 8); },
         KESTO_ERR_INVALID_SYNC_MODE},
        {"reference 1.8 MHz", "N1", [](KestoHandle h) { return Kesto_SetRefFreq(h, 1800000); },
         KESTO_ERR_INVALID_REF_FREQ},
        {"reference 1.5 MHz", "N1", [](KestoHandle h) { return Kesto_SetRefFreq(h, 1500000); }, 0},
        {"external reference above 1.5 MHz", "N1",
         [](KestoHandle h) { return Kesto_SetExtRefFreqValue(h, 1500001); }, KESTO_ERR_INVALID_EXT_REF_FREQ},
        {"external reference negative", "N1", [](KestoHandle h) { return Kesto_SetExtRefFreqValue(h, -1); },
         KESTO_ERR_INVALID_EXT_REF_FREQ},
        {"external reference NaN", "N1",
         [](KestoHandle h) { return Kesto_SetExtRefFreqValue(h, notANumber); },
         KESTO_ERR_INVALID_EXT_REF_FREQ},
        {"external reference 1.5 MHz", "N1",
         [](KestoHandle h) { return Kesto_SetExtRefFreqValue(h, 1500000); }, 0},
        {"ADC rate pointer null", "N1", [](KestoHandle h) { return Kesto_SetAdcFreq(h, nullptr, nullptr); },
         KESTO_ERR_INVALID_PARAMETER},
        {"ADC rate 0", "N1",
         [](KestoHandle h) {
             // The rate is passed by pointer and may be overwritten with the achieved one, so each
             // case needs a variable of its own.
             double f = 0;
             return Kesto_SetAdcFreq(h, &f, nullptr);
         },
         KESTO_ERR_INVALID_ADC_FREQ},
        {"ADC rate above reference over averaging", "N1",
         [](KestoHandle h) {
             // Averaging 4 lowers the highest ADC rate to 2 MHz / 4 = 500 kHz, so 1 MHz is refused
             // although it is fine without averaging.
             Kesto_SetLChannel(h, 0, 0, 0, 0, 4);
             double f = 1e6;
             return Kesto_SetAdcFreq(h, &f, nullptr);
         },
         KESTO_ERR_INVALID_ADC_FREQ},
        {"ADC rate at reference over averaging", "N1",
         [](KestoHandle h) {
             Kesto_SetLChannel(h, 0, 0, 0, 0, 4);
             // Exactly 2 MHz / 4: the limit itself is still allowed.
             double f = 5e5;
             return Kesto_SetAdcFreq(h, &f, nullptr);
         },
         0},
        {"pull-up bit 0x40", "N1", [](KestoHandle h) { return Kesto_SetDigInPullup(h, 0x40); },
         KESTO_ERR_INVALID_PARAMETER},
        {"pull-ups on Nuvik", "N1", [](KestoHandle h) { return Kesto_SetDigInPullup(h, 0x3f); }, 0},
        {"pull-ups on Pevor", "P1", [](KestoHandle h) { return Kesto_SetDigInPullup(h, 0x3); },
         KESTO_ERR_NOT_SUPPORTED},
        {"output rate 0", "N1",
         [](KestoHandle h) {
             double f = 0;
             return Kesto_SetOutFreq(h, &f);
         },
         KESTO_ERR_INVALID_OUT_FREQ},
        {"output rate 1.5 MHz", "N1",
         [](KestoHandle h) {
             // The setter refuses a rate above 1 MHz, whereas Kesto_CalcOutFreq brings such a
             // request down to 1 MHz, as the row "out above the maximum" shows.
             double f = 1.5e6;
             return Kesto_SetOutFreq(h, &f);
         },
         KESTO_ERR_INVALID_OUT_FREQ},
        {"output rate pointer null", "N1", [](KestoHandle h) { return Kesto_SetOutFreq(h, nullptr); },
         KESTO_ERR_INVALID_PARAMETER},
        {"processor mode without firmware", "N1", [](KestoHandle h) { return Kesto_SetMode(h, 1); },
         KESTO_ERR_FIRMWARE_NOT_LOADED},
        {"mode 2", "N1", [](KestoHandle h) { return Kesto_SetMode(h, 2); }, KESTO_ERR_INVALID_PARAMETER},
        {"firmware file missing", "N1",
         [](KestoHandle h) { return Kesto_BfLoadFirmware(h, "/nonexistent/dir/firmware.ldr"); },
         KESTO_ERR_FIRMWARE_FILE},
        {"firmware file name null", "N1", [](KestoHandle h) { return Kesto_BfLoadFirmware(h, nullptr); },
         KESTO_ERR_INVALID_PARAMETER},
    };
    return cases;
}

} // namespace

// The tests share one simulated world, loaded in initTestCase(). A test that loads another has to
// put the basic one back at its end, because the others open N1 or P1 from it.
class TestKestoApiConfig : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void calcAdcFreq_data();
    void calcAdcFreq();
    void calcAdcFreqErrors();
    void calcDinOutFreq_data();
    void calcDinOutFreq();
    void setters_data();
    void setters();
    void achievedRatesComeBack();
    void configureChecksTheWhole();
    void configureWhileRunning();
    void outputRateWithoutFeature();
    void signalProcessorFirmware();
    void errorTexts();
};

void TestKestoApiConfig::initTestCase()
{
    QLocale::setDefault(QLocale::c());
    KestoTest::loadWorld(KestoTest::basicWorld());
}

// Requests and the rates they must turn into. An achieved rate is the reference over a whole
// divider, the quotient being rounded to the nearest; a channel rate of 0 asks for the highest
// frame rate.
void TestKestoApiConfig::calcAdcFreq_data()
{
    QTest::addColumn<double>("ref");
    QTest::addColumn<unsigned>("channels");
    QTest::addColumn<double>("adc");
    QTest::addColumn<double>("ch");
    QTest::addColumn<double>("adcAchieved");
    QTest::addColumn<double>("chAchieved");

    QTest::newRow("full rate, one channel") << 2e6 << 1u << 2e6 << 0.0 << 2e6 << 2e6;
    QTest::newRow("four channels, highest frame rate") << 2e6 << 4u << 1e6 << 0.0 << 1e6 << 250000.0;
    // 2 MHz / 300 kHz is 6.67, which rounds to divider 7 and gives about 285714 Hz.
    QTest::newRow("nearest divider below") << 2e6 << 1u << 300000.0 << 0.0 << 2e6 / 7 << 2e6 / 7;
    // 1.5 rounds up to divider 2, giving 750 kHz, and three channels share that at 250 kHz each.
    QTest::newRow("1.5 MHz reference") << 1.5e6 << 3u << 1e6 << 0.0 << 750000.0 << 250000.0;
    // Two channels at 1 MHz could repeat at 500 kHz. A delay stretches the frame to 2000 reference
    // periods, which is exactly 1 kHz.
    QTest::newRow("frame delay gives exact channel rate") << 2e6 << 2u << 1e6 << 1000.0 << 1e6 << 1000.0;
    QTest::newRow("channel rate above the highest") << 2e6 << 2u << 1e6 << 1e6 << 1e6 << 500000.0;
    QTest::newRow("ADC rate above reference") << 2e6 << 1u << 5e6 << 0.0 << 2e6 << 2e6;
    // The divider ends at 65536, so a request for 1 Hz gets about 30.5 Hz and no error.
    QTest::newRow("lowest ADC rate") << 2e6 << 1u << 1.0 << 0.0 << 2e6 / 65536 << 2e6 / 65536;
    QTest::newRow("no channels count as one") << 2e6 << 0u << 2e6 << 0.0 << 2e6 << 2e6;
    // 2 MHz / 3 kHz is 666.67, so the frame takes 667 reference periods: 32 for the channels and
    // 635 of delay, about 2998.5 Hz.
    QTest::newRow("32 channels at 3 kHz") << 2e6 << 32u << 2e6 << 3000.0 << 2e6 << 2e6 / 667;
}

// The calculator writes the achieved rates over the requested ones, so the second call gets the
// results of the first as its request.
void TestKestoApiConfig::calcAdcFreq()
{
    QFETCH(double, ref);
    QFETCH(unsigned, channels);
    QFETCH(double, adc);
    QFETCH(double, ch);
    QFETCH(double, adcAchieved);
    QFETCH(double, chAchieved);
    QCOMPARE(Kesto_CalcAdcFreq(ref, channels, &adc, &ch, 0), 0);
    QCOMPARE(adc, adcAchieved);
    QCOMPARE(ch, chAchieved);
    // An achieved pair is achievable as it stands.
    QCOMPARE(Kesto_CalcAdcFreq(ref, channels, &adc, &ch, 0), 0);
    // Feeding 2e6 / 7 back must find divider 7 again; otherwise a rate would drift each time a
    // caller stored it and set it anew. QCOMPARE allows doubles a tiny relative difference.
    QCOMPARE(adc, adcAchieved);
    QCOMPARE(ch, chAchieved);
}

void TestKestoApiConfig::calcAdcFreqErrors()
{
    double adc = 1e6, ch = 0;
    QCOMPARE(Kesto_CalcAdcFreq(0, 1, &adc, &ch, 0), KESTO_ERR_INVALID_REF_FREQ);
    QCOMPARE(Kesto_CalcAdcFreq(notANumber, 1, &adc, &ch, 0), KESTO_ERR_INVALID_REF_FREQ);
    QCOMPARE(Kesto_CalcAdcFreq(2e6, 1, nullptr, &ch, 0), KESTO_ERR_INVALID_PARAMETER);
    QCOMPARE(Kesto_CalcAdcFreq(2e6, 129, &adc, &ch, 0), KESTO_ERR_INVALID_LCH_COUNT);
    // adc is set anew before each case that depends on it, because it is also where the calculator
    // puts its result.
    adc = 0;
    QCOMPARE(Kesto_CalcAdcFreq(2e6, 1, &adc, &ch, 0), KESTO_ERR_INVALID_ADC_FREQ);
    adc = notANumber;
    QCOMPARE(Kesto_CalcAdcFreq(2e6, 1, &adc, &ch, 0), KESTO_ERR_INVALID_ADC_FREQ);
    adc = 1e6;
    // The channel rate pointer may be null, unlike the ADC rate pointer, which is refused above.
    QCOMPARE(Kesto_CalcAdcFreq(2e6, 1, &adc, nullptr, 0), 0);
    QCOMPARE(adc, 1e6);
}

// Both calculators round the divider to the nearest whole number; they differ in their limits.
// Inputs may run at the full reference rate, outputs at 1 MHz at most.
void TestKestoApiConfig::calcDinOutFreq_data()
{
    QTest::addColumn<bool>("output");
    QTest::addColumn<double>("ref");
    QTest::addColumn<double>("freq");
    QTest::addColumn<double>("achieved");

    QTest::newRow("din at reference") << false << 2e6 << 2e6 << 2e6;
    QTest::newRow("din nearest") << false << 2e6 << 300000.0 << 2e6 / 7;
    QTest::newRow("din 1.5 MHz reference") << false << 1.5e6 << 1e6 << 750000.0;
    QTest::newRow("out at the maximum") << true << 2e6 << 1e6 << 1e6;
    QTest::newRow("out above the maximum") << true << 2e6 << 2e6 << 1e6;
    // 1.5 MHz / 1 MHz is 1.5, which rounds to divider 2: the 1 MHz maximum cannot be reached
    // exactly from this reference.
    QTest::newRow("out 1.5 MHz reference") << true << 1.5e6 << 1e6 << 750000.0;
    QTest::newRow("out nearest divider") << true << 2e6 << 3000.0 << 2e6 / 667;
    // The output divider reaches 16777216, so 0.001 Hz becomes about 0.12 Hz.
    QTest::newRow("out lowest") << true << 2e6 << 0.001 << 2e6 / 16777216;
}

void TestKestoApiConfig::calcDinOutFreq()
{
    QFETCH(bool, output);
    QFETCH(double, ref);
    QFETCH(double, freq);
    QFETCH(double, achieved);
    QCOMPARE(output ? Kesto_CalcOutFreq(ref, &freq, 0) : Kesto_CalcDinFreq(ref, &freq, 0), 0);
    QCOMPARE(freq, achieved);
    // These two checks do not depend on the row and are repeated with each.
    QCOMPARE(Kesto_CalcOutFreq(ref, nullptr, 0), KESTO_ERR_INVALID_PARAMETER);
    QCOMPARE(Kesto_CalcDinFreq(-1, &freq, 0), KESTO_ERR_INVALID_REF_FREQ);
}

// A row carries only the index of its case, so SetterCase with its std::function need not be known
// to Qt's type system.
void TestKestoApiConfig::setters_data()
{
    QTest::addColumn<int>("index");
    for (std::size_t i = 0; i < setterCases().size(); ++i)
        QTest::newRow(setterCases()[i].name) << int(i);
}

void TestKestoApiConfig::setters()
{
    QFETCH(int, index);
    const SetterCase &c = setterCases()[std::size_t(index)];
    // Each row opens its own module, so what one case sets on its handle does not carry over to
    // the next.
    Module m;
    QCOMPARE(m.open(c.serial), 0);
    QCOMPARE(c.call(m.hnd()), c.expected);
}

void TestKestoApiConfig::achievedRatesComeBack()
{
    Module m;
    QCOMPARE(m.open("N1"), 0);
    double ch = 0;
    // The request of 300 kHz becomes 2 MHz / 7, so two channels take 14 reference periods. The
    // frame is then delayed to 2000 periods, which gives 1 kHz exactly.
    QCOMPARE(m.configure({{0, 0, 0, 1}, {1, 0, 0, 1}}, 300000.0, 1000.0, &ch), 0);
    QCOMPARE(ch, 1000.0);
    double adc = 300000.0;
    QCOMPARE(Kesto_SetAdcFreq(m.hnd(), &adc, nullptr), 0);
    QCOMPARE(adc, 2e6 / 7);

    // The external clock counts when the sync frequency mode is not internal.
    QCOMPARE(Kesto_SetSyncMode(m.hnd(), KESTO_SYNC_EXT_MASTER), 0);
    // The rate calls have to follow this one: they work out their dividers from the reference in
    // force when they are made.
    QCOMPARE(Kesto_SetExtRefFreqValue(m.hnd(), 1e6), 0);
    adc = 300000.0;
    QCOMPARE(Kesto_SetAdcFreq(m.hnd(), &adc, nullptr), 0);
    // With a 1 MHz reference the quotient is 3.33 and the divider 3, so the achieved rate lies
    // above the 300 kHz asked for.
    QCOMPARE(adc, 1e6 / 3);
    double out = 400000.0;
    QCOMPARE(Kesto_SetOutFreq(m.hnd(), &out), 0);
    // The quotient 2.5 rounds up to divider 3, not down to 2, which would give 500 kHz.
    QCOMPARE(out, 1e6 / 3);
    QCOMPARE(Kesto_Configure(m.hnd(), 0), 0);
}

// Each setter checks only its own value and succeeds here; a conflict between settings comes out
// in Kesto_Configure. The three parts build such conflicts one after another on the same module.
void TestKestoApiConfig::configureChecksTheWhole()
{
    Module m;
    QCOMPARE(m.open("N1"), 0);
    // External clock without its frequency.
    QCOMPARE(Kesto_SetSyncMode(m.hnd(), KESTO_SYNC_SYN1_RISE), 0);
    // The external mode was accepted above without a frequency; going back to the internal clock
    // is enough to make the settings valid again.
    QCOMPARE(Kesto_Configure(m.hnd(), 0), KESTO_ERR_INVALID_EXT_REF_FREQ);
    QCOMPARE(Kesto_SetSyncMode(m.hnd(), KESTO_SYNC_INTERNAL), 0);
    QCOMPARE(Kesto_Configure(m.hnd(), 0), 0);

    // More channels than the frame set up by the last rate call.
    QCOMPARE(m.configure({{0, 0, 0, 1}}, 2e6), 0);
    // The count alone is valid, but the frame was worked out for one channel. Kesto_SetAdcFreq
    // must be called again after the channel count grows.
    QCOMPARE(Kesto_SetLChannelCount(m.hnd(), 2), 0);
    QCOMPARE(Kesto_Configure(m.hnd(), 0), KESTO_ERR_INVALID_ADC_FREQ);

    // Averaging raised after the rate was set.
    QCOMPARE(m.configure({{0, 0, 0, 1}}, 2e6), 0);
    // 8 is a valid averaging, yet at 2 MHz there is just one reference period per sample.
    // Averaging by 8 allows at most 250 kHz.
    QCOMPARE(Kesto_SetLChannel(m.hnd(), 0, 0, 0, 0, 8), 0);
    QCOMPARE(Kesto_Configure(m.hnd(), 0), KESTO_ERR_INVALID_AVG);
    // Module::configure sets the table before the rate, so the new averaging is known when the
    // rate is checked; 250 kHz is exactly the limit.
    QCOMPARE(m.configure({{0, 0, 0, 8}}, 2e6 / 8), 0);
}

void TestKestoApiConfig::configureWhileRunning()
{
    Module m;
    QCOMPARE(m.open("N1"), 0);
    QCOMPARE(m.configure({{0, 0, 0, 1}}, 1e5), 0);
    QCOMPARE(Kesto_StreamsEnable(m.hnd(), KESTO_STREAM_ADC), 0);
    QCOMPARE(Kesto_StreamsStart(m.hnd()), 0);
    // The refused second start must not disturb the first: the next call still finds the streams
    // running.
    QCOMPARE(Kesto_StreamsStart(m.hnd()), KESTO_ERR_STREAMS_RUNNING);
    QCOMPARE(Kesto_Configure(m.hnd(), 0), KESTO_ERR_STREAMS_RUNNING);
    QCOMPARE(Kesto_StreamsStop(m.hnd()), 0);
    QCOMPARE(Kesto_Configure(m.hnd(), 0), 0);
}

void TestKestoApiConfig::outputRateWithoutFeature()
{
    // Replaces the shared world, so N1 and P1 are gone until the basic world is loaded again at
    // the end of this test.
    KestoTest::loadWorld("[module Nuvik]\nserial = OLD\nout_freq_feature = no\n"
                         "[module Nuvik]\nserial = NEW\n");
    Module old, current;
    QCOMPARE(old.open("OLD"), 0);
    QCOMPARE(current.open("NEW"), 0);
    QCOMPARE(Kesto_CheckFeature(old.hnd(), KESTO_FEATURE_OUT_FREQ), KESTO_ERR_NOT_SUPPORTED);
    QCOMPARE(Kesto_CheckFeature(current.hnd(), KESTO_FEATURE_OUT_FREQ), 0);
    // A feature number that the library does not know gets the same answer as a known feature that
    // the module lacks.
    QCOMPARE(Kesto_CheckFeature(current.hnd(), 77), KESTO_ERR_NOT_SUPPORTED);

    double f = 500000.0;
    // Without the feature only the fixed 1 MHz rate passes; 500 kHz is refused, not rounded to it.
    QCOMPARE(Kesto_SetOutFreq(old.hnd(), &f), KESTO_ERR_INVALID_OUT_FREQ);
    f = 1e6;
    QCOMPARE(Kesto_SetOutFreq(old.hnd(), &f), 0);
    QCOMPARE(f, 1e6);
    f = 500000.0;
    QCOMPARE(Kesto_SetOutFreq(current.hnd(), &f), 0);
    QCOMPARE(f, 500000.0);
    KestoTest::loadWorld(KestoTest::basicWorld());
}

void TestKestoApiConfig::signalProcessorFirmware()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The API takes file names as plain bytes. The arrays are kept in variables because
    // constData() points into them.
    const QByteArray good = QFile::encodeName(dir.filePath("dsp.ldr"));
    const QByteArray empty = QFile::encodeName(dir.filePath("empty.ldr"));
    {
        // The inner scope closes both files before the API reads them, so the 512 bytes are on
        // disk and the second file exists with no content.
        QFile f(QString::fromLocal8Bit(good));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(512, '\x5a'));
        QFile e(QString::fromLocal8Bit(empty));
        QVERIFY(e.open(QIODevice::WriteOnly));
    }
    KestoTest::loadWorld("[module Nuvik]\nserial = BF\nflags = 0x307\n"
                         "[module Pevor]\nserial = NOBF\nflags = 0x403\n");
    Module bf, plain;
    QCOMPARE(bf.open("BF"), 0);
    QCOMPARE(plain.open("NOBF"), 0);
    // The file is a good one, so the refusal can only come from the module.
    QCOMPARE(Kesto_BfLoadFirmware(plain.hnd(), good.constData()), KESTO_ERR_NOT_SUPPORTED);
    // An empty file can be opened, hence a format error here; a missing file gives
    // KESTO_ERR_FIRMWARE_FILE, as in setterCases().
    QCOMPARE(Kesto_BfLoadFirmware(bf.hnd(), empty.constData()), KESTO_ERR_FIRMWARE_FORMAT);
    QCOMPARE(Kesto_BfLoadFirmware(bf.hnd(), good.constData()), 0);
    QCOMPARE(Kesto_Configure(bf.hnd(), 0), 0);
    QCOMPARE(Kesto_SetMode(bf.hnd(), KESTO_MODE_FPGA), 0);
    // Works only after the load above: the case "processor mode without firmware" gets
    // KESTO_ERR_FIRMWARE_NOT_LOADED.
    QCOMPARE(Kesto_SetMode(bf.hnd(), KESTO_MODE_BLACKFIN), 0);
    KestoTest::loadWorld(KestoTest::basicWorld());
}

void TestKestoApiConfig::errorTexts()
{
    // Walks down from 0 through every value to KESTO_ERR_ETH_CONFIG, so the codes must have no
    // gaps. A new code below that one is not covered until the bound is moved.
    for (int code = 0; code >= KESTO_ERR_ETH_CONFIG; --code) {
        const QString text = QString::fromLatin1(Kesto_GetErrorString(code));
        QVERIFY2(!text.isEmpty() && !text.startsWith("Unknown"), qPrintable(QString::number(code)));
    }
    QCOMPARE(QString::fromLatin1(Kesto_GetErrorString(-1000)), QString("Unknown error code -1000"));
    // Positive values are not error codes either and get the fallback text with their number.
    QCOMPARE(QString::fromLatin1(Kesto_GetErrorString(5)), QString("Unknown error code 5"));
    QCOMPARE(QString::fromLatin1(Kesto_GetErrorString(KESTO_ERR_NOT_SUPPORTED)),
             QString("Operation is not supported by the module"));
}

QTEST_GUILESS_MAIN(TestKestoApiConfig)
#include "tst_kestoapiconfig.moc"
