// Measured FFT plans: wisdom files (round trip, damaged or foreign files
// ignored), the switch from quick to measured plans and its thread safety.

#include "vexaltestsignal.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

using VexalTest::analyse;
using VexalTest::makeSignal;

namespace {

struct LogLine
{
    int level;
    QString text;
};

std::mutex logMutex;
QList<LogLine> logLines;

void collectLog(int level, const char *message, void *)
{
    std::lock_guard<std::mutex> lock(logMutex);
    logLines.append({level, QString::fromUtf8(message)});
}

LogLine lastLog()
{
    std::lock_guard<std::mutex> lock(logMutex);
    return logLines.isEmpty() ? LogLine{0, QString()} : logLines.last();
}

// The file format's checksum (CRC-32, as zlib), to build files whose header
// is right around a text FFTW must refuse.
quint32 crc32(const QByteArray &data)
{
    quint32 c = 0xFFFFFFFFu;
    for (unsigned char b : data) {
        c ^= b;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

// The good file's header lines with another wisdom text.
QByteArray withText(const QByteArray &good, const QByteArray &text)
{
    QList<QByteArray> lines = good.split('\n').mid(0, 3);
    lines << "length " + QByteArray::number(text.size()) << "crc32 " + QByteArray::number(crc32(text), 16).rightJustified(8, '0')
          << "";
    return lines.join('\n') + '\n' + text;
}

bool writeFile(const QString &path, const QByteArray &contents)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(contents) == contents.size();
}

// Largest difference of two spectra relative to their largest bin.
double spectrumDifference(const std::vector<double> &a, const std::vector<double> &b)
{
    double diff = 0.0, peak = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        diff = std::max(diff, std::abs(a[i] - b[i]));
        peak = std::max(peak, std::abs(a[i]));
    }
    return diff / peak;
}

bool sameWithinRounding(const VexalTest::Analysis &a, const VexalTest::Analysis &b)
{
    return a.rc == b.rc && a.amp.size() == b.amp.size() && spectrumDifference(a.amp, b.amp) < 1e-12 &&
           std::abs(a.peakFreq - b.peakFreq) < 1e-9 * std::abs(b.peakFreq) && std::abs(a.snr - b.snr) < 1e-6 &&
           std::abs(a.thd - b.thd) < 1e-6 && std::abs(a.sfdr - b.sfdr) < 1e-6;
}

// Sizes only ever planned, never transformed, so they never enter the plan
// cache and only the wisdom in memory decides vexal_plan_is_measured.
constexpr int kWisdomSize = 4100;
constexpr int kRoundTripSize = 4140;
// Measurements that must finish get a minute: a loaded machine must not run
// them out of time.

} // namespace

class TestVexalWisdom : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void roundTrip();
    void damagedOrForeignFileIgnored_data();
    void damagedOrForeignFileIgnored();
    void sameResultsAfterSwitch_data();
    void sameResultsAfterSwitch();
    void switchWhileInUse();
    void timeLimitTooShort();
    void stopDropsQueue();
    void newSizeDuringLongMeasurement();
    void badArguments();

private:
    QTemporaryDir m_dir;
    QString m_goodFile;
    QByteArray m_good;
};

void TestVexalWisdom::initTestCase()
{
    QLocale::setDefault(QLocale::c());
    QVERIFY(m_dir.isValid());
    vexal_set_log_handler(collectLog, nullptr);
    // One good file for the damage cases, measured here.
    vexal_wisdom_forget();
    const int32_t size = kWisdomSize;
    m_goodFile = m_dir.filePath("good.wisdom");
    QCOMPARE(vexal_plan_measure_start(&size, 1, VEXAL_EFFORT_MEASURE, 60.0, m_goodFile.toUtf8().constData()),
             int(VEXAL_OK));
    QCOMPARE(vexal_plan_measure_wait(120.0), int(VEXAL_OK));
    QFile f(m_goodFile);
    QVERIFY(f.open(QIODevice::ReadOnly));
    m_good = f.readAll();
    QVERIFY(m_good.startsWith("vexal-fftw-wisdom 1\nfftw "));
}

void TestVexalWisdom::init()
{
    vexal_wisdom_forget();
    std::lock_guard<std::mutex> lock(logMutex);
    logLines.clear();
}

