#pragma once

// The tests' own device family. A type descriptor with or without ADC and
// outputs, one device that offers the ADC and single-value I/O interfaces when
// its type has them, fails its steps (open, configure, ADC start...) on demand,
// delivers scripted ADC data at once (unpaced) and takes synchronous outputs
// when a test gives it some (fakeoutputs.h), three configurations (the
// 32-channel ADC part with one extra stored value, the ADC part alone with a
// rate and channels, or a single stored value), and around them a resolver
// whose list the test sets, a network browser the test drives by emitting its
// reports, and a device plugin counting its actions.
//
// Threads: everything is set up and read by the test's thread. A device's ADC
// stop, adcGetData() and the afterRead hook run in the acquisition thread while
// it acquires; the test reads framesSent and stopCalls from any thread, and
// the rest once the acquisition has ended.

#include "device/devadc.h"
#include "device/devadcconfig.h"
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
#include <QVector>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <memory>

namespace Fake {

// What a type offers besides its identity.
enum Parts : int {
    NoParts = 0,
    AdcPart = 0x1,
    OutputParts = 0x2, // DAC and digital lines, with the single-value I/O
    AllParts = AdcPart | OutputParts,
};

// "Testo" by default: 32 ADC channels with six ranges, two DACs of ±5 V and 16
// digital lines. The output figures are open for a test to change before a
// device or configuration reads them.
class TypeInfo : public Tavrix::DeviceTypeInfo, public Tavrix::DevAdcInfo, public Tavrix::DevOutInfo
{
public:
    explicit TypeInfo(const QString &modName = QStringLiteral("Testo-A"), bool dynamic = false,
                      const QString &typeName = QStringLiteral("Testo"), int parts = AllParts)
        : m_typeName(typeName), m_modName(modName), m_dynamic(dynamic), m_parts(parts)
    {
        ++s_alive;
    }
    TypeInfo(const TypeInfo &other)
        : Tavrix::DeviceTypeInfo(other), Tavrix::DevAdcInfo(other), Tavrix::DevOutInfo(other),
          dacRange(other.dacRange), dacChannels(other.dacChannels), digChannels(other.digChannels),
          presetSupport(other.presetSupport), dacModeCfgPerCh(other.dacModeCfgPerCh),
          ramModeConfigurable(other.ramModeConfigurable),
          m_typeName(other.m_typeName), m_modName(other.m_modName), m_dynamic(other.m_dynamic),
          m_parts(other.m_parts)
    {
        ++s_alive;
    }
    TypeInfo &operator=(const TypeInfo &) = delete;
    ~TypeInfo() override { --s_alive; }

    QString deviceTypeName() const override { return m_typeName; }
    QString devceModificationName() const override { return m_modName; }
    const Tavrix::DevAdcInfo *adc() const override { return m_parts & AdcPart ? this : nullptr; }
    const Tavrix::DevOutInfo *out() const override { return m_parts & OutputParts ? this : nullptr; }
    const Tavrix::DeviceTypeInfo *clone() const override { return m_dynamic ? new TypeInfo(*this) : this; }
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
    bool outDacSyncModeCfgPerCh() const override { return dacModeCfgPerCh; }
    bool outSyncRamModeIsConfigurable() const override { return ramModeConfigurable; }
    bool outSyncChGenModeIsConfigurable() const override { return false; }
    double outSyncGenFreqMax() const override { return 1000000.0; }
    bool outSyncPresetSupport() const override { return presetSupport; }
    int outDacChannelsCnt() const override { return dacChannels; }
    int outDigChannelsCnt() const override { return digChannels; }
    double outDacMaxVal(int) const override { return dacRange; }
    double outDacMinVal(int) const override { return -dacRange; }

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
            type.reset(new TypeInfo(name + QStringLiteral("-M"), false, name, NoParts));
        return type.get();
    }

    // The shared "FakeAdc" type: the ADC alone.
    static const TypeInfo *adcOnly()
    {
        // Never freed: devices held by the environment outlive static destruction.
        static const TypeInfo *info =
            new TypeInfo(QStringLiteral("FakeAdc"), false, QStringLiteral("FakeAdc"), AdcPart);
        return info;
    }

    // An "OutFake" type of the test's own: outputs alone, two DACs of ±10 V, four
    // digital lines, one RAM mode for all channels.
    static TypeInfo outputsOnly()
    {
        TypeInfo info(QStringLiteral("OutFake"), false, QStringLiteral("OutFake"), OutputParts);
        info.dacRange = 10.0;
        info.digChannels = 4;
        info.dacModeCfgPerCh = false;
        return info;
    }

