// Fault injection, timed world events, world descriptions and bad input of the module API.

#include "kestotestmodule.h"

#include <QLocale>
#include <QtTest>

#include <functional>

using KestoTest::Module;

namespace {

// Opens N1, configures one channel at 100 kHz, enables ADC and DAC 1 and starts.
int startN1(Module &m)
{
    // Each step runs only if the one before it returned 0, and the first error is handed back. The
    // channel table and the rate are set before the streams are enabled and started.
    if (int err = m.open("N1"))
        return err;
    if (int err = m.configure({{0, 0, 0, 1}}, 100000.0))
        return err;
    if (int err = Kesto_StreamsEnable(m.hnd(), KESTO_STREAM_ADC | KESTO_STREAM_DAC1))
        return err;
    return Kesto_StreamsStart(m.hnd());
}

int recvSome(Module &m)
{
    uint32_t buf[64];
    return Kesto_Recv(m.hnd(), buf, 64, 1000);
}

// The timeout of 0 means that it does not wait for room, so a busy module shows as 0 accepted
// words and not as a delay.
int sendSome(Module &m)
{
    uint32_t buf[64] = {};
    return Kesto_Send(m.hnd(), buf, 64, 0);
}

// Pairs a fault description with the operation it strikes. The lambda must make that call exactly
// once, because faultHooks() counts runs of the lambda against the fault's "after".
struct FaultCase
{
    const char *name;
    const char *fault;
    // Calls the faulty operation once; returns its result.
    std::function<int(Module &)> call;
    int okResult;    // result before the fault strikes (or -1000: any non-negative)
    int faultResult; // result when it strikes
};

// In a description, "after=1" lets one matching call through before the fault strikes, and "code"
// is the result that the struck call returns. The list is built once, so indexes into it stay
// good.
const std::vector<FaultCase> &faultCases()
{
    static const std::vector<FaultCase> cases = {
        {"open", "Kesto_OpenByDevRecord code=-9 after=1",
         [](Module &) {
             // m already has N1 open, so the case needs a second handle. It is released when the
             // lambda returns.
             Module fresh;
             return fresh.open("N1");
         },
         0, KESTO_ERR_IO},
        {"info", "Kesto_GetDevInfo code=-10 after=1",
         [](Module &m) {
             KestoDevInfo info;
             return Kesto_GetDevInfo(m.hnd(), &info);
         },
         0, KESTO_ERR_DEVICE_LOST},
        {"channel step", "Kesto_SetLChannel code=-11 after=1",
         [](Module &m) { return Kesto_SetLChannel(m.hnd(), 0, 0, 0, 0, 1); }, 0, KESTO_ERR_INVALID_CHANNEL},
        {"channel count step", "Kesto_SetLChannelCount code=-21 after=1",
         [](Module &m) { return Kesto_SetLChannelCount(m.hnd(), 1); }, 0, KESTO_ERR_INVALID_LCH_COUNT},
        {"sync step", "Kesto_SetSyncMode code=-16 after=1",
         [](Module &m) { return Kesto_SetSyncMode(m.hnd(), 0); }, 0, KESTO_ERR_INVALID_SYNC_MODE},
        {"reference step", "Kesto_SetRefFreq code=-17 after=1",
         [](Module &m) { return Kesto_SetRefFreq(m.hnd(), 2000000); }, 0, KESTO_ERR_INVALID_REF_FREQ},
        {"ADC rate step", "Kesto_SetAdcFreq code=-15 after=1",
         [](Module &m) {
             double f = 1e5;
             return Kesto_SetAdcFreq(m.hnd(), &f, nullptr);
         },
         0, KESTO_ERR_INVALID_ADC_FREQ},
        {"pull-up step", "Kesto_SetDigInPullup code=-9 after=1",
         [](Module &m) { return Kesto_SetDigInPullup(m.hnd(), 0); }, 0, KESTO_ERR_IO},
        {"output rate step", "Kesto_SetOutFreq code=-20 after=1",
         [](Module &m) {
             double f = 1e5;
             return Kesto_SetOutFreq(m.hnd(), &f);
         },
         0, KESTO_ERR_INVALID_OUT_FREQ},
        {"configure", "Kesto_Configure code=-9 after=1",
         [](Module &m) {
             // startN1() left the streams running, and Kesto_Configure would answer
             // KESTO_ERR_STREAMS_RUNNING before the fault could be told apart.
             Kesto_StreamsStop(m.hnd());
             return Kesto_Configure(m.hnd(), 0);
         },
         0, KESTO_ERR_IO},
        {"start", "Kesto_StreamsStart code=-9 after=1",
         [](Module &m) {
             // A start without this stop would be refused because the streams already run.
             Kesto_StreamsStop(m.hnd());
             return Kesto_StreamsStart(m.hnd());
         },
         0, KESTO_ERR_IO},
        {"receive mid-run", "Kesto_Recv code=-9 after=3", recvSome, 64, KESTO_ERR_IO},
        {"overflow", "overflow after=3", recvSome, 64, KESTO_ERR_ADC_OVERFLOW},
        {"send error", "Kesto_Send code=-26 after=1", sendSome, 64, KESTO_ERR_OUT_BUSY},
        {"send busy", "send_busy after=1", sendSome, 64, 0},
        {"stop", "Kesto_StreamsStop code=-9 after=1", [](Module &m) { return Kesto_StreamsStop(m.hnd()); }, 0,
         KESTO_ERR_IO},
        {"status", "Kesto_OutGetStatusFlags code=-9 after=1",
         [](Module &m) {
             unsigned s;
             return Kesto_OutGetStatusFlags(m.hnd(), &s);
         },
         0, KESTO_ERR_IO},
        {"browse", "Nuvik_EthSvcBrowseGetEvent code=-39 after=1",
         [](Module &) {
             // Every call browses with a context of its own, so each finds the announcement of N1
             // as a first event.
             NuvikBrowseContext ctx = nullptr;
             Nuvik_EthSvcBrowseStart(&ctx, 0);
             // Starts as null so that the check below can tell whether a record came with the
             // event; when the fault strikes there may be none to free.
             NuvikSvcRecord svc = nullptr;
             unsigned ev = 0;
             int r = Nuvik_EthSvcBrowseGetEvent(ctx, &svc, &ev, 0, 10);
             if (svc)
                 Nuvik_EthSvcRecordFree(svc);
             Nuvik_EthSvcBrowseStop(ctx);
             return r;
         },
         0, KESTO_ERR_BROWSE},
        {"browse start", "Nuvik_EthSvcBrowseStart code=-39 after=1",
         [](Module &) {
             NuvikBrowseContext ctx = nullptr;
             int r = Nuvik_EthSvcBrowseStart(&ctx, 0);
             // There is a context to stop only if the start succeeded.
             if (r == 0)
                 Nuvik_EthSvcBrowseStop(ctx);
             return r;
         },
         0, KESTO_ERR_BROWSE},
        {"enumeration", "Nuvik_UsbGetDevRecordsList code=-9 after=1",
         [](Module &) { return Nuvik_UsbGetDevRecordsList(nullptr, 0, 0, nullptr); }, 0, KESTO_ERR_IO},
        {"address lookup", "Nuvik_MakeDevRecordByIpAddr code=-8 after=1",
         [](Module &) {
             KestoDevRecord rec;
             return Nuvik_MakeDevRecordByIpAddr(&rec, 0x7f000901, 0, 5000);
         },
         0, KESTO_ERR_TIMEOUT},
    };
    return cases;
}

} // namespace

