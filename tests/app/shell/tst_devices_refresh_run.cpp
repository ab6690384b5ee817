// The two connection dialogs accepted in the middle of a run: the device list
// is not refreshed under the running receivers and block worker (which would
// close the devices they read); the window says that the refresh follows the
// stop, and it does.
#include "acquisition/adcblockreceiveplugin.h"
#include "acquisition/inreceivelauncher.h"
#include "device/device.h"
#include "devices/devicetree.h"
#include "kesto/kestoconfig.h"
#include "shell/environment.h"
#include "shell/mainwindow.h"
#include "support/modaldialog.h"
#include "support/testsettings.h"

#include <kestosim.h>

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using namespace TavrixStudio;

namespace {

const char *const World = R"(
[world]
speed = 1

[module Nuvik]
serial = R1
location = usb-r1
ip = 127.0.12.1
instance = bench-r1
ch1 = sine amp=1 freq=1000 noise=30e-6

[module Pevor]
serial = R2
location = pcie-r2
ch1 = sine amp=1 freq=500 noise=30e-6

[module Nuvik]
serial = R3
bus = no
announce = no
ip = 127.0.12.3
)";

const QString Later = QStringLiteral("The device list will be refreshed when the run stops");

} // namespace

class TestDevicesRefreshRun : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindow> m_window;
    QStringList m_boxes;
    QTimer m_boxWatch;

    QAction *action(const char *name) const { return m_window->findChild<QAction *>(name); }
    QStringList rows() const
    {
        auto *tree = m_window->findChild<QTreeWidget *>("devicesTree");
        QStringList out;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            out << tree->topLevelItem(i)->text(0);
        return out;
    }

    // What a user does in the IP address list: adds the address of the
    // network-only module, Ok.
    static void addAddress(QWidget *list)
    {
        TavrixTest::whenModal(
            "The address dialog",
            [](QWidget *add) {
                QTest::keyClicks(add->findChild<QLineEdit *>("ipAddrEdit"), "127.0.12.3");
                add->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
            },
            list);
        QTest::mouseClick(list->findChild<QToolButton *>("addAddr"), Qt::LeftButton);
        list->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    }

    // In the network browser: ticks the announced service with the space key, Ok.
    static void tickService(QWidget *browser)
    {
        auto *view = browser->findChild<QTableView *>("devicesView");
        QTRY_COMPARE(view->model()->rowCount(), 1);
        view->setFocus();
        view->setCurrentIndex(view->model()->index(0, 0));
        QTest::keyClick(view, Qt::Key_Space);
        QCOMPARE(view->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        browser->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        Q_INIT_RESOURCE(icons);
        QCOMPARE(KestoSim_LoadWorld(World), 0);
        connect(&m_boxWatch, &QTimer::timeout, this, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                m_boxes << box->windowTitle() + ": " + box->text();
                box->close();
            }
        });
    }

    void init()
    {
        TavrixTest::clearSettings();
        QSettings().setValue("TavrixEnviroment/NetworkBrowserModel/Enabled", true);
        m_boxes.clear();
        m_boxWatch.start(10);
        m_window = std::make_unique<MainWindow>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        m_boxWatch.stop();
        m_window->close();
        m_window.reset();
        Environment::instance()->channelsConfig()->clear();
    }

    void acceptedDuringARun_data()
    {
        QTest::addColumn<QString>("actionName");
        QTest::addColumn<QString>("dialogName");
        QTest::addColumn<QString>("newRow");
        QTest::newRow("IP address list") << "actIpAddrConfig"
                                         << "The IP address list"
                                         << "Nuvik-P-EU-D, R3 (127.0.12.3)";
        QTest::newRow("network browser") << "actionBrowseNetworkDevices"
                                         << "The network browser window"
                                         << "Nuvik-P-EU-D, R1 (127.0.12.1)";
    }

    void acceptedDuringARun()
    {
        QFETCH(QString, actionName);
        QFETCH(QString, dialogName);
        QFETCH(QString, newRow);
        Environment *env = Environment::instance();
        // Both modules on their buses (and the network-only one once an
        // earlier row has added its address: the module family keeps it).
        QTRY_VERIFY(env->deviceTree()->selectedList().size() >= 2);
        const int devices = env->deviceTree()->selectedList().size();
        // A modest rate: a slow (sanitizer) build still keeps up with the modules.
        for (const QSharedPointer<Tavrix::Device> &dev : env->deviceTree()->selectedList()) {
            std::unique_ptr<Tavrix::kestoConfig> cfg(static_cast<Tavrix::kestoConfig *>(dev->config()->clone()));
            cfg->setFreqAdc(50000.0);
            QVERIFY(dev->configure(cfg.get()).isSuccess());
        }
        const QStringList before = rows();
        QVERIFY(!before.contains(newRow));
        QAction *act = action(qPrintable(actionName));
        QVERIFY(!act->toolTip().contains("refreshed when it stops"));

        action("actionStart")->trigger();
        QCOMPARE(env->receiveLauncher()->runningDevs(), devices);
        auto *blocks = qobject_cast<AdcBlockReceivePlugin *>(env->plugin("AdcBlockReceivePlugin"));
        QVERIFY(blocks);
        QTRY_VERIFY_WITH_TIMEOUT(!blocks->lastDataBlocks().value(0).isNull(), 10000);
        // The actions say what their dialogs will do to the list now.
        QVERIFY(act->isEnabled());
        QVERIFY2(act->toolTip().contains("A run is going: the device list will be refreshed when it stops."),
                 qPrintable(act->toolTip()));
        QVERIFY(act->statusTip().contains("refreshed when it stops"));
        QVERIFY(!action("actionRefreshDevList")->isEnabled());
        QVERIFY(action("actionRefreshDevList")->toolTip().contains("Not while a run is going"));

        TavrixTest::whenModal(dialogName, actionName == "actIpAddrConfig" ? addAddress : tickService);
        act->trigger();
        if (QTest::currentTestFailed())
            return;

        // Told, and nothing pulled from under the run.
        QCOMPARE(m_window->statusBar()->currentMessage(), Later);
        QVERIFY(m_window->deviceListRefreshPending());
        QCOMPARE(rows(), before);
        for (const QSharedPointer<Tavrix::Device> &dev : env->deviceTree()->selectedList())
            QVERIFY2(dev->isOpened(), qPrintable(dev->devStr()));
        // The run goes on: fresh blocks keep coming from the same devices.
        const QSharedPointer<DataBlock> seen = blocks->lastDataBlocks().value(0);
        QTRY_VERIFY2_WITH_TIMEOUT(blocks->lastDataBlocks().value(0) != seen, qPrintable(m_boxes.join('\n')), 10000);
        QCOMPARE(env->receiveLauncher()->runningDevs(), devices);
        QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join('\n')));

        // The refresh follows the stop.
        action("actionStop")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(rows().contains(newRow), 10000);
        QVERIFY(!m_window->deviceListRefreshPending());
        QVERIFY(m_window->statusBar()->currentMessage().isEmpty());
        QVERIFY(!act->toolTip().contains("refreshed when it stops"));
        QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join('\n')));
    }
};

QTEST_MAIN(TestDevicesRefreshRun)
#include "tst_devices_refresh_run.moc"
