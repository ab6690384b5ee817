/*
 * Drives the main window as a user would, on a world without modules, and checks its layout,
 * stored settings, run control, screenshots and error boxes. Each case starts from cleared
 * settings and builds its window with makeWindow(); what one window stores is what the next one
 * restores. A probe plugin in the shared Environment journals the run hooks. Message boxes and
 * file dialogs block the call that opens them, so a watcher has to be in place before the action
 * is triggered, and the results are compared once that call has returned.
 */
#include "core/log.h"
#include "core/widgets/logpanel.h"
#include "processing/channelsignalparampanel.h"
#include "shell/environment.h"
#include "shell/framework/processplugin.h"
#include "shell/mainwindow.h"
#include "support/modaldialog.h"
#include "support/simworld.h"
#include "support/testsettings.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using TavrixStudio::Environment;
using TavrixStudio::MainWindow;
using TavrixStudio::ProcessPlugin;

namespace {

// Records the run hooks and retranslations in call order.
class HookProbe : public ProcessPlugin
{
public:
    explicit HookProbe(QStringList *journal) : ProcessPlugin(QStringLiteral("HookProbe"), true), m_j(journal)
    {
    }
    void procStartPrepare() override { m_j->append(QStringLiteral("prepare")); }
    void procStart() override { m_j->append(QStringLiteral("start")); }
    void procStopRequest() override { m_j->append(QStringLiteral("stopRequest")); }
    void procStop() override { m_j->append(QStringLiteral("stop")); }
    void procClear() override { m_j->append(QStringLiteral("clear")); }
    // Counted apart from the journal, so that comparing the journal sees the run hooks alone.
    void retranslate() override { ++retranslations; }
    int retranslations = 0;

private:
    // Not owned: the list belongs to the case that made the probe, which reads and clears it
    // between steps.
    QStringList *m_j;
};

// The texts are copied while the box is open, since the checks run after it has been closed.
struct BoxSeen
{
    QString title;
    QString text;
};

} // namespace

// Qt Test runs the slots in the order they are declared and calls init() before each case, and
// before each row of a case that has a _data slot. A _data slot is matched to its case by name, so
// the two have to be renamed together.
class TestShellMainWindow : public QObject
{
    Q_OBJECT

    TavrixTest::SimWorld m_world;

private slots:
    void initTestCase();
    void init();

    void firstStartDefaults();
    void formHoldsActionsMenusAndToolBar();
    void closingSavesGeometryAndLanguage();
    void closingMinimizedKeepsGeometry();
    void restoresStoredGeometryAndLanguage();
    void garbageSettingsGiveDefaults_data();
    void garbageSettingsGiveDefaults();
    void placementFitsTheScreen_data();
    void placementFitsTheScreen();
    void languageSwitchRetranslatesAndPersists();
    void startWithoutDevicesReturnsToIdle();
    void stopWhenIdleDoesNothing();
    void screenshot_data();
    void screenshot();
    void screenshotCancelled();
    void screenshotStartsInLastFolder();
    void panelActionsMirrorDocks();
    void discoveryErrorAndUnderflow();
    void discoveryErrorWaitsForTheWindow();
    void logPanelFirstOpenUsable();

private:
    void makeWindow();
    HookProbe *addProbe(QStringList *journal);
    // Looks through all descendants of the current window by object name and gives null when none
    // of that type matches. A pointer from here dies with the window and has to be fetched again
    // after makeWindow().
    template <typename T = QAction> T *find(const char *name) { return m_window->findChild<T *>(name); }

    // Declared after m_world, so it is destroyed first and the window never outlives the simulated
    // world.
    std::unique_ptr<MainWindow> m_window;
};

void TestShellMainWindow::initTestCase()
{
    QLocale::setDefault(QLocale::c());
    // Registers the icons explicitly, as the linker may drop the initialiser of resources that sit
    // in a static library. The icon checks below need them.
    Q_INIT_RESOURCE(icons);
    // The window opens every module it finds; these cases run on a world
    // without modules, so a start has nothing to run.
    QVERIFY2(m_world.load(QByteArray()), qPrintable(m_world.error()));
}

void TestShellMainWindow::init()
{
    // The window goes before the settings are cleared, so nothing it might store on its way out
    // can reach the next case.
    m_window.reset();
    TavrixTest::clearSettings();
}

void TestShellMainWindow::makeWindow()
{
    // Without this reset the new window would be built before the assignment destroyed the old
    // one, and two windows would share the one Environment for a while.
    m_window.reset();
    m_window = std::make_unique<MainWindow>();
}

