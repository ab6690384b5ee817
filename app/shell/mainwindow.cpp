/*
 * Builds the main window around the device tree, the log panel and the shared environment, and
 * carries out the menu actions. The constructor's order matters: docks exist before the window
 * state is restored, and the environment is set up before settings and language are applied.
 * Refreshes asked for by the user pass through requestDeviceListRefresh, which puts them off
 * during a run. closeEvent and the destructor both call endThreads, so it has to cope with a
 * second call. Discovery errors wait in a list until the window is visible.
 */
#include "shell/mainwindow.h"

#include "core/log.h"
#include "core/widgets/logpanel.h"
#include "device/device.h"
#include "devices/devicetree.h"
#include "devices/ipaddrconfig.h"
#include "devices/ipaddrconfigdialog.h"
#include "devices/kestotoolactions.h"
#include "devices/networkbrowserdialog.h"
#include "devices/networkbrowsermodel.h"
#include "devices/replaydevplugin.h"
#include "kesto/kestodevplugin.h"
#include "output/kestoconfigdialog.h"
#include "processing/channelsignalparampanel.h"
#include "shell/environment.h"
#include "shell/framework/processplugin.h"
#include "shell/translationdirs.h"
#include "ui_mainwindow.h"

#include <vexal.h>

#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>

namespace TavrixStudio {

namespace {

const QString imageDirKey = QStringLiteral("MainWindow/imageDir");

// Hook calls walk a copy: a hook may add or remove plugins.
QList<ProcessPlugin *> pluginList()
{
    return Environment::instance()->plugins();
}

} // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), m_ui(new Ui::MainWindow)
{
    m_ui->setupUi(this);
    setWindowTitle(QCoreApplication::applicationName() + QStringLiteral(" - ") +
                   QCoreApplication::applicationVersion());
    createLanguageMenu();

    m_logPanel = new Tavrix::LogPanel(this);
    // Added before restoreWindowSettings, since restoreState can only place docks the window
    // already has. The panel starts hidden, and a stored state may show it again.
    addDockWidget(Qt::BottomDockWidgetArea, m_logPanel);
    m_logPanel->hide();

    m_ui->refreshDevButton->setDefaultAction(m_ui->actionRefreshDevList);

    KestoConfigDialog::registerConfigAction();
    // The module family, and recordings opened for replay.
    auto *deviceTree = new DeviceTree(m_ui->devicesTree, {new KestoDevPlugin, new ReplayDevPlugin}, this);
    // The environment receives the tree and the central layout here; the code below already asks
    // it for the network browser model and has it load its settings.
    Environment::instance()->init(deviceTree, m_ui->centralWidgetLout);
    deviceTree->addAction(TavrixDevPlugin::ActionDevConfig, m_ui->actionDevCfg);
    deviceTree->addAction(TavrixDevPlugin::ActionDevIfaceConfig, m_ui->actionDevIfaceSettings);
    deviceTree->addAction(TavrixDevPlugin::ActionDevUpdateFirmware, m_ui->actionDevUpdateFirmware);
    deviceTree->addAction(TavrixDevPlugin::ActionDevAsyncIo, m_ui->actionAsyncIO);
    registerKestoToolActions(deviceTree);

    setupPipeline();
    setupRecording();

    QSettings settings;
    restoreWindowSettings(settings);

    // triggered comes from the user's click and not from setChecked, so the way back through
    // visibilityChanged cannot start a loop.
    connect(m_ui->actionShowDevsPanel, &QAction::triggered, m_ui->devicePanel, &QWidget::setVisible);
    connect(m_ui->devicePanel, &QDockWidget::visibilityChanged, m_ui->actionShowDevsPanel,
            &QAction::setChecked);
    connect(m_ui->actionShowLogPanel, &QAction::triggered, m_logPanel, &QWidget::setVisible);
    connect(m_logPanel, &QDockWidget::visibilityChanged, m_ui->actionShowLogPanel, &QAction::setChecked);
    // The window is not shown yet, so no visibility signal has told the
    // actions what the restored state holds.
    m_ui->actionShowDevsPanel->setChecked(!m_ui->devicePanel->isHidden());
    m_ui->actionShowLogPanel->setChecked(!m_logPanel->isHidden());

    // Connected before the settings are loaded, so that errors reported from then on reach
    // onBrowseError, which keeps them until the window is visible.
    connect(Environment::instance()->netBrowserModel(), &NetworkBrowserModel::error, this,
            &MainWindow::onBrowseError);

    Environment::instance()->loadSettings(settings);

    QString lang;
    const QVariant storedLang = settings.value(QStringLiteral("lang"));
    if (storedLang.userType() == QMetaType::QString)
        lang = storedLang.toString();
    // Only the codes the language menu offers; anything else means the system language.
    if (lang != QLatin1String("ru") && lang != QLatin1String("en"))
        lang.clear();
    // Installing a catalogue may send a language event that runs retranslateUi at once, so the
    // environment and the panels must exist by now.
    setLanguage(lang);
    // Called explicitly as well, because no language event comes when no catalogue could be
    // loaded, and the plain tooltips still have to be recorded.
    retranslateUi();

    Tavrix::Log::instance()->info(tr("Application started"));

    // Gives network devices up to about two seconds to appear, so that the first listing can
    // include them.
    waitForNetworkDevices(2000);
    deviceTree->refreshDeviceList();
}

void MainWindow::waitForNetworkDevices(int timeoutMs)
{
    NetworkBrowserModel *model = Environment::instance()->netBrowserModel();
    // Without a model or with browsing off there is nothing to wait for, and startup goes on at
    // once.
    if (!model || !model->browseEnabled())
        return;
    QElapsedTimer elapsed;
    elapsed.start();
    // Ends early once the enabled devices are present. With 2000 ms and no arrivals this makes
    // about twenty rounds.
    while (!model->allEnabledDevsPresent() && elapsed.elapsed() < timeoutMs) {
        // Sleeps until a service shows up, at most 100 ms per round.
        QEventLoop loop;
        // The loop is the timer's context object, so a timer left over after an early quit is
        // dropped together with the loop.
        QTimer::singleShot(100, &loop, &QEventLoop::quit);
        connect(model, &QAbstractItemModel::rowsInserted, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Comes after the wait, so that devices have had their time to be seen before absent ones are
    // dropped.
    model->removeNotPresentDevs();
}

MainWindow::~MainWindow()
{
    m_closing = true;
    // Covers a window that is destroyed without having received a close event.
    endThreads();
    // The plan measurement may still report; the log forwarding ends with the window.
    vexal_plan_measure_stop();
    vexal_set_log_handler(nullptr, nullptr);
    // Frees only the form's set of pointers; the widgets are children of the window and go with it
    // afterwards.
    delete m_ui;
}

// Restores docks and placement from the group that saveSettings writes. A size alone or a position
// alone counts as stored, and the other half keeps its default.
void MainWindow::restoreWindowSettings(QSettings &settings)
{
    settings.beginGroup(QStringLiteral("MainWindow"));
    const QVariant state = settings.value(QStringLiteral("state"));
    if (state.userType() == QMetaType::QByteArray)
        restoreState(state.toByteArray());

    // Values of a wrong type or out of sense fall back to the defaults.
    const QVariant size = settings.value(QStringLiteral("size"));
    QRect placement(QPoint(0, 0), QSize(800, 600));
    bool stored = false;
    if (size.userType() == QMetaType::QSize && size.toSize().width() > 0 && size.toSize().height() > 0) {
        placement.setSize(size.toSize());
        stored = true;
    }
    const QVariant pos = settings.value(QStringLiteral("pos"));
    if (pos.userType() == QMetaType::QPoint) {
        placement.moveTopLeft(pos.toPoint());
        stored = true;
    }
    settings.endGroup();

    // The default placement is used as it is; a stored one is checked again
    // with the frame when the window is shown.
    m_fitFrameOnShow = stored;
    if (stored)
        placement = fitToScreens(placement);
    resize(placement.size());
    move(placement.topLeft());
}

// Returns the placement moved, and if needed shrunk, to lie within the available area of one
// screen. Used first on the stored values and again in showEvent on the real frame.
QRect MainWindow::fitToScreens(const QRect &placement)
{
    // The screen showing most of the window; none (a monitor that is gone)
    // means the primary screen and the default position.
    const QScreen *target = nullptr;
    qint64 bestArea = 0;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (const QScreen *screen : screens) {
        const QRect shown = screen->availableGeometry().intersected(placement);
        // The cast makes the product 64 bits wide before multiplying.
        const qint64 area = qint64(shown.width()) * shown.height();
        // A screen without overlap has area 0 and is never chosen; on a tie the earlier screen in
        // the list stays.
        if (area > bestArea) {
            bestArea = area;
            target = screen;
        }
    }
    QRect fitted = placement;
    if (!target) {
        target = QGuiApplication::primaryScreen();
        // With no screen at all there is nothing to fit to, so the placement comes back unchanged.
        if (!target)
            return placement;
        fitted.moveTopLeft(QPoint(0, 0));
    }
    const QRect avail = target->availableGeometry();
    // The size is cut first, so that the upper bound in the two lines below cannot fall under the
    // lower one.
    fitted.setSize(fitted.size().boundedTo(avail.size()));
    // QRect::right() is left + width - 1, hence the + 1. On a screen from 0 to 1919, a window 800
    // wide at 1500 is limited to 1919 - 800 + 1 = 1120.
    fitted.moveLeft(qBound(avail.left(), fitted.left(), avail.right() - fitted.width() + 1));
    fitted.moveTop(qBound(avail.top(), fitted.top(), avail.bottom() - fitted.height() + 1));
    return fitted;
}

// Picks the folder a save dialog starts in: the remembered one if it still exists, then the
// documents folder, then the home folder.
QString MainWindow::saveDir(const QString &key)
{
    const QString last = QSettings().value(key).toString();
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void MainWindow::rememberSaveDir(const QString &key, const QString &dir)
{
    QSettings().setValue(key, dir);
}

void MainWindow::saveSettings()
{
    QSettings settings;
    // A hidden or minimized window leaves the placement stored earlier in force.
    if (isVisible() && !isMinimized()) {
        settings.beginGroup(QStringLiteral("MainWindow"));
        settings.setValue(QStringLiteral("state"), saveState());
        // size() leaves out the frame while pos() includes it, which is the pair resize() and
        // move() expect on restore.
        settings.setValue(QStringLiteral("size"), size());
        settings.setValue(QStringLiteral("pos"), pos());
        settings.endGroup();
    }
    // An empty string stands for the system language.
    settings.setValue(QStringLiteral("lang"), m_lang);
    Environment::instance()->saveSettings(settings);
    if (DeviceTree *tree = Environment::instance()->deviceTree())
        tree->saveDevicesState(settings);
}

void MainWindow::showDeviceError(QSharedPointer<Tavrix::Device> dev, Tavrix::Error err, QString caption,
                                 QString msg)
{
    // A null device is allowed; the text then starts with the message itself.
    QString text = dev ? dev->devStr() + QStringLiteral(": ") + msg : msg;
    text += QStringLiteral(" (%1): %2").arg(err.code()).arg(err.msg());
    // The box runs its own event loop, so the count below is taken after the user has closed it
    // and includes devices that ended meanwhile.
    QMessageBox::critical(this, caption, text, QMessageBox::Ok);
    if (runningDevs() == 0)
        streamStop();
}

void MainWindow::onBrowseError(Tavrix::Error err)
{
    // A box now would appear before the window does; showEvent reports the collected errors later.
    if (!isVisible()) {
        m_pendingBrowseErrors.append(err);
        return;
    }
    QMessageBox::critical(this, tr("Device discovery error"),
                          tr("Error occured during device discovery") +
                              QStringLiteral(" (%1): %2").arg(err.code()).arg(err.msg()),
                          QMessageBox::Ok);
}

void MainWindow::indicateOutGenUnderflow(QSharedPointer<Tavrix::Device> dev)
{
    Tavrix::Log::instance()->warning(tr("Output generation buffer underflow occured"), dev.data());
}

void MainWindow::on_actionQuit_triggered()
{
    // Leads to closeEvent, so quitting from the menu also saves the settings and ends the threads.
    close();
}

void MainWindow::on_actionRefreshDevList_triggered()
{
    requestDeviceListRefresh();
}

// Refreshes the device list now, or notes the request while a run is going.
void MainWindow::requestDeviceListRefresh()
{
    DeviceTree *tree = Environment::instance()->deviceTree();
    if (!tree)
        return;
    if (m_running || tree->runActive()) {
        // Closing the devices now would pull them from under the run: the
        // list follows the user's changes as soon as the run stops.
        if (!m_refreshPending) {
            m_refreshPending = true;
            const QString text = tr("The device list will be refreshed when the run stops");
            statusBar()->showMessage(text);
            Tavrix::Log::instance()->info(text);
        }
        return;
    }
    // The request is marked as done and its status message removed before the list is rebuilt.
    m_refreshPending = false;
    statusBar()->clearMessage();
    tree->refreshDeviceList();
}

void MainWindow::on_actIpAddrConfig_triggered()
{
    IpAddrConfigDialog dialog(Environment::instance()->ipAddrConfig(), this);
    if (dialog.exec() == QDialog::Accepted)
        requestDeviceListRefresh();
}

void MainWindow::on_actionBrowseNetworkDevices_triggered()
{
    NetworkBrowserDialog dialog(Environment::instance()->netBrowserModel(), this);
    if (dialog.exec() == QDialog::Accepted)
        requestDeviceListRefresh();
}

// Composes each tip from the stored plain text, so repeated calls do not pile up suffixes. The two
// dialogs' tips announce a later refresh, while the refresh action's tip asks to stop the run
// first.
void MainWindow::updateRefreshActions()
{
    const bool running = m_running;
    const QString later = running ? QStringLiteral("\n") +
                                        tr("A run is going: the device list will be refreshed when it stops.")
                                  : QString();
    m_ui->actIpAddrConfig->setToolTip(m_ipAddrTip + later);
    m_ui->actIpAddrConfig->setStatusTip(m_ipAddrTip + later);
    m_ui->actionBrowseNetworkDevices->setToolTip(m_browseTip + later);
    m_ui->actionBrowseNetworkDevices->setStatusTip(m_browseTip + later);
    const QString notNow =
        running ? QStringLiteral("\n") + tr("Not while a run is going: stop the run first.") : QString();
    m_ui->actionRefreshDevList->setToolTip(m_refreshTip + notNow);
    m_ui->actionRefreshDevList->setStatusTip(m_refreshTip + notNow);
}

void MainWindow::on_actionSaveImage_triggered()
{
    const QString fileName = QFileDialog::getSaveFileName(this, tr("Saving screen image"),
                                                          saveDir(imageDirKey), QStringLiteral("*.jpg"));
    if (fileName.isEmpty())
        return;
    // Remembered before saving, so the folder is kept even when writing the image fails.
    rememberSaveDir(imageDirKey, QFileInfo(fileName).absolutePath());
    QPixmap pixmap(size());
    // Draws the window's contents without the system frame, matching the pixmap's size, which
    // leaves the frame out too.
    render(&pixmap, QPoint(), QRegion(), DrawWindowBackground | DrawChildren);
    // With no format given, the file name's suffix decides it; 100 asks for the highest quality.
    if (pixmap.save(fileName, nullptr, 100)) {
        QMessageBox::information(this, tr("Saving screen image"), tr("Screen image saved successfully"),
                                 QMessageBox::Ok);
    } else {
        QMessageBox::critical(this, tr("Error"), tr("Cannot save screen image to file!"), QMessageBox::Ok);
    }
}

void MainWindow::retranslateUi()
{
    m_ui->retranslateUi(this);
    // The plain tips must be read after the form has been retranslated and before
    // updateRefreshActions appends to them.
    m_refreshTip = m_ui->actionRefreshDevList->toolTip();
    m_ipAddrTip = m_ui->actIpAddrConfig->toolTip();
    m_browseTip = m_ui->actionBrowseNetworkDevices->toolTip();
    updateRefreshActions();
    if (ChannelSignalParamPanel *panel = Environment::instance()->paramPanel())
        panel->retranslate();
    Tavrix::Log::instance()->retranslate();
    for (ProcessPlugin *plugin : pluginList())
        plugin->retranslate();
}

void MainWindow::createLanguageMenu()
{
    auto *group = new QActionGroup(m_ui->menuLanguage);
    group->setExclusive(true);
    // The data holds the code passed to setLanguage and stored in the settings, with empty for the
    // system language.
    m_ui->actionLangSystem->setData(QString());
    m_ui->actionLangRussian->setData(QStringLiteral("ru"));
    m_ui->actionLangEnglish->setData(QStringLiteral("en"));
    group->addAction(m_ui->actionLangSystem);
    group->addAction(m_ui->actionLangRussian);
    group->addAction(m_ui->actionLangEnglish);
    connect(group, &QActionGroup::triggered, this, &MainWindow::onLanguageChanged);
}

void MainWindow::onLanguageChanged(QAction *act)
{
    const QString code = act->data().toString();
    // Picking the current language again does not reload the catalogues.
    if (code != m_lang)
        setLanguage(code);
}

// Makes the given code current, ticks its menu entry and reloads the catalogues. An empty name
// takes the system locale.
void MainWindow::setLanguage(QString name)
{
    m_lang = name;
    QLocale locale = name.isEmpty() ? QLocale::system() : QLocale(name);
    const QList<QAction *> actions = m_ui->menuLanguage->actions();
    for (QAction *act : actions) {
        // Ticking one action unticks the others, because they share an exclusive group.
        if (act->isCheckable() && act->data().toString() == name)
            act->setChecked(true);
    }
    // constFirst needs a list that is not empty, so translationDirs() must give at least one
    // folder.
    const QString translationsDir = translationDirs().constFirst();
    switchTranslator(m_appTranslator, locale, QStringLiteral("tavrixstudio"), translationsDir);
    switchTranslator(m_libTranslator, locale, QStringLiteral("tavrix"), translationsDir);
    switchTranslator(m_pendaTranslator, locale, QStringLiteral("qtpendadialog"), translationsDir);
    switchTranslator(m_ifaceTranslator, locale, QStringLiteral("qtdevifaceconfigdialog"), translationsDir);
    // Qt's own texts come from the folder of the Qt installation, not from the program's.
    switchTranslator(m_qtTranslator, locale, QStringLiteral("qt"),
                     QLibraryInfo::location(QLibraryInfo::TranslationsPath));
}

// Replaces the contents of one installed translator. For the locale ru_RU and the name "tavrix",
// load tries tavrix_ru_RU before the shorter tavrix_ru.
void MainWindow::switchTranslator(QTranslator &translator, QLocale &locale, QString name, QString dir)
{
    QCoreApplication::removeTranslator(&translator);
    // Our catalogues fall back to the system-wide folder and the build tree's.
    if (!translator.load(locale, name, QStringLiteral("_"), dir) && translationDirs().contains(dir))
        loadTranslation(translator, locale, name);
    // Installing a loaded catalogue sends a language event, which reaches retranslateUi through
    // changeEvent.
    QCoreApplication::installTranslator(&translator);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    m_closing = true;
    // Saved while the window is still visible, since saveSettings skips the placement of a hidden
    // one, and before the devices are closed.
    saveSettings();
    endThreads();
    if (DeviceTree *tree = Environment::instance()->deviceTree()) {
        // Closed after endThreads, so that discovery and the run have been stopped before their
        // devices go.
        for (const QSharedPointer<Tavrix::Device> &dev : tree->deviceList())
            dev->close();
    }
    event->accept();
}

void MainWindow::endThreads()
{
    Environment *env = Environment::instance();
    // Discovery first: its thread would otherwise go on creating module
    // objects while the run's devices are let go.
    if (NetworkBrowserModel *model = env->netBrowserModel())
        model->browseStop();
    // Joins the receivers, the block worker with its helpers and the output
    // stream threads. After a run that has stopped, its threads have ended;
    // the block worker's idle helpers end with their receiver, which the
    // window owns.
    if (m_running) {
        // The run is stopped before its resources are cleared, because its threads may use them
        // until then.
        streamStop();
        clearStreamResources();
    }
    // The run's channels hold its devices; the environment outlives the window.
    env->channelsConfig()->clear();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_fitFrameOnShow) {
        // The frame is known once the window exists: it must fit as well.
        m_fitFrameOnShow = false;
        // Inner size and position were set before the frame was known; the outer rectangle may
        // still reach past the screen's edge.
        const QRect frame = frameGeometry();
        const QRect fitted = fitToScreens(frame);
        if (fitted != frame) {
            // resize() takes the inner size, so the frame's share is subtracted. With a frame of
            // 816 by 639 around 800 by 600, a fitted height of 600 gives an inner height of 561.
            resize(fitted.size() - (frame.size() - size()));
            move(fitted.topLeft());
        }
    }
    if (m_pendingBrowseErrors.isEmpty())
        return;
    // After the show has been painted, so that the box stands over the window.
    QTimer::singleShot(0, this, [this] {
        QList<Tavrix::Error> errors;
        // Taking the list over empties the member, so a second pass shows nothing twice. Errors
        // that arrive while a box is open go straight to onBrowseError's own box, as the window is
        // visible by then.
        errors.swap(m_pendingBrowseErrors);
        QStringList shown;
        for (const Tavrix::Error &err : qAsConst(errors)) {
            // The same failure repeated during the wait is shown once.
            const QString id = QString::number(err.code()) + QLatin1Char(' ') + err.msg();
            // Code and message together identify a failure, so the same code with a different text
            // is still shown.
            if (shown.contains(id))
                continue;
            shown.append(id);
            onBrowseError(err);
        }
    });
}

void MainWindow::changeEvent(QEvent *event)
{
    // Language events also arrive while setLanguage runs in the constructor, so retranslateUi has
    // to work before the window is shown.
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QMainWindow::changeEvent(event);
}

} // namespace TavrixStudio
