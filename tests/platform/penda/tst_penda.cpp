// The firmware update tool's stand-in, run as the workbench runs it: a process with an
// argument list, on a module that the in-process simulator has switched to its bootloader.

#include "kestotestmodule.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using KestoTest::Module;

namespace {

// Runs the penda executable as a child process against a simulated module and checks its output
// records, its exit status and the module's state afterwards. A test loads a world, writes a
// firmware file, puts U1 into its bootloader through the in-process API and only then starts the
// tool. The directory named by KESTO_SIM_STATE_DIR holds the arguments the tool received and the
// files kept for U1, and the tests inspect both. A full run must start the stages of allStages in
// order, and a failing run the same list cut off after the failing stage.
const uint32_t u1Addr = 0x7f003c01; // 127.0.60.1
const uint32_t oldArm = 0x02010500;
// The header's arm=2.1.7 in packed form, one number to a byte from the top: 02, 01, 07, 00. The
// two must be changed together, and must differ from oldArm, or the tests could not tell an
// updated module from an untouched one.
const uint32_t newArm = 0x02010700;
const char header[] = "nuvik-firmware arm=2.1.7 fpga=1.8\n";

// The order matters, since the failure tests look up a stage's index here and expect the stages up
// to it.
const QStringList allStages = {
    "check_params", "open_device",  "check_info",   "get_devmode",   "check_devmode",
    "get_bootver",  "get_devflags", "get_features", "check_bootver", "write_firmware",
    "write_sign",   "recovery",     "start_app",
};

// U1 is the module to update; U2 stays in its application throughout.
QByteArray updateWorld(const QByteArray &updateKeys = QByteArray(), double bootloaderSec = 60.0)
{
    // updateKeys lands before the second section header, so the keys apply to U1 and not to U2.
    // Each key needs its own newline, or it would run into that header. U2 has no arm key, and
    // update() relies on its version reading 0.
    return "[module Nuvik]\n"
           "serial = U1\n"
           "fpga = 0x0106\n"
           "arm = 0x02010500\n"
           "ip = 127.0.60.1\n"
           "update_block_ms = 0\n"
           "bootloader_sec = " +
           QByteArray::number(bootloaderSec) + "\n" + updateKeys +
           "[module Nuvik]\n"
           "serial = U2\n"
           "ip = 127.0.60.2\n";
}

// The command line as the workbench builds it; an empty address gives the USB form.
QStringList commandLine(const QString &serial, const QString &tftpAddr, const QString &file,
                        const QString &conTime = "5000")
{
    // Each element reaches the tool as one argument, so nothing here is quoted or escaped.
    QStringList args{"--output-fmt=dsv"};
    if (!serial.isEmpty())
        args << "--serial=" + serial;
    if (tftpAddr.isEmpty())
        args << "usb";
    else
        args << "--tftp-ip-addr=" + tftpAddr << "tftp";
    // The file has to stay last: refusals() replaces the last argument by a real path, and the row
    // without a firmware file is made by cutting it off.
    args << "-r"
         << "--recovery"
         << "--hash"
         << "--con-time=" + conTime << "--devname=Nuvik" << file;
    return args;
}

// What is left of a finished run. When finished is false the process was killed after the time
// limit, so the tests check that field before they trust the others.
struct Result
{
    bool finished = false;
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::NormalExit;
    QStringList records;
};

QString toolPath()
{
    return QStringLiteral(PENDA_TOOL_DIR "/penda");
}

Result runTool(const QStringList &args, const QString &workDir = QString())
{
    QProcess p;
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    // The program and its argument list are passed separately, so no shell takes part.
    // shellCharactersInThePath() depends on this.
    p.start(toolPath(), args);
    Result r;
    r.finished = p.waitForFinished(60000);
    // A tool that hangs is killed after 60 seconds, and the short second wait lets the exit status
    // settle before it is read.
    if (!r.finished) {
        p.kill();
        p.waitForFinished(5000);
    }
    r.exitCode = p.exitCode();
    r.status = p.exitStatus();
    // The output ends in a newline, so a plain split would leave an empty last record, and the
    // tests that call records.last() would miss the error record.
    r.records = QString::fromLatin1(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    return r;
}

// Reduces the records to the names of the stages begun, in output order: "write_sign:start" gives
// "write_sign", while progress and error records are passed over.
QStringList startedStages(const QStringList &records)
{
    QStringList stages;
    for (const QString &r : records) {
        if (r.endsWith(":start"))
            stages << r.section(':', 0, 0);
    }
    return stages;
}

// Fields of a "stage:error:key=value..." record; empty when the record is not an error.
QHash<QString, QString> errorFields(const QString &record)
{
    QHash<QString, QString> f;
    const QStringList parts = record.split(':');
    if (parts.size() < 2 || parts[1] != "error")
        return f;
    f["stage"] = parts[0];
    // A colon separates fields, so a value cannot contain one. Only the first equals sign splits a
    // field, and later ones stay in the value.
    for (const QString &p : parts.mid(2))
        f[p.section('=', 0, 0)] = p.section('=', 1);
    return f;
}

QString stateDir()
{
    return qEnvironmentVariable("KESTO_SIM_STATE_DIR");
}

QStringList recordedArguments()
{
    // Reads back the arguments the tool itself saw, each ended by a NUL. If the file cannot be
    // opened, the placeholder makes the caller's comparison fail with a readable reason.
    QFile f(stateDir() + "/penda.args");
    if (!f.open(QIODevice::ReadOnly))
        return {"<no penda.args>"};
    QStringList args;
    // Splitting "usb\0-r\0" gives "usb", "-r" and an empty piece, and that last piece is removed
    // below.
    for (const QByteArray &a : f.readAll().split('\0'))
        args << QString::fromLocal8Bit(a);
    args.removeLast(); // after the last NUL
    return args;
}

// A firmware file of exactly size bytes: the header, then bytes of every value.
QString writeFirmware(const QString &path, int size, const QByteArray &head = header)
{
    // A size below the header's length cuts the header short, so size 0 gives an empty file.
    QByteArray data = head.left(size);
    // Seeded with the size, so files of the same size and header have the same content in each
    // run.
    QRandomGenerator rng(size);
    while (data.size() < size)
        data.append(char(rng.bounded(256)));
    QFile f(path);
    // A failed open or a short write gives a null string, which callers can test with isEmpty().
    // On success the file is closed when f goes out of scope, before the caller uses the path.
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != size)
        return QString();
    return path;
}

bool toBootloader(Module &m, const char *serial = "U1")
{
    // The switch needs an open handle, so a failed open ends the expression before it. The Module
    // belongs to the caller and stays in scope while the tool runs.
    return m.open(serial) == 0 && Nuvik_SwitchToBootloader(m.hnd()) == 0;
}

// Information of a module running its application (its record comes from the USB list).
bool deviceInfo(const char *serial, KestoDevInfo *info)
{
    Module m;
    return m.open(serial) == 0 && Kesto_GetDevInfo(m.hnd(), info) == 0;
}

// ARM firmware version of a module running its application; all ones when it cannot be opened.
uint32_t armVersion(const char *serial = "U1")
{
    KestoDevInfo info;
    // info is not initialised, so it may be read only when deviceInfo() succeeds. All ones matches
    // neither oldArm nor newArm, so a module that cannot be opened fails the comparison.
    return deviceInfo(serial, &info) ? info.armVer : ~0u;
}

// Collects output until the record has arrived with its newline, the process has ended or 30
// seconds have passed. The text read is left in out, so the caller can append the rest and check
// how the output ends.
bool waitForRecord(QProcess &p, const QString &record, QByteArray *out)
{
    QElapsedTimer t;
    t.start();
    while (!out->contains((record + "\n").toLatin1()) && t.elapsed() < 30000) {
        // A wait that fails while the process still runs is only a one-second timeout, and the
        // loop goes on.
        if (!p.waitForReadyRead(1000) && p.state() == QProcess::NotRunning)
            break;
        out->append(p.readAllStandardOutput());
    }
    return out->contains((record + "\n").toLatin1());
}

} // namespace