// A plugin that journals the run hooks, owned by the current window.
HookProbe *TestShellMainWindow::addProbe(QStringList *journal)
{
    auto *probe = new HookProbe(journal);
    // The parent deletes the probe together with the window, so no case deletes it by hand.
    probe->setParent(m_window.get());
    Environment::instance()->appendPlugin(probe);
    return probe;
}

void TestShellMainWindow::firstStartDefaults()
{
    QStringList logged;
    // Connected before the window is built, because the message looked for is logged during
    // construction. The context object outlives this function while the lambda refers to a local
    // list, so the connection has to be cut by hand.
    auto conn = connect(Tavrix::Log::instance(), &Tavrix::Log::message, this,
                        [&logged](QSharedPointer<Tavrix::LogMessage> m) {
                            if (m->level().number() == Tavrix::LogLevel::LevelInfo)
                                logged.append(m->msg());
                        });
    makeWindow();
    disconnect(conn);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

    QCOMPARE(m_window->windowTitle(), QStringLiteral("Sonivar - 1.2.2"));
    QCOMPARE(m_window->size(), QSize(800, 600));
    QCOMPARE(m_window->pos(), QPoint(0, 0));
    QVERIFY(logged.contains(QStringLiteral("Application started")));

    auto *logPanel = m_window->findChild<Tavrix::LogPanel *>(QStringLiteral("TavrixLogPanel"));
    QVERIFY(logPanel);
    // isVisible() is false for any child of a window that is not shown, so the panel checks mean
    // something only after show().
    QVERIFY(!logPanel->isVisible());
    QCOMPARE(m_window->dockWidgetArea(logPanel), Qt::BottomDockWidgetArea);
    QVERIFY(!find("actionShowLogPanel")->isChecked());
    auto *devicePanel = find<QDockWidget>("devicePanel");
    QVERIFY(devicePanel->isVisible());
    QCOMPARE(m_window->dockWidgetArea(devicePanel), Qt::LeftDockWidgetArea);
    QVERIFY(find("actionShowDevsPanel")->isChecked());

    QVERIFY(find("actionLangSystem")->isChecked());
    QVERIFY(find("actionStart")->isEnabled());
    QVERIFY(find("actionRefreshDevList")->isEnabled());
    QVERIFY(!find("actionStop")->isEnabled());
    QCOMPARE(Environment::instance()->plotLayout()->objectName(), QStringLiteral("centralWidgetLout"));
    QCOMPARE(find<QToolButton>("refreshDevButton")->defaultAction(), find("actionRefreshDevList"));
}

