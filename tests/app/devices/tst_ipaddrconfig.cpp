#include "core/log.h"
#include "devices/ipaddradddialog.h"
#include "devices/ipaddrconfig.h"
#include "devices/ipaddrconfigdialog.h"
#include "support/fakedevices.h"
#include "support/modaldialog.h"
#include "support/testsettings.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QSettings>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace TavrixStudio;

class TstIpAddrConfig : public QObject
{
    Q_OBJECT

private:
    // The order of the members matters: the plugin takes a pointer to the resolver and the list a
    // pointer to the plugin, so each must be built after the one it uses. Destruction runs
    // backwards, and the list goes while both are still there.
    struct Fixture
    {
        Fixture() : plugin(&resolver, {QStringLiteral("Fako")}), config({&plugin}, nullptr) {}
        Fake::Resolver resolver;
        Fake::Plugin plugin;
        IpAddrConfig config;
    };

    static QStringList rows(const IpAddrConfig &cfg)
    {
        QStringList out;
        for (int r = 0; r < cfg.rowCount(); ++r) {
            out << cfg.index(r, 0).data().toString() + QLatin1Char(' ') + cfg.index(r, 1).data().toString() +
                       (cfg.index(r, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked ? " on" : " off");
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        // The C locale keeps texts independent of the machine. The icon resource is registered by
        // hand, as Qt requires for resources that sit in a static library; the mark of an
        // unanswered address needs an icon.
        QLocale::setDefault(QLocale::c());
        Q_INIT_RESOURCE(icons);
    }
    // Runs before each data row as well, so an array stored by one row cannot be loaded by the
    // next.
    void init() { TavrixTest::clearSettings(); }

    void recordsReachTheResolver()
    {
        Fixture f;
        QCOMPARE(f.config.supportedDevs(), QStringList{"Fako"});
        QCOMPARE(f.config.columnCount(), 2);
        QCOMPARE(f.config.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Device type"));
        QCOMPARE(f.config.headerData(1, Qt::Horizontal).toString(), QStringLiteral("IP address"));

        // A type that no plugin supports is dropped without a row.
        f.config.addRecord("Unknown", QHostAddress("10.0.0.1"));
        QCOMPARE(f.config.rowCount(), 0);

        f.config.addRecord("Fako", QHostAddress("10.0.0.1"));
        // The same address may be entered twice: it gets its own row and its own lookup. The third
        // record is switched off and is not looked up, hence two "add" calls for three rows.
        f.config.addRecord("Fako", QHostAddress("10.0.0.1"));
        f.config.addRecord("Fako", QHostAddress("10.0.0.2"), false);
        QCOMPARE(rows(f.config), (QStringList{"Fako 10.0.0.1 on", "Fako 10.0.0.1 on", "Fako 10.0.0.2 off"}));
        QVERIFY(f.config.waitForLookups());
        QCOMPARE(f.resolver.calls, (QStringList{"add 10.0.0.1", "add 10.0.0.1"}));
        // Only the type column carries a check box.
        QCOMPARE(f.config.flags(f.config.index(0, 0)) & Qt::ItemIsUserCheckable, Qt::ItemIsUserCheckable);
        QVERIFY(!(f.config.flags(f.config.index(0, 1)) & Qt::ItemIsUserCheckable));

        // Unticking forgets the address, ticking makes it known again.
        f.resolver.calls.clear();
        QSignalSpy changed(&f.config, &QAbstractItemModel::dataChanged);
        // setData() returns false even though the first call does change the tick. The second call
        // sets the state already there and must have no effect: one dataChanged signal and,
        // further down, one "rem" in the resolver's calls.
        QCOMPARE(f.config.setData(f.config.index(0, 0), Qt::Unchecked, Qt::CheckStateRole), false);
        QCOMPARE(f.config.setData(f.config.index(0, 0), Qt::Unchecked, Qt::CheckStateRole), false);
        QCOMPARE(changed.size(), 1);
        f.config.setData(f.config.index(2, 0), Qt::Checked, Qt::CheckStateRole);
        // Needed before the calls are read, because the "add" for the ticked row appears only when
        // its lookup has finished.
        QVERIFY(f.config.waitForLookups());
        QCOMPARE(f.resolver.calls, (QStringList{"rem 10.0.0.1", "add 10.0.0.2"}));

        // Removing any row tells the resolver, also for a row switched off.
        f.resolver.calls.clear();
        f.config.remRecord(0);
        // There is no row 7; the call must leave both the list and the resolver alone.
        f.config.remRecord(7);
        QCOMPARE(f.resolver.calls, QStringList{"rem 10.0.0.1"});
        QCOMPARE(rows(f.config), (QStringList{"Fako 10.0.0.1 on", "Fako 10.0.0.2 on"}));
    }

    void settingsRoundTrip()
    {
        {
            // The block ends this list before the stored values are read, so what follows depends
            // on the settings alone.
            Fixture f;
            f.config.addRecord("Fako", QHostAddress("192.168.0.5"));
            f.config.addRecord("Fako", QHostAddress("10.1.2.3"), false);
            QSettings set;
            f.config.saveSettings(set);
        }
        QSettings set;
        // QSettings numbers array elements from 1, so the second record is found under "2". The
        // key names are spelled out because lists saved earlier can be loaded only as long as they
        // stay the same.
        QCOMPARE(set.value("IpAddrConfig/AddrList/size").toInt(), 2);
        QCOMPARE(set.value("IpAddrConfig/AddrList/2/IpAddr").toString(), QStringLiteral("10.1.2.3"));
        QCOMPARE(set.value("IpAddrConfig/AddrList/2/DevName").toString(), QStringLiteral("Fako"));
        QCOMPARE(set.value("IpAddrConfig/AddrList/2/Enabled").toBool(), false);

        Fixture g;
        g.config.loadSettings(set);
        QCOMPARE(rows(g.config), (QStringList{"Fako 192.168.0.5 on", "Fako 10.1.2.3 off"}));
        QVERIFY(g.config.waitForLookups());
        // The switched-off record comes back as a row but is not looked up, so only one address
        // reaches the resolver.
        QCOMPARE(g.resolver.calls, QStringList{"add 192.168.0.5"});

        // A shorter list leaves no stale elements behind.
        g.config.remRecord(0);
        g.config.saveSettings(set);
        Fixture h;
        h.config.loadSettings(set);
        QCOMPARE(rows(h.config), QStringList{"Fako 10.1.2.3 off"});
    }

    // An address or a type name that cannot be used drops the element, which is what an empty
    // "row" stands for. A bad or missing "enabled" value keeps the element and switches it off.
    void damagedSettings_data()
    {
        QTest::addColumn<QVariant>("addr");
        QTest::addColumn<QVariant>("name");
        QTest::addColumn<QVariant>("enabled");
        QTest::addColumn<QString>("row");
        QTest::newRow("good") << QVariant("10.0.0.9") << QVariant("Fako") << QVariant(true)
                              << "Fako 10.0.0.9 on";
        // The zeros are padding and the octets decimal, as in the interface settings: 010 is 10
        // and not 8.
        QTest::newRow("leading zeros")
            << QVariant("010.001.000.009") << QVariant("Fako") << QVariant(true) << "Fako 10.1.0.9 on";
        // QVariant::toBool() gives true for any text other than an empty one, "0" or "false", so a
        // plain conversion would switch this address on.
        QTest::newRow("enabled garbage")
            << QVariant("10.0.0.9") << QVariant("Fako") << QVariant("yes please") << "Fako 10.0.0.9 off";
        QTest::newRow("enabled missing")
            << QVariant("10.0.0.9") << QVariant("Fako") << QVariant() << "Fako 10.0.0.9 off";
        QTest::newRow("three octets") << QVariant("10.0.9") << QVariant("Fako") << QVariant(true) << "";
        QTest::newRow("octet 256") << QVariant("10.0.0.256") << QVariant("Fako") << QVariant(true) << "";
        QTest::newRow("ipv6") << QVariant("::1") << QVariant("Fako") << QVariant(true) << "";
        QTest::newRow("host name") << QVariant("localhost") << QVariant("Fako") << QVariant(true) << "";
        // A list cannot be read as one address text, so the element is dropped like any other bad
        // address.
        QTest::newRow("list") << QVariant(QStringList{"1", "2"}) << QVariant("Fako") << QVariant(true) << "";
        QTest::newRow("no name") << QVariant("10.0.0.9") << QVariant() << QVariant(true) << "";
        QTest::newRow("empty name") << QVariant("10.0.0.9") << QVariant("") << QVariant(true) << "";
        QTest::newRow("unknown name") << QVariant("10.0.0.9") << QVariant("Zzz") << QVariant(true) << "";
    }
    void damagedSettings()
    {
        QFETCH(QVariant, addr);
        QFETCH(QVariant, name);
        QFETCH(QVariant, enabled);
        QFETCH(QString, row);
        QSettings set;
        set.beginGroup("IpAddrConfig");
        set.beginWriteArray("AddrList", 2);
        set.setArrayIndex(0);
        // An invalid variant stands for a missing key: the key is not written at all, which
        // differs from the stored empty text of the "empty name" row.
        if (addr.isValid())
            set.setValue("IpAddr", addr);
        if (name.isValid())
            set.setValue("DevName", name);
        if (enabled.isValid())
            set.setValue("Enabled", enabled);
        // A good element follows the damaged one, so a loader that stops at the first error is
        // caught.
        set.setArrayIndex(1);
        set.setValue("IpAddr", "10.0.0.200");
        set.setValue("DevName", "Fako");
        set.setValue("Enabled", true);
        set.endArray();
        set.endGroup();
        set.sync();

        Fixture f;
        f.config.loadSettings(set);
        QStringList expected;
        if (!row.isEmpty())
            expected << row;
        expected << "Fako 10.0.0.200 on"; // the good element behind a bad one still loads
        QCOMPARE(rows(f.config), expected);
    }

    // Only one element is stored, whatever the size claims. With 2147483647 the loader must stop
    // at the missing elements, as walking through all of them would take two billion steps. A text
    // or a negative number counts as an empty list, and a size of 0 hides the element that is
    // stored.
    void hugeOrBrokenArraySize_data()
    {
        QTest::addColumn<QVariant>("size");
        QTest::addColumn<int>("rows");
        QTest::newRow("huge") << QVariant(2147483647) << 1;
        QTest::newRow("negative") << QVariant(-5) << 0;
        QTest::newRow("text") << QVariant("lots") << 0;
        QTest::newRow("smaller than stored") << QVariant(0) << 0;
    }
    void hugeOrBrokenArraySize()
    {
        QFETCH(QVariant, size);
        QFETCH(int, rows);
        QSettings set;
        // The keys are written one by one because beginWriteArray() takes a number and could not
        // store a text as the size.
        set.setValue("IpAddrConfig/AddrList/1/IpAddr", "10.0.0.1");
        set.setValue("IpAddrConfig/AddrList/1/DevName", "Fako");
        set.setValue("IpAddrConfig/AddrList/size", size);
        Fixture f;
        f.config.loadSettings(set);
        QCOMPARE(f.config.rowCount(), rows);
    }

    void addDialogValidatesWhileTyping_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("ok");
        QTest::newRow("complete") << "192.168.1.1"
                                  << "192.168.1.1" << true;
        QTest::newRow("leading zeros") << "010.000.001.001"
                                       << "010.000.001.001" << true;
        QTest::newRow("partial") << "192.168.1"
                                 << "192.168.1" << false;
        QTest::newRow("octet 256 refused") << "192.168.1.256"
                                           << "192.168.1.25" << true;
        QTest::newRow("letters refused") << "19a2.1.1.1"
                                         << "192.1.1.1" << true;
        QTest::newRow("empty") << ""
                               << "" << false;
    }
    void addDialogValidatesWhileTyping()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(bool, ok);
        IpAddrAddDialog dialog({"Fako", "Other"});
        auto *edit = dialog.findChild<QLineEdit *>("ipAddrEdit");
        auto *box = dialog.findChild<QDialogButtonBox *>("buttonBox");
        QVERIFY(edit && box);
        QVERIFY(!box->button(QDialogButtonBox::Ok)->isEnabled());
        // Real key events are needed here, since setText() would go past the validator and show
        // the text unchanged.
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), shown);
        QCOMPARE(box->button(QDialogButtonBox::Ok)->isEnabled(), ok);
        // In the "empty" row no key is sent, so the red colour must already be there when the
        // dialog is built.
        QCOMPARE(edit->styleSheet(), ok ? QStringLiteral("QLineEdit { color: darkGreen }")
                                        : QStringLiteral("QLineEdit { color: darkRed }"));
        if (ok)
            QCOMPARE(dialog.addr(), IpAddrConfig::addressFromText(shown));
        // The first of the offered types is preselected.
        QCOMPARE(dialog.devname(), QStringLiteral("Fako"));
    }

    void configDialogAddsAndRemoves()
    {
        Fixture f;
        f.config.addRecord("Fako", QHostAddress("10.0.0.1"));
        IpAddrConfigDialog dialog(&f.config);
        dialog.show();
        auto *table = dialog.findChild<QTableView *>("ipAddrTable");
        auto *add = dialog.findChild<QToolButton *>("addAddr");
        auto *rem = dialog.findChild<QToolButton *>("remAddr");
        QVERIFY(table && add && rem);
        QCOMPARE(table->model(), &f.config);
        // Without a current row there is nothing to remove.
        QVERIFY(!rem->isEnabled());

        // The handler has to be set before the click: the click opens the modal dialog and returns
        // only once that dialog is closed.
        TavrixTest::whenModal("The address dialog", [](QWidget *w) {
            auto *edit = w->findChild<QLineEdit *>("ipAddrEdit");
            QTest::keyClicks(edit, "127.0.0.9");
            w->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(rows(f.config), (QStringList{"Fako 10.0.0.1 on", "Fako 127.0.0.9 on"}));

        // Cancel adds nothing.
        TavrixTest::whenModal("The address dialog", [](QWidget *w) {
            QTest::keyClicks(w->findChild<QLineEdit *>("ipAddrEdit"), "127.0.0.10");
            w->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
        });
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(f.config.rowCount(), 2);

        // The current cell is in the address column. Any cell of a row is enough to choose that
        // row for removal.
        table->setCurrentIndex(f.config.index(0, 1));
        QVERIFY(rem->isEnabled());
        QTest::mouseClick(rem, Qt::LeftButton);
        QCOMPARE(rows(f.config), QStringList{"Fako 127.0.0.9 on"});
        QCOMPARE(f.resolver.calls.last(), QStringLiteral("rem 10.0.0.1"));
    }

    // Addresses are looked up without holding the window: the dialog answers
    // while the network is still being asked. An address where nothing
    // answers is marked in its row and logged with the address and the error;
    // one that answers is handed to the resolver.
    void unansweredAddressMarkedAndLogged()
    {
        Fixture f;
        // Starts without permits, so each lookup blocks until the test releases one. This holds
        // the list in its "still asking" state for as long as the checks need.
        QSemaphore network;
        f.resolver.lookup = [&network](QHostAddress addr) {
            // Bounded, so that a failing test cannot leave the worker waiting.
            if (!network.tryAcquire(1, 10000))
                return Tavrix::Error(-8, QStringLiteral("Test gave no answer"));
            // The result depends on the address alone, so it does not matter which of the two
            // lookups gets a permit first.
            if (addr == QHostAddress("127.0.99.99"))
                return Tavrix::Error(-6, QStringLiteral("Module not found"), Tavrix::ErrorTypeModuleApi);
            return Tavrix::Success();
        };
        QList<QSharedPointer<Tavrix::LogMessage>> logged;
        // The connection is kept so that it can be ended by hand below: the test object serves as
        // its context and outlives the local list that the handler fills.
        auto conn = connect(Tavrix::Log::instance(), &Tavrix::Log::message, this,
                            [&logged](QSharedPointer<Tavrix::LogMessage> m) { logged << m; });

        IpAddrConfigDialog dialog(&f.config);
        dialog.show();
        for (const char *typed : {"127.0.99.99", "10.0.0.1"}) {
            // The text is captured by value, so the handler does not depend on the loop variable.
            TavrixTest::whenModal("The address dialog", [typed](QWidget *w) {
                QTest::keyClicks(w->findChild<QLineEdit *>("ipAddrEdit"), typed);
                w->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
            });
            QTest::mouseClick(dialog.findChild<QToolButton *>("addAddr"), Qt::LeftButton);
        }
        // Both dialogs have been opened and closed while no lookup could finish, which shows that
        // adding a row does not wait for the network.
        QCOMPARE(rows(f.config), (QStringList{"Fako 127.0.99.99 on", "Fako 10.0.0.1 on"}));
        // Both indexes stay usable to the end of the test because no row is added or removed from
        // here on.
        const QModelIndex dead = f.config.index(0, 1);
        const QModelIndex alive = f.config.index(1, 1);
        QVERIFY(dead.data(Qt::ToolTipRole).toString().startsWith("Looking for the device"));
        // Nothing has answered yet, so no address may have been handed to the resolver.
        QVERIFY(f.resolver.calls.isEmpty());

        // One permit for each of the two lookups.
        network.release(2);
        QVERIFY(f.config.waitForLookups());
        QCOMPARE(dead.data(Qt::ToolTipRole).toString(), QStringLiteral("No answer at this address: Module not found"));
        // The type column shows the same tooltip as the address column.
        QCOMPARE(f.config.index(0, 0).data(Qt::ToolTipRole), dead.data(Qt::ToolTipRole));
        QCOMPARE(dead.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
        QVERIFY(!dead.data(Qt::DecorationRole).value<QIcon>().isNull());
        QCOMPARE(alive.data(Qt::ToolTipRole).toString(), QStringLiteral("The device answered at this address"));
        // An address that answered gets neither icon nor colour; only the failure is marked.
        QVERIFY(!alive.data(Qt::DecorationRole).isValid());
        QVERIFY(!alive.data(Qt::ForegroundRole).isValid());
        QCOMPARE(f.resolver.calls, QStringList{"add 10.0.0.1"});

        disconnect(conn);
        // Two lookups give one message, since success is not logged as a warning or otherwise. The
        // message names the type and the address, and the error travels with it separately.
        QCOMPARE(logged.size(), 1);
        QCOMPARE(logged[0]->level().number(), Tavrix::LogLevel::LevelWarning);
        QCOMPARE(logged[0]->msg(), QStringLiteral("No Fako device answered at the address 127.0.99.99"));
        QCOMPARE(logged[0]->err().code(), -6);

        // Switched off, the row no longer claims anything; on again, it is asked again.
        f.config.setData(f.config.index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
        // The tick sits in column 0, but clearing it must also remove the marks from the address
        // column.
        QVERIFY(!dead.data(Qt::ToolTipRole).isValid());
        QVERIFY(!dead.data(Qt::DecorationRole).isValid());
        f.config.setData(f.config.index(0, 0), Qt::Checked, Qt::CheckStateRole);
        // The old failure has to disappear as soon as the new lookup starts, not when it ends. The
        // lookup is still blocked at this point, because both earlier permits are used up.
        QVERIFY(dead.data(Qt::ToolTipRole).toString().startsWith("Looking for the device"));
        network.release(1);
        QVERIFY(f.config.waitForLookups());
        QVERIFY(dead.data(Qt::ToolTipRole).toString().startsWith("No answer"));
    }

    // No family reaches devices by address: the type box is empty and
    // accepting the addition dialog adds nothing.
    void noAddressFamily()
    {
        Fake::Resolver resolver;
        // The parts are built by hand and not through Fixture, so that the resolver already offers
        // no names when the plugin and the list are created.
        resolver.ipNames.clear();
        Fake::Plugin plugin(&resolver, {"Fako"});
        IpAddrConfig config({&plugin}, nullptr);
        QVERIFY(config.supportedDevs().isEmpty());
        IpAddrConfigDialog dialog(&config);
        TavrixTest::whenModal("The address dialog", [](QWidget *w) {
            QCOMPARE(w->findChild<QComboBox *>("devType")->count(), 0);
            // The address is valid, so the missing type is the only reason why OK adds no row and
            // the resolver is not called.
            QTest::keyClicks(w->findChild<QLineEdit *>("ipAddrEdit"), "127.0.0.9");
            w->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
        QTest::mouseClick(dialog.findChild<QToolButton *>("addAddr"), Qt::LeftButton);
        QCOMPARE(config.rowCount(), 0);
        QVERIFY(resolver.calls.isEmpty());
    }
};

QTEST_MAIN(TstIpAddrConfig)
#include "tst_ipaddrconfig.moc"
