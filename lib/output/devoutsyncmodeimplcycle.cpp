/*
 * Fits the signals to a common cycle, loads that cycle into the device piece by piece and then
 * forwards start and stop to the device's cycle hooks. Signal set-up must succeed first, because
 * it stores the generator and the cycle length that loading relies on. Loading, start and stop
 * wait log their outcome and also return it to the caller.
 */
#include "output/devoutsyncmodeimplcycle.h"

#include "core/log.h"
#include "device/device.h"
#include "device/deviceconfig.h"
#include "output/devoutsyncconfig.h"
#include "output/devoutsyncifacecycle.h"
#include "output/outramsignalgenerator.h"
#include "output/outsignalfitting.h"

#include <QCoreApplication>
#include <QVector>

#include <algorithm>

namespace Tavrix {

namespace {

// The context must equal the one in the QT_TRANSLATE_NOOP marks below, otherwise the lookup finds
// no translation and the source text is shown.
QString deviceText(const char *text)
{
    return QCoreApplication::translate("Tavrix::Device", text);
}

} // namespace

// Both pointers are kept without ownership and used unchecked, so they must be valid for as long
// as the mode is used.
DevOutSyncModeImplCycle::DevOutSyncModeImplCycle(Device *dev, DevOutSyncIfaceCycle *iface)
    : m_device(dev), m_iface(iface)
{
}

int DevOutSyncModeImplCycle::outSyncMode() const
{
    return OutSyncRamModeCycle;
}

Error DevOutSyncModeImplCycle::outCalcCycleSigsParams(OutRamSignalGenerator *gen, double genFreq,
                                                      unsigned int maxSize, size_t *points)
{
    // Leaves m_generator and m_points alone; only outSyncModeImplSigSet() stores a result for
    // loading.
    return OutSignalFitting::fitCycle(gen, genFreq, maxSize, points, m_freqTolerance);
}

Error DevOutSyncModeImplCycle::outSyncModeImplSigSet(QSharedPointer<OutRamSignalGenerator> gen)
{
    const unsigned int maxSize = m_iface->outCycleGenMaxSize(gen.data());
    const DeviceConfig *cfg = m_device->config();
    // Without a configuration the frequency is passed as 0, and the fitting decides what to return
    // for it.
    const DevOutSyncConfig *outCfg = cfg ? cfg->outSyncConfig() : nullptr;
    const double genFreq = outCfg ? outCfg->outSyncGenFreq() : 0.0;
    size_t points = 0;
    const Error err = outCalcCycleSigsParams(gen.data(), genFreq, maxSize, &points);
    // Generator and length are replaced together and only on success, so loadCycle() never
    // combines a new generator with an old length.
    if (err.isSuccess()) {
        m_generator = gen;
        m_points = points;
    }
    return err;
}

Error DevOutSyncModeImplCycle::loadCycle()
{
    // Before any successful signal set-up there is nothing to load, and the device is not called.
    if (!m_generator)
        return Success();
    // The device is told the full cycle length here, not the piece size, since the pieces that
    // follow carry no total.
    Error err = m_iface->privOutCycleLoadStart(m_generator.data(), m_points);
    if (err.isSuccess()) {
        // The signals keep their position between pieces, so the pieces join
        // into exactly the cycle one request would give.
        QVector<double> dac;
        QVector<unsigned int> dig;
        // A cycle of 2,500,000 points goes out as 1,048,576, 1,048,576 and 402,848 points. The
        // first error ends the loop, and the flush and finish steps below are then skipped too.
        for (size_t done = 0; err.isSuccess() && done < m_points;) {
            const size_t n = std::min(LoadPiecePoints, m_points - done);
            err = m_generator->genNextData(n, dac, dig);
            if (err.isSuccess())
                err = m_iface->privOutSyncSendData(dac.constData(), unsigned(dac.size()), dig.constData(),
                                                   unsigned(dig.size()), 0, 0);
            done += n;
        }
    }
    // Flushing comes before the finish call, which tells the device that the whole cycle has been
    // sent.
    if (err.isSuccess())
        err = m_iface->privOutSyncFlushData(0);
    if (err.isSuccess())
        err = m_iface->privOutCycleLoadFinish();
    return err;
}

Error DevOutSyncModeImplCycle::outSyncModeImplStartPrepare()
{
    const Error err = loadCycle();
    if (err.isSuccess())
        Log::instance()->detail(deviceText(QT_TRANSLATE_NOOP(
                                    "Tavrix::Device", "Output cycle generation setup done successfully")),
                                m_device);
    else
        Log::instance()->error(
            deviceText(QT_TRANSLATE_NOOP("Tavrix::Device", "Output cycle generation setup error")), err,
            m_device);
    return err;
}

Error DevOutSyncModeImplCycle::outSyncModeImplStart()
{
    const Error err = m_iface->privOutCycleGenStart();
    if (err.isSuccess())
        Log::instance()->detail(
            deviceText(QT_TRANSLATE_NOOP("Tavrix::Device", "Output cycle generation started successfully")),
            m_device);
    else
        Log::instance()->error(
            deviceText(QT_TRANSLATE_NOOP("Tavrix::Device", "Output cycle generation start error")), err,
            m_device);
    return err;
}

Error DevOutSyncModeImplCycle::outSyncModeImplStopRequest(unsigned int tout)
{
    // Only passes the request on; the outcome is logged by outSyncModeImplStopWait().
    return m_iface->privOutCycleGenStopRequest(tout);
}

Error DevOutSyncModeImplCycle::outSyncModeImplStopWait()
{
    // The generator and cycle length are kept after the stop, so the same cycle can be loaded
    // again without a new signal set-up.
    const Error err = m_iface->privOutCycleGenStop();
    if (err.isSuccess())
        Log::instance()->detail(
            deviceText(QT_TRANSLATE_NOOP("Tavrix::Device", "Output cycle generation stopped successfully")),
            m_device);
    else
        Log::instance()->error(
            deviceText(QT_TRANSLATE_NOOP("Tavrix::Device", "Output cycle generation stop error")), err,
            m_device);
    return err;
}

Error DevOutSyncModeImplCycle::outSyncModeImplSigUpdate()
{
    // Repeats the load without fitting again, so the cycle length stays the one from the last
    // signal set-up.
    return outSyncModeImplStartPrepare();
}

} // namespace Tavrix
