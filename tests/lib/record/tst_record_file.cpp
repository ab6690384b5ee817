/*
 * Records invented runs with RecordWriter, reads them back with RecordReader and checks samples,
 * run description, figures and errors, also for recordings that end in a failure. The main thread
 * pushes chunks while the writer's own thread works on them; a failure arrives as a queued
 * failed() signal and again as the result of stop(). The program has a second role: when an
 * environment variable is set, main() runs a recording child that the tests start in order to kill
 * it or limit its file size. Sample values follow from channel and index, so the reading side can
 * recompute them.
 */
#include "record/figurescsv.h"
#include "record/recorderrors.h"
#include "record/recordfile.h"
#include "record/recordreader.h"
#include "record/recordwriter.h"

#include "recordtestutil.h"

#include <hdf5.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <thread>

using namespace Tavrix;
using RecordTest::makeRun;

namespace {

// Environment variable that turns the program into a child. Its value is a mode, a colon and the
// path of the recording, such as "paced:" followed by the path.
const char *const ChildEnv = "TAVRIX_RECORD_CHILD";

// Child process, paced: records one float64 channel whose sample i holds i, at
// 1 MS/s in 10 ms chunks, and reports "pushed flushed" every 50 ms until killed.
int childPaced(const QString &path)
{
    RecordWriter w;
    RecordWriter::Options opt;
    opt.doublePrecision = true;
    // No free space is demanded, so a nearly full test volume does not end the recording before
    // the parent does.
    opt.minFreeBytes = 0;
    // Each early return has its own exit code: 2 for a failed start, 3 for a refused chunk and 4
    // for a full minute without being killed.
    if (!w.start(path, makeRun({1e6}, {1}), opt).isSuccess())
        return 2;
    QElapsedTimer clock;
    clock.start();
    quint64 pushed = 0;
    // Makes the first report due at once: 0 - (-50) reaches the 50 ms that are asked for below.
    qint64 lastReport = -50;
    while (clock.elapsed() < 60000) {
        const quint64 due = quint64(clock.nsecsElapsed() / 1000); // 1 sample per µs
        // Catches up after a late wake-up. If 35 ms have passed since the last push, three chunks
        // go out and the remaining 5 ms wait for the next turn.
        while (pushed + 10000 <= due) {
            QVector<double> v(10000);
            for (int i = 0; i < v.size(); ++i)
                v[i] = double(pushed + quint64(i));
            if (!w.push(0, pushed, v))
                return 3;
            pushed += 10000;
        }
        if (clock.elapsed() - lastReport >= 50) {
            lastReport = clock.elapsed();
            std::printf("%llu %llu\n", (unsigned long long)pushed, (unsigned long long)w.stats().flushedSamples);
            // Output to a pipe is buffered in full. Without the flush the parent would read
            // nothing for a long time, and the kill would discard what was still in the buffer.
            std::fflush(stdout);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Ending normally here makes the parent's check for a crash exit fail.
    return 4;
}

// Child process, limited: the file may not grow beyond 4 MiB, a limit that
// space claims do not see, so the library's own write fails; records until
// the writer gives up and prints the error code and message.
int childLimited(const QString &path)
{
    // By default this signal ends the process as soon as a write goes past the limit. Ignored, it
    // lets the write return an error, which is what the writer has to handle.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = {4u << 20, 4u << 20};
    if (setrlimit(RLIMIT_FSIZE, &lim) != 0)
        return 2;
    RecordWriter w;
    RecordWriter::Options opt;
    opt.doublePrecision = true;
    opt.minFreeBytes = 0;
    opt.flushIntervalMs = 20;
    if (!w.start(path, makeRun({1e6}, {1}), opt).isSuccess())
        return 3;
    quint64 pushed = 0;
    // 8 MiB of samples, paced gently so that the queue never overruns.
    while (pushed < (1u << 20) && w.isRecording()) {
        QVector<double> v(8192);
        for (int i = 0; i < v.size(); ++i)
            v[i] = double(pushed + quint64(i));
        if (!w.push(0, pushed, v))
            break;
        pushed += 8192;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const Error err = w.stop();
    // Code and message go out on separate lines, and the parent compares them in this order.
    std::printf("%d\n%s\n", err.code(), err.msg().toUtf8().constData());
    std::fflush(stdout);
    return 0;
}

// The channel holds 0, 1, 2... from its first sample on.
bool isCounter(const RecordReader &r, int channel, QString *why)
{
    // An empty channel passes without a look at any sample, so callers check the sample count
    // separately.
    const quint64 n = r.sampleCount(channel);
    QVector<double> buf(65536);
    for (quint64 pos = 0; pos < n; pos += quint64(buf.size())) {
        // The last block may be short: with 70000 samples the second read asks for 70000 - 65536 =
        // 4464.
        const size_t len = size_t(qMin<quint64>(quint64(buf.size()), n - pos));
        const Error err = r.read(channel, pos, len, buf.data());
        if (!err.isSuccess()) {
            *why = err.msg();
            return false;
        }
        for (size_t i = 0; i < len; ++i) {
            // Exact comparison is right here, because whole numbers up to 2^53 have an exact
            // double and these recordings stay far below that.
            if (buf[int(i)] != double(pos + i)) {
                *why = QStringLiteral("sample %1 holds %2").arg(pos + i).arg(buf[int(i)]);
                return false;
            }
        }
    }
    return true;
}

// Collects the writer's failed() in this (the main) thread: the signal comes
// from the writer thread and arrives queued, as it does in the workbench.
class FailedLog : public QObject
{
public:
    explicit FailedLog(RecordWriter *w)
    {
        // Passing this object as context makes Qt deliver the signal in its thread, so the list is
        // touched by the main thread alone and needs no lock. It also ends the connection when the
        // log is destroyed.
        connect(w, &RecordWriter::failed, this, [this](const Tavrix::Error &err) { errors.append(err); });
    }
    // Lets queued deliveries arrive, then answers how many there were.
    int count()
    {
        // Deliveries wait in the event queue until it is run, so tests ask through count() before
        // they look at the list.
        QCoreApplication::processEvents();
        return errors.size();
    }
    QList<Tavrix::Error> errors;
};

// Opens the file's root read-write to spoil it (the test's own damage).
struct RawFile
{
    // HDF5 takes the path as bytes in the file system's encoding. A failed open leaves a negative
    // id, which the caller has to check.
    explicit RawFile(const QString &path) { id = H5Fopen(QFile::encodeName(path).constData(), H5F_ACC_RDWR, H5P_DEFAULT); }
    // Closing the file completes the damage on disk, so the object must be gone before a reader
    // opens the same path.
    ~RawFile()
    {
        if (id >= 0)
            H5Fclose(id);
    }
    hid_t id;
};

} // namespace

class TestRecordFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void figuresLogAndCsv();
    void chunkOutOfOrderStopsOnce_data();
    void chunkOutOfOrderStopsOnce();
    void queueOverrunStops();
    void lowDiskSpaceRefused();
    void noSpaceStopsCleanly();
    void writeFailureKeepsValidFile();
    void killKeepsFlushedSamples();
    void foreignOrDamagedRefused_data();
    void foreignOrDamagedRefused();

private:
    // Shared by all tests, which keep apart by file name.
    QTemporaryDir m_dir;
};

void TestRecordFile::initTestCase()
{
    QLocale::setDefault(QLocale::c());
    QVERIFY(m_dir.isValid());
    // Many tests provoke HDF5 errors on purpose. This stops the library from printing its error
    // stack for them.
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
}

void TestRecordFile::roundTrip_data()
{
    QTest::addColumn<bool>("doublePrecision");
    QTest::addColumn<int>("chunk");
    // 7001 is no multiple of the 4096 samples of a storage chunk, so pushes begin and end in the
    // middle of chunks.
    QTest::newRow("float32, chunks across storage chunks") << false << 7001;
    QTest::newRow("float64, single samples") << true << 1;
    // One push covers more than 24 storage chunks of 4096 samples.
    QTest::newRow("float64, big chunks") << true << 100000;
}

void TestRecordFile::roundTrip()
{
    QFETCH(bool, doublePrecision);
    QFETCH(int, chunk);
    // The rows share this path, so the later ones also need start() to replace an existing
    // recording.
    const QString path = m_dir.filePath(QStringLiteral("rt.h5"));
    const RecordRun run = makeRun({1000.0, 250.0}, {2, 1});
    // 200003 is a multiple of neither chunk size, so the last push is short: 3975 samples after 28
    // chunks of 7001, or 3 after two of 100000. Single samples use a smaller count to keep the
    // number of pushes down.
    const quint64 n = chunk == 1 ? 3000 : 200003;

    RecordWriter w;
    RecordWriter::Options opt;
    opt.doublePrecision = doublePrecision;
    opt.chunkSamples = 4096;
    // Declared after the writer and thus destroyed before it.
    FailedLog failed(&w);
    QVERIFY(w.start(path, run, opt).isSuccess());
    QVERIFY(w.isRecording());
    // The recording may start at any sample number of the run.
    QVERIFY(RecordTest::pushAll(w, 3, n, chunk, 5000));
    QVERIFY(w.stop().isSuccess());
    QVERIFY(!w.isRecording());
    QCOMPARE(failed.count(), 0);
    // The statistics add up all channels, hence three times n. After stop() nothing may be left
    // unflushed.
    QCOMPARE(w.stats().samples, 3 * n);
    QCOMPARE(w.stats().flushedSamples, 3 * n);
    QCOMPARE(w.stats().fileBytes, QFileInfo(path).size());

    RecordReader r;
    const Error err = r.open(path);
    QVERIFY2(err.isSuccess(), qPrintable(err.msg()));
    QVERIFY(!r.wasCutOff());
    QCOMPARE(r.sampleType(), doublePrecision ? QStringLiteral("float64") : QStringLiteral("float32"));
    QCOMPARE(r.run().startTime, run.startTime);
    QCOMPARE(r.run().softwareVersion, run.softwareVersion);
    QCOMPARE(r.run().sources.size(), 2);
    for (int s = 0; s < 2; ++s) {
        QCOMPARE(r.run().sources[s].devStr, run.sources[s].devStr);
        QCOMPARE(r.run().sources[s].devKey, run.sources[s].devKey);
        QCOMPARE(r.run().sources[s].serial, run.sources[s].serial);
        QCOMPARE(r.run().sources[s].sampleRate, run.sources[s].sampleRate);
        QCOMPARE(r.run().sources[s].configuration, run.sources[s].configuration);
    }
    QCOMPARE(r.run().channels.size(), 3);
    for (int c = 0; c < 3; ++c) {
        const RecordChannel &a = r.run().channels[c];
        const RecordChannel &b = run.channels[c];
        QCOMPARE(a.source, b.source);
        QCOMPARE(a.physChannel, b.physChannel);
        QCOMPARE(a.name, b.name);
        QCOMPARE(a.rangeMin, b.rangeMin);
        QCOMPARE(a.rangeMax, b.rangeMax);
        QCOMPARE(a.unit, b.unit);
        QCOMPARE(a.mode, b.mode);
        QCOMPARE(a.modeName, b.modeName);
        QCOMPARE(r.sampleCount(c), n);
        // Sized beforehand, since read() fills the buffer through a raw pointer.
        QVector<double> got(static_cast<int>(n));
        QVERIFY(r.read(c, 0, size_t(n), got.data()).isSuccess());
        for (quint64 i = 0; i < n; ++i) {
            // The reader counts from 0 while the run's numbering began at 5000, so sample 0 of the
            // file is sample 5000 of the run.
            const double want = RecordTest::sampleValue(c, 5000 + i);
            // A float32 file returns the value rounded to float. These values are multiples of
            // 1/4096 below 2, which a float holds exactly, so no tolerance is needed.
            if (got[int(i)] != (doublePrecision ? want : double(float(want))))
                QFAIL(qPrintable(QStringLiteral("channel %1 sample %2: %3").arg(c).arg(i).arg(got[int(i)])));
        }
    }
    // Reads outside the recorded samples are refused.
    double one = 0;
    // n is the first index past the end, and channel 3 in the next line is the first one past
    // channels 0 to 2.
    QCOMPARE(r.read(0, n, 1, &one).code(), int(RecordErrors::CodeRead));
    QCOMPARE(r.read(3, 0, 1, &one).code(), int(RecordErrors::CodeRead));
}

void TestRecordFile::figuresLogAndCsv()
{
    const QString path = m_dir.filePath(QStringLiteral("fig.h5"));
    RecordRun run = makeRun({1000.0}, {2});
    // Comma and quotes in the device name force the CSV export to quote the field and double the
    // inner quotes.
    run.sources[0].devStr = QStringLiteral("Testo, \"A\"");
    RecordWriter w;
    RecordWriter::Options opt;
    opt.figuresLog = true;
    QVERIFY(w.start(path, run, opt).isSuccess());
    // The recording starts at sample 1000 of the run, which is what the figures rows below are
    // numbered against.
    QVERIFY(RecordTest::pushAll(w, 2, 100, 50, 1000));
    for (int i = 0; i < 3; ++i) {
        RecordFiguresRow row;
        // The three rows belong to channels 0, 1 and 0, so the table mixes channels in the order
        // of arrival.
        row.channel = i % 2;
        row.time = 0.25 * i;
        row.firstSample = 1000 + quint64(i) * 25; // the run's numbering
        row.dc = 0.1 * i;
        row.ac = 1.5;
        row.peakFreq = 1000.0 + i;
        row.peakAmp = 0.7;
        row.snr = 90.5;
        row.thd = -100.25;
        row.sinad = 89.75;
        row.sfdr = 101.0;
        row.enob = 14.6;
        QVERIFY(w.pushFigures(row));
    }
    QVERIFY(w.stop().isSuccess());

    RecordReader r;
    QVERIFY(r.open(path).isSuccess());
    QVERIFY(r.hasFigures());
    QVector<RecordFiguresRow> rows;
    QVERIFY(r.readFigures(&rows).isSuccess());
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[2].channel, 0);
    QCOMPARE(rows[2].time, 0.5);
    // Stored relative to the first recorded sample of the channel.
    QCOMPARE(rows[2].firstSample, quint64(50));
    QCOMPARE(rows[2].dc, 0.2);
    QCOMPARE(rows[2].peakFreq, 1002.0);
    QCOMPARE(rows[2].thd, -100.25);
    QCOMPARE(rows[2].enob, 14.6);

    const QString csv = m_dir.filePath(QStringLiteral("fig.csv"));
    QVERIFY(FiguresCsv::exportFile(r, csv).isSuccess());
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One header line and three rows.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QStringLiteral("Channel,Name,Time,FirstSample,DC,AC,PeakFreq,PeakAmp,SNR,THD,SINAD,SFDR,ENOB"));
    // Recorded channel 1 is physical channel 2, whose name counts from one and is therefore
    // Channel 3. Numbers carry up to 17 significant digits, enough to read back the same double,
    // which is why 0.1 looks so long.
    QCOMPARE(lines[2], QStringLiteral("1,\"Testo, \"\"A\"\" - Channel 3\",0.25,25,0.10000000000000001,1.5,1001,0.69999999999999996,"
                                      "90.5,-100.25,89.75,101,14.6"));

