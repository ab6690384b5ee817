#include "processing/blockgraphplugin.h"

#include <QVBoxLayout>

#include <limits>

#include "acquisition/channelinfo.h"
#include "acquisition/datablock.h"
#include "acquisition/indatachannelsconfig.h"
#include "device/device.h"
#include "processing/curvegraph.h"
#include "processing/curvereduction.h"
#include "processing/plot.h"
#include "shell/framework/runcontext.h"

namespace TavrixStudio {

namespace {

// A curve of more points than the chart has pixel columns is a dense band of
// short vertical strokes: smoothing their edges changes nothing one can see
// but makes drawing it several times dearer, so only sparse (zoomed) curves
// are antialiased. The worker has already reduced the curve to its extremes
// per column; the chart's own resampling is kept for curves that were not
// reduced (before the chart was first laid out).
void setDrawingHints(QCPGraph *graph, int points, int columns)
{
    graph->setAntialiased(columns <= 0 || points <= columns);
    graph->setAdaptiveSampling(columns <= 0 || points > 4 * columns);
}

} // namespace

BlockGraphPlugin::BlockGraphPlugin(const QString &name, const QString &resultName, QObject *parent)
    : DataBlockProcessPlugin(name, true, parent), m_plot(new Plot), m_resultName(resultName)
{
    qRegisterMetaType<QSharedPointer<QCPGraphDataContainer>>();
    if (QVBoxLayout *layout = RunContext::instance()->plotLayout())
        layout->addWidget(m_plot);
    connect(m_plot.data(), &QCustomPlot::afterReplot, this, &BlockGraphPlugin::updateView);
}

void BlockGraphPlugin::updateView()
{
    const bool wholeCurve = m_plot->config().x.autoscale;
    const QCPRange range = m_plot->xAxis->range();
    std::lock_guard<std::mutex> lock(m_viewLock);
    m_viewMin = wholeCurve ? std::numeric_limits<double>::quiet_NaN() : range.lower;
    m_viewMax = wholeCurve ? std::numeric_limits<double>::quiet_NaN() : range.upper;
    m_viewColumns = m_plot->axisRect()->width();
    m_drawnColumns = m_viewColumns;
}

std::vector<int> BlockGraphPlugin::drawnSamples(const double *values, int count, double firstKey, double step) const
{
    double viewMin, viewMax;
    int columns;
    {
        std::lock_guard<std::mutex> lock(m_viewLock);
        viewMin = m_viewMin;
        viewMax = m_viewMax;
        columns = m_viewColumns;
    }
    return minMaxSampleIndices(values, count, firstKey, step, viewMin, viewMax, columns);
}

BlockGraphPlugin::~BlockGraphPlugin()
{
    // The plot belongs to the central widget once laid out; else it is ours.
    delete m_plot.data();
}

Plot *BlockGraphPlugin::plot() const
{
    return m_plot.data();
}

void BlockGraphPlugin::procStartPrepare()
{
    InDataChannelsConfig *channels = RunContext::instance()->channelsConfig();
    if (!channels)
        return;
    for (const QSharedPointer<ChannelInfo> &ch : channels->channels()) {
        QCPGraph *graph = new CurveGraph(m_plot->xAxis, m_plot->yAxis);
        graph->setName(ch->uniqueName());
        graph->setPen(QPen(ch->color()));
        graph->setVisible(ch->visible());
        m_channelConnections.append(connect(ch.data(), &ChannelInfo::visibilityChanged, this,
                                            &BlockGraphPlugin::onChannelVisabilityChanged));
        if (const Tavrix::Device *dev = ch->device().data()) {
            // Noticed by the thread that talks to the device; shown here queued.
            const int num = ch->num();
            const QString name = ch->uniqueName();
            const QColor color = ch->color();
            m_channelConnections.append(
                connect(dev, &Tavrix::Device::lostChanged, this,
                        [this, num, name, color](bool lost) { markStale(num, name, color, lost); }));
        }
    }
}

void BlockGraphPlugin::markStale(int num, const QString &name, const QColor &color, bool stale)
{
    if (num < 0 || num >= m_plot->graphCount())
        return;
    QCPGraph *graph = m_plot->graph(num);
    graph->setName(stale ? name + QLatin1Char(' ') + tr("(stale)") : name);
    graph->setPen(stale ? QPen(color.lighter(150), 1, Qt::DashLine) : QPen(color));
    m_plot->requestRelpot();
}

void BlockGraphPlugin::procClear()
{
    for (const QMetaObject::Connection &c : qAsConst(m_channelConnections))
        disconnect(c);
    m_channelConnections.clear();
    m_plot->clearGraphs();
    m_plot->requestRelpot();
}

void BlockGraphPlugin::blockProcess(QSharedPointer<DataBlock> block)
{
    if (!block->followedInBatch)
        prepareCurve(block);
}

void BlockGraphPlugin::blockShowResult(QSharedPointer<DataBlock> block)
{
    const auto it = block->results.find(m_resultName);
    if (it == block->results.end())
        return;
    const auto data = it->value<QSharedPointer<QCPGraphDataContainer>>();
    block->results.erase(it);
    const int num = block->channel ? block->channel->num() : -1;
    if (!data || num < 0 || num >= m_plot->graphCount())
        return;
    // The curve shares the container built in the worker thread; its old data
    // go with the block, freed where the block is.
    QCPGraph *graph = m_plot->graph(num);
    block->leftovers.append(QVariant::fromValue(graph->data()));
    graph->setData(data);
    setDrawingHints(graph, data->size(), m_drawnColumns);
    m_plot->requestAutoScale();
}

void BlockGraphPlugin::blockDropResult(QSharedPointer<DataBlock> block)
{
    block->results.remove(m_resultName);
}

void BlockGraphPlugin::onChannelVisabilityChanged(bool visible)
{
    auto *ch = qobject_cast<ChannelInfo *>(sender());
    if (!ch || ch->num() < 0 || ch->num() >= m_plot->graphCount())
        return;
    m_plot->graph(ch->num())->setVisible(visible);
    m_plot->requestRelpot();
}

} // namespace TavrixStudio
