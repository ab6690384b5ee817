/*
 * Tests the frame receiver and sender templates against a fake device that moves scripted amounts
 * of words. Incoming words are a running counter and outgoing ones are recorded, so a lost,
 * repeated or reordered word shows up as a wrong value. The receiver must hand out whole frames
 * and keep the remainder for the next call; the sender must keep what the device did not take and
 * send it first next time. Log messages are collected for each test to check error reports.
 */
#include "core/log.h"
#include "device/device.h"
#include "kesto/deviceframereceiver.h"
#include "kesto/deviceframesender.h"
#include "kesto/nuvikinfo.h"
#include "kesto/nuviktypeinfo.h"

#include <QtTest>

using namespace Tavrix;

namespace {

// Moves scripted amounts of words: a counter stream in, a record of words out.
class FakeDev : public Device
{
public:
    FakeDev() : Device(nullptr, new NuvikInfo(NuvikTypeInfo::defaultInfo(), "F1", 0, 0, 0)) {}

    bool isOpened() const override { return true; }

    // Negative entries are failures with that code.
    QList<int> recvScript;
    // Each call takes one entry; once the script is empty, the full requested count is moved. The
    // same holds for recvScript.
    QList<int> sendScript;
    // Filled by receive and send calls alike, including those that then fail.
    QList<unsigned> requested;
    unsigned next = 0;
    QVector<unsigned> sent;
    int framesArrivedCnt = 0;

    Error rawWordsReceive(unsigned *words, unsigned count, unsigned, unsigned *got)
    {
        requested << count;
        const int n = recvScript.isEmpty() ? int(count) : recvScript.takeFirst();
        // Leaves before the counter advances and before *got is written, so a failed call uses up
        // no words of the stream.
        if (n < 0)
            return Error(n, "receive failed", ErrorTypeModuleApi);
        // A scripted amount above the request is cut down to it, so the caller's buffer is not
        // overrun.
        const unsigned moved = qMin(unsigned(n), count);
        for (unsigned i = 0; i < moved; ++i)
            words[i] = next++;
        *got = moved;
        return Error::Success();
    }

    Error rawWordsSend(const unsigned *words, unsigned count, unsigned, unsigned *done)
    {
        requested << count;
        const int n = sendScript.isEmpty() ? int(count) : sendScript.takeFirst();
        if (n < 0)
            return Error(n, "send failed", ErrorTypeModuleApi);
        const unsigned moved = qMin(unsigned(n), count);
        for (unsigned i = 0; i < moved; ++i)
            sent << words[i];
        *done = moved;
        return Error::Success();
    }

    void framesArrived() { ++framesArrivedCnt; }

protected:
    Error protOpen() override { return Error::Success(); }
    Error protClose() override { return Error::Success(); }
    Error protConfigure(const DeviceConfig *) override { return Error::Success(); }
};

// Copies the words out of the receiver's buffer so they can be compared as a vector.
QVector<unsigned> take(unsigned *words, unsigned count)
{
    return QVector<unsigned>(words, words + count);
}

QVector<unsigned> range(unsigned from, unsigned count)
{
    QVector<unsigned> v;
    for (unsigned i = 0; i < count; ++i)
        v << from + i;
    return v;
}

// Matches the end of the message only, so text in front of it does not matter.
int errorReports(const QList<QSharedPointer<LogMessage>> &log, const QString &text)
{
    int n = 0;
    for (const auto &m : log)
        n += (m->level().number() == LogLevel::LevelError && m->msg().endsWith(text)) ? 1 : 0;
    return n;
}

} // namespace

class TestDeviceFrame : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void receiverKeepsPartialFrame();
    void receiverErrorKeepsLeftover();
    void receiverSmallRequests();
    void senderKeepsUnsentRest();
    void senderKeepsBlockWhenNothingWent();
    void senderErrorReported();

private:
    QList<QSharedPointer<LogMessage>> m_log;
    QMetaObject::Connection m_conn;
};

// Runs before each test function, paired with cleanup(), so a test sees only the messages logged
// during its own run.
void TestDeviceFrame::init()
{
    m_log.clear();
    m_conn =
        connect(Log::instance(), &Log::message, this, [this](QSharedPointer<LogMessage> m) { m_log << m; });
}

void TestDeviceFrame::cleanup()
{
    disconnect(m_conn);
}

void TestDeviceFrame::receiverKeepsPartialFrame()
{
    FakeDev dev;
    DeviceFrameReceiver<FakeDev, unsigned> rx(&dev);
    rx.reset(3);
    unsigned *words = nullptr;
    unsigned count = 0;

    // With three words per frame, 10 received words give 9 out and 1 kept. Then 1 + 4 gives 3 out
    // and 2 kept, and 2 + 2 gives 3 out and 1 kept.
    dev.recvScript = {10, 4, 2};
    QVERIFY(rx.getFrames(10, 100, &words, &count).isSuccess());
    QCOMPARE(take(words, count), range(0, 9));
    QCOMPARE(rx.leftover(), 1);
    QCOMPARE(dev.framesArrivedCnt, 1);

    // The kept word comes first; room is left for it.
    QVERIFY(rx.getFrames(10, 100, &words, &count).isSuccess());
    QCOMPARE(dev.requested.last(), 9u);
    QCOMPARE(take(words, count), range(9, 3));
    QCOMPARE(rx.leftover(), 2);

    // Two kept plus two new: one frame, one word kept again.
    QVERIFY(rx.getFrames(10, 100, &words, &count).isSuccess());
    QCOMPARE(take(words, count), range(12, 3));
    QCOMPARE(rx.leftover(), 1);
    QCOMPARE(dev.framesArrivedCnt, 3);
}

