// Firmware update: the update tool's record parser and line splitter (with a
// seeded fuzz), the update dialog over a scripted tool, and the whole flow
// through the tree's action on simulated modules with the tool's stand-in.
#include "devices/pendadialog.h"
#include "devices/pendaoutrecord.h"
#include "devices/pendaupdate.h"
#include "kesto/kesto.h"
#include "kesto/kestoinfo.h"
#include "kestotoolsfixture.h"
#include "support/simworld.h"
#include "support/testsettings.h"

#include <kestosim.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const char *const World = R"(
[world]
speed = unpaced

[module Nuvik]
serial = N1
location = usb-1
ip = 127.0.9.1
arm = 0x02010500
fpga = 0x0106
update_block_ms = 0
bootloader_sec = 60
%1
[module Pevor]
serial = P1
location = pcie-1
)";

QByteArray world(const QString &updateKeys = QString())
{
    return QString::fromLatin1(World).arg(updateKeys).toLatin1();
}

QStringList recordedArgs()
{
    QFile f(qEnvironmentVariable("KESTO_SIM_STATE_DIR") + "/penda.args");
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList args;
    // Split the bytes: QString::fromUtf8 would stop at the first NUL.
    const QList<QByteArray> parts = f.readAll().split('\0');
    for (const QByteArray &part : parts)
        args << QString::fromUtf8(part);
    if (!args.isEmpty() && args.last().isEmpty())
        args.removeLast();
    return args;
}

struct DialogView
{
    QString stage;
    int progress = -1;
    QStringList details;
};

// Waits (bounded) until the update dialog's OK is usable, notes what it shows
// and closes it with OK.
ModalWatcher::Handler finishUpdate(DialogView *view)
{
    return [view](QWidget *w) {
        // Error boxes may come before the script has seen the update dialog under them.
        if (auto *msg = qobject_cast<QMessageBox *>(w)) {
            msg->done(0);
            return;
        }
        auto *box = w->findChild<QDialogButtonBox *>("buttonBox");
        if (!w->inherits("PendaDialog") || !box) {
            qWarning("expected the update dialog, got %s", w->metaObject()->className());
            qobject_cast<QDialog *>(w)->done(0);
            return;
        }
        auto *ok = box->button(QDialogButtonBox::Ok);
        if (!QTest::qWaitFor([ok] { return ok->isEnabled(); }, 60000))
            qWarning("the update dialog's OK stayed disabled");
        view->stage = w->findChild<QLabel *>("stageLbl")->text();
        view->progress = w->findChild<QProgressBar *>("bootProgress")->value();
        view->details = w->findChild<QPlainTextEdit *>("outputText")->toPlainText().split('\n');
        ok->click();
    };
}

ModalWatcher::Handler chooseFile(const QString &path)
{
    return [path](QWidget *w) {
        auto *fd = qobject_cast<QFileDialog *>(w);
        if (!fd) {
            qobject_cast<QDialog *>(w)->reject();
            return;
        }
        fd->selectFile(path);
        // Typed as a user would: the name field takes the whole path.
        if (auto *name = fd->findChild<QLineEdit *>("fileNameEdit"))
            name->setText(path);
        // done() skips accept()'s wait for the folder listing.
        static_cast<QDialog *>(fd)->done(QDialog::Accepted);
    };
}

} // namespace

class TstPendaUpdate : public QObject
{
    Q_OBJECT

    TavrixTest::SimWorld m_world;

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
    QString m_firmware;

