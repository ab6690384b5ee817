// Network side of the simulated Nuvik modules: records by address and by service,
// enumeration, service browsing, Ethernet interface settings and the bootloader.

#include "kestotestmodule.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using KestoTest::Module;

namespace {

// Addresses are plain numbers with the first octet in the top byte: 0x7f, 0x00, 0x09, 0x01 read as
// 127, 0, 9, 1. The value has to match the ip line of N1 in networkWorld().
const uint32_t n1Addr = 0x7f000901; // 127.0.9.1
const uint32_t newAddr = 0x7f000902;

// The counts in the tests rest on this text: one module on USB (N1, as N2 has bus = no), two
// browsable services (N1 and N2) and one Pevor module without an address. Adding or removing a
// module here changes the expected numbers in enumeration(), browsing() and the tests that skip
// the first two browse events.
const char *networkWorld()
{
    // The literals join into one string, so each setting needs its own \n or it would run into the
    // next line.
    return "[module Nuvik]\n"
           "serial = N1\n"
           "ip = 127.0.9.1\n"
           "mask = 255.255.0.0\n"
           "gateway = 127.0.0.1\n"
           "mac = 02:00:00:00:00:01\n"
           "instance = bench-n1\n"
           "password = secret\n"
           "bootloader_sec = 0.2\n"
           "[module Nuvik]\n"
           "serial = N2\n"
           "ip = 127.0.9.7\n"
           "instance = bench-n2\n"
           "bus = no\n"
           "[module Pevor]\n"
           "serial = P1\n";
}

// Copies of an Event share one record handle, so the record must be released through just one of
// them.
struct Event
{
    // These defaults are also the answer when the browse call fails: nextEvent() then returns kind
    // 0, no name and no record.
    unsigned kind = 0;
    QString instance;
    NuvikSvcRecord svc = nullptr;
};

// Next event within tout ms; the record stays with the caller.
Event nextEvent(NuvikBrowseContext ctx, unsigned tout = 500)
{
    Event e;
    if (Nuvik_EthSvcBrowseGetEvent(ctx, &e.svc, &e.kind, 0, tout) != 0)
        return e;
    // A time-out brings no record, so the name is read only when there is one. If the name cannot
    // be read, instance stays empty and a comparison with an expected name fails.
    if (e.svc) {
        char name[NUVIK_INSTANCE_NAME_SIZE];
        if (Nuvik_EthSvcRecordGetInstanceName(e.svc, name, sizeof(name)) == 0)
            e.instance = QString::fromUtf8(name);
    }
    return e;
}

// A host's browser thread may still be inside the API while the process runs its
// static destructors. Registered before the first API call, this runs after any
// static state that the simulator made on that call would have been destroyed.
void browseDuringStaticDestruction()
{
    NuvikBrowseContext ctx = nullptr;
    NuvikSvcRecord svc = nullptr;
    unsigned kind = 0;
    KestoHandle hnd = Kesto_Create();
    // The steps are chained with && because each needs the one before it: a handle, a browser, an
    // event, then the releases in turn. The first failure skips the rest and leaves ok false. The
    // 10 ms wait may end without an event, which is fine, so a null record is not passed on to be
    // freed.
    const bool ok = hnd && Nuvik_EthSvcBrowseStart(&ctx, 0) == 0
                    && Nuvik_EthSvcBrowseGetEvent(ctx, &svc, &kind, 0, 10) == 0
                    && (!svc || Nuvik_EthSvcRecordFree(svc) == 0) && Nuvik_EthSvcBrowseStop(ctx) == 0
                    && Kesto_Free(hnd) == 0;
    if (!ok) {
        // By now main() has returned its result, so a failure here can reach the caller only
        // through a new exit status. Calling exit() again from an exit handler is undefined, while
        // _Exit(1) ends the process at once. It may skip flushing, so the message goes to stderr,
        // which is unbuffered.
        std::fputs("FAIL: the module API does not work during static destruction\n", stderr);
        std::_Exit(1);
    }
}
// The initializer does the work: it runs before main(), and so before any test can make an API
// call. Exit handlers and static destructors run in reverse order, so registering this later, for
// example in initTestCase(), could place it after simulator state and lose the point of the check.
const int s_atExit = std::atexit(browseDuringStaticDestruction);

int countUsb()
{
    // A null list of size 0 asks for the number of modules only. A failed call gives -1, which
    // matches neither the 0 nor the 1 that the tests expect, so an error cannot pass for an empty
    // bus.
    unsigned found = 0;
    return Nuvik_UsbGetDevRecordsList(nullptr, 0, 0, &found) == 0 ? int(found) : -1;
}

} // namespace