void TestDeviceFrame::receiverErrorKeepsLeftover()
{
    FakeDev dev;
    DeviceFrameReceiver<FakeDev, unsigned> rx(&dev);
    rx.reset(3);
    unsigned *words = nullptr;
    unsigned count = 77;

    // The 8 words give two frames and keep words 6 and 7. After the failure, a single new word
    // completes 6, 7, 8, which proves the kept pair survived.
    dev.recvScript = {8, -9, 1, 6};
    QVERIFY(rx.getFrames(8, 100, &words, &count).isSuccess());
    QCOMPARE(count, 6u);
    QCOMPARE(rx.leftover(), 2);

    // A marker value: the failed call must leave the caller's count alone.
    count = 77;
    const Error err = rx.getFrames(8, 100, &words, &count);
    QCOMPARE(err.code(), -9);
    QCOMPARE(count, 77u);
    QCOMPARE(rx.leftover(), 2);
    QCOMPARE(errorReports(m_log, "Data receive error"), 1);

    QVERIFY(rx.getFrames(8, 100, &words, &count).isSuccess());
    QCOMPARE(take(words, count), range(6, 3));
    QVERIFY(rx.getFrames(8, 100, &words, &count).isSuccess());
    QCOMPARE(take(words, count), range(9, 6));
    // Three successful calls delivered frames; the failed one gave no notification.
    QCOMPARE(dev.framesArrivedCnt, 3);
}

void TestDeviceFrame::receiverSmallRequests()
{
    FakeDev dev;
    DeviceFrameReceiver<FakeDev, unsigned> rx(&dev);
    rx.reset(4);
    unsigned *words = nullptr;
    unsigned count = 0;

    // Three words are less than a frame of four, so the call succeeds with a count of 0 and does
    // not signal arrived frames.
    dev.recvScript = {3};
    QVERIFY(rx.getFrames(3, 100, &words, &count).isSuccess());
    QCOMPARE(count, 0u);
    QCOMPARE(dev.framesArrivedCnt, 0);
    // No room beyond the kept words: nothing is asked of the device.
    const int calls = dev.requested.size();
    QVERIFY(rx.getFrames(2, 100, &words, &count).isSuccess());
    QCOMPARE(dev.requested.size(), calls);
    QCOMPARE(count, 0u);
    // Three words are kept, so five are requested; the empty script grants them all, making two
    // full frames from 0 to 7.
    QVERIFY(rx.getFrames(8, 100, &words, &count).isSuccess());
    QCOMPARE(take(words, count), range(0, 8));

    // A frame size of zero is taken as one word per frame.
    rx.reset(0);
    QVERIFY(rx.getFrames(5, 100, &words, &count).isSuccess());
    QCOMPARE(count, 5u);
}

void TestDeviceFrame::senderKeepsUnsentRest()
{
    FakeDev dev;
    DeviceFrameSender<FakeDev, unsigned> tx(&dev);
    const QVector<unsigned> block = range(1000, 1000);
    tx.startBlock(1000);

    // Of 1000 words 700 go out and 300 stay pending, then 200 more leave 100, and the last call
    // clears them.
    dev.sendScript = {700, 200, 100};
    QVERIFY(tx.putFrames(block.constData(), block.size(), 100, nullptr).isSuccess());
    QCOMPARE(tx.pending(), 300);

    // Pending words go first; while some remain, no new words are taken.
    const QVector<unsigned> other = range(5000, 10);
    QVERIFY(tx.putFrames(other.constData(), other.size(), 100, nullptr).isSuccess());
    QCOMPARE(tx.pending(), 100);
    QCOMPARE(dev.sent.size(), 900);
    // A call without new words just pushes out the pending ones. The final comparison also shows
    // that no word of the other block slipped in.
    QVERIFY(tx.putFrames(nullptr, 0, 100, nullptr).isSuccess());
    QCOMPARE(tx.pending(), 0);
    QCOMPARE(dev.sent, block);
}

void TestDeviceFrame::senderKeepsBlockWhenNothingWent()
{
    FakeDev dev;
    DeviceFrameSender<FakeDev, unsigned> tx(&dev);
    const QVector<unsigned> block = range(1, 50);
    tx.startBlock(50);
    // Moving no words is a success, not an error, and the whole block must stay pending.
    dev.sendScript = {0};
    QVERIFY(tx.putFrames(block.constData(), block.size(), 100, nullptr).isSuccess());
    QCOMPARE(tx.pending(), 50);
    QVERIFY(tx.putFrames(nullptr, 0, 100, nullptr).isSuccess());
    QCOMPARE(dev.sent, block);
}

void TestDeviceFrame::senderErrorReported()
{
    FakeDev dev;
    DeviceFrameSender<FakeDev, unsigned> tx(&dev);
    const QVector<unsigned> block = range(1, 20);
    tx.startBlock(20);
    // Five of 20 words go out, then the device fails. The 15 pending words must survive the error
    // and follow in order on the next call, where the empty script takes them all.
    dev.sendScript = {5, -9};
    QVERIFY(tx.putFrames(block.constData(), block.size(), 100, nullptr).isSuccess());
    // Starts at a marker value to show that a failed call does write 0 here, unlike the receiver,
    // which leaves its count unchanged.
    unsigned sent = 99;
    QCOMPARE(tx.putFrames(nullptr, 0, 100, &sent).code(), -9);
    QCOMPARE(sent, 0u);
    QCOMPARE(tx.pending(), 15);
    QCOMPARE(errorReports(m_log, "Data send error"), 1);
    QVERIFY(tx.putFrames(nullptr, 0, 100, nullptr).isSuccess());
    QCOMPARE(dev.sent, block);
}

QTEST_GUILESS_MAIN(TestDeviceFrame)
#include "tst_deviceframe.moc"
