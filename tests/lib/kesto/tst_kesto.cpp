/*
 * The tests drive the Nuvik and Pevor device classes against simulated modules described by the
 * text in World, which init() loads before each test and cleanup() rids of faults. Most take a
 * device record from findRecord() or a configured device from openNuvik(), then go through open,
 * configure, start, transfer and stop in that order. Failures are provoked by named faults or by
 * detaching the module, and are checked through the returned Error, the log and the state of the
 * device. Counter channels make received samples predictable, so the receive tests notice a lost
 * or repeated frame.
 */
#include "core/log.h"
#include "core/stderrors.h"
#include "device/devicetypeinfo.h"
#include "kesto/kesto.h"
#include "kesto/kestoconfig.h"
#include "kesto/kestoinfo.h"
#include "kesto/nuvik.h"
#include "kesto/pevor.h"
#include "output/dacsignalconst.h"
#include "output/digsignalpulse.h"
#include "output/outramsignalgenerator.h"
#include "support/simworld.h"

#include <kestosim.h>
#include <nuvikapi.h>
#include <pevorapi.h>

#include <QtTest>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

using namespace Tavrix;

namespace {

// openReadsInfo() expects texts decoded from these numbers, and the receive tests need channels 1
// to 3 as counters, so a change here must be matched there. The serials are the keys by which
// findRecord() and the simulator calls pick a module.
const char *const World = R"(
[world]
speed = unpaced

[module Nuvik]
serial = N100
flags = 0x307
fpga = 0x0105
arm = 0x03040500
location = usb-test-1
ip = 127.0.88.5
ch1-3 = counter

[module Pevor]
serial = P200
flags = 0x403
fpga = 0x0203
plda = 0x12
location = pcie-test
pullups = no
)";

// Volts of the simulated counter: the frame number as a 16-bit code.
double counterVolts(quint64 frame, double rangeVolts)
{
    // The low 16 bits are taken as a signed code, so the value wraps: at 10 V, frame 100 gives 100
    // * 10 / 32767 = 0.0305 V, frame 32767 gives 10 V and frame 32768 jumps to just below -10 V.
    return double(qint16(quint16(frame & 0xffff))) * rangeVolts / 32767.0;
}

// Lists the modules of one family and hands back the record with the wanted serial. The records
// that do not match are released here, while the matching one is passed on to the caller
// unreleased.
KestoDevRecord findRecord(bool pevor, const char *serial)
{
    KestoDevRecord recs[8];
    std::memset(recs, 0, sizeof(recs));
    unsigned found = 0;
    // A negative result skips the loop below, so a failed listing ends like a missing module.
    const int n =
        pevor ? Pevor_GetDevRecordsList(recs, 8, 0, &found) : Nuvik_UsbGetDevRecordsList(recs, 8, 0, &found);
    KestoDevRecord rec;
    // Without a match this zeroed record is returned, and the caller notices only when the device
    // fails to open or reports other values.
    std::memset(&rec, 0, sizeof(rec));
    for (int i = 0; i < n; ++i) {
        if (std::strcmp(recs[i].serial, serial) == 0)
            rec = recs[i];
        else
            Kesto_FreeDevRecordList(&recs[i], 1);
    }
    return rec;
}

// Collects log records while it lives.
class LogSpy
{
public:
    LogSpy()
    {
        // No context object is given, so the lambda runs directly in the thread that emits the
        // signal. It holds a pointer to this spy, which therefore must stay where it was built.
        m_conn = QObject::connect(Log::instance(), &Log::message,
                                  [this](QSharedPointer<LogMessage> m) { records << m; });
    }
    // Qt cannot end a connection to a plain lambda when the spy dies. Without this call the next
    // log message would be appended to a destroyed list.
    ~LogSpy() { QObject::disconnect(m_conn); }

    // Level and text must both match within one record, and the text is compared whole. The same
    // text at another level does not count.
    bool has(LogLevel::Number lvl, const QString &text) const
    {
        for (const auto &m : records) {
            if (m->level().number() == lvl && m->msg() == text)
                return true;
        }
        return false;
    }

    QList<QSharedPointer<LogMessage>> records;

private:
    QMetaObject::Connection m_conn;
};

// A configuration of another device family.
class ForeignConfig : public DeviceConfig
{
public:
    // A name other than that of the kesto configurations. The class shares only the DeviceConfig
    // base with them, so a device must not cast it to kestoConfig.
    QString configDevTypeName() const override { return QStringLiteral("other"); }
    DeviceConfig *clone() const override { return new ForeignConfig; }

protected:
    // The three hooks succeed without doing anything, so a refusal of this configuration cannot
    // come from them.
    Error protLoadConfig(QSettings &) override { return Error::Success(); }
    Error protSaveConfig(QSettings &) const override { return Error::Success(); }
    Error protUpdateConfig() override { return Error::Success(); }
};

} // namespace

// QtTest calls the private slots as tests, a slot ending in _data fills the table for the slot it
// is named after, and init() and cleanup() surround each row. Every row thus starts from a newly
// loaded world.
class TestKesto : public QObject
{
    Q_OBJECT

