// Pipeline benchmarks: unpaced throughput of receivers -> block receiver -> all
// processing and graph preparation, and a real-time run that measures the main
// thread's event-loop latency, CPU use and memory.
//
//   bench_pipeline throughput [seconds] [modules]
//   bench_pipeline realtime [seconds] [modules] [rate]
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <cstdio>
#include <vector>

#include "acdcestimateplugin.h"
#include "adcblockreceiveplugin.h"
#include "blocktimegraphplugin.h"
#include "environment.h"
#include "fakeadcdevice.h"
#include "indatachannelsconfig.h"
#include "inreceivelauncher.h"
#include "spectrumgraphplugin.h"
#include "spectrumplugin.h"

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

// Paces a fake device to the wall clock: a read returns what the elapsed time allows.
struct Pacer
{
    QElapsedTimer clock;
    double rate = 0;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool realtime = args.value(1) == QLatin1String("realtime");
    const double seconds = args.value(2, realtime ? "20" : "10").toDouble();
    const int modules = args.value(3, realtime ? "4" : "1").toInt();
    const double rate = args.value(4, "2000000").toDouble();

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
    if (!realtime)
        blocks->setBlockTime(25.0, 25.0);

    // One module: its 8 enabled channels share the module's rate.
    QList<QSharedPointer<Tavrix::Device>> devices;
    std::vector<QSharedPointer<FakeAdc::Device>> fakes;
    for (int m = 0; m < modules; ++m) {
        QSharedPointer<FakeAdc::Device> dev(
            new FakeAdc::Device(QString::number(m + 1), rate, {0, 1, 2, 3, 4, 5, 6, 7}));
        const double chFreq = rate / 8;
        // A table of whole 1 kHz periods keeps the source cheap next to the pipeline.
        const int period = std::max(1, int(std::lround(chFreq / 1000.0)));
        auto table = std::make_shared<std::vector<double>>(size_t(period) * 8);
        for (int idx = 0; idx < 8; ++idx)
            for (int i = 0; i < period; ++i)
                (*table)[size_t(idx * period + i)] =
                    (1.0 + idx) * std::sin(2 * M_PI * i / period) + 1e-4 * double(i % 7);
        dev->signal = [table, period](int idx, quint64 n) {
            return (*table)[size_t(idx * period) + size_t(n % quint64(period))];
        };
        dev->framesPerCall = 1u << 30;
        if (realtime) {
            auto pacer = std::make_shared<Pacer>();
            pacer->rate = chFreq;
            pacer->clock.start();
            FakeAdc::Device *raw = dev.data();
            // Holds the reader back until the wall clock has produced the frames.
            raw->afterRead = [pacer, raw](unsigned) {
                const double due = pacer->clock.nsecsElapsed() * 1e-9 * pacer->rate;
                if (double(raw->framesSent) > due)
                    QThread::usleep(unsigned((double(raw->framesSent) - due) / pacer->rate * 1e6));
            };
        }
        devices.append(dev);
        fakes.push_back(dev);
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

    for (ProcessPlugin *p : env->plugins())
        p->procClear();
    env->receiveLauncher()->prepareDevices(devices);
    for (ProcessPlugin *p : env->plugins())
        if (p != env->receiveLauncher())
            p->procStartPrepare();
    for (ProcessPlugin *p : env->plugins())
        p->procStart();

    const long rssStart = rssKb();
    const double cpuStart = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    probe.start();
    std::vector<long> rssTrace;
    QTimer rssTimer;
    QObject::connect(&rssTimer, &QTimer::timeout, [&] { rssTrace.push_back(rssKb()); });
    rssTimer.start(1000);
    QTimer::singleShot(int(seconds * 1000), &app, &QApplication::quit);
    app.exec();
    probe.stop();

    const double elapsed = wall.nsecsElapsed() * 1e-9;
    const double cpu = cpuSeconds() - cpuStart;
    QElapsedTimer stopClock;
    stopClock.start();
    for (ProcessPlugin *p : env->plugins())
        p->procStopRequest();
    for (ProcessPlugin *p : env->plugins())
        p->procStop();
    const double stopMs = stopClock.nsecsElapsed() * 1e-6;

    quint64 produced = 0;
    for (const auto &d : fakes)
        produced += d->framesSent * 8;
    std::sort(lateness.begin(), lateness.end());
    const double p99 = lateness.empty() ? 0 : lateness[size_t(0.99 * double(lateness.size() - 1))];
    std::printf("mode %s, %d module(s) at %.0f S/s (8 channels each), %.1f s\n", realtime ? "realtime" : "throughput",
                modules, rate, elapsed);
    std::printf("samples read %.3g, processed and shown %.3g: %.2f MS/s processed\n", double(produced),
                double(samplesShown), double(samplesShown) / elapsed / 1e6);
    std::printf("event-loop lateness: p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
                lateness.empty() ? 0 : lateness[lateness.size() / 2], p99, lateness.empty() ? 0 : lateness.back());
    std::printf("CPU %.2f cores; stop took %.0f ms\n", cpu / elapsed, stopMs);
    std::printf("RSS start %ld kB, end %ld kB", rssStart, rssKb());
    if (rssTrace.size() > 4)
        std::printf(", after 25%% %ld kB, after 75%% %ld kB", rssTrace[rssTrace.size() / 4],
                    rssTrace[rssTrace.size() * 3 / 4]);
    std::printf("\n");
    return 0;
}
