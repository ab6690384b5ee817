/*
 * Checks how output signals are fitted to a point rate and then turned into data. OutSignalFitting
 * either chooses a cycle length that suits all signals or adjusts them one by one for streaming,
 * and stores the real frequencies in the signals. OutRamSignalGenerator shares these signal
 * objects and produces interleaved DAC values and digital words from them. Points are drawn in a
 * fixed order: set the real parameters, call genSignalsInit(), then request data, with later
 * requests continuing where the last one ended. Tables, absurd numbers and thousands of random
 * signal sets cover the arithmetic.
 */
#include "core/stderrors.h"
#include "output/dacsignalconst.h"
#include "output/dacsignalpulse.h"
#include "output/dacsignalramp.h"
#include "output/dacsignalsin.h"
#include "output/digsignalpulse.h"
#include "output/outramsignalgenerator.h"
#include "output/outsignalfitting.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace Tavrix;

namespace {

using DacList = QList<QSharedPointer<DacSignal>>;
using DigList = QList<QSharedPointer<DigSignal>>;

// Signal sets of the fitting tables, written as "sin:1000", "ssin:1000"
// (strict sine), "pulse:300000", "ramp:5", "const", "dig:100".
struct SignalSet
{
    // The position in either list becomes the channel number in makeGen(), counted separately for
    // DAC and digital signals.
    DacList dac;
    DigList dig;
};

// Splits each text at the colon: "pulse:300000" gives the kind "pulse" and the frequency 300000.
// "const" has no number and does not use one. A kind that is not listed adds no signal, so a
// misspelt entry would shorten the set.
SignalSet makeSignals(const QStringList &specs)
{
    SignalSet set;
    for (const QString &desc : specs) {
        const QString kind = desc.section(':', 0, 0);
        const double f = desc.section(':', 1, 1).toDouble();
        if (kind == "sin")
            set.dac.append(QSharedPointer<DacSignalSin>::create(1.0, 0.0, f, 0.0, false));
        else if (kind == "ssin")
            set.dac.append(QSharedPointer<DacSignalSin>::create(1.0, 0.0, f, 0.0, true));
        else if (kind == "pulse")
            set.dac.append(QSharedPointer<DacSignalPulse>::create(1.0, 0.0, f, 0.5));
        else if (kind == "ramp")
            set.dac.append(QSharedPointer<DacSignalRamp>::create(0.0, 1.0, f));
        else if (kind == "const")
            set.dac.append(QSharedPointer<DacSignalConst>::create(1.0));
        else if (kind == "dig")
            set.dig.append(QSharedPointer<DigSignalPulse>::create(f, 0.5));
    }
    return set;
}

// Numbers the channels of both kinds from 0. The generator receives the shared pointers of the
// set, so fitting it also changes the signals seen through the set.
OutRamSignalGenerator makeGen(const SignalSet &set)
{
    QList<int> dacCh, digCh;
    for (int i = 0; i < set.dac.size(); ++i)
        dacCh.append(i);
    for (int i = 0; i < set.dig.size(); ++i)
        digCh.append(i);
    return OutRamSignalGenerator(set.dac, dacCh, set.dig, digCh);
}

} // namespace

// Keeps no data between tests. Fitting and generation change the signal objects, so every test
// creates its own.
class TestOutputGenerator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void dacLayout();
    void digitalWords();
    void emptyRequests();
    void requestsContinueWithoutSeam();
    void oversizedRequestFails();

    void cyclicExamples_data();
    void cyclicExamples();
    void cyclicFailureChangesNothing();
    void cyclicAbsurdInput_data();
    void cyclicAbsurdInput();
    void continuedFraction_data();
    void continuedFraction();
    void cyclicRandomSignalSets();

    void streamedFitting();
    void streamedAbsurdInput();
};