    TavrixTest::SimWorld m_world;

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void errorTexts();
    void ifaceFromRecord_data();
    void ifaceFromRecord();
    void openReadsInfo();
    void failedOpenKeepsClosed();
    void openStateFollowsModule();
    void recordReplacedAndAddress();
    void configureSteps();
    void configureFailureNamesStep_data();
    void configureFailureNamesStep();
    void configureRefusesForeignConfig();
    void streamLockSharesStartStop();
    void outputStartStopWhileReceiving();
    void adcGetDataDeliversWholeFrames();
    void adcReceiveErrorKeepsLeftover();
    void singleValueIo();
    void cycleMaxSize();
    void cycleLoadPacksBothDacsAndLines();
    void streamedBlockWithOneDac();

private:
    // Returns an opened and configured device, or null when either step fails, so the caller has
    // to check the pointer first. The list holds one range number per channel from channel 0 on,
    // and its length decides how many channels are enabled.
    std::unique_ptr<Nuvik> openNuvik(const QVector<int> &ranges = {0, 1, 3});
};

void TestKesto::initTestCase()
{
    // Fixes the number format, so that texts do not depend on the locale of the machine.
    QLocale::setDefault(QLocale::c());
}

void TestKesto::init()
{
    // A failure in init() makes QtTest skip the test function, so no test runs on a world that did
    // not load. The loader's own text explains the cause.
    QVERIFY2(m_world.load(World), qPrintable(m_world.error()));
}

void TestKesto::cleanup()
{
    // A test that ends early can leave a fault that was never hit. Removing it here keeps it from
    // firing in a later test.
    m_world.clearFaults();
}

std::unique_ptr<Nuvik> TestKesto::openNuvik(const QVector<int> &ranges)
{
    auto dev = std::make_unique<Nuvik>(findRecord(false, "N100"));
    if (!dev->open().isSuccess())
        return nullptr;
    // The settings are changed on a clone and reach the device only through configure(). The clone
    // dies with this function while the device lives on, so the device has to keep its own copy.
    std::unique_ptr<DeviceConfig> cfg(dev->config()->clone());
    auto *kc = static_cast<kestoConfig *>(cfg.get());
    // All 32 channels are written, which also switches off those enabled by default. With ranges
    // {0, 1, 3} channels 0 to 2 are on and 3 to 31 are off.
    for (int ch = 0; ch < 32; ++ch)
        kc->setAdcChEnabled(ch, ch < ranges.size());
    for (int ch = 0; ch < ranges.size(); ++ch)
        kc->setAdcChRangeNum(ch, ranges[ch]);
    if (!dev->configure(kc).isSuccess())
        return nullptr;
    return dev;
}

void TestKesto::errorTexts()
{
    // Code 0 is success even when a step name is given; the name matters only for a failure.
    QVERIFY(kesto::error(0, "Setup sync mode").isSuccess());
    // The expected text is asked from the library, so the test does not depend on its wording.
    const QString apiText = QString::fromUtf8(Kesto_GetErrorString(KESTO_ERR_IO));

    const Error plain = kesto::error(KESTO_ERR_IO);
    QCOMPARE(plain.code(), KESTO_ERR_IO);
    QCOMPARE(plain.type(), int(ErrorTypeModuleApi));
    QCOMPARE(plain.msg(), apiText);

    const Error prefixed = kesto::error(KESTO_ERR_IO, "Setup sync mode");
    QCOMPARE(prefixed.msg(), "Setup sync mode: " + apiText);
    // Same code, other source: not the standard error with that code.
    QVERIFY(kesto::error(-2) != StdErrors::DataSendInProgress());
}

// The record and the device number the interfaces differently: 2 in the record becomes 3, and 3
// becomes 2. Anything outside 1 to 3, negative numbers included, ends as 0 with the name
// "Unknown".
void TestKesto::ifaceFromRecord_data()
{
    QTest::addColumn<int>("recordIface");
    QTest::addColumn<int>("iface");
    QTest::addColumn<QString>("name");

    QTest::newRow("usb") << 1 << 1 << "USB";
    QTest::newRow("ethernet") << 2 << 3 << "Ethernet";
    QTest::newRow("pcie") << 3 << 2 << "PCI/PCIe";
    QTest::newRow("zero") << 0 << 0 << "Unknown";
    QTest::newRow("outside") << 4 << 0 << "Unknown";
    QTest::newRow("negative") << -1 << 0 << "Unknown";
}

void TestKesto::ifaceFromRecord()
{
    QFETCH(int, recordIface);
    QFETCH(int, iface);
    QFETCH(QString, name);

    KestoDevRecord rec;
    std::memset(&rec, 0, sizeof(rec));
    rec.iface = recordIface;
    // The two escaped bytes are one letter in UTF-8. Decoding the location byte by byte would give
    // two characters and fail the comparison below.
    std::strcpy(rec.location, "bus \xc3\xa4");
    // The device is built from the record alone and never opened, so interface and location must
    // be known without the module.
    Pevor dev(rec);
    QCOMPARE(dev.iface(), iface);
    QCOMPARE(dev.ifaceName(), name);
    QCOMPARE(dev.location(), QString::fromUtf8("bus ä"));
    QVERIFY(!dev.isOpened());
}

