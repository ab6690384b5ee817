// Pipeline benchmarks: unpaced throughput of receivers -> block receiver -> all
// processing and graph preparation, and a real-time run that measures the main
// thread's event-loop latency, CPU use and memory. Both report the blocks that
// the block queue dropped and the peak memory.
//
//   bench_pipeline throughput [seconds] [modules]
// throughput: the unpaced simulator waits for its reader, so the block queue
// holds the receivers when it is full instead of dropping blocks.
//   bench_pipeline realtime [seconds] [modules] [rate]
//   bench_pipeline redraw [seconds]
//   bench_pipeline keydialog [seconds] [modules] [rate] [speed]
//   bench_pipeline record [seconds] [modules] [rate] [paced|unpaced] [folder]
// redraw: both charts with one module's 8 curves of 10 000-point blocks,
// then of 1 048 576-point blocks; median redraw time of each.
// keydialog: key press to the settings dialog shown, idle and then with
// continuous 25 ms blocks of simulated modules running speed times faster
// than real time (default 4: four modules at 2 MS/s make 32 MS/s).
// record: the real-time run of `modules` modules with all 32 channels each
// (default 4 at 2 MS/s), every sample and every block's figures recorded to
// a float32 file in folder (default: the current folder, removed afterwards);
// the sustained recording rate, the writer's queue, CPU and memory over time.
// unpaced: the simulator delivers as fast as it is read, so the recording
// runs at what the whole pipeline and the disk sustain together.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <kestosim.h>
#include <nuvikapi.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <cstdio>
#include <cstring>
#include <vector>

#include "acquisition/adcblockreceiveplugin.h"
#include "acquisition/channelinfo.h"
#include "acquisition/datablock.h"
#include "acquisition/indatachannelsconfig.h"
#include "acquisition/inreceivelauncher.h"
#include "acquisition/recordcontroller.h"
#include "acquisition/streammemory.h"
#include "acquisition/threadnice.h"
#include "kesto/kestoconfig.h"
#include "kesto/nuvik.h"
#include "processing/acdcestimateplugin.h"
#include "processing/blocktimegraphplugin.h"
#include "processing/plot.h"
#include "processing/spectrumgraphplugin.h"
#include "processing/spectrumplugin.h"
#include "shell/environment.h"
#include "shell/framework/datablockprocessplugin.h"

#include "keydialogbench.h"

using namespace TavrixStudio;

namespace {

double cpuSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
}

long rssKb()
{
    QFile f("/proc/self/statm");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * 4 : 0;
}

// Peak resident memory of the process so far (kB).
long peakRssKb()
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

KestoDevRecord findRecord(const QByteArray &serial)
{
    KestoDevRecord recs[16];
    std::memset(recs, 0, sizeof(recs));
    unsigned found = 0;
    const int n = Nuvik_UsbGetDevRecordsList(recs, 16, 0, &found);
    KestoDevRecord rec;
    std::memset(&rec, 0, sizeof(rec));
    for (int i = 0; i < n; ++i) {
        if (serial == recs[i].serial)
            rec = recs[i];
        else
            Kesto_FreeDevRecordList(&recs[i], 1);
    }
    return rec;
}

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec * 1e-6;
}

// Median main-thread CPU time of a redraw of each chart with 8 curves of n points.
std::pair<double, double> redrawMs(const QList<ProcessPlugin *> &plugins, int n, double seconds)
{
    for (const QSharedPointer<ChannelInfo> &ch : Environment::instance()->channelsConfig()->channels()) {
        QSharedPointer<DataBlock> b(new DataBlock);
        b->channel = ch;
        b->dt = 1.0 / 250000.0;
        b->values.resize(n);
        for (int i = 0; i < n; ++i)
            b->values[i] = 0.5 * std::sin(2 * M_PI * 5.0 * i / n) + 1e-3 * std::sin(0.37 * i); // same picture at any n
        for (ProcessPlugin *p : plugins)
            if (auto *dp = dynamic_cast<DataBlockProcessPlugin *>(p))
                dp->blockProcess(b);
        for (ProcessPlugin *p : plugins)
            if (auto *dp = dynamic_cast<DataBlockProcessPlugin *>(p))
                dp->blockShowResult(b);
    }
    Plot *charts[2] = {qobject_cast<BlockTimeGraphPlugin *>(plugins[2])->plot(),
                       qobject_cast<SpectrumGraphPlugin *>(plugins[4])->plot()};
    double medians[2];
    for (int c = 0; c < 2; ++c) {
        charts[c]->updateAxisAutoScale();
        std::vector<double> ms;
        QElapsedTimer wall;
        wall.start();
        while (wall.nsecsElapsed() < seconds * 0.5e9 || ms.size() < 5) {
            const double t0 = threadCpuMs();
            charts[c]->replot();
            ms.push_back(threadCpuMs() - t0);
        }
        std::sort(ms.begin(), ms.end());
        medians[c] = ms[ms.size() / 2];
    }
    return {medians[0], medians[1]};
}

