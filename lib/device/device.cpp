/*
 * Wraps the open, close and configure hooks of a concrete device with logging and manages the
 * lifetime of its configuration and info. A new configuration is tried as a clone and replaces the
 * kept one only after the device accepts it; loadConfig() takes the same path. Identity strings
 * are built from the type description and serial, and the settings key builds on them.
 */
#include "device/device.h"

#include "core/log.h"
#include "device/deviceconfig.h"
#include "device/deviceinfo.h"
#include "device/devicetypeinfo.h"

#include <QMetaType>

namespace Tavrix {

namespace {

QString logDeviceName(const Device *dev)
{
    return dev ? dev->devStr() : QString();
}

// The log cannot see this library, so it learns how to name a device here,
// once, before the first device can report anything.
void registerOnce()
{
    static const bool done = [] {
        Log::setDeviceNamer(&logDeviceName);
        // Signals delivered through a queue, such as opProgress() to another thread, need their
        // argument types registered under these names.
        qRegisterMetaType<Tavrix::Error>("Tavrix::Error");
        qRegisterMetaType<QSharedPointer<Tavrix::Device>>("QSharedPointer<Tavrix::Device>");
        return true;
    }();
    Q_UNUSED(done)
}

} // namespace

Device::Device(DeviceConfig *cfg, const DeviceInfo *info, QObject *parent)
    : QObject(parent), m_config(cfg), m_info(info)
{
    registerOnce();
    if (m_config)
        m_config->updateConfig();
}

Device::~Device()
{
    delete m_config;
    delete m_info;
}

// The serial is left out when empty, so no trailing comma appears.
QString Device::devStr() const
{
    QString str = modificationName();
    const QString ser = serial();
    if (!ser.isEmpty())
        str += QStringLiteral(", ") + ser;
    return str;
}

QString Device::devStrFull() const
{
    QString str = devStr();
    const QString loc = location();
    if (!loc.isEmpty())
        str += QStringLiteral(" (") + loc + QLatin1Char(')');
    return str;
}

// A PCI device X with serial 123 gets "X, 123, PCI|PCIe". The key depends on devStr() and the
// interface name, so a change to either leads to a different settings group.
QString Device::devKey() const
{
    // '/' would open a sub-group in the settings store.
    QString key = devStr() + QStringLiteral(", ") + ifaceName();
    key.replace(QLatin1Char('/'), QLatin1Char('|'));
    return key;
}

const DeviceTypeInfo *Device::devTypeInfo() const
{
    return m_info ? m_info->type() : nullptr;
}

QString Device::name() const
{
    const DeviceTypeInfo *type = devTypeInfo();
    return type ? type->deviceTypeName() : QString();
}

QString Device::modificationName() const
{
    const DeviceTypeInfo *type = devTypeInfo();
    return type ? type->devceModificationName() : QString();
}

QString Device::serial() const
{
    return m_info ? m_info->serial() : QString();
}

QString Device::ifaceName() const
{
    return ifaceName(iface());
}

QString Device::ifaceName(int iface)
{
    switch (iface) {
    case DeviceInterfaceUsb:
        return QStringLiteral("USB");
    case DeviceInterfacePci:
        return QStringLiteral("PCI/PCIe");
    case DeviceInterfaceEthernet:
        return QStringLiteral("Ethernet");
    case DeviceInterfaceHovi:
        return QStringLiteral("Hovi");
    default:
        return QStringLiteral("Unknown");
    }
}

Error Device::open()
{
    const Error err = protOpen();
    if (err.isSuccess()) {
        // Clears the flag before the success message; lostChanged() is emitted only if the device
        // had been marked lost.
        setLost(false);
        Log::instance()->detail(tr("Device opened successfully"), this);
    } else {
        Log::instance()->error(tr("Device open error"), err, this);
    }
    return err;
}

void Device::setLost(bool lost)
{
    // The exchange sets the flag and reads the old value in one step, so when two threads report
    // the same loss, just one of them logs and emits.
    if (m_lost.exchange(lost) == lost)
        return;
    if (lost)
        Log::instance()->warning(tr("Connection to the device lost"), this);
    emit lostChanged(lost);
}

Error Device::close()
{
    const Error err = protClose();
    if (err.isSuccess())
        Log::instance()->detail(tr("Device closed successfully"), this);
    else
        Log::instance()->error(tr("Device close error"), err, this);
    return err;
}

// A null cfg works directly on m_config, which may itself be null, and has nothing to roll back.
// After success with a given cfg, pointers obtained earlier from config() are dangling.
Error Device::configure(const DeviceConfig *cfg)
{
    DeviceConfig *work = cfg ? cfg->clone() : m_config;
    if (work) {
        // The clone may have been made for another type, so it gets the type of this device before
        // updateConfig() runs.
        work->updateDevTypeInfo(devTypeInfo());
        work->updateConfig();
    }

    const Error err = protConfigure(work);

    if (cfg) {
        if (err.isSuccess()) {
            // The old configuration is deleted only now, so cfg may even be the current
            // configuration: it was cloned before this point.
            delete m_config;
            m_config = work;
        } else {
            // Put the module back into the state of the configuration it keeps.
            protConfigure(m_config);
            delete work;
        }
    }

    if (err.isSuccess())
        Log::instance()->detail(tr("Device configuration done successfully"), this);
    else
        Log::instance()->error(tr("Device configuration error"), err, this);
    return err;
}

Error Device::loadConfig(QSettings &set, QString key)
{
    if (!m_config)
        return Success();
    DeviceConfig *loaded = m_config->clone();
    Error err = loaded->loadConfig(set, key);
    // A failed load never reaches configure(), so the current configuration stays in force.
    // configure() makes its own clone, which is why the loaded object is deleted here in both
    // cases.
    if (err.isSuccess())
        err = configure(loaded);
    delete loaded;
    return err;
}

Error Device::saveConfig(QSettings &set, QString key)
{
    if (!m_config)
        return Success();
    return m_config->saveConfig(set, key);
}

void Device::setDevicInfo(const DeviceInfo *info)
{
    // Passing the current info again must be a no-op, as the code below would delete the object
    // still in use.
    if (!info || info == m_info)
        return;
    const DeviceInfo *old = m_info;
    m_info = info;
    delete old;
    if (m_config)
        m_config->updateDevTypeInfo(info->type());
}

void Device::sendOpProgess(Device::OpStatus status, QString descr, int done, int size, Error err)
{
    emit opProgress(status, descr, done, size, err);
}

} // namespace Tavrix
