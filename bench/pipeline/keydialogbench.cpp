/*
 * Measures how long the GUI takes from a due Ctrl+O press to the first paint of the modal settings
 * dialog, first idle and then with blocks streaming in. A timer posts each press, the shortcut
 * opens the dialog in a nested event loop, and an application-wide event filter stamps the first
 * paint and closes the dialog so that the next press can start. Due times and paint times come
 * from one shared clock, so they can be subtracted directly. The sample count and the CPU baseline
 * are taken only after the run has settled.
 */
#include "keydialogbench.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "acquisition/adcblockreceiveplugin.h"
#include "acquisition/datablock.h"
#include "acquisition/inreceivelauncher.h"
#include "device/device.h"
#include "shell/settingsdialog.h"

using namespace TavrixStudio;

namespace {

double processCpuSeconds()
{
    // RUSAGE_SELF sums user and system time over all threads of the process, so a difference
    // divided by wall time may exceed 1: 30 CPU seconds in 10 s is 3.00 cores.
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
}

void printLoad(const char *when)
{
    // The -1 values are what gets printed where /proc/loadavg cannot be opened.
    double load[3] = {-1, -1, -1};
    if (FILE *f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3)
            load[0] = -1;
        std::fclose(f);
    }
    std::printf("load average %s: %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
}

// Notes the first paint of a dialog and closes it again.
class DialogPaintProbe : public QObject
{
public:
    // Keeps a reference to the clock, so the clock must outlive the probe.
    explicit DialogPaintProbe(const QElapsedTimer &clock) : m_clock(clock) {}

    void arm() { m_paintedNs = -1; }
    qint64 paintedNs() const { return m_paintedNs; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only the first dialog paint after arm() counts; a negative m_paintedNs means none has
        // been seen yet.
        if (event->type() == QEvent::Paint && m_paintedNs < 0) {
            if (auto *dialog = qobject_cast<QDialog *>(watched)) {
                m_paintedNs = m_clock.nsecsElapsed();
                // The filter runs before the dialog handles its paint event. Posting reject()
                // through a zero timer lets that paint finish first, then ends the dialog's
                // exec().
                QTimer::singleShot(0, dialog, &QDialog::reject);
            }
        }
        return false;
    }

private:
    const QElapsedTimer &m_clock;
    qint64 m_paintedNs = -1;
};

struct Figures
{
    double median = 0;
    double p99 = 0;
    double max = 0;
    int count = 0;
    int missed = 0;
};

// Takes the times by value because it sorts them. Without any times, median, p99 and max stay 0.
Figures figures(std::vector<double> ms, int missed)
{
    Figures f;
    f.missed = missed;
    f.count = int(ms.size());
    if (ms.empty())
        return f;
    std::sort(ms.begin(), ms.end());
    // With an even count this is the upper of the two middle values: of 4 times, index 2.
    f.median = ms[ms.size() / 2];
    // Rounds to the nearest rank: 100 times give 98.51, so index 98, while 10 times give 9.41, so
    // index 9, which is the maximum.
    f.p99 = ms[std::size_t(0.99 * double(ms.size() - 1) + 0.5)];
    f.max = ms.back();
    return f;
}

} // namespace