// Each test function takes its rows from the matching _data slot. init() runs before each row, so
// no row inherits the module state or the firmware version left by the one before.
class TestPenda : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void update_data();
    void update();
    void refusals_data();
    void refusals();
    void injectedErrors_data();
    void injectedErrors();
    void exitStatusAfterSuccess();
    void stallAndSignal_data();
    void stallAndSignal();
    void shellCharactersInThePath();

private:
    // Kept for the whole run. Rows overwrite the same file names in it, so a test writes its own
    // firmware before starting the tool.
    QTemporaryDir m_dir;
};

void TestPenda::initTestCase()
{
    QLocale::setDefault(QLocale::c());
    QVERIFY(m_dir.isValid());
    QVERIFY2(QFileInfo(toolPath()).isExecutable(), qPrintable(toolPath()));
    // With an empty value the paths built from it would start at the root, as in /penda.args.
    QVERIFY(!stateDir().isEmpty());
}

void TestPenda::init()
{
    KestoTest::loadWorld(updateWorld());
}

void TestPenda::update_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("tftpAddr");
    QTest::addColumn<int>("size");
    // sizeof counts the terminating NUL: the array has 35 bytes, and the header 34.
    const int headerOnly = int(sizeof(header)) - 1;
    QTest::newRow("usb, header only") << "U1"
                                      << "" << headerOnly;
    QTest::newRow("usb, five blocks and a bit") << "U1"
                                                << "" << 5000;
    // 3072 is exactly three blocks, so the last progress record must come from a full block with
    // no empty one after it.
    QTest::newRow("usb without serial, three whole blocks") << ""
                                                            << "" << 3072;
    QTest::newRow("ethernet, ten blocks") << "U1"
                                          << "127.0.60.1" << 10000;
    // One byte past a block: the second progress record covers a single byte.
    QTest::newRow("ethernet without serial") << ""
                                             << "127.0.60.1" << 1025;
}

