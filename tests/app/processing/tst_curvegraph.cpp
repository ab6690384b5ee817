// A channel curve draws exactly what QCPGraph draws, whether it maps its
// points itself or leaves the curve to QCPGraph.

#include "processing/curvegraph.h"
#include "processing/plot.h"

#include <QLocale>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

using TavrixStudio::CurveGraph;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using Setup = std::function<void(QCustomPlot &, QCPGraph &)>;

// A dense band of two points per column, as the reduced curves bring.
QSharedPointer<QCPGraphDataContainer> band(int points)
{
    // Points alternate 0.2 above and below a slow sine, so neighbours zigzag by about 0.4. Keys
    // step by 0.5 in rising order: 1200 points span 0 to 599.5, which on a 640-pixel chart puts
    // about two in each pixel column.
    auto data = QSharedPointer<QCPGraphDataContainer>::create();
    for (int i = 0; i < points; ++i)
        data->add(QCPGraphData(i * 0.5, std::sin(i * 0.01) + (i % 2 ? 0.2 : -0.2) + 1e-3 * std::sin(i * 1.7)));
    return data;
}

// The chart as the user sees it, the curve drawn by a plain QCPGraph or by a CurveGraph.
QImage render(bool curveGraph, const QSharedPointer<QCPGraphDataContainer> &data, const Setup &setup)
{
    QCustomPlot plot;
    plot.resize(640, 300);
    // Either constructor path registers the graph with the plot, which owns and deletes it, so
    // nothing is freed here.
    QCPGraph *graph = curveGraph ? new CurveGraph(plot.xAxis, plot.yAxis) : plot.addGraph();
    graph->setPen(QPen(Qt::blue));
    // QCPGraph samples adaptively by default, merging points that share a pixel column. It is off
    // unless a row's setup turns it back on.
    graph->setAdaptiveSampling(false);
    graph->setData(data);
    // Rescaling comes before the setup, so that a range the setup chooses is not overwritten by
    // the autoscale.
    plot.rescaleAxes();
    setup(plot, *graph);
    return plot.toPixmap(640, 300).toImage();
}

} // namespace

// QtTest carries each row's cells as metatypes, so a std::function needs this declaration to be a
// column.
Q_DECLARE_METATYPE(Setup)

