/*
 * Tests the list of devices announced on the local network, both its model and its dialog, against
 * a fake browser, resolver and plugin. Reports sent by the fake browser become rows, and a row
 * that is ticked, by hand or from a remembered name, has its service passed to the resolver. The
 * resolver logs its calls as text, so the tests can compare what was handed over and in which
 * order. Ticked names live apart from the rows: they outlast a stopped discovery and travel
 * through QSettings. These settings are shared, so they are cleared before each test and must be
 * filled before loadSettings().
 */
#include "devices/networkbrowserdialog.h"
#include "devices/networkbrowsermodel.h"
#include "support/fakedevices.h"
#include "support/testsettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QSettings>
#include <QTableView>
#include <QtTest>

using namespace TavrixStudio;
using Event = Tavrix::DeviceNetworkBrowser::Event;

class TstNetworkBrowser : public QObject
{
    Q_OBJECT

private:
    struct Fixture
    {
        // Passing false leaves discovery off, for tests that must first load settings or prepare a
        // failing start.
        explicit Fixture(bool enabled = true) : plugin(&resolver, {"Fako"})
        {
            // Must be set before the model starts to browse, as it links the plugin's resolver to
            // the browser the tests report through.
            resolver.browser = &browser;
            model = new NetworkBrowserModel({&plugin}, nullptr);
            if (enabled)
                model->browseEnable(true);
        }
        // The destructor body runs before the members are destroyed, so the model goes while
        // browser, resolver and plugin still exist.
        ~Fixture() { delete model; }