    // A recording without the log has no table and exports just the header.
    RecordWriter plain;
    const QString plainPath = m_dir.filePath(QStringLiteral("plain.h5"));
    // Started without options and stopped without a sample: an empty recording must still be a
    // valid file.
    QVERIFY(plain.start(plainPath, run).isSuccess());
    QVERIFY(plain.stop().isSuccess());
    RecordReader pr;
    QVERIFY(pr.open(plainPath).isSuccess());
    QVERIFY(!pr.hasFigures());
    QVERIFY(FiguresCsv::exportFile(pr, csv).isSuccess());
    QVERIFY(f.seek(0) || (f.close(), f.open(QIODevice::ReadOnly)));
    f.close();
    // The file is opened anew so that the bytes compared are those of the second export, which
    // replaced the first.
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), FiguresCsv::headerLine().toUtf8() + "\n");

    // An export that cannot be written says so.
    const Error err = FiguresCsv::exportFile(r, m_dir.filePath(QStringLiteral("no/such/dir/x.csv")));
    // The directory does not exist, so the output file cannot be created.
    QCOMPARE(err.code(), int(RecordErrors::CodeCsv));
}

// After samples 0 to 999 the next chunk has to start at 1000. The rows skip one sample, repeat one
// and go back to the beginning.
void TestRecordFile::chunkOutOfOrderStopsOnce_data()
{
    QTest::addColumn<quint64>("nextFirst");
    QTest::newRow("gap") << quint64(1001);
    QTest::newRow("repeat") << quint64(999);
    QTest::newRow("restart") << quint64(0);
}