    double dacRange = 5.0;
    int dacChannels = 2;
    int digChannels = 16;
    bool presetSupport = true;
    bool dacModeCfgPerCh = true;
    bool ramModeConfigurable = true;

    static inline int s_alive = 0;

private:
    QString m_typeName;
    QString m_modName;
    bool m_dynamic;
    int m_parts;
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

// The ADC part alone, of the configuration type "FakeAdc": an ADC rate, the
// enabled channels (all on range 0) and whether the ADC waits for an external start.
class AdcConfig : public Tavrix::DeviceConfig, public Tavrix::DevAdcConfig
{
public:
    AdcConfig(double adcFreq, const QVector<int> &enabledChannels, bool externalStart = false)
        : Tavrix::DevAdcConfig(TypeInfo::adcOnly()), m_freq(adcFreq), m_externalStart(externalStart)
    {
        m_enabled.fill(false, 32);
        for (int ch : enabledChannels)
            m_enabled[ch] = true;
    }
    AdcConfig(const AdcConfig &other) = default;

    const Tavrix::DevAdcConfig *adcConfig() const override { return this; }
    QString configDevTypeName() const override { return QStringLiteral("FakeAdc"); }
    Tavrix::DeviceConfig *clone() const override { return new AdcConfig(*this); }
    double adcFreq() const override { return m_freq; }
    bool adcChEnabled(int ch) const override { return ch >= 0 && ch < m_enabled.size() && m_enabled[ch]; }
    bool adcExternalStart() const override { return m_externalStart; }
    int adcChRangeNum(int) const override { return 0; }

protected:
    Tavrix::Error protLoadConfig(QSettings &) override { return Tavrix::Success(); }
    Tavrix::Error protSaveConfig(QSettings &) const override { return Tavrix::Success(); }
    Tavrix::Error protUpdateConfig() override { return Tavrix::Success(); }

private:
    double m_freq;
    bool m_externalStart;
    QVector<bool> m_enabled;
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

// The value of one enabled channel's per-channel sample n.
using Signal = std::function<double(int enabledIdx, quint64 n)>;

// Sample n of the idx-th enabled channel is n + idx * 1e12.
inline Signal counter()
{
    return [](int idx, quint64 n) { return double(n) + idx * 1e12; };
}

inline Signal sine(double amplitude, double freq, double chFreq)
{
    return [=](int, quint64 n) { return amplitude * std::sin(2.0 * M_PI * freq * double(n) / chFreq); };
}

// A device of the given type (the shared "Testo" by default). It offers the ADC
// when its type has one and the single-value I/O interfaces when its type has
// outputs. Every step is recorded in calls; the steps named in failing fail
// with code -100 and the step's name as message, those in failWith with the
// error given there. Its ADC delivers the frames of adcSignal at once, as many
// as asked for up to framesPerCall.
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
          m_location(location), m_withAdc(type->adc() != nullptr), m_withIo(type->out() != nullptr)
    {
    }

    int iface() const override { return m_iface; }
    QString location() const override { return m_location; }
    bool isOpened() const override { return m_opened; }
    Tavrix::DevicesResolver *childResolver() override { return m_children; }
    Tavrix::DevAdc *devAdc() override { return m_withAdc ? this : nullptr; }
    Tavrix::DevInAsyncDig *devInAsyncDig() override { return m_withIo ? this : nullptr; }
    Tavrix::DevOutAsyncDac *devOutAsyncDac() override { return m_withIo ? this : nullptr; }
    Tavrix::DevOutAsyncDig *devOutAsyncDig() override { return m_withIo ? this : nullptr; }
    Tavrix::DevOutSync *devOutSync() override { return m_syncOutputs.data(); }

    // Set before the acquisition starts: the device keeps its data until it is
    // read, as a recording played back unpaced does.
    bool holdsData = false;
    bool adcHoldsData() const override { return holdsData; }

    Tavrix::Error adcGetData(double *data, unsigned size, unsigned, unsigned tout,
                             unsigned *recvdSize) override;
    Tavrix::Error adcEnable() override { return step(QStringLiteral("adcEnable")); }
    Tavrix::Error adcDisable() override { return step(QStringLiteral("adcDisable")); }

    using Tavrix::DevAdc::adcSetChStatus;
    using Tavrix::Device::configMutable;
    using Tavrix::Device::setDevicInfo;
    using Tavrix::Device::setLost;

