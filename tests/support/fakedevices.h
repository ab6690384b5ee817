#pragma once

// The tests' own device family. A type descriptor with or without ADC and
// outputs, a device whose steps (open, configure, ADC start...) fail on
// demand and that offers the ADC and single-value I/O interfaces when its type
// has them, two configurations (the 32-channel ADC part with one extra stored
// value, or a single stored value), and around them a resolver whose list the
// test sets, a network browser the test drives by emitting its reports, and a
// device plugin counting its actions.

#include "device/devadc.h"
#include "device/devadcstdseq32config.h"
#include "device/device.h"
#include "device/deviceconfig.h"
#include "device/deviceinfo.h"
#include "device/devicenetworkbrowser.h"
#include "device/devicesresolver.h"
#include "device/devicesresolveripaddr.h"
#include "device/devicesvcrecord.h"
#include "device/devicetypeinfo.h"
#include "device/devinasyncdig.h"
#include "device/devoutasyncdac.h"
#include "device/devoutasyncdig.h"
#include "device/settingsvalue.h"
#include "device/tavrixdevplugin.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSettings>
#include <QSharedPointer>
#include <QStringList>
#include <QThread>

#include <functional>
#include <map>
#include <memory>

namespace Fake {

// "Testo" by default: 32 ADC channels with six ranges, two DACs and 16 digital
// lines. Without I/O the type offers neither ADC nor outputs.
class TypeInfo : public Tavrix::DeviceTypeInfo, public Tavrix::DevAdcInfo, public Tavrix::DevOutInfo
{
public:
    explicit TypeInfo(const QString &modName = QStringLiteral("Testo-A"), bool dynamic = false,
                      const QString &typeName = QStringLiteral("Testo"), bool withIo = true)
        : m_typeName(typeName), m_modName(modName), m_dynamic(dynamic), m_withIo(withIo)
    {
        ++s_alive;
    }
    ~TypeInfo() override { --s_alive; }

    QString deviceTypeName() const override { return m_typeName; }
    QString devceModificationName() const override { return m_modName; }
    const Tavrix::DevAdcInfo *adc() const override { return m_withIo ? this : nullptr; }
    const Tavrix::DevOutInfo *out() const override { return m_withIo ? this : nullptr; }
    const Tavrix::DeviceTypeInfo *clone() const override
    {
        return m_dynamic ? new TypeInfo(m_modName, true, m_typeName, m_withIo) : this;
    }
    bool isDynamicAllocated() const override { return m_dynamic; }

    int adcType() const override { return 1; }
    int adcChannelsCnt() const override { return 32; }
    double adcFreqMax() const override { return 2000000.0; }
    bool adcIsChFreqConfigurable() const override { return true; }
    int adcRangesCnt(int) const override { return 6; }
    double adcRangeMaxVal(int range, int) const override
    {
        static const double vals[] = {10, 5, 2, 1, 0.5, 0.2};
        return range >= 0 && range < 6 ? vals[range] : 0;
    }
    double adcRangeMinVal(int range, int unitMode) const override { return -adcRangeMaxVal(range, unitMode); }

    bool outDacSyncSupport() const override { return true; }
    bool outDigSyncSupport() const override { return true; }
    bool outDacAsyncSupport() const override { return true; }
    bool outDigAsyncSupport() const override { return true; }
    bool outDacSyncModeCfgPerCh() const override { return true; }
    bool outSyncRamModeIsConfigurable() const override { return true; }
    bool outSyncChGenModeIsConfigurable() const override { return false; }
    double outSyncGenFreqMax() const override { return 1000000.0; }
    bool outSyncPresetSupport() const override { return true; }
    int outDacChannelsCnt() const override { return 2; }
    int outDigChannelsCnt() const override { return 16; }
    double outDacMaxVal(int) const override { return 5; }
    double outDacMinVal(int) const override { return -5; }

    // The shared "Testo" type with ADC and outputs.
    static TypeInfo *staticInfo()
    {
        static TypeInfo info;
        return &info;
    }

    // One shared type per name without ADC or outputs; its modification is "<name>-M".
    static const TypeInfo *plain(const QString &name)
    {
        static std::map<QString, std::unique_ptr<TypeInfo>> types;
        std::unique_ptr<TypeInfo> &type = types[name];
        if (!type)
            type.reset(new TypeInfo(name + QStringLiteral("-M"), false, name, false));
        return type.get();
    }