void TestRecordFile::chunkOutOfOrderStopsOnce()
{
    QFETCH(quint64, nextFirst);
    const QString path = m_dir.filePath(QStringLiteral("gap.h5"));
    RecordWriter w;
    FailedLog failed(&w);
    QVERIFY(w.start(path, makeRun({1000.0}, {2})).isSuccess());
    QVERIFY(RecordTest::pushAll(w, 2, 1000, 100));
    // The result is left unchecked. What the test asks for is that the failure is announced within
    // the time allowed below.
    w.push(0, nextFirst, RecordTest::samples(0, nextFirst, 10));
    // The macro keeps running the event loop while it waits, and the queued signal needs that to
    // arrive.
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 5000);
    QVERIFY(!w.isRecording());
    // This chunk would be in order for channel 1, but after a failure on one channel the whole
    // recording takes nothing more.
    QVERIFY(!w.push(1, 1000, RecordTest::samples(1, 1000, 10)));
    const Error err = w.stop();
    QCOMPARE(err.code(), int(RecordErrors::CodeGap));
    // stop() returns the same error but must not announce it a second time.
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.errors.at(0), err);

    RecordReader r;
    QVERIFY(r.open(path).isSuccess());
    // The ten samples of the offending chunk are left out, and both channels keep what they had
    // before it.
    QCOMPARE(r.sampleCount(0), quint64(1000));
    QCOMPARE(r.sampleCount(1), quint64(1000));
}