// DAC values are stored point by point, with all channels of a point next to each other: a0, b0,
// a1, b1 and so on.
void TestOutputGenerator::dacLayout()
{
    // Ramps with one point per period hold their initial amplitude: 10 and 20.
    auto a = QSharedPointer<DacSignalRamp>::create(0.0, 2.0, 1.0);
    auto b = QSharedPointer<DacSignalRamp>::create(10.0, 12.0, 1.0);
    // A frequency of 1 at a rate of 3 gives three points per period, so the ramps run through 0,
    // 1, 2 and 10, 11, 12.
    a->setRealParams(1.0, 3.0);
    b->setRealParams(1.0, 3.0);
    OutRamSignalGenerator gen({a, b}, {0, 1}, {}, {});
    gen.genSignalsInit();
    QVector<double> dac;
    // Filled beforehand to show that a generator without digital signals empties the vector
    // instead of leaving old words in it.
    QVector<unsigned int> dig{7, 7};
    QVERIFY(gen.genNextData(3, dac, dig).isSuccess());
    QCOMPARE(dac, (QVector<double>{0, 10, 1, 11, 2, 12}));
    QVERIFY(dig.isEmpty());
    QCOMPARE(gen.allSignals().size(), 2);
}

void TestOutputGenerator::digitalWords()
{
    auto line0 = QSharedPointer<DigSignalPulse>::create(500.0, 0.5);  // 1 0 1 0
    auto line5 = QSharedPointer<DigSignalPulse>::create(250.0, 0.75); // 1 1 1 0
    line0->setRealParams(500.0, 1000.0);
    line5->setRealParams(250.0, 1000.0);
    OutRamSignalGenerator gen({}, {}, {line0, line5}, {0, 5});
    gen.genSignalsInit();
    QVector<double> dac{1.0};
    QVector<unsigned int> dig;
    // Eight points cover the combined pattern twice and so include the wrap to a new period.
    gen.genNextData(8, dac, dig);
    QVERIFY(dac.isEmpty());
    QCOMPARE(dig, (QVector<unsigned int>{0x21, 0x20, 0x21, 0x00, 0x21, 0x20, 0x21, 0x00}));
    QCOMPARE(gen.allSignals().size(), 2);
    // Compares addresses: the generator lists the very signal object it was given.
    QCOMPARE(gen.allSignals().at(1).data(), static_cast<OutSignal *>(line5.data()));
}

// A request for no points is valid even before genSignalsInit(), and it empties both vectors.
void TestOutputGenerator::emptyRequests()
{
    auto s = QSharedPointer<DacSignalConst>::create(1.0);
    auto d = QSharedPointer<DigSignalPulse>::create(1.0, 0.5);
    d->setRealParams(1.0, 10.0);
    // Channel 31 is the highest bit of the 32-bit word, where a signed shift or conversion would
    // cause trouble.
    OutRamSignalGenerator gen({s}, {0}, {d}, {31});
    QVector<double> dac{1, 2};
    QVector<unsigned int> dig{3};
    QVERIFY(gen.genNextData(0, dac, dig).isSuccess());
    QVERIFY(dac.isEmpty());
    QVERIFY(dig.isEmpty());
    gen.genSignalsInit();
    gen.genNextData(1, dac, dig);
    QCOMPARE(dig, QVector<unsigned int>{0x80000000u});
}

// Splitting a request must not change the data. 7001 + 12999 points of one generator have to equal
// the 20000 points that the other produces at once.
void TestOutputGenerator::requestsContinueWithoutSeam()
{
    SignalSet one = makeSignals({"sin:1234", "pulse:4321", "ramp:999", "dig:777", "dig:3000"});
    // The same texts again, but as new objects. Signals carry their position, so sharing them
    // would let one generator advance the other.
    SignalSet two = makeSignals({"sin:1234", "pulse:4321", "ramp:999", "dig:777", "dig:3000"});
    OutRamSignalGenerator g1 = makeGen(one), g2 = makeGen(two);
    // The signals keep their nominal frequencies, and most periods are not whole at this rate:
    // 48000 / 1234 is about 38.9 points. The split falls inside a period even for the 3000 Hz line
    // with its 16 points, since 7001 leaves a remainder of 9.
    for (const auto &s : g1.allSignals() + g2.allSignals())
        s->setRealParams(s->signalFreq(), 48000.0);
    g1.genSignalsInit();
    g2.genSignalsInit();
    QVector<double> dacAll, dacA, dacB;
    QVector<unsigned int> digAll, digA, digB;
    g1.genNextData(20000, dacAll, digAll);
    g2.genNextData(7001, dacA, digA);
    g2.genNextData(12999, dacB, digB);
    QCOMPARE(dacA + dacB, dacAll);
    QCOMPARE(digA + digB, digAll);
}

