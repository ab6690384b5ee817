/*
 * Exercises DeviceTree through fake devices whose opening, location and configuration each case
 * controls. A case fills the resolver's list, refreshes the tree and then reads the items, the
 * device list, the actions and the stored settings. A refresh saves the devices that are open,
 * closes them, asks the resolver again, and opens and configures what it gets, so many cases
 * refresh twice to see what carries over. Settings outlive a tree, which is why they are cleared
 * before each case and why some cases build a second fixture to stand for a restart.
 */
#include "devices/devicetree.h"
#include "support/fakedevices.h"
#include "support/testsettings.h"

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QSettings>
#include <QToolTip>
#include <QTreeWidget>
#include <QtTest>

using namespace TavrixStudio;
using Fake::device;

class TstDeviceTree : public QObject
{
    Q_OBJECT

private:
    struct Fixture
    {
        Fixture()
        {
            resolver.devices.clear();
            plugin = new Fake::Plugin(&resolver, {QStringLiteral("Fako")});
            tree = new DeviceTree(&widget, {plugin}, &window);
        }
        // Runs before the members are destroyed, so the tree goes while its widget, its window and
        // the resolver still exist.
        ~Fixture() { delete tree; }

        QTreeWidgetItem *item(int i) const { return widget.topLevelItem(i); }

        QWidget window;
        QTreeWidget widget;
        Fake::Resolver resolver;
        Fake::Plugin *plugin;
        DeviceTree *tree;
    };

    static Fake::Device *fake(const QSharedPointer<Tavrix::Device> &dev)
    {
        // Valid only for devices made by Fake::device(); nothing is checked at run time.
        return static_cast<Fake::Device *>(dev.data());
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        Q_INIT_RESOURCE(icons);
    }
    // Ticks and values are stored under type and serial, and the cases reuse names such as Fako
    // S1, so leftovers would change their results.
    void init() { TavrixTest::clearSettings(); }

    void listsDevicesWithStateIconAndColour()
    {
        Fixture f;
        // One device for each outcome: S1 opens normally, S2 refuses to open, S3 has a location to
        // show, and S4 has an interface number for which the tree has no icon.
        f.resolver.devices = {device("Fako", "S1", Tavrix::DeviceInterfaceUsb),
                              device("Fako", "S2", Tavrix::DeviceInterfacePci, true),
                              device("Fako", "S3", Tavrix::DeviceInterfaceEthernet), device("Fako", "S4", 9)};
        fake(f.resolver.devices[2])->setLocation(QStringLiteral("10.0.0.7"));
        f.tree->refreshDeviceList();

        QCOMPARE(f.widget.topLevelItemCount(), 4);
        QCOMPARE(f.tree->deviceList(), f.resolver.devices);
        QCOMPARE(f.item(0)->text(0), QStringLiteral("Fako-M, S1"));
        QCOMPARE(f.item(2)->text(0), QStringLiteral("Fako-M, S3 (10.0.0.7)"));

        QCOMPARE(f.item(0)->checkState(0), Qt::Checked);
        QCOMPARE(f.item(1)->checkState(0), Qt::Unchecked); // did not open
        QCOMPARE(f.item(0)->foreground(0).color(), QColor(Qt::darkGreen));
        QCOMPARE(f.item(1)->foreground(0).color(), QColor(Qt::red));

        // QIcon has no comparison of its own, so the icons are compared as rendered images.
        const auto pixels = [](const QIcon &icon) { return icon.pixmap(16, 16).toImage(); };
        QCOMPARE(pixels(f.item(0)->icon(0)), pixels(QIcon(":/icons/usb.png")));
        QCOMPARE(pixels(f.item(1)->icon(0)), pixels(QIcon(":/icons/pci.png")));
        QCOMPARE(pixels(f.item(2)->icon(0)), pixels(QIcon(":/icons/ipaddr.png")));
        // Two missing icons would also compare equal; this makes sure that there was a picture at
        // all.
        QVERIFY(!pixels(f.item(0)->icon(0)).isNull());
        QVERIFY(f.item(3)->icon(0).isNull());

        // S2 is left out because it did not open and so is not ticked; the order is that of the
        // resolver.
        QCOMPARE(f.tree->selectedList(),
                 (QList<QSharedPointer<Tavrix::Device>>{f.resolver.devices[0], f.resolver.devices[2],
                                                        f.resolver.devices[3]}));
    }