void TestShellMainWindow::formHoldsActionsMenusAndToolBar()
{
    makeWindow();
    // Gives object names in menu order, leaving out separators and naming a submenu by its menu.
    // The comparisons below therefore fail on a moved, added or missing entry, but not on a
    // changed separator or text.
    auto names = [](const QList<QAction *> &actions) {
        QStringList out;
        for (QAction *a : actions) {
            if (!a->isSeparator())
                out.append(a->menu() ? a->menu()->objectName() : a->objectName());
        }
        return out;
    };
    QCOMPARE(names(m_window->menuBar()->actions()),
             QStringList({"menuFile", "menuDevices", "menuDaq", "menuWindows", "menuLanguage"}));
    QCOMPARE(names(find<QMenu>("menuFile")->actions()),
             QStringList({"actionSettingsDialog", "actionSaveDataBlock", "actionOpenRecording", "actionExportFigures",
                          "actionSaveImage", "actionQuit"}));
    QCOMPARE(names(find<QMenu>("menuDevices")->actions()),
             QStringList({"actionRefreshDevList", "actIpAddrConfig", "actionBrowseNetworkDevices",
                          "actionDevCfg", "actionDevIfaceSettings", "actionDevUpdateFirmware"}));
    QCOMPARE(names(find<QMenu>("menuDaq")->actions()), QStringList({"actionStart", "actionStop", "actionRecord"}));
    QCOMPARE(names(find<QMenu>("menuWindows")->actions()),
             QStringList({"actionShowDevsPanel", "actionShowSigParamsPanel", "actionShowLogPanel"}));
    QCOMPARE(names(find<QMenu>("menuLanguage")->actions()),
             QStringList({"actionLangSystem", "actionLangRussian", "actionLangEnglish"}));
    QCOMPARE(names(find<QToolBar>("toolBar")->actions()),
             QStringList({"actionStart", "actionStop", "actionRecord", "actionBrowseNetworkDevices",
                          "actIpAddrConfig", "actionSettingsDialog"}));
    QCOMPARE(m_window->toolButtonStyle(), Qt::ToolButtonIconOnly);
    // In none of the menus or the tool bar listed above, so its presence is checked by name alone.
    QVERIFY(find("actionAsyncIO"));

    QCOMPARE(find("actionStart")->shortcut(), QKeySequence(QStringLiteral("Ctrl+R")));
    QCOMPARE(find("actionRefreshDevList")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+R")));
    QCOMPARE(find("actionStart")->toolTip(), QStringLiteral("Start data acquisition/generation"));
    // Every icon the window names is in the resources.
    for (const char *name :
         {"actionStart", "actionStop", "actionRefreshDevList", "actionSettingsDialog", "actionQuit",
          "actIpAddrConfig", "actionBrowseNetworkDevices", "actionLangRussian", "actionLangEnglish"}) {
        // The icon is drawn and not just asked for isNull(): an icon made from a file name counts
        // as non-null even when that file cannot be read.
        QVERIFY2(!find(name)->icon().pixmap(16, 16).isNull(), name);
    }
}

void TestShellMainWindow::closingSavesGeometryAndLanguage()
{
    makeWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Larger than the 800 by 600 screen on purpose or not, this size is stored as shown; fitting
    // to the screen happens when a window is restored, not when it is saved.
    m_window->resize(900, 700);
    find("actionQuit")->trigger();
    QVERIFY(!m_window->isVisible());

    QSettings set;
    QVERIFY(set.value(QStringLiteral("MainWindow/state")).toByteArray().size() > 0);
    QCOMPARE(set.value(QStringLiteral("MainWindow/size")).toSize(), QSize(900, 700));
    QCOMPARE(set.value(QStringLiteral("MainWindow/pos")).toPoint(), QPoint(0, 0));
    // Asked separately, because toString() gives the same result for a key that was never written.
    QVERIFY(set.contains(QStringLiteral("lang")));
    QCOMPARE(set.value(QStringLiteral("lang")).toString(), QString());
}

void TestShellMainWindow::closingMinimizedKeepsGeometry()
{
    {
        QSettings set;
        // A size that differs from the 1000 by 800 shown later, so reading 700 by 500 at the end
        // proves that closing left the entry alone.
        set.setValue(QStringLiteral("MainWindow/size"), QSize(700, 500));
        set.setValue(QStringLiteral("lang"), QStringLiteral("en"));
    }
    makeWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->resize(1000, 800);
    m_window->showMinimized();
    QTRY_VERIFY(m_window->isMinimized());
    // Changed while the window is minimized: the language is still saved on closing, replacing the
    // stored "en", although size and state are not.
    find("actionLangSystem")->trigger();
    m_window->close();

    QSettings set;
    QCOMPARE(set.value(QStringLiteral("MainWindow/size")).toSize(), QSize(700, 500));
    // init() cleared the settings and this case never stored a state, so a key found here could
    // only come from the closing.
    QVERIFY(!set.contains(QStringLiteral("MainWindow/state")));
    QCOMPARE(set.value(QStringLiteral("lang")).toString(), QString());
}

void TestShellMainWindow::restoresStoredGeometryAndLanguage()
{
    {
        makeWindow();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        find("actionShowLogPanel")->trigger(); // log panel shown
        m_window->resize(760, 560);
        // Chosen to fit, so that the restore has no reason to move it: without a frame the right
        // edge is at 10 + 760 = 770 and the bottom at 20 + 560 = 580, inside 800 by 600.
        m_window->move(10, 20);
        find("actionLangRussian")->trigger();
        m_window->close();
    }
    makeWindow();
    // Checked before show(): size, position and language are already restored when the constructor
    // returns. The log panel has to wait for show(), as it is not visible before its window.
    QCOMPARE(m_window->size(), QSize(760, 560));
    QCOMPARE(m_window->pos(), QPoint(10, 20));
    QVERIFY(find("actionLangRussian")->isChecked());
    QVERIFY(!find("actionLangSystem")->isChecked());
    m_window->show();
    auto *logPanel = m_window->findChild<Tavrix::LogPanel *>();
    QVERIFY(logPanel->isVisible());
    QVERIFY(find("actionShowLogPanel")->isChecked());
}

void TestShellMainWindow::garbageSettingsGiveDefaults_data()
{
    // The columns are plain QVariants, so a row can store a value of any type under any key.
    QTest::addColumn<QVariant>("state");
    QTest::addColumn<QVariant>("size");
    QTest::addColumn<QVariant>("pos");
    QTest::addColumn<QVariant>("lang");
    QTest::newRow("strings") << QVariant(QStringLiteral("not a state")) << QVariant(QStringLiteral("big"))
                             << QVariant(QStringLiteral("left")) << QVariant(QStringLiteral("klingon"));
    QTest::newRow("numbers") << QVariant(17) << QVariant(42) << QVariant(3.5) << QVariant(7);
    // Here the types are right or close but the content is not: bytes that are no window state, a
    // negative size, a size in place of a point, a list in place of a code. The escape \x02 ends
    // at the g, which is no hex digit, so the array has 2 + 7 = 9 bytes.
    QTest::newRow("wrong shapes") << QVariant(QByteArray("\x01\x02garbage", 9)) << QVariant(QSize(-5, 0))
                                  << QVariant(QSize(3, 4)) << QVariant(QStringList{"ru", "en"});
}

void TestShellMainWindow::garbageSettingsGiveDefaults()
{
    QFETCH(QVariant, state);
    QFETCH(QVariant, size);
    QFETCH(QVariant, pos);
    QFETCH(QVariant, lang);
    {
        QSettings set;
        set.setValue(QStringLiteral("MainWindow/state"), state);
        set.setValue(QStringLiteral("MainWindow/size"), size);
        set.setValue(QStringLiteral("MainWindow/pos"), pos);
        set.setValue(QStringLiteral("lang"), lang);
        // An unknown log level is stored along with the rest; no check reads it back, the window
        // only has to come up with it.
        set.setValue(QStringLiteral("LogModel/loglvl"), QStringLiteral("loud"));
    }
    makeWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QCOMPARE(m_window->size(), QSize(800, 600));
    QCOMPARE(m_window->pos(), QPoint(0, 0));
    QVERIFY(find("actionLangSystem")->isChecked());
    QVERIFY(!m_window->findChild<Tavrix::LogPanel *>()->isVisible());
    QVERIFY(find<QDockWidget>("devicePanel")->isVisible());
}

// The offscreen platform has one 800 by 600 screen. Whatever was stored, the
// window with its frame comes up inside it: kept where it fits, pushed in when
// partly outside, at the default place when no screen shows it, shrunk when
// larger; closing stores what was shown.
void TestShellMainWindow::placementFitsTheScreen_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("pos");
    // Selects the position check in the test: "kept" wants the stored point, "default" the top
    // left corner, and anything else a frame that touches a screen edge.
    QTest::addColumn<QString>("place");
    QTest::newRow("fits") << QSize(600, 500) << QPoint(100, 50) << "kept";
    QTest::newRow("monitor gone right") << QSize(700, 500) << QPoint(5000, 5000) << "default";
    QTest::newRow("monitor gone left") << QSize(700, 500) << QPoint(-2000, -1500) << "default";
    // The window would reach 500 + 600 = 1100 across and 400 + 500 = 900 down, so it has to move
    // left by at least 300 and up by at least 300.
    QTest::newRow("half off") << QSize(600, 500) << QPoint(500, 400) << "pushed in";
    // Only the top is outside, by 30, and the rest fits: the window moves down until its title bar
    // can be reached.
    QTest::newRow("title bar above") << QSize(600, 500) << QPoint(50, -30) << "pushed in";
    // Cut down to the screen, the window has room at the top left corner only, so a stored
    // position cannot be kept.
    QTest::newRow("huge") << QSize(99999, 99999) << QPoint(0, 0) << "default";
    QTest::newRow("huge and far") << QSize(99999, 99999) << QPoint(5000, 5000) << "default";
}

