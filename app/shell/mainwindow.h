#pragma once

#include "core/error.h"

#include <QMainWindow>
#include <QSharedPointer>
#include <QTranslator>

class QAction;
class QLocale;
class QSettings;

namespace Ui {
class MainWindow;
}

namespace Tavrix {
class Device;
class LogPanel;
} // namespace Tavrix

namespace TavrixStudio {

class RecordController;
class RecordIndicator;

// The top-level window: menus, tool bar, the dock panels and the central plot
// area; restores and saves its geometry and language, installs the
// translators and hosts the run control (start, stop, clearing).
// Everything here runs in the GUI thread; the error and underflow slots are
// reached from worker threads through queued (automatic) connections.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Devices still acquiring or generating in the current run.
    static int runningDevs();
    // Ends the run: every stop request first, then every stop; no-op when idle.
    // A device list refresh asked for during the run follows.
    void streamStop();
    // Refreshes the device list now, or, while a run is going, once it stops
    // (the run's receivers read the listed devices); says so in the status
    // bar and the log.
    void requestDeviceListRefresh();
    bool deviceListRefreshPending() const { return m_refreshPending; }

public slots:
    void saveSettings();
    void clearStreamResources();
    void showDeviceError(QSharedPointer<Tavrix::Device> dev, Tavrix::Error err, QString caption, QString msg);
    void onBrowseError(Tavrix::Error err);
    void indicateOutGenUnderflow(QSharedPointer<Tavrix::Device> dev);

    // Connected by object name when the form is set up.
    void on_actionStart_triggered();
    void on_actionStop_triggered();
    void on_actionQuit_triggered();
    void on_actionSaveImage_triggered();
    void on_actionSaveDataBlock_triggered();
    void on_actionSettingsDialog_triggered();
    void on_actionRefreshDevList_triggered();
    void on_actIpAddrConfig_triggered();
    void on_actionBrowseNetworkDevices_triggered();

    // Recording and replay (connected in the constructor).
    void recordTriggered(bool on);
    void openRecording();
    void exportFigures();
    void showRecordingError(Tavrix::Error err);

    void retranslateUi();
    void createLanguageMenu();
    void onLanguageChanged(QAction *act);
    void setLanguage(QString name);
    void switchTranslator(QTranslator &translator, QLocale &locale, QString name, QString dir);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void restoreWindowSettings(QSettings &settings);
    // The stored placement moved and shrunk into the available area of the
    // screen that shows most of it; one that no screen shows goes to the
    // default position on the primary screen.
    static QRect fitToScreens(const QRect &placement);
    // Folder a save dialog starts in: the one last used under key, else the
    // user's documents folder (the home folder when there is none).
    static QString saveDir(const QString &key);
    static void rememberSaveDir(const QString &key, const QString &dir);
    // Appends the block processing and display plugins and docks the parameter panel.
    void setupPipeline();
    // Gives remembered network modules up to timeoutMs to be announced.
    void waitForNetworkDevices(int timeoutMs);
    // Stops discovery and the run and joins their threads, then lets go of
    // the run's devices; on close and again on destruction, so that no
    // thread outlives the window, whichever way it goes.
    void endThreads();
    // Tool tips and status tips of the actions that refresh the device list,
    // following the run state.
    void updateRefreshActions();
    // The record toggle, its file chooser, the status indicator and the replay
    // and export actions.
    void setupRecording();
    // Folder of the recording file choosers, remembered in group "Recording".
    static QString recordingDir();

    Ui::MainWindow *m_ui;
    bool m_running = false;
    bool m_refreshPending = false;
    bool m_closing = false;
    // The tips of the refreshing actions as the form gives them.
    QString m_refreshTip;
    QString m_ipAddrTip;
    QString m_browseTip;
    Tavrix::LogPanel *m_logPanel = nullptr;
    RecordController *m_recorder = nullptr;
    RecordIndicator *m_recordIndicator = nullptr;
    QTranslator m_appTranslator;
    QTranslator m_libTranslator;
    QTranslator m_pendaTranslator;
    QTranslator m_ifaceTranslator;
    QTranslator m_qtTranslator;
    QString m_lang;
    // Discovery errors raised before the window is on screen (the start-up
    // wait for network modules); shown over the window once it is up.
    QList<Tavrix::Error> m_pendingBrowseErrors;
    // A stored placement still to be checked with the window's frame.
    bool m_fitFrameOnShow = false;
};

} // namespace TavrixStudio