void TestKesto::openReadsInfo()
{
    Nuvik dev(findRecord(false, "N100"));
    // The modification name comes from the record and is known before opening, whereas the serial
    // stays empty until open() has read it. That is why devStr() is the bare name here and gains
    // ", N100" below.
    QCOMPARE(dev.modificationName(), QString("Nuvik-P-EU-D"));
    QVERIFY(dev.serial().isEmpty());
    QCOMPARE(dev.devStr(), QString("Nuvik-P-EU-D"));
    QCOMPARE(dev.devAdc(), static_cast<DevAdc *>(&dev));
    QCOMPARE(dev.devOutSync(), static_cast<DevOutSync *>(&dev));
    // Every interface part is reachable by its name through the meta-object system.
    QCOMPARE(dev.qt_metacast("DevAdc"), static_cast<void *>(static_cast<DevAdc *>(&dev)));
    // With several base classes each base may lie at its own address inside the object. The
    // expected pointer is therefore cast to the base first and only then to void*, or the
    // addresses could differ.
    QCOMPARE(dev.qt_metacast("DevOutSync"), static_cast<void *>(static_cast<DevOutSync *>(&dev)));
    QCOMPARE(dev.qt_metacast("DevOutAsyncDac"), static_cast<void *>(static_cast<DevOutAsyncDac *>(&dev)));
    QCOMPARE(dev.qt_metacast("DevOutAsyncDig"), static_cast<void *>(static_cast<DevOutAsyncDig *>(&dev)));
    QCOMPARE(dev.qt_metacast("DevInAsyncDig"), static_cast<void *>(static_cast<DevInAsyncDig *>(&dev)));
    QCOMPARE(dev.qt_metacast("DevOutSyncIfaceStream"),
             static_cast<void *>(qobject_cast<DevOutSyncIfaceStream *>(&dev)));
    QCOMPARE(dev.qt_metacast("DevOutSyncIfaceCycle"),
             static_cast<void *>(qobject_cast<DevOutSyncIfaceCycle *>(&dev)));
    QVERIFY(qobject_cast<DevOutSyncIfaceStream *>(&dev));
    QVERIFY(qobject_cast<DevOutSyncIfaceCycle *>(&dev));

    QVERIFY(dev.open().isSuccess());
    QVERIFY(dev.isOpened());
    QCOMPARE(dev.serial(), QString("N100"));
    QCOMPARE(dev.devStr(), QString("Nuvik-P-EU-D, N100"));
    QCOMPARE(dev.devStrFull(), QString("Nuvik-P-EU-D, N100 (usb-test-1)"));
    QCOMPARE(dev.devKey(), QString("Nuvik-P-EU-D, N100, USB"));
    const kestoInfo *info = dev.devspecInfo();
    QVERIFY(info && info->mcuPresent());
    QVERIFY(info->type()->isDynamicAllocated());
    // World gives 0x0105, whose high byte 1 and low byte 5 are printed as decimal numbers. The ARM
    // version 0x03040500 is read the same way as 3, 4 and 5, and its lowest byte is not shown.
    QCOMPARE(info->fpgaVersionStr(), QString("1.5"));
    QCOMPARE(info->armVersionStr(), QString("3.4.5"));
    QVERIFY(dev.supportCustomOutFreq());
    QVERIFY(dev.close().isSuccess());
    QVERIFY(!dev.isOpened());

    Pevor pevor(findRecord(true, "P200"));
    QVERIFY(pevor.open().isSuccess());
    // The interface name "PCI/PCIe" appears in the key with a bar instead of the slash. In a
    // QSettings key a slash would open a subgroup.
    QCOMPARE(pevor.devKey(), QString("Pevor-X-G-D, P200, PCI|PCIe"));
    // World gives 0x12, and the text shows it in decimal: 18.
    QCOMPARE(pevor.devspecInfo()->pldaVersionStr(), QString("18"));
    // World has no arm entry for this module, so the version reads 0 and no controller is
    // reported.
    QCOMPARE(pevor.devspecInfo()->armVersion(), 0u);
    QVERIFY(!pevor.devspecInfo()->mcuPresent());
    // The configuration follows the real type: this variant has a DAC.
    QCOMPARE(pevor.devspecConfig()->outSyncDacChCnt(), 2);
}

void TestKesto::failedOpenKeepsClosed()
{
    Nuvik dev(findRecord(false, "N100"));
    // The module goes away after its record was taken, so the device holds a valid description of
    // something that no longer answers.
    QCOMPARE(KestoSim_DetachModule("N100"), 0);
    LogSpy spy;
    const Error err = dev.open();
    QVERIFY(!err.isSuccess());
    QCOMPARE(err.type(), int(ErrorTypeModuleApi));
    QVERIFY(!dev.isOpened());
    QVERIFY(dev.serial().isEmpty());
    // The serial is learned only by opening, so after a failed first open the log line names the
    // device without it.
    QVERIFY(spy.has(LogLevel::LevelError, "Nuvik-P-EU-D: Device open error"));

    // Once the module is back, the same object opens.
    QCOMPARE(KestoSim_AttachModule("N100"), 0);
    QVERIFY(dev.open().isSuccess());
}