class TestCurveGraph : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void drawsAsGraph_data()
    {
        QTest::addColumn<QSharedPointer<QCPGraphDataContainer>>("data");
        QTest::addColumn<Setup>("setup");
        // The expected drawing path. Without it, a CurveGraph that handed every curve to QCPGraph
        // would still pass the picture comparison.
        QTest::addColumn<bool>("mapsItself");
        // Typed as Setup rather than auto, since a cell must have exactly its column's type; the
        // lambdas below are wrapped for the same reason.
        const Setup none = [](QCustomPlot &, QCPGraph &) {};
        // Only values are changed, not keys, so the container stays sorted. The two infinities are
        // neighbours, which makes a gap of two points with opposite signs.
        auto withGaps = band(1200);
        (withGaps->begin() + 300)->value = kNaN;
        (withGaps->begin() + 700)->value = -kInf; // a zero bin of a spectrum in dB
        (withGaps->begin() + 701)->value = kInf;
        auto allNaN = band(40);
        for (auto &point : *allNaN)
            point.value = kNaN;
        QTest::newRow("dense band") << band(1200) << none << true;
        QTest::newRow("gaps at NaN and infinities") << withGaps << none << true;
        // Both edges fall between points: 100.3 lies between keys 100.0 and 100.5, 141.7 between
        // 141.5 and 142.0. The line must therefore run on to a neighbour outside the view.
        QTest::newRow("zoomed into the keys") << band(1200) << Setup([](QCustomPlot &p, QCPGraph &) {
            p.xAxis->setRange(100.3, 141.7);
        }) << true;
        // The band reaches roughly from -1.2 to 1.2, so this range cuts it off both above and
        // below.
        QTest::newRow("curve beyond the value axis") << band(1200) << Setup([](QCustomPlot &p, QCPGraph &) {
            p.yAxis->setRange(-0.3, 0.4);
        }) << true;
        QTest::newRow("NaN only") << allNaN << Setup([](QCustomPlot &p, QCPGraph &) {
            p.yAxis->setRange(-1, 1);
        }) << true;
        QTest::newRow("NaN first and last") << [] {
            auto d = band(900);
            d->begin()->value = kNaN;
            (d->end() - 1)->value = kNaN;
            return d;
        }() << none << true;
        QTest::newRow("fast polylines") << band(300) << Setup([](QCustomPlot &p, QCPGraph &) {
            p.setPlottingHint(QCP::phFastPolylines);
        }) << true;
        // A single point spans no range to scale to, so both axes are set around it; it lies at
        // key 0, value -0.2.
        QTest::newRow("one point") << band(1) << Setup([](QCustomPlot &p, QCPGraph &) {
            p.xAxis->setRange(-1, 1);
            p.yAxis->setRange(-1, 1);
        }) << true;
        QTest::newRow("antialiased, wider pen") << band(300) << Setup([](QCustomPlot &, QCPGraph &g) {
            g.setAntialiased(true);
            g.setPen(QPen(Qt::darkGreen, 2.5));
        }) << true;
        // Dashes run on along a polyline, so a line split at other places would show them shifted.
        QTest::newRow("dashed pen of a lost device") << band(300) << Setup([](QCustomPlot &, QCPGraph &g) {
            g.setPen(QPen(QColor(Qt::red).lighter(150), 1, Qt::DashLine));
        }) << true;
        QTest::newRow("no pen") << band(300) << Setup([](QCustomPlot &, QCPGraph &g) {
            g.setPen(Qt::NoPen);
        }) << true;
        // Settings that only QCPGraph draws.
        QTest::newRow("reversed keys") << band(600) << Setup([](QCustomPlot &p, QCPGraph &) {
            p.xAxis->setRangeReversed(true);
        }) << false;
        // A logarithmic axis has no place for the band's zero or negative values, hence the
        // positive range.
        QTest::newRow("logarithmic values") << band(600) << Setup([](QCustomPlot &p, QCPGraph &) {
            p.yAxis->setScaleType(QCPAxis::stLogarithmic);
            p.yAxis->setRange(0.01, 2);
        }) << false;
        QTest::newRow("scatters") << band(60) << Setup([](QCustomPlot &, QCPGraph &g) {
            g.setScatterStyle(QCPScatterStyle::ssCircle);
        }) << false;
        // 6000 points on fewer than 640 columns are over nine per column, enough for the sampling
        // to merge some.
        QTest::newRow("adaptive sampling") << band(6000) << Setup([](QCustomPlot &, QCPGraph &g) {
            g.setAdaptiveSampling(true);
        }) << false;
    }
    void drawsAsGraph()
    {
        QFETCH(QSharedPointer<QCPGraphDataContainer>, data);
        QFETCH(Setup, setup);
        QFETCH(bool, mapsItself);
        bool mapped = false;
        // The path is asked for inside the setup, after the row's settings are applied, because
        // the graph is gone once render returns. The cast holds because render(true, ...) creates
        // a CurveGraph.
        const QImage drawn = render(true, data, [&](QCustomPlot &p, QCPGraph &g) {
            setup(p, g);
            mapped = static_cast<CurveGraph &>(g).mapsItself();
        });
        QCOMPARE(mapped, mapsItself);
        // The autoscale finds the range that QCPGraph's would.
        QCustomPlot plot;
        auto *curve = new CurveGraph(plot.xAxis, plot.yAxis);
        QCPGraph *graph = plot.addGraph();
        curve->setData(data);
        graph->setData(data);
        // Autoscaling a logarithmic axis asks for one sign only, so the positive domain is
        // compared besides the full one.
        for (QCP::SignDomain domain : {QCP::sdBoth, QCP::sdPositive}) {
            bool curveFound = false, graphFound = false;
            const QCPRange curveRange = curve->getValueRange(curveFound, domain);
            const QCPRange graphRange = graph->getValueRange(graphFound, domain);
            QCOMPARE(curveFound, graphFound);
            QCOMPARE(curveRange.lower, graphRange.lower);
            QCOMPARE(curveRange.upper, graphRange.upper);
        }
        const QImage expected = render(false, data, setup);
        // The loop below reads both images at the same coordinates, so their sizes must agree
        // first.
        QVERIFY(drawn.size() == expected.size());
        // Counting every differing pixel, instead of stopping at the first, lets a failure report
        // how far apart the pictures are.
        int differing = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                differing += drawn.pixel(x, y) != expected.pixel(x, y);
        QCOMPARE(differing, 0);
        // Something of a curve of a line or more was drawn at all.
        const auto finite = std::count_if(data->constBegin(), data->constEnd(),
                                          [](const QCPGraphData &p) { return std::isfinite(p.value); });
        if (finite > 1)
            QVERIFY(drawn != render(false, QSharedPointer<QCPGraphDataContainer>::create(), setup));
    }
};

// Widgets and pixmaps need a QApplication, which this main creates.
QTEST_MAIN(TestCurveGraph)
#include "tst_curvegraph.moc"
