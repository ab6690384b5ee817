// Reduction of a curve to the samples worth drawing: extremes survive, the
// zoomed-in view keeps every sample, degenerate input stays safe.

#include "processing/curvereduction.h"

#include <QLocale>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using TavrixStudio::minMaxSampleIndices;

Q_DECLARE_METATYPE(std::vector<double>)

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A sine with a little deterministic ripple, like a noisy block.
std::vector<double> curve(int n)
{
    std::vector<double> v(std::size_t(n), 0.0);
    for (int i = 0; i < n; ++i)
        v[std::size_t(i)] = std::sin(2.0 * M_PI * i / 9973.0) + 1e-3 * std::sin(1.7 * i);
    return v;
}

bool ascendingUnique(const std::vector<int> &idx)
{
    return std::adjacent_find(idx.begin(), idx.end(), [](int a, int b) { return a >= b; }) == idx.end();
}

// Smallest and largest non-NaN value among the given indices.
std::pair<double, double> range(const std::vector<double> &v, const std::vector<int> &idx)
{
    double lo = kInf, hi = -kInf;
    for (int i : idx) {
        if (!std::isnan(v[std::size_t(i)])) {
            lo = std::min(lo, v[std::size_t(i)]);
            hi = std::max(hi, v[std::size_t(i)]);
        }
    }
    return {lo, hi};
}

// The picks for a whole-curve view, sample by sample: each column's first
// smallest and first largest non-NaN sample, or its first sample when all
// are NaN, between the curve's first and last sample.
std::vector<int> referencePicks(const std::vector<double> &v, int columns)
{
    const int n = int(v.size());
    std::vector<int> picked{0};
    int begin = 0;
    for (int c = 0; c < columns; ++c) {
        const int end = c + 1 < columns ? int(std::ceil((c + 1) * double(n - 1) / columns)) : n;
        int lo = -1, hi = -1;
        for (int i = begin; i < end; ++i) {
            const double x = v[std::size_t(i)];
            if (std::isnan(x))
                continue;
            if (lo < 0 || x < v[std::size_t(lo)])
                lo = i;
            if (hi < 0 || x > v[std::size_t(hi)])
                hi = i;
        }
        if (lo < 0 && end > begin)
            lo = hi = begin; // all NaN: the column's first sample
        for (int i : {std::min(lo, hi), std::max(lo, hi)}) {
            if (i >= 0 && picked.back() < i)
                picked.push_back(i);
        }
        begin = end;
    }
    if (picked.back() < n - 1)
        picked.push_back(n - 1);
    return picked;
}

std::vector<int> span(int from, int to)
{
    std::vector<int> s;
    for (int i = from; i < to; ++i)
        s.push_back(i);
    return s;
}

} // namespace

class TestCurveReduction : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void extremesSurvive_data();
    void extremesSurvive();
    void zoomedInKeepsEverySample_data();
    void zoomedInKeepsEverySample();
    void degenerateInput_data();
    void degenerateInput();
    void columnsOfManySamples_data();
    void columnsOfManySamples();
};

void TestCurveReduction::extremesSurvive_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("spikeAt");
    QTest::addColumn<double>("spike");
    QTest::addColumn<double>("viewMin"); // in keys: key(i) = 5 + 0.001 i
    QTest::addColumn<double>("viewMax");
    QTest::addColumn<int>("columns");

    const double whole0 = 5.0, whole1 = 5.0 + 0.001 * (1048576 - 1);
    QTest::newRow("peak, 1 048 576 samples") << 1048576 << 123457 << 5.0 << whole0 << whole1 << 800;
    QTest::newRow("dip") << 1048576 << 777777 << -4.0 << whole0 << whole1 << 800;
    QTest::newRow("spike on the first sample") << 1048576 << 0 << 3.0 << whole0 << whole1 << 800;
    QTest::newRow("spike on the last sample") << 1048576 << 1048575 << 3.0 << whole0 << whole1 << 800;
    QTest::newRow("spur -inf dB (empty bin)") << 65537 << 40000 << -kInf << whole0 << 5.0 + 65.536 << 300;
    QTest::newRow("spike inside a zoomed range") << 1048576 << 500123 << 2.0 << 450.0 << 560.0 << 640;
    QTest::newRow("one column") << 10000 << 4321 << 9.0 << whole0 << 15.0 << 1;
    QTest::newRow("uneven columns") << 100003 << 99999 << 7.0 << whole0 << 5.0 + 100.002 << 7;
}

