/*
 * Tests how the resolver builds its device list from three sources: modules on a bus, addresses
 * the user adds, and services the network browser finds. The hardware is a simulated world
 * described as text, loaded again before each test and altered during a test by detaching modules,
 * withdrawing services or injecting faults. One resolver is shared by all tests, so a test that
 * adds addresses or services also removes them, and the browser is stopped after each test.
 * Browser signals are collected in a list that is polled while the event loop runs. A further test
 * covers the plugin actions offered for a device.
 */
#include "device/device.h"
#include "device/devicesvcrecord.h"
#include "kesto/kesto.h"
#include "kesto/kestodevplugin.h"
#include "kesto/kestoresolver.h"
#include "kesto/nuvik.h"
#include "kesto/nuviknetbrowser.h"
#include "kesto/nuviksvcrecord.h"
#include "kesto/pevor.h"
#include "support/simworld.h"

#include <kestosim.h>

#include <QtTest>

#include <cstdio>
#include <cstdlib>

using namespace Tavrix;
using DevList = QList<QSharedPointer<Device>>;

namespace {

// N1 can be reached both by USB and by its address, while N2 has "bus = no" and shows up only
// through the network. A plain enumeration therefore gives two devices, N1 and P1. The non-ASCII
// instance name of N2 checks that service names pass through as UTF-8.
const char *const World = R"(
[world]
speed = unpaced

[module Nuvik]
serial = N1
location = usb-1
ip = 127.0.9.1
instance = bench-n1
ch1 = counter

[module Pevor]
serial = P1
location = pcie-1
pullups = no

[module Nuvik]
serial = N2
bus = no
ip = 127.0.9.2
instance = Прибор №2
)";

// Gives one "name interface location" string per device in list order, so comparing the result
// checks the order of the devices as well as their identity.
QStringList describe(const DevList &list)
{
    QStringList out;
    for (const QSharedPointer<Device> &dev : list)
        out << dev->name() + QLatin1Char(' ') + dev->ifaceName() + QLatin1Char(' ') + dev->location();
    return out;
}

// A service of another family.
class ForeignSvc : public DeviceSvcRecord
{
public:
    QString instanceName() const override { return QStringLiteral("other"); }
    QString deviceName() const override { return QStringLiteral("Other"); }
    QString deviceSerial() const override { return QString(); }
    QHostAddress hostAddress() const override { return QHostAddress(); }
    bool isEqual(DeviceSvcRecord *) const override { return false; }
};

// One browser report, kept in order of arrival until the next init() clears the list.
struct BrowseEvent
{
    QSharedPointer<DeviceSvcRecord> rec;
    DeviceNetworkBrowser::Event event;
};

// Checked after main() has returned: the browser that cleanupTestCase() leaves
// browsing has ended with the application object, before static destruction.
struct BrowserEndedBeforeExit
{
    ~BrowserEndedBeforeExit()
    {
        // The object is built before main() starts, so its destructor runs after main() has
        // returned, when Qt Test can no longer record a failure. std::_Exit() sets the exit status
        // to 1 at once, without running the remaining exit handlers.
        if (kestoResolver::resolver()->netBrowser()->isRunning()) {
            std::fputs("FAIL: the network browser still runs after main() returned\n", stderr);
            std::_Exit(1);
        }
    }
} s_browserEnded;

} // namespace

// Qt Test runs the slots in the order of declaration, with init() and cleanup() around each test
// and each data row. m_world is declared before r, so the simulated world is constructed before
// the resolver is first fetched here.
class TestKestoResolver : public QObject
{
    Q_OBJECT

    TavrixTest::SimWorld m_world;

private:
    kestoResolver *r = kestoResolver::resolver();
    QList<BrowseEvent> events;

