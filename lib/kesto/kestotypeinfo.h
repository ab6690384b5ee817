#pragma once

#include "device/devicetypeinfo.h"

namespace Tavrix {

// Capabilities shared by every module of the family. Only the option flags
// reported by the module differ between variants; everything else is fixed.
// Read-only after construction, so any thread may read it.
class kestoTypeInfo : public DeviceTypeInfo, public DevAdcInfo, public DevOutInfo
{
public:
    // Option bits of the module's device flags word.
    enum Flag : unsigned {
        FlagDac = 0x1,
        FlagGalvanic = 0x2,
        FlagBlackfin = 0x4,
        FlagEthernet = 0x200,
        FlagIndustrial = 0x8000,
    };

    explicit kestoTypeInfo(unsigned flags);

    // DeviceTypeInfo
    QString deviceTypeName() const override;
    const DevAdcInfo *adc() const override { return this; }
    const DevOutInfo *out() const override { return this; }

    // DevAdcInfo
    int adcType() const override;
    int adcChannelsCnt() const override;
    double adcFreqMax() const override;
    bool adcIsChFreqConfigurable() const override;
    int adcRangesCnt(int unitMode) const override;
    double adcRangeMaxVal(int range, int unitMode) const override;
    double adcRangeMinVal(int range, int unitMode) const override;

    // DevOutInfo
    bool outDacSyncSupport() const override { return m_dacPresent; }
    bool outDigSyncSupport() const override { return true; }
    bool outDacAsyncSupport() const override { return m_dacPresent; }
    bool outDigAsyncSupport() const override { return true; }
    bool outDacSyncModeCfgPerCh() const override { return true; }
    bool outSyncRamModeIsConfigurable() const override { return true; }
    bool outSyncChGenModeIsConfigurable() const override { return false; }
    double outSyncGenFreqMax() const override;
    bool outSyncPresetSupport() const override { return true; }
    int outDacChannelsCnt() const override { return m_dacPresent ? 2 : 0; }
    int outDigChannelsCnt() const override { return 16; }
    double outDacMaxVal(int ch) const override;
    double outDacMinVal(int ch) const override;

    bool dacPresent() const { return m_dacPresent; }
    bool galvanicPresent() const { return m_galvanicPresent; }
    bool bfPresent() const { return m_bfPresent; }
    bool ethPresent() const { return m_ethPresent; }
    bool industrial() const { return m_industrial; }

    // The type a fresh module configuration starts with: DAC, isolation and
    // signal processor fitted. Built once, never deleted.
    static const kestoTypeInfo *defaultInfo();

private:
    bool m_dacPresent;
    bool m_galvanicPresent;
    bool m_bfPresent;
    bool m_ethPresent;
    bool m_industrial;
};

} // namespace Tavrix