void TestRecordFile::queueOverrunStops()
{
    const QString path = m_dir.filePath(QStringLiteral("overrun.h5"));
    RecordWriter w;
    RecordWriter::Options opt;
    // 65536 bytes. The five chunks below take 5 * 1000 * 8 = 40000 bytes and fit even if none has
    // been written yet, while the sixth needs 80000 and can never fit. The outcome thus does not
    // depend on the speed of the writer.
    opt.maxQueueBytes = 64 << 10;
    FailedLog failed(&w);
    QVERIFY(w.start(path, makeRun({1000.0}, {1}), opt).isSuccess());
    for (int i = 0; i < 5; ++i)
        QVERIFY(w.push(0, quint64(i) * 1000, RecordTest::samples(0, quint64(i) * 1000, 1000)));
    // More than the queue may hold at once: refused, and the recording ends.
    QVERIFY(!w.push(0, 5000, RecordTest::samples(0, 5000, 10000)));
    // The refusal takes effect at once, before failed() has been delivered.
    QVERIFY(!w.isRecording());
    // Small enough for the queue and in the right order, yet refused because the recording has
    // ended.
    QVERIFY(!w.push(0, 5000, RecordTest::samples(0, 5000, 10)));
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 5000);
    const Error err = w.stop();
    QCOMPARE(err, RecordErrors::overrun());
    QCOMPARE(failed.count(), 1);
    // Everything taken before, still queued or not, is in the file.
    RecordReader r;
    QVERIFY(r.open(path).isSuccess());
    QCOMPARE(r.sampleCount(0), quint64(5000));
}

