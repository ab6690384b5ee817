/*
 * Keeps the requested channel settings and rates apart from the achievable rates computed from
 * them. Setters and protAdcLoadConfig() change only the requests; protAdcUpdateConfig() then
 * derives the results that adcFreq() and adcChFreq() return. The base class list of enabled
 * channels has to be refreshed before that step, because the per-channel limit uses its count.
 */
#include "device/devadcstdseq32config.h"

#include "device/devicetypeinfo.h"
#include "device/settingsvalue.h"

#include <QSettings>

#include <cmath>

namespace Tavrix {

namespace {

double freqMax(const DevAdcInfo *info)
{
    return info ? info->adcFreqMax() : 0.0;
}

bool validCh(int ch)
{
    return ch >= 0 && ch < DevAdcStdSeq32Config::ChannelsCnt;
}

} // namespace

// Only the flag of channel 0 is set here; the base class list stays empty until adcUpdateConfig()
// runs.
DevAdcStdSeq32Config::DevAdcStdSeq32Config(const DevAdcInfo *info)
    : DevAdcConfig(info), m_freqAdc(freqMax(info)), m_adcFreqResult(freqMax(info)), m_chFreqResult(freqMax(info))
{
    m_channels[0].enabled = true;
}

bool DevAdcStdSeq32Config::adcChEnabled(int ch) const
{
    return validCh(ch) && m_channels[ch].enabled;
}

int DevAdcStdSeq32Config::adcChRangeNum(int ch) const
{
    return validCh(ch) ? m_channels[ch].range : 0;
}

int DevAdcStdSeq32Config::adcChMode(int ch) const
{
    return validCh(ch) ? m_channels[ch].mode : int(ChModeCommon);
}

void DevAdcStdSeq32Config::setAdcChEnabled(int ch, bool en)
{
    if (validCh(ch))
        m_channels[ch].enabled = en;
}

void DevAdcStdSeq32Config::setAdcChMode(int ch, int mode)
{
    if (validCh(ch))
        m_channels[ch].mode = mode;
}

void DevAdcStdSeq32Config::setAdcChRangeNum(int ch, int range)
{
    if (validCh(ch))
        m_channels[ch].range = range;
}

Error DevAdcStdSeq32Config::protAdcLoadConfig(QSettings &set)
{
    const DevAdcInfo *info = adcInfo();
    const int rangesCnt = info ? info->adcRangesCnt(0) : 0;
    const double maxFreq = freqMax(info);

    set.beginGroup(QStringLiteral("Adc"));

    const int n = set.beginReadArray(QStringLiteral("Channels"));
    // The stored array size is clamped to 0..32, so a larger one cannot index past m_channels.
    const int stored = qBound(0, n, int(ChannelsCnt));
    for (int i = 0; i < stored; ++i) {
        set.setArrayIndex(i);
        Channel &c = m_channels[i];
        c.enabled = SettingsValue::boolOr(set.value(QStringLiteral("Enabled")), false);

        int range = 0;
        const QVariant rangeVal = set.value(QStringLiteral("Range"));
        // A range that is not a number or not below the count of the current type becomes 0, for
        // instance 5 when the type has 4 ranges.
        if (rangeVal.isValid() && !(SettingsValue::toInt(rangeVal, &range) && range >= 0 && range < rangesCnt))
            range = 0;
        c.range = range;

        int mode = ChModeDiff;
        const QVariant modeVal = set.value(QStringLiteral("Mode"));
        if (modeVal.isValid() && !SettingsValue::toInt(modeVal, &mode))
            mode = ChModeCommon;
        if (mode != ChModeCommon && mode != ChModeDiff && mode != ChModeZero)
            mode = ChModeCommon;
        // A stored differential mode stays on channel 5 but becomes common on channel 20.
        if (mode == ChModeDiff && i >= DiffChannelsCnt)
            mode = ChModeCommon;
        c.mode = mode;
    }
    set.endArray();

    // Channels without a stored entry are reset, since the object may be a clone still carrying
    // earlier settings. An empty array brings back the constructor's choice of channel 0 alone.
    for (int i = stored; i < ChannelsCnt; ++i)
        m_channels[i] = Channel();
    if (stored == 0)
        m_channels[0].enabled = true;

    double freqAdc = 0;
    // A rate above the maximum is cut to it, while a missing, unreadable or non-positive one is
    // replaced by it. This must come before FreqCh, which is checked against the result.
    if (SettingsValue::toDouble(set.value(QStringLiteral("FreqAdc")), &freqAdc) && freqAdc > 0)
        m_freqAdc = qMin(freqAdc, maxFreq);
    else
        m_freqAdc = maxFreq;

    double freqCh = 0;
    if (SettingsValue::toDouble(set.value(QStringLiteral("FreqCh")), &freqCh) && freqCh >= 0 && freqCh <= m_freqAdc)
        m_freqCh = freqCh;
    else
        m_freqCh = 0;

    m_useMaxChFreq = SettingsValue::boolOr(set.value(QStringLiteral("UseMaxFreqCh")), true);

    set.endGroup();
    return Success();
}

// Writes the requests, not the achieved rates, so that a later load derives the results afresh.
// All channels are written, including disabled ones, which keeps their mode and range.
Error DevAdcStdSeq32Config::protAdcSaveConfig(QSettings &set) const
{
    set.beginGroup(QStringLiteral("Adc"));
    set.beginWriteArray(QStringLiteral("Channels"), ChannelsCnt);
    for (int i = 0; i < ChannelsCnt; ++i) {
        set.setArrayIndex(i);
        set.setValue(QStringLiteral("Enabled"), m_channels[i].enabled);
        set.setValue(QStringLiteral("Range"), m_channels[i].range);
        set.setValue(QStringLiteral("Mode"), m_channels[i].mode);
    }
    set.endArray();
    set.setValue(QStringLiteral("FreqAdc"), m_freqAdc);
    set.setValue(QStringLiteral("FreqCh"), m_freqCh);
    set.setValue(QStringLiteral("UseMaxFreqCh"), m_useMaxChFreq);
    set.endGroup();
    return Success();
}

Error DevAdcStdSeq32Config::protAdcUpdateConfig()
{
    const double maxFreq = freqMax(adcInfo());
    m_adcFreqResult = (m_freqAdc > 0 && m_freqAdc <= maxFreq) ? m_freqAdc : maxFreq;

    // A rate that is not finite counts as "not given".
    const bool chGiven = std::isfinite(m_freqCh) && m_freqCh > 0;
    // The ADC rate is shared by the enabled channels: at 2 MHz with 4 channels the limit is 500
    // kHz, so a request of 100 kHz is kept, while 600 kHz is replaced by the maximum.
    if (m_useMaxChFreq || !chGiven || m_freqCh > m_adcFreqResult / adcEnabledChCnt())
        m_chFreqResult = maxFreq;
    else
        m_chFreqResult = m_freqCh;

    // Works on the result members in place, so the requested values survive and a later update
    // starts from them again.
    adcAdjustFreq(&m_adcFreqResult, &m_chFreqResult);
    return Success();
}

} // namespace Tavrix