// Two channels with 2^40 points each are too many for one vector. The request has to return the
// error instead of trying to allocate the memory. The shift starts from size_t because an int
// could not hold the result.
void TestOutputGenerator::oversizedRequestFails()
{
    auto s = QSharedPointer<DacSignalConst>::create(1.0);
    OutRamSignalGenerator gen({s, s}, {0, 1}, {}, {});
    QVector<double> dac;
    QVector<unsigned int> dig;
    QCOMPARE(gen.genNextData(size_t(1) << 40, dac, dig), StdErrors::OutSigTooManyPoints());
}

// Each row gives the signals, the point rate, the largest cycle with 0 for no limit, and the
// expected cycle length. The expected frequencies follow the order of allSignals(), DAC signals
// first and then digital ones; -1 stands for a signal without a positive frequency.
void TestOutputGenerator::cyclicExamples_data()
{
    QTest::addColumn<QStringList>("specs");
    QTest::addColumn<double>("genFreq");
    QTest::addColumn<unsigned int>("maxSize");
    QTest::addColumn<qulonglong>("points");
    QTest::addColumn<QList<double>>("realFreqs");
    QTest::newRow("one sine") << QStringList{"sin:1000"} << 1e6 << 3145728u << 1000ull << QList<double>{1000};
    // The periods are 1000 and 666.67 points long. 2000 points are the shortest cycle with whole
    // periods of both, namely two and three.
    QTest::newRow("two sines") << QStringList{"sin:1000", "sin:1500"} << 1e6 << 3145728u << 2000ull
                               << QList<double>{1000, 1500};
    // The ratio 300000 / 1e6 is 3/10, which gives the 10 points. A strict signal needs a whole
    // number of points per period, so 3.33 becomes 3 and the real frequency 1e6 / 3.
    QTest::newRow("strict pulse") << QStringList{"pulse:300000"} << 1e6 << 3145728u << 10ull
                                  << QList<double>{1e6 / 3};
    // A constant repeats after any number of points, so one is enough.
    QTest::newRow("constant only") << QStringList{"const"} << 1e6 << 0u << 1ull << QList<double>{-1};
    // The sine without a frequency is treated like a constant, and the 500 Hz sine alone sets the
    // cycle of 2000 points.
    QTest::newRow("zero frequency sine")
        << QStringList{"sin:0", "sin:500"} << 1e6 << 0u << 2000ull << QList<double>{-1, 500};
    // Above half the rate every signal keeps its minimum of 2 points per period.
    QTest::newRow("sine at 0.8 of the rate")
        << QStringList{"sin:800000"} << 1e6 << 3145728u << 2ull << QList<double>{500000};
    QTest::newRow("sine at the rate")
        << QStringList{"sin:1000000"} << 1e6 << 3145728u << 2ull << QList<double>{500000};
    QTest::newRow("strict sine at 0.8 of the rate")
        << QStringList{"ssin:800000"} << 1e6 << 3145728u << 2ull << QList<double>{500000};
    QTest::newRow("strict pulse at 0.9 of the rate")
        << QStringList{"pulse:900000"} << 1e6 << 3145728u << 2ull << QList<double>{500000};
    QTest::newRow("ramp at the rate")
        << QStringList{"ramp:1000000"} << 1e6 << 0u << 2ull << QList<double>{500000};
    // The fast sine is held to two points per period, 500000 Hz, and fits 500 times into the 1000
    // points that the slow one needs.
    QTest::newRow("slow sine beside one at the rate") << QStringList{"sin:1000", "sin:1000000"} << 1e6
                                                      << 3145728u << 1000ull << QList<double>{1000, 500000};
    // The first pulse is rounded to 3 points per period. The second would have 1.43 and is raised
    // to the minimum of 2. The cycle of 10 points again comes from the ratio 3/10.
    QTest::newRow("strict pulses at 0.3 and 0.7 of the rate")
        << QStringList{"const", "pulse:300000", "pulse:700000"} << 1e6 << 0u << 10ull
        << QList<double>{-1, 1e6 / 3, 500000};
    // One period of the digital line takes 4000 points, which also hold four periods of the sine.
    QTest::newRow("strict sine and digital")
        << QStringList{"ssin:1000", "dig:250"} << 1e6 << 0u << 4000ull << QList<double>{1000, 250};
}