void TestRecordFile::lowDiskSpaceRefused()
{
    const QString path = m_dir.filePath(QStringLiteral("full.h5"));
    RecordWriter w;
    RecordWriter::Options opt;
    // No volume has this much free space, so the refusal can be tested without filling a disk.
    opt.minFreeBytes = std::numeric_limits<qint64>::max();
    const Error err = w.start(path, makeRun({1000.0}, {1}), opt);
    QCOMPARE(err.code(), int(RecordErrors::CodeDiskFull));
    QVERIFY(err.msg().contains(path));
    QVERIFY(!w.isRecording());
    // The space is judged before a file is left behind.
    QVERIFY(!QFile::exists(path));
}

void TestRecordFile::noSpaceStopsCleanly()
{
    // The volume refuses to give the file more than 3 MiB.
    const QString path = m_dir.filePath(QStringLiteral("nospace.h5"));
    // Atomic because the callback can run in the writer's thread while the test reads the counter.
    // Declared before the writer, it also outlives the callback that refers to it.
    std::atomic<int> refusals{0};
    RecordWriter w;
    RecordWriter::Options opt;
    opt.doublePrecision = true;
    opt.minFreeBytes = 0;
    opt.reserveBytes = 1 << 20;
    opt.chunkSamples = 1024;
    // Stands in for the claim of disk space: 0 grants it and an errno value refuses it. A claim
    // ending exactly at 3 MiB is still granted.
    opt.allocate = [&refusals](qint64 offset, qint64 length) {
        if (offset + length <= (3 << 20))
            return 0;
        ++refusals;
        return ENOSPC;
    };
    FailedLog failed(&w);
    QVERIFY(w.start(path, makeRun({1e6}, {1}), opt).isSuccess());
    quint64 pushed = 0;
    // The loop could supply 8 MiB, well over the 3 MiB allowed, so a refusal must come before it
    // runs out of samples.
    while (pushed < (1u << 20) && w.isRecording()) {
        QVector<double> v(4096);
        for (int i = 0; i < v.size(); ++i)
            v[i] = double(pushed + quint64(i));
        if (!w.push(0, pushed, v))
            break;
        pushed += 4096;
        QTest::qWait(0);
    }
    const Error err = w.stop();
    QCOMPARE(err, RecordErrors::diskFull(path));
    // The text is compared as well, so the check does not rest on what the equality of two errors
    // takes into account.
    QCOMPARE(err.msg(), RecordErrors::diskFull(path).msg());
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 5000);
    QVERIFY(refusals >= 1);

    // Closed normally: it opens without the reader's fallback, all counted samples in.
    RecordReader r;
    QVERIFY(r.open(path).isSuccess());
    QVERIFY(!r.wasCutOff());
    // 3 MiB hold at most 393216 doubles. The lower bound shows that a good part of the space was
    // used before the stop.
    QVERIFY(r.sampleCount(0) > 100000);
    QCOMPARE(r.sampleCount(0), w.stats().samples);
    QString why;
    QVERIFY2(isCounter(r, 0, &why), qPrintable(why));
}