        void add(const QString &name)
        {
            browser.report(Fake::svc(name), Tavrix::DeviceNetworkBrowser::EventAdded);
        }
        // Gives the shown name and the tick of each row as one text, such as "Bench A off", so a
        // single comparison covers content, order and state.
        QStringList rows() const
        {
            QStringList out;
            for (int r = 0; r < model->rowCount(); ++r) {
                out << model->index(r, 0).data().toString() +
                           (model->index(r, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked ? " on"
                                                                                               : " off");
            }
            return out;
        }
        // Returns what setData() answers, which is true also when the row already has the wanted
        // state.
        bool tick(int row, bool on)
        {
            return model->setData(model->index(row, 0), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        }

        Fake::Browser browser;
        // Declared before the plugin, which is constructed with its address.
        Fake::Resolver resolver;
        Fake::Plugin plugin;
        NetworkBrowserModel *model;
    };

    // Writes settings in the layout the model reads. An invalid variant leaves the Enabled key out
    // altogether, which differs from storing false.
    static void storeNames(const QVariant &enabled, const QStringList &names)
    {
        QSettings set;
        set.beginGroup("NetworkBrowserModel");
        if (enabled.isValid())
            set.setValue("Enabled", enabled);
        set.beginWriteArray("EnabledDevs", names.size());
        for (int i = 0; i < names.size(); ++i) {
            // QSettings counts stored array entries from one, so names[0] ends up under
            // EnabledDevs/1/InstanceName.
            set.setArrayIndex(i);
            set.setValue("InstanceName", names[i]);
        }
        set.endArray();
        set.endGroup();
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void init() { TavrixTest::clearSettings(); }

    void rowsFollowTheReports()
    {
        Fixture f;
        QVERIFY(f.browser.isRunning());
        QCOMPARE(f.model->columnCount(), 4);
        QCOMPARE(f.model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Instance name"));
        QCOMPARE(f.model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("IP address"));
        QVERIFY(!f.model->headerData(0, Qt::Vertical).isValid());

        f.browser.report(QSharedPointer<Tavrix::DeviceSvcRecord>(
                             new Fake::SvcRecord("Bench A", "Fako", "SN1", "10.0.0.5")),
                         Tavrix::DeviceNetworkBrowser::EventAdded);
        f.add("Bench B");
        QCOMPARE(f.rows(), (QStringList{"Bench A off", "Bench B off"}));
        QCOMPARE(f.model->index(0, 1).data().toString(), QStringLiteral("Fako"));
        QCOMPARE(f.model->index(0, 2).data().toString(), QStringLiteral("SN1"));
        QCOMPARE(f.model->index(0, 3).data().toString(), QStringLiteral("10.0.0.5"));
        // Announcing a service only lists it; nothing goes to the resolver while its row is
        // unticked.
        QVERIFY(f.resolver.calls.isEmpty());

        // A change replaces the record; a removal drops the row and withdraws
        // the service, ticked or not.
        QSignalSpy changed(f.model, &QAbstractItemModel::dataChanged);
        f.browser.report(QSharedPointer<Tavrix::DeviceSvcRecord>(
                             new Fake::SvcRecord("Bench A", "Fako", "SN1", "10.0.0.6")),
                         Tavrix::DeviceNetworkBrowser::EventChanged);
        // One signal for one report: the row is updated in place instead of being removed and
        // added again.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(f.model->index(0, 3).data().toString(), QStringLiteral("10.0.0.6"));
        f.browser.report(Fake::svc("Bench A"), Tavrix::DeviceNetworkBrowser::EventRemoved);
        // Removing or changing a service that was never added must neither create a row nor reach
        // the resolver, as the two comparisons below confirm.
        f.browser.report(Fake::svc("Nobody"), Tavrix::DeviceNetworkBrowser::EventRemoved);
        f.browser.report(Fake::svc("Nobody"), Tavrix::DeviceNetworkBrowser::EventChanged);
        QCOMPARE(f.rows(), QStringList{"Bench B off"});
        QCOMPARE(f.resolver.calls, (QStringList{"updSvc Bench A", "remSvc Bench A"}));
    }

    void tickingHandsServicesOver()
    {
        Fixture f;
        f.add("A");
        f.add("B");
        QVERIFY(f.tick(1, true));
        QVERIFY(f.tick(1, true)); // no change, no second hand-over
        QVERIFY(f.tick(0, true));
        QVERIFY(f.tick(1, false));
        QVERIFY(f.tick(1, true));
        // Only the first column carries the tick, so setting a check state in column 1 is refused.
        QVERIFY(!f.model->setData(f.model->index(0, 1), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(f.rows(), (QStringList{"A on", "B on"}));
        // Five accepted ticks give four calls, because the second tick of B changes nothing.
        // Unticking and ticking B again withdraws it and hands it over anew.
        QCOMPARE(f.resolver.calls, (QStringList{"addSvc B", "addSvc A", "remSvc B", "addSvc B"}));
        // A before B fits the row order and also the order of the last ticks, since B was ticked
        // again after A.
        QCOMPARE(f.model->enabledNames(), (QStringList{"A", "B"}));

        QSettings set;
        f.model->saveSettings(set);
        QCOMPARE(set.value("NetworkBrowserModel/Enabled").toBool(), true);
        QCOMPARE(set.value("NetworkBrowserModel/EnabledDevs/size").toInt(), 2);
        QCOMPARE(set.value("NetworkBrowserModel/EnabledDevs/1/InstanceName").toString(), QStringLiteral("A"));
        QCOMPARE(set.value("NetworkBrowserModel/EnabledDevs/2/InstanceName").toString(), QStringLiteral("B"));
    }

    // Remembered services are ticked and handed over when they are announced;
    // switching discovery off withdraws them but keeps their names.
    void rememberedServicesAndSwitchingOff()
    {
        storeNames(true, {"A", "C"});
        // Discovery starts off, so it is loadSettings() that has to switch it on.
        Fixture f(false);
        QSettings set;
        f.model->loadSettings(set);
        QVERIFY(f.model->browseEnabled());
        QVERIFY(f.browser.isRunning());
        f.add("A");
        f.add("B");
        QCOMPARE(f.rows(), (QStringList{"A on", "B off"}));
        QCOMPARE(f.resolver.calls, QStringList{"addSvc A"});
        // C is remembered but has not been announced, so it has a name and no row.
        QCOMPARE(f.model->notPresentDevs(), QStringList{"C"});
        QVERIFY(!f.model->allEnabledDevsPresent());

        // Empties the log, so the next comparison shows only the calls caused by switching off.
        f.resolver.calls.clear();
        f.model->browseEnable(false);
        QVERIFY(!f.browser.isRunning());
        QCOMPARE(f.model->rowCount(), 0);
        // B was listed but never ticked, so only A is withdrawn.
        QCOMPARE(f.resolver.calls, QStringList{"remSvc A"});
        QCOMPARE(f.model->enabledNames(), (QStringList{"A", "C"}));
        // A report still on its way from the stopped browser changes nothing.
        f.add("Late");
        QCOMPARE(f.model->rowCount(), 0);

        f.model->browseEnable(true);
        // The rows were dropped with the browser, so A has to be announced again; its remembered
        // name then ticks it at once.
        f.add("A");
        QCOMPARE(f.rows(), QStringList{"A on"});
        // Forgets C and keeps A, which is present at this moment. A remembered service not yet
        // announced would be forgotten in the same way.
        f.model->removeNotPresentDevs();
        QCOMPARE(f.model->enabledNames(), QStringList{"A"});
        QVERIFY(f.model->allEnabledDevsPresent());
    }

    void storedSwitch_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("enabled");
        // A missing key, a text that is no truth value and a list all leave discovery on; of these
        // four rows only a stored false switches it off.
        QTest::newRow("missing") << QVariant() << true;
        QTest::newRow("false") << QVariant(false) << false;
        QTest::newRow("garbage") << QVariant("sometimes") << true;
        QTest::newRow("list") << QVariant(QStringList{"x"}) << true;
    }
    void storedSwitch()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, enabled);
        storeNames(stored, {});
        Fixture f(false);
        QSettings set;
        f.model->loadSettings(set);
        QCOMPARE(f.model->browseEnabled(), enabled);
        // The stored switch must show in the fake browser as well as in the model's own answers.
        QCOMPARE(f.browser.isRunning(), enabled);
        QCOMPARE(f.model->browsing(), enabled);
    }

    // Writes the keys by hand to get an array storeNames() could not produce: entry 2 is empty, 3
    // holds a list, 4 is absent and 5 lacks the name. Each is skipped, and reading must go on past
    // the gap to entry 6.
    void damagedNames()
    {
        QSettings set;
        set.setValue("NetworkBrowserModel/EnabledDevs/1/InstanceName", "Good");
        set.setValue("NetworkBrowserModel/EnabledDevs/2/InstanceName", "");
        set.setValue("NetworkBrowserModel/EnabledDevs/3/InstanceName", QStringList{"a", "b"});
        set.setValue("NetworkBrowserModel/EnabledDevs/5/Other", "x");
        set.setValue("NetworkBrowserModel/EnabledDevs/6/InstanceName", "Also good");
        // Claims far more entries than there are, so the count cannot be relied on for how much to
        // read or reserve.
        set.setValue("NetworkBrowserModel/EnabledDevs/size", 2147483647);
        Fixture f(false);
        f.model->loadSettings(set);
        QCOMPARE(f.model->enabledNames(), (QStringList{"Good", "Also good"}));
    }

    // Names are stored as announced and shown without anything that could
    // break or disguise the row.
    void unusualInstanceNames()
    {
        const QString control = QString::fromUtf8("Bench\x01\nTwo\x1b[31m");
        // U+202E reverses the display of what follows, so this name would look like "abcexe.png"
        // on screen.
        const QString bidi = QString::fromUtf8("abc\u202Egnp.exe");
        const QString longName = QString::fromUtf8("Измерительный-модуль-лаборатория-7-ёжик-№1");
        // Each control character becomes one U+FFFD, the line break included. The printable rest
        // "[31m" stays.
        QCOMPARE(NetworkBrowserModel::displayText(control),
                 QString::fromUtf8("Bench\uFFFD\uFFFDTwo\uFFFD[31m"));
        QCOMPARE(NetworkBrowserModel::displayText(bidi), QString::fromUtf8("abc\uFFFDgnp.exe"));
        // Long names and letters outside the Latin alphabet pass through unchanged and uncut.
        QCOMPARE(NetworkBrowserModel::displayText(longName), longName);

        Fixture f;
        f.add(control);
        // A service without a name still gets a row, which puts the long name in row 2.
        f.add(QString());
        f.add(longName);
        QCOMPARE(f.model->index(0, 0).data().toString(), NetworkBrowserModel::displayText(control));
        QCOMPARE(f.model->index(1, 0).data().toString(), QString());
        QVERIFY(f.tick(0, true));
        QVERIFY(f.tick(2, true));
        QSettings set;
        f.model->saveSettings(set);
        set.sync();
        Fixture g(false);
        QSettings again;
        g.model->loadSettings(again);
        // The raw name comes back, control characters included, and not its display text, so it
        // can still be matched with the announced one.
        QCOMPARE(g.model->enabledNames(), (QStringList{control, longName}));
    }

    void browseErrorIsForwarded()
    {
        Fixture f(false);
        // Must be set before browseEnable(true), which is why the fixture starts with discovery
        // off.
        f.browser.failAtStart = true;
        QSignalSpy errors(f.model, &NetworkBrowserModel::error);
        f.model->browseEnable(true);
        // Waits with the event loop running, so the error may also arrive after browseEnable() has
        // returned.
        QTRY_COMPARE(errors.size(), 1);
        QCOMPARE(errors[0][0].value<Tavrix::Error>().code(), -39);
        f.model->browseStop();
    }

    void dialogSwitchesDiscovery()
    {
        Fixture f(false);
        {
            // Lives only in this block. The row added after it shows that discovery goes on once
            // the dialog has been destroyed.
            NetworkBrowserDialog dialog(f.model, nullptr);
            auto *box = dialog.findChild<QCheckBox *>("browseEnable");
            auto *view = dialog.findChild<QTableView *>("devicesView");
            QVERIFY(box && view);
            QCOMPARE(view->model(), f.model);
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Local Network Devices"));
            QVERIFY(!box->isChecked());
            // An unticked box at opening must not start the browser; only the click below does.
            QVERIFY(!f.browser.isRunning());
            box->click();
            QVERIFY(f.model->browseEnabled());
            QVERIFY(f.browser.isRunning());
        }
        f.add("Shown");
        NetworkBrowserDialog dialog(f.model, nullptr);
        auto *box = dialog.findChild<QCheckBox *>("browseEnable");
        QVERIFY(box->isChecked());
        QVERIFY(f.browser.isRunning()); // opening the dialog switches nothing
        // The second dialog finds the row that arrived while no dialog was open, because the rows
        // belong to the model.
        QCOMPARE(f.model->rowCount(), 1);
        box->click();
        QVERIFY(!f.browser.isRunning());
        QCOMPARE(f.model->rowCount(), 0);
    }
};

// Creates the QApplication that the dialog's widgets need before running the tests.
QTEST_MAIN(TstNetworkBrowser)
#include "tst_networkbrowser.moc"