// Runs one row through fitCycle(), then checks the returned length and the parameters the call has
// stored in the signals.
void TestOutputGenerator::cyclicExamples()
{
    QFETCH(QStringList, specs);
    QFETCH(double, genFreq);
    QFETCH(unsigned int, maxSize);
    QFETCH(qulonglong, points);
    QFETCH(QList<double>, realFreqs);
    SignalSet set = makeSignals(specs);
    OutRamSignalGenerator gen = makeGen(set);
    size_t got = 0;
    QVERIFY(OutSignalFitting::fitCycle(&gen, genFreq, maxSize, &got).isSuccess());
    QCOMPARE(qulonglong(got), points);
    // Exactly, not merely within rounding.
    for (int i = 0; i < realFreqs.size(); ++i) {
        // Uses == because QCOMPARE treats doubles that are nearly equal as the same. The message
        // prints 17 digits, enough to tell any two doubles apart.
        QVERIFY2(gen.allSignals().at(i)->realFreq() == realFreqs.at(i),
                 qPrintable(QString::number(gen.allSignals().at(i)->realFreq(), 'g', 17)));
        QVERIFY(gen.allSignals().at(i)->genFreq() == genFreq);
    }
}

// A failed fit must leave the signals and the length variable as they were, so that the values of
// an earlier fit remain usable. The numbers 42, 7 and 99 are markers that no fit of these signals
// would produce.
void TestOutputGenerator::cyclicFailureChangesNothing()
{
    // The second sine needs 1e6 / 0.001 = 1e9 points for one period, far above the maximum of
    // 3145728.
    SignalSet set = makeSignals({"sin:1000", "sin:0.001"});
    OutRamSignalGenerator gen = makeGen(set);
    for (const auto &s : gen.allSignals())
        s->setRealParams(42.0, 7.0);
    size_t points = 99;
    QCOMPARE(OutSignalFitting::fitCycle(&gen, 1e6, 3145728, &points), StdErrors::OutSigTooManyPoints());
    QCOMPARE(StdErrors::OutSigTooManyPoints().msg(), QString("Output signal requires too many points"));
    QCOMPARE(points, size_t(99));
    for (const auto &s : gen.allSignals()) {
        QCOMPARE(s->realFreq(), 42.0);
        QCOMPARE(s->genFreq(), 7.0);
    }
}

// A negative or NaN frequency still fits, because such a signal counts as having none. A rate that
// is zero, negative, NaN or infinite cannot give a cycle and ends in the error.
void TestOutputGenerator::cyclicAbsurdInput_data()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::addColumn<double>("freq");
    QTest::addColumn<double>("genFreq");
    QTest::addColumn<unsigned int>("maxSize");
    QTest::addColumn<bool>("fits");
    QTest::newRow("negative frequency") << -5.0 << 1e6 << 0u << true;
    QTest::newRow("nan frequency") << nan << 1e6 << 0u << true;
    QTest::newRow("infinite frequency") << inf << 1e6 << 0u << true;
    // Dividing the rate by this frequency exceeds the range of a double and gives infinity, so the
    // size must be checked before it is converted to an integer.
    QTest::newRow("denormal frequency") << 1e-310 << 1e6 << 0u << false;
    // One period would take 1e18 points. This is refused even without a maximum, because a cycle
    // length has to fit in 32 bits.
    QTest::newRow("tiny frequency, no limit") << 1e-12 << 1e6 << 0u << false;
    QTest::newRow("huge frequency") << 1e300 << 1e6 << 1000u << true;
    QTest::newRow("zero rate") << 1000.0 << 0.0 << 0u << false;
    QTest::newRow("negative rate") << 1000.0 << -1e6 << 0u << false;
    QTest::newRow("nan rate") << 1000.0 << nan << 0u << false;
    QTest::newRow("infinite rate") << 1000.0 << inf << 0u << false;
    // Sine and pulse need at least two points per period, so a maximum of one cannot be met.
    QTest::newRow("maximum of one point") << 1000.0 << 1e6 << 1u << false;
    // The period is 1000 times pi, about 3141.6 points. No cycle matches it exactly, so the fit
    // has to settle for a close fraction.
    QTest::newRow("irrational ratio, no limit") << 1e6 / M_PI / 1000.0 << 1e6 << 0u << true;
}