// Qt Test runs the private slots in the order declared here, with initTestCase() once at the start
// and init() before each test function. A test may therefore detach, rename or move modules
// without restoring them, and no test may count on what an earlier one left behind.
class TestKestoApiNetwork : public QObject
{
    Q_OBJECT

private slots:
    // Fixes the default locale, so that text or numbers handled through QLocale do not vary with
    // the settings of the host.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    // Loading a world replaces the modules of the one before, which undoes changes such as a new
    // address or password.
    void init() { KestoTest::loadWorld(networkWorld()); }
    void recordByAddress();
    void enumeration();
    void detachAndAttach();
    void browsing();
    void serviceRecords();
    void interfaceSettings();
    void passwordChecks();
    void addressChangeMovesTheModule();
    void nameAndAddressInOneWrite();
    void settingsValidation();
    void bootloader();
};

void TestKestoApiNetwork::recordByAddress()
{
    KestoDevRecord rec;
    QCOMPARE(Nuvik_MakeDevRecordByIpAddr(&rec, n1Addr, 0, 5000), 0);
    QCOMPARE(QByteArray(rec.devname), QByteArray("Nuvik"));
    QCOMPARE(QByteArray(rec.serial), QByteArray("N1"));
    QCOMPARE(QByteArray(rec.location), QByteArray("127.0.9.1"));
    QCOMPARE(rec.iface, KESTO_IFACE_ETH);
    // No module answers elsewhere, and the answer comes without waiting out the
    // 5 s time-out.
    QElapsedTimer timer;
    // Started after the successful lookup, so that only the two failing ones are timed. Waiting
    // out even one of them would take 5000 ms, twice the limit of 2500 ms checked below.
    timer.start();
    QCOMPARE(Nuvik_MakeDevRecordByIpAddr(&rec, 0x0a000001, 0, 5000), KESTO_ERR_HOST_UNREACHABLE);
    QCOMPARE(Nuvik_MakeDevRecordByIpAddr(&rec, 0, 0, 5000), KESTO_ERR_HOST_UNREACHABLE);
    QVERIFY2(timer.elapsed() < 2500, qPrintable(QString("%1 ms").arg(timer.elapsed())));
    QCOMPARE(Nuvik_MakeDevRecordByIpAddr(nullptr, n1Addr, 0, 5000), KESTO_ERR_INVALID_PARAMETER);

    QCOMPARE(Nuvik_MakeDevRecordByIpAddr(&rec, 0x7f000907, 0, 5000), 0);
    Module m;
    QCOMPARE(Kesto_OpenByDevRecord(m.hnd(), &rec), 0);
    uint32_t addr = 0;
    QCOMPARE(Nuvik_GetIpAddr(m.hnd(), &addr), 0);
    QCOMPARE(addr, 0x7f000907u);
    QCOMPARE(Nuvik_GetIpAddr(m.hnd(), nullptr), KESTO_ERR_INVALID_PARAMETER);
    Module p;
    QCOMPARE(p.open("P1"), 0);
    QCOMPARE(Nuvik_GetIpAddr(p.hnd(), &addr), KESTO_ERR_NOT_SUPPORTED);
    // A cleared record is no record.
    QCOMPARE(Kesto_FreeDevRecordList(&rec, 1), 0);
    Module again;
    QCOMPARE(Kesto_OpenByDevRecord(again.hnd(), &rec), KESTO_ERR_INVALID_RECORD);
    QCOMPARE(Kesto_OpenByDevRecord(again.hnd(), nullptr), KESTO_ERR_INVALID_PARAMETER);
    QCOMPARE(Kesto_FreeDevRecordList(nullptr, 1), KESTO_ERR_INVALID_PARAMETER);
}

void TestKestoApiNetwork::enumeration()
{
    // Starts at a value that no call should give, so that the 1 below proves the call wrote the
    // count.
    unsigned found = 99;
    QCOMPARE(Nuvik_UsbGetDevRecordsList(nullptr, 0, 0, &found), 0);
    QCOMPARE(found, 1u); // N2 is not on USB
    QCOMPARE(Pevor_GetDevRecordsList(nullptr, 0, 0, &found), 0);
    QCOMPARE(found, 1u);
    // A null list is accepted only together with size 0, as in the counting call above.
    QCOMPARE(Pevor_GetDevRecordsList(nullptr, 2, 0, &found), KESTO_ERR_INVALID_PARAMETER);
    KestoDevRecord recs[2];
    // With a list, the return value is the number of records stored: 1 here, although there is
    // room for 2. The count pointer is optional, as the Pevor call below shows by passing null.
    QCOMPARE(Nuvik_UsbGetDevRecordsList(recs, 2, 0, &found), 1);
    QCOMPARE(recs[0].iface, KESTO_IFACE_USB);
    QCOMPARE(Pevor_GetDevRecordsList(recs, 2, 0, nullptr), 1);
    QCOMPARE(recs[0].iface, KESTO_IFACE_PCIE);
    QCOMPARE(QByteArray(recs[0].devname), QByteArray("Pevor"));
    Module m;
    QCOMPARE(Kesto_OpenByDevRecord(m.hnd(), &recs[0]), 0);
    KestoDevInfo info;
    QCOMPARE(Kesto_GetDevInfo(m.hnd(), &info), 0);
    QCOMPARE(QByteArray(info.serial), QByteArray("P1"));
    QCOMPARE(info.flags, 0x407u);
    QCOMPARE(info.armVer, 0u);
    QCOMPARE(Kesto_GetDevInfo(m.hnd(), nullptr), KESTO_ERR_INVALID_PARAMETER);
}

