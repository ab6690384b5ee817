// Peak memory while the largest cycle a Pevor board accepts is loaded: one DAC
// sine whose cycle is 157 286 400 points (the board's whole cycle memory), fitted,
// generated, converted and sent in pieces by the cyclic mode.
//
//   bench_outputcycle
//
// Reported: the load time, the process's peak resident memory and, since the
// simulated board keeps its cycle memory inside this process, the host's own
// share: the peak less the memory before loading and the board's cycle memory
// (goal: below 300 MB). Build in Release and run by hand.

#include "kesto/kestoconfig.h"
#include "kesto/pevor.h"
#include "output/dacsignalsin.h"
#include "output/devoutsyncmodeimplcycle.h"

#include <kestosim.h>
#include <pevorapi.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <cstring>
#include <memory>

using namespace Tavrix;

namespace {

const char *const World = R"(
[world]
speed = unpaced

[module Pevor]
serial = B200
)";

constexpr unsigned CycleWords = 157286400;

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
double statusMb(const char *field)
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return -1.0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(QByteArray(field) + ':'))
            return line.mid(int(std::strlen(field)) + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1.0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (KestoSim_LoadWorld(World) != 0) {
        std::fprintf(stderr, "world: %s\n", KestoSim_LastError());
        return 1;
    }
    KestoDevRecord rec;
    std::memset(&rec, 0, sizeof(rec));
    if (Pevor_GetDevRecordsList(&rec, 1, 0, nullptr) != 1) {
        std::fprintf(stderr, "no module\n");
        return 1;
    }
    Pevor dev(rec);
    Error err = dev.open();
    std::unique_ptr<DeviceConfig> cfg(dev.config()->clone());
    auto *kc = static_cast<kestoConfig *>(cfg.get());
    kc->setOutFreqRequested(1e6);
    kc->outSyncSetRamMode(OutSyncRamModeCycle);
    kc->outSyncDacChEnable(0, true);
    kc->outSyncDacSetSignal(0, QSharedPointer<DacSignalSin>::create(4.0, 0.0, 1e6 / CycleWords, 0.0, false));
    if (err.isSuccess())
        err = dev.configure(kc);
    if (!err.isSuccess() || dev.devspecConfig()->outSyncGenFreq() != 1e6) {
        std::fprintf(stderr, "set-up: %s\n", qPrintable(err.msg()));
        return 1;
    }

    const double rssBefore = statusMb("VmRSS");
    QElapsedTimer timer;
    timer.start();
    err = dev.outSyncGenPrepare();
    const double seconds = double(timer.nsecsElapsed()) * 1e-9;
    const double peak = statusMb("VmHWM");
    const auto *mode = qobject_cast<DevOutSyncModeImplCycle *>(dev.outSyncCurrentMode());
    const size_t points = mode ? mode->cyclePoints() : 0;
    if (!err.isSuccess() || points != CycleWords) {
        std::fprintf(stderr, "load: %s (%zu points)\n", qPrintable(err.msg()), points);
        return 1;
    }
    const double moduleMb = double(points) * 4.0 / 1048576.0;
    std::printf("largest Pevor cycle: %zu points of one DAC, loaded in %.1f s (%.1f M points/s)\n", points,
                seconds, double(points) / seconds * 1e-6);
    std::printf("resident before %.0f MB, peak %.0f MB, simulated board cycle memory %.0f MB\n", rssBefore,
                peak, moduleMb);
    std::printf("host peak while loading: %.0f MB (goal < 300 MB)\n", peak - rssBefore - moduleMb);
    dev.outSyncGenStop();
    return 0;
}