void TestVexalWisdom::cleanupTestCase()
{
    vexal_plan_measure_stop();
    vexal_set_log_handler(nullptr, nullptr);
}

// Measured plans are saved when something new was measured, and a loaded
// file serves its sizes with measured plans at once.
void TestVexalWisdom::roundTrip()
{
    const QString path = m_dir.filePath("roundtrip.wisdom");
    const int32_t size = kRoundTripSize;
    QCOMPARE(vexal_plan_is_measured(size), 0);
    QCOMPARE(vexal_plan_measure_start(&size, 1, VEXAL_EFFORT_MEASURE, 60.0, path.toUtf8().constData()),
             int(VEXAL_OK));
    QCOMPARE(vexal_plan_measure_wait(120.0), int(VEXAL_OK));
    QVERIFY(QFile::exists(path));
    QCOMPARE(lastLog().level, int(VEXAL_LOG_INFO));
    QVERIFY2(lastLog().text.contains("saved"), qPrintable(lastLog().text));
    QCOMPARE(vexal_plan_is_measured(size), 1);

    vexal_wisdom_forget();
    QCOMPARE(vexal_plan_is_measured(size), 0);
    QCOMPARE(vexal_wisdom_load(path.toUtf8().constData()), int(VEXAL_OK));
    QCOMPARE(vexal_plan_is_measured(size), 1);

    // Nothing new measured: no file is written.
    const QString again = m_dir.filePath("again.wisdom");
    QCOMPARE(vexal_plan_measure_start(&size, 1, VEXAL_EFFORT_MEASURE, 60.0, again.toUtf8().constData()),
             int(VEXAL_OK));
    QCOMPARE(vexal_plan_measure_wait(120.0), int(VEXAL_OK));
    QVERIFY(!QFile::exists(again));

    // A folder that does not exist: an error and a warning, no file.
    const QString nowhere = m_dir.filePath("missing/folder/x.wisdom");
    QCOMPARE(vexal_wisdom_save(nowhere.toUtf8().constData()), int(VEXAL_ERR_FILE));
    QCOMPARE(lastLog().level, int(VEXAL_LOG_WARNING));
}

void TestVexalWisdom::damagedOrForeignFileIgnored_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("writeIt");
    QTest::addColumn<int>("rc");
    QTest::addColumn<QString>("reason");

    const QByteArray good = m_good;
    const int textStart = good.indexOf("\n\n") + 2;
    QVERIFY(textStart > 2 && textStart < good.size());
    QByteArray flipped = good;
    flipped[textStart + (good.size() - textStart) / 2] = flipped[textStart + (good.size() - textStart) / 2] ^ 0x01;
    QByteArray otherFftw = good;
    otherFftw.replace(good.indexOf("\nfftw ") + 6, good.indexOf('\n', good.indexOf("\nfftw ") + 1) - good.indexOf("\nfftw ") - 6, "fftw-3.2.2");
    QByteArray otherCpu = good;
    const int cpuAt = good.indexOf("\ncpu ") + 5;
    otherCpu.replace(cpuAt, good.indexOf('\n', cpuAt) - cpuAt, "sparc");
    QByteArray otherVersion = good;
    otherVersion.replace("vexal-fftw-wisdom 1", "vexal-fftw-wisdom 2");
    const QByteArray text = good.mid(textStart);
    QByteArray junk(1000, '\0');
    for (int i = 0; i < junk.size(); ++i)
        junk[i] = char((i * 7919 + 13) % 256);

    QTest::newRow("missing file") << QByteArray() << false << int(VEXAL_ERR_FILE) << "No such file";
    QTest::newRow("empty") << QByteArray() << true << int(VEXAL_ERR_WISDOM) << "not a wisdom file";
    QTest::newRow("binary junk") << junk << true << int(VEXAL_ERR_WISDOM) << "not a wisdom file";
    QTest::newRow("bare FFTW wisdom") << text << true << int(VEXAL_ERR_WISDOM) << "not a wisdom file";
    QTest::newRow("other format version") << otherVersion << true << int(VEXAL_ERR_WISDOM) << "not a wisdom file";
    QTest::newRow("other FFTW version") << otherFftw << true << int(VEXAL_ERR_WISDOM) << "FFTW version";
    QTest::newRow("other processor") << otherCpu << true << int(VEXAL_ERR_WISDOM) << "processor";
    QTest::newRow("header cut short") << good.left(textStart - 3) << true << int(VEXAL_ERR_WISDOM) << "header";
    QTest::newRow("truncated") << good.left(good.size() - 10) << true << int(VEXAL_ERR_WISDOM) << "truncated";
    QTest::newRow("extended") << good + "(x)" << true << int(VEXAL_ERR_WISDOM) << "truncated";
    QTest::newRow("one bit changed") << flipped << true << int(VEXAL_ERR_WISDOM) << "checksum";
    QTest::newRow("text FFTW refuses") << withText(good, "(fftw-3.3 wisdom\n  (garbage") << true
                                       << int(VEXAL_ERR_WISDOM) << "FFTW refused";
    QTest::newRow("zero byte in the text") << withText(good, text.left(20) + '\0' + text.mid(20)) << true
                                           << int(VEXAL_ERR_WISDOM) << "damaged";
    QTest::newRow("too large") << withText(good, text + QByteArray(5 << 20, ' ')) << true
                               << int(VEXAL_ERR_WISDOM) << "too large";
    QTest::newRow("intact") << good << true << int(VEXAL_OK) << "loaded";
}

