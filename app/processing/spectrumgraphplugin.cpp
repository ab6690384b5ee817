/*
 * Turns the amplitude spectrum found in a block's results into a curve in dB and sets up the chart
 * that shows it. prepareCurve stores the curve in the same results, under resultName(), and
 * touches no widget, since it runs in the worker thread. The other methods work on the plot in the
 * main thread.
 */
#include "processing/spectrumgraphplugin.h"

#include <cmath>
#include <vector>

#include "acquisition/channelinfo.h"
#include "acquisition/datablock.h"
#include "device/devadc.h"
#include "device/devadcconfig.h"
#include "device/device.h"
#include "processing/decibels.h"
#include "processing/plot.h"
#include "processing/resultkeys.h"
#include "processing/spectrumplugin.h"

namespace TavrixStudio {

SpectrumGraphPlugin::SpectrumGraphPlugin(QObject *parent)
    : BlockGraphPlugin(QLatin1String(PluginName), ResultKey::SpectrumGraphData, parent)
{
}

QStringList SpectrumGraphPlugin::procPluginDependencyNames() const
{
    return {QLatin1String(SpectrumPlugin::PluginName)};
}

void SpectrumGraphPlugin::prepareCurve(const QSharedPointer<DataBlock> &block)
{
    const auto it = block->results.constFind(ResultKey::Spectrum);
    if (it == block->results.constEnd())
        return;
    const auto spectrum = it->value<QSharedPointer<QVector<double>>>();
    const double df = block->results.value(ResultKey::Df).toDouble();
    const double range = block->channel ? block->channel->rangeMax() : 0.0;
    // Written as a negation so that a NaN range is refused too. A block without a channel has
    // range 0 and also ends here, with no curve stored.
    if (!spectrum || !(range > 0.0))
        return;
    // 0 dB is a sine whose peak equals the range limit.
    const double ref = range / std::sqrt(2.0);

    // The level in dB rises with the amplitude, so the amplitudes' extremes
    // per pixel column are the levels' extremes, and only they need a logarithm.
    const double *s = spectrum->constData();
    // These are indices into the spectrum, so index times df gives the frequency: with df = 50,
    // index 20 lies at 1000 Hz.
    const std::vector<int> drawn = drawnSamples(s, spectrum->size(), 0.0, df);
    const int count = int(drawn.size());
    std::vector<double> amplitudes(drawn.size()), levels(drawn.size());
    for (int k = 0; k < count; ++k)
        amplitudes[std::size_t(k)] = s[drawn[std::size_t(k)]];
    decibels(amplitudes.data(), count, levels.data());
    QVector<QCPGraphData> points;
    points.reserve(count);
    // Subtracting refDb equals dividing by ref before the logarithm. With a range of 10, ref is
    // about 7.071 and refDb about 16.99, so an amplitude of 0.7071 (-3.01 dB) is drawn at -20 dB.
    const double refDb = 20.0 * std::log10(ref);
    for (int k = 0; k < count; ++k)
        points.append(QCPGraphData(drawn[std::size_t(k)] * df, levels[std::size_t(k)] - refDb));
    auto data = QSharedPointer<QCPGraphDataContainer>::create();
    // The flag says that the points are already sorted by key, so the container does not sort
    // them; the indices must therefore ascend.
    data->set(points, true);
    block->results.insert(resultName(), QVariant::fromValue(data));
}

void SpectrumGraphPlugin::retranslate()
{
    plot()->xAxis->setLabel(tr("Frequency, Hz"));
    plot()->yAxis->setLabel(tr("Spectrum, dB"));
    plot()->requestRelpot();
}

void SpectrumGraphPlugin::procProtSetEnabled(bool enabled)
{
    plot()->setVisible(enabled);
}

void SpectrumGraphPlugin::procProtLoadSettings(QSettings &settings)
{
    // loadConfig copies these first and then overrides what the settings contain.
    PlotConfigDialog::Config defaults;
    defaults.x = {true, 0.0, 100000.0};
    defaults.y = {false, -140.0, 0.0};
    plot()->loadConfig(settings, QStringLiteral("fftPlot"), &defaults);
    plot()->setCfgDecimals(3, 2);
    plot()->xAxis->grid()->setSubGridVisible(true);
}

void SpectrumGraphPlugin::procProtSaveSettings(QSettings &settings)
{
    plot()->saveConfig(settings);
}

} // namespace TavrixStudio
