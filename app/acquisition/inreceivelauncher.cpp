/*
 * Runs one receiver thread for each given device that has enabled ADC channels. procStartPrepare()
 * fills the run context's channel list and m_receivers, and procStart() starts each ADC and then
 * its thread. A run ends with procStopRequest(), procStop() and procClear(), in that order.
 * Raising all stop flags before the first join lets the threads wind down side by side. Errors
 * leave as deviceError, either straight from a failed start or after a receiver's finished().
 */
#include "acquisition/inreceivelauncher.h"

#include <QCoreApplication>

#include "acquisition/adcreceiver.h"
#include "acquisition/indatachannelsconfig.h"
#include "acquisition/threadnice.h"
#include "device/devadc.h"
#include "device/devadcconfig.h"
#include "device/device.h"
#include "devices/devicetree.h"
#include "shell/framework/runcontext.h"

namespace TavrixStudio {

InReceiveLauncher::InReceiveLauncher(QObject *parent)
    : ProcessPlugin(QLatin1String(PluginName), false, parent)
{
    registerAdcDataTypes();
    // The receivers hold their devices: release them while the application still runs.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            procStopRequest();
            procStop();
            procClear();
        });
}

InReceiveLauncher::~InReceiveLauncher()
{
    // With no receivers left these steps do nothing, so repeating them after aboutToQuit has no
    // effect.
    procStopRequest();
    procStop();
    procClear();
}

void InReceiveLauncher::procStartPrepare()
{
    QList<QSharedPointer<Tavrix::Device>> devices;
    if (DeviceTree *tree = RunContext::instance()->deviceTree())
        devices = tree->selectedList();
    prepareDevices(devices);
}

void InReceiveLauncher::prepareDevices(const QList<QSharedPointer<Tavrix::Device>> &devices)
{
    InDataChannelsConfig *channels = RunContext::instance()->channelsConfig();
    if (!channels)
        return;
    // Only the channel list starts afresh here; m_receivers is appended to, so procClear() has to
    // come between two runs.
    channels->clear();
    for (const QSharedPointer<Tavrix::Device> &dev : devices) {
        Tavrix::DevAdc *adc = dev ? dev->devAdc() : nullptr;
        const Tavrix::DevAdcConfig *cfg = adc ? adc->adcConfig() : nullptr;
        if (!cfg)
            continue;
        QVector<QSharedPointer<ChannelInfo>> devChannels;
        for (int i = 0; i < cfg->adcEnabledChCnt(); ++i) {
            // i is the position among the enabled channels, which is also the order AdcReceiver
            // splits frames in; adcChNum(i) is the device's own number. If channels 0 and 5 are
            // enabled, i = 1 is named "Channel 6".
            const QString name = tr("Channel ") + QString::number(cfg->adcChNum(i) + 1);
            QSharedPointer<ChannelInfo> ch = channels->add(dev, i, name);
            ch->setRangeMax(cfg->adcChRangeMaxVal(cfg->adcChNum(i)));
            devChannels.append(ch);
        }
        if (devChannels.isEmpty())
            continue;
        // Qt does not move an object that has a parent to another thread, so the receiver gets
        // none and procClear() deletes it.
        auto *receiver = new AdcReceiver(dev, devChannels);
        connect(receiver, &QThread::finished, this, &InReceiveLauncher::onAdcReceiverFinished);
        // Emitted in the receiver's thread as it starts: only a thread can make itself nicer.
        const int nice = m_threadNice;
        connect(
            receiver, &QThread::started, receiver, [nice] { ThreadNice::lowerCurrentThread(nice); },
            Qt::DirectConnection);
        receiver->moveToThread(receiver);
        m_receivers.append(receiver);
    }
}

void InReceiveLauncher::procStart()
{
    auto externalStart = [](AdcReceiver *r) {
        const Tavrix::DevAdcConfig *cfg = r->devAdc() ? r->devAdc()->adcConfig() : nullptr;
        return cfg && cfg->adcExternalStart();
    };
    // Devices waiting for an external start are armed before those that start at once.
    for (AdcReceiver *r : qAsConst(m_receivers))
        if (externalStart(r))
            startAdc(r);
    for (AdcReceiver *r : qAsConst(m_receivers))
        if (!externalStart(r))
            startAdc(r);
}

void InReceiveLauncher::startAdc(AdcReceiver *receiver)
{
    Tavrix::DevAdc *adc = receiver->devAdc();
    if (!adc)
        return;
    const Tavrix::Error err = adc->adcStart();
    // After a failed start the thread is not started and no finished() will follow, so the error
    // is reported here. The other devices still get their start.
    if (!err.isSuccess()) {
        emitError(receiver->device(), err);
        return;
    }
    receiver->start();
}

int InReceiveLauncher::runningDevs() const
{
    int n = 0;
    for (const AdcReceiver *r : m_receivers)
        if (r->isReceiving())
            ++n;
    return n;
}

void InReceiveLauncher::procStopRequest()
{
    for (AdcReceiver *r : qAsConst(m_receivers))
        r->stopRequest();
}

void InReceiveLauncher::procStop()
{
    // A receiver whose thread was never started returns from join() at once. A running one leaves
    // its loop only on a stop request or an error, so procStopRequest() comes first.
    for (AdcReceiver *r : qAsConst(m_receivers))
        r->join();
    for (AdcReceiver *r : qAsConst(m_receivers))
        disconnect(r, &QThread::finished, this, &InReceiveLauncher::onAdcReceiverFinished);
}

void InReceiveLauncher::procClear()
{
    // Destroying a QThread that is still running aborts the program, so procStop() must have
    // joined them all.
    qDeleteAll(m_receivers);
    m_receivers.clear();
}

void InReceiveLauncher::emitError(QSharedPointer<Tavrix::Device> dev, Tavrix::Error err)
{
    emit deviceError(dev, err, tr("Data acquisition error"), tr("Error occured during data acquisition"));
}

void InReceiveLauncher::onAdcReceiverFinished()
{
    // sender() is null once procStop() has disconnected the receiver, so a finished() still queued
    // at that point reports nothing.
    auto *receiver = qobject_cast<AdcReceiver *>(sender());
    if (receiver && !receiver->lastError().isSuccess())
        emitError(receiver->device(), receiver->lastError());
}

} // namespace TavrixStudio