void TestKestoApiNetwork::detachAndAttach()
{
    KestoDevRecord rec;
    QVERIFY(KestoTest::findRecord("N1", &rec));
    Module m;
    QCOMPARE(Kesto_OpenByDevRecord(m.hnd(), &rec), 0);
    QCOMPARE(KestoSim_DetachModule("N1"), 0);
    QCOMPARE(countUsb(), 0);
    // The handle was opened before the module went away. It stays a valid handle but reports the
    // loss, unlike the stale record below, which finds no device to open.
    QCOMPARE(Kesto_IsRunning(m.hnd()), KESTO_ERR_DEVICE_LOST);
    Module late;
    QCOMPARE(Kesto_OpenByDevRecord(late.hnd(), &rec), KESTO_ERR_DEVICE_NOT_FOUND);
    QCOMPARE(Nuvik_MakeDevRecordByIpAddr(&rec, n1Addr, 0, 5000), KESTO_ERR_HOST_UNREACHABLE);
    QCOMPARE(KestoSim_AttachModule("N1"), 0);
    QCOMPARE(countUsb(), 1);
    // The failed open above leaves the object usable, so the same one can be opened once the
    // module is back.
    QCOMPARE(late.open("N1"), 0);
    QCOMPARE(KestoSim_DetachModule("nope"), KESTO_ERR_DEVICE_NOT_FOUND);
    QVERIFY(QByteArray(KestoSim_LastError()).contains("nope"));
    // A new world takes the old modules away.
    KestoTest::loadWorld("[module Pevor]\nserial = P9\n");
    QCOMPARE(Kesto_IsRunning(late.hnd()), KESTO_ERR_DEVICE_LOST);
    // The new world holds only a Pevor module, which the USB listing does not count.
    QCOMPARE(countUsb(), 0);
}

void TestKestoApiNetwork::browsing()
{
    NuvikBrowseContext ctx = nullptr;
    QCOMPARE(Nuvik_EthSvcBrowseStart(&ctx, 0), 0);
    QStringList seen;
    // A new browser first reports the services that already exist, one ADDED event each. Their
    // order is not part of the contract tested here, so the names are collected and sorted before
    // they are compared.
    for (int i = 0; i < 2; ++i) {
        Event e = nextEvent(ctx);
        QCOMPARE(e.kind, unsigned(NUVIK_SVC_EVENT_ADDED));
        seen << e.instance;
        QCOMPARE(Nuvik_EthSvcRecordFree(e.svc), 0);
    }
    seen.sort();
    QCOMPARE(seen, QStringList({"bench-n1", "bench-n2"}));
    // Nothing more: event 0 after the time-out, without a record.
    QElapsedTimer timer;
    timer.start();
    Event none = nextEvent(ctx, 100);
    QCOMPARE(none.kind, unsigned(NUVIK_SVC_EVENT_NONE));
    QVERIFY(none.svc == nullptr);
    // The wait is 100 ms, and 90 leaves some slack for timer rounding while still catching a call
    // that returns at once.
    QVERIFY(timer.elapsed() >= 90);

    QCOMPARE(KestoSim_SvcChange("N1"), 0);
    Event changed = nextEvent(ctx);
    QCOMPARE(changed.kind, unsigned(NUVIK_SVC_EVENT_CHANGED));
    QCOMPARE(changed.instance, QString("bench-n1"));
    QCOMPARE(KestoSim_SvcWithdraw("N2"), 0);
    Event removed = nextEvent(ctx);
    QCOMPARE(removed.kind, unsigned(NUVIK_SVC_EVENT_REMOVED));
    QCOMPARE(removed.instance, QString("bench-n2"));
    QCOMPARE(KestoSim_SvcAnnounce("N2"), 0);
    Event added = nextEvent(ctx);
    QCOMPARE(added.kind, unsigned(NUVIK_SVC_EVENT_ADDED));
    // Detaching a module withdraws its service.
    QCOMPARE(KestoSim_DetachModule("N1"), 0);
    Event gone = nextEvent(ctx);
    QCOMPARE(gone.kind, unsigned(NUVIK_SVC_EVENT_REMOVED));
    QCOMPARE(gone.instance, QString("bench-n1"));
    // The records are kept until here on purpose: each must outlive the later events, and even the
    // withdrawal of its own service, until it is freed.
    for (NuvikSvcRecord r : {changed.svc, removed.svc, added.svc, gone.svc})
        QCOMPARE(Nuvik_EthSvcRecordFree(r), 0);
    QCOMPARE(Nuvik_EthSvcBrowseStop(ctx), 0);
    // A stopped context is refused rather than used again, both by a second stop and by a request
    // for an event.
    QCOMPARE(Nuvik_EthSvcBrowseStop(ctx), KESTO_ERR_INVALID_PARAMETER);
    NuvikSvcRecord svc;
    unsigned kind;
    QCOMPARE(Nuvik_EthSvcBrowseGetEvent(ctx, &svc, &kind, 0, 10), KESTO_ERR_INVALID_PARAMETER);
    QCOMPARE(Nuvik_EthSvcBrowseStart(nullptr, 0), KESTO_ERR_INVALID_PARAMETER);
}