void TestPenda::update()
{
    QFETCH(QString, serial);
    QFETCH(QString, tftpAddr);
    QFETCH(int, size);
    const QString fw = writeFirmware(m_dir.filePath("fw.bin"), size);
    QVERIFY(!fw.isEmpty());
    Module m;
    QVERIFY(toBootloader(m));
    const QStringList args = commandLine(serial, tftpAddr, fw);
    Result r = runTool(args);
    QVERIFY(r.finished);
    QCOMPARE(r.status, QProcess::NormalExit);
    QCOMPARE(r.exitCode, 0);
    // The tool must have received the list element for element, not merely an equivalent command
    // line.
    QCOMPARE(recordedArguments(), args);
    QCOMPARE(startedStages(r.records), allStages);

    // One progress record per 1024-byte block, counting up to the file size, while writing.
    const int blocks = (size + 1023) / 1024;
    // With size 1025 there are (1025 + 1023) / 1024 = 2 blocks. Their records follow the start
    // record with cpl_size 1024 and then 1025, and write_sign starts at writeAt + 3.
    const int writeAt = r.records.indexOf("write_firmware:start");
    QCOMPARE(r.records.indexOf("write_sign:start"), writeAt + blocks + 1);
    for (int k = 0; k < blocks; ++k) {
        const QString expected = QString("write_firmware:progress:cpl_size=%1:full_size=%2")
                                     .arg(qMin((k + 1) * 1024, size))
                                     .arg(size);
        QCOMPARE(r.records.at(writeAt + 1 + k), expected);
    }
    // Start and progress records account for the whole output, so a stray error or unknown record
    // fails here.
    QCOMPARE(r.records.size(), allStages.size() + blocks);

    // The module left its bootloader and runs the new firmware, on USB and over Ethernet.
    QCOMPARE(KestoSim_InBootloader("U1"), 0);
    KestoDevInfo info;
    QVERIFY(deviceInfo("U1", &info));
    QCOMPARE(info.armVer, newArm);
    // The header's fpga=1.8, where the world started U1 with 0x0106.
    QCOMPARE(info.fpgaVer, uint16_t(0x0108));
    KestoDevRecord rec;
    QCOMPARE(Nuvik_MakeDevRecordByIpAddr(&rec, u1Addr, 0, 5000), 0);
    QCOMPARE(QByteArray(rec.serial), QByteArray("U1"));
    // U2 has no arm key in the world, so 0 shows that the update did not reach the wrong module.
    QCOMPARE(armVersion("U2"), 0u);
    // A finished update leaves no state file for U1 behind.
    QCOMPARE(QDir(stateDir()).entryList({"U1.*"}, QDir::Files), QStringList());
}

