#include "acquisition/indatachannelsconfig.h"
#include "processing/channelsignalparampanel.h"
#include "support/fakedevices.h"

#include <QElapsedTimer>
#include <QTableWidget>
#include <QtTest>

#include <thread>

using namespace TavrixStudio;

namespace {

// Counts the paints of the widget it filters and notes when the last one came.
class PaintCounter : public QObject
{
public:
    PaintCounter() { clock.start(); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++count;
            lastNs = clock.nsecsElapsed();
        }
        return false;
    }

    QElapsedTimer clock;
    int count = 0;
    qint64 lastNs = -1;
};

} // namespace

class TestParamPanel : public QObject
{
    Q_OBJECT
private:
    struct Fixture
    {
        Fixture() : panel(&channels)
        {
            panel.addParam(QStringLiteral("DC"));
            ch = {channels.add(lost, 0, "Channel 1"), channels.add(lost, 1, "Channel 2"),
                  channels.add(other, 0, "Channel 1")};
            for (int i = 0; i < ch.size(); ++i)
                panel.setParam(ch[i], 0, 0.5 + i, 'f', 3);
        }
        ~Fixture() { channels.clear(); }
        QTableWidgetItem *item(int row, int col) const { return panel.table()->item(row, col); }
        bool stale(int row) const
        {
            return item(row, 3)->foreground().color() == QColor(Qt::gray) &&
                   item(row, 0)->text().endsWith(QLatin1String("(stale)")) &&
                   item(row, 3)->toolTip().contains(QLatin1String("stopped answering"));
        }

        // Devices whose connection the test cuts and restores.
        QSharedPointer<Fake::Device> lost = Fake::adcDevice(QStringLiteral("A"), 1e5, {0, 1});
        QSharedPointer<Fake::Device> other = Fake::adcDevice(QStringLiteral("B"), 1e5, {0, 1});
        InDataChannelsConfig channels;
        ChannelSignalParamPanel panel;
        QVector<QSharedPointer<ChannelInfo>> ch;
    };

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // Rows of a device that stopped answering keep their last values, marked
    // stale, until it answers again; rows of other devices stay as they are.
    void lostDeviceRowsMarkedStale()
    {
        Fixture f;
        std::thread receiver([&f] { f.lost->setLost(true); });
        receiver.join();
        QTRY_VERIFY(f.stale(0));
        QVERIFY(f.stale(1));
        QVERIFY(!f.stale(2));
        QCOMPARE(f.item(0, 3)->text(), QStringLiteral("0.500"));
        QCOMPARE(f.item(1, 3)->text(), QStringLiteral("1.500"));
        QCOMPARE(f.item(2, 0)->text(), QStringLiteral("FakeAdc, B"));
        QCOMPARE(f.item(0, 1)->checkState(), Qt::Checked);

        f.lost->setLost(false);
        QVERIFY(!f.stale(0));
        QVERIFY(!f.stale(1));
        QCOMPARE(f.item(0, 0)->text(), QStringLiteral("FakeAdc, A"));
        QVERIFY(f.item(0, 3)->toolTip().isEmpty());
    }

    // A new run shows a device that is still lost as stale from its first
    // row; the rows of a cleared run no longer listen.
    void newRunOfLostDevice()
    {
        Fixture f;
        f.lost->setLost(true);
        f.channels.clear();
        QCOMPARE(f.panel.table()->rowCount(), 0);
        f.channels.add(f.other, 0, "Channel 1");
        f.channels.add(f.lost, 0, "Channel 1");
        QVERIFY(!f.stale(0));
        QVERIFY(f.stale(1));
        f.other->setLost(true);
        f.other->setLost(false);
        QVERIFY(!f.stale(0));
        QVERIFY(f.stale(1));
    }

    // Values that come in many event-loop passes, as blocks do, are repainted
    // together, at most once per 25 ms, and the last of them gets painted.
    void valuesRepaintedTogether()
    {
        Fixture f;
        f.panel.resize(800, 300); // every cell in sight
        f.panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.panel));
        const QTableWidget *t = f.panel.table();
        QVERIFY(t->viewport()->rect().contains(t->visualItemRect(f.item(0, 3))));
        PaintCounter paints;
        f.panel.table()->viewport()->installEventFilter(&paints);
        QTest::qWait(60);
        paints.count = 0;

        const qint64 startNs = paints.clock.nsecsElapsed();
        qint64 lastSetNs = startNs;
        for (int i = 0; i < 20; ++i) {
            f.panel.setParam(f.ch[0], 0, 10.0 + i, 'f', 3);
            lastSetNs = paints.clock.nsecsElapsed();
            QCoreApplication::processEvents();
        }
        QCOMPARE(f.item(0, 3)->text(), QStringLiteral("29.000"));
        QTRY_VERIFY_WITH_TIMEOUT(paints.lastNs > lastSetNs, 5000);
        const int allowed = 2 + int((lastSetNs - startNs) / 25000000);
        QVERIFY2(paints.count <= allowed, qPrintable(QStringLiteral("%1 paints").arg(paints.count)));
    }
};

QTEST_MAIN(TestParamPanel)
#include "tst_parampanel.moc"