// Only an intact file of this FFTW and processor reaches FFTW; every other
// one is refused with a log line naming the file and the reason.
void TestVexalWisdom::damagedOrForeignFileIgnored()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, writeIt);
    QFETCH(int, rc);
    QFETCH(QString, reason);

    const QString path = m_dir.filePath("case.wisdom");
    QFile::remove(path);
    if (writeIt)
        QVERIFY(writeFile(path, contents));
    QCOMPARE(vexal_wisdom_load(path.toUtf8().constData()), rc);
    QCOMPARE(vexal_plan_is_measured(kWisdomSize), rc == VEXAL_OK ? 1 : 0);
    const LogLine line = lastLog();
    QCOMPARE(line.level, int(rc == VEXAL_ERR_WISDOM ? VEXAL_LOG_WARNING : VEXAL_LOG_INFO));
    QVERIFY2(line.text.contains(path) && line.text.contains(reason), qPrintable(line.text));
}

void TestVexalWisdom::sameResultsAfterSwitch_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("effort");
    QTest::newRow("power of two") << 8192 << int(VEXAL_EFFORT_MEASURE);
    QTest::newRow("mixed radix, patient") << 3000 << int(VEXAL_EFFORT_PATIENT);
    QTest::newRow("odd, two primes") << 2501 << int(VEXAL_EFFORT_MEASURE);
}

// A cached size served by a quick plan switches to the measured plan, and the
// spectrum and figures stay the same to within rounding.
void TestVexalWisdom::sameResultsAfterSwitch()
{
    QFETCH(int, n);
    QFETCH(int, effort);
    const auto x = makeSignal(n, 0.1, {{n / 9.37, 1.0, 0.3}, {2 * n / 9.37, 1e-3, 0.0}}, 1e-4, 5);
    const auto quick = analyse(x);
    QCOMPARE(quick.rc, int(VEXAL_OK));
    QCOMPARE(vexal_plan_is_measured(n), 0);

    const int32_t size = n;
    QCOMPARE(vexal_plan_measure_start(&size, 1, effort, 60.0, nullptr), int(VEXAL_OK));
    QCOMPARE(vexal_plan_measure_wait(120.0), int(VEXAL_OK));
    QVERIFY2(vexal_plan_is_measured(n) == 1, qPrintable(lastLog().text));
    const auto measured = analyse(x);
    QVERIFY2(sameWithinRounding(measured, quick),
             qPrintable(QString("spectra differ by %1 of the peak").arg(spectrumDifference(measured.amp, quick.amp))));
}

