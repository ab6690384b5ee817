/*
 * Runs the start and stop sequence of an acquisition and keeps one atomic status per physical
 * channel. adcStart() presets the statuses from the current configuration, then calls the hooks of
 * the concrete device; the device reports through adcSetChStatus() while readers poll
 * adcGetChStatus(). Channel lookups are passed on to the ADC part of the device configuration.
 */
#include "device/devadc.h"

#include "core/log.h"
#include "device/devadcconfig.h"
#include "device/device.h"
#include "device/deviceconfig.h"

#include <QCoreApplication>

namespace Tavrix {

DevAdc::DevAdc(Device *dev, unsigned chCnt)
    : m_device(dev), m_statusCnt(chCnt), m_statuses(new std::atomic<int>[chCnt])
{
    // Before C++20 a new array of atomics holds indeterminate values, so each entry needs a first
    // store.
    for (unsigned i = 0; i < m_statusCnt; ++i)
        m_statuses[i].store(ChStatusOk, std::memory_order_relaxed);
}

DevAdc::~DevAdc() = default;

bool DevAdc::adcIsRunning() const
{
    return m_running.load(std::memory_order_acquire);
}

Error DevAdc::adcEnable()
{
    return Success();
}

Error DevAdc::adcDisable()
{
    return Success();
}

DevAdc::ChannelStatus DevAdc::adcGetChStatus(int ch, bool reset)
{
    if (ch < 0 || unsigned(ch) >= m_statusCnt)
        return ChStatusInvalid;
    std::atomic<int> &entry = m_statuses[ch];
    if (!reset)
        return ChannelStatus(entry.load(std::memory_order_relaxed));
    // Swap Ok for Wait in one step, so a status set by the acquisition thread
    // in between is never lost.
    int status = entry.load(std::memory_order_relaxed);
    // A failed exchange reloads status, so the loop tests the fresh value and the caller gets
    // exactly the value that was replaced. With Ok stored, the first call returns Ok and leaves
    // Wait; the next returns Wait unless data came in between.
    while (status != ChStatusDisabled &&
           !entry.compare_exchange_weak(status, ChStatusWait, std::memory_order_relaxed)) {
    }
    return ChannelStatus(status);
}

Error DevAdc::adcStart()
{
    const DevAdcConfig *cfg = adcConfig();
    // Statuses are set before the stream starts; done later, this could overwrite an Ok from the
    // first data. Without a configuration all channels become Disabled.
    for (unsigned ch = 0; ch < m_statusCnt; ++ch) {
        const bool enabled = cfg && cfg->adcChEnabled(int(ch));
        m_statuses[ch].store(enabled ? ChStatusWait : ChStatusDisabled, std::memory_order_relaxed);
    }

    Error err = adcEnable();
    // The device start is skipped when enabling fails, and the enabling error is then the one
    // reported.
    if (err.isSuccess())
        err = protAdcStart();

    if (err.isSuccess()) {
        m_running.store(true, std::memory_order_release);
        Log::instance()->detail(
            QCoreApplication::translate("Tavrix::Device", "Data acquisition started successfully"), m_device);
    } else {
        Log::instance()->error(QCoreApplication::translate("Tavrix::Device", "Data acquisition start error"), err,
                               m_device);
    }
    return err;
}

Error DevAdc::adcStop()
{
    // A failed disable does not keep the stop from being tried; if both fail, the disable error is
    // returned.
    const Error disableErr = adcDisable();
    const Error stopErr = protAdcStop();
    const Error err = disableErr.isSuccess() ? stopErr : disableErr;

    if (err.isSuccess()) {
        m_running.store(false, std::memory_order_release);
        Log::instance()->detail(
            QCoreApplication::translate("Tavrix::Device", "Data acquisition stoped successfully"), m_device);
    } else {
        Log::instance()->error(QCoreApplication::translate("Tavrix::Device", "Data acquisition stop error"), err,
                               m_device);
    }
    return err;
}

// Fetched anew on each call because Device::configure() deletes the old configuration after a
// successful change. Do not keep the pointer across a configure().
const DevAdcConfig *DevAdc::adcConfig() const
{
    const DeviceConfig *cfg = m_device ? m_device->config() : nullptr;
    return cfg ? cfg->adcConfig() : nullptr;
}

int DevAdc::adcChNum(int idx) const
{
    const DevAdcConfig *cfg = adcConfig();
    return cfg ? cfg->adcChNum(idx) : -1;
}

int DevAdc::adcChIdx(int ch) const
{
    const DevAdcConfig *cfg = adcConfig();
    return cfg ? cfg->adcChIdx(ch) : -1;
}

void DevAdc::adcSetChStatus(int ch, ChannelStatus status)
{
    if (ch < 0 || unsigned(ch) >= m_statusCnt)
        return;
    std::atomic<int> &entry = m_statuses[ch];
    if (status == ChStatusOk) {
        // The strong form is needed as there is no retry: a spurious failure would drop the Ok.
        // Any other status, such as Disabled, stays as it is.
        int expected = ChStatusWait;
        entry.compare_exchange_strong(expected, ChStatusOk, std::memory_order_relaxed);
    } else {
        entry.store(status, std::memory_order_relaxed);
    }
}

} // namespace Tavrix