void TestKestoApiNetwork::serviceRecords()
{
    NuvikBrowseContext a = nullptr, b = nullptr;
    QCOMPARE(Nuvik_EthSvcBrowseStart(&a, 0), 0);
    QCOMPARE(Nuvik_EthSvcBrowseStart(&b, 0), 0);
    // Declarators in one statement are initialized from left to right, so a1 is the first event of
    // browser a and a2 the second. Browser b has events of its own: reading from a takes nothing
    // away from it.
    Event a1 = nextEvent(a), a2 = nextEvent(a), b1 = nextEvent(b);
    // Either module may be reported first, so the two events are sorted out by name. n1 and n2 are
    // copies that share their records with a1 and a2.
    Event n1 = a1.instance == "bench-n1" ? a1 : a2;
    Event n2 = a1.instance == "bench-n1" ? a2 : a1;
    // Records from two browsers of one service name the same instance.
    QCOMPARE(Nuvik_EthSvcRecordIsSameInstance(b1.svc, b1.instance == "bench-n1" ? n1.svc : n2.svc), 0);
    // The answer works like a comparison: 0 for the same instance, 1 for different ones, and an
    // error code for a bad record.
    QCOMPARE(Nuvik_EthSvcRecordIsSameInstance(n1.svc, n2.svc), 1);
    char serial[KESTO_SERIAL_SIZE];
    QCOMPARE(Nuvik_EthSvcRecordGetDevSerial(n1.svc, serial, sizeof(serial)), 0);
    QCOMPARE(QByteArray(serial), QByteArray("N1"));
    char tiny[4];
    // "bench-n1" needs 9 bytes with its terminator. A buffer of 4 is refused; the name is not cut
    // short.
    QCOMPARE(Nuvik_EthSvcRecordGetInstanceName(n1.svc, tiny, sizeof(tiny)), KESTO_ERR_INVALID_PARAMETER);
    uint32_t addr = 0;
    QCOMPARE(Nuvik_EthSvcRecordResolveIPv4Addr(n1.svc, &addr, 5000), 0);
    QCOMPARE(addr, n1Addr);
    KestoDevRecord rec;
    QCOMPARE(Nuvik_MakeDevRecordByEthSvc(&rec, n1.svc, 0, 5000), 0);
    QCOMPARE(QByteArray(rec.serial), QByteArray("N1"));
    QCOMPARE(rec.iface, KESTO_IFACE_ETH);
    Module m;
    QCOMPARE(Kesto_OpenByDevRecord(m.hnd(), &rec), 0);
    // A withdrawn service no longer resolves.
    QCOMPARE(KestoSim_SvcWithdraw("N1"), 0);
    QCOMPARE(Nuvik_EthSvcRecordResolveIPv4Addr(n1.svc, &addr, 5000), KESTO_ERR_SVC_NOT_RESOLVED);
    QCOMPARE(Nuvik_MakeDevRecordByEthSvc(&rec, n1.svc, 0, 5000), KESTO_ERR_SVC_NOT_RESOLVED);
    // Freeing a1 and a2 also ends n1 and n2, which hold the same handles and must not be freed
    // again.
    for (NuvikSvcRecord r : {a1.svc, a2.svc, b1.svc})
        QCOMPARE(Nuvik_EthSvcRecordFree(r), 0);
    // Released records are refused, not followed.
    QCOMPARE(Nuvik_EthSvcRecordFree(a1.svc), KESTO_ERR_INVALID_PARAMETER);
    QCOMPARE(Nuvik_EthSvcRecordResolveIPv4Addr(a1.svc, &addr, 10), KESTO_ERR_INVALID_PARAMETER);
    QCOMPARE(Nuvik_EthSvcRecordIsSameInstance(a1.svc, a2.svc), KESTO_ERR_INVALID_PARAMETER);
    QCOMPARE(Nuvik_MakeDevRecordByEthSvc(&rec, nullptr, 0, 10), KESTO_ERR_INVALID_PARAMETER);
    Nuvik_EthSvcBrowseStop(a);
    Nuvik_EthSvcBrowseStop(b);
}

