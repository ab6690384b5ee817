/*
 * Lets device code run with no hardware behind it. A test fills a Resolver with Device objects and
 * hands it to a Plugin, and the code under test finds, opens and configures them through the
 * ordinary Tavrix interfaces. The overridden hooks only flip flags, return preset results or note
 * what was asked, and the test reads those notes back. Resolver, Plugin and Device keep plain
 * pointers to the resolvers and browser given to them and delete none of these, so the test must
 * keep them alive.
 */
#pragma once

// A device family of the tests' own for the device tree, the IP address list
// and the network browser model: devices that open or fail on demand with a
// one-value configuration, a resolver whose list the test sets, a browser the
// test drives by emitting its reports, and a plugin counting its actions.

#include "device/device.h"
#include "device/deviceconfig.h"
#include "device/deviceinfo.h"
#include "device/devicenetworkbrowser.h"
#include "device/devicesresolver.h"
#include "device/devicesresolveripaddr.h"
#include "device/devicesvcrecord.h"
#include "device/devicetypeinfo.h"
#include "device/settingsvalue.h"
#include "device/tavrixdevplugin.h"

#include <QHash>
#include <QPair>
#include <QSettings>
#include <QThread>

#include <functional>
#include <map>
#include <memory>

namespace Fake {

class TypeInfo : public Tavrix::DeviceTypeInfo
{
public:
    explicit TypeInfo(const QString &name) : m_name(name) {}
    QString deviceTypeName() const override { return m_name; }
    QString devceModificationName() const override { return m_name + QStringLiteral("-M"); }

    // One shared static descriptor per type name.
    static const TypeInfo *get(const QString &name)
    {
        // The map lives until the program ends, so the descriptor pointers held by Info objects
        // stay valid. Lookups take no lock: call this from one thread at a time.
        static std::map<QString, std::unique_ptr<TypeInfo>> types;
        std::unique_ptr<TypeInfo> &type = types[name];
        if (!type)
            type.reset(new TypeInfo(name));
        return type.get();
    }

private:
    QString m_name;
};

class Info : public Tavrix::DeviceInfo
{
public:
    Info(const Tavrix::DeviceTypeInfo *type, const QString &serial) : DeviceInfo(type, serial) {}
    // The clone shares the type descriptor, which is static, and gets the same serial.
    Tavrix::DeviceInfo *clone() const override { return new Info(type(), serial()); }
};

// A configuration reduced to one integer, which is enough to see whether settings were loaded,
// kept or left at the default of 0.
class Config : public Tavrix::DeviceConfig
{
public:
    // Has to be spelled out, because declaring the copy constructor below removes the implicit
    // default one.
    Config() = default;
    QString configDevTypeName() const override { return QStringLiteral("Fakon"); }
    Tavrix::DeviceConfig *clone() const override { return new Config(*this); }
    int value = 0;

protected:
    // Protected, so that outside code copies a configuration through clone(). A new field must be
    // added here too, or clones would lose it.
    Config(const Config &other) : DeviceConfig(other), value(other.value) {}
    Tavrix::Error protLoadConfig(QSettings &set) override
    {
        // The present value is passed as the fallback for a stored one that cannot be used.
        value = Tavrix::SettingsValue::intOr(set.value(QStringLiteral("Value")), value);
        return Tavrix::Success();
    }
    Tavrix::Error protSaveConfig(QSettings &set) const override
    {
        set.setValue(QStringLiteral("Value"), value);
        return Tavrix::Success();
    }
    Tavrix::Error protUpdateConfig() override { return Tavrix::Success(); }
};

class Device : public Tavrix::Device
{
public:
    Device(const QString &type, const QString &serial, int iface, bool openFails = false)
        : Tavrix::Device(new Config(), new Info(TypeInfo::get(type), serial)), m_openFails(openFails),
          m_iface(iface)
    {
    }
    int iface() const override { return m_iface; }
    QString location() const override { return m_location; }
    bool isOpened() const override { return m_opened; }
    Tavrix::DevicesResolver *childResolver() override { return m_children; }

    // The cast relies on the base holding a Config, which is what the constructor hands to it.
    int value() const { return static_cast<const Config *>(config())->value; }
    void setValue(int v)
    {
        // Takes the public configure() path, since config() gives out the stored configuration as
        // const.
        Config cfg;
        cfg.value = v;
        configure(&cfg);
    }