// A one-sample peak, dip or empty spectrum bin among a million samples still
// reaches the chart, and the curve's visible y and key ranges are kept
// exactly, with about two points per column.
void TestCurveReduction::extremesSurvive()
{
    QFETCH(int, count);
    QFETCH(int, spikeAt);
    QFETCH(double, spike);
    QFETCH(double, viewMin);
    QFETCH(double, viewMax);
    QFETCH(int, columns);

    std::vector<double> v = curve(count);
    v[std::size_t(spikeAt)] = spike;
    const std::vector<int> picked = minMaxSampleIndices(v.data(), count, 5.0, 0.001, viewMin, viewMax, columns);

    QVERIFY(ascendingUnique(picked));
    QVERIFY(std::binary_search(picked.begin(), picked.end(), spikeAt));
    QVERIFY2(int(picked.size()) <= 2 * columns + 4, qPrintable(QString::number(picked.size())));
    // The visible samples' extremes are among the picked ones.
    std::vector<int> visible, pickedVisible;
    for (int i = 0; i < count; ++i) {
        const double key = 5.0 + 0.001 * i;
        if (key >= viewMin && key <= viewMax)
            visible.push_back(i);
    }
    for (int i : picked) {
        const double key = 5.0 + 0.001 * i;
        if (key >= viewMin && key <= viewMax)
            pickedVisible.push_back(i);
    }
    QCOMPARE(range(v, pickedVisible), range(v, visible));
    QCOMPARE(pickedVisible.front(), visible.front());
    QCOMPARE(pickedVisible.back(), visible.back());
    // Nothing far outside the view is drawn.
    QVERIFY(picked.front() >= visible.front() - 1 && picked.back() <= visible.back() + 1);
}

void TestCurveReduction::zoomedInKeepsEverySample_data()
{
    QTest::addColumn<double>("viewMin"); // keys: key(i) = i * 0.5
    QTest::addColumn<double>("viewMax");
    QTest::addColumn<int>("columns");
    QTest::addColumn<std::vector<int>>("expected");

    QTest::newRow("300 samples on 1000 columns") << 1000.0 << 1149.5 << 1000 << span(1999, 2301);
    QTest::newRow("edges between samples") << 1000.2 << 1149.7 << 1000 << span(2000, 2301);
    QTest::newRow("exactly two per column") << 0.0 << 99.5 << 100 << span(0, 201);
    QTest::newRow("view past the end") << 4990.0 << 6000.0 << 100 << span(9979, 10000);
    QTest::newRow("view after the curve") << 7000.0 << 8000.0 << 100 << std::vector<int>{9999};
    QTest::newRow("view before the curve") << -80.0 << -10.0 << 100 << std::vector<int>{0};
}

// Zoomed in to no more than two samples per column, every visible sample is
// kept, with one neighbour outside on each side so the line reaches the edges.
void TestCurveReduction::zoomedInKeepsEverySample()
{
    QFETCH(double, viewMin);
    QFETCH(double, viewMax);
    QFETCH(int, columns);
    QFETCH(std::vector<int>, expected);

    const std::vector<double> v = curve(10000);
    QCOMPARE(minMaxSampleIndices(v.data(), 10000, 0.0, 0.5, viewMin, viewMax, columns), expected);
}