// Whatever the order of opens, the device says open exactly when its module
// answers: calls that need the module succeed while it does.
void TestKesto::openStateFollowsModule()
{
    Nuvik dev(findRecord(false, "N100"));
    unsigned value = 0;
    QVERIFY(dev.open().isSuccess());
    // Opening an open device must succeed and leave it usable. The digital read that follows is
    // the probe used throughout this test, since it cannot succeed without the module.
    QVERIFY(dev.open().isSuccess());
    QVERIFY(dev.isOpened());
    QVERIFY(dev.devInAsyncDig()->inAsyncDig(&value).isSuccess());
    QVERIFY(dev.configure().isSuccess());

    // A module that fails while being opened is closed again, so the next open starts clean.
    QVERIFY(dev.close().isSuccess());
    // The fault hits the step that reads the device information. It fires once, so the second open
    // below succeeds without the fault being removed.
    QVERIFY(KestoSim_AddFault("Kesto_GetDevInfo code=-9") >= 0);
    QVERIFY(!dev.open().isSuccess());
    QVERIFY(!dev.isOpened());
    // This code shows that the handle was really closed after the failed open, and not merely that
    // isOpened() says so.
    QCOMPARE(dev.devInAsyncDig()->inAsyncDig(&value).code(), KESTO_ERR_NOT_OPENED);
    QVERIFY(dev.open().isSuccess());
    QVERIFY(dev.devInAsyncDig()->inAsyncDig(&value).isSuccess());

    // Another handle on the same module does not disturb this one.
    Nuvik second(findRecord(false, "N100"));
    // The result is not checked, because the test holds whether or not a second handle is granted.
    // What counts is that the first device still answers.
    second.open();
    QVERIFY(dev.open().isSuccess());
    QVERIFY(dev.devInAsyncDig()->inAsyncDig(&value).isSuccess());

    // A module that stopped answering is lost until an open reaches it again.
    QCOMPARE(KestoSim_DetachModule("N100"), 0);
    // The loss is noticed by the first call that fails with this code, and isLost() reports it
    // from then on.
    QCOMPARE(dev.devInAsyncDig()->inAsyncDig(&value).code(), KESTO_ERR_DEVICE_LOST);
    QVERIFY(dev.isLost());
    // A failed open closes the device but does not clear the lost mark; only the successful open
    // after the module is attached again does.
    QVERIFY(!dev.open().isSuccess());
    QVERIFY(!dev.isOpened());
    QVERIFY(dev.isLost());
    QCOMPARE(KestoSim_AttachModule("N100"), 0);
    QVERIFY(dev.open().isSuccess());
    QVERIFY(!dev.isLost());
    QVERIFY(dev.devInAsyncDig()->inAsyncDig(&value).isSuccess());
}

void TestKesto::recordReplacedAndAddress()
{
    KestoDevRecord rec;
    std::memset(&rec, 0, sizeof(rec));
    rec.iface = KESTO_IFACE_ETH;
    std::strcpy(rec.location, "old place");
    Nuvik dev(rec);
    QCOMPARE(dev.iface(), int(DeviceInterfaceEthernet));
    // Not opened: the address cannot be read.
    QVERIFY(dev.ipAddr().isNull());

    // The new record replaces location and interface together. It is set while the device is
    // closed, and the open below then reaches the module it describes.
    dev.setNewDevrecord(findRecord(false, "N100"));
    QCOMPARE(dev.location(), QString("usb-test-1"));
    QCOMPARE(dev.iface(), int(DeviceInterfaceUsb));
    QVERIFY(dev.open().isSuccess());
    // The address is read from the module, where World sets it, and is available although the
    // connection is USB.
    QCOMPARE(dev.ipAddr(), QHostAddress("127.0.88.5"));
}

void TestKesto::configureSteps()
{
    Pevor dev(findRecord(true, "P200"));
    QVERIFY(dev.open().isSuccess());
    std::unique_ptr<DeviceConfig> cfg(dev.config()->clone());
    auto *kc = static_cast<kestoConfig *>(cfg.get());
    kc->setAdcChEnabled(0, false);
    kc->setAdcChEnabled(2, true);
    kc->setAdcChEnabled(6, true);
    kc->setAdcChMode(2, 1);
    kc->setAdcChMode(6, 2);
    kc->adcSetChAvg(6, 4);
    kc->setPullups(0x3F);
    kc->setSyncStartMode(kestoConfig::SyncSyn1Fall);
    // This board has no switchable pull-ups; that does not fail the set-up.
    QVERIFY(dev.configure(kc).isSuccess());
    QVERIFY(dev.devspecConfig()->adcChEnabled(6));
    QCOMPARE(dev.devspecConfig()->syncStartMode(), 3);

    // Without any enabled channel the count is still set; the module decides.
    for (int ch = 0; ch < 32; ++ch)
        kc->setAdcChEnabled(ch, false);
    // With no channel enabled, a skipped call would go unnoticed, so a fault is put on it. One hit
    // and its code -21 in the result prove that the count was sent.
    const int fault = m_world.addFault("Kesto_SetLChannelCount code=-21");
    const Error err = dev.configure(kc);
    QCOMPARE(TavrixTest::SimWorld::faultHits(fault), 1);
    QCOMPARE(err.code(), -21);
    QVERIFY(err.msg().startsWith("Setup channels count: "));
    // Channel 6 is already off in the clone but still on in the device. This shows both that the
    // device holds its own copy and that a failed configure() does not replace it.
    QVERIFY(dev.devspecConfig()->adcChEnabled(6));
}

// Each row names the library call that is made to fail and the step name expected in front of the
// API text. An empty prefix stands for the API text alone, as for the final apply call.
void TestKesto::configureFailureNamesStep_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("prefix");

    QTest::newRow("mode") << "Kesto_SetMode"
                          << "Setup FPGA mode";
    // With after=1 the first call passes and the second fails. The test enables channels 3 and 7,
    // and messages count from 1, so the second call belongs to channel 8 and the first to channel
    // 4.
    QTest::newRow("second channel") << "Kesto_SetLChannel after=1"
                                    << "Setup channel 8 parameters";
    QTest::newRow("first channel") << "Kesto_SetLChannel"
                                   << "Setup channel 4 parameters";
    QTest::newRow("sync") << "Kesto_SetSyncMode"
                          << "Setup sync mode";
    QTest::newRow("start") << "Kesto_SetSyncStartMode"
                           << "Setup sync start mode";
    QTest::newRow("ref") << "Kesto_SetRefFreq"
                         << "Setup reference frequency";
    QTest::newRow("ext ref") << "Kesto_SetExtRefFreqValue"
                             << "Setup external reference frequency value";
    QTest::newRow("adc freq") << "Kesto_SetAdcFreq"
                              << "Setup adc frequency";
    QTest::newRow("pullups") << "Kesto_SetDigInPullup"
                             << "Setup pullup resistors";
    QTest::newRow("out freq") << "Kesto_SetOutFreq"
                              << "Setup output frequency";
    QTest::newRow("apply") << "Kesto_Configure"
                           << "";
}