    void setLocation(const QString &location) { m_location = location; }
    // As if opened before the test took it over; nothing is recorded.
    void setOpened(bool opened) { m_opened = opened; }
    void setChildResolver(Tavrix::DevicesResolver *children) { m_children = children; }
    // Synchronous outputs (null: none); fakeoutputs.h makes them.
    void setSyncOutputs(const QSharedPointer<Tavrix::DevOutSync> &outputs) { m_syncOutputs = outputs; }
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
    QHash<QString, Tavrix::Error> failWith;
    QStringList calls;
    QList<const Tavrix::DeviceConfig *> configured;
    unsigned lastDig = 0, lastMask = 0;
    int lastDacCh = -1;
    double lastDacVal = 0;

    // The ADC script; set before the acquisition starts.
    Signal adcSignal = counter();
    quint64 framesPerCall = 1000; // most frames one read delivers
    quint64 errorAfterFrames = 0; // fail the read once this many frames went out (0: never)
    quint64 stopAfterFrames = 0;  // deliver nothing more after this many frames (0: never)
    unsigned looseSamples = 0;    // the first read delivers this many samples, not whole frames
    // Called in the starting thread before the ADC start step.
    std::function<void(Device *)> onStart;
    // Called in the acquisition thread after each read with the samples delivered.
    std::function<void(unsigned delivered)> afterRead;

    std::atomic<quint64> framesSent{0};
    std::atomic<int> stopCalls{0};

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
    Tavrix::Error protAdcStart() override
    {
        if (onStart)
            onStart(this);
        return step(QStringLiteral("adcStart"));
    }
    Tavrix::Error protAdcStop() override
    {
        ++stopCalls;
        return step(QStringLiteral("adcStop"));
    }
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
        if (failWith.contains(name))
            return failWith.value(name);
        return failing.contains(name) ? Tavrix::Error(-100, name) : Tavrix::Success();
    }

    int m_iface;
    QString m_location;
    bool m_withAdc;
    bool m_withIo;
    bool m_opened = false;
    Tavrix::DevicesResolver *m_children = nullptr;
    QSharedPointer<Tavrix::DevOutSync> m_syncOutputs;
};

inline Tavrix::Error Device::adcGetData(double *data, unsigned size, unsigned, unsigned tout,
                                        unsigned *recvdSize)
{
    const Tavrix::DevAdcConfig *cfg = adcConfig();
    const int k = cfg ? cfg->adcEnabledChCnt() : 0;
    if (k == 0) {
        if (recvdSize)
            *recvdSize = 0;
        return Tavrix::Success();
    }
    if (looseSamples) {
        const unsigned n = std::min(looseSamples, size);
        for (unsigned i = 0; i < n; ++i)
            data[i] = i;
        looseSamples = 0;
        if (recvdSize)
            *recvdSize = n;
        if (afterRead)
            afterRead(n);
        return Tavrix::Success();
    }
    if (errorAfterFrames && framesSent >= errorAfterFrames)
        return Tavrix::Error(-100, QStringLiteral("Injected receive error"));
    quint64 frames = std::min<quint64>(size / unsigned(k), framesPerCall);
    if (stopAfterFrames)
        frames = std::min<quint64>(frames, stopAfterFrames - std::min(stopAfterFrames, quint64(framesSent)));
    if (errorAfterFrames)
        frames = std::min<quint64>(frames, errorAfterFrames - framesSent);
    if (frames == 0) {
        QThread::msleep(std::min(tout, 5u));
    } else {
        const quint64 first = framesSent;
        for (quint64 f = 0; f < frames; ++f)
            for (int i = 0; i < k; ++i)
                data[f * k + i] = adcSignal(i, first + f);
        framesSent += frames;
    }
    const unsigned delivered = unsigned(frames * unsigned(k));
    if (recvdSize)
        *recvdSize = delivered;
    if (afterRead)
        afterRead(delivered);
    return Tavrix::Success();
}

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

// An open device of the "FakeAdc" type acquiring the given channels at adcFreq.
inline QSharedPointer<Device> adcDevice(const QString &serial, double adcFreq, const QVector<int> &channels,
                                        bool externalStart = false)
{
    auto *dev = new Device(serial, Tavrix::DeviceInterfaceUnknown, QString(),
                           new AdcConfig(adcFreq, channels, externalStart), TypeInfo::adcOnly());
    dev->setOpened(true);
    return QSharedPointer<Device>(dev);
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
