// The main window's part of the acquisition pipeline: the block processing and
// display plugins, the parameter panel dock, saving the last blocks and the
// application settings dialog.
#include "acquisition/adcblockreceiveplugin.h"
#include "acquisition/datablockfile.h"
#include "acquisition/inreceivelauncher.h"
#include "device/device.h"
#include "processing/acdcestimateplugin.h"
#include "processing/blocktimegraphplugin.h"
#include "processing/channelsignalparampanel.h"
#include "processing/spectrumgraphplugin.h"
#include "processing/spectrumplugin.h"
#include "shell/environment.h"
#include "shell/mainwindow.h"
#include "shell/settingsdialog.h"
#include "ui_mainwindow.h"

namespace TavrixStudio {

void MainWindow::setupPipeline()
{
    Environment *env = Environment::instance();
    env->appendPlugin(new AdcBlockReceivePlugin(this));
    env->appendPlugin(new ACDCEstimatePlugin(this));
    env->appendPlugin(new BlockTimeGraphPlugin(this));
    env->appendPlugin(new SpectrumPlugin(this));
    env->appendPlugin(new SpectrumGraphPlugin(this));

    ChannelSignalParamPanel *panel = env->paramPanel();
    addDockWidget(Qt::BottomDockWidgetArea, panel);
    connect(m_ui->actionShowSigParamsPanel, &QAction::triggered, panel, &QWidget::setVisible);
    connect(panel, &QDockWidget::visibilityChanged, m_ui->actionShowSigParamsPanel, &QAction::setChecked);
    connect(env->receiveLauncher(), &InReceiveLauncher::deviceError, this, &MainWindow::showDeviceError);
    connect(env->outGeneration(), &OutSigGenaration::deviceError, this, &MainWindow::showDeviceError);
    connect(env->outGeneration(), &OutSigGenaration::deviceGenUnderflow, this, &MainWindow::indicateOutGenUnderflow);
}

void MainWindow::on_actionSaveDataBlock_triggered()
{
    QList<QSharedPointer<DataBlock>> blocks;
    if (auto *plugin = qobject_cast<AdcBlockReceivePlugin *>(
            Environment::instance()->plugin(QLatin1String(AdcBlockReceivePlugin::PluginName))))
        blocks = plugin->lastDataBlocks();
    DataBlockFile::save(this, blocks);
}

void MainWindow::on_actionSettingsDialog_triggered()
{
    SettingsDialog dialog(this);
    dialog.exec();
}

} // namespace TavrixStudio