double loadAverage()
{
    double load = -1;
    if (FILE *f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = -1;
        std::fclose(f);
    }
    return load;
}

int redrawBench(QApplication &app, const QList<ProcessPlugin *> &plugins, double seconds)
{
    // Lay the charts out once, so the worker side knows their widths.
    app.processEvents();
    for (int c : {2, 4})
        qobject_cast<BlockGraphPlugin *>(plugins[c])->plot()->replot();
    const auto small = redrawMs(plugins, 10000, seconds);
    const auto large = redrawMs(plugins, 1048576, seconds);
    std::printf("redraw, main-thread CPU ms (median), 8 curves: time chart %.2f (10 000 points) vs %.2f "
                "(1 048 576): %.2fx; spectrum chart %.2f vs %.2f: %.2fx; goal <= 1.5x\n",
                small.first, large.first, large.first / small.first, small.second, large.second,
                large.second / small.second);
    std::printf("load average %.2f\n", loadAverage());
    return 0;
}

// The run up to its start, as the main window prepares it: the last results
// cleared, the receivers of the devices prepared, then every other plugin.
void prepareRun(Environment *env, const QList<QSharedPointer<Tavrix::Device>> &devices)
{
    for (ProcessPlugin *p : env->plugins())
        p->procClear();
    env->receiveLauncher()->prepareDevices(devices);
    for (ProcessPlugin *p : env->plugins())
        if (p != env->receiveLauncher())
            p->procStartPrepare();
}

} // namespace

