/*
 * Holds the synchronous-output settings of a device as one entry per DAC channel and one per
 * digital line, plus a RAM mode for the whole device. The entry counts come from the device type
 * and are the bound that setters and getters check channel numbers against. Saving writes the
 * entries as two settings arrays, and loading reads them back through the virtual setters, so an
 * override in a derived configuration also sees loaded values. The generation mode of a channel is
 * not stored, so a load leaves it as it was.
 */
#include "output/devoutsyncconfig.h"

#include "device/devicetypeinfo.h"
#include "device/settingsvalue.h"
#include "output/outsignal.h"
#include "output/outsignalfabric.h"

#include <QSettings>

#include <cmath>

namespace Tavrix {

namespace {

// Saving and loading share these names, so changing one makes values already stored under the old
// name unreadable.
const QString KeyEnabled = QStringLiteral("en");
const QString GroupPreset = QStringLiteral("PresetValue");
const QString KeyPresetType = QStringLiteral("type");
const QString KeyPresetValue = QStringLiteral("value");

// Preset types outside the known ones fall back to the default.
int readPresetType(const QSettings &set)
{
    // A missing or unreadable type gives OutSyncPresetFirstPoint, and so does a stored 3 or -1,
    // which fails the range test below.
    const int type = SettingsValue::intOr(set.value(KeyPresetType), OutSyncPresetFirstPoint);
    return type >= OutSyncPresetFirstPoint && type <= OutSyncPresetNoChange ? type : OutSyncPresetFirstPoint;
}

// DAC and digital channels are stored alike: one array entry per channel with
// its enable flag, its signal and its preset.
template <typename Channels>
void saveChannels(QSettings &set, const QString &array, const Channels &channels)
{
    // A device without channels of this kind writes no array at all; loading skips the array under
    // the same condition.
    if (channels.isEmpty())
        return;
    OutSignalFabric *fabric = OutSignalFabric::instance();
    set.beginWriteArray(array, channels.size());
    for (int i = 0; i < channels.size(); ++i) {
        const auto &p = channels.at(i);
        set.setArrayIndex(i);
        set.setValue(KeyEnabled, p.enabled);
        if (p.signal)
            fabric->saveSignal(p.signal, set, QString());
        // The preset gets its own group so that its plain "type" and "value" keys stay apart from
        // the entry's other keys.
        set.beginGroup(GroupPreset);
        set.setValue(KeyPresetType, p.preset.type);
        set.setValue(KeyPresetValue, p.preset.value);
        set.endGroup();
    }
    set.endArray();
}

} // namespace

// Delegates to the implicit copy constructor, so the new entry shares the signal object. The
// pointer is dereferenced unchecked and must not be null.
DacChParams::DacChParams(const DacChParams *other) : DacChParams(*other) {}

DacChParams::DacChParams(bool enabled, const QSharedPointer<DacSignal> &signal, const DacPreset &preset,
                         OutSyncChGenMode genMode)
    : enabled(enabled), preset(preset), signal(signal), genMode(genMode)
{
}

DigChParams::DigChParams(const DigChParams *other) : DigChParams(*other) {}

DigChParams::DigChParams(bool enabled, const QSharedPointer<DigSignal> &signal, const DigPreset &preset,
                         OutSyncChGenMode genMode)
    : enabled(enabled), preset(preset), signal(signal), genMode(genMode)
{
}

// With a null info the object starts with no channels and a RAM mode that is not configurable,
// until outSyncUpdateDevInfo() supplies a device type.
DevOutSyncConfig::DevOutSyncConfig(const DevOutInfo *info)
{
    m_ramMode = OutSyncRamModeStream;
    outSyncUpdateDevInfo(info);
}

// The source must not be null. Copying the vectors copies the entries but not the signals behind
// their shared pointers, so changing a signal object shows in both configurations, while replacing
// a pointer shows in one only.
DevOutSyncConfig::DevOutSyncConfig(const DevOutSyncConfig *other)
    : m_ramMode(other->m_ramMode), m_dacChannels(other->m_dacChannels), m_digChannels(other->m_digChannels),
      m_ramModeConfigurable(other->m_ramModeConfigurable)
{
}

DevOutSyncConfig::~DevOutSyncConfig() = default;

void DevOutSyncConfig::outSyncUpdateDevInfo(const DevOutInfo *info)
{
    if (!info)
        return;
    // Only the flag changes here; the RAM mode itself keeps its value even when the new device
    // type does not let it be configured.
    m_ramModeConfigurable = info->outSyncRamModeIsConfigurable();
    // Shrinking drops entries from the end: going from 2 channels to 1 loses channel 1 with its
    // signal, and growing back to 2 gives it a default entry. A negative count is taken as 0.
    m_dacChannels.resize(qMax(0, info->outDacChannelsCnt()));
    m_digChannels.resize(qMax(0, info->outDigChannelsCnt()));
}

void DevOutSyncConfig::outSyncDacChEnable(int ch, bool en)
{
    if (validDacCh(ch))
        m_dacChannels[ch].enabled = en;
}

void DevOutSyncConfig::outSyncDigChEnable(int ch, bool en)
{
    if (validDigCh(ch))
        m_digChannels[ch].enabled = en;
}

Error DevOutSyncConfig::outSyncDacSetSignal(int ch, QSharedPointer<DacSignal> signal)
{
    // An ignored channel number still returns success, so a caller that must know has to compare
    // with outSyncDacChCnt() first.
    if (validDacCh(ch))
        m_dacChannels[ch].signal = signal;
    return Success();
}

Error DevOutSyncConfig::outSyncDigSetSignal(int ch, QSharedPointer<DigSignal> signal)
{
    if (validDigCh(ch))
        m_digChannels[ch].signal = signal;
    return Success();
}

void DevOutSyncConfig::outSyncClearSignals()
{
    // Iterating by non-const reference detaches the vector, so a configuration copied from this
    // one keeps its signals.
    for (DacChParams &p : m_dacChannels)
        p.signal.clear();
    for (DigChParams &p : m_digChannels)
        p.signal.clear();
}

Error DevOutSyncConfig::outSyncDacSetPreset(int ch, DacPreset &preset)
{
    // The preset type is stored unchecked; only loading limits it to the known types.
    if (validDacCh(ch))
        m_dacChannels[ch].preset = preset;
    return Success();
}

Error DevOutSyncConfig::outSyncDigSetPreset(int ch, DigPreset &preset)
{
    if (validDigCh(ch))
        m_digChannels[ch].preset = preset;
    return Success();
}

OutSyncChGenMode DevOutSyncConfig::outSyncDacChGenMode(int ch) const
{
    // A channel number out of range reports OutSyncChGenModeRam, the default entry's mode, so this
    // answer alone does not show that the channel exists.
    return outSyncDacChParams(ch).genMode;
}

OutSyncChGenMode DevOutSyncConfig::outSyncDigChGenMode(int ch) const
{
    return outSyncDigChParams(ch).genMode;
}

Error DevOutSyncConfig::setOutSyncDacChGenMode(int ch, OutSyncChGenMode mode)
{
    // There is no digital counterpart in this class, and the entries are private, so digital
    // entries stay in OutSyncChGenModeRam.
    if (validDacCh(ch))
        m_dacChannels[ch].genMode = mode;
    return Success();
}

Error DevOutSyncConfig::outSyncSetRamMode(OutSyncRamMode mode)
{
    m_ramMode = mode;
    return Success();
}

const DacChParams &DevOutSyncConfig::outSyncDacChParams(int ch) const
{
    // One shared constant entry lets the getter return a reference in both cases. A reference to a
    // real entry is valid only until the channel list is resized or detached, so copy what is
    // needed longer.
    static const DacChParams none;
    return validDacCh(ch) ? m_dacChannels[ch] : none;
}

const DigChParams &DevOutSyncConfig::outSyncDigChParams(int ch) const
{
    static const DigChParams none;
    return validDigCh(ch) ? m_digChannels[ch] : none;
}

Error DevOutSyncConfig::outSyncSaveSignalConfig(QSettings &set) const
{
    saveChannels(set, QStringLiteral("DacChSignals"), m_dacChannels);
    saveChannels(set, QStringLiteral("DoutChSignals"), m_digChannels);
    if (m_ramModeConfigurable)
        set.setValue(QStringLiteral("OutMode"), static_cast<int>(m_ramMode));
    return Success();
}

Error DevOutSyncConfig::outSyncLoadSignalConfig(QSettings &set)
{
    OutSignalFabric *fabric = OutSignalFabric::instance();
    if (!m_dacChannels.isEmpty()) {
        const int n = set.beginReadArray(QStringLiteral("DacChSignals"));
        // The shorter side wins: with 8 stored entries and 2 channels the first 2 are read, and
        // with 1 stored entry channel 1 keeps its present settings.
        const int cnt = qMin(m_dacChannels.size(), n);
        for (int i = 0; i < cnt; ++i) {
            set.setArrayIndex(i);
            outSyncDacChEnable(i, SettingsValue::boolOr(set.value(KeyEnabled), false));
            outSyncDacSetSignal(i, fabric->createDacSignal(set, QString()));
            // The group must be closed again before the next setArrayIndex(), or the following
            // entry would be looked up inside it.
            set.beginGroup(GroupPreset);
            DacPreset preset;
            preset.type = readPresetType(set);
            preset.value = SettingsValue::doubleOr(set.value(KeyPresetValue), 0.0);
            set.endGroup();
            outSyncDacSetPreset(i, preset);
        }
        set.endArray();
    }
    if (!m_digChannels.isEmpty()) {
        const int n = set.beginReadArray(QStringLiteral("DoutChSignals"));
        const int cnt = qMin(m_digChannels.size(), n);
        for (int i = 0; i < cnt; ++i) {
            set.setArrayIndex(i);
            outSyncDigChEnable(i, SettingsValue::boolOr(set.value(KeyEnabled), false));
            outSyncDigSetSignal(i, fabric->createDigSignal(set, QString()));
            set.beginGroup(GroupPreset);
            DigPreset preset;
            preset.type = readPresetType(set);
            // A double holds each 32-bit value exactly and lets the range be tested before the
            // cast, which is undefined for values that do not fit. So 1.9 becomes 1, while -1 and
            // 4294967296 become 0.
            const double level = SettingsValue::doubleOr(set.value(KeyPresetValue), 0.0);
            // Levels outside what 32 bits hold are not a level: keep the default.
            preset.value = level >= 0.0 && level < 4294967296.0 ? static_cast<quint32>(level) : 0;
            set.endGroup();
            outSyncDigSetPreset(i, preset);
        }
        set.endArray();
    }
    if (m_ramModeConfigurable) {
        // A missing key selects streaming, whereas a stored 7 or a text that is no number leaves
        // the current mode unchanged.
        const QVariant stored = set.value(QStringLiteral("OutMode"), static_cast<int>(OutSyncRamModeStream));
        bool ok = false;
        const int mode = stored.toInt(&ok);
        // A value that is no known mode is treated like one that is no number.
        if (ok && (mode == OutSyncRamModeCycle || mode == OutSyncRamModeStream))
            outSyncSetRamMode(static_cast<OutSyncRamMode>(mode));
    }
    return Success();
}

} // namespace Tavrix