// Frequencies and rates no cycle can be made of end in a defined result or the
// error, never in a division by zero, an overflow or an endless loop.
void TestOutputGenerator::cyclicAbsurdInput()
{
    QFETCH(double, freq);
    QFETCH(double, genFreq);
    QFETCH(unsigned int, maxSize);
    QFETCH(bool, fits);
    // The same frequency goes into a sine that is not strict and a pulse that is, so both ways of
    // fitting meet the odd value.
    DacList dac{QSharedPointer<DacSignalSin>::create(1.0, 0.0, freq, 0.0, false),
                QSharedPointer<DacSignalPulse>::create(1.0, 0.0, freq, 0.5)};
    OutRamSignalGenerator gen(dac, {0, 1}, {}, {});
    size_t points = 0;
    const Error err = OutSignalFitting::fitCycle(&gen, genFreq, maxSize, &points);
    QCOMPARE(err.isSuccess(), fits);
    if (!fits) {
        QCOMPARE(err, StdErrors::OutSigTooManyPoints());
        return;
    }
    QVERIFY(points >= 1 && points <= 0xFFFFFFFFu);
    if (maxSize != 0)
        QVERIFY(points <= maxSize);
    // Generates the whole cycle, since a bad real frequency in a signal would show up as a NaN or
    // infinite amplitude.
    gen.genSignalsInit();
    QVector<double> data;
    QVector<unsigned int> dig;
    gen.genNextData(points, data, dig);
    for (double v : data)
        QVERIFY(std::isfinite(v));
}

// Expected fractions for approximate(), which rounds to the nearest integer, inverts the remainder
// and repeats. For 0.3 the terms are 0, 3 and 3, and the fractions 0/1, 1/3 and 3/10.
void TestOutputGenerator::continuedFraction_data()
{
    QTest::addColumn<double>("u");
    QTest::addColumn<qulonglong>("maxDen");
    QTest::addColumn<qlonglong>("p");
    QTest::addColumn<qulonglong>("q");
    // The largest 64-bit value, in effect no limit on the denominator.
    const qulonglong none = std::numeric_limits<quint64>::max();
    QTest::newRow("0.3") << 0.3 << none << 3ll << 10ull;
    QTest::newRow("1.5, half rounded down") << 1.5 << none << 3ll << 2ull;
    QTest::newRow("0.5, half rounded down") << 0.5 << none << 1ll << 2ull;
    // 0.7 rounds up to 1 and leaves -0.3, so the next terms are -3 and -3. They lead from 1/1 over
    // 2/3 to 7/10 and test the handling of signs.
    QTest::newRow("0.7, negative terms") << 0.7 << none << 7ll << 10ull;
    QTest::newRow("pi") << M_PI << none << 355ll << 113ull;
    // The fraction after 22/7 is 355/113, whose denominator is above 100, so the previous one is
    // kept.
    QTest::newRow("pi, denominator at most 100") << M_PI << 100ull << 22ll << 7ull;
    QTest::newRow("exact integer") << 5.0 << none << 5ll << 1ull;
    // The next denominator would be 1e9, above the limit. The result 0/1 still counts as valid,
    // and ok must be true.
    QTest::newRow("too fine for the limit") << 1e-9 << 3145728ull << 0ll << 1ull;
    // 0.1234567: the 20-term limit is not reached before the tolerance is.
    QTest::newRow("tolerance stops early") << 0.1234567 << none << 10ll << 81ull;
}

void TestOutputGenerator::continuedFraction()
{
    QFETCH(double, u);
    QFETCH(qulonglong, maxDen);
    QFETCH(qlonglong, p);
    QFETCH(qulonglong, q);
    bool ok = false;
    // The numerator is not limited here, and 1e-6 is the tolerance that ends the expansion. 10/81
    // is about 9e-8 away from 0.1234567, so no finer fraction is sought in that row.
    const OutSignalFitting::Fraction f =
        OutSignalFitting::approximate(u, maxDen, std::numeric_limits<quint64>::max(), 1e-6, &ok);
    QVERIFY(ok);
    QCOMPARE(qlonglong(f.p), p);
    QCOMPARE(qulonglong(f.q), q);
}