// The size limit and the ignored signal apply to a whole process, so they are set in a child and
// leave the other tests alone.
void TestRecordFile::writeFailureKeepsValidFile()
{
    const QString path = m_dir.filePath(QStringLiteral("limited.h5"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(ChildEnv), QStringLiteral("limited:") + path);
    child.setProcessEnvironment(env);
    // Starts this same program again; the environment variable makes main() take the child's role.
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForFinished(120000));
    // The child's own sanitizer reports (a leak, for one) end it with a
    // non-zero code; they are shown.
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             qPrintable(QString::fromUtf8(child.readAllStandardError())));
    const QStringList out = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'));
    QVERIFY2(out.size() >= 2, qPrintable(out.join(QLatin1Char('|'))));
    // Hitting the size limit has to be reported as a full disk, although the volume itself has
    // room.
    QCOMPARE(out[0].toInt(), int(RecordErrors::CodeDiskFull));
    QCOMPARE(out[1], RecordErrors::diskFull(path).msg());

    RecordReader r;
    const Error err = r.open(path);
    QVERIFY2(err.isSuccess(), qPrintable(err.msg()));
    // Needed beside isCounter(), which accepts an empty channel.
    QVERIFY(r.sampleCount(0) > 0);
    QString why;
    QVERIFY2(isCounter(r, 0, &why), qPrintable(why));
}