void TestShellMainWindow::placementFitsTheScreen()
{
    QFETCH(QSize, size);
    QFETCH(QPoint, pos);
    QFETCH(QString, place);
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    // The rows are worked out for this screen. On another size their expected places would be
    // wrong, so the case stops here.
    QCOMPARE(avail, QRect(0, 0, 800, 600));
    {
        QSettings set;
        set.setValue(QStringLiteral("MainWindow/size"), size);
        set.setValue(QStringLiteral("MainWindow/pos"), pos);
    }
    makeWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    const QRect frame = m_window->frameGeometry();
    QVERIFY2(avail.contains(frame), qPrintable(QStringLiteral("frame %1,%2 %3x%4")
                                                  .arg(frame.x())
                                                  .arg(frame.y())
                                                  .arg(frame.width())
                                                  .arg(frame.height())));
    // What the frame adds to the window's own size. The frame has to fit as well, so the largest
    // window is the screen less this amount.
    const QSize frameExtra = frame.size() - m_window->size();
    // boundedTo() takes the smaller value for width and height separately: 600 by 500 stays as it
    // is, while 99999 by 99999 becomes 800 by 600 less the frame.
    QCOMPARE(m_window->size(), size.boundedTo(avail.size() - frameExtra));
    // In the pushed-in rows one edge on the screen's edge is enough. QRect counts right() and
    // bottom() inclusively, so for this screen they are 799 and 599.
    if (place == QLatin1String("kept"))
        QCOMPARE(m_window->pos(), pos);
    else if (place == QLatin1String("default"))
        QCOMPARE(m_window->pos(), avail.topLeft());
    else
        QVERIFY(frame.right() == avail.right() || frame.bottom() == avail.bottom() || frame.top() == avail.top());

    // Taken before closing, to compare the stored values with what was really shown and not with
    // what the row asked for.
    const QSize shownSize = m_window->size();
    const QPoint shownPos = m_window->pos();
    m_window->close();
    QSettings set;
    QCOMPARE(set.value(QStringLiteral("MainWindow/size")).toSize(), shownSize);
    QCOMPARE(set.value(QStringLiteral("MainWindow/pos")).toPoint(), shownPos);
}