void TestKesto::configureFailureNamesStep()
{
    QFETCH(QString, fault);
    QFETCH(QString, prefix);

    Nuvik dev(findRecord(false, "N100"));
    QVERIFY(dev.open().isSuccess());
    std::unique_ptr<DeviceConfig> cfg(dev.config()->clone());
    auto *kc = static_cast<kestoConfig *>(cfg.get());
    // Channel 0 is on in the configuration the device starts with. Switching it off and channel 7
    // on lets the checks at the end tell the old configuration from the refused one.
    kc->setAdcChEnabled(0, false);
    kc->setAdcChEnabled(3, true);
    kc->setAdcChEnabled(7, true);

    // A fault given without a code fails with KESTO_ERR_IO, which the expected code and text below
    // rely on.
    QVERIFY(m_world.addFault(fault) >= 0);
    LogSpy spy;
    const Error err = dev.configure(kc);
    const QString apiText = QString::fromUtf8(Kesto_GetErrorString(KESTO_ERR_IO));
    QCOMPARE(err.code(), KESTO_ERR_IO);
    QCOMPARE(err.type(), int(ErrorTypeModuleApi));
    QCOMPARE(err.msg(), prefix.isEmpty() ? apiText : prefix + ": " + apiText);
    // The old configuration stays in place.
    QVERIFY(dev.devspecConfig()->adcChEnabled(0));
    QVERIFY(!dev.devspecConfig()->adcChEnabled(7));
    QVERIFY(spy.has(LogLevel::LevelError, "Nuvik-P-EU-D, N100: Device configuration error"));
}

void TestKesto::configureRefusesForeignConfig()
{
    Nuvik dev(findRecord(false, "N100"));
    QVERIFY(dev.open().isSuccess());
    ForeignConfig foreign;
    // The refusal is a standard error and not one from the module library, since the type is
    // checked before anything is applied.
    QCOMPARE(dev.configure(&foreign), StdErrors::InvalidConfigType());
    QVERIFY(dev.devspecConfig());

    std::unique_ptr<DeviceConfig> cfg(dev.config()->clone());
    auto *kc = static_cast<kestoConfig *>(cfg.get());
    kc->setBlackfinEnabled(true);
    // The path does not exist, so the firmware step has to fail. Only the start of the message is
    // compared, as the rest is the library's text.
    kc->setBlackfinFirmFile("/nonexistent/dsp.ldr");
    const Error err = dev.configure(kc);
    QVERIFY(err.msg().startsWith("Load blackfin firmware: "));
}

// ADC and output share one running state of the module: the first of them to start starts it, and
// the last to stop stops it. adcIsRunning() reports that shared state, so it stays true after
// adcStop() while output is still active.
void TestKesto::streamLockSharesStartStop()
{
    auto dev = openNuvik();
    QVERIFY(dev);
    auto *stream = qobject_cast<DevOutSyncIfaceStream *>(dev.get());
    auto *cycle = qobject_cast<DevOutSyncIfaceCycle *>(dev.get());
    QVERIFY(stream && cycle);

    QVERIFY(dev->adcStart().isSuccess());
    QVERIFY(dev->adcIsRunning());
    // Output joins the running streams without a second start.
    QVERIFY(stream->privOutStreamStart().isSuccess());
    // Stopping the ADC while output runs leaves the module running.
    QVERIFY(dev->adcStop().isSuccess());
    QVERIFY(dev->adcIsRunning());
    QVERIFY(stream->privOutStreamStop(100).isSuccess());
    QVERIFY(!dev->adcIsRunning());

    // The cycle start, on its own, starts the module; the ADC then joins.
    QVERIFY(cycle->privOutCycleGenStart().isSuccess());
    QVERIFY(dev->adcIsRunning());
    QVERIFY(dev->adcStart().isSuccess());
    QVERIFY(cycle->privOutCycleGenStop().isSuccess());
    QVERIFY(dev->adcIsRunning());
    QVERIFY(dev->adcStop().isSuccess());
    QVERIFY(!dev->adcIsRunning());
}