// Over many random signal sets every signal completes a whole number of
// periods in the chosen cycle, the cycle respects the maximum, and a request
// that cannot be met returns the error without touching anything.
void TestOutputGenerator::cyclicRandomSignalSets()
{
    // The fixed seed makes every run produce the same sets, so the iteration number in a message
    // is enough to find a failing one again.
    QRandomGenerator rng(20261215);
    const double rates[] = {1e6, 48000.0, 1e6 / 3.0, 2e6, 44100.0};
    const unsigned int limits[] = {0u, 3145728u, 1048576u, 1000u, 157286400u, 65536u};
    int successes = 0, failures = 0;
    for (int iter = 0; iter < 3000; ++iter) {
        const double genFreq = rates[rng.bounded(int(std::size(rates)))];
        const unsigned int maxSize = limits[rng.bounded(int(std::size(limits)))];
        const int count = 1 + rng.bounded(5);
        DacList dac;
        DigList dig;
        // Shared by the signals of one set, so that several of them can have related frequencies
        // and thus a common cycle. It lies between 1/2001 and 1/2 of the rate.
        double base = genFreq / (2 + rng.bounded(2000));
        for (int i = 0; i < count; ++i) {
            double f;
            switch (rng.bounded(5)) {
            case 0: // a simple ratio to the point rate
                f = genFreq / (2 + rng.bounded(5000)) * (1 + rng.bounded(3));
                break;
            case 1: // a near-ratio to an earlier signal
                // Off by up to 5e-6 from an exact multiple. That is more than the 1e-6 tolerance,
                // so the fit often cannot treat it as the simple ratio.
                f = base * (1 + rng.bounded(5)) * (1.0 + (rng.generateDouble() - 0.5) * 1e-5);
                break;
            case 2: // anywhere up to the point rate
                f = rng.generateDouble() * genFreq;
                break;
            case 3: // very low
                // From 0.001 to 10 Hz. Such periods need very many points and account for failures
                // under the smaller maximums.
                f = std::pow(10.0, -3.0 + 4.0 * rng.generateDouble());
                break;
            default:
                // Up to 3.5 times the rate, which also covers frequencies above what the minimum
                // points per period allow.
                f = base * (1 + rng.bounded(7));
                break;
            }
            switch (rng.bounded(6)) {
            case 0:
                dac.append(QSharedPointer<DacSignalSin>::create(1.0, 0.0, f, 0.0, false));
                break;
            case 1:
                dac.append(QSharedPointer<DacSignalSin>::create(1.0, 0.0, f, 0.0, true));
                break;
            case 2:
                dac.append(QSharedPointer<DacSignalPulse>::create(1.0, 0.0, f, 0.5));
                break;
            case 3:
                // Ignores the drawn frequency and so exercises the case of a signal without one.
                dac.append(QSharedPointer<DacSignalConst>::create(1.0));
                break;
            case 4:
                dac.append(QSharedPointer<DacSignalRamp>::create(0.0, 1.0, f));
                break;
            default:
                dig.append(QSharedPointer<DigSignalPulse>::create(f, 0.5));
                break;
            }
        }
        QList<int> dacCh, digCh;
        for (int i = 0; i < dac.size(); ++i)
            dacCh.append(i);
        for (int i = 0; i < dig.size(); ++i)
            digCh.append(i);
        OutRamSignalGenerator gen(dac, dacCh, dig, digCh);
        // Markers that show below whether a failed fit has touched any signal.
        for (const auto &s : gen.allSignals())
            s->setRealParams(42.0, 7.0);

        size_t points = 0;
        const Error err = OutSignalFitting::fitCycle(&gen, genFreq, maxSize, &points);
        // Passed with the checks because the row of a data table, which would normally identify
        // the case, does not exist here.
        const QByteArray ctx =
            QString("iteration %1, rate %2, max %3").arg(iter).arg(genFreq).arg(maxSize).toUtf8();
        if (!err.isSuccess()) {
            ++failures;
            QVERIFY2(err == StdErrors::OutSigTooManyPoints(), ctx);
            QCOMPARE(points, size_t(0));
            for (const auto &s : gen.allSignals())
                QVERIFY2(s->realFreq() == 42.0 && s->genFreq() == 7.0, ctx);
            continue;
        }
        ++successes;
        QVERIFY2(points >= 1 && points <= 0xFFFFFFFFu, ctx);
        if (maxSize != 0)
            QVERIFY2(points <= maxSize, ctx);
        for (const auto &s : gen.allSignals()) {
            QCOMPARE(s->genFreq(), genFreq);
            // Written as a negated comparison so that NaN would take this branch too. Such a
            // signal gets -1 as its real frequency, and the cycle must be a multiple of its
            // minimum points.
            if (!(s->signalFreq() > 0.0)) {
                QCOMPARE(s->realFreq(), -1.0);
                QVERIFY2(points % s->minPoints() == 0, ctx);
                continue;
            }
            // Never fewer points per period than the signal's minimum.
            QVERIFY2(genFreq / s->realFreq() >= s->minPoints() * (1.0 - 1e-12), ctx);
            if (s->strictPoints()) {
                // A whole number of points per period within the cycle.
                const double period = genFreq / s->realFreq();
                QVERIFY2(std::fabs(period - std::round(period)) <= 1e-9 * period, ctx);
                QVERIFY2(std::round(period) <= double(points), ctx);
                // A strict signal is not required to complete whole periods in the cycle. The
                // pulse of 3 points in a cycle of 10, from the table above, is an example, so the
                // checks below would not apply.
                continue;
            }
            // Periods completed in one cycle. A fraction left over would cause a jump each time
            // the cycle starts again.
            const double periods = s->realFreq() * double(points) / genFreq;
            QVERIFY2(periods >= 1.0 - 1e-9, ctx);
            QVERIFY2(std::fabs(periods - std::round(periods)) <= 1e-6 * periods, ctx);
            // Without a limit the cycle is long enough for the tolerance
            // (unless the frequency was above what its minimum points allow).
            if (maxSize == 0 && s->minPoints() * s->signalFreq() <= genFreq)
                QVERIFY2(std::fabs(s->realFreq() / s->signalFreq() - 1.0) <= 1.000001e-6, ctx);
        }
    }
    // Makes sure that the random sets really reach both outcomes; otherwise the test could pass
    // with one of the branches hardly checked.
    QVERIFY(successes > 300);
    QVERIFY(failures > 100);
}