int keyDialogBench(QWidget &window, AdcBlockReceivePlugin *blocks, InReceiveLauncher *launcher,
                   const std::function<void()> &startRun, const std::function<void()> &stopRun, double seconds,
                   double nominalSps)
{
    QElapsedTimer clock;
    clock.start();
    DialogPaintProbe probe(clock);
    qApp->installEventFilter(&probe);

    bool closed = false;
    QAction open(&window);
    open.setShortcut(QKeySequence(Qt::CTRL + Qt::Key_O));
    window.addAction(&open);
    QObject::connect(&open, &QAction::triggered, [&] {
        SettingsDialog dialog(&window);
        // exec() blocks here in its own event loop until the probe rejects the dialog; only then
        // is closed set, so a new press never meets a dialog that is still closing.
        dialog.exec();
        closed = true;
    });

    quint64 samples = 0;
    // Unlike samples, this is not reset before the loaded phase, so an error during the idle
    // presses or the settling counts too.
    int errors = 0;
    QObject::connect(blocks, &AdcBlockReceivePlugin::receiveBlock, [&](const DataBlockList &list) {
        for (const auto &b : list)
            samples += quint64(b->values.size());
    });
    QObject::connect(launcher, &InReceiveLauncher::deviceError,
                     [&](QSharedPointer<Tavrix::Device>, Tavrix::Error err, QString, QString msg) {
                         ++errors;
                         std::fprintf(stderr, "device error: %s (%d): %s\n", qPrintable(msg), err.code(),
                                      qPrintable(err.msg()));
                     });

    // Presses at random moments 100-300 ms apart, each once the last dialog
    // closed. A press is due when its timer is: a busy GUI thread delays the
    // timer as it would delay a key event from the window system.
    std::mt19937 random(11);
    auto presses = [&](double phaseSeconds, int *missed) {
        std::vector<double> ms;
        *missed = 0;
        // The end is checked only before a press, so the last one may run past it. This is why the
        // caller measures the elapsed time instead of using seconds.
        const qint64 end = clock.nsecsElapsed() + qint64(phaseSeconds * 1e9);
        while (clock.nsecsElapsed() < end) {
            // The shortcut needs its window to be active, and the dialog just closed had taken
            // that role.
            QApplication::setActiveWindow(&window);
            // Gives 100 to 299 ms. The fixed seed makes the sequence of delays repeatable between
            // runs.
            const int delay = 100 + int(random() % 200);
            const qint64 due = clock.nsecsElapsed() + qint64(delay) * 1000000;
            closed = false;
            probe.arm();
            QTimer::singleShot(delay, Qt::PreciseTimer, &window, [&window] {
                // The focus widget is looked up when the timer fires, as focus may have moved
                // since the press was scheduled.
                QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
                // postEvent() takes ownership of the event, so it must be allocated on the heap.
                QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_O, Qt::ControlModifier));
                QCoreApplication::postEvent(target,
                                            new QKeyEvent(QEvent::KeyRelease, Qt::Key_O, Qt::ControlModifier));
            });
            QEventLoop loop;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
                // Gives up 5 s after the due time, so a press that opens nothing cannot hang the
                // benchmark.
                if (closed || clock.nsecsElapsed() > due + 5000000000LL)
                    loop.quit();
            });
            poll.start(5);
            loop.exec();
            if (probe.paintedNs() < 0)
                ++*missed;
            else
                ms.push_back(double(probe.paintedNs() - due) * 1e-6);
        }
        return ms;
    };

    printLoad("before the idle presses");
    int idleMissed = 0;
    const Figures idle = figures(presses(seconds, &idleMissed), idleMissed);

    startRun();
    {
        // Let the run settle: receivers, worker pool and charts at work.
        QEventLoop settle;
        // The wait has to run an event loop: a plain sleep would block the GUI thread that the run
        // needs.
        QTimer::singleShot(2000, &settle, &QEventLoop::quit);
        settle.exec();
    }
    printLoad("before the presses under load");
    // Drops the samples of the settling time, so that the count covers the same span as elapsed.
    samples = 0;
    const double cpu0 = processCpuSeconds();
    const qint64 t0 = clock.nsecsElapsed();
    int busyMissed = 0;
    const Figures busy = figures(presses(seconds, &busyMissed), busyMissed);
    const double elapsed = double(clock.nsecsElapsed() - t0) * 1e-9;
    // Read before stopRun(), which keeps the cost of ending the run out of the CPU figure.
    const double cpu = processCpuSeconds() - cpu0;
    stopRun();
    qApp->removeEventFilter(&probe);

    std::printf("key press to dialog painted, ms: idle median %.1f p99 %.1f max %.1f (%d presses, %d missed)\n",
                idle.median, idle.p99, idle.max, idle.count, idle.missed);
    std::printf("with blocks flowing:          median %.1f p99 %.1f max %.1f (%d presses, %d missed)\n",
                busy.median, busy.p99, busy.max, busy.count, busy.missed);
    // An idle p99 of 20 ms and a loaded one of 25 ms print as 1.25x. A ratio of 0.00x means there
    // was no idle time to divide by. The goal is only printed and does not affect the return
    // value.
    std::printf("ratio to idle: median %.2fx, p99 %.2fx (goal: p99 <= 1.3x)\n",
                idle.median > 0 ? busy.median / idle.median : 0.0, idle.p99 > 0 ? busy.p99 / idle.p99 : 0.0);
    std::printf("blocks shown at %.2f MS/s (nominal %.2f MS/s); CPU %.2f cores; device errors %d; "
                "blocks dropped by the full block queue %llu\n",
                double(samples) / elapsed / 1e6, nominalSps / 1e6, cpu / elapsed, errors,
                static_cast<unsigned long long>(blocks->droppedBlocks()));
    printLoad("at the end");
    return idle.missed == 0 && busy.missed == 0 && errors == 0 ? 0 : 1;
}