// init() and cleanup() run around every test and every data row, so each begins with the basic
// world and no faults. The simulator's speed is set once for the whole run and put back at the
// end.
class TestKestoApiFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void faultHooks_data();
    void faultHooks();
    void faultTimesAndSerial();
    void faultAfterTime();
    void underflowFault();
    void worldFaultsAndEvents();
    void worldErrors_data();
    void worldErrors();
    void defaultWorld();
    void badHandles();
};

void TestKestoApiFaults::initTestCase()
{
    QLocale::setDefault(QLocale::c());
    KestoSim_SetSpeed(0);
}

void TestKestoApiFaults::init()
{
    KestoTest::loadWorld(KestoTest::basicWorld());
}

// Runs after the test function has returned, even on a failed check, so a fault never reaches the
// next row. It is still in force while the test's modules are being destroyed.
void TestKestoApiFaults::cleanup()
{
    KestoSim_ClearFaults();
}

void TestKestoApiFaults::cleanupTestCase()
{
    KestoSim_SetSpeed(-1);
}

void TestKestoApiFaults::faultHooks_data()
{
    QTest::addColumn<int>("index");
    for (std::size_t i = 0; i < faultCases().size(); ++i)
        QTest::newRow(faultCases()[i].name) << int(i);
}

void TestKestoApiFaults::faultHooks()
{
    QFETCH(int, index);
    const FaultCase &c = faultCases()[std::size_t(index)];
    Module m;
    // The module is started before the fault is added; otherwise the calls made here would use up
    // its "after" count.
    QCOMPARE(startN1(m), 0);
    const int id = KestoSim_AddFault(c.fault);
    QVERIFY2(id >= 0, KestoSim_LastError());
    // The fault waits for its count of calls, strikes once, then the call works again.
    const int after = QByteArray(c.fault).contains("after=3") ? 3 : 1;
    // For "receive mid-run" three calls return 64 words, the fourth KESTO_ERR_IO and the fifth 64
    // again.
    for (int i = 0; i < after; ++i)
        QCOMPARE(c.call(m), c.okResult);
    // Calls that the fault lets through do not count as hits.
    QCOMPARE(KestoSim_FaultHits(id), 0);
    QCOMPARE(c.call(m), c.faultResult);
    QCOMPARE(KestoSim_FaultHits(id), 1);
    if (c.faultResult == KESTO_ERR_ADC_OVERFLOW) {
        // An overflow lasts until the next start.
        QCOMPARE(c.call(m), KESTO_ERR_ADC_OVERFLOW);
        // The closing check expects the call to recover, which an overflow does not do without a
        // new start.
        return;
    }
    QCOMPARE(c.call(m), c.okResult);
}

