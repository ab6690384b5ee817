#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QSettings>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <cmath>

#include "acquisition/datablock.h"
#include "acquisition/indatachannelsconfig.h"
#include "acquisition/inreceivelauncher.h"
#include "processing/blocktimegraphplugin.h"
#include "processing/channelsignalparampanel.h"
#include "processing/curvegraph.h"
#include "processing/plot.h"
#include "processing/plotconfigdialog.h"
#include "processing/resultkeys.h"
#include "processing/spectrumgraphplugin.h"
#include "processing/spectrumplugin.h"
#include "support/fakedevices.h"
#include "support/fakeruncontext.h"
#include "support/modaldialog.h"
#include "support/testsettings.h"

using namespace TavrixStudio;

namespace {

QSharedPointer<DataBlock> sineBlock(QSharedPointer<ChannelInfo> ch, int n, double chFreq, double amp, double f)
{
    QSharedPointer<DataBlock> b(new DataBlock);
    b->channel = ch;
    b->dt = 1.0 / chFreq;
    b->values.resize(n);
    for (int i = 0; i < n; ++i)
        b->values[i] = amp * std::sin(2 * M_PI * f * i / chFreq);
    return b;
}

// Answers the next modal dialog, which must be a T, with the given action.
template <typename T> void whenModal(std::function<void(T *)> act)
{
    TavrixTest::whenModal(QString::fromLatin1(T::staticMetaObject.className()), [act](QWidget *w) {
        auto *d = qobject_cast<T *>(w);
        QVERIFY(d);
        act(d);
    });
}

// A chart of its own in `window` with `count` dense curves of `points`
// points each, shown and done with its first redraw.
Plot *shownChart(QWidget &window, int count, int points)
{
    auto *plot = new Plot(&window);
    window.resize(800, 400);
    plot->resize(800, 400);
    for (int c = 0; c < count; ++c) {
        auto *g = new CurveGraph(plot->xAxis, plot->yAxis);
        g->setPen(QPen(QColor::fromHsv(c * 9, 255, 200)));
        for (int i = 0; i < points; ++i)
            g->addData(i, std::sin(0.003 * i + c) + 0.3 * std::sin(1.9 * i));
    }
    plot->rescaleAxes();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return nullptr;
    if (!QTest::qWaitFor([plot] { return !plot->isRedrawing(); }, 5000))
        return nullptr;
    return plot;
}

} // namespace

class TestGraphs : public QObject
{
    Q_OBJECT
    // The run's shared objects, installed for this test program alone.
    TavrixTest::FakeRunContext m_context;
    InDataChannelsConfig m_channels;
    InReceiveLauncher m_launcher;
    ChannelSignalParamPanel m_panel{&m_channels};

public:
    TestGraphs()
    {
        m_context.channels = &m_channels;
        m_context.launcher = &m_launcher;
        m_context.panel = &m_panel;
        m_context.appendPlugin(&m_launcher);
    }

private:
    QWidget m_central;
    QVBoxLayout *m_layout = new QVBoxLayout(&m_central);
    QSharedPointer<Fake::Device> m_dev = Fake::adcDevice("G", 1e5, {0, 3, 9});
    SpectrumPlugin *m_spectrum = nullptr;
    BlockTimeGraphPlugin *m_time = nullptr;
    SpectrumGraphPlugin *m_spectrumGraph = nullptr;
    QVector<QSharedPointer<ChannelInfo>> m_chs;

