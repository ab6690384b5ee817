// The environment names the world file and the time scale before the first API call.

#include "kestotestmodule.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

// Checks that the simulator takes its world and its speed from environment variables, with no load
// call from the test. main() writes a world of two Nuvik modules and no Pevor module, sets both
// variables and then runs the slots. The slots share one in-process simulator and run in declared
// order, so worldFromFile() sees the world untouched, and resetReturnsToTheFile(), which replaces
// it, comes last.
class TestKestoApiWorldEnv : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void worldFromFile();
    void speedFromEnvironment();
    void resetReturnsToTheFile();
};

void TestKestoApiWorldEnv::worldFromFile()
{
    KestoDevRecord recs[4];
    unsigned found = 0;
    QCOMPARE(Nuvik_UsbGetDevRecordsList(recs, 4, 0, &found), 2);
    QCOMPARE(QByteArray(recs[0].serial), QByteArray("ENV1"));
    QCOMPARE(QByteArray(recs[0].location), QByteArray("usb-3-1"));
    QCOMPARE(QByteArray(recs[1].serial), QByteArray("ENV2"));
    QCOMPARE(Pevor_GetDevRecordsList(recs, 4, 0, &found), 0);
    QCOMPARE(found, 0u);
}

void TestKestoApiWorldEnv::speedFromEnvironment()
{
    // The environment wins over the file's own speed.
    QCOMPARE(KestoSim_Speed(), 0.0);
    QCOMPARE(KestoSim_SetSpeed(3), 0);
    QCOMPARE(KestoSim_Speed(), 3.0);
    // After the explicit 3, a speed of -1 reads back as 0.0, the environment's value, and not as
    // the file's 5.
    QCOMPARE(KestoSim_SetSpeed(-1), 0);
    QCOMPARE(KestoSim_Speed(), 0.0);
}

void TestKestoApiWorldEnv::resetReturnsToTheFile()
{
    KestoTest::loadWorld("[module Pevor]\nserial = OTHER\n");
    unsigned found = 0;
    QCOMPARE(Nuvik_UsbGetDevRecordsList(nullptr, 0, 0, &found), 0);
    QCOMPARE(found, 0u);
    // The listing after the reset must succeed, so this fault may not outlive the reset either.
    QVERIFY(KestoSim_AddFault("Nuvik_UsbGetDevRecordsList times=0") >= 0);
    QCOMPARE(KestoSim_ResetWorld(), 0);
    QCOMPARE(Nuvik_UsbGetDevRecordsList(nullptr, 0, 0, &found), 0);
    // With no buffer the call returns 0 records, so the total is read from found.
    QCOMPARE(found, 2u);
}

int main(int argc, char **argv)
{
    // Must outlive qExec(), because its destructor deletes the world file.
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString path = dir.filePath("world.txt");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write("# two USB modules, no board\n"
               "[world]\n"
               "speed = 5\n"
               "[module Nuvik]\n"
               "serial = ENV1\n"
               "location = usb-3-1\n"
               "[module Nuvik]\n"
               "serial = ENV2\n"
               "flags = 0x102\n");
    file.close();
    qputenv("KESTO_SIM_WORLD", QFile::encodeName(path));
    qputenv("KESTO_SIM_SPEED", "unpaced");
    QCoreApplication app(argc, argv);
    TestKestoApiWorldEnv test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_kestoapiworldenv.moc"
