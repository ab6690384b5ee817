/*
 * Windows each block, computes its amplitude spectrum and derives the peak and the dynamic figures
 * from it. Each stage stores its results as soon as it succeeds, and a failure ends the work but
 * keeps what earlier stages stored. blockShowResult later passes the figures it finds to the
 * panel. The order of paramColumns ties the two together: the id at position i in m_paramIds
 * belongs to row i. The wisdom path and the set of sizes already met are shared between threads
 * under m_planLock.
 */
#include "processing/spectrumplugin.h"

#include <vexal.h>

#include <QFile>

#include <cmath>
#include <vector>

#include "acquisition/datablock.h"
#include "processing/channelsignalparampanel.h"
#include "processing/resultkeys.h"
#include "shell/framework/runcontext.h"

namespace TavrixStudio {

namespace {

// The key is held by reference, which is sound because the ResultKey constants have static storage
// duration.
struct ParamColumn
{
    const QString &result;
    const char *title;
    int decimals;
};

// Panel columns in registration order; the panel translates the titles.
const ParamColumn paramColumns[] = {
    {ResultKey::PeakFreq, QT_TRANSLATE_NOOP("TavrixStudio::ChannelSignalParamPanel", "Peak Freq"), 3},
    {ResultKey::PeakAmp, QT_TRANSLATE_NOOP("TavrixStudio::ChannelSignalParamPanel", "Peak Amp"), 6},
    {ResultKey::SNR, QT_TRANSLATE_NOOP("TavrixStudio::ChannelSignalParamPanel", "SNR"), 2},
    {ResultKey::THD, QT_TRANSLATE_NOOP("TavrixStudio::ChannelSignalParamPanel", "THD"), 2},
    {ResultKey::SINAD, QT_TRANSLATE_NOOP("TavrixStudio::ChannelSignalParamPanel", "SINAD"), 2},
    {ResultKey::SFDR, QT_TRANSLATE_NOOP("TavrixStudio::ChannelSignalParamPanel", "SFDR"), 2},
    {ResultKey::ENOB, QT_TRANSLATE_NOOP("TavrixStudio::ChannelSignalParamPanel", "ENOB"), 2},
};

} // namespace

SpectrumPlugin::SpectrumPlugin(QObject *parent)
    : DataBlockProcessPlugin(QLatin1String(PluginName), true, parent)
{
    qRegisterMetaType<QSharedPointer<QVector<double>>>("QSharedPointer<QVector<double> >");
    ChannelSignalParamPanel *panel = RunContext::instance()->paramPanel();
    // Without a panel each column still gets an entry, -1, so the ids keep the length and order of
    // paramColumns.
    for (const ParamColumn &col : paramColumns)
        m_paramIds.append(panel ? panel->addParam(QString::fromLatin1(col.title)) : -1);
}

SpectrumPlugin::~SpectrumPlugin()
{
    vexal_plan_measure_stop();
}

void SpectrumPlugin::setPlanWisdomFile(const QString &path)
{
    std::lock_guard<std::mutex> lock(m_planLock);
    // Encoded here once, as the math library takes the path as a plain C string.
    m_wisdomFile = QFile::encodeName(path);
}

void SpectrumPlugin::requestMeasuredPlan(int n)
{
    std::lock_guard<std::mutex> lock(m_planLock);
    // A size met before the path is set is not recorded, so it can still be measured once there is
    // a path.
    if (m_wisdomFile.isEmpty() || n < VEXAL_MIN_SIZE || m_plannedSizes.contains(n))
        return;
    m_plannedSizes.insert(n);
    const int32_t size = n;
    vexal_plan_measure_start(&size, 1, VEXAL_EFFORT_MEASURE, PlanMeasureSeconds, m_wisdomFile.constData());
}

void SpectrumPlugin::blockProcess(QSharedPointer<DataBlock> block)
{
    const int32_t n = int32_t(block->values.size());
    requestMeasuredPlan(n);
    // Reused by the thread: block sizes repeat, and a fresh buffer was zeroed for every block.
    thread_local std::vector<double> windowed;
    // The buffer only grows and has at least one element, so data() is valid even for an empty
    // block. After blocks of 1000 and then 400 values it still holds 1000, which is why the calls
    // below take n and not its size.
    if (windowed.size() < size_t(n > 0 ? n : 1))
        windowed.resize(size_t(n > 0 ? n : 1));
    vexal_window_info window{};
    // Besides the windowed samples this fills in window, which the peak search and the figures
    // below need to match the same window.
    if (vexal_scaled_window(block->values.constData(), n, m_windowCode, 0, &window, windowed.data()) != VEXAL_OK)
        return;

    // The spectrum of real samples is mirrored, so only the bins from zero to half the sampling
    // rate are kept: 1000 samples give 501 bins.
    const int32_t bins = n / 2 + 1;
    QSharedPointer<QVector<double>> spectrum(new QVector<double>(bins, 0.0));
    double df = 0.0;
    if (vexal_amp_pha_spectrum(windowed.data(), n, 0, spectrum->data(), nullptr, block->dt, &df) != VEXAL_OK)
        return;
    // The results share this vector with the calls below, which only read it.
    block->results.insert(ResultKey::Spectrum, QVariant::fromValue(spectrum));
    block->results.insert(ResultKey::Df, df);

    double peakFreq = 0.0;
    double peakPower = 0.0;
    if (vexal_find_peak_freq_spectrum(spectrum->constData(), bins, df, -1.0, window, &peakFreq, &peakPower) !=
        VEXAL_OK)
        return;
    block->results.insert(ResultKey::PeakFreq, peakFreq);
    // The search returns a power, so the root makes it an amplitude: 0.25 becomes 0.5.
    block->results.insert(ResultKey::PeakAmp, std::sqrt(peakPower));

    double snr = 0.0, thd = 0.0, sinad = 0.0, sfdr = 0.0, enob = 0.0;
    // Takes the peak frequency found above, so it can run only after a successful search.
    if (vexal_calc_spectrum_params(spectrum->constData(), bins, Harmonics, df, peakFreq, window, &snr, &thd,
                                   &sinad, &sfdr, &enob) != VEXAL_OK)
        return;
    block->results.insert(ResultKey::SNR, snr);
    block->results.insert(ResultKey::THD, thd);
    block->results.insert(ResultKey::SINAD, sinad);
    block->results.insert(ResultKey::SFDR, sfdr);
    block->results.insert(ResultKey::ENOB, enob);
}

void SpectrumPlugin::blockShowResult(QSharedPointer<DataBlock> block)
{
    ChannelSignalParamPanel *panel = RunContext::instance()->paramPanel();
    if (!panel)
        return;
    for (int i = 0; i < m_paramIds.size(); ++i) {
        // A figure missing from the results makes no call, so its column is not updated for this
        // block.
        const auto it = block->results.constFind(paramColumns[i].result);
        if (it != block->results.constEnd())
            panel->setParam(block->channel, m_paramIds[i], it->toDouble(), 'f', paramColumns[i].decimals);
    }
}

void SpectrumPlugin::procProtSetEnabled(bool enabled)
{
    ChannelSignalParamPanel *panel = RunContext::instance()->paramPanel();
    if (!panel)
        return;
    for (int id : qAsConst(m_paramIds))
        panel->enableParam(id, enabled);
}

} // namespace TavrixStudio
