/*
 * Records a short synthetic run to disk and checks that it can be played back through the device
 * interface: found by the resolver, configured, started and read like acquisition hardware. The
 * first slot writes one recording that most later slots share, so it must succeed before they run.
 * Expected samples are computed from channel and frame number, so the tests keep no copy of the
 * recorded data. Unpaced playback is read to its end and restarted, while paced playback is
 * measured against a clock.
 */
#include "device/devadcconfig.h"
#include "device/devicetypeinfo.h"
#include "record/recorderrors.h"
#include "record/recordwriter.h"
#include "record/replayconfig.h"
#include "record/replaydevice.h"
#include "record/replayresolver.h"

#include "recordtestutil.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace Tavrix;

namespace {

// Two devices: 2 channels at 1 kHz (physical 0 and 2), 1 channel at 250 Hz.
const quint64 Frames = 2500;

} // namespace

class TestRecordReplay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void resolverMakesOneDevicePerRecordedDevice();
    void foreignFileAddsNothing();
    void replayDeliversRecordedSamples_data();
    void replayDeliversRecordedSamples();
    void pacedReplayKeepsTheRecordedRate();
    void pacedChoiceIsStored();
    void replacedFileRefusedOnOpen();

private:
    // Writes a new three-channel recording under this name in m_dir and returns its path. QVERIFY
    // leaves a function with a plain return, so it can't be used here; failure comes back as an
    // empty string that callers must check.
    QString record(const QString &name);
    // Owns the recordings: the directory is deleted with the test object.
    QTemporaryDir m_dir;
    // Set once by initTestCase() and only read afterwards. A test that overwrites its file has to
    // make its own with record().
    QString m_path;
};

QString TestRecordReplay::record(const QString &name)
{
    const QString path = m_dir.filePath(name);
    RecordWriter w;
    RecordWriter::Options opt;
    // The replay test compares samples with sampleValue() by exact equality, which rounding to
    // single precision could break.
    opt.doublePrecision = true;
    if (!w.start(path, RecordTest::makeRun({1000.0, 250.0}, {2, 1}), opt).isSuccess() ||
        !RecordTest::pushAll(w, 3, Frames, 333) || !w.stop().isSuccess())
        return QString();
    return path;
}

void TestRecordReplay::initTestCase()
{
    QLocale::setDefault(QLocale::c());
    QVERIFY(m_dir.isValid());
    m_path = record(QStringLiteral("run.h5"));
    // A failure in initTestCase() makes Qt Test skip the other test functions, so they can use
    // m_path unchecked.
    QVERIFY(!m_path.isEmpty());
}

void TestRecordReplay::resolverMakesOneDevicePerRecordedDevice()
{
    ReplayResolver *res = ReplayResolver::resolver();
    QList<QSharedPointer<Device>> added;
    QVERIFY(res->addFile(m_path, &added).isSuccess());
    QCOMPARE(added.size(), 2);
    QCOMPARE(added[0]->name(), QStringLiteral("Replay"));
    QCOMPARE(added[0]->devStr(), QStringLiteral("Replay, run.h5: Testo-0, S100"));
    QCOMPARE(added[1]->devStr(), QStringLiteral("Replay, run.h5: Testo-1, S101"));
    QCOMPARE(added[0]->location(), QFileInfo(m_path).absoluteFilePath());
    QVERIFY(!added[0]->isOpened());
    QVERIFY(added[0]->devAdc());
    QVERIFY(!added[0]->devOutSync());

    // Adding the file again keeps its devices (and their configuration).
    QList<QSharedPointer<Device>> again;
    QVERIFY(res->addFile(m_path, &again).isSuccess());
    // Shared pointers compare by address, so this asks for the very same device objects, not for
    // equal-looking new ones.
    QCOMPARE(again, added);
    QCOMPARE(res->getDevList(), added);
    QCOMPARE(res->files(), QStringList{QFileInfo(m_path).absoluteFilePath()});
    // The resolver outlives this test, and foreignFileAddsNothing() expects it to hold no devices
    // and no files.
    res->removeFile(m_path);
    QVERIFY(res->getDevList().isEmpty());
}

