// The recording's figures log: a block shown before the tap has seen its
// channel's first recorded chunk still gets its row, and blocks cut before
// the recording began get none.

#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "acquisition/adcreceiver.h"
#include "acquisition/datablock.h"
#include "acquisition/indatachannelsconfig.h"
#include "acquisition/recordcontroller.h"
#include "record/recordreader.h"
#include "support/fakedevices.h"
#include "support/testsettings.h"

using namespace TavrixStudio;

namespace {

QSharedPointer<AdcReceiver::Data> chunk(const QSharedPointer<ChannelInfo> &ch, quint64 first, int n)
{
    QSharedPointer<AdcReceiver::Data> d(new AdcReceiver::Data);
    d->firstSample = first;
    d->dt = 1e-3;
    d->channel = ch;
    d->values.fill(0.25, n);
    return d;
}

QSharedPointer<DataBlock> block(const QSharedPointer<ChannelInfo> &ch, quint64 first, double dc)
{
    QSharedPointer<DataBlock> b(new DataBlock);
    b->channel = ch;
    b->dt = 1e-3;
    b->firstSample = first;
    b->values.fill(0.25, 100);
    b->results.insert(QStringLiteral("DC"), dc);
    return b;
}

} // namespace

class TestRecordController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        TavrixTest::setAppIdentity();
    }

    void blockShownBeforeItsChunkIsTapped()
    {
        QSettings().setValue(QStringLiteral("%1/%2").arg(RecordController::SettingsGroup,
                                                          RecordController::KeyFiguresLog),
                             true);
        QSharedPointer<Fake::Device> dev = Fake::adcDevice("R", 2000, {0, 1});
        InDataChannelsConfig list;
        const QVector<QSharedPointer<ChannelInfo>> channels{list.add(dev, 0, QStringLiteral("A")),
                                                            list.add(dev, 1, QStringLiteral("B"))};
        AdcReceiver receiver(dev, channels);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("race.h5"));

        RecordController recorder;
        recorder.arm(path);
        recorder.runPrepared({&receiver}, channels);
        QVERIFY(recorder.isRecording());

        // The recording begins with the chunks from sample 1000. Channel A's
        // first block in it is shown before the tap has seen that chunk, and
        // a block of B cut before the recording comes along.
        recorder.logBlocks({block(channels[0], 1000, 1.0), block(channels[1], 900, 9.0)});
        emit receiver.dataReceived({chunk(channels[0], 1000, 500), chunk(channels[1], 1000, 500)});
        recorder.logBlocks({block(channels[0], 1100, 2.0), block(channels[1], 1000, 3.0)});
        recorder.runStopped();
        QVERIFY(!recorder.isRecording());

        Tavrix::RecordReader reader;
        QVERIFY(reader.open(path).isSuccess());
        QVector<Tavrix::RecordFiguresRow> rows;
        QVERIFY(reader.readFigures(&rows).isSuccess());
        QStringList got;
        for (const Tavrix::RecordFiguresRow &row : qAsConst(rows))
            got << QStringLiteral("%1@%2=%3").arg(row.channel).arg(row.firstSample).arg(row.dc);
        QCOMPARE(got, (QStringList{"0@0=1", "0@100=2", "1@0=3"}));
    }
};

QTEST_MAIN(TestRecordController)
#include "tst_recordcontroller.moc"