void TestShellMainWindow::languageSwitchRetranslatesAndPersists()
{
    makeWindow();
    QStringList journal;
    auto *probe = addProbe(&journal);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Qt posts language changes to the windows as events. Those left from start-up are delivered
    // first, so that the count taken next does not include them.
    QCoreApplication::processEvents();
    const int before = probe->retranslations;

    find("actionLangRussian")->trigger();
    QCoreApplication::processEvents();
    QVERIFY(find("actionLangRussian")->isChecked());
    QVERIFY(probe->retranslations > before);
    // Whatever the Russian catalogue holds is shown at once.
    QCOMPARE(find("actionStart")->text(), QCoreApplication::translate("MainWindow", "&Start"));
    // Expected texts come from translate() at run time, so the check holds for whatever the
    // catalogue contains and falls back to the source text where it has no entry.
    QCOMPARE(find<QMenu>("menuDaq")->title(), QCoreApplication::translate("MainWindow", "Data ac&quisition"));
    const QString errorsName = Tavrix::Log::instance()->level(Tavrix::LogLevel::LevelError).name();
    QCOMPARE(errorsName, QCoreApplication::translate("Tavrix::Log", "Errors"));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Sonivar - 1.2.2"));

    // Choosing the current language again does nothing.
    const int afterRussian = probe->retranslations;
    find("actionLangRussian")->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(probe->retranslations, afterRussian);

    find("actionLangEnglish")->trigger();
    QCoreApplication::processEvents();
    QVERIFY(probe->retranslations > afterRussian);
    // The source texts are English, so after switching back they can be compared as literals.
    QCOMPARE(find("actionStart")->text(), QStringLiteral("&Start"));
    QCOMPARE(Tavrix::Log::instance()->level(Tavrix::LogLevel::LevelError).name(), QStringLiteral("Errors"));
    m_window->close();
    QCOMPARE(QSettings().value(QStringLiteral("lang")).toString(), QStringLiteral("en"));
}