// Streaming has no cycle to close, so every signal is fitted on its own. Periods that must be
// whole are rounded: 2.5 points for the ramp and 3.33 for the digital line both become 3. The
// pulse would have 1.11 and is raised to 2.
void TestOutputGenerator::streamedFitting()
{
    auto ramp = QSharedPointer<DacSignalRamp>::create(0.0, 1.0, 400000.0);
    auto pulse = QSharedPointer<DacSignalPulse>::create(1.0, 0.0, 900000.0, 0.5);
    auto sin = QSharedPointer<DacSignalSin>::create(1.0, 0.0, 1234.5, 0.0, false);
    auto cnst = QSharedPointer<DacSignalConst>::create(1.0);
    auto dig = QSharedPointer<DigSignalPulse>::create(300000.0, 0.5);
    OutRamSignalGenerator gen({ramp, pulse, sin, cnst}, {0, 1, 2, 3}, {dig}, {0});
    OutSignalFitting::fitStream(&gen, 1e6);
    QCOMPARE(ramp->periodPoints(), quint64(3));
    QCOMPARE(ramp->realFreq(), 1e6 / 3);
    QCOMPARE(pulse->periodPoints(), quint64(2));
    QCOMPARE(pulse->realFreq(), 500000.0);
    // A sine that is not strict needs no whole period, so it keeps its frequency exactly.
    QCOMPARE(sin->realFreq(), 1234.5);
    QCOMPARE(sin->genFreq(), 1e6);
    QCOMPARE(cnst->realFreq(), 0.0); // not adjusted
    QCOMPARE(dig->periodPoints(), 3u);
}

// fitStream() is called without a result to check, so whatever it stores must still lead to finite
// amplitudes. All 20 pairs of four rates and five frequencies are tried, including NaN for both.
void TestOutputGenerator::streamedAbsurdInput()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double genFreq : {0.0, -1e6, nan, 1e6}) {
        for (double f : {1e-300, 1e300, nan, -3.0, 0.0}) {
            auto pulse = QSharedPointer<DacSignalPulse>::create(1.0, 0.0, f, 0.5);
            // Strict, so that the sine also goes through the rounding to whole points, where an
            // extreme ratio could overflow.
            auto sin = QSharedPointer<DacSignalSin>::create(1.0, 0.0, f, 0.0, true);
            OutRamSignalGenerator gen({pulse, sin}, {0, 1}, {}, {});
            OutSignalFitting::fitStream(&gen, genFreq);
            // Called after the fit, so that the signals start from the parameters just stored.
            gen.genSignalsInit();
            QVector<double> data;
            QVector<unsigned int> dig;
            gen.genNextData(1000, data, dig);
            for (double v : data)
                QVERIFY(std::isfinite(v));
        }
    }
}

QTEST_GUILESS_MAIN(TestOutputGenerator)
#include "tst_output_generator.moc"