void TestKestoApiNetwork::interfaceSettings()
{
    Module m;
    QCOMPARE(m.open("N1"), 0);
    NuvikEthConfig cfg = nullptr;
    QCOMPARE(Nuvik_EthConfigCreate(&cfg), 0);
    QCOMPARE(Nuvik_EthConfigRead(m.hnd(), cfg), 0);
    uint32_t ip = 0, mask = 0, gate = 0;
    // Starts at -1, as both 0 and 1 are real answers, so a getter that wrote nothing would be
    // noticed.
    int enabled = -1, autoIp = -1, userMac = -1;
    QCOMPARE(Nuvik_EthConfigGetIPv4Addr(cfg, &ip), 0);
    QCOMPARE(Nuvik_EthConfigGetIPv4Mask(cfg, &mask), 0);
    QCOMPARE(Nuvik_EthConfigGetIPv4Gate(cfg, &gate), 0);
    QCOMPARE(Nuvik_EthConfigGetEnabled(cfg, &enabled), 0);
    QCOMPARE(Nuvik_EthConfigGetAutoIPEnabled(cfg, &autoIp), 0);
    QCOMPARE(Nuvik_EthConfigGetUserMACEnabled(cfg, &userMac), 0);
    QCOMPARE(ip, n1Addr);
    QCOMPARE(mask, 0xffff0000u);
    QCOMPARE(gate, 0x7f000001u);
    QCOMPARE(enabled, 1);
    QCOMPARE(autoIp, 0);
    QCOMPARE(userMac, 0);
    uint8_t mac[6];
    QCOMPARE(Nuvik_EthConfigGetFactoryMac(cfg, mac), 0);
    // The length is given because the address contains zero bytes: without it the array would end
    // after the first byte, 0x02.
    QCOMPARE(QByteArray(reinterpret_cast<char *>(mac), 6), QByteArray("\x02\0\0\0\0\x01", 6));
    char name[NUVIK_INSTANCE_NAME_SIZE];
    QCOMPARE(Nuvik_EthConfigGetInstanceName(cfg, name, sizeof(name)), 0);
    QCOMPARE(QByteArray(name), QByteArray("bench-n1"));

    // Written settings come back, the factory MAC stays.
    const uint8_t user[6] = {0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f};
    QCOMPARE(Nuvik_EthConfigSetUserMac(cfg, user), 0);
    QCOMPARE(Nuvik_EthConfigSetUserMACEnabled(cfg, 1), 0);
    QCOMPARE(Nuvik_EthConfigSetAutoIPEnabled(cfg, 1), 0);
    QCOMPARE(Nuvik_EthConfigSetIPv4Gate(cfg, 0x7f0000fe), 0);
    // The setters change only the config object. The module takes the values over with this write,
    // if the password is right.
    QCOMPARE(Nuvik_EthConfigWrite(m.hnd(), cfg, "secret"), 0);
    // Read into a second object, so that the values compared come from the module and not from
    // what was just set in cfg.
    NuvikEthConfig back = nullptr;
    QCOMPARE(Nuvik_EthConfigCreate(&back), 0);
    QCOMPARE(Nuvik_EthConfigRead(m.hnd(), back), 0);
    QCOMPARE(Nuvik_EthConfigGetUserMac(back, mac), 0);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(mac), 6),
             QByteArray(reinterpret_cast<const char *>(user), 6));
    QCOMPARE(Nuvik_EthConfigGetAutoIPEnabled(back, &autoIp), 0);
    QCOMPARE(autoIp, 1);
    QCOMPARE(Nuvik_EthConfigGetIPv4Gate(back, &gate), 0);
    QCOMPARE(gate, 0x7f0000feu);
    QCOMPARE(Nuvik_EthConfigFree(back), 0);
    QCOMPARE(Nuvik_EthConfigFree(cfg), 0);
    // cfg still holds the old handle after it was freed, and that handle is refused for a second
    // free and for a getter.
    QCOMPARE(Nuvik_EthConfigFree(cfg), KESTO_ERR_INVALID_PARAMETER);
    QCOMPARE(Nuvik_EthConfigGetIPv4Addr(cfg, &ip), KESTO_ERR_INVALID_PARAMETER);

    Module p;
    QCOMPARE(p.open("P1"), 0);
    QCOMPARE(Nuvik_EthConfigCreate(&cfg), 0);
    QCOMPARE(Nuvik_EthConfigRead(p.hnd(), cfg), KESTO_ERR_NOT_SUPPORTED);
    QCOMPARE(Nuvik_EthConfigRead(nullptr, cfg), KESTO_ERR_INVALID_HANDLE);
    QCOMPARE(Nuvik_EthConfigFree(cfg), 0);
}