// Covers how often a fault strikes, which module it strikes, its removal, and descriptions that
// are refused.
void TestKestoApiFaults::faultTimesAndSerial()
{
    Module n, p;
    QCOMPARE(n.open("N1"), 0);
    QCOMPARE(p.open("P1"), 0);
    // times=0 sets no limit, and the serial confines the fault to P1: in the loop it hits P1 five
    // times and leaves N1 alone.
    const int endless = KestoSim_AddFault("Kesto_Configure code=-9 times=0 serial=P1");
    QVERIFY(endless >= 0);
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(Kesto_Configure(p.hnd(), 0), KESTO_ERR_IO);
        QCOMPARE(Kesto_Configure(n.hnd(), 0), 0);
    }
    QCOMPARE(KestoSim_FaultHits(endless), 5);
    // Without a serial the two strikes are shared by all modules: the first goes to N1, the second
    // to P1, and the third call passes.
    const int twice = KestoSim_AddFault("Kesto_SetMode code=-18 times=2");
    QCOMPARE(Kesto_SetMode(n.hnd(), 0), KESTO_ERR_NOT_SUPPORTED);
    QCOMPARE(Kesto_SetMode(p.hnd(), 0), KESTO_ERR_NOT_SUPPORTED);
    QCOMPARE(Kesto_SetMode(n.hnd(), 0), 0);
    QCOMPARE(KestoSim_RemoveFault(endless), 0);
    // A removed id is no longer valid, so removing it twice is an error.
    QCOMPARE(KestoSim_RemoveFault(endless), KESTO_ERR_INVALID_PARAMETER);
    QCOMPARE(Kesto_Configure(p.hnd(), 0), 0);
    // The count of a fault that has used up its strikes can still be read.
    QCOMPARE(KestoSim_FaultHits(twice), 2);
    // A code must be negative, since a positive result of Kesto_Recv is a number of words. The
    // next line has an option without its value.
    QCOMPARE(KestoSim_AddFault("Kesto_Recv code=5"), KESTO_ERR_INVALID_PARAMETER);
    QCOMPARE(KestoSim_AddFault("Kesto_Recv after"), KESTO_ERR_INVALID_PARAMETER);
    QCOMPARE(KestoSim_AddFault(nullptr), KESTO_ERR_INVALID_PARAMETER);
    QCOMPARE(KestoSim_AddFault(""), KESTO_ERR_INVALID_PARAMETER);
}

