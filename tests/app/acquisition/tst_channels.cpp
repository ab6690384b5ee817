/*
 * Checks how input channels are numbered, coloured, shown and released, and how the launcher
 * spreads them over devices. launcherNumbersDevicesInOrder works on the shared channel list and
 * launcher that m_context hands out; the other tests build their own list or channel. Ownership
 * runs through QSharedPointer, so several tests drop references in a chosen order and watch what
 * stays alive.
 */
#include <QSignalSpy>
#include <QtTest>

#include <thread>

#include "acquisition/channelinfo.h"
#include "acquisition/indatachannelsconfig.h"
#include "acquisition/inreceivelauncher.h"
#include "support/fakedevices.h"
#include "support/fakeruncontext.h"

using namespace TavrixStudio;

class TestChannels : public QObject
{
    Q_OBJECT
    // The run's shared objects, installed for this test program alone.
    TavrixTest::FakeRunContext m_context;
    // Declared after m_context, so this and m_launcher are destroyed before it while it still
    // holds their addresses. That is why cleanupTestCase empties both first.
    InDataChannelsConfig m_channels;
    InReceiveLauncher m_launcher;

public:
    TestChannels()
    {
        m_context.channels = &m_channels;
        m_context.launcher = &m_launcher;
        m_context.appendPlugin(&m_launcher);
    }

private slots:
    // Let go of the test devices while the run's objects are whole.
    void cleanupTestCase()
    {
        m_context.receiveLauncher()->procClear();
        m_context.channelsConfig()->clear();
    }
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void colorsRepeatEveryEight()
    {
        InDataChannelsConfig list;
        QSharedPointer<Tavrix::Device> dev = Fake::adcDevice("1", 1000, {0});
        QSignalSpy appended(&list, &InDataChannelsConfig::append);
        const QVector<QColor> expected = {Qt::blue,     Qt::red,    Qt::green,     Qt::magenta, Qt::darkCyan,
                                          Qt::yellow,   Qt::darkGreen, Qt::black,  Qt::blue};
        // Nine adds against eight colours: index 8 comes round to blue, the colour of index 0.
        for (int i = 0; i < expected.size(); ++i) {
            auto ch = list.add(dev, 0, QStringLiteral("Channel 1"));
            QCOMPARE(ch->num(), i);
            QCOMPARE(ch->color(), expected[i]);
            QVERIFY(ch->visible());
            QCOMPARE(list.channels().at(i), ch);
        }
        QCOMPARE(appended.count(), expected.size());
        QCOMPARE(list.channels().first()->uniqueName(), QStringLiteral("FakeAdc, 1 - Channel 1"));
    }

    // A block on a data thread may hold the last reference to its channel:
    // the channel is then deleted in the main thread, where it lives, not there.
    void channelLetGoElsewhereDeletedInItsThread()
    {
        InDataChannelsConfig list;
        QSharedPointer<ChannelInfo> ch = list.add(Fake::adcDevice("1", 1000, {0}), 0, QStringLiteral("Channel 1"));
        QPointer<ChannelInfo> watch(ch.data());
        QThread *deletedIn = nullptr;
        // A direct connection runs the lambda in the thread that destroys the channel. A queued
        // one would run in this object's thread and record that thread whatever happened.
        connect(ch.data(), &QObject::destroyed, this, [&deletedIn] { deletedIn = QThread::currentThread(); },
                Qt::DirectConnection);
        list.clear();
        // The list has dropped its reference and ch is moved into the lambda, so reset() releases
        // the last one in the new thread. join() makes sure that has happened before the checks.
        std::thread([last = std::move(ch)]() mutable { last.reset(); }).join();
        // Still alive here: the deletion waits for this thread's event loop, which the next line
        // runs.
        QVERIFY(watch);
        QTRY_VERIFY_WITH_TIMEOUT(!watch, 5000);
        QCOMPARE(deletedIn, QThread::currentThread());
    }

    void visibilityEmitsOnlyOnChange()
    {
        ChannelInfo ch(0, {}, 0, QStringLiteral("Channel 1"), Qt::blue);
        QSignalSpy spy(&ch, &ChannelInfo::visibilityChanged);
        // A new channel is already visible, so this changes nothing and must stay silent.
        ch.setVisible(true);
        QCOMPARE(spy.count(), 0);
        ch.setVisible(false);
        ch.setVisible(false);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toBool(), false);
    }

    void clearAlwaysEmits()
    {
        InDataChannelsConfig list;
        QSignalSpy spy(&list, &InDataChannelsConfig::cleared);
        // The list is empty already, yet the signal is still expected.
        list.clear();
        QCOMPARE(spy.count(), 1);
    }

    void channelTravelsInVariant()
    {
        InDataChannelsConfig list;
        auto ch = list.add({}, 0, QStringLiteral("x"));
        const QVariant v = QVariant::fromValue(ch);
        QVERIFY(v.canConvert<QObject *>());
        QCOMPARE(v.value<QObject *>(), static_cast<QObject *>(ch.data()));
        QVERIFY(QMetaType::type("QSharedPointer<ChannelInfo>") != QMetaType::UnknownType);
        // The channel outlives the list that made it, as the last blocks rely on.
        QWeakPointer<ChannelInfo> weak = ch;
        // Drops just the list's reference; ch and v still hold the channel.
        list.clear();
        QVERIFY(weak);
    }

    void launcherNumbersDevicesInOrder()
    {
        QSharedPointer<Tavrix::Device> a = Fake::adcDevice("A", 1000, {2, 5});
        QSharedPointer<Tavrix::Device> none = Fake::adcDevice("N", 1000, {});
        QSharedPointer<Tavrix::Device> b = Fake::adcDevice("B", 1000, {0, 31});
        InReceiveLauncher *launcher = m_context.receiveLauncher();
        launcher->prepareDevices({a, none, b});
        const auto &chs = m_context.channelsConfig()->channels();
        QCOMPARE(chs.size(), 4);
        // Names count from one: enabled input 2 gives "Channel 3" and 31 gives "Channel 32". num()
        // runs on across devices as 0 to 3, while devChIdx() restarts at 0 for each.
        const QStringList names = {"Channel 3", "Channel 6", "Channel 1", "Channel 32"};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(chs[i]->num(), i);
            QCOMPARE(chs[i]->devChIdx(), i % 2);
            QCOMPARE(chs[i]->name(), names[i]);
            QCOMPARE(chs[i]->device(), i < 2 ? a : b);
        }
        // The device without enabled channels gets no receiver.
        QCOMPARE(launcher->receivers().size(), 2);
        launcher->procClear();
    }
};

QTEST_MAIN(TestChannels)
#include "tst_channels.moc"