    // A narrow panel cuts descriptions in the middle, so that the location
    // at their end stays in view; hovering shows the whole description.
    void narrowPanelKeepsLocationAndShowsAllOnHover()
    {
        Fixture f;
        f.resolver.devices = {device("Fako", "S1-with-a-long-serial", Tavrix::DeviceInterfaceEthernet)};
        fake(f.resolver.devices[0])->setLocation(QStringLiteral("192.168.100.200"));
        f.tree->refreshDeviceList();
        // Too narrow for the description, so the text has to be shortened.
        f.widget.resize(150, 200);
        f.widget.show();
        // The item's rectangle used below is reliable only once the widget is laid out on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&f.widget));
        QCOMPARE(f.widget.textElideMode(), Qt::ElideMiddle);

        const QString full = QStringLiteral("Fako-M, S1-with-a-long-serial (192.168.100.200)");
        const QRect rect = f.widget.visualItemRect(f.item(0));
        // Sent to the viewport, which is where an item view receives its mouse and help events;
        // the event needs the position in local and in global coordinates.
        QHelpEvent hover(QEvent::ToolTip, rect.center(), f.widget.viewport()->mapToGlobal(rect.center()));
        QApplication::sendEvent(f.widget.viewport(), &hover);
        QTRY_COMPARE(QToolTip::text(), full);
        // The tip is global to the application and would otherwise still be up in the next case.
        QToolTip::hideText();
    }

    // The same module over USB and over Ethernet: only the first entry is
    // ticked, and ticking the other one moves the tick.
    void sameModuleTickedOnce()
    {
        Fixture f;
        // Type and serial together identify a module: the first two entries are one module on two
        // interfaces, while the third shares only the serial.
        f.resolver.devices = {device("Fako", "S1", Tavrix::DeviceInterfaceUsb),
                              device("Fako", "S1", Tavrix::DeviceInterfaceEthernet),
                              device("Other", "S1", Tavrix::DeviceInterfaceUsb)};
        f.tree->refreshDeviceList();
        QCOMPARE(f.item(0)->checkState(0), Qt::Checked);
        QCOMPARE(f.item(1)->checkState(0), Qt::Unchecked);
        QCOMPARE(f.item(2)->checkState(0), Qt::Checked); // another type is another module

        // The tick moves at once, without a refresh, and the unrelated third entry must not
        // change.
        f.item(1)->setCheckState(0, Qt::Checked);
        QCOMPARE(f.item(0)->checkState(0), Qt::Unchecked);
        QCOMPARE(f.item(1)->checkState(0), Qt::Checked);
        QCOMPARE(f.item(2)->checkState(0), Qt::Checked);

        // The moved tick survives the next refresh.
        f.tree->refreshDeviceList();
        // Had the choice been lost, the first entry would win again as it did at the first
        // refresh.
        QCOMPARE(f.item(0)->checkState(0), Qt::Unchecked);
        QCOMPARE(f.item(1)->checkState(0), Qt::Checked);
    }