void TestPenda::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("stage");
    QTest::addColumn<QString>("type");
    // A placeholder, as are the other names starting with @. refusals() turns it into a real file
    // when the row runs.
    const QString fw = "@FW";
    const QStringList usb = commandLine("U1", "", fw);
    QTest::newRow("no arguments") << QStringList() << -2 << "check_params"
                                  << "utility";
    // Without the file the last argument is --devname=Nuvik, which matches no placeholder and is
    // passed on as it is.
    QTest::newRow("no firmware file") << QStringList(usb.mid(0, usb.size() - 1)) << -2 << "check_params"
                                      << "utility";
    QTest::newRow("no interface") << QStringList{"--output-fmt=dsv", "--serial=U1", "-r", fw} << -2
                                  << "check_params"
                                  << "utility";
    QTest::newRow("unknown interface") << QStringList{"--output-fmt=dsv", "rs485", fw} << -3 << "check_params"
                                       << "utility";
    QTest::newRow("unknown option") << QStringList{"--output-fmt=dsv", "--force", "usb", fw} << -1
                                    << "check_params"
                                    << "utility";
    QTest::newRow("two interfaces") << QStringList{"usb", "tftp", fw} << -1 << "check_params"
                                    << "utility";
    QTest::newRow("connection time not a number")
        << QStringList{"--con-time=soon", "usb", fw} << -1 << "check_params"
        << "utility";
    QTest::newRow("address with usb")
        << QStringList{"--tftp-ip-addr=127.0.60.1", "usb", fw} << -1 << "check_params"
        << "utility";
    QTest::newRow("output format") << QStringList{"--output-fmt=xml", "usb", fw} << -16 << "check_params"
                                   << "utility";
    QTest::newRow("device name") << QStringList{"--devname=Pevor", "usb", fw} << -11 << "check_params"
                                 << "utility";
    QTest::newRow("empty serial") << QStringList{"--serial=", "usb", fw} << -12 << "check_params"
                                  << "utility";
    QTest::newRow("tftp without address") << QStringList{"--serial=U1", "tftp", fw} << -205 << "check_params"
                                          << "interface";
    QTest::newRow("octet out of range")
        << QStringList{"--tftp-ip-addr=127.0.60.256", "tftp", fw} << -205 << "check_params"
        << "interface";
    QTest::newRow("missing file") << commandLine("U1", "", "@MISSING") << -4 << "check_params"
                                  << "utility";
    QTest::newRow("folder as file") << commandLine("U1", "", "@DIR") << -4 << "check_params"
                                    << "utility";
    // U2 was never switched to its bootloader, so the search by serial has to run out. The
    // connection time of 200 instead of 5000 keeps that wait short.
    QTest::newRow("serial not in bootloader") << commandLine("U2", "", fw, "200") << -9 << "open_device"
                                              << "utility";
    // The address belongs to U2, which is still in its application, so the tool's connection gets
    // no answer.
    QTest::newRow("address does not answer")
        << commandLine("U1", "127.0.60.2", fw, "200") << -204 << "open_device"
        << "interface";
    // U1 does answer at this address, so open_device passes, and the mismatch with the requested
    // serial shows up only in check_info.
    QTest::newRow("other module at the address") << commandLine("U2", "127.0.60.1", fw) << -12 << "check_info"
                                                 << "utility";
    // The content is judged only when it is written, so the ten stages up to write_firmware start
    // before this refusal.
    QTest::newRow("firmware for another device")
        << commandLine("U1", "", "@NOHEADER") << -1002 << "write_firmware"
        << "device";
    QTest::newRow("empty firmware") << commandLine("U1", "", "@EMPTY") << -1021 << "write_firmware"
                                    << "device";
}