    static inline int s_alive = 0;

private:
    QString m_typeName;
    QString m_modName;
    bool m_dynamic;
    bool m_withIo;
};

class Info : public Tavrix::DeviceInfo
{
public:
    Info(const Tavrix::DeviceTypeInfo *type, const QString &serial) : Tavrix::DeviceInfo(type, serial) {}
    Info *clone() const override { return new Info(*this); }
};

// The ADC part plus one stored value of its own ("Extra") and a record of what
// the base asked of it.
class Config : public Tavrix::DeviceConfig, public Tavrix::DevAdcStdSeq32Config
{
public:
    explicit Config(const Tavrix::DevAdcInfo *info = TypeInfo::staticInfo())
        : Tavrix::DevAdcStdSeq32Config(info)
    {
    }
    Config(const Config &other) = default;

    const Tavrix::DevAdcConfig *adcConfig() const override { return this; }
    QString configDevTypeName() const override { return QStringLiteral("Testo"); }
    Config *clone() const override { return new Config(*this); }

    // Rates are achievable in steps of 1 Hz; a channel gets at most its share.
    void adcAdjustFreq(double *adcFreq, double *chFreq) const override
    {
        adjustIn = {*adcFreq, *chFreq};
        *adcFreq = qRound64(*adcFreq);
        *chFreq = qRound64(qMin(*chFreq, *adcFreq / qMax(1, adcEnabledChCnt())));
    }

