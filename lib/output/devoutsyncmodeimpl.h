#pragma once

#include "core/error.h"

#include <QObject>
#include <QSharedPointer>

namespace Tavrix {

class OutRamSignalGenerator;

// One way of running synchronous output (cyclic or streamed), registered by a
// device with its DevOutSync and driven by it in the order set-up, start
// preparation, start, stop request, stop wait.
//
// Threads: the operations are called from the GUI thread; the signals may be
// emitted from a worker thread of the mode (they reach the controller's
// tracker through queued connections then). errorOccured means that
// generation has ended on that error; the stop wait still follows.
class DevOutSyncModeImpl : public QObject
{
    Q_OBJECT

public:
    explicit DevOutSyncModeImpl(QObject *parent = nullptr) : QObject(parent) {}

    // The OutSyncRamMode this implementation serves.
    virtual int outSyncMode() const = 0;
    // Accepts the generator and fits the signals' real frequencies.
    virtual Error outSyncModeImplSigSet(QSharedPointer<OutRamSignalGenerator> gen) = 0;
    // Everything before the start command (loading, preloading).
    virtual Error outSyncModeImplStartPrepare() = 0;
    virtual Error outSyncModeImplStart() = 0;
    // Asks generation to stop within tout ms; does not wait.
    virtual Error outSyncModeImplStopRequest(unsigned int tout) = 0;
    // Waits until generation has stopped and releases what the run used.
    virtual Error outSyncModeImplStopWait() = 0;
    // Takes over changed signals while generation runs.
    virtual Error outSyncModeImplSigUpdate() = 0;

signals:
    void underflowOccured();
    void errorOccured(Tavrix::Error err);
};

} // namespace Tavrix
