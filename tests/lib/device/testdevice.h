/*
 * Stands in for real hardware without doing any input or output. The type descriptor feeds the
 * configuration and the device info, and the device hands both to its base class. Module steps go
 * through one function that logs the step name and decides whether it fails, so a test sets the
 * failing names, calls the base class and then reads back the recorded calls and arguments. The
 * log spy gathers what was reported meanwhile.
 */
#pragma once

// A small device family of the tests' own: a type descriptor with ADC and
// outputs, an info, a configuration made of the 32-channel ADC part and one
// extra stored value, and a device whose module steps can be told to fail.

#include "core/log.h"
#include "device/devadc.h"
#include "device/devadcstdseq32config.h"
#include "device/device.h"
#include "device/deviceconfig.h"
#include "device/deviceinfo.h"
#include "device/devicetypeinfo.h"
#include "device/devinasyncdig.h"
#include "device/devoutasyncdac.h"
#include "device/devoutasyncdig.h"
#include "device/settingsvalue.h"

#include <QList>
#include <QPair>
#include <QSettings>
#include <QSharedPointer>
#include <QStringList>

namespace TestDev {

// One object serves as type, ADC and output descriptor at once, so adc() and out() return the
// object itself and stay valid exactly as long as it does.
class TypeInfo : public Tavrix::DeviceTypeInfo, public Tavrix::DevAdcInfo, public Tavrix::DevOutInfo
{
public:
    explicit TypeInfo(const QString &modName = QStringLiteral("Testo-A"), bool dynamic = false,
                      const QString &typeName = QStringLiteral("Testo"))
        : m_typeName(typeName), m_modName(modName), m_dynamic(dynamic)
    {
        // Clones are made through this constructor too, so the counter includes them. The shared
        // static instance also counts once it exists, so compare differences rather than absolute
        // values.
        ++s_alive;
    }
    ~TypeInfo() override { --s_alive; }

    QString deviceTypeName() const override { return m_typeName; }
    QString devceModificationName() const override { return m_modName; }
    const Tavrix::DevAdcInfo *adc() const override { return this; }
    const Tavrix::DevOutInfo *out() const override { return this; }
    // A dynamic descriptor yields a new object that must be deleted in the end; a static one
    // returns itself and must not be. isDynamicAllocated() tells the two apart.
    const Tavrix::DeviceTypeInfo *clone() const override
    {
        return m_dynamic ? new TypeInfo(m_modName, true, m_typeName) : this;
    }
    bool isDynamicAllocated() const override { return m_dynamic; }

    int adcType() const override { return 1; }
    int adcChannelsCnt() const override { return 32; }
    double adcFreqMax() const override { return 2000000.0; }
    bool adcIsChFreqConfigurable() const override { return true; }
    int adcRangesCnt(int) const override { return 6; }
    // Range 3 gives 1 here and -1 as the minimum, which mirrors this value. An index outside 0 to
    // 5 gives 0 instead of reading past the table.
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

    // Created on the first call and kept until the program ends, so default-built configurations
    // and devices can point to it without owning it.
    static TypeInfo *staticInfo()
    {
        static TypeInfo info;
        return &info;
    }

    static inline int s_alive = 0;

private:
    QString m_typeName;
    QString m_modName;
    bool m_dynamic;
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
        // The request is noted before it is changed. The ADC rate is rounded first because the
        // channel's share is taken from the result: 1000.4 and 600 with four enabled channels
        // become 1000 and 250. The lower bound of 1 avoids dividing by zero when no channel is
        // enabled.
        adjustIn = {*adcFreq, *chFreq};
        *adcFreq = qRound64(*adcFreq);
        *chFreq = qRound64(qMin(*chFreq, *adcFreq / qMax(1, adcEnabledChCnt())));
    }

    // Mutable because the adjusting function that fills it is const.
    mutable QPair<double, double> adjustIn;
    int extra = 7;
    int updates = 0;
    const Tavrix::DevOutInfo *outInfo = nullptr;

protected:
    // A missing key reads as 7 and gives no warning. An unusable value keeps the current extra,
    // reports a warning and still lets the ADC part load, so only that part decides the returned
    // error.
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
    // Keeps just the pointer, so a test can check which descriptor was passed on.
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
    // Needed although nothing is added: the inherited clone() would build a plain Config and lose
    // the output part.
    OutConfig *clone() const override { return new OutConfig(*this); }
};