    void showBlock(const QSharedPointer<DataBlock> &b)
    {
        for (DataBlockProcessPlugin *p : {static_cast<DataBlockProcessPlugin *>(m_time),
                                          static_cast<DataBlockProcessPlugin *>(m_spectrum),
                                          static_cast<DataBlockProcessPlugin *>(m_spectrumGraph)})
            if (p->procEnabled() && p->procAviable())
                p->blockProcess(b);
        for (DataBlockProcessPlugin *p : {static_cast<DataBlockProcessPlugin *>(m_time),
                                          static_cast<DataBlockProcessPlugin *>(m_spectrum),
                                          static_cast<DataBlockProcessPlugin *>(m_spectrumGraph)})
            if (p->procEnabled() && p->procAviable())
                p->blockShowResult(b);
    }

private slots:
    // Let go of the test devices while the run's objects are whole.
    void cleanupTestCase()
    {
        m_context.receiveLauncher()->procClear();
        m_context.channelsConfig()->clear();
    }
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        TavrixTest::clearSettings();
        m_context.layout = m_layout;
        m_time = new BlockTimeGraphPlugin(this);
        m_spectrum = new SpectrumPlugin(this);
        m_spectrumGraph = new SpectrumGraphPlugin(this);
        for (ProcessPlugin *p : {static_cast<ProcessPlugin *>(m_time), static_cast<ProcessPlugin *>(m_spectrum),
                                 static_cast<ProcessPlugin *>(m_spectrumGraph)})
            m_context.appendPlugin(p);
        // Loaded as the application loads them at start: here, the defaults.
        QSettings s;
        s.beginGroup(QStringLiteral("TavrixEnviroment/ProcessPlugins"));
        for (ProcessPlugin *p : m_context.plugins())
            p->procLoadSettings(s);
        for (ProcessPlugin *p : m_context.plugins())
            p->procCheckAviable();
        // Wide enough that a 2 500-sample block's spectrum is drawn bin by bin.
        m_central.resize(1000, 700);
        m_central.show();