void TestRecordFile::killKeepsFlushedSamples()
{
    const QString path = m_dir.filePath(QStringLiteral("killed.h5"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(ChildEnv), QStringLiteral("paced:") + path);
    child.setProcessEnvironment(env);
    QElapsedTimer clock;
    // (time the report was read, samples pushed by then)
    QVector<QPair<qint64, quint64>> reports;
    // Pipe data arrives in arbitrary pieces. An incomplete last line stays here until the rest of
    // it comes.
    QByteArray pending;
    connect(&child, &QProcess::readyReadStandardOutput, this, [&] {
        pending += child.readAllStandardOutput();
        int nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QList<QByteArray> f = pending.left(nl).split(' ');
            pending.remove(0, nl + 1);
            // A report has two numbers, and the first, the samples pushed, is the one kept. The
            // time is that of reading and so never earlier than the push.
            if (f.size() == 2)
                reports.append({clock.elapsed(), f[0].toULongLong()});
        }
    });
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForStarted(10000));
    // Record for a few seconds, then kill -9.
    QTRY_VERIFY_WITH_TIMEOUT(!reports.isEmpty() && reports.last().first - reports.first().first >= 3000, 60000);
    // The child gets no chance to close the file, so what can be read afterwards is what had been
    // flushed.
    child.kill();
    const qint64 killedAt = clock.elapsed();
    QVERIFY(child.waitForFinished(10000));
    // Also shows that the child was still recording and had not returned with an exit code of its
    // own.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    quint64 dueByKill = 0; // pushed at least a second before the kill
    for (const auto &rep : qAsConst(reports)) {
        // Reports are in order of time, so the last match is the latest. With a kill at 3200 ms,
        // the last report read by 2200 ms sets the count that must be in the file.
        if (rep.first <= killedAt - 1000)
            dueByKill = rep.second;
    }
    QVERIFY(dueByKill > 0);

    RecordReader r;
    const Error err = r.open(path);
    QVERIFY2(err.isSuccess(), qPrintable(err.msg()));
    QVERIFY(r.wasCutOff());
    // More may be there, since samples pushed during the last second can have been flushed too.
    QVERIFY2(r.sampleCount(0) >= dueByKill,
             qPrintable(QStringLiteral("%1 samples, %2 pushed a second before the kill").arg(r.sampleCount(0)).arg(dueByKill)));
    QString why;
    QVERIFY2(isCounter(r, 0, &why), qPrintable(why));
}

// Three answers are told apart: the file cannot be opened, it is no recording at all, or it is a
// recording that is incomplete or of an unknown version.
void TestRecordFile::foreignOrDamagedRefused_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("code");
    QTest::newRow("missing") << "missing" << int(RecordErrors::CodeOpen);
    QTest::newRow("text") << "text" << int(RecordErrors::CodeForeign);
    QTest::newRow("empty") << "empty" << int(RecordErrors::CodeForeign);
    QTest::newRow("other hdf5") << "other" << int(RecordErrors::CodeForeign);
    QTest::newRow("newer format") << "version" << int(RecordErrors::CodeDamaged);
    QTest::newRow("channel gone") << "channel" << int(RecordErrors::CodeDamaged);
    QTest::newRow("attribute gone") << "attribute" << int(RecordErrors::CodeDamaged);
    QTest::newRow("device gone") << "device" << int(RecordErrors::CodeDamaged);
    QTest::newRow("truncated") << "truncated" << int(RecordErrors::CodeDamaged);
}

