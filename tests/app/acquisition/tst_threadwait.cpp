/*
 * Checks ThreadWait first as a parser and then on a live thread. The parser cases run from a data
 * table of stat lines built with a known state and core. The live case pins a spinning thread and
 * the calling thread to chosen cores and samples waitsForCaller() while they are apart, while they
 * share a core and after the thread has gone to sleep. Those samples are kept in locals and
 * asserted after the thread has been joined and the caller's affinity restored.
 */
#include <QtTest>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "acquisition/threadwait.h"

using namespace TavrixStudio;

namespace {

// A stat line with the given command name, state and core; the other
// fields are numbers that differ from every core asked for.
QByteArray statLine(const QByteArray &name, char state, int core, int fields = 52)
{
    // The number, the name and the state are fields 1 to 3, so the loop goes on from field 4.
    QByteArray line = "4242 (" + name + ") " + state;
    // Each filler is 1000 plus its field number: a parser one field off would report core 1038 or
    // 1040 instead of the one asked for.
    for (int field = 4; field <= fields; ++field)
        line += ' ' + QByteArray::number(field == 39 ? core : 1000 + field);
    return line + '\n';
}

// Pins the calling thread to one core.
bool pinTo(int core)
{
    // The set starts with undefined contents, so it is cleared before the one core is added.
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    return pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0;
}

} // namespace

class TestThreadWait : public QObject
{
    Q_OBJECT
private slots:
    void parseStat_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<char>("state");
        QTest::addColumn<int>("core");
        QTest::newRow("running") << statLine("TavrixStudio", 'R', 1) << true << 'R' << 1;
        QTest::newRow("asleep on core 0") << statLine("bench", 'S', 0) << true << 'S' << 0;
        // The name must end at the last closing parenthesis. Ending it at the first one shifts the
        // fields by three, and field 39 would then read 1036 instead of 3.
        QTest::newRow("name with spaces and parentheses")
            << statLine("a) R 7 (b", 'R', 3) << true << 'R' << 3;
        // With 38 fields the line stops just before the core, which is field 39.
        QTest::newRow("cut short before the core") << statLine("bench", 'R', 1, 38) << false << char(0) << -1;
        QTest::newRow("no end of the name") << QByteArray("4242 (bench R 1 2 3") << false << char(0) << -1;
        QTest::newRow("empty") << QByteArray() << false << char(0) << -1;
    }

    void parseStat()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, parsed);
        char gotState = 0;
        int gotCore = -1;
        QCOMPARE(ThreadWait::parseStat(text.constData(), text.size(), &gotState, &gotCore), parsed);
        // For rejected text only the return value counts; the state and core in those rows are
        // placeholders.
        if (parsed) {
            QFETCH(char, state);
            QFETCH(int, core);
            QCOMPARE(gotState, state);
            QCOMPARE(gotCore, core);
        }
    }

    // A watched thread spinning on the caller's core waits for it; running on
    // another core, or asleep, it does not; it never waits for itself.
    void waitsOnlyWhenRunnableOnCallersCore()
    {
        cpu_set_t allowed;
        // The mask supplies the cores that may be used and is also what finish() restores at the
        // end.
        QVERIFY(sched_getaffinity(0, sizeof allowed, &allowed) == 0);
        QVector<int> cores;
        for (int c = 0; c < CPU_SETSIZE; ++c) {
            if (CPU_ISSET(c, &allowed))
                cores.append(c);
        }
        QVERIFY(!cores.isEmpty());

        std::shared_ptr<const ThreadWait> wait;
        std::atomic_bool ready{false};
        std::atomic_bool spin{true};
        // Stays -1 when the thread got no ThreadWait to ask.
        std::atomic_int waitsForItself{-1};
        std::mutex mutex;
        std::condition_variable wake;
        bool quit = false;
        std::thread watched([&] {
            pinTo(cores.first());
            // Written before ready is set and read by the caller after it has seen ready, so the
            // plain pointer needs no lock.
            wait = ThreadWait::forCurrentThread();
            if (wait)
                waitsForItself = wait->waitsForCaller() ? 1 : 0;
            ready = true;
            // An empty loop keeps the thread runnable; a sleep here would spoil both the sharing
            // and the running checks.
            while (spin)
                ;
            std::unique_lock<std::mutex> lock(mutex);
            // The predicate covers a quit that was set before the wait began.
            wake.wait(lock, [&] { return quit; });
        });
        const auto finish = [&] {
            // Both the loop and the wait must be released before the join, or it would never
            // return. The thread uses the locals by reference, so it has to end before they do.
            spin = false;
            {
                std::lock_guard<std::mutex> lock(mutex);
                quit = true;
            }
            wake.notify_all();
            watched.join();
            sched_setaffinity(0, sizeof allowed, &allowed);
        };
        const auto until = [](const std::function<bool()> &condition) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!condition()) {
                if (std::chrono::steady_clock::now() > end)
                    return false;
                // The sleep also gives up a shared core, so that the watched thread can spin or
                // reach its wait there.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return true;
        };

        QVERIFY(until([&] { return ready.load(); }));
        QVERIFY(wait);
        const bool itself = waitsForItself == 1;
        bool elsewhere = false;
        // With a single allowed core there is no elsewhere, and the check passes without a sample.
        if (cores.size() > 1) {
            pinTo(cores.last());
            // Spinning on its own core, it runs.
            for (int i = 0; i < 20 && !elsewhere; ++i)
                elsewhere = wait->waitsForCaller();
        }
        pinTo(cores.first());
        const bool sharing = until([&] { return wait->waitsForCaller(); });
        // Out of its loop, the thread blocks on the condition variable until finish() sets quit.
        spin = false;
        const bool asleep = until([&] { return !wait->waitsForCaller(); });
        finish();
        QVERIFY2(!itself, "the watched thread waits for itself");
        QVERIFY2(!elsewhere, "a thread running on another core waits for the caller");
        QVERIFY2(sharing, "a thread spinning on the caller's core never waited for it");
        QVERIFY2(asleep, "a sleeping thread still waits for the caller");
    }
};

QTEST_GUILESS_MAIN(TestThreadWait)
#include "tst_threadwait.moc"
