#pragma once

#include "core/error.h"

#include <QString>

class QSettings;

namespace Tavrix {

class DevAdcConfig;
class DevOutInfo;
class DevOutSyncConfig;
class DeviceTypeInfo;

// A device's settings, kept apart from the device so that a dialog can edit a
// clone and the device can apply it in one step. Stores itself under a settings
// group, refuses groups written for another device type, and gives access to its
// ADC and output parts (a concrete configuration derives from those as well).
//
// Threads: GUI thread; a stream thread may read derived values while the
// configuration is not being changed.
class DeviceConfig
{
public:
    DeviceConfig() = default;
    virtual const DevAdcConfig *adcConfig() const { return nullptr; }
    virtual const DevOutSyncConfig *outSyncConfig() const { return nullptr; }
    // Written to the store and compared on loading.
    virtual QString configDevTypeName() const = 0;
    // A deep copy; the key is not copied.
    virtual DeviceConfig *clone() const = 0;
    virtual ~DeviceConfig() = default;

    // Does nothing when key is not a child group of the current settings group.
    // Single bad values are reported as warnings and never fail the load.
    Error loadConfig(QSettings &set, const QString &key);
    // An empty key means the key last loaded from.
    Error saveConfig(QSettings &set, const QString &key) const;
    // Rebuilds the ADC part's channel list, then the derived values.
    Error updateConfig();
    // Hands the type's ADC and output descriptors to the parts; null is ignored.
    void updateDevTypeInfo(const DeviceTypeInfo *info);

    // The settings group this configuration was last loaded from.
    QString key() const { return m_key; }

protected:
    // A copy starts without a key.
    DeviceConfig(const DeviceConfig &) {}
    DeviceConfig &operator=(const DeviceConfig &) = delete;

    virtual Error protLoadConfig(QSettings &set) = 0;
    virtual Error protSaveConfig(QSettings &set) const = 0;
    virtual Error protUpdateConfig() = 0;
    // Called by updateDevTypeInfo when outSyncConfig() is not null and the type
    // has an output descriptor; a configuration with an output part passes the
    // descriptor on to it (the output part lives in another library).
    virtual void protUpdateOutDevInfo(const DevOutInfo *info) { Q_UNUSED(info) }

    // "Load config (device <type>, key <key>): msg" at warning level, without a device.
    void reportLoadWarning(const QString &msg) const;

private:
    QString m_key;
};

} // namespace Tavrix
