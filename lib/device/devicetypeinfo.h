#pragma once

#include <QString>

namespace Tavrix {

class Unit;

// ADC capabilities of a device type. Implemented by type descriptors of devices
// with an ADC. Read-only after construction, so any thread may read it.
class DevAdcInfo
{
public:
    // 1: one converter samples the enabled channels one after another, so the
    // per-channel rate is the ADC rate divided by the enabled channel count.
    virtual int adcType() const = 0;
    virtual int adcChannelsCnt() const = 0;
    virtual double adcFreqMax() const = 0;
    virtual bool adcIsChFreqConfigurable() const = 0;
    virtual int adcRangesCnt(int unitMode) const = 0;
    virtual double adcRangeMaxVal(int range, int unitMode) const = 0;
    virtual double adcRangeMinVal(int range, int unitMode) const = 0;
    virtual const Unit *adcChUnit(int ch, int unitMode) const;
    virtual int adcUnitModesCnt() const { return 1; }

protected:
    ~DevAdcInfo() = default;
};

// Output capabilities of a device type. Read-only, any thread.
class DevOutInfo
{
public:
    virtual bool outDacSyncSupport() const = 0;
    virtual bool outDigSyncSupport() const = 0;
    virtual bool outDacAsyncSupport() const = 0;
    virtual bool outDigAsyncSupport() const = 0;
    virtual bool outDacSyncModeCfgPerCh() const = 0;
    virtual bool outSyncRamModeIsConfigurable() const = 0;
    virtual bool outSyncChGenModeIsConfigurable() const = 0;
    virtual double outSyncGenFreqMax() const = 0;
    virtual bool outSyncPresetSupport() const = 0;
    virtual int outDacChannelsCnt() const = 0;
    virtual int outDigChannelsCnt() const = 0;
    virtual const Unit *outDacUnit(int ch) const;
    virtual double outDacMaxVal(int ch) const = 0;
    virtual double outDacMinVal(int ch) const = 0;

protected:
    ~DevOutInfo() = default;
};

// What is fixed for a device model. Static descriptors (one per variant) are
// shared and never deleted; dynamic ones belong to the DeviceInfo holding them.
class DeviceTypeInfo
{
public:
    virtual QString deviceTypeName() const = 0;
    virtual QString devceModificationName() const { return deviceTypeName(); }
    virtual int maxChildDevicesCount() const { return 0; }
    virtual const DevAdcInfo *adc() const { return nullptr; }
    virtual const DevOutInfo *out() const { return nullptr; }
    // Static descriptors are shared, not copied: the default returns this object.
    virtual const DeviceTypeInfo *clone() const { return this; }
    virtual ~DeviceTypeInfo() = default;
    virtual bool isDynamicAllocated() const { return false; }
};

} // namespace Tavrix
