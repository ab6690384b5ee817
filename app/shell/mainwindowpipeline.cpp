// The main window's part of the acquisition pipeline: the block processing and
// display plugins, the parameter panel dock, saving the last blocks and the
// application settings dialog.
#include "acdcestimateplugin.h"
#include "adcblockreceiveplugin.h"
#include "blocktimegraphplugin.h"
#include "channelsignalparampanel.h"
#include "datablockfile.h"
#include "device.h"
#include "environment.h"
#include "inreceivelauncher.h"
#include "mainwindow.h"
#include "settingsdialog.h"
#include "spectrumgraphplugin.h"
#include "spectrumplugin.h"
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
}

void MainWindow::on_actionSaveDataBlock_triggered()
{
    QList<QSharedPointer<DataBlock>> blocks;
    if (auto *plugin = qobject_cast<AdcBlockReceivePlugin *>(
            Environment::instance()->plugin(QStringLiteral("AdcBlockReceivePlugin"))))
        blocks = plugin->lastDataBlocks();
    DataBlockFile::save(this, blocks);
}

void MainWindow::on_actionSettingsDialog_triggered()
{
    SettingsDialog dialog(this);
    dialog.exec();
}

} // namespace TavrixStudio