void TestShellMainWindow::startWithoutDevicesReturnsToIdle()
{
    makeWindow();
    QStringList journal;
    addProbe(&journal);
    m_window->show();

    QList<BoxSeen> boxes;
    // Starts as false, so the check after the run also fails if the box never came up.
    bool stopEnabledDuringRun = false;
    // Runs inside the box's own event loop, while the start that opened it has not returned yet.
    // This is the only moment at which the running state of the actions can be seen, since without
    // devices the run is over right after the box.
    TavrixTest::ModalWatcher watcher("The message box", [&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY(box);
        boxes.append({box->windowTitle(), box->text()});
        stopEnabledDuringRun = find("actionStop")->isEnabled() && !find("actionStart")->isEnabled();
        // Start again while the run is still on: ignored.
        QMetaObject::invokeMethod(m_window.get(), "on_actionStart_triggered");
        box->button(QMessageBox::Ok)->click();
    });
    // Returns only after the box has been closed and the run wound up, so the checks below need no
    // waiting.
    QTest::mouseClick(find<QToolBar>("toolBar")->widgetForAction(find("actionStart")), Qt::LeftButton);

    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().title, QStringLiteral("Start error"));
    QCOMPARE(boxes.first().text, QStringLiteral("No device has been started"));
    QVERIFY(stopEnabledDuringRun);
    // The plugins were started before it turned out that no device runs, so they are also stopped,
    // request first. One sequence and one box show that the second start inside the handler did
    // nothing.
    QCOMPARE(journal, QStringList({"clear", "prepare", "start", "stopRequest", "stop"}));
    QVERIFY(find("actionStart")->isEnabled());
    QVERIFY(find("actionRefreshDevList")->isEnabled());
    QVERIFY(!find("actionStop")->isEnabled());

    // Closing an idle window does not stop or clear anything.
    journal.clear();
    m_window->close();
    QVERIFY(journal.isEmpty());
}

void TestShellMainWindow::stopWhenIdleDoesNothing()
{
    makeWindow();
    QStringList journal;
    addProbe(&journal);
    m_window->show();
    // The slot is invoked by name because a disabled action does not emit triggered(). This
    // reaches the check inside the slot, and streamStop() is then called directly as well.
    QMetaObject::invokeMethod(m_window.get(), "on_actionStop_triggered");
    m_window->streamStop();
    QVERIFY(journal.isEmpty());
    QVERIFY(find("actionStart")->isEnabled());
    QVERIFY(!find("actionStop")->isEnabled());
}

void TestShellMainWindow::screenshot_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("saved");
    // The image format follows the file suffix, so a name with an unknown suffix or none at all
    // cannot be written.
    QTest::newRow("png") << "shot.png" << true;
    QTest::newRow("jpg") << "shot.jpg" << true;
    QTest::newRow("unknown suffix") << "shot.xyz" << false;
    QTest::newRow("no suffix") << "shot" << false;
}

void TestShellMainWindow::screenshot()
{
    QFETCH(QString, fileName);
    QFETCH(bool, saved);
    QTemporaryDir dir;
    const QString path = dir.filePath(fileName);
    makeWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

    QList<BoxSeen> boxes;
    QString caption;
    // Handles two windows in turn: the file dialog, then the box that reports the outcome. Both
    // open within the one trigger() call below.
    TavrixTest::ModalWatcher watcher("The save dialog", [&](QWidget *w) {
        if (auto *dlg = qobject_cast<QFileDialog *>(w)) {
            caption = dlg->windowTitle();
            // Typed as a user would: selectFile() leaves the name field alone
            // once the shown dialog has given it the focus.
            auto *name = dlg->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(path);
            QTest::keyClick(name, Qt::Key_Return);
        } else if (auto *box = qobject_cast<QMessageBox *>(w)) {
            boxes.append({box->windowTitle(), box->text()});
            box->button(QMessageBox::Ok)->click();
        }
    });
    find("actionSaveImage")->trigger();

    QCOMPARE(caption, QStringLiteral("Saving screen image"));
    QCOMPARE(boxes.size(), 1);
    if (saved) {
        QCOMPARE(boxes.first().title, QStringLiteral("Saving screen image"));
        QCOMPARE(boxes.first().text, QStringLiteral("Screen image saved successfully"));
        QImage image(path);
        QVERIFY(!image.isNull());
        // The picture covers the window without its frame, pixel for pixel.
        QCOMPARE(image.size(), m_window->size());
    } else {
        QCOMPARE(boxes.first().title, QStringLiteral("Error"));
        QCOMPARE(boxes.first().text, QStringLiteral("Cannot save screen image to file!"));
        // A failed save has to leave no empty file behind.
        QVERIFY(!QFile::exists(path));
    }
}

void TestShellMainWindow::screenshotCancelled()
{
    makeWindow();
    m_window->show();
    TavrixTest::ModalWatcher watcher("The save dialog", [](QWidget *w) {
        QVERIFY(qobject_cast<QFileDialog *>(w));
        static_cast<QDialog *>(w)->reject();
    });
    find("actionSaveImage")->trigger();
    // Exactly one modal window: after a cancel no message box follows, neither for success nor for
    // failure.
    QCOMPARE(watcher.handled(), 1);
}

