// The device panel of the main window over the simulated modules: start-up,
// the two connection dialogs, discovery errors and a module unplugged.
#include "devices/ipaddrconfig.h"
#include "devices/networkbrowsermodel.h"
#include "shell/environment.h"
#include "shell/mainwindow.h"
#include "support/modaldialog.h"
#include "support/simworld.h"
#include "support/testsettings.h"

#include <kestosim.h>

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using namespace TavrixStudio;

namespace {

// N1 is reachable both over USB and as an announced network service, P1 only over PCIe. N2 is on
// no bus and is not announced, so it can be found only by entering its address.
const char *const World = R"(
[world]
speed = unpaced

[module Nuvik]
serial = N1
location = usb-1
ip = 127.0.9.1
instance = bench-n1

[module Pevor]
serial = P1
location = pcie-1
pullups = no

[module Nuvik]
serial = N2
bus = no
announce = no
ip = 127.0.9.2
)";

} // namespace

// The tests share one window and one simulated world and build on each other in the order
// declared: N2, added through the dialogs, is still listed after N1 is unplugged. A test moved or
// run alone may find other rows than it expects.
class TstDevicesWindow : public QObject
{
    Q_OBJECT

    TavrixTest::SimWorld m_world;

private:
    std::unique_ptr<MainWindow> m_window;

    QTreeWidget *tree() const { return m_window->findChild<QTreeWidget *>("devicesTree"); }
    // Puts each row's text and tick into one string, such as "Pevor-P-G-D, P1 (pcie-1) [x]", so
    // that a single comparison covers names, order and selection.
    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < tree()->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = tree()->topLevelItem(i);
            out << item->text(0) + (item->checkState(0) == Qt::Checked ? " [x]" : " [ ]");
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        Q_INIT_RESOURCE(icons);
        // Two remembered network modules, one of them gone, and an address
        // nobody answers at: nothing to list, nothing to show.
        const QVariantMap settings{
            {"TavrixEnviroment/NetworkBrowserModel/Enabled", true},
            {"TavrixEnviroment/NetworkBrowserModel/EnabledDevs/1/InstanceName", "bench-n1"},
            {"TavrixEnviroment/NetworkBrowserModel/EnabledDevs/2/InstanceName", "gone-one"},
            {"TavrixEnviroment/NetworkBrowserModel/EnabledDevs/size", 2},
            {"TavrixEnviroment/IpAddrConfig/AddrList/1/IpAddr", "127.0.9.99"},
            {"TavrixEnviroment/IpAddrConfig/AddrList/1/DevName", "Nuvik"},
            {"TavrixEnviroment/IpAddrConfig/AddrList/1/Enabled", true},
            {"TavrixEnviroment/IpAddrConfig/AddrList/size", 1},
        };
        // The modules and settings must be in place before the window is built, since startUp()
        // checks what the window made of them.
        QVERIFY2(m_world.load(World, settings), qPrintable(m_world.error()));
        m_window = std::make_unique<MainWindow>();
    }

    void cleanupTestCase()
    {
        // Closing saves the state that is checked next. EnabledDevs began with two names and keeps
        // one: bench-n1 stays remembered although its module was unplugged meanwhile.
        m_window->close();
        QSettings set;
        // QSettings splits keys at slashes; the bar in PCI|PCIe keeps the device name one group.
        QCOMPARE(set.value("Devices/Pevor-P-G-D, P1, PCI|PCIe/selected").toBool(), true);
        QVERIFY(set.childGroups().contains("Devices"));
        QCOMPARE(set.value("TavrixEnviroment/NetworkBrowserModel/EnabledDevs/size").toInt(), 1);
        m_window.reset();
    }

    // The remembered service was waited for and its module is listed beside
    // the same module on USB, which alone is ticked; the one never seen is
    // forgotten.
    void startUp()
    {
        NetworkBrowserModel *model = Environment::instance()->netBrowserModel();
        QCOMPARE(model->enabledNames(), QStringList{"bench-n1"});
        QCOMPARE(rows(), (QStringList{"Nuvik-P-EU-D, N1 (usb-1) [x]", "Pevor-P-G-D, P1 (pcie-1) [x]",
                                      "Nuvik-P-EU-D, N1 (127.0.9.1) [ ]"}));
        // The address that nobody answers at stays configured although it adds no row to the tree.
        QCOMPARE(Environment::instance()->ipAddrConfig()->rowCount(), 1);
        QVERIFY(Environment::instance()->plugin("DeviceTree"));
        QVERIFY(!m_window->findChild<QAction *>("actionDevCfg")->isEnabled());
    }

    void addressAddedThroughTheDialogs()
    {
        // The handlers are set up before the clicks that open their dialogs, because a modal
        // dialog holds up the caller until it is closed. The inner one is set up from inside the
        // outer, just before the add button is pressed.
        TavrixTest::whenModal("The IP address list", [](QWidget *list) {
            TavrixTest::whenModal(
                "The address dialog",
                [](QWidget *add) {
                    QTest::keyClicks(add->findChild<QLineEdit *>("ipAddrEdit"), "127.0.9.2");
                    add->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
                },
                list);
            QTest::mouseClick(list->findChild<QToolButton *>("addAddr"), Qt::LeftButton);
            list->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
        m_window->findChild<QAction *>("actIpAddrConfig")->trigger();
        // The new module appears ticked, without a separate refresh.
        QVERIFY(rows().contains("Nuvik-P-EU-D, N2 (127.0.9.2) [x]"));
    }

    void browserDialogShowsServices()
    {
        // Starts at -1 so that a handler that never ran cannot pass for an empty list.
        int shown = -1;
        TavrixTest::whenModal("The network browser window", [&shown](QWidget *dlg) {
            shown = dlg->findChild<QTableView *>("devicesView")->model()->rowCount();
            dlg->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
        m_window->findChild<QAction *>("actionBrowseNetworkDevices")->trigger();
        // Only N1 announces itself; N2, though listed by its address, must not show up here.
        QCOMPARE(shown, 1);
    }

    // Unplugged while selected: gone at the next refresh, with its service.
    void unpluggedWhileSelected()
    {
        // The first row is N1 on USB, as startUp() found it.
        tree()->setCurrentItem(tree()->topLevelItem(0));
        QCOMPARE(KestoSim_DetachModule("N1"), 0);
        // The loss of the service arrives through the event loop, so the refresh waits until the
        // browser model is empty.
        QTRY_COMPARE(Environment::instance()->netBrowserModel()->rowCount(), 0);
        m_window->findChild<QAction *>("actionRefreshDevList")->trigger();
        // Both N1 rows are gone, the USB one and the network one.
        QCOMPARE(rows(), (QStringList{"Pevor-P-G-D, P1 (pcie-1) [x]", "Nuvik-P-EU-D, N2 (127.0.9.2) [x]"}));
    }

    // The box stands over the window, so it waits until the window is up.
    void discoveryErrorShown()
    {
        m_window->show();
        QString title;
        TavrixTest::whenModal("The message box", [&title](QWidget *w) {
            title = w->windowTitle();
            static_cast<QMessageBox *>(w)->button(QMessageBox::Ok)->click();
        });
        // Makes the named browse call fail; a negative result would mean that the fault was not
        // installed.
        QVERIFY(m_world.addFault("Nuvik_EthSvcBrowseGetEvent") >= 0);
        // The title is filled in only by the handler, so this waits until the box has really been
        // shown.
        QTRY_COMPARE(title, QStringLiteral("Device discovery error"));
        m_world.clearFaults();
    }
};

QTEST_MAIN(TstDevicesWindow)
#include "tst_devices_window.moc"
