#pragma once

#include "device/devadcconfig.h"
#include "device/deviceconfig.h"

namespace Tavrix {

class ReplayTypeInfo;

// Configuration of a replay device: the recorded channels are on and the rate
// is the recorded one, neither can change; the one choice is whether samples
// come at the recorded rate or as fast as they are read ("paced", stored as
// "Replay/paced").
class ReplayConfig : public DeviceConfig, public DevAdcConfig
{
public:
    explicit ReplayConfig(const ReplayTypeInfo *info);

    const DevAdcConfig *adcConfig() const override { return this; }
    QString configDevTypeName() const override;
    ReplayConfig *clone() const override { return new ReplayConfig(*this); }

    double adcFreq() const override;
    bool adcChEnabled(int ch) const override;
    // Range n of the replay type is channel n's recorded range.
    int adcChRangeNum(int ch) const override { return ch; }

    bool paced() const { return m_paced; }
    void setPaced(bool paced) { m_paced = paced; }

protected:
    ReplayConfig(const ReplayConfig &other) = default;

    Error protLoadConfig(QSettings &set) override;
    Error protSaveConfig(QSettings &set) const override;
    Error protUpdateConfig() override { return Success(); }

private:
    const ReplayTypeInfo *replayInfo() const;

    bool m_paced = true;
};

} // namespace Tavrix
