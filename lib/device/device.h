#pragma once

#include "core/error.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>

#include <atomic>

class QSettings;

namespace Tavrix {

class DeviceConfig;
class DeviceInfo;
class DeviceTypeInfo;
class DevicesResolver;
class DevOutSync;
class DevOutAsyncDac;
class DevOutAsyncDig;
class DevAdc;
class DevInAsyncDig;

// How a device is attached.
enum DeviceInterface : int {
    DeviceInterfaceUnknown = 0,
    DeviceInterfaceUsb = 1,
    DeviceInterfacePci = 2,
    DeviceInterfaceEthernet = 3,
    DeviceInterfaceHovi = 4,
};

// The abstract measuring device, always handled as QSharedPointer<Device>.
// Owns its info (never null) and its configuration (may be null for a device
// without parameters). Concrete devices supply protOpen/protClose/protConfigure;
// this class adds logging and the configuration bookkeeping.
//
// Threads: created, opened, closed and configured in the GUI thread. The
// identity strings and descriptors are read-only after opening and may be read
// from worker threads.
class Device : public QObject
{
    Q_OBJECT

public:
    enum OpStatus {
        OpStatusStarted = 0,
        OpStatusProgress = 1,
        OpStatusFinished = 2,
        OpStatusFailed = 3,
    };
    Q_ENUM(OpStatus)

    // Takes ownership of cfg and info; calls cfg->updateConfig() once.
    Device(DeviceConfig *cfg, const DeviceInfo *info, QObject *parent = nullptr);
    ~Device() override;

    virtual int iface() const { return DeviceInterfaceUnknown; }
    virtual QString location() const { return QString(); }
    // Modification name, then ", serial" when the serial is known.
    virtual QString devStr() const;
    // devStr(), then " (location)" when the location is known.
    virtual QString devStrFull() const;
    // Settings group name of the device: "devStr, ifaceName" with '/' turned into '|'.
    virtual QString devKey() const;
    virtual bool isOpened() const = 0;
    // The device stopped answering while open (unplugged, connection gone).
    // Cleared when it opens again. Any thread.
    bool isLost() const { return m_lost.load(); }
    virtual DevicesResolver *childResolver() { return nullptr; }

    // Capability interfaces; null means "not supported".
    virtual DevOutSync *devOutSync() { return nullptr; }
    virtual DevOutAsyncDac *devOutAsyncDac() { return nullptr; }
    virtual DevOutAsyncDig *devOutAsyncDig() { return nullptr; }
    virtual DevAdc *devAdc() { return nullptr; }
    virtual DevInAsyncDig *devInAsyncDig() { return nullptr; }

    const DeviceTypeInfo *devTypeInfo() const;
    QString name() const;
    QString modificationName() const;
    QString serial() const;
    QString ifaceName() const;
    static QString ifaceName(int iface);

    const DeviceInfo *info() const { return m_info; }
    // The configuration the device last applied successfully (may be null).
    const DeviceConfig *config() const { return m_config; }

signals:
    void opProgress(Tavrix::Device::OpStatus status, QString descr, int done, int size, Tavrix::Error err);
    void devDescrChanged();
    // Emitted in the thread that noticed the change, so listeners in other
    // threads receive it queued.
    void lostChanged(bool lost);

public slots:
    Tavrix::Error open();
    Tavrix::Error close();
    // Applies a clone of cfg, or re-applies the current configuration when cfg
    // is null. On failure the previous configuration stays and is re-applied.
    Tavrix::Error configure(const Tavrix::DeviceConfig *cfg = nullptr);
    // Loads a clone of the configuration from group key and applies it.
    Tavrix::Error loadConfig(QSettings &set, QString key);
    Tavrix::Error saveConfig(QSettings &set, QString key = QString());

protected:
    virtual Error protOpen() = 0;
    virtual Error protClose() = 0;
    virtual Error protConfigure(const DeviceConfig *cfg) = 0;

    // Replaces the info (taking ownership) once the real unit is known and tells
    // the configuration the new type. Ignored for null or the current info.
    void setDevicInfo(const DeviceInfo *info);
    void sendOpProgess(Tavrix::Device::OpStatus status, QString descr, int done, int size, Tavrix::Error err);
    // For concrete devices, from any thread: the device was found lost or back.
    void setLost(bool lost);

    // For concrete devices that hand out mutable parts of their configuration.
    DeviceConfig *configMutable() const { return m_config; }

private:
    DeviceConfig *m_config;
    const DeviceInfo *m_info;
    std::atomic<bool> m_lost{false};
};

} // namespace Tavrix

Q_DECLARE_METATYPE(QSharedPointer<Tavrix::Device>)