void TestKestoApiNetwork::passwordChecks()
{
    Module m;
    QCOMPARE(m.open("N1"), 0);
    NuvikEthConfig cfg = nullptr;
    QCOMPARE(Nuvik_EthConfigCreate(&cfg), 0);
    QCOMPARE(Nuvik_EthConfigRead(m.hnd(), cfg), 0);
    QCOMPARE(Nuvik_EthConfigSetInstanceName(cfg, "renamed"), 0);
    QCOMPARE(Nuvik_EthConfigWrite(m.hnd(), cfg, ""), KESTO_ERR_INVALID_PASSWORD);
    // Differs from the password in case only, and the next attempt by one extra character, so the
    // comparison must be exact and cover the whole length. A null password is a parameter error,
    // not a wrong password.
    QCOMPARE(Nuvik_EthConfigWrite(m.hnd(), cfg, "Secret"), KESTO_ERR_INVALID_PASSWORD);
    QCOMPARE(Nuvik_EthConfigWrite(m.hnd(), cfg, "secret!"), KESTO_ERR_INVALID_PASSWORD);
    QCOMPARE(Nuvik_EthConfigWrite(m.hnd(), cfg, nullptr), KESTO_ERR_INVALID_PARAMETER);
    // Reading needs no password. This copy shows that the rejected writes left the old name in
    // place, and it later serves as a config that sets no new password.
    NuvikEthConfig now = nullptr;
    QCOMPARE(Nuvik_EthConfigCreate(&now), 0);
    QCOMPARE(Nuvik_EthConfigRead(m.hnd(), now), 0);
    char name[NUVIK_INSTANCE_NAME_SIZE];
    QCOMPARE(Nuvik_EthConfigGetInstanceName(now, name, sizeof(name)), 0);
    QCOMPARE(QByteArray(name), QByteArray("bench-n1"));
    // A new password takes effect with the write that sets it.
    QCOMPARE(Nuvik_EthConfigSetNewPassword(cfg, "n3w"), 0);
    QCOMPARE(Nuvik_EthConfigWrite(m.hnd(), cfg, "secret"), 0);
    QCOMPARE(Nuvik_EthConfigWrite(m.hnd(), now, "secret"), KESTO_ERR_INVALID_PASSWORD);
    // This write carries no new password, so it must leave the current one alone: "n3w" is
    // accepted once more below.
    QCOMPARE(Nuvik_EthConfigWrite(m.hnd(), now, "n3w"), 0);
    // An empty new password removes it.
    QCOMPARE(Nuvik_EthConfigSetNewPassword(now, ""), 0);
    QCOMPARE(Nuvik_EthConfigWrite(m.hnd(), now, "n3w"), 0);
    QCOMPARE(Nuvik_EthConfigRead(m.hnd(), now), 0);
    QCOMPARE(Nuvik_EthConfigWrite(m.hnd(), now, ""), 0);
    Nuvik_EthConfigFree(cfg);
    Nuvik_EthConfigFree(now);
}

void TestKestoApiNetwork::addressChangeMovesTheModule()
{
    KestoDevRecord rec;
    QCOMPARE(Nuvik_MakeDevRecordByIpAddr(&rec, n1Addr, 0, 5000), 0);
    Module eth, usb;
    QCOMPARE(Kesto_OpenByDevRecord(eth.hnd(), &rec), 0);
    // N1 is now open twice, over Ethernet and over USB, so the test can see which connection
    // survives the change of address.
    QCOMPARE(usb.open("N1"), 0);
    NuvikBrowseContext ctx = nullptr;
    QCOMPARE(Nuvik_EthSvcBrowseStart(&ctx, 0), 0);
    // Takes the two ADDED events for N1 and N2 off the queue, so that the next event read comes
    // from a write below.
    Nuvik_EthSvcRecordFree(nextEvent(ctx).svc);
    Nuvik_EthSvcRecordFree(nextEvent(ctx).svc);

    NuvikEthConfig cfg = nullptr;
    QCOMPARE(Nuvik_EthConfigCreate(&cfg), 0);
    QCOMPARE(Nuvik_EthConfigRead(usb.hnd(), cfg), 0);
    QCOMPARE(Nuvik_EthConfigSetIPv4Addr(cfg, newAddr), 0);
    QCOMPARE(Nuvik_EthConfigWrite(usb.hnd(), cfg, "secret"), 0);
    QCOMPARE(Nuvik_MakeDevRecordByIpAddr(&rec, n1Addr, 0, 5000), KESTO_ERR_HOST_UNREACHABLE);
    QCOMPARE(Nuvik_MakeDevRecordByIpAddr(&rec, newAddr, 0, 5000), 0);
    // The connection over the old address is gone; USB goes on.
    QCOMPARE(Kesto_IsRunning(eth.hnd()), KESTO_ERR_DEVICE_LOST);
    // This is the normal answer of a connected module that is not streaming, so here it means that
    // the USB connection still works.
    QCOMPARE(Kesto_IsRunning(usb.hnd()), KESTO_ERR_STREAMS_NOT_RUNNING);
    // The name is unchanged, so a new address alone is reported as CHANGED for the same service.
    Event changed = nextEvent(ctx);
    QCOMPARE(changed.kind, unsigned(NUVIK_SVC_EVENT_CHANGED));
    uint32_t addr = 0;
    QCOMPARE(Nuvik_EthSvcRecordResolveIPv4Addr(changed.svc, &addr, 5000), 0);
    QCOMPARE(addr, newAddr);
    Nuvik_EthSvcRecordFree(changed.svc);

    // A renamed service is another service to a browser.
    QCOMPARE(Nuvik_EthConfigSetInstanceName(cfg, "lab-bench"), 0);
    QCOMPARE(Nuvik_EthConfigWrite(usb.hnd(), cfg, "secret"), 0);
    // The order matters: the old name is removed before the new one is added, and removed must be
    // declared first to receive that event.
    Event removed = nextEvent(ctx), added = nextEvent(ctx);
    QCOMPARE(removed.kind, unsigned(NUVIK_SVC_EVENT_REMOVED));
    QCOMPARE(removed.instance, QString("bench-n1"));
    QCOMPARE(added.kind, unsigned(NUVIK_SVC_EVENT_ADDED));
    QCOMPARE(added.instance, QString("lab-bench"));
    Nuvik_EthSvcRecordFree(removed.svc);
    Nuvik_EthSvcRecordFree(added.svc);

    // Switching the interface off takes the module off the network.
    QCOMPARE(Nuvik_EthConfigSetEnabled(cfg, 0), 0);
    // Written over USB, since the Ethernet connection was lost with the change of address.
    QCOMPARE(Nuvik_EthConfigWrite(usb.hnd(), cfg, "secret"), 0);
    QCOMPARE(nextEvent(ctx).kind, unsigned(NUVIK_SVC_EVENT_REMOVED));
    QCOMPARE(Nuvik_MakeDevRecordByIpAddr(&rec, newAddr, 0, 5000), KESTO_ERR_HOST_UNREACHABLE);
    Nuvik_EthConfigFree(cfg);
    Nuvik_EthSvcBrowseStop(ctx);
}

