#pragma once

#include "output/devoutsyncmodeimpl.h"

namespace Tavrix {

class Device;
class DevOutSyncIfaceStream;
class DevOutSyncStreamThread;

// Streamed output: the preload is sent before the start, then a stream thread
// computes and sends one second of points after another until generation
// stops. Errors and underflows of the running stream arrive through the
// mode's signals (queued from the stream thread); a stream thread that ended
// on an error has been joined by the time the mode reports it.
//
// Threads: the operations are called from the GUI thread; the stream thread
// of a run calls the device's send and stop hooks.
class DevOutSyncModeImplStream : public DevOutSyncModeImpl
{
    Q_OBJECT

public:
    DevOutSyncModeImplStream(Device *dev, DevOutSyncIfaceStream *iface);
    // Stops and joins a stream thread that still runs.
    ~DevOutSyncModeImplStream() override;

    int outSyncMode() const override;
    // Keeps the generator and applies the streamed fitting.
    Error outSyncModeImplSigSet(QSharedPointer<OutRamSignalGenerator> gen) override;
    // Initialises the device's stream and sends the preload.
    Error outSyncModeImplStartPrepare() override;
    // Starts the device's stream and the stream thread.
    Error outSyncModeImplStart() override;
    // Asks the stream thread to stop; does not wait.
    Error outSyncModeImplStopRequest(unsigned int tout) override;
    // Waits for the stream thread and returns how it ended.
    Error outSyncModeImplStopWait() override;
    // Refused: the signals of a running stream are not replaced.
    Error outSyncModeImplSigUpdate() override;

    // The stream thread of the current run, or null.
    DevOutSyncStreamThread *streamThread() const { return m_thread; }

private slots:
    // GUI thread: joins the stream thread that reported the error, then passes it on.
    void onStreamError(Tavrix::Error err);

private:
    Device *m_device;
    DevOutSyncIfaceStream *m_iface;
    DevOutSyncStreamThread *m_thread = nullptr;
    QSharedPointer<OutRamSignalGenerator> m_generator;
};

} // namespace Tavrix
