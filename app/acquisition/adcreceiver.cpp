#include "acquisition/adcreceiver.h"

#include <QMetaType>

#include <algorithm>
#include <cmath>
#include <vector>

#include "acquisition/channelinfo.h"
#include "device/devadc.h"
#include "device/devadcconfig.h"
#include "device/device.h"

namespace TavrixStudio {

void registerAdcDataTypes()
{
    static const bool done = [] {
        qRegisterMetaType<AdcDataList>("QList<QSharedPointer<TavrixStudio::AdcReceiver::Data> >");
        qRegisterMetaType<AdcDataList>("QList<QSharedPointer<AdcReceiver::Data> >");
        qRegisterMetaType<AdcDataList>();
        return true;
    }();
    Q_UNUSED(done)
}

AdcReceiver::AdcReceiver(QSharedPointer<Tavrix::Device> dev, QVector<QSharedPointer<ChannelInfo>> channels,
                         QObject *parent)
    : QThread(parent), m_device(std::move(dev)), m_channels(std::move(channels)),
      m_lastError(Tavrix::Error::Success())
{
    registerAdcDataTypes();
    if (m_device)
        m_devAdc = m_device->devAdc();
}

int AdcReceiver::chunkSamples(double dt)
{
    const double n = dt * 1000.0;
    const double c = std::trunc(100.0 / n + 0.5);
    // A rate of 0 or a non-number gives no sensible size: fall back to the minimum.
    if (!(c >= 2.0))
        return 2;
    return c > 1e9 ? 1000000000 : int(c);
}

void AdcReceiver::deinterleave(const double *frames, int k, int m, double *const *out)
{
    // A tile of frames at a time, so that it stays in the cache while every
    // channel takes its column; the whole chunk would be read k times over.
    const int tile = std::max(64, 4096 / k);
    for (int j0 = 0; j0 < m; j0 += tile) {
        const int j1 = std::min(m, j0 + tile);
        for (int i = 0; i < k; ++i) {
            const double *in = frames + size_t(j0) * size_t(k) + size_t(i);
            double *o = out[i];
            for (int j = j0; j < j1; ++j, in += k)
                o[j] = *in;
        }
    }
}

void AdcReceiver::stopRequest()
{
    m_stop = true;
}

Tavrix::Error AdcReceiver::lastError() const
{
    // Pairs with the store at the end of run(): the error is read only after
    // the receiving loop is over.
    m_done.load(std::memory_order_acquire);
    return m_lastError;
}

void AdcReceiver::join()
{
    wait();
    m_done.load(std::memory_order_acquire);
}

void AdcReceiver::run()
{
    // The stop flag is not cleared here: a stop requested between start() and
    // this point must not be lost (a receiver is never restarted).
    m_done = false;
    receive();
    m_done.store(true, std::memory_order_release);
}

void AdcReceiver::receive()
{
    const Tavrix::DevAdcConfig *cfg = m_devAdc ? m_devAdc->adcConfig() : nullptr;
    const int k = m_channels.size();
    if (!cfg || k == 0)
        return;

    const double dt = 1.0 / cfg->adcChFreq();
    const int c = chunkSamples(dt);
    const size_t size = size_t(c) * size_t(k);
    std::vector<double> buffer(size);
    quint64 counter = 0;

    while (m_lastError.isSuccess() && !m_stop) {
        size_t filled = 0;
        while (m_lastError.isSuccess() && !m_stop && filled != size) {
            unsigned received = 0;
            m_lastError = m_devAdc->adcGetData(buffer.data() + filled, unsigned(size - filled), 0, 100,
                                               &received);
            if (m_lastError.isSuccess())
                filled += std::min<size_t>(received, size - filled);
        }
        if (m_lastError.isSuccess() && filled != 0) {
            const int m = int(filled / size_t(k));
            AdcDataList list;
            list.reserve(k);
            std::vector<double *> out(size_t(k), nullptr);
            for (int i = 0; i < k; ++i) {
                QSharedPointer<Data> d(new Data);
                d->firstSample = counter;
                d->dt = dt;
                d->channel = m_channels[i];
                // Zeroing memory the allocator hands back warm costs less
                // than appending sample by sample.
                d->values.resize(m);
                out[size_t(i)] = d->values.data();
                list.append(d);
            }
            deinterleave(buffer.data(), k, m, out.data());
            counter += quint64(m);
            emit dataReceived(list);
        }
    }

    if (m_devAdc->adcIsRunning()) {
        const Tavrix::Error err = m_devAdc->adcStop();
        if (m_lastError.isSuccess())
            m_lastError = err;
    }
}

} // namespace TavrixStudio
