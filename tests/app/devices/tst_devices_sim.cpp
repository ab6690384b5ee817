// The device tree, the IP address list and the network browser model over
// the module family and the simulated modules.
#include "core/log.h"
#include "device/device.h"
#include "device/devinasyncdig.h"
#include "devices/devicetree.h"
#include "devices/ipaddrconfig.h"
#include "devices/networkbrowsermodel.h"
#include "kesto/kestodevplugin.h"
#include "kesto/kestoresolver.h"
#include "support/fakeruncontext.h"
#include "support/simworld.h"
#include "support/testsettings.h"

#include <kestosim.h>

#include <QSettings>
#include <QTreeWidget>
#include <QtTest>

#include <thread>

using namespace TavrixStudio;

namespace {

// Nuvik N1 has both a bus location and an address, so it can turn up twice in a tree; its instance
// name is what the network browser shows. Pevor P1 can be found on its bus only.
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
)";

} // namespace

// Each case starts from a freshly loaded World, builds a Fixture, refreshes the tree and compares
// the rows. Detaching a module, withdrawing its service or adding a fault in the simulation stands
// for what would happen to real hardware.
class TstDevicesSim : public QObject
{
    Q_OBJECT

    TavrixTest::SimWorld m_world;

private:
    // The three objects under test share one set of plugins, that of the tree, so an address or a
    // service enabled in a model shows up in the tree at its next refresh.
    struct Fixture
    {
        Fixture() : tree(new DeviceTree(&widget, &window))
        {
            // The tree has to exist first, because both models are built on its plugins.
            ipList = new IpAddrConfig(tree->devPlugins(), nullptr);
            netModel = new NetworkBrowserModel(tree->devPlugins(), nullptr);
            context.ipList = ipList; // a refresh waits for its lookups
        }
        ~Fixture()
        {
            // The resolver outlives the fixture: take back what was handed to it.
            while (ipList->rowCount() > 0)
                ipList->remRecord(0);
            // Browsing is switched off while the model still exists, and both models are deleted
            // before the tree whose plugins they were given.
            netModel->browseEnable(false);
            for (const auto &dev : tree->deviceList())
                dev->close();
            delete netModel;
            delete ipList;
            delete tree;
        }
        QStringList rows() const
        {
            QStringList out;
            for (int i = 0; i < widget.topLevelItemCount(); ++i) {
                QTreeWidgetItem *item = widget.topLevelItem(i);
                // One string holds all that is compared, for example "Pevor-P-G-D, P1 (pcie-1)
                // [x]". A partly checked item would read as "[ ]" too.
                out << item->text(0) + (item->checkState(0) == Qt::Checked ? " [x]" : " [ ]") +
                           (item->foreground(0).color() == QColor(Qt::red) ? " red" : "");
            }
            return out;
        }

        TavrixTest::FakeRunContext context;
        // The window and the widget are members, so they are destroyed after the destructor body
        // has deleted the tree that uses them.
        QWidget window;
        QTreeWidget widget;
        DeviceTree *tree;
        IpAddrConfig *ipList;
        NetworkBrowserModel *netModel;
    };

private slots:
    void initTestCase()
    {
        // Fixes number and text formatting, whatever the locale of the machine.
        QLocale::setDefault(QLocale::c());
        // Resources linked in from a static library are not registered unless they are asked for
        // by name.
        Q_INIT_RESOURCE(icons);
    }
    void init()
    {
        QVERIFY2(m_world.load(World), qPrintable(m_world.error()));
    }
    // Runs after a failed case as well, so a fault cannot leak into the next one.
    void cleanup() { m_world.clearFaults(); }

    void modulesOpenedAndTicked()
    {
        Fixture f;
        f.tree->refreshDeviceList();
        QCOMPARE(f.rows(), (QStringList{"Nuvik-P-EU-D, N1 (usb-1) [x]", "Pevor-P-G-D, P1 (pcie-1) [x]"}));
        QVERIFY(!f.widget.topLevelItem(0)->icon(0).isNull());
        QVERIFY(f.tree->deviceList()[0]->isOpened());
        QCOMPARE(f.tree->selectedList().size(), 2);
    }

    void failingOpenIsRedAndUnticked()
    {
        // A negative result means the fault was not accepted, and the case would then prove
        // nothing.
        QVERIFY(m_world.addFault("Kesto_OpenByDevRecord serial=P1 times=0") >= 0);
        Fixture f;
        f.tree->refreshDeviceList();
        QCOMPARE(f.rows().size(), 2);
        QCOMPARE(f.rows()[0], QStringLiteral("Nuvik-P-EU-D, N1 (usb-1) [x]"));
        // Only the location, the tick and the colour are compared for the module that did not
        // open.
        QVERIFY2(f.rows()[1].endsWith("(pcie-1) [ ] red"), qPrintable(f.rows()[1]));
        QCOMPARE(f.tree->selectedList().size(), 1);
    }

