/*
 * Stands in for an output-capable device without hardware, so that code working on Tavrix devices
 * can be driven from tests. One type object serves as both device type and output descriptor; the
 * device hands it to its configuration and its info, and limits and channel counts are read back
 * from it. Signals and start calls end in a mode object that does no real output and answers with
 * preset results. A test steers all this through public fields, set before the call that reads
 * them, and through methods that emit the mode's signals.
 */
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
    // The channel index is ignored and the limits are symmetric: a range of 10.0 gives -10 to 10
    // on each channel.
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

#include "device/device.h"
#include "device/deviceconfig.h"
#include "device/deviceinfo.h"
#include "device/devoutasyncdac.h"
#include "device/devoutasyncdig.h"
#include "output/devoutsync.h"
#include "output/devoutsyncmodeimpl.h"
#include "output/outsignalfitting.h"

// A device type with outputs and its configuration.
class FakeOutTypeInfo : public Tavrix::DeviceTypeInfo, public FakeOutInfo
{
public:
    QString deviceTypeName() const override { return "OutFake"; }
    // The type is its own descriptor, so changing range, presetSupport or dacChannels on it shows
    // at the next query through this pointer.
    const Tavrix::DevOutInfo *out() const override { return this; }
};

class FakeOutDeviceInfo : public Tavrix::DeviceInfo
{
public:
    using DeviceInfo::DeviceInfo;
    // Builds a new object from type and serial alone; a field added to this class would have to be
    // copied here as well.
    DeviceInfo *clone() const override { return new FakeOutDeviceInfo(type(), serial()); }
};

class FakeOutDeviceConfig : public Tavrix::DeviceConfig, public FakeOutConfig
{
public:
    explicit FakeOutDeviceConfig(const Tavrix::DevOutInfo *info) : FakeOutConfig(info) {}
    // The output part takes a pointer to the source, which selects a constructor inherited from
    // DevOutSyncConfig and not the copy constructor. clone() depends on this.
    FakeOutDeviceConfig(const FakeOutDeviceConfig &other) : DeviceConfig(other), FakeOutConfig(&other) {}
    const Tavrix::DevOutSyncConfig *outSyncConfig() const override { return this; }
    QString configDevTypeName() const override { return "OutFake"; }
    DeviceConfig *clone() const override { return new FakeOutDeviceConfig(*this); }

protected:
    // Load and save report success without touching the settings, so nothing survives a round trip
    // through them.
    Tavrix::Error protLoadConfig(QSettings &) override { return Tavrix::Success(); }
    Tavrix::Error protSaveConfig(QSettings &) const override { return Tavrix::Success(); }
    Tavrix::Error protUpdateConfig() override { return Tavrix::Success(); }
};

// A streamed mode that only records whether it runs; problems are raised by hand.
class FakeOutMode : public Tavrix::DevOutSyncModeImpl
{
public:
    int outSyncMode() const override { return Tavrix::OutSyncRamModeStream; }
    Tavrix::Error outSyncModeImplSigSet(QSharedPointer<Tavrix::OutRamSignalGenerator> gen) override
    {
        // The rate equals the 1e6 that FakeOutConfig::outSyncGenFreq() reports; keep the two in
        // step.
        Tavrix::OutSignalFitting::fitStream(gen.data(), 1e6);
        return Tavrix::Success();
    }
    Tavrix::Error outSyncModeImplStartPrepare() override { return Tavrix::Success(); }
    Tavrix::Error outSyncModeImplStart() override { return startError; }
    Tavrix::Error outSyncModeImplStopRequest(unsigned int) override { return Tavrix::Success(); }
    Tavrix::Error outSyncModeImplStopWait() override { return Tavrix::Success(); }
    Tavrix::Error outSyncModeImplSigUpdate() override { return Tavrix::Success(); }

    // Slots connected directly run before this returns.
    void raiseError(const Tavrix::Error &err) { emit errorOccured(err); }
    void raiseUnderflow() { emit underflowOccured(); }

    // Returned by each start until it is changed, so reset it before a start that should give
    // another result.
    Tavrix::Error startError;
};

// A device with synchronous and single-value outputs; withMode false registers
// no generation mode, so preparing fails.
class FakeOutDevice : public Tavrix::Device,
                      public Tavrix::DevOutSync,
                      public Tavrix::DevOutAsyncDac,
                      public Tavrix::DevOutAsyncDig
{
public:
    FakeOutDevice(const FakeOutTypeInfo *type, const QString &serial, bool withMode = true)
        : Device(new FakeOutDeviceConfig(type), new FakeOutDeviceInfo(type, serial), nullptr), DevOutSync(this)
    {
        if (withMode) {
            mode = new FakeOutMode;
            outSyncAddMode(mode);
        }
    }

    // Holds whether or not open or close was called, so tests can skip opening.
    bool isOpened() const override { return true; }
    // Read at each call, so a test can hide synchronous output at any time; the single-value
    // outputs stay available.
    Tavrix::DevOutSync *devOutSync() override { return hasOutSync ? this : nullptr; }
    Tavrix::DevOutAsyncDac *devOutAsyncDac() override { return this; }
    Tavrix::DevOutAsyncDig *devOutAsyncDig() override { return this; }
    Tavrix::DevOutSyncConfig *outSyncConfigMutable() const override
    {
        // The cast relies on the constructor installing a FakeOutDeviceConfig and on its clone()
        // keeping that type.
        return static_cast<FakeOutDeviceConfig *>(configMutable());
    }

    // Stays null when built with withMode false, so check it before raising errors through it.
    FakeOutMode *mode = nullptr;
    bool hasOutSync = true;

protected:
    Tavrix::Error protOpen() override { return Tavrix::Success(); }
    Tavrix::Error protClose() override { return Tavrix::Success(); }
    Tavrix::Error protConfigure(const Tavrix::DeviceConfig *) override { return Tavrix::Success(); }
    Tavrix::Error protOutAsyncDac(int, double) override { return Tavrix::Success(); }
    Tavrix::Error protOutAsyncDig(unsigned, unsigned) override { return Tavrix::Success(); }
};