void TestRecordReplay::foreignFileAddsNothing()
{
    const QString path = m_dir.filePath(QStringLiteral("notes.h5"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a recording");
    f.close();
    QList<QSharedPointer<Device>> added;
    const Error err = ReplayResolver::resolver()->addFile(path, &added);
    QCOMPARE(err.code(), int(RecordErrors::CodeForeign));
    QVERIFY(added.isEmpty());
    QVERIFY(ReplayResolver::resolver()->getDevList().isEmpty());
    QVERIFY(ReplayResolver::resolver()->files().isEmpty());
}

void TestRecordReplay::replayDeliversRecordedSamples_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<unsigned>("readSize");
    QTest::newRow("two channels, one frame a read") << 0 << 2u;
    // With two channels a read of 15 values may return at most 14, which is 7 whole frames.
    QTest::newRow("two channels, odd size: whole frames only") << 0 << 15u;
    // More than the 5000 values the first device has in total, so the read size never limits the
    // result.
    QTest::newRow("two channels, all at once") << 0 << 100000u;
    QTest::newRow("one channel") << 1 << 64u;
}

void TestRecordReplay::replayDeliversRecordedSamples()
{
    QFETCH(int, source);
    QFETCH(unsigned, readSize);
    const RecordRun run = RecordTest::makeRun({1000.0, 250.0}, {2, 1});
    ReplayDevice dev(m_path, source, run);
    QVERIFY(dev.open().isSuccess());
    auto *cfg = dynamic_cast<const ReplayConfig *>(dev.config());
    QVERIFY(cfg);
    // config() gives const access only, so the change is made on an owned clone and handed back
    // through configure().
    auto replayOnly = std::unique_ptr<ReplayConfig>(cfg->clone());
    replayOnly->setPaced(false);
    QVERIFY(dev.configure(replayOnly.get()).isSuccess());
    QVERIFY2(dev.adcHoldsData(), "an unpaced replay waits for its reader");

    // The device looks like the recorded one: its channels, ranges and rate.
    const QVector<int> fileChannels = source == 0 ? QVector<int>{0, 1} : QVector<int>{2};
    const DevAdcConfig *adc = dev.adcConfig();
    QCOMPARE(adc->adcEnabledChCnt(), fileChannels.size());
    QCOMPARE(adc->adcChFreq(), run.sources[source].sampleRate);
    for (int i = 0; i < fileChannels.size(); ++i) {
        const RecordChannel &ch = run.channels[fileChannels[i]];
        QCOMPARE(adc->adcChNum(i), ch.physChannel);
        // Ranges are asked for by physical channel, while adcChNum() takes the position among the
        // enabled ones: on the first device position 1 is physical channel 2.
        QCOMPARE(adc->adcChRangeMaxVal(ch.physChannel), ch.rangeMax);
        QCOMPARE(adc->adcChRangeMinVal(ch.physChannel), ch.rangeMin);
    }
    QCOMPARE(dev.totalFrames(), Frames);

    QVERIFY(dev.adcStart().isSuccess());
    const int k = fileChannels.size();
    QVector<double> buf(static_cast<int>(readSize));
    quint64 frame = 0;
    int reads = 0;
    // The smallest read size needs 2500 reads. The cap ends the loop if reads keep succeeding
    // without data, and the frame count check below then fails.
    while (frame < Frames && reads++ < 100000) {
        // A value no correct read can leave behind: it is odd, which fails the whole-frame check
        // for two channels, and above 64, which fails the size check for one.
        unsigned got = 12345;
        QVERIFY(dev.adcGetData(buf.data(), readSize, 0, 100, &got).isSuccess());
        QCOMPARE(got % unsigned(k), 0u);
        QVERIFY(got <= readSize);
        for (unsigned j = 0; j < got; ++j) {
            // Values are interleaved by frame. With two channels, j = 5 is the second channel of
            // the third frame in this read: 5 / 2 = 2 and 5 % 2 = 1.
            const quint64 f = frame + j / unsigned(k);
            const int ch = fileChannels[int(j % unsigned(k))];
            if (buf[int(j)] != RecordTest::sampleValue(ch, f))
                QFAIL(qPrintable(QStringLiteral("frame %1 channel %2: %3").arg(f).arg(ch).arg(buf[int(j)])));
        }
        frame += got / unsigned(k);
    }
    QCOMPARE(frame, Frames);
    QVERIFY(dev.atEnd());
    QCOMPARE(dev.adcGetChStatus(fileChannels.size() == 2 ? 2 : 0, false), DevAdc::ChStatusOk);

    // Past the end: nothing more, the read just waits its timeout.
    unsigned got = 1;
    QVERIFY(dev.adcGetData(buf.data(), readSize, 0, 20, &got).isSuccess());
    QCOMPARE(got, 0u);
    QVERIFY(dev.adcStop().isSuccess());

    // A new start plays from the beginning.
    QVERIFY(dev.adcStart().isSuccess());
    QVERIFY(dev.adcGetData(buf.data(), readSize, 0, 100, &got).isSuccess());
    QVERIFY(got > 0);
    // Valid only after the check that got is above zero, as buf still holds values from the
    // earlier reads.
    QCOMPARE(buf[0], RecordTest::sampleValue(fileChannels[0], 0));
    QVERIFY(dev.adcStop().isSuccess());
    QVERIFY(dev.close().isSuccess());
    QVERIFY(!dev.isOpened());
}

void TestRecordReplay::pacedReplayKeepsTheRecordedRate()
{
    // Paced at 250 Hz (the default): the 2500 frames take ten seconds, so
    // look at the first 125 only.
    ReplayDevice dev(m_path, 1, RecordTest::makeRun({1000.0, 250.0}, {2, 1}));
    QVERIFY(dev.open().isSuccess());
    QVERIFY(dynamic_cast<const ReplayConfig *>(dev.config())->paced());
    QVERIFY2(!dev.adcHoldsData(), "a paced replay runs on like a live module");
    // Started before the replay, so that the replay's time line never leads
    // this clock, however long adcStart() takes to return.
    QElapsedTimer clock;
    clock.start();
    QVERIFY(dev.adcStart().isSuccess());
    QVector<double> buf(1000);
    quint64 frames = 0;
    // 125 frames at 250 Hz are half a second of recording, enough to see the pace without waiting
    // for the end.
    while (frames < 125) {
        unsigned got = 0;
        QVERIFY(dev.adcGetData(buf.data(), unsigned(buf.size()), 0, 100, &got).isSuccess());
        // This device has one channel, so the number of values is also the number of frames.
        frames += got;
        // Never ahead of the recorded time line.
        QVERIFY2(double(frames) <= clock.nsecsElapsed() * 1e-9 * 250.0 + 1.0,
                 qPrintable(QStringLiteral("%1 frames after %2 ms").arg(frames).arg(clock.elapsed())));
        // Turns a replay that stalls into a failure instead of an endless loop. The bound is
        // generous because a slow machine may deliver late; only being early is an error.
        QVERIFY(clock.elapsed() < 60000);
    }
    QVERIFY(dev.adcStop().isSuccess());
}

void TestRecordReplay::pacedChoiceIsStored()
{
    ReplayDevice dev(m_path, 0, RecordTest::makeRun({1000.0, 250.0}, {2, 1}));
    auto cfg = std::unique_ptr<ReplayConfig>(dynamic_cast<const ReplayConfig *>(dev.config())->clone());
    cfg->setPaced(false);
    QVERIFY(dev.configure(cfg.get()).isSuccess());
    QSettings set(m_dir.filePath(QStringLiteral("replay.ini")), QSettings::IniFormat);
    QVERIFY(dev.saveConfig(set, dev.devKey()).isSuccess());
    set.sync();
    QCOMPARE(set.value(dev.devKey() + QStringLiteral("/Replay/paced")).toBool(), false);

    ReplayDevice other(m_path, 0, RecordTest::makeRun({1000.0, 250.0}, {2, 1}));
    // A new device starts out paced, so the unpaced state checked after loadConfig() must have
    // come from the settings. This needs both devices to give the same devKey().
    QVERIFY(dynamic_cast<const ReplayConfig *>(other.config())->paced());
    QVERIFY(other.loadConfig(set, other.devKey()).isSuccess());
    QVERIFY(!dynamic_cast<const ReplayConfig *>(other.config())->paced());
}

void TestRecordReplay::replacedFileRefusedOnOpen()
{
    // A separate file, because overwriting m_path would spoil the recording for other tests.
    const QString path = record(QStringLiteral("replaced.h5"));
    QVERIFY(!path.isEmpty());
    // Built before the file is replaced, so the device holds a description with two sources at
    // 1000 and 250 Hz while the file then has one at 500 Hz. open() must notice the mismatch.
    ReplayDevice dev(path, 0, RecordTest::makeRun({1000.0, 250.0}, {2, 1}));
    // Another run with other rates is written over it.
    RecordWriter w;
    QVERIFY(w.start(path, RecordTest::makeRun({500.0}, {2})).isSuccess());
    QVERIFY(w.stop().isSuccess());
    const Error err = dev.open();
    QCOMPARE(err.code(), int(RecordErrors::CodeDamaged));
    QVERIFY(!dev.isOpened());
}

QTEST_GUILESS_MAIN(TestRecordReplay)
#include "tst_record_replay.moc"
