#include "output/devoutsyncstreamthread.h"

#include "core/log.h"
#include "core/stderrors.h"
#include "device/device.h"
#include "device/deviceconfig.h"
#include "output/devoutsyncconfig.h"
#include "output/devoutsyncifacestream.h"
#include "output/outramsignalgenerator.h"

#include <QVector>

#include <cmath>

namespace Tavrix {

namespace {

constexpr double BlockMs = 1000.0;

size_t blockPointsFor(const Device *dev)
{
    const DeviceConfig *cfg = dev ? dev->config() : nullptr;
    const DevOutSyncConfig *outCfg = cfg ? cfg->outSyncConfig() : nullptr;
    const double points = outCfg ? outCfg->outSyncGenFreq() * BlockMs / 1000.0 : 0.0;
    // At least one point, so that a loop step always moves the signals on.
    if (!(points >= 1.0))
        return 1;
    return points < 1e9 ? size_t(points) : size_t(1e9);
}

} // namespace

DevOutSyncStreamThread::DevOutSyncStreamThread(QSharedPointer<OutRamSignalGenerator> gen, Device *dev,
                                               DevOutSyncIfaceStream *hooks)
    : m_result(Error::Success()), m_hooks(hooks), m_device(dev), m_generator(std::move(gen)),
      m_blockPoints(blockPointsFor(dev))
{
    qRegisterMetaType<Tavrix::Error>("Tavrix::Error");
}

void DevOutSyncStreamThread::requestStop(unsigned int tout)
{
    m_stopTout.store(tout);
    m_stopReq.store(true);
}

void DevOutSyncStreamThread::run()
{
    Error result = Error::Success();
    // The device logs a failed send itself: it is not logged here again.
    bool sendFailed = false;
    QVector<double> dac;
    QVector<unsigned int> dig;
    while (m_generator && result.isSuccess() && !m_stopReq.load()) {
        result = m_generator->genNextData(m_blockPoints, dac, dig);
        if (!result.isSuccess() || m_stopReq.load())
            break;
        result = m_hooks->privOutSyncSendData(dac.constData(), unsigned(dac.size()), dig.constData(),
                                              unsigned(dig.size()), 0, 0);
        if (result == StdErrors::DataSendInProgress()) {
            // The device still held the previous block: this one is dropped.
            result = Error::Success();
        } else if (!result.isSuccess()) {
            sendFailed = true;
        } else if (m_hooks->privOutSyncUnderflowOccured()) {
            emit underflowOccured();
        }
    }

    const Error loopResult = result;
    const Error stopResult = m_hooks->privOutStreamStop(m_stopTout.load());
    if (result.isSuccess())
        result = stopResult;
    m_result = result;
    m_resultStored.store(true, std::memory_order_release);

    // One entry per fault: a stop failure is logged unless it repeats the
    // error that ended the loop.
    if (!loopResult.isSuccess() && !sendFailed)
        Log::instance()->error(tr("Output data stream stop error"), loopResult, m_device);
    if (!stopResult.isSuccess() && stopResult != loopResult)
        Log::instance()->error(tr("Output data stream stop error"), stopResult, m_device);
    if (!result.isSuccess())
        emit errorOccured(result);
    else
        Log::instance()->detail(tr("Output data stream stopped successfully"), m_device);
}

} // namespace Tavrix