    // Waits for the browser to report the service of instance name.
    QSharedPointer<DeviceSvcRecord> waitFor(const QString &name, DeviceNetworkBrowser::Event event)
    {
        QSharedPointer<DeviceSvcRecord> found;
        (void)QTest::qWaitFor([&] {
            // The whole list is scanned on each poll, so an event that came in before the call
            // counts too, and the latest match wins. On a timeout the result stays null, which the
            // callers check.
            for (const BrowseEvent &e : qAsConst(events)) {
                if (e.event == event && e.rec->instanceName() == name)
                    found = e.rec;
            }
            return !found.isNull();
        });
        return found;
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        connect(r->netBrowser(), &DeviceNetworkBrowser::stateChanged, this,
                [this](QSharedPointer<DeviceSvcRecord> rec, DeviceNetworkBrowser::Event e) {
                    // With this object as the context, the slot runs in the test's thread even
                    // when the browser emits from its worker. The list thus needs no lock, but it
                    // grows only while the event loop runs, as it does inside waitFor().
                    events.append({rec, e});
                });
    }
    void init()
    {
        // Loading the world again brings back modules that an earlier test detached and undoes
        // changed locations, so each data row starts from the same two bus modules.
        QVERIFY2(m_world.load(World), qPrintable(m_world.error()));
        events.clear();
    }
    void cleanup()
    {
        // stopRequest() is followed by stopWiat() because the worker has to be finished before the
        // next init() replaces the world under it. The wait is given 5000 ms.
        r->netBrowser()->stopRequest();
        QVERIFY(r->netBrowser()->stopWiat(5000));
        m_world.clearFaults();
    }
    // Quitting while browsing: see BrowserEndedBeforeExit.
    void cleanupTestCase()
    {
        // cleanup() does not run after this function, so the browser really is still running when
        // main() ends.
        r->netBrowser()->start();
        QVERIFY(r->netBrowser()->isRunning());
    }

    void busModulesKeepTheirObjects()
    {
        const DevList first = r->getDevList();
        // N2 is missing here because of its "bus = no", and Nuvik modules come before Pevor ones.
        // Later tests rely on this order when they index the list.
        QCOMPARE(describe(first), (QStringList{"Nuvik USB usb-1", "Pevor PCI/PCIe pcie-1"}));
        QVERIFY(qobject_cast<Nuvik *>(first[0].data()));
        QVERIFY(qobject_cast<Pevor *>(first[1].data()));

        // Unopened modules have no serial yet, so they cannot be told apart
        // and are made anew; an opened one keeps its object.
        QVERIFY(first[0]->open().isSuccess());
        const DevList second = r->getDevList();
        QCOMPARE(second[0], first[0]);
        QVERIFY(second[1] != first[1]);

        // Moved to another port: same object, new record.
        QVERIFY2(m_world.load(QByteArray(World).replace("usb-1", "usb-7")), qPrintable(m_world.error()));
        const DevList moved = r->getDevList();
        QCOMPARE(moved[0], first[0]);
        QCOMPARE(moved[0]->location(), QStringLiteral("usb-7"));
        first[0]->close();
        QVERIFY(first[0]->open().isSuccess()); // the new record opens
        first[0]->close();

        // Detaching takes effect at the next getDevList(): first the Nuvik module goes, then the
        // Pevor one, down to an empty list.
        QCOMPARE(KestoSim_DetachModule("N1"), 0);
        QCOMPARE(describe(r->getDevList()), QStringList{"Pevor PCI/PCIe pcie-1"});
        QCOMPARE(KestoSim_DetachModule("P1"), 0);
        QVERIFY(r->getDevList().isEmpty());
    }

    void failingEnumerationKeepsTheList_data()
    {
        QTest::addColumn<QString>("fault");
        // A fault without "after" hits the first call of the function. With "after=1" one call
        // passes, so the count is obtained and the following call that fills the records fails.
        QTest::newRow("Nuvik count") << "Nuvik_UsbGetDevRecordsList";
        QTest::newRow("Pevor count") << "Pevor_GetDevRecordsList";
        QTest::newRow("Nuvik fill") << "Nuvik_UsbGetDevRecordsList after=1";
        QTest::newRow("Pevor fill") << "Pevor_GetDevRecordsList after=1";
    }
    void failingEnumerationKeepsTheList()
    {
        QFETCH(QString, fault);
        const DevList before = r->getDevList();
        QCOMPARE(before.size(), 2);
        QVERIFY(m_world.addFault(fault) >= 0);
        // The comparison is by pointer. Unopened modules get new objects on a successful
        // enumeration, so equal pointers show that the old list was kept and not rebuilt.
        QCOMPARE(r->getDevList(), before);
    }

