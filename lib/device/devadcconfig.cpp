/*
 * Answers questions about rates, ranges and channel order from two sources: the type description
 * and the list of enabled channels. The list is a cache of adcChEnabled(), so adcUpdateConfig()
 * must run after channels are switched and before counts, positions or rates are read.
 */
#include "device/devadcconfig.h"

#include "core/units.h"
#include "device/devicetypeinfo.h"

namespace Tavrix {

DevAdcConfig::DevAdcConfig(const DevAdcInfo *info) : m_info(info) {}

// On a sequential ADC the channels share the rate: 300 kHz with channels 0, 3 and 5 on gives 100
// kHz each. The count test avoids a division by zero.
double DevAdcConfig::adcChFreq() const
{
    const int cnt = adcEnabledChCnt();
    if (m_info && m_info->adcType() == 1 && cnt > 0)
        return adcFreq() / cnt;
    return adcFreq();
}

// In the same setup channel 5 has position 2, so its sample comes 2 / 300000 s, about 6.7 µs,
// after the start of the frame.
double DevAdcConfig::adcChTimeShift(int ch) const
{
    if (m_info && m_info->adcType() == 1)
        return adcChIdx(ch) / adcFreq();
    return 0;
}

double DevAdcConfig::adcChRangeMaxVal(int ch) const
{
    return m_info ? m_info->adcRangeMaxVal(adcChRangeNum(ch), adcUnitMode(ch)) : 0.0;
}

double DevAdcConfig::adcChRangeMinVal(int ch) const
{
    return m_info ? m_info->adcRangeMinVal(adcChRangeNum(ch), adcUnitMode(ch)) : 0.0;
}

int DevAdcConfig::adcUnitMode(int ch) const
{
    Q_UNUSED(ch)
    return 0;
}

const Unit *DevAdcConfig::adcChUnit(int ch) const
{
    return m_info ? m_info->adcChUnit(ch, adcUnitMode(ch)) : Units::V();
}

int DevAdcConfig::adcChNum(int idx) const
{
    return idx >= 0 && idx < m_enabledChannels.size() ? m_enabledChannels.at(idx) : -1;
}

int DevAdcConfig::adcChIdx(int ch) const
{
    return m_enabledChannels.indexOf(ch);
}

void DevAdcConfig::adcUpdateConfig()
{
    m_enabledChannels.clear();
    const int cnt = m_info ? m_info->adcChannelsCnt() : 0;
    // Walking upwards keeps the list in ascending order, which defines the position of a channel
    // in a frame.
    for (int ch = 0; ch < cnt; ++ch) {
        if (adcChEnabled(ch))
            m_enabledChannels.append(ch);
    }
}

void DevAdcConfig::adcUpdateDevInfo(const DevAdcInfo *info)
{
    m_info = info;
    // The new type may have another number of channels, so the list is rebuilt at once.
    adcUpdateConfig();
}

} // namespace Tavrix
