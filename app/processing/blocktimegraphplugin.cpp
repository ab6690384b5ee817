/*
 * Turns the samples of a block into a curve over time in milliseconds and sets up the chart that
 * shows it. prepareCurve leaves the finished container in the block's results under resultName(),
 * so only labels, axis defaults and settings are handled on the chart itself.
 */
#include "processing/blocktimegraphplugin.h"

#include "acquisition/channelinfo.h"
#include "acquisition/datablock.h"
#include "device/devadc.h"
#include "device/devadcconfig.h"
#include "device/device.h"
#include "processing/plot.h"
#include "processing/resultkeys.h"

namespace TavrixStudio {

BlockTimeGraphPlugin::BlockTimeGraphPlugin(QObject *parent)
    : BlockGraphPlugin(QLatin1String(PluginName), ResultKey::TimeGraphData, parent)
{
}

void BlockTimeGraphPlugin::prepareCurve(const QSharedPointer<DataBlock> &block)
{
    // Start of this channel's samples in seconds; it stays 0 when the channel, device, ADC or its
    // configuration is absent.
    double shift = 0.0;
    Tavrix::Device *dev = block->channel ? block->channel->device().data() : nullptr;
    Tavrix::DevAdc *adc = dev ? dev->devAdc() : nullptr;
    if (const Tavrix::DevAdcConfig *cfg = adc ? adc->adcConfig() : nullptr)
        shift = cfg->adcChTimeShift(cfg->adcChNum(block->channel->devChIdx()));

    const double *v = block->values.constData();
    const std::vector<int> drawn = drawnSamples(v, block->values.size(), shift * 1000.0, block->dt * 1000.0);
    QVector<QCPGraphData> points;
    points.reserve(int(drawn.size()));
    // Keys come from the original index, so thinning moves no point: with shift 0.002 and dt
    // 0.001, sample 3 lands at 5 ms.
    for (int i : drawn)
        points.append(QCPGraphData((shift + i * block->dt) * 1000.0, v[i]));
    auto data = QSharedPointer<QCPGraphDataContainer>::create();
    // true promises keys already in ascending order, so the container skips its sort; that needs
    // ascending indices and a positive dt.
    data->set(points, true);
    block->results.insert(resultName(), QVariant::fromValue(data));
}

void BlockTimeGraphPlugin::retranslate()
{
    plot()->xAxis->setLabel(tr("Time, ms"));
    plot()->yAxis->setLabel(tr("Amplitude, V"));
    plot()->requestRelpot();
}

void BlockTimeGraphPlugin::procProtLoadSettings(QSettings &settings)
{
    PlotConfigDialog::Config defaults;
    defaults.x = {true, 0.0, 100.0};
    defaults.y = {true, -10.0, 10.0};
    plot()->loadConfig(settings, QStringLiteral("timePlot"), &defaults);
    plot()->setCfgDecimals(3, 5);
    plot()->xAxis->grid()->setSubGridVisible(true);
}

void BlockTimeGraphPlugin::procProtSaveSettings(QSettings &settings)
{
    plot()->saveConfig(settings);
}

} // namespace TavrixStudio
