#include "processing/plot.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QTimer>

namespace {

// A redraw that would start right after another chart's redraw in the same
// event-loop pass waits this long, so the loop gets to run in between.
const int StaggerMs = 4;
const int RedrawIntervalMs = 25;

// End of the latest redraw of any chart, on a clock shared by all of them.
QElapsedTimer &redrawClock()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock;
}

qint64 lastRedrawEndNs = -1000000000;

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

Plot::Plot(QWidget *parent) : QCustomPlot(parent), m_replotTimer(new QTimer(this))
{
    m_replotTimer->setSingleShot(true);
    m_replotTimer->setInterval(RedrawIntervalMs);
    connect(m_replotTimer, &QTimer::timeout, this, [this] {
        if (!m_redrawDeferred && redrawClock().nsecsElapsed() - lastRedrawEndNs < 1000000) {
            m_redrawDeferred = true;
            m_replotTimer->start(StaggerMs);
            return;
        }
        m_redrawDeferred = false;
        m_replotTimer->setInterval(RedrawIntervalMs);
        if (m_autoScalePending) {
            m_autoScalePending = false;
            updateAxisAutoScale();
        }
        replot();
        lastRedrawEndNs = redrawClock().nsecsElapsed();
    });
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
