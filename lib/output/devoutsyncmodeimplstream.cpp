#include "output/devoutsyncmodeimplstream.h"

#include "core/stderrors.h"
#include "device/device.h"
#include "device/deviceconfig.h"
#include "output/devoutsyncconfig.h"
#include "output/devoutsyncifacestream.h"
#include "output/devoutsyncstreamthread.h"
#include "output/outramsignalgenerator.h"
#include "output/outsignalfitting.h"

#include <QVector>

namespace Tavrix {

DevOutSyncModeImplStream::DevOutSyncModeImplStream(Device *dev, DevOutSyncIfaceStream *iface)
    : m_device(dev), m_iface(iface)
{
}

DevOutSyncModeImplStream::~DevOutSyncModeImplStream()
{
    if (m_thread) {
        m_thread->requestStop(0);
        m_thread->wait();
        delete m_thread;
    }
}

int DevOutSyncModeImplStream::outSyncMode() const
{
    return OutSyncRamModeStream;
}

Error DevOutSyncModeImplStream::outSyncModeImplSigSet(QSharedPointer<OutRamSignalGenerator> gen)
{
    m_generator = gen;
    const DeviceConfig *cfg = m_device->config();
    const DevOutSyncConfig *outCfg = cfg ? cfg->outSyncConfig() : nullptr;
    OutSignalFitting::fitStream(gen.data(), outCfg ? outCfg->outSyncGenFreq() : 0.0);
    return Success();
}

Error DevOutSyncModeImplStream::outSyncModeImplStartPrepare()
{
    Error err = m_iface->privOutStreamInit();
    if (!err.isSuccess() || !m_generator)
        return err;
    const unsigned int points = m_iface->privOutStreamPreloadPoints();
    QVector<double> dac;
    QVector<unsigned int> dig;
    err = m_generator->genNextData(points, dac, dig);
    if (err.isSuccess() && points > 0)
        err = m_iface->privOutSyncSendData(dac.constData(), unsigned(dac.size()), dig.constData(),
                                           unsigned(dig.size()), 0, 0);
    return err;
}

Error DevOutSyncModeImplStream::outSyncModeImplStart()
{
    if (m_thread) {
        // Left from an earlier run that was never waited for; it stops the
        // device's stream as it ends, so it goes before the new start.
        m_thread->requestStop(0);
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    const Error err = m_iface->privOutStreamStart();
    if (!err.isSuccess())
        return err;
    m_thread = new DevOutSyncStreamThread(m_generator, m_device, m_iface);
    connect(m_thread, &DevOutSyncStreamThread::underflowOccured, this, &DevOutSyncModeImpl::underflowOccured,
            Qt::QueuedConnection);
    connect(m_thread, &DevOutSyncStreamThread::errorOccured, this, &DevOutSyncModeImplStream::onStreamError,
            Qt::QueuedConnection);
    m_thread->start();
    return err;
}

Error DevOutSyncModeImplStream::outSyncModeImplStopRequest(unsigned int tout)
{
    if (m_thread)
        m_thread->requestStop(tout);
    return Success();
}

Error DevOutSyncModeImplStream::outSyncModeImplStopWait()
{
    if (!m_thread)
        return Success();
    m_thread->wait();
    const Error err = m_thread->result();
    delete m_thread;
    m_thread = nullptr;
    return err;
}

void DevOutSyncModeImplStream::onStreamError(Error err)
{
    // The error is the thread's last act, so this wait is short; the thread
    // waits for nothing of this one. Once joined, nothing of the ended stream
    // runs while the device is reconfigured or prepared again.
    if (m_thread && sender() == m_thread) {
        m_thread->wait();
        m_thread->result(); // the acquire that orders the thread's last steps before ours
    }
    emit errorOccured(err);
}

Error DevOutSyncModeImplStream::outSyncModeImplSigUpdate()
{
    return StdErrors::OutGenRunning();
}

} // namespace Tavrix