// What the interface settings dialog does: one write of a new name and address, after a
// write with a wrong password that must change nothing.
void TestKestoApiNetwork::nameAndAddressInOneWrite()
{
    Module usb;
    QCOMPARE(usb.open("N1"), 0);
    NuvikBrowseContext ctx = nullptr;
    QCOMPARE(Nuvik_EthSvcBrowseStart(&ctx, 0), 0);
    Nuvik_EthSvcRecordFree(nextEvent(ctx).svc);
    Nuvik_EthSvcRecordFree(nextEvent(ctx).svc);
    NuvikEthConfig cfg = nullptr;
    QCOMPARE(Nuvik_EthConfigCreate(&cfg), 0);
    QCOMPARE(Nuvik_EthConfigRead(usb.hnd(), cfg), 0);
    QCOMPARE(Nuvik_EthConfigSetIPv4Addr(cfg, newAddr), 0);
    QCOMPARE(Nuvik_EthConfigSetInstanceName(cfg, "lab-bench"), 0);

    QCOMPARE(Nuvik_EthConfigWrite(usb.hnd(), cfg, "wrong"), KESTO_ERR_INVALID_PASSWORD);
    KestoDevRecord rec;
    QCOMPARE(Nuvik_MakeDevRecordByIpAddr(&rec, n1Addr, 0, 5000), 0);
    QCOMPARE(Nuvik_MakeDevRecordByIpAddr(&rec, newAddr, 0, 5000), KESTO_ERR_HOST_UNREACHABLE);
    // The rejected write must be invisible to browsers too. The wait is short because the expected
    // result is silence, which always costs the full time-out.
    QCOMPARE(nextEvent(ctx, 100).kind, unsigned(NUVIK_SVC_EVENT_NONE));

    // The same config is written again: a rejected write keeps the values set in it, so a user can
    // correct the password without entering the rest again.
    QCOMPARE(Nuvik_EthConfigWrite(usb.hnd(), cfg, "secret"), 0);
    // With a new name in the same write the change of address gets no CHANGED event ahead of this
    // pair. The ADDED record resolves to the new address straight away.
    Event removed = nextEvent(ctx), added = nextEvent(ctx);
    QCOMPARE(removed.kind, unsigned(NUVIK_SVC_EVENT_REMOVED));
    QCOMPARE(removed.instance, QString("bench-n1"));
    QCOMPARE(added.kind, unsigned(NUVIK_SVC_EVENT_ADDED));
    QCOMPARE(added.instance, QString("lab-bench"));
    uint32_t addr = 0;
    QCOMPARE(Nuvik_EthSvcRecordResolveIPv4Addr(added.svc, &addr, 5000), 0);
    QCOMPARE(addr, newAddr);
    QCOMPARE(Nuvik_MakeDevRecordByIpAddr(&rec, n1Addr, 0, 5000), KESTO_ERR_HOST_UNREACHABLE);
    QCOMPARE(Nuvik_MakeDevRecordByIpAddr(&rec, newAddr, 0, 5000), 0);
    QCOMPARE(QByteArray(rec.serial), QByteArray("N1"));
    Nuvik_EthSvcRecordFree(removed.svc);
    Nuvik_EthSvcRecordFree(added.svc);
    Nuvik_EthSvcBrowseStop(ctx);

    // A browser started afterwards, as on a refresh, knows only the new name.
    QCOMPARE(Nuvik_EthSvcBrowseStart(&ctx, 0), 0);
    QStringList names;
    // The list counts as complete once 100 ms pass without an event, so the loop ends on the first
    // NONE.
    for (Event e = nextEvent(ctx, 100); e.kind != NUVIK_SVC_EVENT_NONE; e = nextEvent(ctx, 100)) {
        names << e.instance;
        Nuvik_EthSvcRecordFree(e.svc);
    }
    names.sort();
    QCOMPARE(names, QStringList({"bench-n2", "lab-bench"}));
    Nuvik_EthSvcBrowseStop(ctx);
    Nuvik_EthConfigFree(cfg);
}

