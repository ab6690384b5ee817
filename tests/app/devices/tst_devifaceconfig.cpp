// Interface settings of the Nuvik: the instance-name validator, the address
// parser, the settings dialog, and the whole flow on a simulated module.
#include "core/log.h"
#include "devices/devifaceconfigdialog.h"
#include "devices/networkbrowsermodel.h"
#include "devices/svcinstancenamevalidator.h"
#include "kesto/kesto.h"
#include "kestotoolsfixture.h"
#include "support/simworld.h"
#include "support/testsettings.h"

#include <nuvikapi.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

namespace {

const char *const World = R"(
[world]
speed = unpaced

[module Nuvik]
serial = N1
location = usb-1
ip = 127.0.9.1
mask = 255.255.255.0
instance = bench-n1
password = lab
mac = 02:00:00:00:0a:1b
)";

// Must equal the password in World. The flow test also searches edits, log messages and the
// settings file for this text, so no harmless name or message that appears there may contain
// "lab".
const char *const Password = "lab";

// Addresses are plain 32-bit numbers with the first octet in the highest byte: 0xC0A8010A is
// C0.A8.01.0A, that is 192.168.1.10. Every field holds a valid value, so a dialog built from this
// starts with OK enabled and a test can spoil one field at a time.
DevIfaceConfigDialog::Config sampleConfig()
{
    DevIfaceConfigDialog::Config c;
    c.ethIfaceEnabled = true;
    c.ipAddr = 0xC0A8010A;
    c.ipMask = 0xFFFFFF00;
    c.ipGate = 0xC0A80101;
    c.factoryMac = QByteArray::fromHex("02000000AB1C");
    c.userMac = QByteArray::fromHex("0A0B0C0D0E0F");
    c.instanceName = "bench";
    return c;
}

// Serves both the settings dialog and the password dialog, which name their button box alike. The
// lookup is not checked, so the widget passed in must contain a "buttonBox".
QPushButton *okButton(QWidget *dlg)
{
    return dlg->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok);
}

// QLineEdit::setText() does not run the validator, so a text that typing could not produce still
// reaches the field and the dialog has to judge it. A missing edit fails the test, but QVERIFY2
// returns from this helper only and the caller carries on.
void setText(QWidget *dlg, const QString &name, const QString &text)
{
    auto *edit = dlg->findChild<QLineEdit *>(name);
    QVERIFY2(edit, qPrintable(name));
    edit->setText(text);
}

// Asks the module API directly, past the application, so the result shows what the module really
// uses and not what the tree believes. toIPv4Address() gives the number in host order, the same
// form as in sampleConfig().
bool answersAt(const char *addr)
{
    KestoDevRecord rec;
    return Nuvik_MakeDevRecordByIpAddr(&rec, QHostAddress(addr).toIPv4Address(), 0, 100) == 0;
}

// Types the password into the password dialog and confirms it.
ModalWatcher::Handler enterPassword(const QString &pass)
{
    // The password is captured by value because the handler runs later, when a dialog appears,
    // long after enterPassword() has returned.
    return [pass](QWidget *w) {
        auto *edit = w->findChild<QLineEdit *>("passEdit");
        // Some other dialog came up. It is rejected so that its modal loop ends and the test can
        // go on to its checks instead of hanging.
        if (!edit) {
            qobject_cast<QDialog *>(w)->reject();
            return;
        }
        QTest::keyClicks(edit, pass);
        okButton(w)->click();
    };
}

} // namespace

class TstDevIfaceConfig : public QObject
{
    Q_OBJECT

    TavrixTest::SimWorld m_world;

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    // Qt Test calls this before every test function and every data row. A name or address written
    // by one test is therefore gone in the next, which again expects the module at 127.0.9.1.
    void init()
    {
        QVERIFY2(m_world.load(World), qPrintable(m_world.error()));
    }
    // Also runs after a failed test, so a fault armed there cannot disturb the following one.
    void cleanup() { m_world.clearFaults(); }

