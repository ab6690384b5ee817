// Levels in dB of a spectrum's drawn points: the C library's values to a hair,
// for every length (vector and remainder), and the values that are no normal
// numbers as the library gives them.

#include "processing/decibels.h"

#include <QLocale>
#include <QtTest>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using TavrixStudio::decibels;

Q_DECLARE_METATYPE(std::vector<double>)

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

std::vector<double> levels(const std::vector<double> &values)
{
    // The filler is larger than any level a double can give (DBL_MAX is about 6165 dB), so an
    // element left unwritten fails the comparison.
    std::vector<double> out(values.size(), 12345.0);
    decibels(values.data(), int(values.size()), out.data());
    return out;
}

} // namespace

class TestDecibels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void matchesLibrary_data();
    void matchesLibrary();
    void notNormalNumbers();
};

void TestDecibels::matchesLibrary_data()
{
    QTest::addColumn<std::vector<double>>("values");
    // The fixed seed repeats the same sequence on each run. All rows draw from this one engine, so
    // adding or reordering rows changes the values of those after them.
    std::mt19937_64 engine(11);
    // Drawing the exponent, not the value, spreads the magnitudes evenly over 600 decades, or
    // levels from -6000 to 6000 dB.
    std::uniform_real_distribution<double> decades(-300.0, 300.0);
    const auto random = [&](int n) {
        std::vector<double> v(static_cast<std::size_t>(n), 0.0);
        for (double &x : v)
            x = std::pow(10.0, decades(engine));
        return v;
    };
    QTest::newRow("one value") << random(1);
    QTest::newRow("seven, less than a vector") << random(7);
    QTest::newRow("nine, a vector and one") << random(9);
    // 1801 is 225 groups of eight and one left over.
    QTest::newRow("a spectrum's drawn points") << random(1801);
    // Where the mantissa is split (sqrt 2) and exact powers of two and ten.
    QTest::newRow("edges") << std::vector<double>{M_SQRT2,
                                                  std::nextafter(M_SQRT2, 0.0),
                                                  std::nextafter(M_SQRT2, 2.0),
                                                  1.0,
                                                  std::nextafter(1.0, 0.0),
                                                  std::nextafter(1.0, 2.0),
                                                  0.5,
                                                  2.0,
                                                  10.0,
                                                  0.1,
                                                  1e-5,
                                                  DBL_MIN,
                                                  DBL_MAX};
}

void TestDecibels::matchesLibrary()
{
    QFETCH(std::vector<double>, values);
    const std::vector<double> got = levels(values);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double expected = 20.0 * std::log10(values[i]);
        // The absolute part carries levels near 0 dB, where a relative bound alone would shrink to
        // nothing: the value 1.0 expects exactly 0. The relative part grows with the level,
        // allowing about 7e-12 at DBL_MAX. A NaN result fails too, as the comparison is then
        // false.
        QVERIFY2(std::fabs(got[i] - expected) <= 1e-12 + 1e-15 * std::fabs(expected),
                 qPrintable(QString("20 log10(%1) = %2, expected %3")
                                .arg(values[i], 0, 'g', 17)
                                .arg(got[i], 0, 'g', 17)
                                .arg(expected, 0, 'g', 17)));
    }
}

void TestDecibels::notNormalNumbers()
{
    // Among ordinary values, so that each lands inside a vector's lanes.
    const std::vector<double> values = {1.0,  0.0, 2.0, -1.0, 4.0,  std::numeric_limits<double>::quiet_NaN(),
                                        8.0,  kInf, 3.0, 1e-310, -0.0, 5.0};
    // By index: 1 and 10 are the two zeros, 3 is negative, 5 is NaN, 7 is infinite, and 9 is
    // subnormal, below DBL_MIN.
    const std::vector<double> got = levels(values);
    QCOMPARE(got[1], -kInf);
    // NaN equals nothing, itself included, so it is tested by isnan.
    QVERIFY(std::isnan(got[3]));
    QVERIFY(std::isnan(got[5]));
    QCOMPARE(got[7], kInf);
    // A subnormal still has a finite level, here about -6200 dB, and must not be treated as zero.
    QCOMPARE(got[9], 20.0 * std::log10(1e-310));
    QCOMPARE(got[10], -kInf);
    // The ordinary values between the special ones must come out unaffected by their neighbours.
    for (std::size_t i : {0u, 2u, 4u, 6u, 8u, 11u})
        QVERIFY(std::fabs(got[i] - 20.0 * std::log10(values[i])) < 1e-12);
}

// Only plain arithmetic is tested, so no application object is created.
QTEST_APPLESS_MAIN(TestDecibels)
#include "tst_decibels.moc"
