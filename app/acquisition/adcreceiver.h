#pragma once

#include <QList>
#include <QSharedPointer>
#include <QThread>
#include <QVector>

#include <atomic>

#include "core/error.h"

namespace Tavrix {
class Device;
class DevAdc;
} // namespace Tavrix

namespace TavrixStudio {

class ChannelInfo;

// Reads one device's ADC stream in chunks of about 100 ms and publishes them per
// channel. The object lives in its own thread (moveToThread(this)): run() and
// dataReceived belong to that thread; stopRequest() may be called from any thread;
// lastError() is read by the main thread only after the thread has finished.
class AdcReceiver : public QThread
{
    Q_OBJECT
public:
    // One chunk of one channel.
    struct Data
    {
        quint64 firstSample = 0; // per-channel number of the first sample since start
        double dt = 0.0;         // sample interval, s
        QSharedPointer<ChannelInfo> channel;
        QVector<double> values; // volts
    };

    AdcReceiver(QSharedPointer<Tavrix::Device> dev, QVector<QSharedPointer<ChannelInfo>> channels,
                QObject *parent = nullptr);

    QSharedPointer<Tavrix::Device> device() const { return m_device; }
    Tavrix::DevAdc *devAdc() const { return m_devAdc; }
    Tavrix::Error lastError() const;
    // QThread::wait() plus the acquire that makes the loop's last writes visible
    // to the joining thread (the join inside QtCore is invisible to sanitizers).
    void join();
    // True from start() until run() has returned; unlike isRunning() it is already
    // false when the queued finished() reaches the main thread.
    bool isReceiving() const { return isRunning() && !m_done; }
    // True once stopRequest() was called; any thread.
    bool isStopRequested() const { return m_stop.load(); }

    // Samples per channel in one chunk at the given per-channel interval (s).
    static int chunkSamples(double dt);
    // Splits m frames of k interleaved samples into the k arrays of out.
    static void deinterleave(const double *frames, int k, int m, double *const *out);

public slots:
    void stopRequest();

signals:
    void dataReceived(QList<QSharedPointer<TavrixStudio::AdcReceiver::Data>> dataList);

protected:
    void run() override;

private:
    void receive();

    QSharedPointer<Tavrix::Device> m_device;
    Tavrix::DevAdc *m_devAdc = nullptr;
    QVector<QSharedPointer<ChannelInfo>> m_channels;
    Tavrix::Error m_lastError;
    std::atomic_bool m_stop{false};
    std::atomic_bool m_done{false};
};

using AdcDataList = QList<QSharedPointer<AdcReceiver::Data>>;

// Registers the chunk list for queued connections; safe to call repeatedly.
void registerAdcDataTypes();

} // namespace TavrixStudio

Q_DECLARE_METATYPE(TavrixStudio::AdcDataList)
