/*
 * Runs a simulated acquisition module at full speed, records what it delivers and has an external
 * Python script check the resulting file. Data goes from the device's interleaved buffer through a
 * per-channel split into the writer's queue. The device must be configured before the run
 * description is taken from it, and the writer must be stopped before the script opens the file.
 */
#include "device/devadc.h"
#include "device/devadcconfig.h"
#include "device/device.h"
#include "kesto/kestoconfig.h"
#include "kesto/kestoresolver.h"
#include "record/recordreader.h"
#include "record/recordrun.h"
#include "record/recordwriter.h"
#include "support/h5python.h"

#include <kestosim.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

using namespace Tavrix;

namespace {

const char *const World = R"(
[world]
speed = unpaced

[module Nuvik]
serial = R100
location = usb-record-1
ch1 = sine amp=1 freq=1000
ch2 = counter
)";

} // namespace

class TestRecordSimRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void recordedRunOpensInPython();
};

void TestRecordSimRun::initTestCase()
{
    QLocale::setDefault(QLocale::c());
    // The world has to be loaded before the resolver is asked for devices, since the test looks
    // for the module defined in it.
    QCOMPARE(KestoSim_LoadWorld(World), 0);
}

// A simulated module run, received the way the acquisition thread does it
// (100 ms chunks split per channel), recorded and checked with h5py.
void TestRecordSimRun::recordedRunOpensInPython()
{
    const QString python = TavrixTest::pythonWithH5py();
    if (python.isEmpty())
        QSKIP("no python3 with h5py and numpy (Debian: python3-h5py)");

    QSharedPointer<Device> dev;
    for (const QSharedPointer<Device> &d : kestoResolver::resolver()->getDevList()) {
        if (d->serial() == QLatin1String("R100") || d->location() == QLatin1String("usb-record-1"))
            dev = d;
    }
    QVERIFY(dev);
    QVERIFY(dev->open().isSuccess());
    std::unique_ptr<DeviceConfig> cfg(dev->config()->clone());
    auto *kc = static_cast<kestoConfig *>(cfg.get());
    // Exactly the first two channels stay enabled, whatever the default was. The buffer size and
    // the split below rely on two values per frame.
    for (int ch = 0; ch < 32; ++ch)
        kc->setAdcChEnabled(ch, ch < 2);
    kc->setAdcChRangeNum(0, 1); // ±5 V for the 1 V sine
    QVERIFY(dev->configure(kc).isSuccess());
    DevAdc *adc = dev->devAdc();
    QCOMPARE(adc->adcConfig()->adcEnabledChCnt(), 2);
    // Read back after configure(), so the chunk size follows the rate the device really uses.
    const double rate = adc->adcConfig()->adcChFreq();
    QVERIFY(rate > 0);

    RecordRun run;
    QVERIFY(run.addDevice(dev.data()));
    QCOMPARE(run.channels.size(), 2);
    QCOMPARE(run.channels[1].name, QStringLiteral("Channel 2"));
    QVERIFY(run.sources[0].configuration.contains(QLatin1String("FreqAdc")));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("simrun.h5"));
    RecordWriter writer;
    QVERIFY(writer.start(path, run).isSuccess());

    const quint64 wanted = 10000000;
    // Frames in 100 ms: at 250 kHz this would be 25000, and 400 chunks would make up the run.
    const int chunk = int(rate / 10);
    std::vector<double> buf(size_t(chunk) * 2);
    quint64 counter = 0;
    QVERIFY(adc->adcStart().isSuccess());
    while (counter < wanted) {
        size_t filled = 0;
        // One read may return less than asked for, so reading goes on until the chunk is full and
        // the split sees only whole frames.
        while (filled < buf.size()) {
            unsigned got = 0;
            const Error err = adc->adcGetData(buf.data() + filled, unsigned(buf.size() - filled), 0, 100, &got);
            QVERIFY2(err.isSuccess(), qPrintable(err.msg()));
            filled += got;
        }
        for (int ch = 0; ch < 2; ++ch) {
            QVector<double> v(chunk);
            for (int j = 0; j < chunk; ++j)
                v[j] = buf[size_t(j) * 2 + size_t(ch)];
            // The whole run (160 MB) fits in the writer's queue: no push is
            // refused however slowly the disk takes it.
            QVERIFY(writer.push(ch, counter, v));
        }
        // Advanced after both channels are pushed, so they share the same start frame. The last
        // chunk may pass wanted: chunks of 30000 end at 10020000, which is why the statistics are
        // compared with counter.
        counter += quint64(chunk);
    }
    QVERIFY(adc->adcStop().isSuccess());
    const Error err = writer.stop();
    QVERIFY2(err.isSuccess(), qPrintable(err.msg()));
    QCOMPARE(writer.stats().samples, 2 * counter);

    QProcess check;
    // Brings the script's error output into the failure message as well.
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(python, {QStringLiteral(TAVRIX_RECORD_CHECK_SCRIPT), path, QStringLiteral("1"), QStringLiteral("0"),
                         QString::number(wanted), QStringLiteral("1000"), QStringLiteral("1")});
    QVERIFY(check.waitForFinished(300000));
    const QString out = QString::fromUtf8(check.readAll()).trimmed();
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    QVERIFY2(check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0, qPrintable(out));
    qInfo("%s", qPrintable(out));
}

QTEST_GUILESS_MAIN(TestRecordSimRun)
#include "tst_record_simrun.moc"