// Threads keep analysing while plans are measured, switched, loaded from a
// file and evicted from the cache; every result matches the quick plan's.
void TestVexalWisdom::switchWhileInUse()
{
    // More sizes than the plan cache holds, so evicted plans are dropped while
    // the planner is busy measuring.
    const std::vector<int> sizes{16384, 12000, 900, 901, 902, 903, 904, 905, 906, 907};
    std::vector<std::vector<double>> blocks;
    std::vector<VexalTest::Analysis> reference;
    for (int n : sizes) {
        blocks.push_back(makeSignal(n, 0.0, {{n / 11.3, 1.0, 0.0}}, 1e-4, n));
        reference.push_back(analyse(blocks.back()));
    }
    std::atomic_bool switched{false};
    std::atomic_bool done{false};
    std::atomic_int mismatches{0};
    std::atomic_int roundsAfterSwitch{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&, t] {
            while (!done) {
                const bool after = switched;
                for (std::size_t i = 0; i < sizes.size(); ++i) {
                    const std::size_t k = (i + t * 3) % sizes.size();
                    if (!sameWithinRounding(analyse(blocks[k]), reference[k]))
                        ++mismatches;
                }
                if (after)
                    ++roundsAfterSwitch;
            }
        });
    }
    const int32_t measure[] = {16384, 12000};
    QCOMPARE(vexal_plan_measure_start(measure, 2, VEXAL_EFFORT_MEASURE, 60.0, nullptr), int(VEXAL_OK));
    QCOMPARE(vexal_wisdom_load(m_goodFile.toUtf8().constData()), int(VEXAL_OK));
    const int waited = vexal_plan_measure_wait(120.0);
    switched = true;
    QElapsedTimer clock;
    clock.start();
    while (roundsAfterSwitch < 6 && clock.elapsed() < 60000)
        QTest::qSleep(10);
    done = true;
    for (auto &th : threads)
        th.join();
    QCOMPARE(waited, int(VEXAL_OK));
    QCOMPARE(mismatches.load(), 0);
    QVERIFY(roundsAfterSwitch >= 6);
    // A size evicted meanwhile comes back from the wisdom, measured.
    QCOMPARE(vexal_plan_is_measured(16384), 1);
    QCOMPARE(vexal_plan_is_measured(12000), 1);
}

// A measurement cut off by its time limit leaves the quick plan in use and
// says so; nothing counts as measured or is saved.
void TestVexalWisdom::timeLimitTooShort()
{
    const int n = 65540;
    const auto x = makeSignal(n, 0.0, {{n / 7.7, 1.0, 0.0}});
    const auto quick = analyse(x);
    const QString path = m_dir.filePath("cut.wisdom");
    const int32_t size = n;
    QCOMPARE(vexal_plan_measure_start(&size, 1, VEXAL_EFFORT_MEASURE, 1e-6, path.toUtf8().constData()),
             int(VEXAL_OK));
    QCOMPARE(vexal_plan_measure_wait(120.0), int(VEXAL_OK));
    QCOMPARE(vexal_plan_is_measured(n), 0);
    QCOMPARE(lastLog().level, int(VEXAL_LOG_WARNING));
    QVERIFY2(lastLog().text.contains("not measured"), qPrintable(lastLog().text));
    QVERIFY(!QFile::exists(path));
    QVERIFY(sameWithinRounding(analyse(x), quick));
}

// Stop cuts the size in progress short, drops what is queued and saves
// nothing; without the cut it would measure for minutes.
void TestVexalWisdom::stopDropsQueue()
{
    const QString path = m_dir.filePath("stopped.wisdom");
    const int32_t sizes[] = {1048573, 1048571, 1048569};
    QCOMPARE(vexal_plan_measure_start(sizes, 3, VEXAL_EFFORT_PATIENT, 600.0, path.toUtf8().constData()),
             int(VEXAL_OK));
    QTest::qSleep(200); // usually into the first size
    vexal_plan_measure_stop();
    QCOMPARE(vexal_plan_measure_wait(0.0), int(VEXAL_OK));
    for (int32_t n : sizes)
        QCOMPARE(vexal_plan_is_measured(n), 0);
    QVERIFY(!QFile::exists(path));
    const LogLine line = lastLog();
    QVERIFY2(line.text.isEmpty() || line.text.contains("stopped"), qPrintable(line.text));

    // The measurement can be started again after a stop.
    const int32_t small = 4200;
    QCOMPARE(vexal_plan_measure_start(&small, 1, VEXAL_EFFORT_MEASURE, 60.0, nullptr), int(VEXAL_OK));
    QCOMPARE(vexal_plan_measure_wait(120.0), int(VEXAL_OK));
    QCOMPARE(vexal_plan_is_measured(small), 1);
}