    // The module over USB and over Ethernet: listed twice, ticked once; the
    // address row switched off takes it away at the next refresh.
    void sameModuleByAddress()
    {
        Fixture f;
        QStringList warnings;
        // The lambda fills a local list by reference, so it is disconnected below before that list
        // goes out of scope.
        auto conn = connect(Tavrix::Log::instance(), &Tavrix::Log::message, this,
                            [&warnings](QSharedPointer<Tavrix::LogMessage> m) {
                                if (m->level().number() == Tavrix::LogLevel::LevelWarning)
                                    warnings << m->msg() + QStringLiteral(" / ") + m->err().msg();
                            });
        f.ipList->addRecord("Nuvik", QHostAddress("127.0.9.1"));
        f.ipList->addRecord("Nuvik", QHostAddress("127.0.9.99")); // nobody there
        f.tree->refreshDeviceList();
        disconnect(conn);
        // The dead address adds no row. N1 is already ticked through USB, so its Ethernet entry
        // comes unticked.
        QCOMPARE(f.rows(), (QStringList{"Nuvik-P-EU-D, N1 (usb-1) [x]", "Pevor-P-G-D, P1 (pcie-1) [x]",
                                        "Nuvik-P-EU-D, N1 (127.0.9.1) [ ]"}));
        // The address that did not answer says so in its row and in the log.
        const QString apiText = QString::fromUtf8(Kesto_GetErrorString(KESTO_ERR_HOST_UNREACHABLE));
        QCOMPARE(f.ipList->index(0, 1).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("The device answered at this address"));
        QCOMPARE(f.ipList->index(1, 1).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("No answer at this address: ") + apiText);
        QCOMPARE(warnings, QStringList{"No Nuvik device answered at the address 127.0.9.99 / " + apiText});
        // Ticking the address entry must take the tick from the USB entry of the same module.
        f.widget.topLevelItem(2)->setCheckState(0, Qt::Checked);
        QCOMPARE(f.widget.topLevelItem(0)->checkState(0), Qt::Unchecked);

        // With its address off, N1 is left with the USB entry, which stays unticked: the tick had
        // moved to the entry that is now gone.
        f.ipList->setData(f.ipList->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
        f.tree->refreshDeviceList();
        QCOMPARE(f.rows(), (QStringList{"Nuvik-P-EU-D, N1 (usb-1) [ ]", "Pevor-P-G-D, P1 (pcie-1) [x]"}));
    }

    void ticksAndConfigurationsSurviveRestart()
    {
        {
            // The inner scope destroys the first tree and its settings object, as the end of a
            // session would.
            Fixture f;
            f.tree->refreshDeviceList();
            f.widget.topLevelItem(1)->setCheckState(0, Qt::Unchecked);
            QSettings set;
            f.tree->saveDevicesState(set);
        }
        QSettings set;
        set.beginGroup("Devices");
        // The key is the description and the interface, without the location: "Pevor-P-G-D, P1
        // (pcie-1)" is stored as "Pevor-P-G-D, P1, PCI|PCIe". A further group is named after the
        // type alone.
        QVERIFY(set.childGroups().contains("Pevor-P-G-D, P1, PCI|PCIe"));
        QVERIFY(set.childGroups().contains("Nuvik-P-EU-D, N1, USB"));
        QVERIFY(set.childGroups().contains("Pevor"));
        QCOMPARE(set.value("Pevor-P-G-D, P1, PCI|PCIe/selected").toBool(), false);
        set.endGroup();

        // A new tree remembers nothing itself, so the missing tick on P1 can only come from the
        // settings.
        Fixture g;
        g.tree->refreshDeviceList();
        QCOMPARE(g.rows(), (QStringList{"Nuvik-P-EU-D, N1 (usb-1) [x]", "Pevor-P-G-D, P1 (pcie-1) [ ]"}));
    }

    void announcedModulePickedInTheBrowser()
    {
        Fixture f;
        f.netModel->browseEnable(true);
        // Announcements arrive while the browse runs, so the event loop is turned until the row is
        // there.
        QTRY_COMPARE(f.netModel->rowCount(), 1);
        QCOMPARE(f.netModel->index(0, 0).data().toString(), QStringLiteral("bench-n1"));
        QCOMPARE(f.netModel->index(0, 3).data().toString(), QStringLiteral("127.0.9.1"));
        // Ticking the row makes the module a third entry at the next refresh, beside the two found
        // on their buses.
        QVERIFY(f.netModel->setData(f.netModel->index(0, 0), Qt::Checked, Qt::CheckStateRole));
        f.tree->refreshDeviceList();
        QCOMPARE(f.widget.topLevelItemCount(), 3);
        QCOMPARE(f.tree->deviceList()[2]->iface(), int(Tavrix::DeviceInterfaceEthernet));

        QCOMPARE(KestoSim_SvcWithdraw("N1"), 0);
        QTRY_COMPARE(f.netModel->rowCount(), 0);
        f.tree->refreshDeviceList();
        QCOMPARE(f.widget.topLevelItemCount(), 2);
        // The row is gone, but the choice is kept by instance name.
        QCOMPARE(f.netModel->enabledNames(), QStringList{"bench-n1"}); // remembered for its return
    }

    void detachedModuleWhileSelected()
    {
        Fixture f;
        f.tree->refreshDeviceList();
        f.widget.setCurrentItem(f.widget.topLevelItem(0));
        // This reference keeps the object alive after the tree has dropped it, so its state can
        // still be checked.
        QSharedPointer<Tavrix::Device> held = f.tree->deviceList()[0];
        QCOMPARE(KestoSim_DetachModule("N1"), 0);
        f.tree->refreshDeviceList();
        QCOMPARE(f.rows(), QStringList{"Pevor-P-G-D, P1 (pcie-1) [x]"});
        QVERIFY(!held->isOpened());
        QVERIFY(!held->open().isSuccess()); // the held object fails cleanly
    }

    // A module that stops answering while open is greyed (its tick kept for
    // its return) as soon as any thread notices, and is shown normal again
    // once a refresh finds it back.
    void lostModuleGreyedUntilBack()
    {
        Fixture f;
        f.tree->refreshDeviceList();
        // Earlier cases may have changed the order of the bus modules.
        const int row = f.tree->deviceList()[0]->name() == QLatin1String("Nuvik") ? 0 : 1;
        QSharedPointer<Tavrix::Device> nuvik = f.tree->deviceList()[row];
        QCOMPARE(nuvik->name(), QStringLiteral("Nuvik"));
        QTreeWidgetItem *item = f.widget.topLevelItem(row);
        QCOMPARE(item->foreground(0).color(), QColor(Qt::darkGreen));

        QCOMPARE(KestoSim_DetachModule("N1"), 0);
        Tavrix::Error err;
        // The failing read runs outside the GUI thread, so the colour can change only after the
        // loss has been passed on to it. That is why the check further down waits with
        // QTRY_COMPARE.
        std::thread reader([&] {
            unsigned value = 0;
            err = nuvik->devInAsyncDig()->inAsyncDig(&value);
        });
        // Joining first makes err, which the thread writes without a lock, readable here.
        reader.join();
        QCOMPARE(err.code(), KESTO_ERR_DEVICE_LOST);
        QVERIFY(nuvik->isLost());
        QTRY_COMPARE(item->foreground(0).color(), QColor(Qt::gray));
        QVERIFY2(item->toolTip(0).contains("Connection lost"), qPrintable(item->toolTip(0)));
        QVERIFY(item->font(0).italic());
        QCOMPARE(item->checkState(0), Qt::Checked);
        // With two rows, 1 - row is the other module, which must keep its normal colour.
        QCOMPARE(f.widget.topLevelItem(1 - row)->foreground(0).color(), QColor(Qt::darkGreen));

        QCOMPARE(KestoSim_AttachModule("N1"), 0);
        f.tree->refreshDeviceList();
        // Compares the pointers: a module that returns must keep its object, so that those holding
        // it can go on using it.
        QCOMPARE(f.tree->deviceList()[row], nuvik); // the same module, found again
        QVERIFY(!nuvik->isLost());
        // Fetched again, since the pointer from before the refresh may belong to a deleted item.
        item = f.widget.topLevelItem(row);
        QCOMPARE(item->foreground(0).color(), QColor(Qt::darkGreen));
        QVERIFY(!item->font(0).italic());
        QCOMPARE(item->checkState(0), Qt::Checked);
        QVERIFY(!item->toolTip(0).contains("Connection lost"));
    }
};

QTEST_MAIN(TstDevicesSim)
#include "tst_devices_sim.moc"