    // A tool named "penda" in a folder of its own that prints the given lines
    // and exits with the given code; the folder goes first on the search path.
    void useScriptedTool(const QStringList &lines, int exitCode)
    {
        const QString dir = m_dir.path() + "/scripted";
        QDir().mkpath(dir);
        QFile tool(dir + "/penda");
        QVERIFY(tool.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray body = "#!/bin/sh\n";
        for (const QString &line : lines)
            body += "printf '%s\\n' '" + line.toUtf8() + "'\n";
        body += "exit " + QByteArray::number(exitCode) + "\n";
        tool.write(body);
        tool.close();
        tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", dir.toUtf8() + ":" + m_path);
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        m_path = qgetenv("PATH");
        // A firmware file whose name a shell would take apart.
        const QString dir = m_dir.path() + "/fw dir";
        QVERIFY(QDir().mkpath(dir));
        m_firmware = dir + "/-v2 'new'; $(touch pwned).bin";
        QFile fw(m_firmware);
        QVERIFY(fw.open(QIODevice::WriteOnly));
        fw.write("nuvik-firmware arm=2.1.7 fpga=1.8\n");
        fw.write(QByteArray(5000, 'x'));
    }
    void init()
    {
        QVERIFY2(m_world.load(world()), qPrintable(m_world.error()));
        QFile::remove(qEnvironmentVariable("KESTO_SIM_STATE_DIR") + "/penda.args");
        qputenv("PATH", QByteArray(TAVRIX_SIMTOOLS_DIR) + ":" + m_path);
    }
    void cleanup()
    {
        m_world.clearFaults();
        qputenv("PATH", m_path);
    }

    void recordFields_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("stage");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QStringList>("params"); // "key=value", sorted
        QTest::newRow("start") << "open_device:start"
                               << "open_device"
                               << "start" << QStringList{};
        QTest::newRow("progress") << "write_firmware:progress:cpl_size=512:full_size=1024"
                                  << "write_firmware"
                                  << "progress" << QStringList{"cpl_size=512", "full_size=1024"};
        QTest::newRow("blanks and empty fields") << " :: a : b ::  k = v  :"
                                                 << "a"
                                                 << "b" << QStringList{"k=v"};
        QTest::newRow("second = dropped") << "s:e:k=v=w"
                                          << "s"
                                          << "e" << QStringList{"k=v"};
        QTest::newRow("no = ignored") << "s:e:loose:k=1"
                                      << "s"
                                      << "e" << QStringList{"k=1"};
        QTest::newRow("repeated key") << "s:e:k=1:k=2"
                                      << "s"
                                      << "e" << QStringList{"k=2"};
        QTest::newRow("empty value") << "s:e:k="
                                     << "s"
                                     << "e" << QStringList{"k="};
        QTest::newRow("one field") << "check_params"
                                   << ""
                                   << "" << QStringList{};
        QTest::newRow("empty") << ""
                               << ""
                               << "" << QStringList{};
    }
    void recordFields()
    {
        QFETCH(QString, line);
        QFETCH(QString, stage);
        QFETCH(QString, event);
        QFETCH(QStringList, params);
        PendaOutRecord rec(line);
        QCOMPARE(rec.stage(), stage);
        QCOMPARE(rec.event(), event);
        QStringList got;
        for (auto it = rec.params().begin(); it != rec.params().end(); ++it)
            got << it.key() + "=" + it.value();
        got.sort();
        QCOMPARE(got, params);
    }

