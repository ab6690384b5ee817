#include "processing/plot.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>
#include <QSettings>
#include <QTimer>

#include <algorithm>

namespace {

const int RedrawIntervalMs = 25;
// Curve layers of a chart, and the fewest curves that share one: a group
// of eight dense curves draws in one or two milliseconds.
const int CurveLayers = 4;
const int MinCurvesPerLayer = 8;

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
    // Above the default layer of new curves, below the axes, in drawing order.
    QCPLayer *below = layer(QStringLiteral("main"));
    for (int i = 0; i < CurveLayers; ++i) {
        const QString name = QStringLiteral("curves%1").arg(i);
        addLayer(name, below, QCustomPlot::limAbove);
        below = layer(name);
        below->setMode(QCPLayer::lmBuffered);
        m_curveLayers.append(below);
    }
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
        // Curves in groups of consecutive ones, so they keep their stacking order.
        const int count = graphCount();
        const int perLayer = std::max(MinCurvesPerLayer, (count + CurveLayers - 1) / CurveLayers);
        for (int i = 0; i < count; ++i) {
            QCPLayer *target = m_curveLayers.at(std::min(CurveLayers - 1, i / perLayer));
            if (graph(i)->layer() != target)
                graph(i)->setLayer(target);
        }
        if (m_autoScalePending) {
            m_autoScalePending = false;
            updateAxisAutoScale();
        }
        // Axes, grid and layout with every curve layer blank: each is drawn later
        // on its own buffer, on these axes.
        for (QCPLayer *l : qAsConst(m_curveLayers))
            l->setVisible(false);
        replot();
        m_piece = 1;
    } else {
        QCPLayer *l = m_curveLayers.at(m_piece - 1);
        l->setVisible(true);
        if (!l->children().isEmpty())
            l->replot();
        ++m_piece;
    }
    // Only the layers that hold curves take a pass of their own.
    while (m_piece >= 1 && m_piece <= CurveLayers && m_curveLayers.at(m_piece - 1)->children().isEmpty()) {
        m_curveLayers.at(m_piece - 1)->setVisible(true);
        ++m_piece;
    }
    if (m_piece <= CurveLayers)
        return true;
    endRedraw();
    if (m_redrawAgain) {
        m_redrawAgain = false;
        m_replotTimer->start();
    }
    return false;
}

void Plot::endRedraw()
{
    m_piece = -1;
    for (QCPLayer *l : qAsConst(m_curveLayers))
        l->setVisible(true);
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
    // Drawn whole at once: a redraw in pieces has nothing left to do.
    if (isRedrawing())
        endRedraw();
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
