#pragma once

#include <QList>
#include <QSharedPointer>
#include <QString>

#include "core/error.h"
#include "shell/framework/processplugin.h"

namespace Tavrix {
class Device;
}

namespace TavrixStudio {

class AdcReceiver;

// Turns the run's device selection into one ADC receiver thread per device.
// Main thread only; the receivers report back through queued finished() signals.
class InReceiveLauncher : public ProcessPlugin
{
    Q_OBJECT
public:
    static constexpr char PluginName[] = "InReceiveLauncher";

    explicit InReceiveLauncher(QObject *parent = nullptr);
    ~InReceiveLauncher() override;

    void procStartPrepare() override;
    void procStart() override;
    void procStopRequest() override;
    void procStop() override;
    void procClear() override;

    // Builds the run's channel list (the run context's) and receivers from the
    // given devices, in order.
    void prepareDevices(const QList<QSharedPointer<Tavrix::Device>> &devices);

    void startAdc(AdcReceiver *receiver);
    int runningDevs() const;
    const QList<AdcReceiver *> &receivers() const { return m_receivers; }
    // How much nicer than the GUI thread the receivers prepared from now on
    // run (see ThreadNice); 0, the default, runs them as nice as it.
    void setThreadNice(int steps) { m_threadNice = steps; }

signals:
    void deviceError(QSharedPointer<Tavrix::Device> dev, Tavrix::Error err, QString caption, QString msg);

private slots:
    void emitError(QSharedPointer<Tavrix::Device> dev, Tavrix::Error err);
    void onAdcReceiverFinished();

private:
    QList<AdcReceiver *> m_receivers;
    int m_threadNice = 0;
};

} // namespace TavrixStudio
