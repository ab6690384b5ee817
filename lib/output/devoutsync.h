#pragma once

#include "core/error.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSharedPointer>

namespace Tavrix {

class Device;
class DacSignal;
class DigSignal;
class DevOutSyncConfig;
class DevOutSyncModeImpl;
class DevOutSyncStatusTracker;
class OutRamSignalGenerator;

// Synchronous output generation of a device: decides which channels take part,
// builds the point generator, presets the channels through the device's
// asynchronous outputs, selects the registered mode that matches the
// configured RAM mode and drives it through prepare, start, stop request and
// stop. A device that supports it derives from this class and returns itself
// from Device::devOutSync().
//
// Threads: every operation is called from the GUI thread. Problems of a
// running generation arrive through the tracker.
class DevOutSync
{
public:
    enum State : int {
        StateIdle = 0,
        StatePrepared = 1,
        StateRunning = 2,
        StateStopRequested = 3,
    };

    explicit DevOutSync(Device *dev);

    // Pass to the mutable configuration's signal setters.
    virtual Error outSyncDacSetGenSignal(int ch, QSharedPointer<DacSignal> signal);
    virtual Error outSyncDigSetGenSignal(int ch, QSharedPointer<DigSignal> signal);
    // Deletes the modes and the tracker; generation must have been stopped.
    virtual ~DevOutSync();
    // The device's current output configuration.
    virtual DevOutSyncConfig *outSyncConfigMutable() const = 0;

    DevOutSync(const DevOutSync &) = delete;
    DevOutSync &operator=(const DevOutSync &) = delete;

    // Registers a mode (called by the device in its constructor); takes ownership.
    void outSyncAddMode(DevOutSyncModeImpl *mode);
    DevOutSyncStatusTracker *outSyncStatusTracker() const { return m_tracker; }

    QSharedPointer<DacSignal> outSyncDacGenSignal(int ch) const;
    QSharedPointer<DigSignal> outSyncDigGenSignal(int ch) const;
    // Enabled, with a signal, and in the host-computed generation mode.
    bool outSyncDacValidRamSignal(int ch) const;
    bool outSyncDigValidRamSignal(int ch) const;
    // At least one enabled DAC channel or digital line has a signal.
    bool outSyncHasEnabledChannels() const;
    // Running or stop requested, until the mode reports an error: that has
    // ended generation, although stop is still due to collect the mode.
    bool outSyncGenRunning() const;
    int outSyncGenState() const { return m_state; }
    // The mode selected by the last preparation, or null.
    DevOutSyncModeImpl *outSyncCurrentMode() const { return m_currentMode; }

    // After generation has ended on an error, stops first (the error has been
    // reported already).
    Error outSyncGenPrepare();
    // Prepares first when idle or after generation has ended on an error.
    Error outSyncGenStart();
    Error outSyncGenStopRequest(unsigned int tout);
    // Requests the stop itself (30 s) when running, then waits for the mode;
    // ends idle unless the stop request fails (the mode's error is returned).
    Error outSyncGenStop();

private:
    Error presetOutputs(OutRamSignalGenerator &gen);
    void releaseMode();
    void stopEndedMode();

    QList<DevOutSyncModeImpl *> m_modes;
    DevOutSyncModeImpl *m_currentMode = nullptr;
    DevOutSyncStatusTracker *m_tracker;
    int m_state = StateIdle;
    Device *m_device;
    QMetaObject::Connection m_underflowConn;
    QMetaObject::Connection m_errorConn;
    QMetaObject::Connection m_endedConn;
    // The current mode has reported an error: its generation has ended.
    bool m_modeEnded = false;
};

} // namespace Tavrix

Q_DECLARE_INTERFACE(Tavrix::DevOutSync, "DevOutSync")