class Device : public Tavrix::Device,
               public Tavrix::DevAdc,
               public Tavrix::DevInAsyncDig,
               public Tavrix::DevOutAsyncDac,
               public Tavrix::DevOutAsyncDig
{
    Q_OBJECT
    Q_INTERFACES(Tavrix::DevAdc Tavrix::DevInAsyncDig Tavrix::DevOutAsyncDac Tavrix::DevOutAsyncDig)

public:
    // The default argument is evaluated on each call, so every device gets a configuration of its
    // own. The 32 channels given to the ADC part match the descriptor's count.
    explicit Device(const QString &serial = QString(), int iface = 1, const QString &location = QString(),
                    Tavrix::DeviceConfig *cfg = new Config)
        : Tavrix::Device(cfg, new Info(TypeInfo::staticInfo(), serial)), Tavrix::DevAdc(this, 32),
          m_iface(iface), m_location(location)
    {
    }

    int iface() const override { return m_iface; }
    QString location() const override { return m_location; }
    bool isOpened() const override { return m_opened; }
    Tavrix::DevAdc *devAdc() override { return this; }
    Tavrix::DevInAsyncDig *devInAsyncDig() override { return this; }
    Tavrix::DevOutAsyncDac *devOutAsyncDac() override { return this; }
    Tavrix::DevOutAsyncDig *devOutAsyncDig() override { return this; }

    // Reports success with no data; the size pointer may be null.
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

    // Steps named here fail with code -100 and the step's name as message.
    QStringList failing;
    // Step names in call order, including those that failed.
    QStringList calls;
    // Holds plain pointers for identity checks; they are usable only while the configurations
    // exist.
    QList<const Tavrix::DeviceConfig *> configured;
    unsigned lastDig = 0, lastMask = 0;
    // Stays -1 until the first DAC output, so channel 0 can be told from no call.
    int lastDacCh = -1;
    double lastDacVal = 0;

protected:
    // The device counts as open only if the step succeeded.
    Tavrix::Error protOpen() override
    {
        const Tavrix::Error err = step(QStringLiteral("open"));
        m_opened = err.isSuccess();
        return err;
    }
    // The flag is cleared first, so the device counts as closed even when the "close" step is told
    // to fail.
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
    // Delivers a fixed pattern with bits 0 and 2 set, also when the step fails.
    Tavrix::Error protInAsyncDig(unsigned *value) override
    {
        *value = 0x5;
        return step(QStringLiteral("inDig"));
    }
    // Arguments are stored before the step runs, so they can be checked after a failure too.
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
    // The name is logged before the outcome is decided. With "adcStart" in the failing list, each
    // start returns code -100 and the message "adcStart" until the name is removed.
    Tavrix::Error step(const QString &name)
    {
        calls.append(name);
        return failing.contains(name) ? Tavrix::Error(-100, name) : Tavrix::Success();
    }

    int m_iface;
    QString m_location;
    bool m_opened = false;
};

// Collects the log's records while it lives.
class LogSpy : public QObject
{
    Q_OBJECT

public:
    // The direct connection stores each record before the report call returns, so no event loop is
    // needed. The list has no lock, so reports should come from one thread at a time.
    LogSpy()
    {
        connect(Tavrix::Log::instance(), &Tavrix::Log::message, this,
                [this](QSharedPointer<Tavrix::LogMessage> msg) { records.append(msg); }, Qt::DirectConnection);
    }
    // Takes only records of exactly this level, not more severe ones, in the order they arrived.
    QStringList texts(Tavrix::LogLevel::Number level) const
    {
        QStringList out;
        for (const auto &r : records) {
            if (r->level().number() == level)
                out.append(r->msg());
        }
        return out;
    }
    QList<QSharedPointer<Tavrix::LogMessage>> records;
};

} // namespace TestDev