void TestKestoApiFaults::faultAfterTime()
{
    Module m;
    QCOMPARE(m.open("N1"), 0);
    QVERIFY(KestoSim_AddFault("Kesto_IsRunning code=-10 after_ms=100") >= 0);
    // The streams were never started, so this is the ordinary answer. The call has to come before
    // the 100 ms are over.
    QCOMPARE(Kesto_IsRunning(m.hnd()), KESTO_ERR_STREAMS_NOT_RUNNING);
    // 120 ms outlasts the delay of 100 ms, after which the same call meets the fault.
    QTest::qSleep(120);
    QCOMPARE(Kesto_IsRunning(m.hnd()), KESTO_ERR_DEVICE_LOST);
}

void TestKestoApiFaults::underflowFault()
{
    Module m;
    QCOMPARE(startN1(m), 0);
    // This fault does not show as an error from Kesto_Send: both sends accept all 64 words, and
    // only the status flag gives the second one away.
    QVERIFY(KestoSim_AddFault("underflow after=1") >= 0);
    unsigned status = 0;
    QCOMPARE(sendSome(m), 64);
    QCOMPARE(Kesto_OutGetStatusFlags(m.hnd(), &status), 0);
    QCOMPARE(status & KESTO_OUT_STATUS_UNDERFLOW, 0u);
    QCOMPARE(sendSome(m), 64);
    QCOMPARE(Kesto_OutGetStatusFlags(m.hnd(), &status), 0);
    QCOMPARE(status & KESTO_OUT_STATUS_UNDERFLOW, KESTO_OUT_STATUS_UNDERFLOW);
}

