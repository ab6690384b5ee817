#pragma once

#include "core/error.h"
#include "shell/framework/processplugin.h"

#include <QList>
#include <QSharedPointer>

#include <functional>

namespace Tavrix {
class Device;
class DevOutSyncStatusTracker;
} // namespace Tavrix

namespace TavrixStudio {

// Runs synchronous output generation during a run: prepares and starts it on
// every run device with enabled output channels, stops it with the run and
// turns problems reported by the devices' trackers into deviceError and
// deviceGenUnderflow. Keeps no settings of its own (the signals belong to the
// device configurations). GUI thread only; the trackers' signals arrive here
// queued when they come from a stream thread.
class OutSigGenaration : public ProcessPlugin
{
    Q_OBJECT

public:
    // The devices taking part in the next run, in run order.
    using DeviceSource = std::function<QList<QSharedPointer<Tavrix::Device>>()>;

    explicit OutSigGenaration(QObject *parent = nullptr);

    void setDeviceSource(DeviceSource source) { m_deviceSource = std::move(source); }

    void procStartPrepare() override;
    void procStart() override;
    void procStopRequest() override;
    void procStop() override;
    void procClear() override;

    // Prepared devices whose generation is running.
    int runningDevs() const;
    // The prepared device whose output controller owns tracker, or null.
    QSharedPointer<Tavrix::Device> getDev(Tavrix::DevOutSyncStatusTracker *tracker) const;
    const QList<QSharedPointer<Tavrix::Device>> &devices() const { return m_devs; }

signals:
    void deviceError(QSharedPointer<Tavrix::Device> dev, Tavrix::Error err, QString caption, QString msg);
    void deviceGenUnderflow(QSharedPointer<Tavrix::Device> dev);

private slots:
    void onGenError(Tavrix::Error err);
    void onGenUnderflow();

private:
    QList<QSharedPointer<Tavrix::Device>> m_devs;
    QList<QMetaObject::Connection> m_connections;
    DeviceSource m_deviceSource;
};

} // namespace TavrixStudio
