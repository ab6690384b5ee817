#pragma once

#include <QVector>

namespace Tavrix {

class DevAdcInfo;
class Unit;

// The ADC acquisition part of a device configuration: which channels are on,
// their ranges and the rates. enabledChannels is rebuilt by adcUpdateConfig().
// Threads: as the owning configuration; the const operations may be read by
// the acquisition thread while nobody changes the configuration.
class DevAdcConfig
{
public:
    explicit DevAdcConfig(const DevAdcInfo *info);
    DevAdcConfig(const DevAdcConfig &other) = default;
    DevAdcConfig &operator=(const DevAdcConfig &) = delete;

    virtual double adcFreq() const = 0;
    // ADC rate divided by the enabled channel count on a sequential ADC.
    virtual double adcChFreq() const;
    // Delay of a channel's sample within one frame, in seconds.
    virtual double adcChTimeShift(int ch) const;
    virtual bool adcChEnabled(int ch) const = 0;
    virtual bool adcExternalStart() const { return false; }
    virtual int adcEnabledChCnt() const { return m_enabledChannels.size(); }
    virtual int adcChRangeNum(int ch) const = 0;
    virtual double adcChRangeMaxVal(int ch) const;
    virtual double adcChRangeMinVal(int ch) const;
    virtual int adcUnitMode(int ch) const;
    virtual const Unit *adcChUnit(int ch) const;
    // Physical channel of the idx-th enabled channel, or -1.
    virtual int adcChNum(int idx) const;
    // Position of a physical channel among the enabled ones, or -1.
    virtual int adcChIdx(int ch) const;
    virtual ~DevAdcConfig() = default;

    void adcUpdateConfig();
    void adcUpdateDevInfo(const DevAdcInfo *info);

    const DevAdcInfo *adcInfo() const { return m_info; }
    const QVector<int> &adcEnabledChannels() const { return m_enabledChannels; }

private:
    const DevAdcInfo *m_info;
    QVector<int> m_enabledChannels;
};

} // namespace Tavrix