void TestCurveReduction::degenerateInput_data()
{
    QTest::addColumn<std::vector<double>>("values");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("viewMin");
    QTest::addColumn<double>("viewMax");
    QTest::addColumn<int>("columns");
    QTest::addColumn<std::vector<int>>("expected");

    const std::vector<double> ten = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    QTest::newRow("no samples") << std::vector<double>() << 1.0 << 0.0 << 10.0 << 10 << std::vector<int>();
    QTest::newRow("one sample") << std::vector<double>{4.0} << 1.0 << 0.0 << 10.0 << 10 << std::vector<int>{0};
    QTest::newRow("step 0") << ten << 0.0 << 0.0 << 10.0 << 2 << span(0, 10);
    QTest::newRow("step negative") << ten << -1.0 << 0.0 << 10.0 << 2 << span(0, 10);
    QTest::newRow("step NaN") << ten << kNaN << 0.0 << 10.0 << 2 << span(0, 10);
    QTest::newRow("no columns") << ten << 1.0 << 0.0 << 10.0 << 0 << span(0, 10);
    // An inverted, empty or NaN view means the whole curve: 2 columns of 5 samples.
    QTest::newRow("inverted view") << ten << 1.0 << 9.0 << 0.0 << 2 << std::vector<int>{0, 4, 5, 9};
    QTest::newRow("empty view") << ten << 1.0 << 3.0 << 3.0 << 2 << std::vector<int>{0, 4, 5, 9};
    QTest::newRow("NaN view") << ten << 1.0 << kNaN << 9.0 << 2 << std::vector<int>{0, 4, 5, 9};
    // NaN samples do not hide the extremes beside them; a NaN-only column keeps a gap.
    QTest::newRow("NaN among samples") << std::vector<double>{kNaN, 5, kNaN, -2, 1, kNaN, kNaN, kNaN, kNaN, kNaN}
                                       << 1.0 << 0.0 << 9.0 << 2 << std::vector<int>{0, 1, 3, 5, 9};
    // An extreme that comes more than once keeps its first sample; -0.0 and 0.0 are equal.
    QTest::newRow("repeated extremes")
        << std::vector<double>{3, 7, 1, 7, 1, kNaN, 7, 1, 3, 3, kNaN, kNaN, 0.0, -0.0, 5, 5, 0.0, -0.0, 5, 2}
        << 1.0 << 0.0 << 19.0 << 2 << std::vector<int>{0, 1, 2, 12, 14, 19};
}

void TestCurveReduction::columnsOfManySamples_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("nanEvery");
    QTest::addColumn<int>("levels");

    // Column lengths that leave every remainder of the scan's groups of four.
    QTest::newRow("61-62 per column") << 50000 << 811 << 0 << 0;
    QTest::newRow("4-7 per column") << 5003 << 997 << 0 << 0;
    QTest::newRow("ties: five levels, with -0.0") << 20011 << 301 << 0 << 5;
    QTest::newRow("NaN now and then") << 20011 << 301 << 7 << 0;
    QTest::newRow("NaN runs longer than a column, ties") << 20011 << 1999 << 3 << 3;
}

// Long columns with ties, NaN and infinities give the same picks as looking
// at every sample in turn.
void TestCurveReduction::columnsOfManySamples()
{
    QFETCH(int, count);
    QFETCH(int, columns);
    QFETCH(int, nanEvery);
    QFETCH(int, levels);

    std::vector<double> v = curve(count);
    for (int i = 0; i < count; ++i) {
        double &x = v[std::size_t(i)];
        if (levels > 0)
            x = std::floor(x * levels / 2.0) == 0.0 ? (i % 2 ? -0.0 : 0.0) : std::floor(x * levels / 2.0);
        if (nanEvery > 0 && (i / 13) % nanEvery == 0)
            x = kNaN;
    }
    v[std::size_t(count / 3)] = kInf;
    v[std::size_t(count / 2)] = -kInf;
    v[std::size_t(count / 2 + 1)] = -kInf;

    // Keys 0 .. count-1, so the reference's column edges are the function's.
    const double viewMax = count - 1;
    QCOMPARE(minMaxSampleIndices(v.data(), count, 0.0, 1.0, 0.0, viewMax, columns),
             referencePicks(v, columns));
}

void TestCurveReduction::degenerateInput()
{
    QFETCH(std::vector<double>, values);
    QFETCH(double, step);
    QFETCH(double, viewMin);
    QFETCH(double, viewMax);
    QFETCH(int, columns);
    QFETCH(std::vector<int>, expected);

    QCOMPARE(minMaxSampleIndices(values.data(), int(values.size()), 0.0, step, viewMin, viewMax, columns), expected);
}

QTEST_APPLESS_MAIN(TestCurveReduction)
#include "tst_curvereduction.moc"