    void addressModules()
    {
        QVERIFY(r->addIpAddr(QHostAddress("127.0.9.2")).isSuccess());
        QVERIFY(r->addIpAddr(QHostAddress("127.0.9.2")).isSuccess());
        QVERIFY(r->addIpAddr(QHostAddress("127.0.9.1")).isSuccess());
        // No module in the world has this address. The failed call leaves no device behind, as the
        // size of 4 below shows.
        const Error unreachable = r->addIpAddr(QHostAddress("127.0.9.200"));
        QCOMPARE(unreachable.code(), KESTO_ERR_HOST_UNREACHABLE);
        QCOMPARE(unreachable.type(), int(Error::ErrorTypeModuleApi));
        QVERIFY(!r->addIpAddr(QHostAddress("::1")).isSuccess());

        DevList list = r->getDevList();
        QCOMPARE(list.size(), 4);
        QStringList tail = describe(list.mid(2));
        // The order of the address devices is not part of what is tested, so they are sorted
        // before the comparison.
        tail.sort();
        QCOMPARE(tail, (QStringList{"Nuvik Ethernet 127.0.9.1", "Nuvik Ethernet 127.0.9.2"}));
        QCOMPARE(r->ipSupportedDevs(), QStringList{"Nuvik"});

        // The device at an address stays while the user keeps the address.
        QCOMPARE(KestoSim_DetachModule("N2"), 0);
        QCOMPARE(r->getDevList().size(), 4);

        r->remIpAddr(QHostAddress("127.0.9.2"));
        r->remIpAddr(QHostAddress("127.0.9.1"));
        // This address was never added, and removing it has no effect.
        r->remIpAddr(QHostAddress("127.0.9.77"));
        QCOMPARE(r->getDevList().size(), 2);
    }

    void browsedServices()
    {
        r->netBrowser()->start();
        const auto n1 = waitFor("bench-n1", DeviceNetworkBrowser::EventAdded);
        const auto n2 = waitFor(QString::fromUtf8("Прибор №2"), DeviceNetworkBrowser::EventAdded);
        // Stops the test if either wait timed out, since both records are dereferenced from here
        // on.
        QVERIFY(n1 && n2);
        QCOMPARE(n1->deviceName(), QStringLiteral("Nuvik"));
        QCOMPARE(n1->deviceSerial(), QStringLiteral("N1"));
        QCOMPARE(n1->hostAddress(), QHostAddress("127.0.9.1"));
        QVERIFY(n1->isEqual(n1.data()));
        QVERIFY(!n1->isEqual(n2.data()));
        ForeignSvc foreign;
        QVERIFY(!n1->isEqual(&foreign));

        // Adding a service twice gives two devices; removal takes the first.
        QVERIFY(r->addSvcRec(n2).isSuccess());
        QVERIFY(r->addSvcRec(n2).isSuccess());
        QVERIFY(r->addSvcRec(QSharedPointer<DeviceSvcRecord>(new ForeignSvc)).isSuccess());
        DevList list = r->getDevList();
        // The 4 are 2 bus modules and 2 devices for n2. The foreign service was accepted without
        // an error but adds no device.
        QCOMPARE(list.size(), 4);
        QCOMPARE(list[2]->iface(), int(DeviceInterfaceEthernet));
        QVERIFY(list[2] != list[3]);
        // Removal takes one matching entry per call: the size stays 4 for n1, then goes to 3 and
        // to 2 as n2 is removed twice.
        r->remSvcRec(n1); // never added
        QCOMPARE(r->getDevList().size(), 4);
        r->remSvcRec(n2);
        list = r->getDevList();
        QCOMPARE(list.size(), 3);
        r->remSvcRec(n2);
        QCOMPARE(r->getDevList().size(), 2);

        // Changes and withdrawals reach the listeners.
        QCOMPARE(KestoSim_SvcChange("N1"), 0);
        QVERIFY(waitFor("bench-n1", DeviceNetworkBrowser::EventChanged));
        QCOMPARE(KestoSim_SvcWithdraw("N1"), 0);
        QVERIFY(waitFor("bench-n1", DeviceNetworkBrowser::EventRemoved));
        // A withdrawn service resolves no more, and says so without blocking.
        QVERIFY(!r->addSvcRec(n1).isSuccess());
    }