    mutable QPair<double, double> adjustIn;
    int extra = 7;
    int updates = 0;
    const Tavrix::DevOutInfo *outInfo = nullptr;

protected:
    Tavrix::Error protLoadConfig(QSettings &set) override
    {
        int value = 0;
        if (Tavrix::SettingsValue::toInt(set.value(QStringLiteral("Extra"), 7), &value))
            extra = value;
        else
            reportLoadWarning(QStringLiteral("Invalid extra value"));
        return protAdcLoadConfig(set);
    }
    Tavrix::Error protSaveConfig(QSettings &set) const override
    {
        set.setValue(QStringLiteral("Extra"), extra);
        return protAdcSaveConfig(set);
    }
    Tavrix::Error protUpdateConfig() override
    {
        ++updates;
        return protAdcUpdateConfig();
    }
    void protUpdateOutDevInfo(const Tavrix::DevOutInfo *info) override { outInfo = info; }
};

// A configuration that also claims an output part, to see the descriptor passed on.
class OutConfig : public Config
{
public:
    using Config::Config;
    const Tavrix::DevOutSyncConfig *outSyncConfig() const override
    {
        return reinterpret_cast<const Tavrix::DevOutSyncConfig *>(this);
    }
    OutConfig *clone() const override { return new OutConfig(*this); }
};

// One stored value ("Value") and nothing else, of the configuration type "Fakon".
class ValueConfig : public Tavrix::DeviceConfig
{
public:
    ValueConfig() = default;
    QString configDevTypeName() const override { return QStringLiteral("Fakon"); }
    Tavrix::DeviceConfig *clone() const override { return new ValueConfig(*this); }
    int value = 0;

protected:
    ValueConfig(const ValueConfig &other) : DeviceConfig(other), value(other.value) {}
    Tavrix::Error protLoadConfig(QSettings &set) override
    {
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

// A device of the given type (the shared "Testo" by default). It offers the ADC
// and single-value I/O interfaces only when its type has ADC and outputs. Every
// step is recorded in calls; the steps named in failing fail with code -100 and
// the step's name as message.
class Device : public Tavrix::Device,
               public Tavrix::DevAdc,
               public Tavrix::DevInAsyncDig,
               public Tavrix::DevOutAsyncDac,
               public Tavrix::DevOutAsyncDig
{
    Q_OBJECT
    Q_INTERFACES(Tavrix::DevAdc Tavrix::DevInAsyncDig Tavrix::DevOutAsyncDac Tavrix::DevOutAsyncDig)

public:
    explicit Device(const QString &serial = QString(), int iface = 1, const QString &location = QString(),
                    Tavrix::DeviceConfig *cfg = new Config,
                    const Tavrix::DeviceTypeInfo *type = TypeInfo::staticInfo())
        : Tavrix::Device(cfg, new Info(type, serial)), Tavrix::DevAdc(this, 32), m_iface(iface),
          m_location(location), m_withIo(type->adc() != nullptr)
    {
    }

    int iface() const override { return m_iface; }
    QString location() const override { return m_location; }
    bool isOpened() const override { return m_opened; }
    Tavrix::DevicesResolver *childResolver() override { return m_children; }
    Tavrix::DevAdc *devAdc() override { return m_withIo ? this : nullptr; }
    Tavrix::DevInAsyncDig *devInAsyncDig() override { return m_withIo ? this : nullptr; }
    Tavrix::DevOutAsyncDac *devOutAsyncDac() override { return m_withIo ? this : nullptr; }
    Tavrix::DevOutAsyncDig *devOutAsyncDig() override { return m_withIo ? this : nullptr; }

    Tavrix::Error adcGetData(double *, unsigned, unsigned, unsigned, unsigned *recvdSize) override
    {
        if (recvdSize)
            *recvdSize = 0;
        return Tavrix::Success();
    }
    Tavrix::Error adcEnable() override { return step(QStringLiteral("adcEnable")); }
    Tavrix::Error adcDisable() override { return step(QStringLiteral("adcDisable")); }

    using Tavrix::Device::setDevicInfo;
    using Tavrix::DevAdc::adcSetChStatus;

    void setLocation(const QString &location) { m_location = location; }
    void setChildResolver(Tavrix::DevicesResolver *children) { m_children = children; }
    int opens() const { return int(calls.count(QStringLiteral("open"))); }

    // The stored value of a device with a ValueConfig.
    int value() const { return static_cast<const ValueConfig *>(config())->value; }
    void setValue(int v)
    {
        ValueConfig cfg;
        cfg.value = v;
        configure(&cfg);
    }

    QStringList failing;
    QStringList calls;
    QList<const Tavrix::DeviceConfig *> configured;
    unsigned lastDig = 0, lastMask = 0;
    int lastDacCh = -1;
    double lastDacVal = 0;

protected:
    Tavrix::Error protOpen() override
    {
        const Tavrix::Error err = step(QStringLiteral("open"));
        m_opened = err.isSuccess();
        return err;
    }
    Tavrix::Error protClose() override
    {
        m_opened = false;
        return step(QStringLiteral("close"));
    }
    Tavrix::Error protConfigure(const Tavrix::DeviceConfig *cfg) override
    {
        configured.append(cfg);
        return step(QStringLiteral("configure"));
    }
    Tavrix::Error protAdcStart() override { return step(QStringLiteral("adcStart")); }
    Tavrix::Error protAdcStop() override { return step(QStringLiteral("adcStop")); }
    Tavrix::Error protInAsyncDig(unsigned *value) override
    {
        *value = 0x5;
        return step(QStringLiteral("inDig"));
    }
    Tavrix::Error protOutAsyncDac(int ch, double value) override
    {
        lastDacCh = ch;
        lastDacVal = value;
        return step(QStringLiteral("outDac"));
    }
    Tavrix::Error protOutAsyncDig(unsigned value, unsigned mask) override
    {
        lastDig = value;
        lastMask = mask;
        return step(QStringLiteral("outDig"));
    }

private:
    Tavrix::Error step(const QString &name)
    {
        calls.append(name);
        return failing.contains(name) ? Tavrix::Error(-100, name) : Tavrix::Success();
    }

    int m_iface;
    QString m_location;
    bool m_withIo;
    bool m_opened = false;
    Tavrix::DevicesResolver *m_children = nullptr;
};

// A device of a plain type (no ADC, no outputs) with a ValueConfig, as the
// device tree and the network windows see devices.
inline QSharedPointer<Tavrix::Device> device(const QString &type, const QString &serial, int iface,
                                             bool openFails = false)
{
    auto *dev = new Device(serial, iface, QString(), new ValueConfig, TypeInfo::plain(type));
    if (openFails)
        dev->failing << QStringLiteral("open");
    return QSharedPointer<Tavrix::Device>(dev);
}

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
    QHostAddress hostAddress() const override { return QHostAddress(m_addr); }
    bool isEqual(Tavrix::DeviceSvcRecord *other) const override
    {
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
        stopRequest();
        stopWiat();
    }
    void report(QSharedPointer<Tavrix::DeviceSvcRecord> rec, Event event) { emit stateChanged(rec, event); }
    bool failAtStart = false;

protected:
    void run() override
    {
        if (failAtStart) {
            setError(Tavrix::Error(-39, QStringLiteral("browse failed"), Tavrix::Error::ErrorTypeModuleApi),
                     QStringLiteral("Browse failed"));
            return;
        }
        while (!stopRequested())
            QThread::msleep(2);
    }
};

class Resolver : public Tavrix::DevicesResolver, public Tavrix::DevicesResolverIpAddr
{
public:
    using DevicesResolver::getDevList;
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
        execs.append({type, dev});
        lastParent = parent;
        if (onExec)
            onExec();
    }
    bool actionEnabled(ActionTypes type, QSharedPointer<Tavrix::Device>) const override
    {
        return !disabled.contains(type);
    }

    QList<ActionTypes> disabled;
    mutable QList<QPair<ActionTypes, QSharedPointer<Tavrix::Device>>> execs;
    mutable QWidget *lastParent = nullptr;
    std::function<void()> onExec;

private:
    Tavrix::DevicesResolver *m_resolver;
    QStringList m_names;
};

} // namespace Fake