void TestKestoApiNetwork::settingsValidation()
{
    NuvikEthConfig cfg = nullptr;
    // No module is opened in this test: the setters check their values themselves, before any
    // write.
    QCOMPARE(Nuvik_EthConfigCreate(&cfg), 0);
    QCOMPARE(Nuvik_EthConfigSetInstanceName(cfg, "with.dot"), KESTO_ERR_ETH_CONFIG);
    QCOMPARE(Nuvik_EthConfigSetInstanceName(cfg, ""), KESTO_ERR_ETH_CONFIG);
    // 63 bytes is the longest name accepted and 64 is refused. The temporary array lives until the
    // end of the full expression, so its pointer stays valid during the call.
    QCOMPARE(Nuvik_EthConfigSetInstanceName(cfg, QByteArray(63, 'a').constData()), 0);
    QCOMPARE(Nuvik_EthConfigSetInstanceName(cfg, QByteArray(64, 'a').constData()), KESTO_ERR_ETH_CONFIG);
    // The limit counts UTF-8 bytes, not characters: U+0416 takes two bytes, so 32 of them make 64,
    // one too many.
    QCOMPARE(Nuvik_EthConfigSetInstanceName(cfg, QString(32, QChar(0x0416)).toUtf8().constData()),
             KESTO_ERR_ETH_CONFIG);
    QCOMPARE(Nuvik_EthConfigSetInstanceName(cfg, nullptr), KESTO_ERR_INVALID_PARAMETER);
    QCOMPARE(Nuvik_EthConfigSetIPv4Mask(cfg, 0xff00ff00), KESTO_ERR_ETH_CONFIG);
    QCOMPARE(Nuvik_EthConfigSetIPv4Mask(cfg, 0xfffffff0), 0);
    QCOMPARE(Nuvik_EthConfigSetNewPassword(cfg, QByteArray(32, 'p').constData()), KESTO_ERR_ETH_CONFIG);
    QCOMPARE(Nuvik_EthConfigSetUserMac(cfg, nullptr), KESTO_ERR_INVALID_PARAMETER);
    QCOMPARE(Nuvik_EthConfigGetInstanceName(cfg, nullptr, 64), KESTO_ERR_INVALID_PARAMETER);
    QCOMPARE(Nuvik_EthConfigCreate(nullptr), KESTO_ERR_INVALID_PARAMETER);
    QCOMPARE(Nuvik_EthConfigFree(cfg), 0);
}

void TestKestoApiNetwork::bootloader()
{
    Module m, p;
    QCOMPARE(m.open("N1"), 0);
    QCOMPARE(p.open("P1"), 0);
    QCOMPARE(Nuvik_SwitchToBootloader(p.hnd()), KESTO_ERR_NOT_SUPPORTED);
    QCOMPARE(Nuvik_SwitchToBootloader(m.hnd()), 0);
    // Asked through the simulator, because the module API no longer reaches the module in this
    // state.
    QCOMPARE(KestoSim_InBootloader("N1"), 1);
    // Closed to the API: no call, no listing, no address.
    QCOMPARE(Kesto_IsRunning(m.hnd()), KESTO_ERR_BOOTLOADER_MODE);
    QCOMPARE(countUsb(), 0);
    KestoDevRecord rec;
    QCOMPARE(Nuvik_MakeDevRecordByIpAddr(&rec, n1Addr, 0, 5000), KESTO_ERR_HOST_UNREACHABLE);
    // Ends the bootloader state from outside, ahead of the module's own return, which is tested
    // further down.
    QCOMPARE(KestoSim_RestartModule("N1"), 0);
    QCOMPARE(countUsb(), 1);
    // The handle dates from before the restart, so it is closed and opened anew before the second
    // switch.
    QCOMPARE(Kesto_Close(m.hnd()), 0);
    QCOMPARE(m.open("N1"), 0);
    // Without anyone restarting it, the module comes back on its own.
    QCOMPARE(Nuvik_SwitchToBootloader(m.hnd()), 0);
    // Must run before the module returns by itself, which is soon, as networkWorld() sets
    // bootloader_sec to 0.2 for N1.
    QCOMPARE(countUsb(), 0);
    // Polls until the module is listed again. The limit of 3000 ms is far above the 0.2 set for
    // N1, so a slow host does not fail the test.
    QTRY_COMPARE_WITH_TIMEOUT(countUsb(), 1, 3000);
    QCOMPARE(KestoSim_InBootloader("N1"), 0);
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestKestoApiNetwork)
#include "tst_kestoapinetwork.moc"