// The first dialog starts in the documents folder, later ones where the
// previous image went, also in the next session; a folder that is gone no more.
void TestShellMainWindow::screenshotStartsInLastFolder()
{
    const QString documents = TavrixTest::homeDir() + QStringLiteral("/Documents");
    QVERIFY(QDir().mkpath(documents));
    // Held by pointer so that the folder can be deleted in the middle of the case, by resetting
    // it.
    auto target = std::make_unique<QTemporaryDir>();
    QTemporaryDir elsewhere;
    QString saveInto = target->path();
    QStringList startDirs;
    auto saveOnce = [&] {
        TavrixTest::ModalWatcher watcher("The save dialog", [&](QWidget *w) {
            if (auto *dlg = qobject_cast<QFileDialog *>(w)) {
                // Read before a name is typed, so it is the folder the dialog opened in and not
                // the one being saved to.
                startDirs.append(dlg->directory().absolutePath());
                auto *name = dlg->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                QVERIFY(name);
                // The list has just grown, so the files are shot1 to shot4 and no save meets an
                // existing file, which would bring up a question about overwriting.
                name->setText(saveInto + QStringLiteral("/shot%1.png").arg(startDirs.size()));
                QTest::keyClick(name, Qt::Key_Return);
            } else if (auto *box = qobject_cast<QMessageBox *>(w)) {
                box->button(QMessageBox::Ok)->click();
            }
        });
        find("actionSaveImage")->trigger();
    };
    makeWindow();
    m_window->show();
    saveOnce();
    saveOnce();
    // A new window stands for the next session. Settings are cleared between cases only, so what
    // the first window remembered is still there.
    makeWindow();
    m_window->show();
    saveOnce();
    // Copied first, since the reset below deletes the folder together with the object that knows
    // its path.
    const QString used = target->path();
    target.reset();
    saveInto = elsewhere.path();
    saveOnce();

    // The first save starts in the documents folder, the second in the folder just used, the third
    // there again in the new window. Before the fourth that folder is deleted, so the dialog
    // returns to documents.
    QCOMPARE(startDirs, QStringList({documents, used, used, documents}));
}

void TestShellMainWindow::panelActionsMirrorDocks()
{
    makeWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    auto *logPanel = m_window->findChild<Tavrix::LogPanel *>();
    find("actionShowLogPanel")->trigger();
    QVERIFY(logPanel->isVisible());
    QVERIFY(find("actionShowLogPanel")->isChecked());
    // Closed from the panel's own side, not through the action: the check mark has to follow in
    // this direction too.
    logPanel->close();
    QVERIFY(!find("actionShowLogPanel")->isChecked());

    auto *devicePanel = find<QDockWidget>("devicePanel");
    // The device panel is shown from the start, so one trigger hides it, whereas the log panel
    // above was hidden and one trigger showed it.
    find("actionShowDevsPanel")->trigger();
    QVERIFY(!devicePanel->isVisible());
    devicePanel->show();
    QVERIFY(find("actionShowDevsPanel")->isChecked());
}

void TestShellMainWindow::discoveryErrorAndUnderflow()
{
    makeWindow();
    m_window->show();
    QList<BoxSeen> boxes;
    TavrixTest::ModalWatcher watcher("The message box", [&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY(box);
        boxes.append({box->windowTitle(), box->text()});
        QCOMPARE(box->standardButtons(), QMessageBox::Ok);
        box->button(QMessageBox::Ok)->click();
    });
    // Called directly, as nothing in this world makes discovery fail. The box puts the number in
    // brackets between the general text and the error's own: "... (-3): socket closed".
    m_window->onBrowseError(Tavrix::Error(-3, QStringLiteral("socket closed"), 0));
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().title, QStringLiteral("Device discovery error"));
    QCOMPARE(boxes.first().text, QStringLiteral("Error occured during device discovery (-3): socket closed"));

    m_window->showDeviceError({}, Tavrix::Error(5, QStringLiteral("boom")),
                              QStringLiteral("Data acquisition error"),
                              QStringLiteral("Error occured during data acquisition"));
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes.last().title, QStringLiteral("Data acquisition error"));
    QCOMPARE(boxes.last().text, QStringLiteral("Error occured during data acquisition (5): boom"));
    // Reporting a device error does not by itself put the window into the running state.
    QVERIFY(find("actionStart")->isEnabled());

    QList<QSharedPointer<Tavrix::LogMessage>> records;
    auto conn = connect(Tavrix::Log::instance(), &Tavrix::Log::message, this,
                        [&records](QSharedPointer<Tavrix::LogMessage> m) { records.append(m); });
    // An underflow is logged as a warning and opens no box, which is why the number of boxes is
    // compared again and is still 2.
    m_window->indicateOutGenUnderflow({});
    // Cut before the list it fills goes out of scope, since the context object lives on.
    disconnect(conn);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first()->level().number(), Tavrix::LogLevel::LevelWarning);
    QCOMPARE(records.first()->msg(), QStringLiteral("Output generation buffer underflow occured"));
    QCOMPARE(boxes.size(), 2);
}