void TestKestoApiFaults::worldFaultsAndEvents()
{
    // By the times below, the USB list holds W1 alone at first, W1 and W2 from 50 ms, W2 alone
    // from 150 ms, and both again from 300 ms. The checks follow that order, so a slow step added
    // between them can miss a stage.
    KestoTest::loadWorld("[world]\n"
                         "fault = Pevor_GetDevRecordsList code=-9 after=1\n"
                         "[module Nuvik]\n"
                         "serial = W1\n"
                         "ip = 127.0.1.1\n"
                         "fault = Kesto_Recv code=-10 after=2\n"
                         "detach_at_ms = 150\n"
                         "attach_at_ms = 300\n"
                         "svc_withdraw_at_ms = 50\n"
                         "[module Nuvik]\n"
                         "serial = W2\n"
                         "attached = no\n"
                         "attach_at_ms = 50\n"
                         "[module Pevor]\n"
                         "serial = W3\n");
    // With room for 0 records the call returns 0 although W3 exists. It is also the one call that
    // the fault in the world section lets through.
    QCOMPARE(Pevor_GetDevRecordsList(nullptr, 0, 0, nullptr), 0);
    QCOMPARE(Pevor_GetDevRecordsList(nullptr, 0, 0, nullptr), KESTO_ERR_IO);
    Module m;
    QCOMPARE(m.open("W1"), 0);
    QCOMPARE(Kesto_StreamsEnable(m.hnd(), KESTO_STREAM_ADC), 0);
    QCOMPARE(Kesto_StreamsStart(m.hnd()), 0);
    QCOMPARE(recvSome(m), 64);
    QCOMPARE(recvSome(m), 64);
    // The module's own fault lets two receives pass and strikes the third.
    QCOMPARE(recvSome(m), KESTO_ERR_DEVICE_LOST);
    unsigned found = 0;
    // A null list is allowed with a capacity of 0; the number of modules still comes back through
    // found. It is 1 only until W2 is attached at 50 ms.
    QCOMPARE(Nuvik_UsbGetDevRecordsList(nullptr, 0, 0, &found), 0);
    QCOMPARE(found, 1u);

    NuvikBrowseContext ctx = nullptr;
    QCOMPARE(Nuvik_EthSvcBrowseStart(&ctx, 0), 0);
    NuvikSvcRecord svc = nullptr;
    unsigned ev = 0;
    // Has to be fetched before the announcement is withdrawn at 50 ms.
    QCOMPARE(Nuvik_EthSvcBrowseGetEvent(ctx, &svc, &ev, 0, 100), 0);
    QCOMPARE(ev, unsigned(NUVIK_SVC_EVENT_ADDED));
    Nuvik_EthSvcRecordFree(svc);
    // The browser sees the withdrawal when its time comes.
    QCOMPARE(Nuvik_EthSvcBrowseGetEvent(ctx, &svc, &ev, 0, 1000), 0);
    QCOMPARE(ev, unsigned(NUVIK_SVC_EVENT_REMOVED));
    // Each event brings its own record, which the caller frees, before the context is stopped.
    Nuvik_EthSvcRecordFree(svc);
    Nuvik_EthSvcBrowseStop(ctx);

    // The comma expression fetches the list anew at every poll and yields found; the outer
    // parentheses keep the macro from splitting it at the commas. The count falls to 1 when W1 is
    // detached at 150 ms.
    QTRY_COMPARE_WITH_TIMEOUT((Nuvik_UsbGetDevRecordsList(nullptr, 0, 0, &found), found), 1u, 2000);
    QTest::qSleep(200);
    QCOMPARE(Nuvik_UsbGetDevRecordsList(nullptr, 0, 0, &found), 0);
    QVERIFY(found >= 1);
    // W1 returns at 300 ms beside W2, which makes two.
    QTRY_COMPARE_WITH_TIMEOUT((Nuvik_UsbGetDevRecordsList(nullptr, 0, 0, &found), found), 2u, 2000);
}