    void storedSelection_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("ticked");
        QTest::newRow("false") << QVariant(false) << false;
        QTest::newRow("true") << QVariant(true) << true;
        QTest::newRow("text false") << QVariant(QStringLiteral("false")) << false;
        // Only a value that reads as false removes the tick. QVariant takes the text "maybe" as
        // true.
        QTest::newRow("garbage") << QVariant(QStringLiteral("maybe")) << true;
        // A list cannot be converted, and a plain toBool() would give false; the expected tick
        // shows that such a value counts as not stored.
        QTest::newRow("list") << QVariant(QStringList{"a", "b"}) << true;
    }
    void storedSelection()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, ticked);
        {
            // Written before the tree exists, under the key made of description and interface.
            QSettings set;
            set.setValue(QStringLiteral("Devices/Fako-M, S1, USB/selected"), stored);
        }
        Fixture f;
        f.resolver.devices = {device("Fako", "S1", Tavrix::DeviceInterfaceUsb)};
        f.tree->refreshDeviceList();
        QCOMPARE(f.item(0)->checkState(0), ticked ? Qt::Checked : Qt::Unchecked);
    }

    void configurationByKeyThenTypeName()
    {
        {
            QSettings set;
            set.beginGroup(QStringLiteral("Devices"));
            // S1 gets a group of its own with 11, and the type name gets 22 as the fallback for
            // devices without one. Both carry the configuration type name that Fake::Config
            // reports.
            set.setValue(QStringLiteral("Fako-M, S1, PCI|PCIe/configDevTypeName"), QStringLiteral("Fakon"));
            set.setValue(QStringLiteral("Fako-M, S1, PCI|PCIe/Value"), 11);
            set.setValue(QStringLiteral("Fako/configDevTypeName"), QStringLiteral("Fakon"));
            set.setValue(QStringLiteral("Fako/Value"), 22);
        }
        Fixture f;
        f.resolver.devices = {device("Fako", "S1", Tavrix::DeviceInterfacePci),
                              device("Fako", "S2", Tavrix::DeviceInterfacePci),
                              device("Fako", "S3", Tavrix::DeviceInterfacePci, true)};
        f.tree->refreshDeviceList();
        // S1 finds its own key and takes 11; S2 has none and falls back to 22 from the type name.
        QCOMPARE(fake(f.resolver.devices[0])->value(), 11);
        QCOMPARE(fake(f.resolver.devices[1])->value(), 22);
        QCOMPARE(fake(f.resolver.devices[2])->value(), 0); // not opened, nothing loaded
    }

    // Changes made since the last save survive a refresh and a new tree,
    // and every open device is stored under its key and its type name.
    void stateSavedBeforeRefresh()
    {
        // Made outside the fixture, so the case can go on asking the same objects across
        // refreshes.
        auto d1 = device("Fako", "S1", Tavrix::DeviceInterfaceUsb);
        auto d2 = device("Fako", "S2", Tavrix::DeviceInterfaceUsb);
        {
            Fixture f;
            f.resolver.devices = {d1, d2};
            f.tree->refreshDeviceList();
            // Neither this value nor the tick below is saved by hand: the next refresh has to
            // store them before it closes the devices.
            fake(d1)->setValue(5);
            f.item(1)->setCheckState(0, Qt::Unchecked);
            f.tree->refreshDeviceList();
            QCOMPARE(fake(d1)->value(), 5);
            QCOMPARE(f.item(1)->checkState(0), Qt::Unchecked);
            QSettings set;
            f.tree->saveDevicesState(set);
        }
        QSettings set;
        QCOMPARE(set.value("Devices/Fako-M, S1, USB/selected").toBool(), true);
        QCOMPARE(set.value("Devices/Fako-M, S2, USB/selected").toBool(), false);
        QCOMPARE(set.value("Devices/Fako-M, S1, USB/Value").toInt(), 5);
        // Each open device also writes the group of its type name. S1 puts 5 there and S2 then
        // overwrites it with its own 0.
        QCOMPARE(set.value("Devices/Fako/Value").toInt(), 0); // the last device saved

        // New device objects start at 0, so a 5 here must have been loaded from the settings.
        Fixture g;
        g.resolver.devices = {device("Fako", "S1", Tavrix::DeviceInterfaceUsb),
                              device("Fako", "S2", Tavrix::DeviceInterfaceUsb)};
        g.tree->refreshDeviceList();
        QCOMPARE(fake(g.resolver.devices[0])->value(), 5);
        QCOMPARE(g.item(1)->checkState(0), Qt::Unchecked);
    }

    // A module that stops answering must not lose its stored tick and
    // configuration to the defaults of its unopened object.
    void unopenedDeviceKeepsStoredState()
    {
        auto dev = device("Fako", "S1", Tavrix::DeviceInterfaceEthernet);
        Fixture f;
        f.resolver.devices = {dev};
        f.tree->refreshDeviceList();
        // Set while the device is open, so the refresh that follows still saves 9 before the
        // reopening fails.
        fake(dev)->setValue(9);
        fake(dev)->failing << QStringLiteral("open");
        f.tree->refreshDeviceList(); // saved while open, then fails to reopen
        // This missing tick shows the failure and is not a choice of the user, so it must not
        // reach the settings.
        QCOMPARE(f.item(0)->checkState(0), Qt::Unchecked);
        f.tree->refreshDeviceList(); // nothing written for the failed device

        QSettings set;
        // Still true and 9 after two refreshes with the device failing. Saving the unopened device
        // would have stored false here.
        QCOMPARE(set.value("Devices/Fako-M, S1, Ethernet/selected").toBool(), true);
        QCOMPARE(set.value("Devices/Fako-M, S1, Ethernet/Value").toInt(), 9);

        fake(dev)->failing.clear();
        // Once the device opens again, the tick comes back from the stored value.
        f.tree->refreshDeviceList();
        QCOMPARE(f.item(0)->checkState(0), Qt::Checked);
        QCOMPARE(f.item(0)->foreground(0).color(), QColor(Qt::darkGreen));
    }

    void actionsFollowSelection()
    {
        Fixture f;
        // The plugin serves only "Fako", so no plugin answers for the second device.
        f.resolver.devices = {device("Fako", "S1", Tavrix::DeviceInterfaceUsb),
                              device("Unserved", "S2", Tavrix::DeviceInterfaceUsb)};
        f.plugin->disabled = {TavrixDevPlugin::ActionDevIfaceConfig};
        QAction cfg("cfg"), iface("iface"), firmware("fw"), asyncIo("io");
        f.tree->addAction(TavrixDevPlugin::ActionDevConfig, &cfg);
        f.tree->addAction(TavrixDevPlugin::ActionDevIfaceConfig, &iface);
        f.tree->addAction(TavrixDevPlugin::ActionDevUpdateFirmware, &firmware);
        f.tree->addAction(TavrixDevPlugin::ActionDevAsyncIo, &asyncIo);
        // The same actions make up the context menu, in the order they were added.
        QCOMPARE(f.widget.actions(), (QList<QAction *>{&cfg, &iface, &firmware, &asyncIo}));
        QCOMPARE(f.widget.contextMenuPolicy(), Qt::ActionsContextMenu);
        f.tree->refreshDeviceList();

        const QList<QAction *> all{&cfg, &iface, &firmware, &asyncIo};
        // Without a current item there is no device to act on, so everything is off.
        for (QAction *a : all)
            QVERIFY(!a->isEnabled());

        // Becoming current is what makes the tree ask the plugin; only the action that it lists as
        // disabled stays off.
        f.widget.setCurrentItem(f.item(0));
        QVERIFY(cfg.isEnabled());
        QVERIFY(!iface.isEnabled());
        QVERIFY(firmware.isEnabled());
        QVERIFY(asyncIo.isEnabled());

        asyncIo.trigger();
        QCOMPARE(f.plugin->execs.size(), 1);
        QCOMPARE(f.plugin->execs[0].first, TavrixDevPlugin::ActionDevAsyncIo);
        QCOMPARE(f.plugin->execs[0].second, f.resolver.devices[0]);
        // The window given to the tree is passed on as the parent for whatever the action opens.
        QCOMPARE(f.plugin->lastParent, &f.window);

        // A device that no family serves offers nothing.
        f.widget.setCurrentItem(f.item(1));
        for (QAction *a : all)
            QVERIFY(!a->isEnabled());

        // Double-click runs the default action without asking for it.
        f.plugin->disabled = {TavrixDevPlugin::ActionDevConfig};
        f.widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.widget));
        const QPoint pos = f.widget.visualItemRect(f.item(0)).center();
        // The view reports a double-click only for the item that was pressed before, so a single
        // click comes first. It also makes the served device current again.
        QTest::mouseClick(f.widget.viewport(), Qt::LeftButton, {}, pos);
        QTest::mouseDClick(f.widget.viewport(), Qt::LeftButton, {}, pos);
        // The count goes from 1 to 2 although the plugin reports this action as disabled.
        QCOMPARE(f.plugin->execs.size(), 2);
        QCOMPARE(f.plugin->execs[1].first, TavrixDevPlugin::ActionDevConfig);

        // The run hooks re-ask the plugin.
        f.plugin->disabled = {TavrixDevPlugin::ActionDevAsyncIo};
        // The selection does not change here, so the new state can come only from the hook asking
        // again.
        f.tree->procStart();
        QVERIFY(!asyncIo.isEnabled());
        f.plugin->disabled.clear();
        f.tree->procStop();
        QVERIFY(asyncIo.isEnabled());
    }

    // A device gone at the next refresh leaves its list, its item and the
    // actions, also when it was selected and an action still holds it.
    void vanishedDeviceWhileSelected()
    {
        Fixture f;
        f.resolver.devices = {device("Fako", "S1", Tavrix::DeviceInterfaceUsb),
                              device("Fako", "S2", Tavrix::DeviceInterfaceUsb)};
        QAction cfg("cfg");
        f.tree->addAction(TavrixDevPlugin::ActionDevConfig, &cfg);
        f.tree->refreshDeviceList();
        f.widget.setCurrentItem(f.item(0));
        // A weak pointer watches the device without keeping it alive; a shared one would defeat
        // the last check.
        QWeakPointer<Tavrix::Device> gone = f.resolver.devices[0];

        // The refresh runs from inside the action, as a dialog's refresh would.
        f.plugin->onExec = [&] {
            f.resolver.devices.removeFirst();
            f.tree->refreshDeviceList();
        };
        // The trigger returns only after the nested refresh is done, so the device leaves the tree
        // while its own action is still running.
        cfg.trigger();
        QCOMPARE(f.plugin->execs.size(), 1);
        QCOMPARE(f.widget.topLevelItemCount(), 1);
        QCOMPARE(f.tree->deviceList().size(), 1);
        QVERIFY(!cfg.isEnabled());
        // Asking about a device that is no longer listed must answer false.
        QCOMPARE(f.tree->selected(f.plugin->execs[0].second), false);
        // Drops the reference held by the plugin's record. If the list, an item or an action still
        // had one, the device would live on and the next check would fail.
        f.plugin->execs.clear();
        QVERIFY(gone.isNull()); // the action was the last holder
    }

    // Children hang below their parent; ticks spread down and a mixed set
    // shows the parent partly checked.
    void childDevicesAndTriState()
    {
        // Declared before the fixture and so destroyed after it: the tree and the parent device
        // use this resolver by plain pointer.
        Fake::Resolver children;
        children.devices = {device("Fako", "C1", Tavrix::DeviceInterfaceHovi),
                            device("Fako", "C2", Tavrix::DeviceInterfaceHovi)};
        auto parent = device("Fako", "P", Tavrix::DeviceInterfaceUsb);
        fake(parent)->setChildResolver(&children);
        Fixture f;
        f.resolver.devices = {parent};
        f.tree->refreshDeviceList();
        QTreeWidgetItem *p = f.item(0);
        QCOMPARE(p->childCount(), 2);
        // The device list is flat and counts the parent with its two children, while the widget
        // has one top-level item.
        QCOMPARE(f.tree->deviceList().size(), 3);

        // One of two children off leaves the parent partly checked, both off clear it, and ticking
        // the parent then ticks both again.
        p->child(0)->setCheckState(0, Qt::Unchecked);
        QCOMPARE(p->checkState(0), Qt::PartiallyChecked);
        p->child(1)->setCheckState(0, Qt::Unchecked);
        QCOMPARE(p->checkState(0), Qt::Unchecked);
        p->setCheckState(0, Qt::Checked);
        QCOMPARE(p->child(0)->checkState(0), Qt::Checked);
        QCOMPARE(p->child(1)->checkState(0), Qt::Checked);
    }

    void refreshClosesAndReopens()
    {
        Fixture f;
        auto dev = device("Fako", "S1", Tavrix::DeviceInterfaceUsb);
        f.resolver.devices = {dev};
        f.tree->refreshDeviceList();
        f.tree->refreshDeviceList();
        // Each refresh opens the device anew, even though it was already open at the second one.
        QCOMPARE(fake(dev)->opens(), 2);
        QVERIFY(dev->isOpened());
        // The local pointer keeps the device alive, so its closed state can be seen after the tree
        // has let go of it.
        f.resolver.devices.clear();
        f.tree->refreshDeviceList();
        QVERIFY(!dev->isOpened()); // closed by the refresh that dropped it
        QCOMPARE(f.widget.topLevelItemCount(), 0);
    }
};

QTEST_MAIN(TstDeviceTree)
#include "tst_devicetree.moc"
