// Streamed output in real time, as a run drives it: a Nuvik module generates two
// DAC sines at 1 MS/s each and eight digital lines (3 M output words per second)
// through the streamed mode and its stream thread.
//
//   bench_outputstream [seconds]      (default 60)
//
// Reported: the CPU time of the stream thread over the wall time (goal: below 5 %
// of one core), the whole process for comparison, and the buffer underflows the
// module reported (goal: none). Build in Release and run by hand.

#include "kesto/kestoconfig.h"
#include "kesto/nuvik.h"
#include "output/dacsignalsin.h"
#include "output/devoutsyncstatustracker.h"
#include "output/digsignalpulse.h"

#include <kestosim.h>
#include <nuvikapi.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

using namespace Tavrix;

namespace {

const char *const World = R"(
[world]
speed = 1

[module Nuvik]
serial = B100
ch31 = dac ch=1
ch32 = dac ch=2
)";

double processCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// QThread names its threads after the class: the stream thread's comm is its first 15 characters.
QString findStreamThread()
{
    const QByteArray name = QByteArray("Tavrix::DevOutSyncStreamThread").left(15);
    for (const QString &tid : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm("/proc/self/task/" + tid + "/comm");
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            return "/proc/self/task/" + tid + "/stat";
    }
    return QString();
}

// utime + stime of one thread, in seconds.
double threadCpuSeconds(const QString &statPath)
{
    QFile stat(statPath);
    if (!stat.open(QIODevice::ReadOnly))
        return -1.0;
    const QByteArray text = stat.readAll();
    // Fields after the parenthesised name: state is field 3, utime 14, stime 15.
    const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (f.size() < 13)
        return -1.0;
    return (f.at(11).toDouble() + f.at(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    if (KestoSim_LoadWorld(World) != 0) {
        std::fprintf(stderr, "world: %s\n", KestoSim_LastError());
        return 1;
    }
    KestoDevRecord rec;
    std::memset(&rec, 0, sizeof(rec));
    if (Nuvik_UsbGetDevRecordsList(&rec, 1, 0, nullptr) != 1) {
        std::fprintf(stderr, "no module\n");
        return 1;
    }
    Nuvik dev(rec);
    Error err = dev.open();
    std::unique_ptr<DeviceConfig> cfg(dev.config()->clone());
    auto *kc = static_cast<kestoConfig *>(cfg.get());
    kc->setOutFreqRequested(1e6);
    kc->outSyncSetRamMode(OutSyncRamModeStream);
    kc->outSyncDacChEnable(0, true);
    kc->outSyncDacSetSignal(0, QSharedPointer<DacSignalSin>::create(2.0, 0.0, 1000.0, 0.0, false));
    kc->outSyncDacChEnable(1, true);
    kc->outSyncDacSetSignal(1, QSharedPointer<DacSignalSin>::create(1.0, 0.5, 1234.5, 1.0, false));
    for (int line = 0; line < 8; ++line) {
        kc->outSyncDigChEnable(line, true);
        kc->outSyncDigSetSignal(
            line, QSharedPointer<DigSignalPulse>::create(100.0 * (line + 1) + 7.0, 0.1 * (line + 1)));
    }
    if (err.isSuccess())
        err = dev.configure(kc);
    if (!err.isSuccess() || dev.devspecConfig()->outSyncGenFreq() != 1e6) {
        std::fprintf(stderr, "set-up: %s\n", qPrintable(err.msg()));
        return 1;
    }

    int underflows = 0;
    QList<Error> errors;
    QObject::connect(dev.outSyncStatusTracker(), &DevOutSyncStatusTracker::underflowOccured,
                     [&] { ++underflows; });
    QObject::connect(dev.outSyncStatusTracker(), &DevOutSyncStatusTracker::errorOccured,
                     [&](Error e) { errors << e; });

    QElapsedTimer wall;
    wall.start();
    const double cpu0 = processCpuSeconds();
    err = dev.outSyncGenStart();
    if (!err.isSuccess()) {
        std::fprintf(stderr, "start: %s\n", qPrintable(err.msg()));
        return 1;
    }
    // The thread names itself once it runs.
    QString stat;
    for (int i = 0; i < 100 && stat.isEmpty(); ++i) {
        QThread::msleep(10);
        stat = findStreamThread();
    }
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    // Everything the thread did since it was started.
    const double threadCpu = threadCpuSeconds(stat);
    const double cpu = processCpuSeconds() - cpu0;
    const double elapsed = double(wall.nsecsElapsed()) * 1e-9;

    QElapsedTimer stopTimer;
    stopTimer.start();
    dev.outSyncGenStopRequest(30000);
    err = dev.outSyncGenStop();
    const qint64 stopMs = stopTimer.elapsed();
    QCoreApplication::processEvents();

    std::printf("streamed output: 2 DAC sines at 1 MS/s + 8 digital lines, %.1f s in real time\n", elapsed);
    if (!stat.isEmpty())
        std::printf("stream thread CPU: %.2f s = %.2f %% of one core (goal < 5 %%)\n", threadCpu,
                    threadCpu / elapsed * 100.0);
    else
        std::printf("stream thread CPU: not found\n");
    std::printf("process CPU: %.2f s = %.2f %% of one core (including the simulated module)\n", cpu,
                cpu / elapsed * 100.0);
    std::printf("underflows reported: %d (goal 0); errors: %d; stop took %lld ms (%s)\n", underflows,
                int(errors.size()), stopMs, qPrintable(err.msg()));
    return errors.isEmpty() && err.isSuccess() ? 0 : 1;
}