    void recordTexts_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("stageName");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("descr");
        QTest::addColumn<QString>("type");
        QTest::newRow("tftp timeout") << "write_firmware:error:err_code=-204:err_str=x:err_type=interface"
                                      << "Write firmware" << -204 << "TFTP packet response timeout"
                                      << "Interface error";
        QTest::newRow("unknown code") << "wr_prot_data:error:err_code=-77:err_str=Tool text:err_type=device"
                                      << "Write protected data" << -77 << "Tool text"
                                      << "Device error";
        QTest::newRow("utility") << "check_params:error:err_code=-2:err_type=utility"
                                 << "Check input parameters" << -2 << "Insufficient input arguments"
                                 << "Utility error";
        QTest::newRow("no code is no success") << "open_device:error:err_str=Lost"
                                               << "Open device" << 0 << "Lost"
                                               << "";
        QTest::newRow("code of a non-error record") << "start_app:start:err_code=-9"
                                                    << "Start application" << 0 << "Done successfully"
                                                    << "";
        QTest::newRow("unknown stage and type") << "mystery:error:err_code=-9:err_type=odd"
                                                << "" << -9 << "Bootloader device not found"
                                                << "";
    }
    void recordTexts()
    {
        QFETCH(QString, line);
        QFETCH(QString, stageName);
        QFETCH(int, code);
        QFETCH(QString, descr);
        QFETCH(QString, type);
        PendaOutRecord rec(line);
        QCOMPARE(rec.stageName(), stageName);
        QCOMPARE(rec.errorCode(), code);
        QCOMPARE(rec.errorDescr(), descr);
        QCOMPARE(rec.errorTypeDescr(), type);
    }

    // Any bytes, in any pieces: lines come out whole up to the bound, an
    // overlong line is cut at it, and the buffer never holds more.
    void splitterAndParserTakeAnyBytes()
    {
        QRandomGenerator rng(20261215);
        const char alphabet[] = {':', '=', '\n', '\0', ' ', 'a', 'e', '1', '-', '\xff', '\xc3', '\x80', '\r'};
        for (int round = 0; round < 200; ++round) {
            PendaOutLineSplitter splitter;
            QByteArray line;
            qint64 lines = 0;
            const int chunks = rng.bounded(1, 60);
            for (int c = 0; c < chunks; ++c) {
                const int kind = rng.bounded(4);
                const int size = kind == 0 ? rng.bounded(1, 3 * 1024 * 1024) : rng.bounded(1, 4000);
                // Kind 0: a line of megabytes without a newline, made at once
                // (byte by byte it took minutes under the thread checker).
                QByteArray chunk(size, 'z');
                for (int i = 0; kind != 0 && i < size; ++i)
                    chunk[i] = kind == 1 ? char(rng.bounded(256)) : alphabet[rng.bounded(int(sizeof(alphabet)))];
                splitter.append(chunk);
                QVERIFY(splitter.buffered() <= chunk.size() + PendaOutLineSplitter::maxLine + 1);
                while (splitter.nextLine(&line)) {
                    QVERIFY(line.size() <= PendaOutLineSplitter::maxLine);
                    QVERIFY(!line.contains('\n'));
                    const int nul = line.indexOf('\0');
                    PendaOutRecord rec(QString::fromLatin1(nul < 0 ? line : line.left(nul)).trimmed());
                    rec.stageName();
                    rec.errorDescr();
                    rec.errorTypeDescr();
                    ++lines;
                }
                QVERIFY(splitter.buffered() <= PendaOutLineSplitter::maxLine);
            }
            QVERIFY(splitter.takeRest().size() <= PendaOutLineSplitter::maxLine);
        }
    }

    void overlongLineCutAndNextLineWhole()
    {
        PendaOutLineSplitter s;
        s.append("a:start\n" + QByteArray(10000, 'x'));
        s.append(QByteArray(10000, 'y') + "\nb:start\npartial");
        QByteArray line;
        QVERIFY(s.nextLine(&line));
        QCOMPARE(line, QByteArray("a:start"));
        QVERIFY(s.nextLine(&line));
        QCOMPARE(line, QByteArray(PendaOutLineSplitter::maxLine, 'x'));
        QVERIFY(s.nextLine(&line));
        QCOMPARE(line, QByteArray("b:start"));
        QVERIFY(!s.nextLine(&line));
        QCOMPARE(s.takeRest(), QByteArray("partial"));
    }

    // The dialog over a scripted tool: stage texts, the progress formula, an
    // error box per error record, and the end by exit code.
    void dialogFollowsTheRecords_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stage");
        QTest::addColumn<int>("progress");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("success") << QStringList{"check_params:start", "write_firmware:start",
                                                "write_firmware:progress:cpl_size=512:full_size=1024"}
                                 << 0 << "Done successfully" << 100 << QStringList{};
        QTest::newRow("half written, exit 1")
            << QStringList{"write_firmware:start", "write_firmware:progress:cpl_size=512:full_size=1024"} << 1
            << "Write firmware" << 47 << QStringList{};
        QTest::newRow("full_size 0") << QStringList{"write_firmware:progress:cpl_size=512:full_size=1024",
                                                    "write_firmware:progress:cpl_size=1:full_size=0",
                                                    "write_firmware:progress:cpl_size=1"}
                                     << 2 << "launch update process" << 47 << QStringList{};
        QTest::newRow("error records")
            << QStringList{"open_device:start",
                           "open_device:error:err_code=-204:err_str=t:err_type=interface",
                           "open_device:error:err_code=-5000:err_str=Odd thing:err_type=device"}
            << 1 << "Open device" << 0
            << QStringList{"Error|Interface error (-204): TFTP packet response timeout",
                           "Error|Device error (-5000): Odd thing"};
    }
    void dialogFollowsTheRecords()
    {
        QFETCH(QStringList, lines);
        QFETCH(int, exitCode);
        QFETCH(QString, stage);
        QFETCH(int, progress);
        QFETCH(QStringList, boxes);
        useScriptedTool(lines, exitCode);
        PendaDialog dlg(nullptr, {"usb", "file.bin"}, 0);
        DialogView view;
        ModalWatcher script("The firmware update dialogs");
        // The update dialog comes first; the boxes open over it while it runs.
        // The update dialog and its boxes, in whatever order they are seen.
        for (int i = 0; i <= boxes.size(); ++i)
            script.then(finishUpdate(&view));
        QCOMPARE(dlg.exec(), int(QDialog::Accepted));
        QVERIFY2(script.unexpected().isEmpty(), qPrintable(script.unexpected().join(";")));
        QCOMPARE(view.stage, stage);
        QCOMPARE(view.progress, progress);
        QCOMPARE(script.seen(), boxes);
        QCOMPARE(view.details.mid(0, lines.size()), lines);
    }
    // After a successful end the dialog pauses while the module restarts. What
    // runs from the events of that pause (here: waiting for OK, as a user's
    // script would) must see the dialog end; a nested event loop for the
    // pause would have kept the end below the waiting code until it gave up.
    void waitingDuringTheFinishPause()
    {
        useScriptedTool({"start_app:start"}, 0);
        PendaDialog dlg(nullptr, {"usb", "file.bin"}, 300);
        auto *bar = dlg.findChild<QProgressBar *>("bootProgress");
        auto *ok = dlg.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok);
        bool okSeen = false;
        connect(bar, &QProgressBar::valueChanged, &dlg, [&](int value) {
            if (value != 95)
                return;
            QMetaObject::invokeMethod(
                &dlg,
                [&] {
                    okSeen = QTest::qWaitFor([ok] { return ok->isEnabled(); }, 5000);
                    dlg.accept();
                },
                Qt::QueuedConnection);
        });
        QTimer::singleShot(20000, &dlg, [&dlg] { dlg.done(-1); });
        QCOMPARE(dlg.exec(), int(QDialog::Accepted));
        QVERIFY2(okSeen, "OK stayed disabled while the pause's events were handled");
        QCOMPARE(dlg.findChild<QLabel *>("stageLbl")->text(), QStringLiteral("Done successfully"));
    }
    // The tool gets an argument list, never a shell: a file name with blanks,
    // quotes, ";", "$()" and a leading "-" arrives as one argument.
    void argumentsReachTheToolUnsplit()
    {
        const QString file = "-x \"q\" 'y'; $(touch pwned) `id`.bin";
        const QStringList args =
            TavrixStudio::pendaArguments("N1", Tavrix::DeviceInterfaceUsb, QString(), file);
        PendaDialog dlg(nullptr, args, 0);
        DialogView view;
        // The dialog and the tool's refusal box, in either order.
        ModalWatcher script("The firmware update dialogs");
        script.then(finishUpdate(&view)).then(finishUpdate(&view));
        dlg.exec();
        QCOMPARE(recordedArgs(), QStringList{"--output-fmt=dsv"} + args);
        QCOMPARE(recordedArgs().last(), file);
        QVERIFY(!QFile::exists("pwned"));
        QVERIFY(view.progress < 100);
    }

    // The whole flow through the tree's action, over USB and over Ethernet:
    // the exact command line (the odd file name as one argument), every stage,
    // 100 % and "Done successfully", then the module back with its new firmware.
    void updateThroughTheAction_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("ifaceArgs");
        QTest::newRow("usb") << "Nuvik-P-EU-D, N1 (usb-1)" << QStringList{"usb"};
        QTest::newRow("ethernet") << "Nuvik-P-EU-D, N1 (127.0.9.1)"
                                  << QStringList{"--tftp-ip-addr=127.0.9.1", "tftp"};
    }
    void updateThroughTheAction()
    {
        QFETCH(QString, entry);
        QFETCH(QStringList, ifaceArgs);
        ToolsFixture f({"127.0.9.1"});
        QVERIFY2(f.select(entry), qPrintable(f.rows().join(";")));
        QVERIFY(f.action(TavrixDevPlugin::ActionDevUpdateFirmware)->isEnabled());
        DialogView view;
        {
            ModalWatcher script("The firmware update dialogs");
            script.then(chooseFile(m_firmware)).then(finishUpdate(&view));
            f.action(TavrixDevPlugin::ActionDevUpdateFirmware)->trigger();
            QVERIFY2(script.unexpected().isEmpty(), qPrintable(script.unexpected().join(";")));
            QCOMPARE(script.pending(), 0);
        }
        const QStringList expected =
            QStringList{"--output-fmt=dsv", "--serial=N1"} + ifaceArgs +
            QStringList{"-r", "--recovery", "--hash", "--con-time=5000", "--devname=Nuvik", m_firmware};
        QCOMPARE(recordedArgs(), expected);
        QVERIFY(!QFile::exists(QDir::current().filePath("pwned")));
        QCOMPARE(view.stage, QStringLiteral("Done successfully"));
        QCOMPARE(view.progress, 100);
        QStringList stages;
        for (const QString &line : view.details) {
            if (line.endsWith(":start"))
                stages << line.section(':', 0, 0);
        }
        QCOMPARE(stages,
                 (QStringList{"check_params", "open_device", "check_info", "get_devmode", "check_devmode",
                              "get_bootver", "get_devflags", "get_features", "check_bootver",
                              "write_firmware", "write_sign", "recovery", "start_app"}));
        QCOMPARE(QSettings().value("DevPlugins/kesto/firmwareDir").toString(), m_firmware);

        // The tree was refreshed: the module is back with the new version.
        const int row = f.rows().indexOf(entry);
        QVERIFY2(row >= 0, qPrintable(f.rows().join(";")));
        auto dev = f.tree->deviceList()[row].objectCast<Tavrix::kesto>();
        QVERIFY(dev && dev->isOpened());
        QCOMPARE(dev->devspecInfo()->armVersion(), 0x02010700u);

        // The file dialog opens at the file chosen last.
        QString startDir;
        ModalWatcher again("The firmware update dialogs");
        again.then([&](QWidget *w) {
            if (auto *fd = qobject_cast<QFileDialog *>(w))
                startDir = fd->directory().absolutePath();
            qobject_cast<QDialog *>(w)->reject();
        });
        f.select(entry);
        f.action(TavrixDevPlugin::ActionDevUpdateFirmware)->trigger();
        QCOMPARE(startDir, QFileInfo(m_firmware).absolutePath());
    }

    // Each failure shows its message and leaves the workbench usable: the
    // dialog can be closed and the module comes back.
    void failuresShownAndWorkbenchUsable_data()
    {
        QTest::addColumn<QString>("worldKeys");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("toolOnPath");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("stage");
        QTest::newRow("error record")
            << "update_fail = write_firmware code=-1005 type=device"
            << "" << true << QStringList{"Error|Device error (-1005): Flash memory write error"}
            << "Write firmware";
        QTest::newRow("exit code") << "update_exit = 3"
                                   << "" << true << QStringList{} << "Start application";
        QTest::newRow("crash") << "update_signal = write_sign signal=SEGV"
                               << "" << true << QStringList{"Error|Cannot execute penda process"}
                               << "Write signature/hash";
        QTest::newRow("tool missing")
            << ""
            << "" << false << QStringList{"Error|Cannot execute penda process"} << "launch update process";
    }
    void failuresShownAndWorkbenchUsable()
    {
        QFETCH(QString, worldKeys);
        QFETCH(QString, fault);
        QFETCH(bool, toolOnPath);
        QFETCH(QStringList, boxes);
        QFETCH(QString, stage);
        QVERIFY2(m_world.load(world(worldKeys)), qPrintable(m_world.error()));
        if (!toolOnPath)
            qputenv("PATH", m_dir.path().toUtf8() + "/nothing-here");
        ToolsFixture f;
        QVERIFY(f.select("Nuvik"));
        DialogView view;
        {
            ModalWatcher script("The firmware update dialogs");
            script.then(chooseFile(m_firmware));
            // The update dialog and its boxes, in whatever order they are seen.
            for (int i = 0; i <= boxes.size(); ++i)
                script.then(finishUpdate(&view));
            f.action(TavrixDevPlugin::ActionDevUpdateFirmware)->trigger();
            QCOMPARE(script.pending(), 0);
            QVERIFY2(script.unexpected().isEmpty(), qPrintable(script.unexpected().join(";")));
            QCOMPARE(script.seen(), boxes);
        }
        QCOMPARE(view.stage, stage);
        QVERIFY(view.progress < 100);

        // A failed update leaves the module in its bootloader until it restarts.
        if (KestoSim_InBootloader("N1") == 1)
            QCOMPARE(KestoSim_RestartModule("N1"), 0);
        f.tree->refreshDeviceList();
        auto dev = f.select("Nuvik").objectCast<Tavrix::kesto>();
        QVERIFY(dev && dev->isOpened());
    }

    // A refused switch to the bootloader: its message, and no tool run.
    void bootloaderSwitchRefused()
    {
        ToolsFixture f;
        auto dev = f.select("Nuvik");
        QVERIFY(m_world.addFault("Nuvik_SwitchToBootloader code=-9") >= 0);
        ModalWatcher script("The firmware update dialogs");
        script.then(chooseFile(m_firmware)).thenMessage();
        f.action(TavrixDevPlugin::ActionDevUpdateFirmware)->trigger();
        QCOMPARE(script.pending(), 0);
        QCOMPARE(script.seen(), QStringList{"Switch to bootloader|Cannot switch device to bootloader: " +
                                            Tavrix::kesto::error(-9).msg()});
        QVERIFY(recordedArgs().isEmpty());
        QVERIFY(dev->isOpened());
        QCOMPARE(KestoSim_InBootloader("N1"), 0);
    }

    void noFileChosenDoesNothing()
    {
        ToolsFixture f;
        auto dev = f.select("Nuvik");
        ModalWatcher script("The firmware update dialogs");
        script.then([](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); });
        f.action(TavrixDevPlugin::ActionDevUpdateFirmware)->trigger();
        QCOMPARE(script.pending(), 0);
        QVERIFY(dev->isOpened());
        QCOMPARE(KestoSim_InBootloader("N1"), 0);
    }
};

QTEST_MAIN(TstPendaUpdate)
#include "tst_pendaupdate.moc"
