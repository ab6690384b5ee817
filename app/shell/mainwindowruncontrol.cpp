// Run control of the main window: start, stop and clearing of run resources.
#include "acquisition/indatachannelsconfig.h"
#include "acquisition/inreceivelauncher.h"
#include "acquisition/recordcontroller.h"
#include "device/device.h"
#include "devices/devicetree.h"
#include "shell/environment.h"
#include "shell/framework/processplugin.h"
#include "shell/mainwindow.h"
#include "ui_mainwindow.h"

#include <QMessageBox>
#include <QTimer>

namespace TavrixStudio {

int MainWindow::runningDevs()
{
    Environment *env = Environment::instance();
    return env->receiveLauncher()->runningDevs() + env->outGeneration()->runningDevs();
}

void MainWindow::clearStreamResources()
{
    const QList<ProcessPlugin *> plugins = Environment::instance()->plugins();
    for (ProcessPlugin *plugin : plugins)
        plugin->procClear();
}

void MainWindow::on_actionStart_triggered()
{
    if (m_running)
        return;
    m_ui->actionStart->setEnabled(false);
    m_ui->actionRefreshDevList->setEnabled(false);
    m_ui->actionOpenRecording->setEnabled(false);
    clearStreamResources();
    // Each ticked device applies its current configuration; a failure has
    // been logged by the device.
    if (DeviceTree *tree = Environment::instance()->deviceTree()) {
        for (const QSharedPointer<Tavrix::Device> &dev : tree->selectedList())
            dev->configure();
    }

    const QList<ProcessPlugin *> plugins = Environment::instance()->plugins();
    for (ProcessPlugin *plugin : plugins)
        plugin->procStartPrepare();
    // The recording taps the receivers before the first of them starts.
    Environment *env = Environment::instance();
    m_recorder->runPrepared(env->receiveLauncher()->receivers(), env->channelsConfig()->channels());
    for (ProcessPlugin *plugin : plugins)
        plugin->procStart();

    m_running = true;
    updateRefreshActions();
    m_ui->actionStop->setEnabled(true);
    if (runningDevs() == 0) {
        QMessageBox::critical(this, tr("Start error"), tr("No device has been started"), QMessageBox::Ok);
        streamStop();
    }
}

void MainWindow::on_actionStop_triggered()
{
    streamStop();
}

void MainWindow::streamStop()
{
    if (!m_running)
        return;
    m_ui->actionStop->setEnabled(false);
    const QList<ProcessPlugin *> plugins = Environment::instance()->plugins();
    for (ProcessPlugin *plugin : plugins)
        plugin->procStopRequest();
    for (ProcessPlugin *plugin : plugins)
        plugin->procStop();
    // Every receiver is joined: the recording has the whole run and closes.
    m_recorder->runStopped();
    m_running = false;
    updateRefreshActions();
    m_ui->actionStart->setEnabled(true);
    m_ui->actionRefreshDevList->setEnabled(true);
    m_ui->actionOpenRecording->setEnabled(true);
    // From the event loop: a stop may come from inside a slot (an error box),
    // and the refresh itself processes events.
    if (m_refreshPending && !m_closing)
        QTimer::singleShot(0, this, &MainWindow::requestDeviceListRefresh);
}

} // namespace TavrixStudio