void TestPenda::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, stage);
    QFETCH(QString, type);
    if (!args.isEmpty()) {
        // A reference into args, so the assignments below change the list that is passed to the
        // tool.
        QString &file = args.last();
        if (file == "@FW")
            file = writeFirmware(m_dir.filePath("fw.bin"), 3000);
        else if (file == "@NOHEADER")
            file = writeFirmware(m_dir.filePath("other.bin"), 3000, "pevor-firmware arm=2.1.7\n");
        else if (file == "@EMPTY")
            file = writeFirmware(m_dir.filePath("empty.bin"), 0);
        else if (file == "@DIR")
            file = m_dir.path();
        else if (file == "@MISSING")
            file = m_dir.filePath("missing.bin");
    }
    Module m;
    QVERIFY(toBootloader(m));
    Result r = runTool(args);
    QVERIFY(r.finished);
    QCOMPARE(r.status, QProcess::NormalExit);
    QCOMPARE(r.exitCode, 1);
    QVERIFY(!r.records.isEmpty());
    // For a failure in open_device, at index 1, the expected list is the first two stages,
    // check_params and open_device.
    QCOMPARE(startedStages(r.records), allStages.mid(0, allStages.indexOf(stage) + 1));
    // The error must be the last record. If it is not, the hash is empty and the stage comparison
    // fails.
    const QHash<QString, QString> err = errorFields(r.records.last());
    QCOMPARE(err.value("stage"), stage);
    QCOMPARE(err.value("err_code"), QString::number(code));
    QCOMPARE(err.value("err_type"), type);
    QVERIFY(!err.value("err_str").isEmpty());

    // Nothing changed: the module waits in its bootloader and keeps its firmware.
    QCOMPARE(KestoSim_InBootloader("U1"), 1);
    QVERIFY(!QFile::exists(stateDir() + "/U1.lock"));
    // armVersion() reads a module that runs its application, so U1 is restarted first. The world's
    // 60-second bootloader time would otherwise keep it waiting.
    QCOMPARE(KestoSim_RestartModule("U1"), 0);
    QCOMPARE(armVersion(), oldArm);
}

void TestPenda::injectedErrors_data()
{
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<QString>("stage");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("flash write error") << QByteArray("update_fail = write_firmware code=-1005 type=device\n")
                                       << "write_firmware" << -1005 << "device"
                                       << "" << 1;
    // The colon in the text would end the field, so it comes back as a space: "Bootloader: too
    // old" is expected with two spaces.
    QTest::newRow("own text and exit status")
        << QByteArray("update_fail = check_bootver code=-7777 type=utility exit=3 str=Bootloader: too old\n")
        << "check_bootver" << -7777 << "utility"
        << "Bootloader  too old" << 3;
    // Only the code is given, so the type and the text have to be the tool's own for -204.
    QTest::newRow("type from the code")
        << QByteArray("update_fail = open_device code=-204\n") << "open_device" << -204 << "interface"
        << "TFTP packet response timeout" << 1;
    // The tool reports an error yet exits with 0, so the exit status alone does not tell whether
    // an update worked.
    QTest::newRow("error record, exit status 0")
        << QByteArray("update_fail = recovery code=-1015 exit=0\n") << "recovery" << -1015 << "device"
        << "" << 0;
}

void TestPenda::injectedErrors()
{
    QFETCH(QByteArray, keys);
    QFETCH(QString, stage);
    QFETCH(int, code);
    QFETCH(QString, type);
    QFETCH(QString, text);
    QFETCH(int, exitCode);
    // Replaces the world from init(), and has to come before toBootloader(), which opens a module
    // of the current world.
    KestoTest::loadWorld(updateWorld(keys));
    const QString fw = writeFirmware(m_dir.filePath("fw.bin"), 4096);
    Module m;
    QVERIFY(toBootloader(m));
    Result r = runTool(commandLine("U1", "", fw));
    QVERIFY(r.finished);
    QCOMPARE(r.status, QProcess::NormalExit);
    QCOMPARE(r.exitCode, exitCode);
    QCOMPARE(startedStages(r.records), allStages.mid(0, allStages.indexOf(stage) + 1));
    const QHash<QString, QString> err = errorFields(r.records.last());
    QCOMPARE(err.value("stage"), stage);
    QCOMPARE(err.value("err_code"), QString::number(code));
    QCOMPARE(err.value("err_type"), type);
    // An empty text in the row means that the wording is not checked.
    if (!text.isEmpty())
        QCOMPARE(err.value("err_str"), text);
    // A failed update leaves the module in its bootloader with the old firmware.
    QCOMPARE(KestoSim_InBootloader("U1"), 1);
    QCOMPARE(KestoSim_RestartModule("U1"), 0);
    QCOMPARE(armVersion(), oldArm);
}

