#pragma once

#include "core/error.h"

#include <QSharedPointer>
#include <QVector>

class QSettings;

namespace Tavrix {

class DacSignal;
class DigSignal;
class DevOutInfo;

enum OutSyncRamMode : int {
    OutSyncRamModeCycle = 0,  // one cycle loaded into the module and repeated there
    OutSyncRamModeStream = 1, // points computed and sent by the host while generation runs
};

// Only channels in OutSyncChGenModeRam take part in generation; other values
// stand for waveforms a device makes itself.
enum OutSyncChGenMode : int {
    OutSyncChGenModeRam = 0,
};

enum OutSyncPresetType : int {
    OutSyncPresetFirstPoint = 0, // driven to the first point of the signal before start
    OutSyncPresetValue = 1,      // driven to the preset value before start
    OutSyncPresetNoChange = 2,   // not touched before start
};

struct DacPreset
{
    int type = OutSyncPresetFirstPoint;
    double value = 0.0; // in the DAC channel's unit
};

struct DigPreset
{
    int type = OutSyncPresetFirstPoint;
    quint32 value = 0; // line level
};

struct DacChParams
{
    DacChParams() = default;
    explicit DacChParams(const DacChParams *other);
    DacChParams(bool enabled, const QSharedPointer<DacSignal> &signal, const DacPreset &preset,
                OutSyncChGenMode genMode);

    bool enabled = false;
    DacPreset preset;
    QSharedPointer<DacSignal> signal;
    OutSyncChGenMode genMode = OutSyncChGenModeRam;
};

struct DigChParams
{
    DigChParams() = default;
    explicit DigChParams(const DigChParams *other);
    DigChParams(bool enabled, const QSharedPointer<DigSignal> &signal, const DigPreset &preset,
                OutSyncChGenMode genMode);

    bool enabled = false;
    DigPreset preset;
    QSharedPointer<DigSignal> signal;
    OutSyncChGenMode genMode = OutSyncChGenModeRam;
};

// The synchronous-output part of a device configuration: per DAC channel and
// per digital output line whether it takes part, its signal, its preset and its
// generation mode; for the device the RAM mode (cyclic or streamed). A concrete
// device configuration derives from it and supplies the generation frequency.
// Signals are shared, never duplicated: copies see the same signal objects.
//
// Threads: GUI thread; a running stream thread only reads outSyncGenFreq().
// Channel numbers outside the entry counts are ignored by the setters, and the
// getters answer them with a default entry.
class DevOutSyncConfig
{
public:
    explicit DevOutSyncConfig(const DevOutInfo *info);
    explicit DevOutSyncConfig(const DevOutSyncConfig *other);
    DevOutSyncConfig(const DevOutSyncConfig &) = delete;
    DevOutSyncConfig &operator=(const DevOutSyncConfig &) = delete;

    // Points per second per channel.
    virtual double outSyncGenFreq() const = 0;
    virtual void outSyncDacChEnable(int ch, bool en);
    virtual void outSyncDigChEnable(int ch, bool en);
    // An empty pointer clears the channel's signal.
    virtual Error outSyncDacSetSignal(int ch, QSharedPointer<DacSignal> signal);
    virtual Error outSyncDigSetSignal(int ch, QSharedPointer<DigSignal> signal);
    // Clears every signal; enable flags, presets and modes stay.
    virtual void outSyncClearSignals();
    virtual Error outSyncDacSetPreset(int ch, DacPreset &preset);
    virtual Error outSyncDigSetPreset(int ch, DigPreset &preset);
    virtual OutSyncChGenMode outSyncDacChGenMode(int ch) const;
    virtual OutSyncChGenMode outSyncDigChGenMode(int ch) const;
    virtual Error setOutSyncDacChGenMode(int ch, OutSyncChGenMode mode);
    virtual Error outSyncSetRamMode(OutSyncRamMode mode);
    virtual ~DevOutSyncConfig();

    // Takes the RAM mode flag and the channel counts of a device type; entries
    // that exist keep their contents, new ones are default entries.
    void outSyncUpdateDevInfo(const DevOutInfo *info);

    int outSyncDacChCnt() const { return m_dacChannels.size(); }
    int outSyncDigChCnt() const { return m_digChannels.size(); }
    const DacChParams &outSyncDacChParams(int ch) const;
    const DigChParams &outSyncDigChParams(int ch) const;
    OutSyncRamMode outSyncRamMode() const { return m_ramMode; }
    bool outSyncRamModeConfigurable() const { return m_ramModeConfigurable; }

    // In the settings position the caller has set up; both always succeed.
    Error outSyncSaveSignalConfig(QSettings &set) const;
    Error outSyncLoadSignalConfig(QSettings &set);

private:
    bool validDacCh(int ch) const { return ch >= 0 && ch < m_dacChannels.size(); }
    bool validDigCh(int ch) const { return ch >= 0 && ch < m_digChannels.size(); }

    OutSyncRamMode m_ramMode = OutSyncRamModeStream;
    QVector<DacChParams> m_dacChannels;
    QVector<DigChParams> m_digChannels;
    bool m_ramModeConfigurable = false;
};

} // namespace Tavrix
