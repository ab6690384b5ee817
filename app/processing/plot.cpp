#include "processing/plot.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QSettings>
#include <QTimer>

#include <algorithm>

#include "processing/curvegraph.h"

namespace {

const int RedrawIntervalMs = 25;
// A redraw piece draws curves for about this long, and at least one: a
// dense curve takes some 0.1 ms.
const qint64 CurvePieceNs = 300000;

void readAxe(QSettings &settings, const QString &name, PlotConfigDialog::AxeConfig *axe)
{
    settings.beginGroup(name);
    bool ok = false;
    double v = settings.value(QStringLiteral("min")).toDouble(&ok);
    if (ok && settings.contains(QStringLiteral("min")))
        axe->min = v;
    v = settings.value(QStringLiteral("max")).toDouble(&ok);
    if (ok && settings.contains(QStringLiteral("max")))
        axe->max = v;
    if (settings.contains(QStringLiteral("autoscale")))
        axe->autoscale = settings.value(QStringLiteral("autoscale")).toBool();
    settings.endGroup();
}

void writeAxe(QSettings &settings, const QString &name, const PlotConfigDialog::AxeConfig &axe)
{
    settings.beginGroup(name);
    settings.setValue(QStringLiteral("min"), axe.min);
    settings.setValue(QStringLiteral("max"), axe.max);
    settings.setValue(QStringLiteral("autoscale"), axe.autoscale);
    settings.endGroup();
}

void applyAxe(QCPAxis *axis, const PlotConfigDialog::AxeConfig &axe)
{
    if (axe.autoscale)
        axis->rescale(false);
    else
        axis->setRange(axe.min, axe.max);
}

} // namespace

// Draws the queued charts' redraw pieces, one per event-loop pass, the charts
// taking turns, each after the events waiting before it. Main thread only.
class RedrawPieces : public QObject
{
public:
    static RedrawPieces *instance()
    {
        // Goes with the application, its timer with it.
        static QPointer<RedrawPieces> pieces;
        if (!pieces)
            pieces = new RedrawPieces(QCoreApplication::instance());
        return pieces;
    }

    void add(Plot *plot)
    {
        if (!m_plots.contains(plot))
            m_plots.append(plot);
        if (!m_timer.isActive())
            m_timer.start();
    }

private:
    explicit RedrawPieces(QObject *parent) : QObject(parent)
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // Events already waiting go first, a few passes at most: a key
            // press and the window it opens then take their passes without a
            // piece in each, and the charts still keep their pace.
            QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
            if (m_deferred < MaxDeferredPasses && dispatcher && dispatcher->hasPendingEvents()) {
                ++m_deferred;
                m_timer.start();
                return;
            }
            m_deferred = 0;
            while (!m_plots.isEmpty()) {
                QPointer<Plot> plot = m_plots.takeFirst();
                if (!plot || !plot->isRedrawing())
                    continue;
                if (plot->drawNextPiece())
                    m_plots.append(plot);
                break;
            }
            if (!m_plots.isEmpty())
                m_timer.start();
        });
    }

    static constexpr int MaxDeferredPasses = 4;

    QTimer m_timer;
    int m_deferred = 0; // passes given to waiting events since the last piece
    QList<QPointer<Plot>> m_plots;
};

Plot::Plot(QWidget *parent) : QCustomPlot(parent), m_replotTimer(new QTimer(this))
{
    // The legend is never shown, yet each of its items would lay out its text
    // at every redraw; the curves keep their names all the same.
    setAutoAddPlottableToLegend(false);
    // The curves' layer, above the grid and below the axes, with a paint buffer
    // of its own that the redraw pieces fill a few curves at a time.
    addLayer(QStringLiteral("curves"), layer(QStringLiteral("main")), QCustomPlot::limAbove);
    m_curveLayer = layer(QStringLiteral("curves"));
    m_curveLayer->setMode(QCPLayer::lmBuffered);
    // Nothing is drawn on the overlay layer (the charts have no selection
    // rectangle). As a logical layer it shares the axes' paint buffer: a
    // replot clears one whole-widget buffer less, and a paint blends one less.
    layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
    connect(this, &QCustomPlot::beforeReplot, this, [this] {
        // A whole replot from elsewhere (new settings, a resize) draws the
        // curves as well: a redraw in pieces has nothing left to do.
        if (isRedrawing() && !m_ownReplot)
            finishRedraw();
    });
    m_replotTimer->setSingleShot(true);
    m_replotTimer->setInterval(RedrawIntervalMs);
    connect(m_replotTimer, &QTimer::timeout, this, [this] {
        if (isRedrawing())
            m_redrawAgain = true;
        else
            startRedraw();
    });
}

void Plot::startRedraw()
{
    m_piece = 0;
    // Nothing is shown until the last piece is drawn.
    setUpdatesEnabled(false);
    RedrawPieces::instance()->add(this);
}