void TestKesto::outputStartStopWhileReceiving()
{
    // All three channels use the same range, so one formula checks every value whatever its
    // channel.
    auto dev = openNuvik({0, 0, 0});
    QVERIFY(dev);
    auto *stream = qobject_cast<DevOutSyncIfaceStream *>(dev.get());
    QVERIFY(dev->adcStart().isSuccess());

    std::atomic<bool> stop{false};
    // The error and the mismatch count are plain variables written by the reader thread. They may
    // be read here only after join(); the stop flag and the value count are atomic because both
    // threads use them meanwhile.
    Error readErr;
    std::atomic<qint64> values{0};
    qint64 mismatches = 0;
    std::thread reader([&] {
        // 301 is not a multiple of the three channels: at most 300 values can be delivered per
        // call, so a remainder has to be carried over while output starts and stops.
        QVector<double> buf(301);
        qint64 frame = -1;
        while (!stop) {
            unsigned got = 0;
            readErr = dev->adcGetData(buf.data(), unsigned(buf.size()), 0, 100, &got);
            if (!readErr.isSuccess())
                return;
            for (unsigned i = 0; i < got; ++i, ++values) {
                // The very first value fixes the starting frame by undoing the volt scaling. After
                // that the running count gives the frame: value 7 belongs to frame + 7 / 3, that
                // is frame + 2.
                if (frame < 0)
                    frame = std::llround(buf[0] * 32767.0 / 10.0);
                if (std::abs(buf[int(i)] - counterVolts(quint64(frame + values / 3), 10.0)) > 1e-9)
                    ++mismatches;
            }
        }
    });
    // Toggle until the reader has seen a good share of data as well.
    QElapsedTimer timer;
    timer.start();
    // At least 300 toggles are made, and more until 30000 values, or 10000 frames, have arrived.
    // The ten second limit ends the loop if data stop coming, and the count is then checked below.
    for (int i = 0; i < 300 || (values < 30000 && timer.elapsed() < 10000); ++i) {
        QVERIFY(stream->privOutStreamStart().isSuccess());
        QVERIFY(stream->privOutStreamStop(100).isSuccess());
        // The ADC keeps the module running throughout.
        QVERIFY(dev->adcIsRunning());
    }
    stop = true;
    reader.join();
    QVERIFY2(readErr.isSuccess(), qPrintable(readErr.msg()));
    QVERIFY(values >= 30000);
    QCOMPARE(mismatches, 0);
    QVERIFY(dev->adcStop().isSuccess());
    QVERIFY(!dev->adcIsRunning());
}

void TestKesto::adcGetDataDeliversWholeFrames()
{
    // The volts belonging to range numbers 0, 1 and 3, in channel order.
    const double rangeVolts[] = {10.0, 5.0, 1.0};
    auto dev = openNuvik({0, 1, 3});
    QVERIFY(dev);
    QVERIFY(dev->adcStart().isSuccess());
    QCOMPARE(dev->adcGetChStatus(0, false), DevAdc::ChStatusWait);
    QCOMPARE(dev->adcGetChStatus(3, false), DevAdc::ChStatusDisabled);

    QVector<double> all;
    // Many sizes are no multiple of three, so words must be carried from call to call. Sizes 1 and
    // 2 cannot hold a frame and have to return zero values without losing anything.
    const unsigned sizes[] = {7, 11, 1, 2, 5, 13, 4, 3, 1001, 17, 9, 8};
    for (unsigned size : sizes) {
        // The four extra elements catch writes past the requested size. No channel can produce
        // -99, as the widest range is 10 V.
        QVector<double> buf(int(size) + 4, -99.0);
        // The start value is larger than any requested size, so a call that succeeds without
        // setting the count fails the check that follows.
        unsigned got = 12345;
        QVERIFY(dev->adcGetData(buf.data(), size, 0, 1000, &got).isSuccess());
        QVERIFY(got <= size);
        QCOMPARE(got % 3, 0u);
        // Nothing is written beyond what was delivered.
        for (int i = int(got); i < buf.size(); ++i)
            QCOMPARE(buf[i], -99.0);
        all += buf.mid(0, int(got));
    }
    // Passing true also resets the status, so the next query for the same channel returns Wait
    // again.
    QCOMPARE(dev->adcGetChStatus(1, true), DevAdc::ChStatusOk);
    QCOMPARE(dev->adcGetChStatus(1, false), DevAdc::ChStatusWait);
    QCOMPARE(dev->adcGetChStatus(5, false), DevAdc::ChStatusDisabled);
    QVERIFY(dev->adcStop().isSuccess());

    // The requests allow at most 1065 values in whole frames, 999 of them from the request for
    // 1001. The limit therefore fails if that large request comes back short by more than 65.
    QVERIFY(all.size() >= 1000);
    const quint64 frame0 = quint64(std::llround(all[0] * 32767.0 / 10.0));
    for (int i = 0; i < all.size(); ++i) {
        // Values are interleaved by channel: value 7 is channel 7 % 3 = 1 in frame frame0 + 2, so
        // it is expected on the 5 V scale.
        const quint64 frame = frame0 + quint64(i / 3);
        const double expected = counterVolts(frame, rangeVolts[i % 3]);
        if (std::abs(all[i] - expected) > 1e-9)
            QFAIL(qPrintable(QString("value %1: %2, expected %3").arg(i).arg(all[i]).arg(expected)));
    }
}