void TestPenda::exitStatusAfterSuccess()
{
    // The reverse of the error record with exit status 0: here the tool exits with 2 although the
    // update is complete, with all stages started, no error record and the new firmware running.
    KestoTest::loadWorld(updateWorld("update_exit = 2\n"));
    const QString fw = writeFirmware(m_dir.filePath("fw.bin"), 2000);
    Module m;
    QVERIFY(toBootloader(m));
    Result r = runTool(commandLine("U1", "", fw));
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(startedStages(r.records), allStages);
    for (const QString &rec : r.records)
        QVERIFY2(errorFields(rec).isEmpty(), qPrintable(rec));
    QCOMPARE(armVersion(), newArm);
}

void TestPenda::stallAndSignal_data()
{
    // crash tells the two endings apart: true when the tool dies from a signal, false when it
    // hangs and the test has to kill it.
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<QString>("stage");
    QTest::addColumn<bool>("crash");
    QTest::newRow("stall while writing")
        << QByteArray("update_stall = write_firmware\n") << "write_firmware" << false;
    QTest::newRow("killed at the signature")
        << QByteArray("update_signal = write_sign\n") << "write_sign" << true;
    QTest::newRow("segmentation fault at the restart")
        << QByteArray("update_signal = start_app signal=SEGV\n") << "start_app" << true;
}

void TestPenda::stallAndSignal()
{
    QFETCH(QByteArray, keys);
    QFETCH(QString, stage);
    QFETCH(bool, crash);
    // The bootloader time is cut from 60 to 0.3 seconds, so that its expiry can be seen within the
    // test.
    KestoTest::loadWorld(updateWorld(keys, 0.3));
    const QString fw = writeFirmware(m_dir.filePath("fw.bin"), 3000);
    Module m;
    QVERIFY(toBootloader(m));
    QProcess p;
    // Started directly and not through runTool(), because the test has to look at the module while
    // the tool is still running.
    p.start(toolPath(), commandLine("U1", "", fw));
    QByteArray out;
    // Waiting for the stage to start makes sure that the tool has got as far as the stall or
    // signal before anything is checked.
    QVERIFY2(waitForRecord(p, stage + ":start", &out), out.constData());
    if (crash) {
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
    } else {
        // The tool hangs, and its module waits for it beyond the bootloader's own time.
        QVERIFY(!p.waitForFinished(600));
        QCOMPARE(KestoSim_InBootloader("U1"), 1);
        p.kill();
        QVERIFY(p.waitForFinished(30000));
    }
    out.append(p.readAllStandardOutput());
    // Nothing may follow the start record: a tool that hangs or dies reports no error for the
    // stage.
    QVERIFY(out.endsWith((stage + ":start\n").toLatin1()));
    // Once the tool is gone the bootloader restarts the old firmware on its own.
    QTRY_COMPARE_WITH_TIMEOUT(KestoSim_InBootloader("U1"), 0, 10000);
    // This holds for start_app too, where writing and signing have already gone by: the new
    // version does not count until the restart is done.
    QCOMPARE(armVersion(), oldArm);
    QCOMPARE(QDir(stateDir()).entryList({"U1.*"}, QDir::Files), QStringList());
}

void TestPenda::shellCharactersInThePath()
{
    // One argument, relative to the working folder, that a shell would split, expand and run.
    const QString name = "-fw \"v2\" 'x'; $(touch pwned) `touch pwned2` & $HOME.bin";
    // A folder of its own, so the listing at the end shows just what this test put there.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(!writeFirmware(dir.filePath(name), 1500).isEmpty());
    Module m;
    QVERIFY(toBootloader(m));
    const QStringList args = commandLine("U1", "", name);
    // Only the bare name is passed, so the tool finds the file through its working directory. The
    // name also begins with a dash and must still be taken as the file.
    Result r = runTool(args, dir.path());
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(recordedArguments(), args);
    QCOMPARE(startedStages(r.records), allStages);
    QVERIFY(r.records.contains("write_firmware:progress:cpl_size=1500:full_size=1500"));
    // Had a shell run either touch command, pwned or pwned2 would be listed beside the firmware.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{name});
    QCOMPARE(armVersion(), newArm);
}

// QProcess needs an application object but no GUI, so the test also runs without a display.
QTEST_GUILESS_MAIN(TestPenda)
#include "tst_penda.moc"
