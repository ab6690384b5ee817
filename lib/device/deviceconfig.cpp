/*
 * Moves a device configuration between a settings store and memory and keeps its derived values
 * current. Loading selects the group, checks the stored type name, lets the subclass read its
 * values and then rebuilds the derived ones; saving writes the type name that the next load
 * compares. The subclass supplies the reading, writing and updating steps, and an ADC part, if
 * there is one, is updated before the rest.
 */
#include "device/deviceconfig.h"

#include "core/log.h"
#include "device/devadcconfig.h"
#include "device/devicetypeinfo.h"

#include <QCoreApplication>
#include <QSettings>

namespace Tavrix {

namespace {
const char *const TypeNameKey = "configDevTypeName";
}

Error DeviceConfig::loadConfig(QSettings &set, const QString &key)
{
    // Entering a missing group would read an empty type name and log a false mismatch, so an
    // absent key ends here with m_key unchanged.
    if (!set.childGroups().contains(key, Qt::CaseSensitive))
        return Success();

    // Set before reading because reportLoadWarning() puts m_key in its messages; it stays set even
    // when the type name does not match.
    m_key = key;
    set.beginGroup(key);
    const QString storedName = set.value(QLatin1String(TypeNameKey)).toString();
    if (storedName == configDevTypeName()) {
        // Single bad values are reported by the prot… operations and never fail the load.
        protLoadConfig(set);
        updateConfig();
    } else {
        Log::instance()->warning(
            QCoreApplication::translate("Tavrix::Device",
                                        "Found configuration for invalid device type: expected %1, found %2")
                .arg(configDevTypeName(), storedName));
    }
    set.endGroup();
    return Success();
}

Error DeviceConfig::saveConfig(QSettings &set, const QString &key) const
{
    set.beginGroup(key.isEmpty() ? m_key : key);
    set.setValue(QLatin1String(TypeNameKey), configDevTypeName());
    const Error err = protSaveConfig(set);
    set.endGroup();
    return err;
}

Error DeviceConfig::updateConfig()
{
    // adcConfig() is a part of this very object, so it may be changed here.
    if (DevAdcConfig *adc = const_cast<DevAdcConfig *>(adcConfig()))
        adc->adcUpdateConfig();
    return protUpdateConfig();
}

void DeviceConfig::updateDevTypeInfo(const DeviceTypeInfo *info)
{
    if (!info)
        return;
    if (outSyncConfig() && info->out())
        protUpdateOutDevInfo(info->out());
    if (DevAdcConfig *adc = const_cast<DevAdcConfig *>(adcConfig())) {
        if (info->adc())
            adc->adcUpdateDevInfo(info->adc());
    }
}

void DeviceConfig::reportLoadWarning(const QString &msg) const
{
    Log::instance()->warning(
        QCoreApplication::translate("Tavrix::Device", "Load config (device %1, key %2)").arg(configDevTypeName(), m_key) +
        QStringLiteral(": ") + msg);
}

} // namespace Tavrix