int main(int argc, char **argv)
{
    keepStreamMemory(); // as the application does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool realtime = args.value(1) == QLatin1String("realtime");
    const bool redraw = args.value(1) == QLatin1String("redraw");
    const bool keydialog = args.value(1) == QLatin1String("keydialog");
    const bool record = args.value(1) == QLatin1String("record");
    const bool recordPaced = record && args.value(5) != QLatin1String("unpaced");
    const bool paced = realtime || keydialog || recordPaced;
    const QByteArray speed = keydialog ? args.value(5, "4").toLatin1() : QByteArray("1");
    const double seconds = args.value(2, realtime || recordPaced ? "20" : "10").toDouble();
    const int modules = redraw ? 1 : args.value(3, paced ? "4" : "1").toInt();
    const double rate = args.value(4, "2000000").toDouble();
    const int channels = record ? 32 : 8;
    const QString folder = args.value(6, QDir::currentPath());

    QWidget central;
    auto *layout = new QVBoxLayout(&central);
    Environment *env = Environment::instance();
    env->init(nullptr, layout);
    auto *blocks = new AdcBlockReceivePlugin(&app);
    const QList<ProcessPlugin *> plugins = {blocks, new ACDCEstimatePlugin(&app), new BlockTimeGraphPlugin(&app),
                                            new SpectrumPlugin(&app), new SpectrumGraphPlugin(&app)};
    for (ProcessPlugin *p : plugins)
        env->appendPlugin(p);
    central.resize(1000, 700);
    central.show();
    if (!realtime && !recordPaced) // continuous blocks
        blocks->setBlockTime(25.0, 25.0);
    const bool throughput = !realtime && !redraw && !keydialog && !record;
    blocks->setWaitForRoom(throughput);

    // Simulated modules, each with 8 (record: 32) enabled channels sharing the module's rate.
    QByteArray world = paced ? "[world]\nspeed = " + speed + "\n" : "[world]\nspeed = unpaced\n";
    for (int m = 0; m < modules; ++m)
        world += "\n[module Nuvik]\nserial = B" + QByteArray::number(m + 1) +
                 "\nflags = 0x307\nch1 = sine amp=1 freq=1000 noise=30e-6\nch2 = counter\n"
                 "ch3-8 = sine amp=0.5 freq=2500 noise=1e-4\n" +
                 // Sped up, a module's buffer keeps the 2 s of headroom it has in real time.
                 (keydialog ? "adc_buffer = " + QByteArray::number(4194304LL * speed.toLongLong()) + "\n"
                            : QByteArray());
    if (KestoSim_LoadWorld(world.constData()) != 0) {
        std::fprintf(stderr, "world: %s\n", KestoSim_LastError());
        return 1;
    }
    QList<QSharedPointer<Tavrix::Device>> devices;
    for (int m = 0; m < modules; ++m) {
        QSharedPointer<Tavrix::Device> dev(new Tavrix::Nuvik(findRecord("B" + QByteArray::number(m + 1))));
        std::unique_ptr<Tavrix::DeviceConfig> cfg(dev->config()->clone());
        auto *kc = static_cast<Tavrix::kestoConfig *>(cfg.get());
        for (int ch = 0; ch < 32; ++ch)
            kc->setAdcChEnabled(ch, ch < channels);
        kc->setFreqAdc(rate);
        kc->setUseMaxChFreq(true);
        if (!dev->open().isSuccess() || !dev->configure(kc).isSuccess()) {
            std::fprintf(stderr, "module %d did not open\n", m + 1);
            return 1;
        }
        devices.append(dev);
    }

    quint64 samplesShown = 0;
    QObject::connect(blocks, &AdcBlockReceivePlugin::receiveBlock, [&](const DataBlockList &list) {
        for (const auto &b : list)
            samplesShown += quint64(b->values.size());
    });

    // Event-loop latency: a 10 ms timer's lateness.
    std::vector<double> lateness;
    QElapsedTimer tick;
    QTimer probe;
    probe.setInterval(10);
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (tick.isValid())
            lateness.push_back(std::max(0.0, tick.nsecsElapsed() * 1e-6 - 10.0));
        tick.restart();
    });

    if (keydialog) {
        // The data threads as nice as in the application.
        env->receiveLauncher()->setThreadNice(ThreadNice::DataThreads);
        blocks->setThreadNice(ThreadNice::DataThreads);
        // Prepared only now: a module started early overflows while the idle presses run.
        const auto start = [env, &devices] {
            prepareRun(env, devices);
            for (ProcessPlugin *p : env->plugins())
                p->procStart();
        };
        const auto stop = [env] {
            for (ProcessPlugin *p : env->plugins())
                p->procStopRequest();
            for (ProcessPlugin *p : env->plugins())
                p->procStop();
        };
        const int rc = keyDialogBench(central, blocks, env->receiveLauncher(), start, stop, seconds,
                                      modules * rate * speed.toDouble());
        for (const auto &dev : devices)
            dev->close();
        return rc;
    }
    prepareRun(env, devices);
    if (redraw)
        return redrawBench(app, plugins, seconds);
    RecordController recorder;
    const QString recordPath = QDir(folder).filePath(QStringLiteral("bench_pipeline_record.h5"));
    qint64 queuePeak = 0;
    if (record) {
        recorder.setOptionsHook([](Tavrix::RecordWriter::Options &o) { o.figuresLog = true; });
        QObject::connect(blocks, &AdcBlockReceivePlugin::receiveBlock, &recorder, &RecordController::logBlocks);
        QObject::connect(&recorder, &RecordController::recordingFailed, [&](const Tavrix::Error &err) {
            std::printf("recording failed: %s\n", qPrintable(err.msg()));
        });
        recorder.arm(recordPath);
        recorder.runPrepared(env->receiveLauncher()->receivers(), env->channelsConfig()->channels());
        if (!recorder.isRecording()) {
            std::fprintf(stderr, "recording to %s did not start\n", qPrintable(recordPath));
            return 1;
        }
    }
    // A module that stops (its buffer overflowed while the machine was busy)
    // ends its share of the run: said at once, not hidden in the rates.
    QObject::connect(env->receiveLauncher(), &InReceiveLauncher::deviceError,
                     [&](QSharedPointer<Tavrix::Device> dev, const Tavrix::Error &err, const QString &, const QString &) {
                         std::printf("%s stopped: %s\n", qPrintable(dev ? dev->devStr() : QString()),
                                     qPrintable(err.msg()));
                     });
    for (ProcessPlugin *p : env->plugins())
        p->procStart();

    const long rssStart = rssKb();
    const double cpuStart = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    probe.start();
    std::vector<long> rssTrace;
    QTimer rssTimer;
    QObject::connect(&rssTimer, &QTimer::timeout, [&] {
        rssTrace.push_back(rssKb());
        queuePeak = std::max(queuePeak, recorder.stats().queuedBytes);
    });
    rssTimer.start(1000);
    QTimer::singleShot(int(seconds * 1000), &app, &QApplication::quit);
    app.exec();
    probe.stop();

    const double elapsed = wall.nsecsElapsed() * 1e-9;
    const double cpu = cpuSeconds() - cpuStart;
    const int stillRunning = env->receiveLauncher()->runningDevs();
    QElapsedTimer stopClock;
    stopClock.start();
    for (ProcessPlugin *p : env->plugins())
        p->procStopRequest();
    for (ProcessPlugin *p : env->plugins())
        p->procStop();
    const Tavrix::RecordWriter::Stats recorded = recorder.stats();
    const bool recordedAll = recorder.isRecording();
    recorder.runStopped();
    const qint64 fileBytes = QFileInfo(recordPath).size();
    const double stopMs = stopClock.nsecsElapsed() * 1e-6;

    std::sort(lateness.begin(), lateness.end());
    const double p99 = lateness.empty() ? 0 : lateness[size_t(0.99 * double(lateness.size() - 1))];
    for (const auto &dev : devices)
        dev->close();
    std::printf("mode %s, %d module(s) at %.0f S/s (%d channels each), %.1f s\n",
                record ? (paced ? "record" : "record unpaced") : realtime ? "realtime" : "throughput", modules, rate,
                channels, elapsed);
    if (record) {
        const double recElapsed = recorded.elapsedMs * 1e-3;
        std::printf("recorded %.4g samples (%s): %.2f MS/s, %.1f MB/s to %s; figures logged; file %.1f MB; "
                    "writer queue at most %.1f MB\n",
                    double(recorded.samples), recordedAll ? "to the end" : "stopped early",
                    double(recorded.samples) / recElapsed / 1e6, double(fileBytes) / recElapsed / 1e6,
                    qPrintable(folder), double(fileBytes) / 1e6, double(queuePeak) / 1e6);
        QFile::remove(recordPath);
    }
    std::printf("samples processed and shown %.3g: %.2f MS/s, %.2f MS per CPU second\n", double(samplesShown),
                double(samplesShown) / elapsed / 1e6, double(samplesShown) / cpu / 1e6);
    std::printf("event-loop lateness: p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
                lateness.empty() ? 0 : lateness[lateness.size() / 2], p99, lateness.empty() ? 0 : lateness.back());
    std::printf("CPU %.2f cores; stop took %.0f ms; %d of %d module(s) acquiring at the end\n", cpu / elapsed,
                stopMs, stillRunning, modules);
    std::printf("blocks dropped by the full block queue: %llu (limit %lld MiB%s)\n",
                static_cast<unsigned long long>(blocks->droppedBlocks()),
                static_cast<long long>(blocks->queueLimit() >> 20),
                throughput ? ", receivers wait for room" : "");
    auto *timeGraph = qobject_cast<BlockTimeGraphPlugin *>(plugins[2]);
    auto *spectrumGraph = qobject_cast<SpectrumGraphPlugin *>(plugins[4]);
    std::printf("redraw time (mean of recent): time graph %.1f ms, spectrum graph %.1f ms\n",
                timeGraph->plot()->replotTime(true), spectrumGraph->plot()->replotTime(true));
    std::printf("RSS start %ld kB, end %ld kB", rssStart, rssKb());
    if (rssTrace.size() > 4)
        std::printf(", after 25%% %ld kB, after 75%% %ld kB", rssTrace[rssTrace.size() / 4],
                    rssTrace[rssTrace.size() * 3 / 4]);
    std::printf("\n");
    if (record && rssTrace.size() >= 10) {
        std::printf("RSS every 10%% (kB):");
        for (int i = 1; i <= 10; ++i)
            std::printf(" %ld", rssTrace[std::min(rssTrace.size() - 1, rssTrace.size() * size_t(i) / 10)]);
        std::printf("\n");
    }
    std::printf("peak memory (VmHWM) %ld kB; load average %.2f\n", peakRssKb(), loadAverage());
    return 0;
}