// The first block of a new size gets its quick plan while a measurement of
// minutes is in progress: the measurement gives way and is taken up again.
void TestVexalWisdom::newSizeDuringLongMeasurement()
{
    const int32_t big = 1048573;
    QCOMPARE(vexal_plan_measure_start(&big, 1, VEXAL_EFFORT_PATIENT, 600.0, nullptr), int(VEXAL_OK));
    // Each round gives the measurement time to hold the planner again; one
    // round usually does, a busy machine may need more.
    bool gaveWay = false;
    for (int n = 5001; n < 5011 && !gaveWay; ++n) {
        QTest::qSleep(300);
        const auto x = makeSignal(n, 0.0, {{n / 7.7, 1.0, 0.0}});
        VexalTest::Analysis result;
        std::atomic_bool done{false};
        std::thread block([&] {
            result = analyse(x);
            done = true;
        });
        QElapsedTimer clock;
        clock.start();
        while (!done && clock.elapsed() < 60000)
            QTest::qSleep(5);
        const bool arrived = done;
        const bool measuring = vexal_plan_measure_wait(0.0) == VEXAL_ERR_BUSY;
        if (!arrived)
            vexal_plan_measure_stop(); // lets the block finish
        block.join();
        QVERIFY2(arrived, qPrintable(QString("N = %1 waited over a minute for the measurement").arg(n)));
        QCOMPARE(result.rc, int(VEXAL_OK));
        QVERIFY2(measuring, qPrintable(lastLog().text));
        std::lock_guard<std::mutex> lock(logMutex);
        for (const LogLine &line : logLines)
            gaveWay = gaveWay || (line.text.contains("gave way") && line.text.contains(QString::number(big)));
    }
    QVERIFY2(gaveWay, qPrintable(lastLog().text));
    QCOMPARE(vexal_plan_measure_wait(0.0), int(VEXAL_ERR_BUSY));
    vexal_plan_measure_stop();
    QCOMPARE(vexal_plan_is_measured(big), 0);
}

void TestVexalWisdom::badArguments()
{
    const int32_t size = 4096;
    const double nan = std::nan("");
    QCOMPARE(vexal_plan_measure_start(nullptr, 1, VEXAL_EFFORT_MEASURE, 1.0, nullptr), int(VEXAL_ERR_NULL_POINTER));
    QCOMPARE(vexal_plan_measure_start(&size, -1, VEXAL_EFFORT_MEASURE, 1.0, nullptr), int(VEXAL_ERR_ARGUMENT));
    QCOMPARE(vexal_plan_measure_start(&size, 1, 0, 1.0, nullptr), int(VEXAL_ERR_ARGUMENT));
    QCOMPARE(vexal_plan_measure_start(&size, 1, 3, 1.0, nullptr), int(VEXAL_ERR_ARGUMENT));
    QCOMPARE(vexal_plan_measure_start(&size, 1, VEXAL_EFFORT_MEASURE, 0.0, nullptr), int(VEXAL_ERR_ARGUMENT));
    QCOMPARE(vexal_plan_measure_start(&size, 1, VEXAL_EFFORT_MEASURE, nan, nullptr), int(VEXAL_ERR_ARGUMENT));
    QCOMPARE(vexal_plan_measure_start(nullptr, 0, VEXAL_EFFORT_MEASURE, 1.0, nullptr), int(VEXAL_OK));
    QCOMPARE(vexal_plan_measure_wait(0.0), int(VEXAL_OK));
    QCOMPARE(vexal_wisdom_load(nullptr), int(VEXAL_ERR_NULL_POINTER));
    QCOMPARE(vexal_wisdom_save(nullptr), int(VEXAL_ERR_NULL_POINTER));
    QCOMPARE(vexal_plan_is_measured(0), 0);
    QCOMPARE(vexal_plan_is_measured(-5), 0);
}

QTEST_GUILESS_MAIN(TestVexalWisdom)
#include "tst_vexalwisdom.moc"
