/*
 * Runs synchronous output from the configured channel signals through one of the registered modes.
 * Preparation collects the RAM signals, picks the mode, hands it a generator, presets the outputs
 * and readies the mode; start, stop request and stop wait then move the state from prepared
 * through running and stop requested to idle. An error signal from the mode sets m_modeEnded, and
 * the next prepare or start puts that run through the stop first.
 */
#include "output/devoutsync.h"

#include "core/stderrors.h"
#include "device/device.h"
#include "device/devicetypeinfo.h"
#include "device/devoutasyncdac.h"
#include "device/devoutasyncdig.h"
#include "output/devoutsyncconfig.h"
#include "output/devoutsyncmodeimpl.h"
#include "output/devoutsyncstatustracker.h"
#include "output/outramsignalgenerator.h"
#include "output/outsignal.h"

namespace Tavrix {

namespace {

constexpr unsigned int StopTimeoutMs = 30000;

} // namespace

DevOutSync::DevOutSync(Device *dev) : m_tracker(new DevOutSyncStatusTracker(nullptr, dev)), m_device(dev) {}

DevOutSync::~DevOutSync()
{
    // Cuts the signal connections first, since their handlers use this object and the tracker,
    // both about to go. Modes added with outSyncAddMode() are owned here.
    releaseMode();
    qDeleteAll(m_modes);
    delete m_tracker;
}

Error DevOutSync::outSyncDacSetGenSignal(int ch, QSharedPointer<DacSignal> signal)
{
    DevOutSyncConfig *cfg = outSyncConfigMutable();
    return cfg ? cfg->outSyncDacSetSignal(ch, signal) : Success();
}

Error DevOutSync::outSyncDigSetGenSignal(int ch, QSharedPointer<DigSignal> signal)
{
    DevOutSyncConfig *cfg = outSyncConfigMutable();
    return cfg ? cfg->outSyncDigSetSignal(ch, signal) : Success();
}

void DevOutSync::outSyncAddMode(DevOutSyncModeImpl *mode)
{
    // A mode listed twice would be deleted twice by the destructor.
    if (mode && !m_modes.contains(mode))
        m_modes.append(mode);
}

QSharedPointer<DacSignal> DevOutSync::outSyncDacGenSignal(int ch) const
{
    const DevOutSyncConfig *cfg = outSyncConfigMutable();
    return cfg ? cfg->outSyncDacChParams(ch).signal : QSharedPointer<DacSignal>();
}

QSharedPointer<DigSignal> DevOutSync::outSyncDigGenSignal(int ch) const
{
    const DevOutSyncConfig *cfg = outSyncConfigMutable();
    return cfg ? cfg->outSyncDigChParams(ch).signal : QSharedPointer<DigSignal>();
}

bool DevOutSync::outSyncDacValidRamSignal(int ch) const
{
    const DevOutSyncConfig *cfg = outSyncConfigMutable();
    if (!cfg)
        return false;
    const DacChParams &p = cfg->outSyncDacChParams(ch);
    return p.enabled && p.signal && p.genMode == OutSyncChGenModeRam;
}

bool DevOutSync::outSyncDigValidRamSignal(int ch) const
{
    const DevOutSyncConfig *cfg = outSyncConfigMutable();
    if (!cfg)
        return false;
    const DigChParams &p = cfg->outSyncDigChParams(ch);
    return p.enabled && p.signal && p.genMode == OutSyncChGenModeRam;
}

bool DevOutSync::outSyncHasEnabledChannels() const
{
    const DevOutSyncConfig *cfg = outSyncConfigMutable();
    if (!cfg)
        return false;
    for (int ch = 0; ch < cfg->outSyncDacChCnt(); ++ch) {
        const DacChParams &p = cfg->outSyncDacChParams(ch);
        if (p.enabled && p.signal)
            return true;
    }
    for (int ch = 0; ch < cfg->outSyncDigChCnt(); ++ch) {
        const DigChParams &p = cfg->outSyncDigChParams(ch);
        if (p.enabled && p.signal)
            return true;
    }
    return false;
}

// A requested stop still counts as running until outSyncGenStop() has waited it out, while an
// error from the mode ends it at once, before m_state changes.
bool DevOutSync::outSyncGenRunning() const
{
    return (m_state == StateRunning || m_state == StateStopRequested) && !m_modeEnded;
}

// Detaches from the mode without deleting it; it stays in m_modes for later runs. Clearing
// m_modeEnded keeps an old error from marking the next run as ended.
void DevOutSync::releaseMode()
{
    QObject::disconnect(m_underflowConn);
    QObject::disconnect(m_errorConn);
    QObject::disconnect(m_endedConn);
    m_currentMode = nullptr;
    m_modeEnded = false;
}

// Only a run whose mode reported an error is stopped here; one still generating is left for the
// caller to refuse.
void DevOutSync::stopEndedMode()
{
    if (m_modeEnded && (m_state == StateRunning || m_state == StateStopRequested))
        outSyncGenStop();
}

Error DevOutSync::outSyncGenPrepare()
{
    stopEndedMode();
    if (outSyncGenRunning())
        return StdErrors::OutGenRunning();

    // A new preparation replaces the previous one, whatever its outcome.
    releaseMode();
    if (m_state == StatePrepared)
        m_state = StateIdle;

    // Signals and channel numbers are parallel lists: RAM signals on channels 0 and 2 give
    // channels {0, 2}, so index 1 stands for channel 2.
    QList<QSharedPointer<DacSignal>> dacSignals;
    QList<int> dacChannels;
    QList<QSharedPointer<DigSignal>> digSignals;
    QList<int> digChannels;
    const DevOutSyncConfig *cfg = outSyncConfigMutable();
    if (cfg) {
        for (int ch = 0; ch < cfg->outSyncDacChCnt(); ++ch) {
            if (outSyncDacValidRamSignal(ch)) {
                dacSignals.append(cfg->outSyncDacChParams(ch).signal);
                dacChannels.append(ch);
            }
        }
        for (int ch = 0; ch < cfg->outSyncDigChCnt(); ++ch) {
            if (outSyncDigValidRamSignal(ch)) {
                digSignals.append(cfg->outSyncDigChParams(ch).signal);
                digChannels.append(ch);
            }
        }
    }

    // Digital lines alone select no mode: a later start succeeds without output.
    if (dacSignals.isEmpty() && !digSignals.isEmpty()) {
        m_state = StatePrepared;
        return Success();
    }

    const int ramMode =
        cfg ? static_cast<int>(cfg->outSyncRamMode()) : static_cast<int>(OutSyncRamModeStream);
    DevOutSyncModeImpl *mode = nullptr;
    // The first registered match wins, so the order of outSyncAddMode() calls matters.
    for (DevOutSyncModeImpl *m : qAsConst(m_modes)) {
        if (m->outSyncMode() == ramMode) {
            mode = m;
            break;
        }
    }
    if (!mode)
        return StdErrors::UnsupOutSyncGenMode();
    m_currentMode = mode;

    auto gen =
        QSharedPointer<OutRamSignalGenerator>::create(dacSignals, dacChannels, digSignals, digChannels);
    // The order counts: the preset draws the first point from the generator, so the signals are
    // rewound before the mode prepares, or output would begin at the second point. An error skips
    // the remaining steps.
    Error err = mode->outSyncModeImplSigSet(gen);
    if (err.isSuccess())
        err = presetOutputs(*gen);
    if (err.isSuccess()) {
        gen->genSignalsInit();
        err = mode->outSyncModeImplStartPrepare();
    }

    // Made before the tracker's connection, so that whoever hears of the
    // error from the tracker finds generation no longer running.
    m_endedConn = QObject::connect(mode, &DevOutSyncModeImpl::errorOccured, m_tracker, [this](Error e) {
        if (!e.isSuccess())
            m_modeEnded = true;
    });
    m_underflowConn = QObject::connect(mode, &DevOutSyncModeImpl::underflowOccured, m_tracker,
                                       &DevOutSyncStatusTracker::underflowOccured);
    m_errorConn = QObject::connect(mode, &DevOutSyncModeImpl::errorOccured, m_tracker,
                                   &DevOutSyncStatusTracker::setError);

    // After a failure the state stays idle, and the bound mode and its connections last until the
    // next releaseMode().
    if (err.isSuccess())
        m_state = StatePrepared;
    return err;
}

// Puts outputs at their configured levels through the asynchronous interfaces before generation
// starts. A lack of device, output info, preset support or configuration is no error; there is
// then nothing to do.
Error DevOutSync::presetOutputs(OutRamSignalGenerator &gen)
{
    const DeviceTypeInfo *typeInfo = m_device ? m_device->devTypeInfo() : nullptr;
    const DevOutInfo *outInfo = typeInfo ? typeInfo->out() : nullptr;
    const DevOutSyncConfig *cfg = outSyncConfigMutable();
    if (!outInfo || !outInfo->outSyncPresetSupport() || !cfg)
        return Success();

    DevOutAsyncDac *dac = m_device->devOutAsyncDac();
    DevOutAsyncDig *dig = m_device->devOutAsyncDig();

    // The first point of every signal; the caller resets the signals again afterwards.
    gen.genSignalsInit();
    QVector<double> dacData;
    QVector<unsigned int> digData;
    gen.genNextData(1, dacData, digData);

    Error err = Success();
    if (dac) {
        const QList<int> &channels = gen.dacChannels();
        // dacData follows the order of the channel list, so it is read by i, while the output call
        // and the configuration use ch. Other preset types leave the channel as it is.
        for (int i = 0; i < channels.size(); ++i) {
            const int ch = channels.at(i);
            const DacPreset &preset = cfg->outSyncDacChParams(ch).preset;
            if (preset.type == OutSyncPresetFirstPoint)
                err = dac->outAsyncDac(ch, dacData.value(i));
            else if (preset.type == OutSyncPresetValue)
                err = dac->outAsyncDac(ch, preset.value);
            if (!err.isSuccess())
                return err;
        }
    }

    if (dig) {
        // Unlike the DAC values, the digital point is one word with a bit for each line number; an
        // empty result reads as 0.
        const unsigned int firstWord = digData.value(0);
        unsigned int mask = 0;
        unsigned int level = 0;
        for (int line : gen.digChannels()) {
            // Shifting a 32-bit value by a negative count, or by 32 and more, is undefined.
            if (line < 0 || line >= 32)
                continue;
            const unsigned int bit = 1u << line;
            const DigPreset &preset = cfg->outSyncDigChParams(line).preset;
            if (preset.type == OutSyncPresetFirstPoint) {
                mask |= bit;
                level |= firstWord & bit;
            } else if (preset.type == OutSyncPresetValue) {
                mask |= bit;
                if (preset.value != 0)
                    level |= bit;
            }
        }
        // The mask argument names the lines to keep.
        if (mask != 0)
            dig->outAsyncDigAll(level, ~mask);
    }
    return err;
}

Error DevOutSync::outSyncGenStart()
{
    stopEndedMode();
    if (m_state == StateIdle) {
        const Error err = outSyncGenPrepare();
        if (!err.isSuccess())
            return err;
    }
    if (m_state != StatePrepared)
        return StdErrors::OutGenRunning();
    Error err = Success();
    // No mode is bound when only digital lines had RAM signals.
    if (m_currentMode)
        err = m_currentMode->outSyncModeImplStart();
    // A failed start keeps the state prepared, so it can be tried again without a new preparation.
    if (err.isSuccess())
        m_state = StateRunning;
    return err;
}

Error DevOutSync::outSyncGenStopRequest(unsigned int tout)
{
    Error err = Success();
    if (m_state == StateRunning && m_currentMode)
        err = m_currentMode->outSyncModeImplStopRequest(tout);
    // If the mode refuses, the state stays running and the request can be repeated.
    if (err.isSuccess())
        m_state = StateStopRequested;
    return err;
}

Error DevOutSync::outSyncGenStop()
{
    Error err = Success();
    if (m_state == StateRunning)
        err = outSyncGenStopRequest(StopTimeoutMs);
    if (!err.isSuccess())
        return err;
    if (m_state == StateStopRequested) {
        if (m_currentMode)
            err = m_currentMode->outSyncModeImplStopWait();
        // Released only after the wait, so errors raised during it still reach the tracker.
        releaseMode();
    }
    // After the stop wait nothing of the run is left, whatever it reports
    // (a stream that ended on an error): the next run may prepare again.
    m_state = StateIdle;
    return err;
}

} // namespace Tavrix
