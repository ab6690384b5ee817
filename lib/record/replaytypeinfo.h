#pragma once

#include "device/deviceinfo.h"
#include "device/devicetypeinfo.h"

#include <QVector>

namespace Tavrix {

// The replay family's type: an ADC with the recorded device's physical
// channels, one range per channel (range n is channel n's recorded range),
// and the recorded rate as its only rate. Made per recorded device, so it is
// dynamically allocated and owned by the device's info.
// Threads: read-only after construction, any thread.
class ReplayTypeInfo : public DeviceTypeInfo, public DevAdcInfo
{
public:
    struct Channel
    {
        double rangeMin = 0.0;
        double rangeMax = 0.0;
        bool recorded = false;
    };

    static QString typeName();

    ReplayTypeInfo(double sampleRate, QVector<Channel> channels);

    QString deviceTypeName() const override { return typeName(); }
    const DevAdcInfo *adc() const override { return this; }
    const DeviceTypeInfo *clone() const override { return new ReplayTypeInfo(*this); }
    bool isDynamicAllocated() const override { return true; }

    // Every channel keeps its recorded rate: no division by the channel count.
    int adcType() const override { return 0; }
    int adcChannelsCnt() const override { return m_channels.size(); }
    double adcFreqMax() const override { return m_sampleRate; }
    bool adcIsChFreqConfigurable() const override { return false; }
    int adcRangesCnt(int unitMode) const override;
    double adcRangeMaxVal(int range, int unitMode) const override;
    double adcRangeMinVal(int range, int unitMode) const override;

    double sampleRate() const { return m_sampleRate; }
    bool channelRecorded(int ch) const;

private:
    ReplayTypeInfo(const ReplayTypeInfo &) = default;

    double m_sampleRate;
    QVector<Channel> m_channels;
};

// The info of one replay device: its type and a serial naming the file and
// the recorded device.
class ReplayInfo : public DeviceInfo
{
public:
    ReplayInfo(const ReplayTypeInfo *type, const QString &serial) : DeviceInfo(type, serial) {}
    ReplayInfo *clone() const override { return new ReplayInfo(*this); }

private:
    ReplayInfo(const ReplayInfo &other) = default;
};

} // namespace Tavrix
