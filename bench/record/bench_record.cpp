// Recording benchmark: the rate at which the writer thread takes a run to disk,
// and a real-time run at the modules' full rate that watches memory.
//
//   bench_record max [seconds] [channels] [folder]
//       pushes 100 ms chunks as fast as the writer takes them (the producer
//       waits while more than 64 MiB are queued); reports MS/s and MB/s.
//   bench_record realtime [seconds] [channels] [rate] [folder]
//       pushes at rate samples/s per channel (default 4 modules x 32 channels
//       at 2 MS/s each: 128 channels at 62 500 S/s) and reports the queue
//       fill and the resident memory every 10 s; memory must stay flat.
//
// The data is float32 by default; TAVRIX_BENCH_FLOAT64=1 records doubles.
#include "record/recordrun.h"
#include "record/recordwriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <cstdio>

using namespace Tavrix;

namespace {

// Reads the second field of statm, the resident pages, and counts 4 kB for each: 25000 pages give
// 100000 kB. Returns 0 if the file cannot be read.
long rssKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * 4 : 0;
}

// Describes a run of modules with 32 channels each. The position of a channel in run.channels is
// the number the benchmarks later pass to push().
RecordRun makeRun(int channels, double rate)
{
    RecordRun run;
    // Rounds up, so a partly used module still gets its source: 128 channels make 4 sources, 33
    // make 2.
    const int modules = (channels + 31) / 32;
    for (int m = 0; m < modules; ++m) {
        RecordSource src;
        src.devStr = QStringLiteral("Bench-%1").arg(m);
        src.devKey = src.devStr;
        src.typeName = QStringLiteral("Bench");
        src.sampleRate = rate;
        run.sources.append(src);
    }
    for (int c = 0; c < channels; ++c) {
        RecordChannel ch;
        // Channel 70 becomes physical channel 6 of source 2, named "Channel 7". Names therefore
        // repeat from one source to the next.
        ch.source = c / 32;
        ch.physChannel = c % 32;
        ch.name = QStringLiteral("Channel %1").arg(c % 32 + 1);
        ch.rangeMin = -10;
        ch.rangeMax = 10;
        ch.unit = QStringLiteral("V");
        run.channels.append(ch);
    }
    return run;
}

// One chunk per channel, shared by every push (as a receiver's vectors are).
QVector<QVector<double>> makeChunks(int channels, int samples)
{
    // Built once before the clock starts, so computing sines is not part of the measured time.
    // Each channel gets its own frequency, and the same chunk is pushed again and again, so the
    // recorded signal restarts at every chunk.
    QVector<QVector<double>> chunks(channels);
    for (int c = 0; c < channels; ++c) {
        chunks[c].resize(samples);
        for (int i = 0; i < samples; ++i)
            chunks[c][i] = std::sin(0.001 * i * (c + 1));
    }
    return chunks;
}

// Measures throughput by keeping the writer's queue filled. Only the queue limit slows the
// producer down; the sample rate merely describes the run and sets the chunk size.
int runMax(double seconds, int channels, const QString &folder)
{
    const double rate = 62500.0;
    // 100 ms of data: 6250 samples per channel.
    const int chunk = int(rate / 10);
    RecordWriter::Options opt;
    // An unset or non-numeric variable reads as 0 and leaves the data at float32.
    opt.doublePrecision = qEnvironmentVariableIntValue("TAVRIX_BENCH_FLOAT64") != 0;
    const QString path = QDir(folder).filePath(QStringLiteral("bench_max.h5"));
    RecordWriter w;
    const Error err = w.start(path, makeRun(channels, rate), opt);
    if (!err.isSuccess()) {
        std::fprintf(stderr, "%s\n", qPrintable(err.msg()));
        return 1;
    }
    const QVector<QVector<double>> chunks = makeChunks(channels, chunk);
    QElapsedTimer clock;
    clock.start();
    // Index of the chunk's first sample. All channels of one round share it, so it advances only
    // after the last channel was pushed.
    quint64 first = 0;
    while (clock.elapsed() < qint64(seconds * 1000)) {
        // Checked once per round, not per channel, so the queue can exceed 64 MiB by up to one
        // round of chunks.
        while (w.stats().queuedBytes > (qint64(64) << 20))
            QThread::usleep(500);
        for (int c = 0; c < channels; ++c) {
            if (!w.push(c, first, chunks[c])) {
                std::fprintf(stderr, "push refused\n");
                return 1;
            }
        }
        first += quint64(chunk);
    }
    const Error stopErr = w.stop();
    // Taken after stop() has returned, so the time spent ending the recording lowers the reported
    // rates.
    const double secs = clock.nsecsElapsed() * 1e-9;
    const RecordWriter::Stats s = w.stats();
    std::printf("max: %d channels, %.1f s: %.2f MS/s, %.1f MB/s to the file (%.1f MB), rss %ld kB%s%s\n", channels,
                secs, s.samples / secs / 1e6, s.fileBytes / secs / 1e6, s.fileBytes / 1e6, rssKb(),
                stopErr.isSuccess() ? "" : ", error: ", stopErr.isSuccess() ? "" : qPrintable(stopErr.msg()));
    QFile::remove(path);
    return stopErr.isSuccess() ? 0 : 1;
}

