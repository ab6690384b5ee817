#pragma once

// Synchronous outputs for the tests' own device (fakedevices.h): a
// configuration with the output part, a streamed mode that only records
// whether it runs, and the output controller that outDevice() gives a device.
// In a header of their own because they need the output library.
//
// Threads: the test's thread (the GUI thread) only, as the output controller.

#include "support/fakedevices.h"

#include "output/devoutsync.h"
#include "output/devoutsyncconfig.h"
#include "output/devoutsyncmodeimpl.h"
#include "output/outsignalfitting.h"

namespace Fake {

// The output part at 1 MHz per channel, of the configuration type "OutFake";
// stores nothing. Also stands alone as an output configuration.
class SyncOutConfig : public Tavrix::DeviceConfig, public Tavrix::DevOutSyncConfig
{
public:
    explicit SyncOutConfig(const Tavrix::DevOutInfo *info) : Tavrix::DevOutSyncConfig(info) {}
    SyncOutConfig(const SyncOutConfig &other)
        : Tavrix::DeviceConfig(other), Tavrix::DevOutSyncConfig(&other)
    {
    }

    const Tavrix::DevOutSyncConfig *outSyncConfig() const override { return this; }
    QString configDevTypeName() const override { return QStringLiteral("OutFake"); }
    Tavrix::DeviceConfig *clone() const override { return new SyncOutConfig(*this); }
    double outSyncGenFreq() const override { return 1e6; }

protected:
    Tavrix::Error protLoadConfig(QSettings &) override { return Tavrix::Success(); }
    Tavrix::Error protSaveConfig(QSettings &) const override { return Tavrix::Success(); }
    Tavrix::Error protUpdateConfig() override { return Tavrix::Success(); }
};

// A streamed mode that only records whether it runs; problems are raised by hand.
class OutMode : public Tavrix::DevOutSyncModeImpl
{
public:
    int outSyncMode() const override { return Tavrix::OutSyncRamModeStream; }
    Tavrix::Error outSyncModeImplSigSet(QSharedPointer<Tavrix::OutRamSignalGenerator> gen) override
    {
        Tavrix::OutSignalFitting::fitStream(gen.data(), 1e6);
        return Tavrix::Success();
    }
    Tavrix::Error outSyncModeImplStartPrepare() override { return Tavrix::Success(); }
    Tavrix::Error outSyncModeImplStart() override { return startError; }
    Tavrix::Error outSyncModeImplStopRequest(unsigned int) override { return Tavrix::Success(); }
    Tavrix::Error outSyncModeImplStopWait() override { return Tavrix::Success(); }
    Tavrix::Error outSyncModeImplSigUpdate() override { return Tavrix::Success(); }

    void raiseError(const Tavrix::Error &err) { emit errorOccured(err); }
    void raiseUnderflow() { emit underflowOccured(); }

    Tavrix::Error startError;
};

// The output controller of a fake device, over the output part of the
// device's current configuration; mode is null when none was registered.
class SyncOutputs : public Tavrix::DevOutSync
{
public:
    SyncOutputs(Device *dev, bool withMode) : Tavrix::DevOutSync(dev), m_device(dev)
    {
        if (withMode) {
            mode = new OutMode;
            outSyncAddMode(mode);
        }
    }

    Tavrix::DevOutSyncConfig *outSyncConfigMutable() const override
    {
        return dynamic_cast<SyncOutConfig *>(m_device->configMutable());
    }

    OutMode *mode = nullptr;

private:
    Device *m_device;
};

// An open device of the given type with outputs (Fake::TypeInfo::outputsOnly()
// or the like), a SyncOutConfig and synchronous outputs; without a mode,
// preparing them fails.
inline QSharedPointer<Device> outDevice(const TypeInfo *type, const QString &serial, bool withMode = true)
{
    QSharedPointer<Device> dev(
        new Device(serial, Tavrix::DeviceInterfaceUnknown, QString(), new SyncOutConfig(type), type));
    dev->setOpened(true);
    dev->setSyncOutputs(QSharedPointer<Tavrix::DevOutSync>(new SyncOutputs(dev.data(), withMode)));
    return dev;
}

// The mode of a device made by outDevice(), or null.
inline OutMode *outMode(const QSharedPointer<Device> &dev)
{
    auto *outputs = static_cast<SyncOutputs *>(dev->devOutSync());
    return outputs ? outputs->mode : nullptr;
}

} // namespace Fake
