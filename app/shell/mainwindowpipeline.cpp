// The main window's part of the acquisition pipeline: the block processing and
// display plugins, the parameter panel dock, saving the last blocks and the
// application settings dialog.
#include "acquisition/adcblockreceiveplugin.h"
#include "acquisition/datablockfile.h"
#include "acquisition/inreceivelauncher.h"
#include "acquisition/threadnice.h"
#include "core/widgets/logpanel.h"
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

#include <vexal.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/log.h"

namespace TavrixStudio {

namespace {

// The math library's reports (plans loaded, measured, files ignored), from any thread.
void logMathLibrary(int level, const char *message, void *)
{
    const QString text = QCoreApplication::translate("TavrixStudio::MainWindow", "FFT plans: %1")
                             .arg(QString::fromUtf8(message));
    if (level == VEXAL_LOG_WARNING)
        Tavrix::Log::instance()->warning(text);
    else
        Tavrix::Log::instance()->detail(text);
}

} // namespace

void MainWindow::setupPipeline()
{
    Environment *env = Environment::instance();
    // The data threads yield the processor to the window whenever it has work.
    env->receiveLauncher()->setThreadNice(ThreadNice::DataThreads);
    auto *blocks = new AdcBlockReceivePlugin(this);
    blocks->setThreadNice(ThreadNice::DataThreads);
    env->appendPlugin(blocks);
    env->appendPlugin(new ACDCEstimatePlugin(this));
    env->appendPlugin(new BlockTimeGraphPlugin(this));
    auto *spectrum = new SpectrumPlugin(this);
    env->appendPlugin(spectrum);
    env->appendPlugin(new SpectrumGraphPlugin(this));

    // FFT plans measured in earlier sessions serve their block sizes at once;
    // the sizes of this session are measured in the background and kept in
    // the user's cache folder.
    vexal_set_log_handler(logMathLibrary, nullptr);
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (!cache.isEmpty() && QDir().mkpath(cache)) {
        const QString wisdom = QDir(cache).filePath(QStringLiteral("fft-plans.wisdom"));
        vexal_wisdom_load(QFile::encodeName(wisdom).constData());
        spectrum->setPlanWisdomFile(wisdom);
    }

    ChannelSignalParamPanel *panel = env->paramPanel();
    addDockWidget(Qt::BottomDockWidgetArea, panel);
    // The log opens below the parameters at the full width of the bottom area,
    // not squeezed beside them (a restored window state still rules).
    splitDockWidget(panel, m_logPanel, Qt::Vertical);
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
    const QString key = QStringLiteral("MainWindow/dataBlockDir");
    const QString fileName = DataBlockFile::save(this, blocks, saveDir(key));
    if (!fileName.isEmpty())
        rememberSaveDir(key, QFileInfo(fileName).absolutePath());
}

void MainWindow::on_actionSettingsDialog_triggered()
{
    SettingsDialog dialog(this);
    dialog.exec();
}

} // namespace TavrixStudio