void TestKesto::adcReceiveErrorKeepsLeftover()
{
    auto dev = openNuvik({0, 0, 0});
    QVERIFY(dev);
    QVERIFY(dev->adcStart().isSuccess());

    QVector<double> all;
    QVector<double> buf(64);
    unsigned got = 0;
    // Ten words hold three whole frames, so nine values are delivered and one word has to wait for
    // the next call.
    QVERIFY(dev->adcGetData(buf.data(), 10, 0, 1000, &got).isSuccess());
    QCOMPARE(got, 9u);
    all += buf.mid(0, 9);

    QVERIFY(m_world.addFault("Kesto_Recv") >= 0);
    LogSpy spy;
    // The marker must survive the failed call: on an error the count is not written.
    got = 777;
    const Error err = dev->adcGetData(buf.data(), 10, 0, 1000, &got);
    QCOMPARE(err.code(), KESTO_ERR_IO);
    QCOMPARE(got, 777u);
    QVERIFY(spy.has(LogLevel::LevelError, "Nuvik-P-EU-D, N100: Data receive error"));

    // The word kept before the failure comes first, nothing lost or repeated.
    QVERIFY(dev->adcGetData(buf.data(), 5, 0, 1000, &got).isSuccess());
    QCOMPARE(got, 3u);
    all += buf.mid(0, 3);
    QVERIFY(dev->adcGetData(buf.data(), 20, 0, 1000, &got).isSuccess());
    all += buf.mid(0, int(got));

    // A failed conversion is reported and delivers nothing.
    QVERIFY(m_world.addFault("Kesto_ProcessAdcData") >= 0);
    got = 555;
    QCOMPARE(dev->adcGetData(buf.data(), 9, 0, 1000, &got).code(), KESTO_ERR_IO);
    QCOMPARE(got, 555u);
    QVERIFY(spy.has(LogLevel::LevelError, "Nuvik-P-EU-D, N100: Process data error"));
    QVERIFY(dev->adcStop().isSuccess());

    // Only values from successful calls were collected. The first gives the start frame, and any
    // gap or repeat at the seams between calls would shift the later ones against the counter.
    const quint64 frame0 = quint64(std::llround(all[0] * 32767.0 / 10.0));
    for (int i = 0; i < all.size(); ++i)
        QVERIFY(std::abs(all[i] - counterVolts(frame0 + quint64(i / 3), 10.0)) < 1e-9);
}

void TestKesto::singleValueIo()
{
    Nuvik dev(findRecord(false, "N100"));
    QVERIFY(dev.open().isSuccess());
    QCOMPARE(dev.devOutAsyncDig(), static_cast<DevOutAsyncDig *>(&dev));

    QVERIFY(dev.devOutAsyncDig()->outAsyncDigAll(0x5, 0).isSuccess());
    unsigned value = 0;
    QVERIFY(dev.devInAsyncDig()->inAsyncDig(&value).isSuccess());
    QCOMPARE(value & 0xFFFF, 0x5u);
    // Lines under the mask keep their level.
    QVERIFY(dev.devOutAsyncDig()->outAsyncDigAll(0xFFFF, 0xFFFE).isSuccess());
    QVERIFY(dev.devInAsyncDig()->inAsyncDig(&value).isSuccess());
    QCOMPARE(value & 0xFFFF, 0x5u);

    QVERIFY(dev.devOutAsyncDac()->outAsyncDac(1, -2.5).isSuccess());
    double dac1 = 0, dac2 = 0;
    unsigned dig = 0;
    QCOMPARE(KestoSim_GetOutputs("N100", &dac1, &dac2, &dig), 0);
    // Channel numbers count from 0, so channel 1 is the second DAC. The tolerance allows for
    // rounding to the converter's steps.
    QVERIFY(std::abs(dac2 + 2.5) < 1e-3);

    // 7 V is refused by the module library, and its error text comes through without a step name
    // in front.
    const Error err = dev.devOutAsyncDac()->outAsyncDac(0, 7.0);
    QCOMPARE(err.type(), int(ErrorTypeModuleApi));
    QCOMPARE(err.msg(), QString::fromUtf8(Kesto_GetErrorString(err.code())));
}

void TestKesto::cycleMaxSize()
{
    QList<QSharedPointer<DacSignal>> dac{QSharedPointer<DacSignal>(new DacSignalConst(1.0)),
                                         QSharedPointer<DacSignal>(new DacSignalConst(2.0))};
    QList<QSharedPointer<DigSignal>> dig{QSharedPointer<DigSignal>(new DigSignalPulse(10.0, 50.0))};
    const OutRamSignalGenerator both(dac, {0, 1}, dig, {3});
    const OutRamSignalGenerator oneDac(dac.mid(0, 1), {0}, {}, {});
    const OutRamSignalGenerator none({}, {}, {}, {});

    // The devices are never opened, so the limits must come from the class and the signals alone.
    KestoDevRecord rec;
    std::memset(&rec, 0, sizeof(rec));
    Pevor pevor(rec);
    Nuvik nuvik(rec);
    const auto *pc = qobject_cast<DevOutSyncIfaceCycle *>(&pevor);
    const auto *nc = qobject_cast<DevOutSyncIfaceCycle *>(&nuvik);
    QVERIFY(pc && nc);
    // A point takes one word per DAC and one more for all digital lines together. Two DACs with
    // lines need three words, so the limit is a third of that for one DAC: 157286400 / 3 =
    // 52428800. With no signals the result is 0 and nothing is divided.
    QCOMPARE(pc->outCycleGenMaxSize(&both), 52428800u);
    QCOMPARE(nc->outCycleGenMaxSize(&both), 1048576u);
    QCOMPARE(pc->outCycleGenMaxSize(&oneDac), 157286400u);
    QCOMPARE(nc->outCycleGenMaxSize(&oneDac), 3145728u);
    QCOMPARE(nc->outCycleGenMaxSize(&none), 0u);
}

