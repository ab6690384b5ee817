#pragma once

#include "device/devicetypeinfo.h"
#include "output/devoutsyncconfig.h"

// Output descriptor with adjustable range, preset support and channel count.
class FakeOutInfo : public Tavrix::DevOutInfo
{
public:
    bool outDacSyncSupport() const override { return true; }
    bool outDigSyncSupport() const override { return true; }
    bool outDacAsyncSupport() const override { return true; }
    bool outDigAsyncSupport() const override { return true; }
    bool outDacSyncModeCfgPerCh() const override { return false; }
    bool outSyncRamModeIsConfigurable() const override { return true; }
    bool outSyncChGenModeIsConfigurable() const override { return false; }
    double outSyncGenFreqMax() const override { return 1e6; }
    bool outSyncPresetSupport() const override { return presetSupport; }
    int outDacChannelsCnt() const override { return dacChannels; }
    int outDigChannelsCnt() const override { return 4; }
    double outDacMaxVal(int) const override { return range; }
    double outDacMinVal(int) const override { return -range; }

    double range = 10.0;
    bool presetSupport = true;
    int dacChannels = 2;
};

class FakeOutConfig : public Tavrix::DevOutSyncConfig
{
public:
    using DevOutSyncConfig::DevOutSyncConfig;
    double outSyncGenFreq() const override { return 1e6; }
};
