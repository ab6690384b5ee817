/*
 * Drives DeviceNetworkBrowser with a scripted worker instead of real network discovery, and checks
 * its record list, signals, error report and thread life cycle. A test fills the script while the
 * browser is stopped, calls start(), and waits on atomics that run() sets in the worker. Record
 * events reach the test thread through its event loop, so that loop has to spin before events are
 * counted. A started browser is ended by stopRequest() and then stopWiat(), except where the
 * worker must end by itself after an error.
 */
#include "core/log.h"
#include "device/devicenetworkbrowser.h"

#include <QDir>
#include <QLocale>
#include <QThread>
#include <QVector>
#include <QtTest>

#include <atomic>

using namespace Tavrix;

namespace {

// Two records count as the same service when their instance names match; the serial is not
// compared. So ("a", "1") and ("a", "2") are one service with changed details, which lets a test
// tell a replaced record from the original.
class Record : public DeviceSvcRecord
{
public:
    Record(const QString &instance, const QString &serial) : m_instance(instance), m_serial(serial) {}
    QString instanceName() const override { return m_instance; }
    QString deviceName() const override { return QStringLiteral("Testo"); }
    QString deviceSerial() const override { return m_serial; }
    QHostAddress hostAddress() const override { return QHostAddress(); }
    bool isEqual(DeviceSvcRecord *other) const override
    {
        auto *rec = dynamic_cast<Record *>(other);
        return rec && rec->m_instance == m_instance;
    }

private:
    const QString m_instance;
    const QString m_serial;
};

QSharedPointer<DeviceSvcRecord> rec(const QString &instance, const QString &serial = QString())
{
    return QSharedPointer<DeviceSvcRecord>(new Record(instance, serial));
}

// Plays a fixed script of record operations, then browses until stopped, or
// fails at once when told to.
class ScriptBrowser : public DeviceNetworkBrowser
{
    Q_OBJECT

public:
    enum Op { Add, Change, Remove };
    struct Step
    {
        Op op;
        QSharedPointer<DeviceSvcRecord> rec;
    };

    // The worker must be joined here: run() uses the script and the atomics of this class, and
    // they are gone once the base destructor runs.
    ~ScriptBrowser() override
    {
        stopRequest();
        stopWiat();
    }

    QVector<Step> script; // set while stopped
    bool fail = false;
    // Counts entries into run(), not calls to start(): a start that is stopped early enough may
    // never get that far.
    std::atomic<int> runs{0};
    // Stays set after a run, so a test that restarts the browser clears it first, or its wait
    // would end at once.
    std::atomic<bool> scriptDone{false};

protected:
    // Plays the whole script without looking at stopRequested(), so a run that begins performs the
    // same operations even when a stop is already pending. startStopCycles() bases its event count
    // on this.
    void run() override
    {
        ++runs;
        for (const Step &s : qAsConst(script)) {
            if (s.op == Add)
                addRecord(s.rec);
            else if (s.op == Change)
                changeRecord(s.rec);
            else
                removeRecord(s.rec);
        }
        scriptDone = true;
        if (fail) {
            setError(Error(-5, QStringLiteral("lost")), QStringLiteral("Browse failed"));
            return;
        }
        while (!stopRequested())
            QThread::usleep(200);
    }
};

struct Seen
{
    QSharedPointer<DeviceSvcRecord> rec;
    DeviceNetworkBrowser::Event event;
    bool inMainThread;
};

// Linux shows one directory per thread of the process here. Without that path the list is empty
// and the result is 0.
int threadCount()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

} // namespace

class TstDeviceNetBrowser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        m_threadsAtStart = threadCount();
    }
    void neverStarted();
    void recordEvents();
    void recordsSurviveRestart();
    void failureEndsBrowsing();
    void stopBeforeWorkerBegins();
    void startWhileRunningIsIgnored();
    void startStopCycles();

private:
    // Taken before any browser ran: a worker of an earlier test may still be
    // vanishing when a later test starts.
    int m_threadsAtStart = 0;
};

void TstDeviceNetBrowser::neverStarted()
{
    ScriptBrowser b;
    QVERIFY(b.stopWiat(0));
    b.stopRequest();
    QVERIFY(b.stopWiat());
    QVERIFY(!b.isRunning());
    QCOMPARE(b.runs.load(), 0);
}

void TstDeviceNetBrowser::recordEvents()
{
    ScriptBrowser b;
    const auto a = rec(QStringLiteral("a"), QStringLiteral("1"));
    const auto a2 = rec(QStringLiteral("a"), QStringLiteral("2"));
    const auto bRec = rec(QStringLiteral("b"));
    const auto bGone = rec(QStringLiteral("b"), QStringLiteral("gone"));
    // Six steps but only four events: changing or removing "unknown" matches no stored record and
    // must stay silent.
    b.script = {{ScriptBrowser::Add, a},
                {ScriptBrowser::Add, bRec},
                {ScriptBrowser::Change, a2},
                {ScriptBrowser::Change, rec(QStringLiteral("unknown"))},
                {ScriptBrowser::Remove, rec(QStringLiteral("unknown"))},
                {ScriptBrowser::Remove, bGone}};

    QVector<Seen> seen;
    // Lives in the test thread, so events emitted by the worker are queued to that thread. Being
    // declared after seen, it is destroyed first and takes the connection with it.
    QObject receiver;
    connect(&b, &DeviceNetworkBrowser::stateChanged, &receiver,
            [&](QSharedPointer<DeviceSvcRecord> r, DeviceNetworkBrowser::Event e) {
                seen.append({r, e, QThread::currentThread() == QCoreApplication::instance()->thread()});
            });
    b.start();
    QTRY_VERIFY(b.scriptDone.load());
    QTRY_COMPARE(seen.size(), 4);
    QVERIFY(b.isRunning());
    b.stopRequest();
    QVERIFY(b.stopWiat(5000));
    QVERIFY(!b.isRunning());
    // Delivers anything still queued when the worker ended, so a surplus fifth event would show in
    // the next count.
    QCoreApplication::processEvents();
    QCOMPARE(seen.size(), 4);

    QCOMPARE(seen[0].event, DeviceNetworkBrowser::EventAdded);
    QCOMPARE(seen[0].rec, a);
    QCOMPARE(seen[1].event, DeviceNetworkBrowser::EventAdded);
    QCOMPARE(seen[2].event, DeviceNetworkBrowser::EventChanged);
    QCOMPARE(seen[2].rec, a2);
    QCOMPARE(seen[3].event, DeviceNetworkBrowser::EventRemoved);
    QCOMPARE(seen[3].rec, bGone); // the record passed in, not the stored one
    for (const Seen &s : seen)
        QVERIFY(s.inMainThread);
    QCOMPARE(b.records(), QList<QSharedPointer<DeviceSvcRecord>>{a2});
}