    // The limit is 63 bytes of UTF-8, not 63 characters. U+0436 takes two bytes, so 31 of them and
    // an "x" make 63 and pass, while 32 make 64 and fail. A dot is refused in any position. The
    // empty name passes here although the module itself refuses it, which
    // refusedValueSkipsTheWrite() relies on.
    void instanceNameValidator_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("acceptable");
        QTest::newRow("63 ascii") << QString(63, 'a') << true;
        QTest::newRow("64 ascii") << QString(64, 'a') << false;
        QTest::newRow("dot") << "bench.left" << false;
        QTest::newRow("trailing dot") << "bench." << false;
        QTest::newRow("31 two-byte + 1") << QString(31, QChar(0x0436)) + "x" << true;
        QTest::newRow("32 two-byte") << QString(32, QChar(0x0436)) << false;
        QTest::newRow("empty") << QString() << true;
    }
    void instanceNameValidator()
    {
        QFETCH(QString, name);
        QFETCH(bool, acceptable);
        SvcInstanceNameValidator v;
        int pos = 0;
        // A refused name must be Invalid and not Intermediate: a line edit drops a keystroke that
        // leads to Invalid, but would let an Intermediate text stand.
        QCOMPARE(v.validate(name, pos), acceptable ? QValidator::Acceptable : QValidator::Invalid);
    }

    // Octets with leading zeros are decimal: Qt's own parser would read 010 as 8.
    void addressParsedAsDecimalOctets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<quint32>("addr");
        QTest::newRow("leading zeros") << "192.168.001.010" << true << 0xC0A8010Au;
        QTest::newRow("099") << "099.008.000.255" << true << 0x630800FFu;
        QTest::newRow("plain") << "127.0.9.1" << true << 0x7F000901u;
        QTest::newRow("256") << "256.1.1.1" << false << 0u;
        QTest::newRow("four digits") << "0001.1.1.1" << false << 0u;
        QTest::newRow("three parts") << "1.2.3" << false << 0u;
        QTest::newRow("five parts") << "1.2.3.4.5" << false << 0u;
        QTest::newRow("empty part") << "1..2.3" << false << 0u;
        QTest::newRow("blank") << " 1.2.3.4" << false << 0u;
        QTest::newRow("sign") << "+1.2.3.4" << false << 0u;
        QTest::newRow("hex") << "0x1.2.3.4" << false << 0u;
        QTest::newRow("arabic digit") << QString::fromUtf8("\u0661.2.3.4") << false << 0u;
    }
    void addressParsedAsDecimalOctets()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(quint32, addr);
        // Starts as the opposite of the expected result, so the parser has to write the flag in
        // both cases. A flag left untouched fails the second comparison.
        bool ok = !valid;
        QCOMPARE(DevIfaceConfigDialog::parseIpv4(text, &ok), addr);
        QCOMPARE(ok, valid);
    }

    // The address fields take what the parser takes; OK follows every field.
    void okFollowsTheFields_data()
    {
        // Each row replaces one field of sampleConfig() and leaves the others valid, so the state
        // of OK can only come from the field named in the row.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::newRow("leading zeros") << "ipAddrEdit"
                                       << "192.168.001.010" << true;
        QTest::newRow("octet 256") << "ipAddrEdit"
                                   << "192.168.1.256" << false;
        QTest::newRow("short address") << "ipMaskEdit"
                                       << "255.255.255" << false;
        QTest::newRow("gateway 999") << "ipGateEdit"
                                     << "999.1.1.1" << false;
        QTest::newRow("mac upper") << "userMacEdit"
                                   << "0A:0B:0C:0D:0E:FF" << true;
        QTest::newRow("mac short") << "userMacEdit"
                                   << "0a:0b:0c:0d:0e" << false;
        QTest::newRow("mac not hex") << "userMacEdit"
                                     << "0a:0b:0c:0d:0e:0g" << false;
    }
    void okFollowsTheFields()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(bool, ok);
        DevIfaceConfigDialog::Config cfg = sampleConfig();
        DevIfaceConfigDialog dlg(cfg, nullptr, 0x1BD);
        // Checked before the edit, otherwise a disabled OK afterwards would prove nothing about
        // the changed field.
        QVERIFY(okButton(&dlg)->isEnabled());
        setText(&dlg, field, text);
        QCOMPARE(okButton(&dlg)->isEnabled(), ok);
        QCOMPARE(dlg.findChild<QLineEdit *>(field)->styleSheet(),
                 ok ? QStringLiteral("QLineEdit { color: darkGreen }")
                    : QStringLiteral("QLineEdit { color: darkRed }"));
        if (ok && field == "ipAddrEdit")
            QCOMPARE(dlg.ipAddr(), 0xC0A8010Au);
    }

    // Rows of the mask the flow uses, and the values as shown.
    void rowsAndValuesOfTheFlowsMask()
    {
        DevIfaceConfigDialog::Config cfg = sampleConfig();
        DevIfaceConfigDialog dlg(cfg, nullptr, 0x1BD);
        QVERIFY(!dlg.findChild<QComboBox *>("devIfaceBox")); // 0x040 not set
        // With no selector in the dialog the getter falls back to 0.
        QCOMPARE(dlg.devIface(), 0);
        QCOMPARE(dlg.findChild<QLineEdit *>("ipAddrEdit")->text(), QStringLiteral("192.168.1.10"));
        auto *factory = dlg.findChild<QLineEdit *>("factoryMacEdit");
        QVERIFY(factory && factory->isReadOnly());
        // The bytes 02000000AB1C are shown in lower case with colons. User input may use upper
        // case, as the "mac upper" row of the data above shows.
        QCOMPARE(factory->text(), QStringLiteral("02:00:00:00:ab:1c"));
        QCOMPARE(dlg.userMac(), QByteArray::fromHex("0A0B0C0D0E0F"));
        QCOMPARE(dlg.instanceName(), QStringLiteral("bench"));
        QVERIFY(dlg.ethIfaceEnabled());
        // The password fields stay disabled until the "setNewPassBox" check box is ticked, see
        // newPasswordsMustMatch().
        QVERIFY(!dlg.findChild<QLineEdit *>("newPassEdit")->isEnabled());

        // Without the optional rows: defaults, and the group stays hidden.
        DevIfaceConfigDialog bare(cfg, nullptr, 0);
        // The dialog is never shown, so isVisible() would be false for any child. isHidden() is
        // true only for a widget that was hidden explicitly, or a window not yet shown, and so
        // tells the two cases apart.
        QVERIFY(bare.findChild<QWidget *>("additionalParams")->isHidden());
        QVERIFY(bare.ethIfaceEnabled());
        // The configuration does hold a name and a user MAC. The getters must still return
        // nothing, because the mask 0 creates no rows for them.
        QVERIFY(bare.instanceName().isNull());
        QVERIFY(bare.newPass().isNull());
        QVERIFY(bare.userMac().isEmpty());

        // The interface selector: kind 0 ("Unknown interface") is not a choice.
        cfg.devIface = 0;
        DevIfaceConfigDialog withIface(cfg, nullptr, 0x040);
        QVERIFY(!okButton(&withIface)->isEnabled());
        withIface.findChild<QComboBox *>("devIfaceBox")->setCurrentIndex(1);
        QVERIFY(okButton(&withIface)->isEnabled());
        // The getter returns the interface kind and not the position in the box: index 1 stands
        // for kind 2.
        QCOMPARE(withIface.devIface(), 2);
    }

    void newPasswordsMustMatch()
    {
        DevIfaceConfigDialog::Config cfg = sampleConfig();
        DevIfaceConfigDialog dlg(cfg, nullptr, 0x1BD);
        dlg.findChild<QCheckBox *>("setNewPassBox")->setChecked(true);
        QVERIFY(dlg.findChild<QLineEdit *>("newPassEdit")->isEnabled());
        setText(&dlg, "newPassEdit", "abc");
        // Both texts are filled in but differ in the last letter, which alone must keep OK
        // disabled.
        setText(&dlg, "newPassRepeatEdit", "abd");
        QVERIFY(!okButton(&dlg)->isEnabled());
        setText(&dlg, "newPassRepeatEdit", "abc");
        QVERIFY(okButton(&dlg)->isEnabled());
        QVERIFY(dlg.setNewPassReq());
        QCOMPARE(dlg.newPass(), QStringLiteral("abc"));
        // Leaves "abc" against "x" and then unticks the box. A mismatch in fields that are
        // switched off must neither block OK nor keep its warning colour.
        setText(&dlg, "newPassRepeatEdit", "x");
        dlg.findChild<QCheckBox *>("setNewPassBox")->setChecked(false);
        QVERIFY(okButton(&dlg)->isEnabled());
        QVERIFY(dlg.findChild<QLineEdit *>("newPassRepeatEdit")->styleSheet().isEmpty());
    }

    // Without the password bit OK asks "Write new device settings?".
    void confirmationWithoutPasswordBit()
    {
        // The mask 0x100 offers only part of the rows, among them the instance name, and lacks the
        // password bit. The name is changed first so that there is something to write and to ask
        // about.
        DevIfaceConfigDialog::Config cfg = sampleConfig();
        for (const bool yes : {true, false}) {
            DevIfaceConfigDialog dlg(cfg, nullptr, 0x100);
            setText(&dlg, "instanceNameEdit", "other");
            ModalWatcher script("The interface settings dialogs");
            script.thenMessage(yes ? QMessageBox::Yes : QMessageBox::No);
            // exec() blocks, so the click is queued beforehand and runs inside the dialog's own
            // event loop. The question then opens on top of that loop and the watcher, which must
            // already exist, answers it.
            QTimer::singleShot(0, okButton(&dlg), &QPushButton::click);
            // Answering No ends the whole dialog with Rejected; it does not lead back to the
            // fields.
            QCOMPARE(dlg.exec(), yes ? int(QDialog::Accepted) : int(QDialog::Rejected));
            QCOMPARE(script.seen(), QStringList{"Changes saving|Write new device settings?"});
        }
    }

    // Through the tree's action on the module reached over Ethernet: a new name
    // and an address typed with leading zeros; the module is announced under the
    // new name and answers at the new address only, and the password is nowhere.
    void nameAndAddressWritten()
    {
        QStringList logged; // outlives the fixture, which takes the connection down
        ToolsFixture f({"127.0.9.1"});
        TavrixStudio::NetworkBrowserModel browser(f.tree->devPlugins(), nullptr);
        // The window is the context object: the connection ends with it, and a message logged from
        // another thread is delivered in the window's thread, so the list is not appended to from
        // two threads.
        QObject::connect(Tavrix::Log::instance(), &Tavrix::Log::message, &f.window,
                         [&](QSharedPointer<Tavrix::LogMessage> m) { logged << m->msg(); });
        QVERIFY(f.select("Nuvik-P-EU-D, N1 (127.0.9.1)"));
        QVERIFY(f.action(TavrixDevPlugin::ActionDevIfaceConfig)->isEnabled());
        QStringList leftInEdits;
        // The steps are used up in order: settings dialog, password dialog, result box. They have
        // to be in place before trigger(), which returns only when the last of these dialogs is
        // closed.
        ModalWatcher script("The interface settings dialogs");
        script.then([](QWidget *dlg) {
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Device Interface Settings"));
            QCOMPARE(dlg->findChild<QLineEdit *>("instanceNameEdit")->text(), QStringLiteral("bench-n1"));
            setText(dlg, "instanceNameEdit", "bench-renamed");
            // Read as octal, 012 would be 10 and the module would move to 127.0.9.10. The checks
            // below expect it at 127.0.9.12.
            setText(dlg, "ipAddrEdit", "127.000.009.012");
            okButton(dlg)->click();
        });
        script.then(enterPassword(Password));
        script.then([&](QWidget *w) {
            // The dialogs are gone by the time the result is shown.
            for (QLineEdit *edit : w->window()->findChildren<QLineEdit *>())
                leftInEdits << edit->text();
            // topLevelWidgets() lists hidden windows as well, so a dialog that was only hidden and
            // still holds the password is found. The object name is recorded and not the text,
            // which is enough to find the culprit.
            for (QWidget *top : QApplication::topLevelWidgets()) {
                for (QLineEdit *edit : top->findChildren<QLineEdit *>()) {
                    if (edit->text().contains(Password))
                        leftInEdits << edit->objectName();
                }
            }
            // A handler given to then() has to close its dialog itself, otherwise trigger() would
            // not return.
            qobject_cast<QDialog *>(w)->done(0);
        });
        f.action(TavrixDevPlugin::ActionDevIfaceConfig)->trigger();
        QCOMPARE(script.pending(), 0);
        QVERIFY2(script.unexpected().isEmpty(), qPrintable(script.unexpected().join(";")));
        // seen() holds title and text of message boxes. The settings and password dialogs handled
        // by the steps above do not show up in it.
        QCOMPARE(
            script.seen(),
            QStringList{"Write interface configuration|Interface configuration was written successfully"});
        QCOMPARE(leftInEdits, QStringList());

        // Both directions are needed: the first check shows that the new address works, the second
        // that the module has moved and does not answer at both.
        QVERIFY(answersAt("127.0.9.12"));
        QVERIFY(!answersAt("127.0.9.1"));
        // Refreshed: the entry of the old address finds nobody any more.
        const int oldEntry = f.rows().indexOf("Nuvik-P-EU-D, N1 (127.0.9.1)");
        // The tree still lists the entry under its old title. Its row number is also its position
        // in deviceList(), which gives the device whose state is checked.
        QVERIFY2(oldEntry >= 0, qPrintable(f.rows().join(";")));
        QVERIFY(!f.tree->deviceList()[oldEntry]->isOpened());
        browser.browseEnable(true);
        // The announcement arrives through the event loop, so the comparison is repeated until the
        // row is there or the time limit of the macro is reached.
        QTRY_COMPARE(browser.rowCount(), 1);
        QCOMPARE(browser.index(0, 0).data().toString(), QStringLiteral("bench-renamed"));
        QCOMPARE(browser.index(0, 3).data().toString(), QStringLiteral("127.0.9.12"));
        browser.browseEnable(false);

        for (const QString &msg : logged)
            QVERIFY2(!msg.contains(Password), qPrintable(msg));
        // sync() writes out pending values first. The file is then searched as raw bytes, so the
        // password would be found under any key. If there is no file to open, nothing was stored
        // and the check is skipped.
        QSettings settings;
        settings.sync();
        QFile stored(settings.fileName());
        if (stored.open(QIODevice::ReadOnly))
            QVERIFY(!stored.readAll().contains(Password));
    }

    // A wrong password shows the write error and changes nothing; a cancelled
    // password dialog returns to the settings, and Cancel there writes nothing.
    void wrongPasswordOrCancelChangesNothing()
    {
        ToolsFixture f;
        QVERIFY(f.select("Nuvik"));
        {
            // The block destroys this watcher before the second one is created, so that two of
            // them do not handle dialogs at the same time.
            ModalWatcher script("The interface settings dialogs");
            script.then([&](QWidget *dlg) {
                setText(dlg, "ipAddrEdit", "127.0.9.77");
                okButton(dlg)->click();
            });
            script.then(enterPassword("wrong"));
            script.thenMessage();
            f.action(TavrixDevPlugin::ActionDevIfaceConfig)->trigger();
            QCOMPARE(script.pending(), 0);
            // The expected text is put together from the error constant and the library's own
            // message, so it holds whatever wording the library uses.
            QCOMPARE(script.seen(),
                     QStringList{QStringLiteral("Write interface configuration|Cannot write interface "
                                                "configuration: Error %1: ")
                                     .arg(KESTO_ERR_INVALID_PASSWORD) +
                                 Tavrix::kesto::error(KESTO_ERR_INVALID_PASSWORD).msg()});
        }
        // The address is the witness: had the write gone through despite the wrong password, the
        // module would answer at .77.
        QVERIFY(answersAt("127.0.9.1"));
        QVERIFY(!answersAt("127.0.9.77"));

        bool backInSettings = false;
        ModalWatcher cancelled("The interface settings dialogs");
        cancelled.then([](QWidget *dlg) {
            setText(dlg, "instanceNameEdit", "renamed");
            okButton(dlg)->click();
        });
        cancelled.then([&](QWidget *w) {
            qobject_cast<QDialog *>(w)->reject();
            // The settings dialog is still up; look once the password dialog is gone.
            QTimer::singleShot(50, [&] {
                QWidget *dlg = QApplication::activeModalWidget();
                backInSettings = dlg && dlg->findChild<QLineEdit *>("instanceNameEdit");
                // Closes the settings dialog so that trigger() can return. If no dialog is up, the
                // cast gives null and backInSettings stays false, which fails the test below.
                if (auto *d = qobject_cast<QDialog *>(dlg))
                    d->reject();
            });
        });
        f.action(TavrixDevPlugin::ActionDevIfaceConfig)->trigger();
        QCOMPARE(cancelled.pending(), 0);
        QVERIFY(backInSettings);
        QCOMPARE(cancelled.seen(), QStringList());
        QVERIFY2(cancelled.unexpected().isEmpty(), qPrintable(cancelled.unexpected().join(";")));
    }

    // OK without a change closes the dialog and writes nothing: no password
    // dialog, no result box.
    void okWithoutChangeWritesNothing()
    {
        ToolsFixture f;
        QVERIFY(f.select("Nuvik"));
        // The fault serves as a counter. Any attempt to write would hit it, so zero hits show that
        // the write function was not even called, and not merely that it had no effect.
        const int write = m_world.addFault("Nuvik_EthConfigWrite code=-9 times=0");
        ModalWatcher script("The interface settings dialogs");
        script.then([](QWidget *dlg) { okButton(dlg)->click(); });
        f.action(TavrixDevPlugin::ActionDevIfaceConfig)->trigger();
        QCOMPARE(script.pending(), 0);
        QVERIFY2(script.unexpected().isEmpty(), qPrintable(script.unexpected().join(";")));
        QCOMPARE(TavrixTest::SimWorld::faultHits(write), 0);
    }

    // The error box is the only step in the script. A settings dialog opened after the failed read
    // would be reported by unexpected(). Unlike the write error, this text has no "Error N:" in
    // front of the library's message.
    void readFailureShown()
    {
        ToolsFixture f;
        QVERIFY(f.select("Nuvik"));
        QVERIFY(m_world.addFault("Nuvik_EthConfigRead code=-9") >= 0);
        ModalWatcher script("The interface settings dialogs");
        script.thenMessage();
        f.action(TavrixDevPlugin::ActionDevIfaceConfig)->trigger();
        QVERIFY2(script.unexpected().isEmpty(), qPrintable(script.unexpected().join(";")));
        QCOMPARE(script.seen(),
                 QStringList{"Read interface configuration|Cannot read interface configuration: " +
                             Tavrix::kesto::error(-9).msg()});
    }

    // A value the module refuses (an empty instance name) fails its store step,
    // and the write with the new address does not happen.
    void refusedValueSkipsTheWrite()
    {
        // The empty name passes the validator, so OK accepts it and the refusal comes from the
        // module. The new address is set along with it as a witness: if the write still happened,
        // the module would be found at .78.
        ToolsFixture f;
        QVERIFY(f.select("Nuvik"));
        ModalWatcher script("The interface settings dialogs");
        script.then([](QWidget *dlg) {
            setText(dlg, "instanceNameEdit", "");
            setText(dlg, "ipAddrEdit", "127.0.9.78");
            okButton(dlg)->click();
        });
        script.then(enterPassword(Password));
        script.thenMessage();
        f.action(TavrixDevPlugin::ActionDevIfaceConfig)->trigger();
        QCOMPARE(script.pending(), 0);
        QCOMPARE(script.seen(),
                 QStringList{QStringLiteral("Write interface configuration|Cannot write interface "
                                            "configuration: Error %1: ")
                                 .arg(KESTO_ERR_ETH_CONFIG) +
                             Tavrix::kesto::error(KESTO_ERR_ETH_CONFIG).msg()});
        QVERIFY(answersAt("127.0.9.1"));
        QVERIFY(!answersAt("127.0.9.78"));
    }

    // Interface settings and firmware update are offered only while the ADC is stopped.
    void actionsFollowTheAdc()
    {
        ToolsFixture f;
        // Gives a null pointer if nothing was selected or the device is of another class; the
        // check that follows stops the test before it is used.
        auto dev = f.select("Nuvik").objectCast<Tavrix::kesto>();
        QVERIFY(dev);
        QVERIFY(f.action(TavrixDevPlugin::ActionDevIfaceConfig)->isEnabled());
        QVERIFY(f.action(TavrixDevPlugin::ActionDevUpdateFirmware)->isEnabled());
        // The device is started first and the tree told afterwards. The actions are read only
        // after both steps, and stopping below goes in the same order.
        QVERIFY(dev->adcStart().isSuccess());
        f.tree->procStart();
        QVERIFY(!f.action(TavrixDevPlugin::ActionDevIfaceConfig)->isEnabled());
        QVERIFY(!f.action(TavrixDevPlugin::ActionDevUpdateFirmware)->isEnabled());
        // This action stays available, so the other two are disabled one by one and not along with
        // the whole toolbar.
        QVERIFY(f.action(TavrixDevPlugin::ActionDevAsyncIo)->isEnabled());
        QVERIFY(dev->adcStop().isSuccess());
        f.tree->procStop();
        QVERIFY(f.action(TavrixDevPlugin::ActionDevIfaceConfig)->isEnabled());
    }
};

QTEST_MAIN(TstDevIfaceConfig)
#include "tst_devifaceconfig.moc"
