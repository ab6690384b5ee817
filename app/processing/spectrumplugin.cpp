#include "processing/spectrumplugin.h"

#include <vexal.h>

#include <cmath>
#include <vector>

#include "acquisition/datablock.h"
#include "processing/channelsignalparampanel.h"
#include "shell/environment.h"

namespace TavrixStudio {

namespace {

struct ParamColumn
{
    const char *result;
    const char *title;
    int decimals;
};

// Panel columns in registration order; the panel translates the titles.
const ParamColumn paramColumns[] = {
    {"PeakFreq", QT_TRANSLATE_NOOP("TavrixStudio::ChannelSignalParamPanel", "Peak Freq"), 3},
    {"PeakAmp", QT_TRANSLATE_NOOP("TavrixStudio::ChannelSignalParamPanel", "Peak Amp"), 6},
    {"SNR", QT_TRANSLATE_NOOP("TavrixStudio::ChannelSignalParamPanel", "SNR"), 2},
    {"THD", QT_TRANSLATE_NOOP("TavrixStudio::ChannelSignalParamPanel", "THD"), 2},
    {"SINAD", QT_TRANSLATE_NOOP("TavrixStudio::ChannelSignalParamPanel", "SINAD"), 2},
    {"SFDR", QT_TRANSLATE_NOOP("TavrixStudio::ChannelSignalParamPanel", "SFDR"), 2},
    {"ENOB", QT_TRANSLATE_NOOP("TavrixStudio::ChannelSignalParamPanel", "ENOB"), 2},
};

} // namespace

SpectrumPlugin::SpectrumPlugin(QObject *parent)
    : DataBlockProcessPlugin(QStringLiteral("SpectrumPlugin"), true, parent)
{
    qRegisterMetaType<QSharedPointer<QVector<double>>>("QSharedPointer<QVector<double> >");
    ChannelSignalParamPanel *panel = Environment::instance()->paramPanel();
    for (const ParamColumn &col : paramColumns)
        m_paramIds.append(panel ? panel->addParam(QString::fromLatin1(col.title)) : -1);
}

void SpectrumPlugin::blockProcess(QSharedPointer<DataBlock> block)
{
    const int32_t n = int32_t(block->values.size());
    std::vector<double> windowed(size_t(n > 0 ? n : 1));
    vexal_window_info window{};
    if (vexal_scaled_window(block->values.constData(), n, m_windowCode, 0, &window, windowed.data()) != VEXAL_OK)
        return;

    const int32_t bins = n / 2 + 1;
    QSharedPointer<QVector<double>> spectrum(new QVector<double>(bins, 0.0));
    double df = 0.0;
    if (vexal_amp_pha_spectrum(windowed.data(), n, 0, spectrum->data(), nullptr, block->dt, &df) != VEXAL_OK)
        return;
    block->results.insert(QStringLiteral("Spectrum"), QVariant::fromValue(spectrum));
    block->results.insert(QStringLiteral("df"), df);

    double peakFreq = 0.0;
    double peakPower = 0.0;
    if (vexal_find_peak_freq_spectrum(spectrum->constData(), bins, df, -1.0, window, &peakFreq, &peakPower) !=
        VEXAL_OK)
        return;
    block->results.insert(QStringLiteral("PeakFreq"), peakFreq);
    block->results.insert(QStringLiteral("PeakAmp"), std::sqrt(peakPower));

    double snr = 0.0, thd = 0.0, sinad = 0.0, sfdr = 0.0, enob = 0.0;
    if (vexal_calc_spectrum_params(spectrum->constData(), bins, Harmonics, df, peakFreq, window, &snr, &thd,
                                   &sinad, &sfdr, &enob) != VEXAL_OK)
        return;
    block->results.insert(QStringLiteral("SNR"), snr);
    block->results.insert(QStringLiteral("THD"), thd);
    block->results.insert(QStringLiteral("SINAD"), sinad);
    block->results.insert(QStringLiteral("SFDR"), sfdr);
    block->results.insert(QStringLiteral("ENOB"), enob);
}

void SpectrumPlugin::blockShowResult(QSharedPointer<DataBlock> block)
{
    ChannelSignalParamPanel *panel = Environment::instance()->paramPanel();
    if (!panel)
        return;
    for (int i = 0; i < m_paramIds.size(); ++i) {
        const auto it = block->results.constFind(QString::fromLatin1(paramColumns[i].result));
        if (it != block->results.constEnd())
            panel->setParam(block->channel, m_paramIds[i], it->toDouble(), 'f', paramColumns[i].decimals);
    }
}

void SpectrumPlugin::procProtSetEnabled(bool enabled)
{
    ChannelSignalParamPanel *panel = Environment::instance()->paramPanel();
    if (!panel)
        return;
    for (int id : qAsConst(m_paramIds))
        panel->enableParam(id, enabled);
}

} // namespace TavrixStudio