void TstDeviceNetBrowser::recordsSurviveRestart()
{
    ScriptBrowser b;
    const auto a = rec(QStringLiteral("a"));
    b.script = {{ScriptBrowser::Add, a}};
    for (int i = 0; i < 2; ++i) {
        b.scriptDone = false;
        b.start();
        QTRY_VERIFY(b.scriptDone.load());
        b.stopRequest();
        QVERIFY(b.stopWiat());
    }
    QCOMPARE(b.runs.load(), 2);
    // A restart keeps the old records and adding does not look for duplicates, so one record added
    // in two runs is listed twice.
    QCOMPARE(b.records(), (QList<QSharedPointer<DeviceSvcRecord>>{a, a}));
}

void TstDeviceNetBrowser::failureEndsBrowsing()
{
    ScriptBrowser b;
    b.fail = true;
    QList<QPair<Error, QString>> errors;
    connect(&b, &DeviceNetworkBrowser::error, this, [&](Error err, QString msg) { errors.append({err, msg}); });
    QList<QSharedPointer<LogMessage>> log;
    // The direct connection runs the lambda in whichever thread logs, without an event loop. The
    // list is therefore read only after the worker has ended.
    QMetaObject::Connection logConn = connect(
        Log::instance(), &Log::message, this, [&](QSharedPointer<LogMessage> m) { log.append(m); },
        Qt::DirectConnection);

    b.start();
    QTRY_COMPARE(errors.size(), 1);
    QCOMPARE(errors[0].first, Error(-5, QString()));
    QCOMPARE(errors[0].second, QStringLiteral("Browse failed"));
    QVERIFY2(b.stopWiat(5000), "the worker ends by itself after a failure");
    disconnect(logConn);
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0]->level().number(), LogLevel::LevelError);
    QCOMPARE(log[0]->msg(), QStringLiteral("Browse failed"));
    QCOMPARE(log[0]->err().code(), -5);

    b.fail = false;
    b.start();
    QTRY_COMPARE(b.runs.load(), 2);
    b.stopRequest();
    QVERIFY(b.stopWiat());
}

void TstDeviceNetBrowser::stopBeforeWorkerBegins()
{
    // A stop that reaches the worker before its start call must leave the
    // browser able to start again.
    ScriptBrowser b;
    for (int i = 0; i < 50; ++i) {
        b.start();
        b.stopRequest();
        QVERIFY(b.stopWiat());
    }
    // Some of the 50 rounds may have been stopped before run() began, so the count so far is a
    // baseline and not a fixed 50.
    const int before = b.runs.load();
    b.start();
    QTRY_COMPARE(b.runs.load(), before + 1);
    QVERIFY(b.isRunning());
    b.stopRequest();
    QVERIFY(b.stopWiat());
}

void TstDeviceNetBrowser::startWhileRunningIsIgnored()
{
    ScriptBrowser b;
    b.start();
    QTRY_COMPARE(b.runs.load(), 1);
    b.start();
    QTest::qWait(20);
    QCOMPARE(b.runs.load(), 1);
    // Waiting alone does not ask the worker to stop, so this has to time out and return false.
    QVERIFY(!b.stopWiat(10));
    QVERIFY(b.isRunning());
    b.stopRequest();
    QVERIFY(b.stopWiat());
}

void TstDeviceNetBrowser::startStopCycles()
{
    ScriptBrowser b;
    const auto a = rec(QStringLiteral("a"));
    b.script = {{ScriptBrowser::Add, a}, {ScriptBrowser::Remove, a}};
    int events = 0;
    connect(&b, &DeviceNetworkBrowser::stateChanged, this, [&] { ++events; });
    for (int i = 0; i < 1000; ++i) {
        b.start();
        if (i % 3 == 0)
            QCoreApplication::processEvents();
        b.stopRequest();
        QVERIFY(b.stopWiat());
        QVERIFY(!b.isRunning());
    }
    QCoreApplication::processEvents();
    // Each run that began gives one added and one removed event, for example 2000 events for 1000
    // runs; rounds stopped too early add to neither side.
    QCOMPARE(events, 2 * b.runs.load());
    QVERIFY(b.records().isEmpty());
    // A joined worker's system thread may take a moment to vanish.
    QTRY_COMPARE(threadCount(), m_threadsAtStart);
}

QTEST_GUILESS_MAIN(TstDeviceNetBrowser)
#include "tst_device_netbrowser.moc"
