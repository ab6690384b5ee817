#pragma once

#include "core/error.h"

#include <QObject>

#include <atomic>
#include <memory>

namespace Tavrix {

class Device;
class DevAdcConfig;

// Streamed acquisition, a base part of a device object. Wraps the device's
// start/stop with logging and keeps a status per physical channel.
//
// Threads: adcStart() runs in the GUI thread; adcGetData(), the status updates
// it makes and the final adcStop() run in the acquisition thread. Channel
// statuses and the running flag are atomic, so adcGetChStatus() and
// adcIsRunning() may be called from any thread.
class DevAdc
{
public:
    enum ChannelStatus : int {
        ChStatusOk = 0,       // data arrived since the status was last reset
        ChStatusWait = 1,     // enabled, no data yet since the last reset
        ChStatusDisabled = 2, // not enabled
        ChStatusInvalid = 6,  // channel number outside the table
    };

    DevAdc(Device *dev, unsigned chCnt);
    virtual ~DevAdc();
    DevAdc(const DevAdc &) = delete;
    DevAdc &operator=(const DevAdc &) = delete;

    virtual bool adcIsRunning() const;
    virtual Error adcEnable();
    virtual Error adcDisable();
    // Reads up to size samples in volts, whole frames of the enabled channels in
    // ascending order, waiting at most tout ms. flags is reserved (pass 0).
    virtual Error adcGetData(double *data, unsigned size, unsigned flags, unsigned tout,
                             unsigned *recvdSize) = 0;
    // True when the device keeps its data until it is read (a recording played
    // back as fast as it is read), so a reader that falls behind may make it
    // wait instead of losing data. Live devices, whose buffers overflow, say
    // false. GUI thread, before the ADC starts.
    virtual bool adcHoldsData() const { return false; }
    // Reading with reset turns Ok back into Wait (Disabled stays).
    virtual ChannelStatus adcGetChStatus(int ch, bool reset);

    // Sets the statuses, enables the stream and starts it; logs the outcome.
    Error adcStart();
    // Disables and stops the stream (both always called); logs the outcome.
    Error adcStop();
    // The device configuration's ADC part, or null.
    const DevAdcConfig *adcConfig() const;
    int adcChNum(int idx) const;
    int adcChIdx(int ch) const;

    Device *adcDevice() const { return m_device; }
    int adcStatusesCnt() const { return int(m_statusCnt); }

protected:
    virtual Error protAdcStart() = 0;
    virtual Error protAdcStop() = 0;

    // Ok is written only over Wait, so data on a disabled channel never marks it
    // good; other values are always written. Outside the table: ignored.
    void adcSetChStatus(int ch, ChannelStatus status);

private:
    Device *m_device;
    unsigned m_statusCnt;
    std::unique_ptr<std::atomic<int>[]> m_statuses;
    std::atomic<bool> m_running{false};
};

} // namespace Tavrix

Q_DECLARE_INTERFACE(Tavrix::DevAdc, "DevAdc")
