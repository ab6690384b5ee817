/*
 * Takes the run's devices through synchronous output in step with the run: the prepare stage picks
 * them, the start stage connects their trackers and starts them, and two stop stages end
 * generation. All stages work on m_devs, which procStartPrepare rebuilds and procClear empties, so
 * a device left out during preparation is ignored until the next run. Tracker signals carry no
 * device, so the slots find it from the sender through getDev.
 */
#include "output/outsiggenaration.h"

#include "device/device.h"
#include "output/devoutsync.h"
#include "output/devoutsyncstatustracker.h"

#include <QThread>

namespace TavrixStudio {

OutSigGenaration::OutSigGenaration(QObject *parent)
    : ProcessPlugin(QStringLiteral("OutSigGenaration"), false, parent)
{
}

void OutSigGenaration::procStartPrepare()
{
    m_devs.clear();
    // Calling an empty std::function would throw, so an unset source counts as no devices.
    const QList<QSharedPointer<Tavrix::Device>> devs = m_deviceSource ? m_deviceSource()
                                                                       : QList<QSharedPointer<Tavrix::Device>>();
    for (const QSharedPointer<Tavrix::Device> &dev : devs) {
        Tavrix::DevOutSync *out = dev->devOutSync();
        // Devices without an output controller are dropped here, which is why the later stages use
        // devOutSync() without a null check.
        if (!out || !out->outSyncHasEnabledChannels())
            continue;
        // A failure costs only the device concerned: if the second of three fails, m_devs holds
        // the first and the third.
        const Tavrix::Error err = out->outSyncGenPrepare();
        if (err.isSuccess())
            m_devs.append(dev);
        else
            emit deviceError(dev, err, tr("Data setup error"), tr("Error occured during output generation initialization"));
    }
    // The preset outputs settle before the run starts the devices.
    QThread::msleep(500);
}

void OutSigGenaration::procStart()
{
    for (const QSharedPointer<Tavrix::Device> &dev : qAsConst(m_devs)) {
        Tavrix::DevOutSync *out = dev->devOutSync();
        Tavrix::DevOutSyncStatusTracker *tracker = out->outSyncStatusTracker();
        // Connected before outSyncGenStart, so that a problem signalled during the start is
        // already heard.
        m_connections.append(connect(tracker, &Tavrix::DevOutSyncStatusTracker::errorOccured, this,
                                     &OutSigGenaration::onGenError));
        m_connections.append(connect(tracker, &Tavrix::DevOutSyncStatusTracker::underflowOccured, this,
                                     &OutSigGenaration::onGenUnderflow));
        // A device that fails to start stays in m_devs and so still gets the stop request and the
        // stop.
        const Tavrix::Error err = out->outSyncGenStart();
        if (!err.isSuccess())
            emit deviceError(dev, err, tr("Data generation error"), tr("Error occured during output generation start"));
    }
}

void OutSigGenaration::procStopRequest()
{
    for (const QSharedPointer<Tavrix::Device> &dev : qAsConst(m_devs))
        dev->devOutSync()->outSyncGenStopRequest(30000);
    // Problems that come after the stop request are not reported.
    for (const QMetaObject::Connection &c : qAsConst(m_connections))
        disconnect(c);
    m_connections.clear();
}

void OutSigGenaration::procStop()
{
    // The list is kept after the stop, so runningDevs and getDev still cover these devices until
    // procClear.
    for (const QSharedPointer<Tavrix::Device> &dev : qAsConst(m_devs))
        dev->devOutSync()->outSyncGenStop();
}

void OutSigGenaration::procClear()
{
    m_devs.clear();
}

int OutSigGenaration::runningDevs() const
{
    int n = 0;
    for (const QSharedPointer<Tavrix::Device> &dev : m_devs) {
        if (dev->devOutSync()->outSyncGenRunning())
            ++n;
    }
    return n;
}

QSharedPointer<Tavrix::Device> OutSigGenaration::getDev(Tavrix::DevOutSyncStatusTracker *tracker) const
{
    for (const QSharedPointer<Tavrix::Device> &dev : m_devs) {
        // Matched by address; the null test keeps a failed cast of the sender from matching a
        // device whose tracker is null.
        if (tracker && dev->devOutSync()->outSyncStatusTracker() == tracker)
            return dev;
    }
    return {};
}

void OutSigGenaration::onGenError(Tavrix::Error err)
{
    const QSharedPointer<Tavrix::Device> dev = getDev(qobject_cast<Tavrix::DevOutSyncStatusTracker *>(sender()));
    if (dev)
        emit deviceError(dev, err, tr("Data generation error"), tr("Error occured during data generation"));
}

void OutSigGenaration::onGenUnderflow()
{
    const QSharedPointer<Tavrix::Device> dev = getDev(qobject_cast<Tavrix::DevOutSyncStatusTracker *>(sender()));
    if (dev)
        emit deviceGenUnderflow(dev);
}

} // namespace TavrixStudio