// Discovery errors of the start-up wait come before the window is shown:
// they wait for it and then stand over it, a repeated one once.
void TestShellMainWindow::discoveryErrorWaitsForTheWindow()
{
    makeWindow();
    QStringList texts;
    // Starts as true and is combined with each box, so a single misplaced one turns it false for
    // good. The number of boxes, checked before it, makes sure that it was tested at all.
    bool overShownWindow = true;
    TavrixTest::ModalWatcher watcher("The discovery error box", [&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY(box);
        texts.append(box->text());
        overShownWindow = overShownWindow && box->parentWidget() == m_window.get() && m_window->isVisible();
        box->button(QMessageBox::Ok)->click();
    });
    // Three errors, of which the first two are equal: two boxes are expected, in the order of
    // arrival.
    m_window->onBrowseError(Tavrix::Error(-3, QStringLiteral("socket closed"), 0));
    m_window->onBrowseError(Tavrix::Error(-3, QStringLiteral("socket closed"), 0));
    m_window->onBrowseError(Tavrix::Error(-7, QStringLiteral("no daemon"), 0));
    // Runs the event loop for 100 ms with the window still hidden, so that a box opened too early
    // would be caught.
    QTest::qWait(100);
    QVERIFY(texts.isEmpty());

    m_window->show();
    // The boxes open from the event loop some time after show(), so their number is polled.
    QTRY_COMPARE(texts.size(), 2);
    QCOMPARE(texts, QStringList({QStringLiteral("Error occured during device discovery (-3): socket closed"),
                                 QStringLiteral("Error occured during device discovery (-7): no daemon")}));
    QVERIFY(overShownWindow);
}

// Shown for the first time, the log spans the bottom below the parameter
// panel, its rows one line high and its Text column in view.
void TestShellMainWindow::logPanelFirstOpenUsable()
{
    makeWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    auto *logPanel = m_window->findChild<Tavrix::LogPanel *>();
    auto *paramPanel = Environment::instance()->paramPanel();
    find("actionShowLogPanel")->trigger();
    QTRY_VERIFY(logPanel->isVisible());
    // Gives the log an entry with an error attached, so there is at least one row whose height can
    // be measured.
    Tavrix::Log::instance()->error(QStringLiteral("Nuvik, 3T41209: open"),
                                   Tavrix::Error(-12, QStringLiteral("timeout"), 4));
    QApplication::processEvents();

    auto *view = logPanel->findChild<QTableView *>();
    QVERIFY(view && view->model()->rowCount() > 0);
    // Nine tenths of the window's width in whole numbers: for a window 800 wide the panel needs
    // 720.
    QVERIFY2(logPanel->width() >= m_window->width() * 9 / 10, qPrintable(QString::number(logPanel->width())));
    QVERIFY(paramPanel->isVisible());
    QVERIFY(logPanel->geometry().top() >= paramPanel->geometry().bottom());
    QVERIFY2(logPanel->height() >= 100, qPrintable(QString::number(logPanel->height())));
    // Column 2 is the Text column. Its position turns negative once it is scrolled out to the
    // left, and 250 pixels have to remain to its right: starting at 300 it needs a viewport at
    // least 550 wide.
    const int textLeft = view->columnViewportPosition(2);
    QVERIFY2(textLeft >= 0 && view->viewport()->width() - textLeft >= 250,
             qPrintable(QStringLiteral("%1 of %2").arg(textLeft).arg(view->viewport()->width())));
    const int last = view->model()->rowCount() - 1;
    // Twice the font height leaves room for margins around one line, while a row with its text
    // wrapped over several lines goes past it: with a font 16 high the limit is 32.
    QVERIFY2(view->rowHeight(last) <= 2 * view->fontMetrics().height(),
             qPrintable(QString::number(view->rowHeight(last))));
}

QTEST_MAIN(TestShellMainWindow)
#include "tst_shell_mainwindow.moc"