void TestKesto::cycleLoadPacksBothDacsAndLines()
{
    // Outputs follow simulated time, which runs on its own only when paced.
    KestoSim_SetSpeed(1.0);
    // The checks return from the function when they fail, so the guard puts the speed back on
    // every way out.
    auto restoreSpeed = qScopeGuard([] { KestoSim_SetSpeed(0.0); });
    auto dev = openNuvik();
    QVERIFY(dev);
    std::unique_ptr<DeviceConfig> cfg(dev->config()->clone());
    auto *kc = static_cast<kestoConfig *>(cfg.get());
    QList<QSharedPointer<DacSignal>> dac{QSharedPointer<DacSignal>(new DacSignalConst(1.0)),
                                         QSharedPointer<DacSignal>(new DacSignalConst(-2.0))};
    QList<QSharedPointer<DigSignal>> dig{QSharedPointer<DigSignal>(new DigSignalPulse(10.0, 50.0))};
    for (int ch = 0; ch < 2; ++ch) {
        kc->outSyncDacChEnable(ch, true);
        kc->outSyncDacSetSignal(ch, dac[ch]);
    }
    kc->outSyncDigChEnable(2, true);
    kc->outSyncDigSetSignal(2, dig[0]);
    QVERIFY(dev->configure(kc).isSuccess());
    auto *cycle = qobject_cast<DevOutSyncIfaceCycle *>(dev.get());
    QVERIFY(cycle);

    const OutRamSignalGenerator gen(dac, {0, 1}, dig, {2});
    // The cycle is announced as 3 points. Both the configuration and the generator carry the same
    // signals, and the load enables all output streams.
    QVERIFY(cycle->privOutCycleLoadStart(&gen, 3).isSuccess());
    unsigned streams = 0;
    QCOMPARE(Kesto_GetEnabledStreams(dev->devHandle(), &streams), 0);
    QCOMPARE(streams & KESTO_STREAM_ALL_OUT, KESTO_STREAM_ALL_OUT);

    // Three points of two DACs and the digital lines: nine module words,
    // exactly the announced cycle, or the set-up below refuses it.
    const double dacData[] = {1.0, -2.0, 1.0, -2.0, 1.0, -2.0};
    // Each word holds the state of all lines, and bit 2 is the configured line: 0x4 sets it high,
    // 0x0 low. The DAC values above alternate between the two channels, which makes six values for
    // three points.
    const unsigned digData[] = {0x4, 0x0, 0x4};
    QVERIFY(cycle->privOutSyncSendData(dacData, 6, digData, 3, 0, 0).isSuccess());
    // The order matters: send, then flush what is still held back, then finish the load, and only
    // then start the generator.
    QVERIFY(cycle->privOutSyncFlushData(0).isSuccess());
    QVERIFY(cycle->privOutCycleLoadFinish().isSuccess());
    QVERIFY(cycle->privOutCycleGenStart().isSuccess());
    QVERIFY(dev->adcIsRunning());
    double dac1 = 0, dac2 = 0;
    unsigned lines = 0;
    // The outputs change only as simulated time passes, so the condition is polled. Once the first
    // DAC shows its level, the second must show its own, because both come from the same point.
    QTRY_VERIFY(KestoSim_GetOutputs("N100", &dac1, &dac2, &lines) == 0 && std::abs(dac1 - 1.0) < 1e-3);
    QVERIFY(std::abs(dac2 + 2.0) < 1e-3);
    QVERIFY(cycle->privOutCycleGenStopRequest(1000).isSuccess());
    QVERIFY(cycle->privOutCycleGenStop().isSuccess());
    QVERIFY(!dev->adcIsRunning());
}

void TestKesto::streamedBlockWithOneDac()
{
    auto dev = openNuvik();
    QVERIFY(dev);
    std::unique_ptr<DeviceConfig> cfg(dev->config()->clone());
    auto *kc = static_cast<kestoConfig *>(cfg.get());
    kc->outSyncDacChEnable(1, true);
    kc->outSyncDacSetSignal(1, QSharedPointer<DacSignal>(new DacSignalConst(0.5)));
    // Enabled without a signal: takes no part.
    kc->outSyncDigChEnable(0, true);
    QVERIFY(dev->configure(kc).isSuccess());
    auto *stream = qobject_cast<DevOutSyncIfaceStream *>(dev.get());
    QVERIFY(stream);

    // The preload is one second of output, as many points as the generator puts out at its actual
    // frequency.
    QCOMPARE(stream->privOutStreamPreloadPoints(), unsigned(dev->devspecConfig()->outSyncGenFreq()));
    QVERIFY(stream->privOutStreamInit().isSuccess());
    unsigned streams = 0;
    QCOMPARE(Kesto_GetEnabledStreams(dev->devHandle(), &streams), 0);
    // Only the second DAC may be enabled. A digital stream here would mean that the line without a
    // signal was counted, and the blocks below carry no digital data.
    QCOMPARE(streams & KESTO_STREAM_ALL_OUT, KESTO_STREAM_DAC2);

    QVector<double> block(1000, 0.5);
    // The first block is sent before the start, so output has data from its first point on. The
    // digital part is a null pointer with size 0.
    QVERIFY(stream->privOutSyncSendData(block.constData(), 1000, nullptr, 0, 0, 0).isSuccess());
    QVERIFY(stream->privOutStreamStart().isSuccess());
    QVERIFY(stream->privOutSyncSendData(block.constData(), 1000, nullptr, 0, 0, 0).isSuccess());
    QVERIFY(stream->privOutStreamStop(1000).isSuccess());
    QVERIFY(!dev->adcIsRunning());
}

// No GUI is needed, so the tests run on a core application. The class with Q_OBJECT lives in a
// source file, hence the include of its generated code below.
QTEST_GUILESS_MAIN(TestKesto)
#include "tst_kesto.moc"