void TestKestoApiFaults::worldErrors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown section") << "[modul Nuvik]\n"
                                     << "line 1";
    QTest::newRow("unknown model") << "[module Vexa]\n"
                                   << "unknown section";
    QTest::newRow("key outside a section") << "serial = X\n"
                                           << "outside";
    QTest::newRow("missing serial") << "[module Nuvik]\nflags = 1\n"
                                    << "no serial";
    QTest::newRow("serial twice") << "[module Nuvik]\nserial = A\n[module Pevor]\nserial = A\n"
                                  << "twice";
    QTest::newRow("bad address") << "[module Nuvik]\nserial = A\nip = 300.1.1.1\n"
                                 << "line 3";
    QTest::newRow("bad signal") << "[module Nuvik]\nserial = A\nch1 = square\n"
                                << "square";
    QTest::newRow("bad signal parameter") << "[module Nuvik]\nserial = A\nch1 = sine amp=x\n"
                                          << "line 3";
    // Channels end at 32: the basic world uses ch32 and loads.
    QTest::newRow("bad channel") << "[module Nuvik]\nserial = A\nch33 = dc\n"
                                 << "ch33";
    QTest::newRow("bad fault") << "[module Nuvik]\nserial = A\nfault = Kesto_Recv code=3\n"
                               << "line 3";
    // A fault in a module section applies to that module's serial, so the serial has to come
    // first.
    QTest::newRow("fault before serial") << "[module Nuvik]\nfault = Kesto_Recv\n"
                                         << "serial";
    QTest::newRow("bad speed") << "[world]\nspeed = fast\n"
                               << "speed";
    QTest::newRow("instance with a dot") << "[module Nuvik]\nserial = A\ninstance = a.b\n"
                                         << "instance";
    QTest::newRow("unknown key") << "[module Nuvik]\nserial = A\ncolour = red\n"
                                 << "colour";
    QTest::newRow("update fault at an unknown stage")
        << "[module Nuvik]\nserial = A\nupdate_stall = flashing\n"
        << "flashing";
    // The message names the stage, which is refused for update_signal.
    QTest::newRow("update fault before the device")
        << "[module Nuvik]\nserial = A\nupdate_signal = check_params\n"
        << "check_params";
    QTest::newRow("update failure without a code")
        << "[module Nuvik]\nserial = A\nupdate_fail = write_firmware\n"
        << "code";
    // Failure codes must be negative here too, as for KestoSim_AddFault.
    QTest::newRow("update failure with a positive code")
        << "[module Nuvik]\nserial = A\nupdate_fail = write_sign code=5\n"
        << "code=5";
    QTest::newRow("unknown update error type")
        << "[module Nuvik]\nserial = A\nupdate_fail = write_sign code=-5 type=flash\n"
        << "type=flash";
    QTest::newRow("unknown signal") << "[module Nuvik]\nserial = A\nupdate_signal = start_app signal=HUP2\n"
                                    << "signal=HUP2";
    // An exit status has eight bits, so 255 is the highest and 256 the first value out of range.
    QTest::newRow("exit status out of range") << "[module Nuvik]\nserial = A\nupdate_exit = 256\n"
                                              << "update_exit";
}

void TestKestoApiFaults::worldErrors()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    QCOMPARE(KestoSim_LoadWorld(text.toUtf8().constData()), KESTO_ERR_INVALID_PARAMETER);
    QVERIFY2(QString::fromUtf8(KestoSim_LastError()).contains(message), KestoSim_LastError());
    // The world stays as it was.
    KestoDevRecord rec;
    // N1 comes from the world that init() loaded and is in none of the faulty texts, so finding it
    // shows that the refused text replaced nothing.
    QVERIFY(KestoTest::findRecord("N1", &rec));
}

