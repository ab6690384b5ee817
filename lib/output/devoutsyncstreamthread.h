#pragma once

#include "core/error.h"

#include <QSharedPointer>
#include <QThread>

#include <atomic>

namespace Tavrix {

class Device;
class DevOutSyncIfaceStream;
class OutRamSignalGenerator;

// Keeps a device's output buffer filled while streamed output runs: computes
// one second of points per block and sends it, until a stop is requested or a
// step fails, then stops the device's output stream. A block the device
// refuses as busy is dropped without error; buffer underflow is reported
// after every block the device took. The error that ends the stream is
// emitted; it is logged here unless it is a send error, which the device has
// logged already.
//
// Threads: constructed, started, asked to stop and waited for by the
// controlling (GUI) thread; run() steps the generator and calls the device's
// send and stop hooks in its own thread. The signals are emitted from that
// thread. result() is valid once the thread has finished.
class DevOutSyncStreamThread : public QThread
{
    Q_OBJECT

public:
    // The generation frequency is taken from the device's configuration here,
    // in the controlling thread: it does not change while generation runs.
    DevOutSyncStreamThread(QSharedPointer<OutRamSignalGenerator> gen, Device *dev,
                           DevOutSyncIfaceStream *hooks);

    // Ends the loop after the current step; the device's output stream is
    // then stopped with tout ms. Does not wait. Any thread.
    void requestStop(unsigned int tout);
    bool stopRequested() const { return m_stopReq.load(); }
    unsigned int stopTout() const { return m_stopTout.load(); }
    // Points per channel in one block: one second of output.
    size_t blockPoints() const { return m_blockPoints; }
    // How the thread ended: the first error of sending or stopping, else
    // success. The acquire pairs with run()'s release after its last store.
    Error result() const
    {
        m_resultStored.load(std::memory_order_acquire);
        return m_result;
    }

signals:
    void underflowOccured();
    void errorOccured(Tavrix::Error err);

protected:
    void run() override;

private:
    std::atomic<bool> m_stopReq{false};
    std::atomic<unsigned int> m_stopTout{30000};
    Error m_result;
    std::atomic<bool> m_resultStored{false};
    DevOutSyncIfaceStream *m_hooks;
    Device *m_device;
    QSharedPointer<OutRamSignalGenerator> m_generator;
    size_t m_blockPoints;
};

} // namespace Tavrix