    void browseErrors_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("start") << "Nuvik_EthSvcBrowseStart"
                               << "Cannot start network browse for Nuvik modules";
        // Three event requests pass before the fault, so the browse has started and fails while it
        // waits, unlike in the first row.
        QTest::newRow("event") << "Nuvik_EthSvcBrowseGetEvent after=3"
                               << "Error occured during wait for new browse event for Nuvik modules";
    }
    void browseErrors()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QVERIFY(m_world.addFault(fault) >= 0);
        // Taken in this thread: the browser reports from its worker.
        QList<QPair<Error, QString>> errors;
        const auto conn =
            connect(r->netBrowser(), &DeviceNetworkBrowser::error, this, [&errors](Error err, QString msg) {
                errors.append({err, msg});
            });
        r->netBrowser()->start();
        QTRY_COMPARE(errors.size(), 1);
        disconnect(conn);
        QCOMPARE(errors[0].second, message);
        QCOMPARE(errors[0].first.code(), int(KESTO_ERR_IO));
        // The error can arrive before the worker has finished, so the end of the run is polled
        // for.
        QTRY_VERIFY(!r->netBrowser()->isRunning());
    }

    void pluginActions()
    {
        KestoDevPlugin plugin;
        QCOMPARE(plugin.devnames(), (QStringList{"Nuvik", "Pevor"}));
        QCOMPARE(plugin.resolver(), static_cast<DevicesResolver *>(r));
        QCOMPARE(plugin.defaultAction(), TavrixDevPlugin::ActionDevConfig);

        const DevList list = r->getDevList();
        const QSharedPointer<Device> nuvik = list[0], pevor = list[1];
        const QList<TavrixDevPlugin::ActionTypes> all{
            TavrixDevPlugin::ActionDevConfig, TavrixDevPlugin::ActionDevIfaceConfig,
            TavrixDevPlugin::ActionDevUpdateFirmware, TavrixDevPlugin::ActionDevAsyncIo};
        // Gives the answers in the order of the list above: configuration, interface
        // configuration, firmware update, asynchronous I/O.
        const auto enabled = [&](const QSharedPointer<Device> &dev) {
            QList<bool> out;
            for (auto type : all)
                out << plugin.actionEnabled(type, dev);
            return out;
        };

        // Nothing is offered before the application installed its dialogs.
        QCOMPARE(enabled(nuvik), (QList<bool>{false, false, false, false}));

        QList<QPair<int, QSharedPointer<Device>>> runs;
        QWidget *parentSeen = nullptr;
        for (auto type : all) {
            // The handlers are set through a static call and do not belong to the plugin object.
            // Each lambda copies its own type, so runs shows which action was carried out.
            KestoDevPlugin::setActionHandler(
                type, [&runs, &parentSeen, type](QSharedPointer<Device> dev, QWidget *p) {
                    runs.append({int(type), dev});
                    parentSeen = p;
                });
        }
        // Even with handlers installed the device decides: Pevor offers neither interface
        // configuration nor firmware update, and a null device offers nothing.
        QCOMPARE(enabled(pevor), (QList<bool>{true, false, false, true}));
        QCOMPARE(enabled(nuvik), (QList<bool>{true, true, true, true}));
        QCOMPARE(enabled(QSharedPointer<Device>()), (QList<bool>{false, false, false, false}));

        // The interface and firmware actions wait while the ADC runs.
        QVERIFY(nuvik->open().isSuccess());
        QVERIFY(nuvik->configure().isSuccess());
        QVERIFY(nuvik->devAdc()->adcStart().isSuccess());
        QCOMPARE(enabled(nuvik), (QList<bool>{true, false, false, true}));
        QVERIFY(nuvik->devAdc()->adcStop().isSuccess());
        QCOMPARE(enabled(nuvik), (QList<bool>{true, true, true, true}));
        nuvik->close();

        QWidget parent;
        plugin.actionExec(TavrixDevPlugin::ActionDevUpdateFirmware, nuvik, &parent);
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs[0].first, int(TavrixDevPlugin::ActionDevUpdateFirmware));
        QCOMPARE(runs[0].second, nuvik);
        QCOMPARE(parentSeen, &parent);

        // The handlers refer to runs and parentSeen, which are local to this test, so they are
        // replaced by empty ones. Without a handler the action is disabled and actionExec() does
        // nothing, which leaves runs at 1 entry.
        for (auto type : all)
            KestoDevPlugin::setActionHandler(type, {});
        QVERIFY(!plugin.actionEnabled(TavrixDevPlugin::ActionDevConfig, pevor));
        plugin.actionExec(TavrixDevPlugin::ActionDevConfig, pevor, &parent);
        QCOMPARE(runs.size(), 1);
    }
};

// The plugin test creates a QWidget, which needs the full application object that this macro sets
// up.
QTEST_MAIN(TestKestoResolver)
#include "tst_kestoresolver.moc"