void TestKestoApiFaults::defaultWorld()
{
    QCOMPARE(KestoSim_LoadWorld(KestoSim_DefaultWorldText()), 0);
    KestoDevRecord usb[4], pci[4];
    unsigned found = 0;
    // The return value is the number of records stored, here one of the four places.
    QCOMPARE(Nuvik_UsbGetDevRecordsList(usb, 4, 0, &found), 1);
    QCOMPARE(Pevor_GetDevRecordsList(pci, 4, 0, &found), 1);
    // The USB module is reachable over Ethernet on the loopback network and announced.
    Module m;
    QCOMPARE(Kesto_OpenByDevRecord(m.hnd(), &usb[0]), 0);
    uint32_t addr = 0;
    QCOMPARE(Nuvik_GetIpAddr(m.hnd(), &addr), 0);
    // The top byte of the address is its first number, and 127 marks the loopback network.
    QCOMPARE(addr >> 24, 127u);
    KestoDevRecord eth;
    QCOMPARE(Nuvik_MakeDevRecordByIpAddr(&eth, addr, 0, 5000), 0);
    // The record made from the address must lead to the same module as the one listed on USB.
    QCOMPARE(QByteArray(eth.serial), QByteArray(usb[0].serial));
    NuvikBrowseContext ctx = nullptr;
    QCOMPARE(Nuvik_EthSvcBrowseStart(&ctx, 0), 0);
    NuvikSvcRecord svc = nullptr;
    unsigned ev = 0;
    QCOMPARE(Nuvik_EthSvcBrowseGetEvent(ctx, &svc, &ev, 0, 100), 0);
    QCOMPARE(ev, unsigned(NUVIK_SVC_EVENT_ADDED));
    Nuvik_EthSvcRecordFree(svc);
    Nuvik_EthSvcBrowseStop(ctx);
    // A clean sine on channel 1 from the first moment.
    QCOMPARE(m.configure({{0, 0, 0, 1}}, 100000.0), 0);
    QCOMPARE(Kesto_StreamsEnable(m.hnd(), KESTO_STREAM_ADC), 0);
    QCOMPARE(Kesto_StreamsStart(m.hnd()), 0);
    std::vector<uint32_t> w = m.recvAll(1000);
    std::vector<double> v(1000);
    // Goes in as the number of words and is passed by pointer, so the call can change it.
    unsigned n = 1000;
    QCOMPARE(Kesto_ProcessAdcData(m.hnd(), w.data(), v.data(), &n, KESTO_PROC_VOLTS), 0);
    double top = 0;
    for (double x : v)
        top = std::max(top, x);
    // 1000 frames at 100 kHz span 10 ms. The greatest value must be within a tenth of 1 V.
    QVERIFY(top > 0.9 && top < 1.1);
}

void TestKestoApiFaults::badHandles()
{
    // A value that Kesto_Create never returned. The calls have to refuse it without reading
    // through it.
    KestoHandle unknown = reinterpret_cast<KestoHandle>(std::uintptr_t(0x1234));
    unsigned u = 0;
    uint32_t w[4] = {};
    double d[4] = {};
    double f = 1e5;
    KestoDevInfo info;
    // Every other argument is usable, so the handle alone can cause the error. The lambdas refer
    // to the variables above and must not outlive this function.
    const std::vector<std::function<int(KestoHandle)>> calls = {
        [&](KestoHandle h) { return Kesto_GetDevInfo(h, &info); },
        [&](KestoHandle h) { return Kesto_SetAdcFreq(h, &f, nullptr); },
        [&](KestoHandle h) { return Kesto_Configure(h, 0); },
        [&](KestoHandle h) { return Kesto_StreamsStart(h); },
        [&](KestoHandle h) { return Kesto_Recv(h, w, 4, 0); },
        [&](KestoHandle h) { return Kesto_Send(h, w, 4, 0); },
        [&](KestoHandle h) {
            unsigned n = 4;
            return Kesto_ProcessAdcData(h, w, d, &n, 1);
        },
        [&](KestoHandle h) { return Kesto_AsyncInDig(h, &u); },
        [&](KestoHandle h) { return Kesto_OutCycleLoadStart(h, 4); },
        [&](KestoHandle h) { return Nuvik_SwitchToBootloader(h); },
        [&](KestoHandle h) { return Kesto_Close(h); },
    };
    // Created but never opened: a valid handle, which must get a different error from the null and
    // the unknown one.
    Module unopened;
    for (const auto &call : calls) {
        QCOMPARE(call(nullptr), KESTO_ERR_INVALID_HANDLE);
        QCOMPARE(call(unknown), KESTO_ERR_INVALID_HANDLE);
        QCOMPARE(call(unopened.hnd()), KESTO_ERR_NOT_OPENED);
    }
    // Kesto_Free is kept out of the list because it would release the unopened handle, which later
    // calls and the destructor still use.
    QCOMPARE(Kesto_Free(nullptr), KESTO_ERR_INVALID_HANDLE);
}

QTEST_GUILESS_MAIN(TestKestoApiFaults)
#include "tst_kestoapifaults.moc"