        InDataChannelsConfig *list = m_context.channelsConfig();
        list->clear();
        const Tavrix::DevAdcConfig *cfg = m_dev->devAdc()->adcConfig();
        for (int i = 0; i < 3; ++i) {
            // The ranges a run's channels carry, as the receive launcher sets them.
            m_chs.append(list->add(m_dev, i, QStringLiteral("Channel %1").arg(i + 1)));
            m_chs.last()->setRangeMax(cfg->adcChRangeMaxVal(cfg->adcChNum(i)));
        }
        m_time->procClear();
        m_spectrumGraph->procClear();
        m_time->procStartPrepare();
        m_spectrumGraph->procStartPrepare();
    }

    void curvesFollowChannels()
    {
        QCOMPARE(m_time->plot()->graphCount(), 3);
        QCOMPARE(m_spectrumGraph->plot()->graphCount(), 3);
        QCOMPARE(m_time->plot()->graph(1)->name(), QStringLiteral("FakeAdc, G - Channel 2"));
        QCOMPARE(m_spectrumGraph->plot()->graph(2)->pen().color(), QColor(Qt::green));
        QCOMPARE(m_layout->indexOf(m_time->plot()) + 1, m_layout->indexOf(m_spectrumGraph->plot()));
    }

    void defaultsAfterLoading()
    {
        const auto t = m_time->plot()->config();
        QVERIFY(t.x.autoscale && t.y.autoscale);
        QCOMPARE(t.x.max, 100.0);
        QCOMPARE(t.y.min, -10.0);
        const auto s = m_spectrumGraph->plot()->config();
        QVERIFY(s.x.autoscale && !s.y.autoscale);
        QCOMPARE(s.x.max, 100000.0);
        QCOMPARE(m_spectrumGraph->plot()->yAxis->range(), QCPRange(-140, 0));
        QVERIFY(m_time->plot()->xAxis->grid()->subGridVisible());
    }

    // Third enabled channel of a 100 kHz sequential ADC starts at 0.02 ms.
    void timeCurveReplacedAndShifted()
    {
        auto b = sineBlock(m_chs[2], 50, 1e5 / 3, 1.0, 100.0);
        showBlock(b);
        QCPGraph *g = m_time->plot()->graph(2);
        QCOMPARE(g->data()->size(), 50);
        QVERIFY(qAbs(g->data()->constBegin()->key - 0.02) < 1e-12);
        QVERIFY(qAbs(g->data()->at(1)->key - (0.02 + 0.03)) < 1e-12);
        QVERIFY(!b->results.contains("timeGraphData"));
        showBlock(sineBlock(m_chs[2], 20, 1e5 / 3, 1.0, 100.0));
        QCOMPARE(g->data()->size(), 20);
    }

    // The curve takes the container the worker built: no copy.
    void curveSharesWorkerData()
    {
        auto b = sineBlock(m_chs[0], 100, 1e5 / 3, 1.0, 100.0);
        m_time->blockProcess(b);
        const auto data = b->results.value("timeGraphData").value<QSharedPointer<QCPGraphDataContainer>>();
        QVERIFY(data);
        m_time->blockShowResult(b);
        QCOMPARE(m_time->plot()->graph(0)->data().data(), data.data());
        // A dropped block just lets go of its data.
        auto dropped = sineBlock(m_chs[0], 100, 1e5 / 3, 1.0, 100.0);
        m_time->blockProcess(dropped);
        QWeakPointer<QCPGraphDataContainer> weak =
            dropped->results.value("timeGraphData").value<QSharedPointer<QCPGraphDataContainer>>();
        m_time->blockDropResult(dropped);
        QVERIFY(!weak);
    }

    // A block followed by a later one of its channel in the same batch gets
    // no curve, as the later one is shown in the same pass; its spectrum and
    // figures are still worked out.
    void followedBlockDrawsNothing()
    {
        auto first = sineBlock(m_chs[1], 2500, 1e5 / 3, 1.0, 1000.0);
        first->followedInBatch = true;
        auto last = sineBlock(m_chs[1], 1000, 1e5 / 3, 0.5, 1000.0);
        const DataBlockList batch{first, last};
        const QList<DataBlockProcessPlugin *> plugins{m_time, m_spectrum, m_spectrumGraph};
        for (const auto &b : batch)
            for (DataBlockProcessPlugin *p : plugins)
                p->blockProcess(b);
        QVERIFY(!first->results.contains(m_time->resultName()));
        QVERIFY(!first->results.contains(m_spectrumGraph->resultName()));
        QVERIFY(first->results.contains(ResultKey::Spectrum));
        QVERIFY(last->results.contains(m_time->resultName()));
        QVERIFY(last->results.contains(m_spectrumGraph->resultName()));
        for (const auto &b : batch)
            for (DataBlockProcessPlugin *p : plugins)
                p->blockShowResult(b);
        QCOMPARE(m_time->plot()->graph(1)->data()->size(), 1000);
        QCOMPARE(m_spectrumGraph->plot()->graph(1)->data()->size(), 501);
    }

    void spectrumLevels_data()
    {
        QTest::addColumn<double>("amp");
        QTest::addColumn<double>("db");
        QTest::newRow("full range") << 10.0 << 0.0;
        QTest::newRow("1 V on 10 V") << 1.0 << -20.0;
    }
    void spectrumLevels()
    {
        QFETCH(double, amp);
        QFETCH(double, db);
        auto b = sineBlock(m_chs[0], 2500, 1e5, amp, 1000.0);
        showBlock(b);
        QCPGraph *g = m_spectrumGraph->plot()->graph(0);
        QCOMPARE(g->data()->size(), 1251);
        double best = -1e9, bestKey = 0;
        for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it)
            if (it->value > best) {
                best = it->value;
                bestKey = it->key;
            }
        QCOMPARE(bestKey, 1000.0);
        QVERIFY2(qAbs(best - db) < 0.01, qPrintable(QString::number(best)));
        QCOMPARE(m_spectrumGraph->plot()->yAxis->range(), QCPRange(-140, 0));
    }

    // A block of 2^20 samples reaches the charts as about two points per pixel
    // column, a one-sample spike and the spectral line included; the block
    // itself keeps every sample. Zoomed in, the curve has every sample in view.
    void longBlockDrawnPerPixel()
    {
        Plot *timePlot = m_time->plot();
        Plot *spectrumPlot = m_spectrumGraph->plot();
        timePlot->replot(); // lays the charts out; the worker side learns their widths
        spectrumPlot->replot();
        const int timeColumns = timePlot->axisRect()->width();
        const int spectrumColumns = spectrumPlot->axisRect()->width();
        QVERIFY(timeColumns > 50 && spectrumColumns > 50);

        const int n = 1 << 20;
        auto b = sineBlock(m_chs[0], n, 1e5, 1.0, 1000.0);
        b->values[777777] = 5.0;
        showBlock(b);
        QCOMPARE(b->values.size(), n);
        const auto timeData = timePlot->graph(0)->data();
        QVERIFY2(timeData->size() <= 2 * timeColumns + 4, qPrintable(QString::number(timeData->size())));
        bool spikeDrawn = false;
        for (auto it = timeData->constBegin(); it != timeData->constEnd(); ++it)
            spikeDrawn = spikeDrawn || (it->value == 5.0 && qAbs(it->key - 7777.77) < 1e-6);
        QVERIFY(spikeDrawn);
        QVERIFY(qAbs(timeData->constBegin()->key) < 1e-12);
        QVERIFY(qAbs((timeData->constEnd() - 1)->key - (n - 1) * 0.01) < 1e-6);

        const auto spectrumData = spectrumPlot->graph(0)->data();
        QVERIFY2(spectrumData->size() <= 2 * spectrumColumns + 4, qPrintable(QString::number(spectrumData->size())));
        double best = -1e9, bestKey = 0;
        for (auto it = spectrumData->constBegin(); it != spectrumData->constEnd(); ++it)
            if (it->value > best) {
                best = it->value;
                bestKey = it->key;
            }
        // The strongest bin of the full spectrum, to the last bit.
        const auto spectrum = b->results.value("Spectrum").value<QSharedPointer<QVector<double>>>();
        QVERIFY(spectrum && spectrum->size() == n / 2 + 1);
        const auto top = std::max_element(spectrum->constBegin(), spectrum->constEnd());
        QCOMPARE(bestKey, (top - spectrum->constBegin()) * (1e5 / n));
        QCOMPARE(best, 20.0 * std::log10(*top) - 20.0 * std::log10(10.0 / std::sqrt(2.0)));
        QVERIFY(qAbs(best + 20.0) < 1.0);

        // Zoomed to 100 samples of the time axis: every one of them, and one beyond each edge.
        const PlotConfigDialog::Config saved = timePlot->config();
        PlotConfigDialog::Config zoom = saved;
        zoom.x = {false, 99.995, 100.995};
        timePlot->setConfig(zoom);
        timePlot->updateCfg();
        showBlock(sineBlock(m_chs[0], n, 1e5, 1.0, 1000.0));
        const auto zoomed = timePlot->graph(0)->data();
        QCOMPARE(zoomed->size(), 102);
        QVERIFY(qAbs(zoomed->at(1)->key - 100.0) < 1e-9);
        QVERIFY(qAbs(zoomed->at(100)->key - 100.99) < 1e-9);
        timePlot->setConfig(saved);
        timePlot->updateCfg();
    }

    void blockWithoutSpectrumKeepsCurve()
    {
        const int before = m_spectrumGraph->plot()->graph(0)->data()->size();
        auto b = sineBlock(m_chs[0], 2, 1e5, 1.0, 1000.0);
        showBlock(b);
        QCOMPARE(m_spectrumGraph->plot()->graph(0)->data()->size(), before);
        QCOMPARE(m_time->plot()->graph(0)->data()->size(), 2);
    }

    void zeroBinIsMinusInfinity()
    {
        QSharedPointer<DataBlock> b(new DataBlock);
        b->channel = m_chs[0];
        b->results.insert("Spectrum", QVariant::fromValue(QSharedPointer<QVector<double>>::create(3, 0.0)));
        b->results.insert("df", 1.0);
        m_spectrumGraph->blockProcess(b);
        const auto data = b->results.value("SpectrumGraphData").value<QSharedPointer<QCPGraphDataContainer>>();
        QVERIFY(data && std::isinf(data->at(0)->value) && data->at(0)->value < 0);
    }

    // Unchecking a panel row hides the channel's curves; a hidden curve still gets data.
    void panelCheckBoxHidesCurves()
    {
        QTableWidget *t = m_context.paramPanel()->table();
        QTableWidgetItem *item = t->item(1, 1);
        QVERIFY(item->flags() & Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        QVERIFY(!m_chs[1]->visible());
        QVERIFY(!m_time->plot()->graph(1)->visible());
        QVERIFY(!m_spectrumGraph->plot()->graph(1)->visible());
        showBlock(sineBlock(m_chs[1], 33, 1e5 / 3, 1.0, 100.0));
        QCOMPARE(m_time->plot()->graph(1)->data()->size(), 33);
        m_chs[1]->setVisible(true);
        QCOMPARE(item->checkState(), Qt::Checked);
        QVERIFY(m_time->plot()->graph(1)->visible());
    }

    void redrawsCoalesce()
    {
        Plot *plot = m_time->plot();
        QTest::qWait(60);
        QSignalSpy spy(plot, &QCustomPlot::afterReplot);
        for (int i = 0; i < 50; ++i)
            plot->requestRelpot();
        QTest::qWait(80);
        QCOMPARE(spy.count(), 1);
    }

    // A coalesced redraw, done in pieces, ends showing the latest block of the
    // curve, and the chart shows again once it is whole.
    void redrawInPiecesShowsLatestBlock()
    {
        Plot *plot = m_time->plot();
        const PlotConfigDialog::Config saved = plot->config();
        PlotConfigDialog::Config fixed = saved;
        fixed.y = {false, -2.0, 2.0};
        plot->setConfig(fixed);
        plot->updateCfg();
        const auto restore = qScopeGuard([plot, saved] {
            plot->setConfig(saved);
            plot->updateCfg();
        });
        // Denser than the chart's columns, as a run's blocks are.
        auto flat = [this](double v) {
            auto b = sineBlock(m_chs[2], 5000, 1e5 / 3, 0.0, 0.0);
            b->values.fill(v);
            return b;
        };
        QSignalSpy redraws(plot, &QCustomPlot::afterReplot);
        showBlock(flat(-1.0));
        showBlock(flat(1.0));
        QTRY_VERIFY_WITH_TIMEOUT(redraws.count() >= 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!plot->isRedrawing(), 5000);
        QVERIFY(plot->updatesEnabled());

        const QImage shown = plot->grab().toImage();
        const int x = int(plot->xAxis->coordToPixel(75.0));
        auto drawnAt = [&](double value) {
            const int y = int(plot->yAxis->coordToPixel(value));
            for (int dy = -1; dy <= 1; ++dy)
                if (shown.pixelColor(x, y + dy) == m_chs[2]->color())
                    return true;
            return false;
        };
        QVERIFY(drawnAt(1.0));
        QVERIFY(!drawnAt(-1.0));
    }

    // Events waiting when a redraw piece is due go first: a chain of three
    // events, each posting the next (as a key press, the dialog it opens and
    // its first paint do), runs to its end before the next piece is drawn.
    void redrawPiecesGiveWayToEvents()
    {
        QWidget window;
        auto *plot = new Plot(&window);
        window.resize(800, 400);
        plot->resize(800, 400);
        for (int c = 0; c < 32; ++c) {
            QCPGraph *g = new CurveGraph(plot->xAxis, plot->yAxis);
            for (int i = 0; i < 100; ++i)
                g->addData(i, std::sin(0.1 * i + c));
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(!plot->isRedrawing(), 5000);

        // The curve layer shows once its last piece is drawn.
        const auto curvesShown = [plot] { return plot->layer(QStringLiteral("curves"))->visible() ? 1 : 0; };
        int left = 3;
        int shownAtEnd = -1;
        QObject chain;
        std::function<void()> step = [&] {
            if (--left > 0)
                QMetaObject::invokeMethod(&chain, step, Qt::QueuedConnection);
            else
                shownAtEnd = curvesShown();
        };
        // Started at the end of the first piece, which hides the curve layer.
        QMetaObject::Connection started = connect(plot, &QCustomPlot::afterReplot, &chain, [&] {
            disconnect(started);
            QVERIFY(plot->isRedrawing());
            QMetaObject::invokeMethod(&chain, step, Qt::QueuedConnection);
        });
        plot->requestRelpot();
        QTRY_VERIFY_WITH_TIMEOUT(shownAtEnd >= 0, 5000);
        QCOMPARE(shownAtEnd, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!plot->isRedrawing(), 5000);
        QCOMPARE(curvesShown(), 1);
    }

    // Curves drawn a few at a time onto their layer's buffer make the picture
    // a whole replot makes: same curves, in order, under what the axes layer holds.
    void curvesInPiecesDrawAsWhole()
    {
        QWidget window;
        Plot *plot = shownChart(window, 40, 4000); // dense curves: several pieces
        QVERIFY2(plot, "the chart was not shown and drawn");
        auto *cover = new QCPItemRect(plot);
        cover->setLayer(QStringLiteral("axes"));
        cover->topLeft->setCoords(1000, 0.5);
        cover->bottomRight->setCoords(2000, -0.5);
        cover->setBrush(Qt::black);
        QSignalSpy started(plot, &QCustomPlot::afterReplot);
        plot->requestRelpot();
        QTRY_VERIFY_WITH_TIMEOUT(started.count() == 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!plot->isRedrawing(), 5000);
        const QImage pieces = plot->grab().toImage();

        plot->replot();
        const QImage whole = plot->grab().toImage();
        QCOMPARE(pieces.size(), whole.size());
        QVERIFY(pieces == whole);
        const QPoint covered(int(plot->xAxis->coordToPixel(1500)), int(plot->yAxis->coordToPixel(0)));
        QCOMPARE(pieces.pixelColor(covered), QColor(Qt::black));
    }

    // New settings applied in the middle of a redraw in pieces draw the chart
    // whole: the redraw ends, its curves shown, the widget painting again.
    void settingsEndRedrawInPieces()
    {
        QWidget window;
        Plot *plot = shownChart(window, 40, 4000);
        QVERIFY2(plot, "the chart was not shown and drawn");

        bool applied = false;
        QObject context;
        QMetaObject::Connection started = connect(plot, &QCustomPlot::afterReplot, &context, [&] {
            disconnect(started);
            // The next pass, ahead of the next piece.
            QMetaObject::invokeMethod(
                &context,
                [&] {
                    QVERIFY(plot->isRedrawing());
                    plot->updateCfg();
                    applied = true;
                },
                Qt::QueuedConnection);
        });
        plot->requestRelpot();
        QTRY_VERIFY_WITH_TIMEOUT(applied, 5000);
        QVERIFY(!plot->isRedrawing());
        QVERIFY(plot->updatesEnabled());
        QVERIFY(plot->layer(QStringLiteral("curves"))->visible());
        const QImage shown = plot->grab().toImage();
        plot->replot();
        QVERIFY(shown == plot->grab().toImage());
    }

    void plotConfigLoad()
    {
        TavrixTest::clearSettings();
        QSettings s;
        s.setValue("g/x/min", "abc");
        s.setValue("g/x/max", 7.5);
        s.setValue("g/y/autoscale", false);
        Plot plot;
        PlotConfigDialog::Config defaults;
        defaults.x = {true, -1.0, 1.0};
        defaults.y = {true, -2.0, 2.0};
        plot.loadConfig(s, "g", &defaults);
        QCOMPARE(plot.config().x.min, -1.0);
        QCOMPARE(plot.config().x.max, 7.5);
        QVERIFY(plot.config().x.autoscale);
        QVERIFY(!plot.config().y.autoscale);
        QCOMPARE(plot.yAxis->range(), QCPRange(-2, 2));
        plot.saveConfig(s);
        QCOMPARE(s.value("g/x/min").toDouble(), -1.0);
    }

    void plotDialog_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("cancel") << false;
        QTest::newRow("min above max") << true;
    }
    void plotDialog()
    {
        QFETCH(bool, accept);
        Plot plot;
        PlotConfigDialog::Config cfg;
        cfg.x = {true, 0.0, 10.0};
        cfg.y = {false, -1.0, 1.0};
        plot.setConfig(cfg);
        plot.setCfgDecimals(3, 2);
        int decimals = 0;
        whenModal<PlotConfigDialog>([&](PlotConfigDialog *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Graphic settings"));
            auto *yMin = d->findChild<QDoubleSpinBox *>("YMin");
            decimals = yMin->decimals();
            d->findChild<QCheckBox *>("XScaleAuto")->setChecked(false);
            QTest::keyClick(yMin, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(yMin, "5");
            auto *box = d->findChild<QDialogButtonBox *>("buttonBox");
            QTest::mouseClick(box->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                              Qt::LeftButton);
        });
        QTest::mouseDClick(&plot, Qt::LeftButton);
        QCOMPARE(decimals, 2);
        if (accept) {
            QVERIFY(!plot.config().x.autoscale);
            QCOMPARE(plot.config().y.min, 5.0);
            // The chart orders the bounds itself.
            QCOMPARE(plot.yAxis->range(), QCPRange(1.0, 5.0));
        } else {
            QVERIFY(plot.config().x.autoscale);
            QCOMPARE(plot.config().y.min, -1.0);
        }
    }
};

QTEST_MAIN(TestGraphs)
#include "tst_graphs.moc"