// Pushes on the run's own time line instead of as fast as possible, and tracks the highest queue
// fill and resident memory on the way.
int runRealtime(double seconds, int channels, double rate, const QString &folder)
{
    // Rounds to the nearest whole sample: 62500 S/s gives 6250 per chunk, 12345 S/s gives 1235.
    const int chunk = int(std::lround(rate / 10));
    RecordWriter::Options opt;
    opt.doublePrecision = qEnvironmentVariableIntValue("TAVRIX_BENCH_FLOAT64") != 0;
    const QString path = QDir(folder).filePath(QStringLiteral("bench_realtime.h5"));
    RecordWriter w;
    const Error err = w.start(path, makeRun(channels, rate), opt);
    if (!err.isSuccess()) {
        std::fprintf(stderr, "%s\n", qPrintable(err.msg()));
        return 1;
    }
    const QVector<QVector<double>> chunks = makeChunks(channels, chunk);
    QElapsedTimer clock;
    clock.start();
    quint64 first = 0;
    qint64 nextReport = 10000;
    qint64 maxQueued = 0;
    long rssFirst = 0;
    long rssMax = 0;
    while (clock.elapsed() < qint64(seconds * 1000)) {
        // A chunk every 100 ms of the run's time line, as the receivers deliver.
        const qint64 due = qint64(first / quint64(chunk)) * 100;
        if (clock.elapsed() < due) {
            QThread::msleep(quint64(due - clock.elapsed()));
            continue;
        }
        for (int c = 0; c < channels; ++c) {
            if (!w.push(c, first, chunks[c])) {
                // push() only reports that it refused; the reason comes from the error that stop()
                // returns.
                std::fprintf(stderr, "recording stopped: %s\n", qPrintable(w.stop().msg()));
                return 1;
            }
        }
        first += quint64(chunk);
        // Sampled right after a round was queued and never reset, so each report shows the peak
        // since the start, not since the previous report.
        maxQueued = std::max(maxQueued, w.stats().queuedBytes);
        if (clock.elapsed() >= nextReport) {
            const long rss = rssKb();
            // The first report, about 10 s in, is the baseline for memory growth, which leaves the
            // start-up allocations out of the comparison.
            if (rssFirst == 0)
                rssFirst = rss;
            rssMax = std::max(rssMax, rss);
            const RecordWriter::Stats s = w.stats();
            std::printf("%4lld s: %.1f MS written, file %.1f MB, queue max %.1f MB, rss %ld kB\n",
                        (long long)(clock.elapsed() / 1000), s.samples / 1e6, s.fileBytes / 1e6, maxQueued / 1e6,
                        rss);
            // Makes progress visible at once even when stdout goes to a file or pipe.
            std::fflush(stdout);
            // Advances in fixed steps, so a late report does not shift the ones after it. A run
            // shorter than 10 s never reports, and its summary shows 0 kB for both memory figures.
            nextReport += 10000;
        }
    }
    const Error stopErr = w.stop();
    const double secs = clock.nsecsElapsed() * 1e-9;
    const RecordWriter::Stats s = w.stats();
    // The MS/s here is the nominal load, 128 x 62500 = 8.00 MS/s by default, while the MB/s is
    // measured from the file size.
    std::printf("realtime: %d channels at %.0f S/s (%.2f MS/s), %.1f s: %.2f MB/s, queue max %.1f MB, "
                "rss first report %ld kB, max %ld kB%s%s\n",
                channels, rate, channels * rate / 1e6, secs, s.fileBytes / secs / 1e6, maxQueued / 1e6, rssFirst,
                rssMax, stopErr.isSuccess() ? "" : ", error: ", stopErr.isSuccess() ? "" : qPrintable(stopErr.msg()));
    QFile::remove(path);
    // Memory growth does not change the exit code; it has to be judged from the printed figures.
    return stopErr.isSuccess() ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1, QStringLiteral("max"));
    // Created in the current directory, so by default the disk under test is the one the benchmark
    // is started from. The directory is deleted when main() returns, after the run has finished.
    QTemporaryDir tmp(QDir::current().filePath(QStringLiteral("bench_record_XXXXXX")));
    if (mode == QLatin1String("realtime")) {
        // The folder is the fifth argument here but the fourth in max mode, which takes no rate.
        return runRealtime(args.value(2, QStringLiteral("30")).toDouble(), args.value(3, QStringLiteral("128")).toInt(),
                           args.value(4, QStringLiteral("62500")).toDouble(), args.value(5, tmp.path()));
    }
    // Any mode other than "realtime" ends up here, as does a call without arguments.
    return runMax(args.value(2, QStringLiteral("10")).toDouble(), args.value(3, QStringLiteral("128")).toInt(),
                  args.value(4, tmp.path()));
}