bool Plot::drawNextPiece()
{
    if (m_piece == 0) {
        for (int i = 0; i < graphCount(); ++i) {
            if (graph(i)->layer() != m_curveLayer)
                graph(i)->setLayer(m_curveLayer);
        }
        if (m_autoScalePending) {
            m_autoScalePending = false;
            updateAxisAutoScale();
        }
        // Axes, grid and layout, the curve layer's buffer cleared and left
        // blank: the next pieces draw the curves into it, on these axes.
        m_curveLayer->setVisible(false);
        m_ownReplot = true;
        replot();
        m_ownReplot = false;
        m_piece = 1;
        m_nextCurve = 0;
        return true;
    }
    if (!drawCurves())
        return true;
    finishRedraw();
    return false;
}

bool Plot::drawCurves()
{
    const QList<QCPLayerable *> curves = m_curveLayer->children();
    const QSharedPointer<QCPAbstractPaintBuffer> buffer = curveBuffer();
    const bool allCurveGraphs = std::all_of(curves.cbegin(), curves.cend(), [](QCPLayerable *l) {
        return dynamic_cast<TavrixStudio::CurveGraph *>(l) != nullptr;
    });
    QCPPainter *painter = buffer && allCurveGraphs ? buffer->startPainting() : nullptr;
    if (!painter || !painter->isActive()) {
        // Only a CurveGraph draws itself onto the buffer; anything else, the layer whole.
        if (painter) {
            delete painter;
            buffer->donePainting();
        }
        m_curveLayer->setVisible(true);
        m_curveLayer->replot();
        return true;
    }
    QElapsedTimer clock;
    clock.start();
    while (m_nextCurve < curves.size()) {
        static_cast<TavrixStudio::CurveGraph *>(curves.at(m_nextCurve++))->drawAsOnLayer(painter);
        if (clock.nsecsElapsed() >= CurvePieceNs)
            break;
    }
    delete painter;
    buffer->donePainting();
    return m_nextCurve >= curves.size();
}

QSharedPointer<QCPAbstractPaintBuffer> Plot::curveBuffer() const
{
    // As QCustomPlot hands the buffers out at a replot: one to each run of
    // logical layers, one of its own to each buffered layer.
    int index = 0;
    for (int i = 0; i < layerCount(); ++i) {
        const QCPLayer *l = layer(i);
        if (l->mode() != QCPLayer::lmBuffered)
            continue;
        ++index;
        if (l == m_curveLayer)
            return index < mPaintBuffers.size() ? mPaintBuffers.at(index) : nullptr;
        if (i + 1 < layerCount() && layer(i + 1)->mode() == QCPLayer::lmLogical)
            ++index;
    }
    return nullptr;
}

void Plot::finishRedraw()
{
    endRedraw();
    if (m_redrawAgain) {
        m_redrawAgain = false;
        m_replotTimer->start();
    }
}

void Plot::endRedraw()
{
    m_piece = -1;
    m_curveLayer->setVisible(true);
    setUpdatesEnabled(true);
}

void Plot::requestAutoScale()
{
    m_autoScalePending = true;
    requestRelpot();
}

void Plot::requestRelpot()
{
    if (!m_replotTimer->isActive())
        m_replotTimer->start();
}

void Plot::updateAxisAutoScale()
{
    if (m_config.x.autoscale)
        xAxis->rescale(false);
    if (m_config.y.autoscale)
        yAxis->rescale(false);
}

void Plot::updateCfg()
{
    applyAxe(xAxis, m_config.x);
    applyAxe(yAxis, m_config.y);
    replot(QCustomPlot::rpRefreshHint);
}

void Plot::loadConfig(QSettings &settings, QString group, PlotConfigDialog::Config *defaults)
{
    if (defaults)
        m_config = *defaults;
    m_group = group;
    settings.beginGroup(m_group);
    readAxe(settings, QStringLiteral("x"), &m_config.x);
    readAxe(settings, QStringLiteral("y"), &m_config.y);
    settings.endGroup();
    updateCfg();
}

void Plot::saveConfig(QSettings &settings)
{
    settings.beginGroup(m_group);
    writeAxe(settings, QStringLiteral("x"), m_config.x);
    writeAxe(settings, QStringLiteral("y"), m_config.y);
    settings.endGroup();
}

void Plot::setCfgDecimals(int xDecimals, int yDecimals)
{
    m_xDecimals = xDecimals;
    m_yDecimals = yDecimals;
}

void Plot::mouseDoubleClickEvent(QMouseEvent *event)
{
    QCustomPlot::mouseDoubleClickEvent(event);
    PlotConfigDialog dialog(this, m_config, m_xDecimals, m_yDecimals);
    if (dialog.exec() == QDialog::Accepted) {
        m_config = dialog.config();
        updateCfg();
    }
}