void TestRecordFile::foreignOrDamagedRefused()
{
    QFETCH(QString, damage);
    QFETCH(int, code);
    const QString path = m_dir.filePath(QStringLiteral("bad-%1.h5").arg(damage));
    if (damage == QLatin1String("text") || damage == QLatin1String("empty")) {
        QFile f(path);
        // For the "empty" row nothing is written, which leaves a file of zero length. The
        // "missing" row reaches none of the branches, so no file exists.
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (damage == QLatin1String("text"))
            f.write("time,value\n0,1\n");
    } else if (damage == QLatin1String("other")) {
        const hid_t f = H5Fcreate(QFile::encodeName(path).constData(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
        QVERIFY(f >= 0);
        // A valid HDF5 file with a group name that recordings use as well. That alone must not
        // make it pass for a recording.
        const hid_t g = H5Gcreate2(f, "channels", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        H5Gclose(g);
        H5Fclose(f);
    } else if (damage != QLatin1String("missing")) {
        RecordWriter w;
        QVERIFY(w.start(path, makeRun({1000.0}, {2})).isSuccess());
        QVERIFY(RecordTest::pushAll(w, 2, 100000, 1000));
        QVERIFY(w.stop().isSuccess());
        if (damage == QLatin1String("truncated")) {
            QFile f(path);
            // The file now ends before the data its HDF5 structures refer to.
            QVERIFY(f.resize(f.size() / 2));
        } else {
            // Lives until the end of this block, so the file is closed before the reader opens it.
            RawFile raw(path);
            QVERIFY(raw.id >= 0);
            if (damage == QLatin1String("version")) {
                // An attribute cannot be created under a name in use, so the old one goes first.
                QVERIFY(H5Adelete(raw.id, "format_version") >= 0);
                const long long v = 99;
                const hid_t space = H5Screate(H5S_SCALAR);
                const hid_t a = H5Acreate2(raw.id, "format_version", H5T_NATIVE_LLONG, space, H5P_DEFAULT, H5P_DEFAULT);
                QVERIFY(H5Awrite(a, H5T_NATIVE_LLONG, &v) >= 0);
                H5Aclose(a);
                H5Sclose(space);
            } else if (damage == QLatin1String("channel")) {
                // The run has two channels, ch000 and ch001, so one of them is now absent while
                // the rest of the recording stays readable.
                QVERIFY(H5Ldelete(raw.id, "channels/ch001", H5P_DEFAULT) >= 0);
            } else if (damage == QLatin1String("attribute")) {
                QVERIFY(H5Adelete_by_name(raw.id, "channels/ch000", "sample_rate", H5P_DEFAULT) >= 0);
            } else if (damage == QLatin1String("device")) {
                QVERIFY(H5Ldelete(raw.id, "devices/dev0", H5P_DEFAULT) >= 0);
            }
        }
    }

    RecordReader r;
    const Error err = r.open(path);
    QCOMPARE(err.code(), code);
    QVERIFY(err.msg().contains(path));
    QVERIFY(!r.isOpen());
    // A refused file leaves nothing of its description in the reader, not even the parts read
    // before the damage was found.
    QVERIFY(r.run().channels.isEmpty());
}

// Written out in place of a QTest main macro, because the role of the process has to be settled
// before any test runs.
int main(int argc, char **argv)
{
    const QString child = qEnvironmentVariable(ChildEnv);
    if (!child.isEmpty()) {
        QCoreApplication app(argc, argv);
        // Splits at the first colon, so colons within the path survive. Any mode other than
        // "paced" runs the limited child.
        const int colon = child.indexOf(QLatin1Char(':'));
        const QString mode = child.left(colon);
        const QString path = child.mid(colon + 1);
        return mode == QLatin1String("paced") ? childPaced(path) : childLimited(path);
    }
    QCoreApplication app(argc, argv);
    TestRecordFile test;
    // The exit code is 0 when all tests passed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_record_file.moc"