    bool m_openFails;
    QString m_location;
    Tavrix::DevicesResolver *m_children = nullptr;
    int m_opens = 0;

protected:
    Tavrix::Error protOpen() override
    {
        // Counted before the failure check, so refused attempts are included.
        ++m_opens;
        if (m_openFails)
            return Tavrix::Error(-6, QStringLiteral("not found"), Tavrix::Error::ErrorTypeModuleApi);
        m_opened = true;
        return Tavrix::Success();
    }
    Tavrix::Error protClose() override
    {
        m_opened = false;
        return Tavrix::Success();
    }
    Tavrix::Error protConfigure(const Tavrix::DeviceConfig *) override { return Tavrix::Success(); }

private:
    int m_iface;
    bool m_opened = false;
};

inline QSharedPointer<Tavrix::Device> device(const QString &type, const QString &serial, int iface,
                                             bool openFails = false)
{
    return QSharedPointer<Tavrix::Device>(new Device(type, serial, iface, openFails));
}

// A service announcement with fixed answers, standing for one entry that a network browse would
// report.
class SvcRecord : public Tavrix::DeviceSvcRecord
{
public:
    SvcRecord(const QString &instance, const QString &devName = QStringLiteral("Fako"),
              const QString &serial = QString(), const QString &addr = QString())
        : m_instance(instance), m_devName(devName), m_serial(serial), m_addr(addr)
    {
    }
    QString instanceName() const override { return m_instance; }
    QString deviceName() const override { return m_devName; }
    QString deviceSerial() const override { return m_serial; }
    // Parsed anew at each call; text that is no address gives a null QHostAddress.
    QHostAddress hostAddress() const override { return QHostAddress(m_addr); }
    bool isEqual(Tavrix::DeviceSvcRecord *other) const override
    {
        // The instance name alone decides: a record with the same name but another address or
        // serial is still the same service. A null record equals nothing.
        return other && other->instanceName() == m_instance;
    }

private:
    QString m_instance, m_devName, m_serial, m_addr;
};

inline QSharedPointer<Tavrix::DeviceSvcRecord> svc(const QString &instance,
                                                   const QString &devName = QStringLiteral("Fako"))
{
    return QSharedPointer<Tavrix::DeviceSvcRecord>(new SvcRecord(instance, devName));
}

// Browses nothing by itself: the test emits stateChanged() for it.
class Browser : public Tavrix::DeviceNetworkBrowser
{
public:
    ~Browser() override
    {
        // The stop belongs in this destructor and not only in the base: run() and failAtStart are
        // part of this class, so the thread has to be done with them before this part of the
        // object goes.
        stopRequest();
        stopWiat();
    }
    // Emits in the calling thread, not in the browse thread.
    void report(QSharedPointer<Tavrix::DeviceSvcRecord> rec, Event event) { emit stateChanged(rec, event); }
    // Read once when run() begins, so set it before the browse is started.
    bool failAtStart = false;

protected:
    void run() override
    {
        if (failAtStart) {
            setError(Tavrix::Error(-39, QStringLiteral("browse failed"), Tavrix::Error::ErrorTypeModuleApi),
                     QStringLiteral("Browse failed"));
            return;
        }
        // Idles until asked to stop, looking about every 2 ms.
        while (!stopRequested())
            QThread::msleep(2);
    }
};

// Serves both as the source of devices and as the recorder of address and service requests. Adding
// an address or a record does not change the device list; the test edits devices itself.
class Resolver : public Tavrix::DevicesResolver, public Tavrix::DevicesResolverIpAddr
{
public:
    using DevicesResolver::getDevList;
    // Overriding one overload hides the others of that name in the base, which is why the
    // using-declaration stands above. The returned list shares its Device objects with the member,
    // so successive calls yield the same devices.
    QList<QSharedPointer<Tavrix::Device>> getDevList() override { return devices; }

    Tavrix::Error addIpAddr(QHostAddress addr) override
    {
        calls << QStringLiteral("add ") + addr.toString();
        return Tavrix::Success();
    }
    void remIpAddr(QHostAddress addr) override { calls << QStringLiteral("rem ") + addr.toString(); }
    // Runs lookup (when set) in the lookup's worker thread.
    QSharedPointer<Tavrix::IpAddrLookup> lookupIpAddr(QHostAddress addr) const override
    {
        // Without a lookup function each address counts as answered.
        return QSharedPointer<Tavrix::IpAddrLookup>::create(addr, lookup ? lookup(addr) : Tavrix::Success());
    }
    QStringList ipSupportedDevs() override { return ipNames; }
    Tavrix::DeviceNetworkBrowser *netBrowser() override { return browser; }
    Tavrix::Error addSvcRec(QSharedPointer<Tavrix::DeviceSvcRecord> rec) override
    {
        calls << QStringLiteral("addSvc ") + rec->instanceName();
        return Tavrix::Success();
    }
    void updateSvcRec(QSharedPointer<Tavrix::DeviceSvcRecord> rec) override
    {
        calls << QStringLiteral("updSvc ") + rec->instanceName();
    }
    void remSvcRec(QSharedPointer<Tavrix::DeviceSvcRecord> rec) override
    {
        calls << QStringLiteral("remSvc ") + rec->instanceName();
    }

    QList<QSharedPointer<Tavrix::Device>> devices;
    std::function<Tavrix::Error(QHostAddress)> lookup;
    QStringList ipNames{QStringLiteral("Fako")};
    Tavrix::DeviceNetworkBrowser *browser = nullptr;
    QStringList calls;
};

// Serves the given type names; every action enabled unless listed in disabled.
class Plugin : public TavrixDevPlugin
{
public:
    Plugin(Tavrix::DevicesResolver *resolver, const QStringList &names) : m_resolver(resolver), m_names(names)
    {
    }
    Tavrix::DevicesResolver *resolver() const override { return m_resolver; }
    QStringList devnames() const override { return m_names; }
    void actionExec(ActionTypes type, QSharedPointer<Tavrix::Device> dev, QWidget *parent) const override
    {
        // Noted before the hook runs, so the entry is there even if onExec refreshes the tree. The
        // entry is also a strong reference and keeps the device alive until execs is cleared.
        execs.append({type, dev});
        lastParent = parent;
        if (onExec)
            onExec();
    }
    bool actionEnabled(ActionTypes type, QSharedPointer<Tavrix::Device>) const override
    {
        // Goes by the action type alone; the device asked about makes no difference.
        return !disabled.contains(type);
    }

    QList<ActionTypes> disabled;
    // Mutable, like lastParent, because actionExec() is const in the interface.
    mutable QList<QPair<ActionTypes, QSharedPointer<Tavrix::Device>>> execs;
    mutable QWidget *lastParent = nullptr;
    std::function<void()> onExec;

private:
    Tavrix::DevicesResolver *m_resolver;
    QStringList m_names;
};

} // namespace Fake
