/*
 * Drives the analog and digital output signals through their generators and checks the points they
 * give, then saves signals to ini files and restores them through the OutSignalFabric singleton. A
 * generator test builds a signal, passes the real frequency and the generation rate to
 * setRealParams(), calls signalGenInit() and then draws points, singly or in blocks. Both ways of
 * drawing move the same position on, so they can be mixed on one signal. The storage tests write
 * through a QSettings object with a file of its own, so no test sees keys left by another.
 * Expected values are worked out from the ratio of the two frequencies or from exact integer
 * arithmetic.
 */
#include "output/dacsignalconst.h"
#include "output/dacsignalpulse.h"
#include "output/dacsignalramp.h"
#include "output/dacsignalsin.h"
#include "output/digsignalpulse.h"
#include "output/outsignalfabric.h"
#include "output/signalphase.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>

// The macro specialises a Qt template, so it stands outside the anonymous namespace and ahead of
// descriptions_data(), which uses the pointer type as a column.
Q_DECLARE_METATYPE(QSharedPointer<Tavrix::OutSignal>)

using namespace Tavrix;

namespace {

constexpr double Pi = 3.14159265358979323846;

// Draws n points one call at a time. The signal keeps its position, so a second call goes on where
// the first ended, until signalGenInit() starts it over.
QVector<double> points(DacSignal &s, int n)
{
    QVector<double> v;
    for (int i = 0; i < n; ++i)
        v.append(s.signalGenNextPoint());
    return v;
}

// Draws n points with a single block call into a vector that already has its full size, because
// the generator writes through the raw pointer. The position moves on by n, as it does in
// points().
QVector<double> blockPoints(DacSignal &s, int n)
{
    QVector<double> v(n);
    s.signalGenNextPoints(v.data(), n, 1);
    return v;
}

// Builds one fresh signal of each kind for the frequency edge cases.
QSharedPointer<DacSignal> makeDac(const QString &kind)
{
    if (kind == "sin")
        return QSharedPointer<DacSignalSin>::create(2.0, 0.5, 1000.0, 0.3, false);
    if (kind == "pulse")
        return QSharedPointer<DacSignalPulse>::create(3.0, -1.0, 1000.0, 0.5);
    // Any string other than "sin" and "pulse" ends here, so a new kind needs its own branch above
    // or it is tested as a ramp.
    return QSharedPointer<DacSignalRamp>::create(-2.0, 2.0, 1000.0);
}

} // namespace

// QTest runs the private slots: initTestCase() first, then the tests. A slot ending in _data fills
// the rows for the test of the same name, and all rows run on this one object.
class TestOutputSignals : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void typeProperties();
    void sineQuarterRate();
    void pulsePattern();
    void pulseDutyLimits();
    void rampPeriods_data();
    void rampPeriods();
    void digitalPulsePattern();
    void blockMatchesPointByPoint_data();
    void blockMatchesPointByPoint();
    void frequencyEdgeCases_data();
    void frequencyEdgeCases();

    void sinePhaseStaysExact_data();
    void sinePhaseStaysExact();
    void sineContinuousAcrossAnchors();
    void phaseOfTinyAndHugeRatios();

    void saveRestoreSine();
    void saveRestoreOtherTypes();
    void restorePulseDuty_data();
    void restorePulseDuty();
    void restoreBadValues_data();
    void restoreBadValues();
    void restoreNonAnalogType_data();
    void restoreNonAnalogType();
    void groupHandling();
    void descriptions_data();
    void descriptions();

private:
    QSettings *newSettings();

    QTemporaryDir m_dir;
    // Number of the next ini file. It keeps growing across the rows of a test, so no two rows
    // share a file.
    int m_fileNo = 0;
    QList<QSettings *> m_settings;
};

void TestOutputSignals::initTestCase()
{
    // The description test compares fixed texts, so the default locale must not depend on the
    // machine the test runs on.
    QLocale::setDefault(QLocale::c());
    // When this fails, QTest runs none of the test functions, which all could otherwise fail for
    // want of a directory.
    QVERIFY(m_dir.isValid());
}

// Gives the caller an empty store: the first call uses s0.ini, the second s1.ini. The object is a
// child of the test object, so callers must not delete it.
QSettings *TestOutputSignals::newSettings()
{
    auto *set = new QSettings(m_dir.filePath(QString("s%1.ini").arg(m_fileNo++)), QSettings::IniFormat, this);
    return set;
}

// Checks what the types report straight after construction, before setRealParams() has been
// called.
void TestOutputSignals::typeProperties()
{
    DacSignalConst c(1.5);
    DacSignalSin s(1, 0, 50, 0, false);
    DacSignalPulse p(1, 0, 60, 0.5);
    DacSignalRamp r(0, 1, 70);
    DigSignalPulse d(80, 0.5);
    QCOMPARE(c.typeName(), QString("DacSignalConst"));
    // The u suffix is needed because QCOMPARE wants the same type on both sides and minPoints() is
    // unsigned.
    QCOMPARE(c.minPoints(), 1u);
    // A constant has no frequency and reports -1, the value that frequencyEdgeCases_data() later
    // feeds in as a frequency.
    QCOMPARE(c.signalFreq(), -1.0);
    QVERIFY(c.strictPoints());
    QCOMPARE(s.typeName(), QString("DacSignalSin"));
    QCOMPARE(s.minPoints(), 2u);
    QCOMPARE(s.signalFreq(), 50.0);
    QVERIFY(!s.strictPoints());
    // For a sine the last constructor argument decides strictness, whereas the constant, the pulse
    // and the ramp report true without being asked.
    QVERIFY(DacSignalSin(1, 0, 50, 0, true).strictPoints());
    QCOMPARE(p.typeName(), QString("DacSignalPulse"));
    QVERIFY(p.strictPoints());
    QCOMPARE(r.typeName(), QString("DacSignalRamp"));
    QVERIFY(r.strictPoints());
    QCOMPARE(d.typeName(), QString("DigSignalPulse"));
    QCOMPARE(d.minPoints(), 2u);
    QCOMPARE(d.signalFreq(), 80.0);
    // The nominal frequency is already 50 here, but the real frequency and the rate stay 0 until
    // setRealParams() is called.
    QCOMPARE(s.realFreq(), 0.0);
    QCOMPARE(s.genFreq(), 0.0);
}

// 250 Hz at 1000 points per second advances a quarter of a cycle per point. Starting at a phase of
// a quarter turn, the sine gives 1, 0, -1, 0, 1.
void TestOutputSignals::sineQuarterRate()
{
    DacSignalSin s(1.0, 0.0, 250.0, Pi / 2, false);
    s.setRealParams(250.0, 1000.0);
    s.signalGenInit();
    const QVector<double> v = points(s, 5);
    // The zeros need an absolute tolerance: Pi is rounded, so the sine of a half turn comes out
    // near 1e-16 and not as 0.
    const double expected[] = {1, 0, -1, 0, 1};
    for (int i = 0; i < 5; ++i)
        QVERIFY2(std::fabs(v[i] - expected[i]) < 1e-12, qPrintable(QString::number(i)));
    // A restart begins again at the phase.
    s.signalGenInit();
    // Without the restart the sixth point of the sequence would be due, which is 0.
    QCOMPARE(s.signalGenNextPoint(), 1.0);
}

// 1000 / 100 gives 10 points per period, and a duty of 0.3 makes the first 3 of them high. Twenty
// points cover two periods, so the wrap from point 9 to point 10 is checked too.
void TestOutputSignals::pulsePattern()
{
    DacSignalPulse p(5.0, -5.0, 100.0, 0.3);
    p.setRealParams(100.0, 1000.0);
    QCOMPARE(p.periodPoints(), quint64(10));
    QCOMPARE(p.pulsePoints(), quint64(3));
    p.signalGenInit();
    const QVector<double> v = points(p, 20);
    for (int i = 0; i < 20; ++i)
        QCOMPARE(v[i], i % 10 < 3 ? 5.0 : -5.0);
}

// At the ends of the duty range one of the two levels must vanish entirely. Thirty points are
// three periods of 10, so a pulse or a pause rounded up to a single point would show.
void TestOutputSignals::pulseDutyLimits()
{
    DacSignalPulse never(5.0, -5.0, 100.0, 0.0);
    never.setRealParams(100.0, 1000.0);
    never.signalGenInit();
    QVERIFY(!points(never, 30).contains(5.0));

    DacSignalPulse always(5.0, -5.0, 100.0, 1.0);
    always.setRealParams(100.0, 1000.0);
    always.signalGenInit();
    QVERIFY(!points(always, 30).contains(-5.0));
}

void TestOutputSignals::rampPeriods_data()
{
    QTest::addColumn<double>("genFreq");
    QTest::addColumn<QVector<double>>("expected");
    // realFreq 100 throughout: genFreq sets the points per period.
    QTest::newRow("two points") << 200.0 << QVector<double>{0, 1, 0, 1, 0};
    // 500 / 100 gives 5 points per period. The end value belongs to the period, so the step is 1 /
    // (5 - 1) = 0.25, and the point after 1 is the start value again.
    QTest::newRow("five points") << 500.0 << QVector<double>{0, 0.25, 0.5, 0.75, 1, 0, 0.25};
    // With one point per period, points minus one is zero and no step can be formed. The ramp is
    // expected to stay at its start value.
    QTest::newRow("one point") << 100.0 << QVector<double>{0, 0, 0};
}

void TestOutputSignals::rampPeriods()
{
    QFETCH(double, genFreq);
    QFETCH(QVector<double>, expected);
    DacSignalRamp r(0.0, 1.0, 100.0);
    r.setRealParams(100.0, genFreq);
    r.signalGenInit();
    QCOMPARE(points(r, expected.size()), expected);
}

// 1000 / 250 gives 4 points per period, and half of them are high. The high points come first, as
// in the analog pulse.
void TestOutputSignals::digitalPulsePattern()
{
    DigSignalPulse d(250.0, 0.5);
    d.setRealParams(250.0, 1000.0);
    QCOMPARE(d.periodPoints(), 4u);
    QCOMPARE(d.pulsePoints(), 2u);
    d.signalGenInit();
    QVector<unsigned int> v;
    for (int i = 0; i < 8; ++i)
        v.append(d.signalGenNextPoint());
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    QCOMPARE(v, (QVector<unsigned int>{1, 1, 0, 0, 1, 1, 0, 0}));

    // The block form sets only the given bit.
    d.signalGenInit();
    // Each word already carries bit 0x100, as if another signal had written it. High points must
    // add 0x4, giving 0x104, and low points must leave 0x100 as it was.
    QVector<unsigned int> words(8, 0x100u);
    d.signalGenNextPoints(words.data(), 8, 0x4u);
    QCOMPARE(words, (QVector<unsigned int>{0x104, 0x104, 0x100, 0x100, 0x104, 0x104, 0x100, 0x100}));
}

void TestOutputSignals::blockMatchesPointByPoint_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("realFreq");
    // 1e6 / 7919 is about 126.28 points per period. As this is not whole, the seams between blocks
    // fall at changing places in the period.
    QTest::newRow("sine") << "sin" << 7919.0;
    QTest::newRow("pulse") << "pulse" << 7919.0;
    QTest::newRow("ramp") << "ramp" << 7919.0;
}

void TestOutputSignals::blockMatchesPointByPoint()
{
    QFETCH(QString, kind);
    QFETCH(double, realFreq);
    // Both signals get the same construction and the same settings, so a difference can come only
    // from the way their points are drawn.
    auto a = makeDac(kind);
    auto b = makeDac(kind);
    a->setRealParams(realFreq, 1e6);
    b->setRealParams(realFreq, 1e6);
    a->signalGenInit();
    b->signalGenInit();
    // Uneven block sizes continue without a seam.
    QVector<double> blocks = blockPoints(*b, 1000);
    blocks += blockPoints(*b, 9001);
    blocks += blockPoints(*b, 3);
    // The blocks add up to 1000 + 9001 + 3 = 10004 points, and the same number is now drawn singly
    // from the twin.
    QCOMPARE(points(*a, blocks.size()), blocks);

    // Digital signals: the block and the point form agree as well.
    DigSignalPulse d1(realFreq, 0.37), d2(realFreq, 0.37);
    d1.setRealParams(realFreq, 1e6);
    d2.setRealParams(realFreq, 1e6);
    d1.signalGenInit();
    d2.signalGenInit();
    // The words start at zero and the mask below is 1, so each word ends as 0 or 1 and compares
    // directly with the value of the point form.
    QVector<unsigned int> words(10004, 0);
    d2.signalGenNextPoints(words.data(), 5000, 1);
    d2.signalGenNextPoints(words.data() + 5000, 5004, 1);
    for (int i = 0; i < words.size(); ++i)
        QCOMPARE(words[i], d1.signalGenNextPoint());
}

void TestOutputSignals::frequencyEdgeCases_data()
{
    QTest::addColumn<double>("realFreq");
    QTest::addColumn<double>("genFreq");
    // True where no period exists and a constant output is demanded. False merely drops that
    // demand: the values must still be finite, but they may vary.
    QTest::addColumn<bool>("holdsFirstPoint");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("zero frequency") << 0.0 << 1e6 << true;
    QTest::newRow("no frequency marker") << -1.0 << 1e6 << true;
    QTest::newRow("negative frequency") << -5000.0 << 1e6 << true;
    QTest::newRow("nan frequency") << nan << 1e6 << true;
    QTest::newRow("infinite frequency") << inf << 1e6 << false;
    QTest::newRow("zero rate") << 1000.0 << 0.0 << true;
    QTest::newRow("negative rate") << 1000.0 << -1e6 << true;
    // An infinite rate makes the ratio of frequency to rate zero, so the signal never gets past
    // its first point.
    QTest::newRow("infinite rate") << 1000.0 << inf << true;
    QTest::newRow("not yet set") << 0.0 << 0.0 << true;
    QTest::newRow("absurdly low") << 1e-300 << 1e6 << false;
    QTest::newRow("absurdly high") << 1e300 << 1e6 << false;
    QTest::newRow("above the rate") << 3e6 << 1e6 << false;
}

// Frequencies that no period can be made of never divide by zero or hang:
// every type produces finite values, and signals without a period hold their
// first point.
void TestOutputSignals::frequencyEdgeCases()
{
    QFETCH(double, realFreq);
    QFETCH(double, genFreq);
    QFETCH(bool, holdsFirstPoint);
    // The kinds are plain C strings because QVERIFY2 takes its message as const char *.
    for (const char *kind : {"sin", "pulse", "ramp"}) {
        auto s = makeDac(QString(kind));
        s->setRealParams(realFreq, genFreq);
        s->signalGenInit();
        // 50 single points are followed by 5000 from a block, so both ways of drawing meet the odd
        // frequency. The very first point is the reference for all 5050.
        QVector<double> v = points(*s, 50);
        v += blockPoints(*s, 5000);
        for (double x : v)
            QVERIFY2(std::isfinite(x), kind);
        if (holdsFirstPoint) {
            for (double x : v)
                QVERIFY2(x == v.first(), kind);
        }
    }
    DigSignalPulse d(1000.0, 0.5);
    d.setRealParams(realFreq, genFreq);
    d.signalGenInit();
    QVector<unsigned int> words(5000, 0);
    d.signalGenNextPoints(words.data(), words.size(), 1);
    // With the mask 1 and zeroed words, a value above 1 would mean that a bit outside the mask was
    // touched.
    for (unsigned int w : words)
        QVERIFY(w <= 1);
    if (holdsFirstPoint)
        QCOMPARE(words.count(words.first()), words.size());
}

void TestOutputSignals::sinePhaseStaysExact_data()
{
    // realFreq / genFreq equals num / den exactly, so the closed form can be
    // evaluated with integer arithmetic at any point index.
    QTest::addColumn<double>("realFreq");
    QTest::addColumn<double>("genFreq");
    QTest::addColumn<quint64>("num");
    QTest::addColumn<quint64>("den");
    QTest::addColumn<quint64>("start");
    QTest::newRow("1 kHz at 1 MHz, 1e9 points")
        << 1000.0 << 1e6 << quint64(1) << quint64(1000) << quint64(1000000000);
    QTest::newRow("1.5 kHz at 48 kHz")
        << 1500.0 << 48000.0 << quint64(1) << quint64(32) << quint64(1000012345);
    QTest::newRow("440 Hz at 44.1 kHz")
        << 440.0 << 44100.0 << quint64(22) << quint64(2205) << quint64(1000000777);
    // Multiplying both frequencies by 4 makes them whole: 333333.25 becomes 1333333 and 1e6
    // becomes 4000000.
    QTest::newRow("fractional frequency")
        << 333333.25 << 1e6 << quint64(1333333) << quint64(4000000) << quint64(1000000000);
    // About 9.8e8 cycles have passed at the start index, an angle near 6.1e9 radians. Neighbouring
    // doubles there lie about 1e-6 apart, so an angle computed without removing whole cycles would
    // miss the bound of the test.
    QTest::newRow("1/1024 Hz after 1e12 points")
        << 0.0009765625 << 1.0 << quint64(1) << quint64(1024) << quint64(1000000000000);
    QTest::newRow("slow sine at 3 MHz")
        << 0.125 << 3e6 << quint64(1) << quint64(24000000) << quint64(987654321987);
}

// A sine that has run for 10^9 points and more still equals
// amplitude * sin(phase + 2 pi realFreq i / genFreq) + offset.
void TestOutputSignals::sinePhaseStaysExact()
{
    QFETCH(double, realFreq);
    QFETCH(double, genFreq);
    QFETCH(quint64, num);
    QFETCH(quint64, den);
    QFETCH(quint64, start);
    const double amp = 3.0, offset = 0.5, phase = 0.7;
    DacSignalSin s(amp, offset, realFreq, phase, false);
    s.setRealParams(realFreq, genFreq);
    s.signalGenInit();
    // Jumps to the start index without generating the points before it. It comes after
    // signalGenInit(), which puts the signal at its first point.
    s.signalGenSeek(start);
    QCOMPARE(s.pointIdx(), start);

    const int n = 10000;
    QVector<double> v(n);
    // The first half comes from a block and the second from single points, so both must be exact
    // this far out.
    s.signalGenNextPoints(v.data(), n / 2, 1);
    for (int i = n / 2; i < n; ++i)
        v[i] = s.signalGenNextPoint();
    double worst = 0.0;
    for (int i = 0; i < n; ++i) {
        const quint64 idx = start + quint64(i);
        // The index is reduced before the multiplication, which keeps the product below num * den,
        // at most about 5.4e12, well inside 64 bits. With 1/1000 and index 1000000250 the
        // remainder is 250, a quarter of a cycle.
        const quint64 rem = (num * (idx % den)) % den;
        const double expected = amp * std::sin(phase + 2 * Pi * double(rem) / double(den)) + offset;
        worst = qMax(worst, std::fabs(v[i] - expected));
    }
    QVERIFY2(worst <= 1e-9 * amp, qPrintable(QString::number(worst)));
}

void TestOutputSignals::sineContinuousAcrossAnchors()
{
    const double amp = 1.25;
    DacSignalSin s(amp, 0.0, 1234.5, 0.0, false);
    s.setRealParams(1234.5, 1e6);
    s.signalGenInit();
    // The block has 12305 points and passes the indices 4096, 8192 and 12288. The single points
    // that follow pass 16384, so both forms cross a multiple of 4096.
    QVector<double> v = blockPoints(s, 3 * 4096 + 17);
    v += points(s, 4100);
    for (int i = 0; i < v.size(); ++i) {
        // 1234.5 / 1e6 = 2469 / 2000000
        const quint64 rem = (2469ull * quint64(i)) % 2000000ull;
        // The reference angle is reduced to one cycle in integers first, so its own rounding stays
        // far below the bound of 1e-12.
        QVERIFY(std::fabs(v[i] - amp * std::sin(2 * Pi * double(rem) / 2e6)) <= 1e-12);
    }
}

// setRatio() takes frequency and rate separately, and cyclesAt() returns the part of a cycle
// reached at a point index, from 0 up to but not including 1.
void TestOutputSignals::phaseOfTinyAndHugeRatios()
{
    SignalPhase p;
    // Ratio 2^-100: far below what the exact form holds, still precise.
    p.setRatio(std::ldexp(1.0, -100), 1.0);
    // 2^60 points at 2^-100 cycles each make 2^-40 of a cycle, which a double holds exactly.
    QCOMPARE(p.cyclesAt(quint64(1) << 60), std::ldexp(1.0, -40));
    // 3 * 2^80 whole cycles per point: the phase never moves.
    p.setRatio(std::ldexp(3.0, 80), 1.0);
    QCOMPARE(p.cyclesAt(123456789), 0.0);
    // 1e300 / 1e-300 overflows to infinity as a quotient but not as a ratio.
    p.setRatio(1e300, 1e-300);
    const double c = p.cyclesAt(987654321);
    // No reference value is at hand for this ratio, so the test asks just for a proper fraction. A
    // NaN would fail both comparisons.
    QVERIFY(c >= 0.0 && c < 1.0);
    // Negative ratios turn backwards: frac(-0.25 * 3) = 0.25.
    p.setRatio(-0.25, 1.0);
    QCOMPARE(p.cyclesAt(3), 0.25);
}

void TestOutputSignals::saveRestoreSine()
{
    QSettings *set = newSettings();
    // 1/3 and Pi/7 have no short decimal form, so storing six digits would show. QCOMPARE allows
    // doubles a relative difference of about 1e-12, so the last bits are not asserted.
    auto sin = QSharedPointer<DacSignalSin>::create(1.0 / 3.0, -0.1, 1234.567890123, Pi / 7, true);
    OutSignalFabric::instance()->saveSignal(sin, *set, "ch0");
    set->sync();
    QSettings reread(set->fileName(), QSettings::IniFormat);
    auto back = OutSignalFabric::instance()->createDacSignal(reread, "ch0").dynamicCast<DacSignalSin>();
    // The dynamic cast gives null for any other type, so this checks the type as well. It must
    // precede the accesses below, since QVERIFY leaves the test when it fails.
    QVERIFY(back);
    QCOMPARE(back->amplitude(), sin->amplitude());
    QCOMPARE(back->offset(), sin->offset());
    QCOMPARE(back->signalFreq(), sin->signalFreq());
    QCOMPARE(back->phase(), sin->phase());
    QCOMPARE(back->strictPoints(), true);
}

void TestOutputSignals::saveRestoreOtherTypes()
{
    QSettings *set = newSettings();
    OutSignalFabric *fabric = OutSignalFabric::instance();
    // All four signals go into one file, each under its own group, so equal key names do not
    // collide.
    fabric->saveSignal(QSharedPointer<DacSignalConst>::create(-2.75), *set, "c");
    fabric->saveSignal(QSharedPointer<DacSignalPulse>::create(4.5, -0.5, 250.0, 0.125), *set, "p");
    fabric->saveSignal(QSharedPointer<DacSignalRamp>::create(-3.0, 7.0, 12.5), *set, "r");
    fabric->saveSignal(QSharedPointer<DigSignalPulse>::create(10.0, 0.5), *set, "d");
    set->sync();
    QSettings reread(set->fileName(), QSettings::IniFormat);

    auto c = fabric->createDacSignal(reread, "c").dynamicCast<DacSignalConst>();
    QVERIFY(c);
    QCOMPARE(c->value(), -2.75);
    auto p = fabric->createDacSignal(reread, "p").dynamicCast<DacSignalPulse>();
    QVERIFY(p);
    QCOMPARE(p->ampPulse(), 4.5);
    QCOMPARE(p->ampPause(), -0.5);
    QCOMPARE(p->signalFreq(), 250.0);
    QCOMPARE(p->dutyCycle(), 0.125);
    auto r = fabric->createDacSignal(reread, "r").dynamicCast<DacSignalRamp>();
    QVERIFY(r);
    QCOMPARE(r->ampInit(), -3.0);
    QCOMPARE(r->ampEnd(), 7.0);
    QCOMPARE(r->signalFreq(), 12.5);

    // A digital signal writes only its type and strictness and is never restored.
    reread.beginGroup("d");
    QCOMPARE(reread.childKeys().size(), 2);
    QCOMPARE(reread.value("type").toString(), QString("DigSignalPulse"));
    // Group names count from the current group. Left open, the call below would look for "d"
    // inside "d" and find nothing for the wrong reason.
    reread.endGroup();
    QVERIFY(!fabric->createDigSignal(reread, "d"));
}

// A number outside 0 to 1 goes to the nearer limit, whereas a missing value or a text that is no
// number gives the default 0.5.
void TestOutputSignals::restorePulseDuty_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<double>("expected");
    QTest::newRow("above one") << QVariant(1.5) << 1.0;
    QTest::newRow("below zero") << QVariant(-0.2) << 0.0;
    // An invalid QVariant stands for an absent key: the test then skips setValue().
    QTest::newRow("missing") << QVariant() << 0.5;
    QTest::newRow("text") << QVariant("half") << 0.5;
    QTest::newRow("inside") << QVariant(0.75) << 0.75;
}

void TestOutputSignals::restorePulseDuty()
{
    QFETCH(QVariant, stored);
    QFETCH(double, expected);
    QSettings *set = newSettings();
    set->setValue("type", "DacSignalPulse");
    if (stored.isValid())
        set->setValue("dutyCycle", stored);
    // An empty group name reads the keys at the current level. Frequency and amplitudes were never
    // stored, yet a pulse must still come back.
    auto p = OutSignalFabric::instance()->createDacSignal(*set, QString()).dynamicCast<DacSignalPulse>();
    QVERIFY(p);
    QCOMPARE(p->dutyCycle(), expected);
}

void TestOutputSignals::restoreBadValues_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("amplitude text") << "amplitude" << QVariant("loud");
    // Qt converts the texts "nan" and "inf" to doubles without an error, so a successful
    // conversion alone does not make a value usable.
    QTest::newRow("amplitude nan") << "amplitude" << QVariant("nan");
    QTest::newRow("offset infinite") << "offset" << QVariant("inf");
    QTest::newRow("frequency negative") << "frequency" << QVariant(-50.0);
    QTest::newRow("frequency text") << "frequency" << QVariant("fast");
    QTest::newRow("phase infinite") << "phase" << QVariant("-inf");
    QTest::newRow("strictPoints text") << "strictPoints" << QVariant("perhaps");
}

// Garbage in one key gives that key's default; the other keys are kept.
void TestOutputSignals::restoreBadValues()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QSettings *set = newSettings();
    // Each saved value differs from the default of its key, for instance 50 against 1000 for the
    // frequency. A key that was wrongly reset along with the bad one therefore shows.
    OutSignalFabric::instance()->saveSignal(QSharedPointer<DacSignalSin>::create(2.0, 1.0, 50.0, 0.5, true),
                                            *set, QString());
    set->setValue(key, stored);
    set->sync();
    QSettings reread(set->fileName(), QSettings::IniFormat);
    auto s = OutSignalFabric::instance()->createDacSignal(reread, QString()).dynamicCast<DacSignalSin>();
    QVERIFY(s);
    QCOMPARE(s->amplitude(), key == "amplitude" ? 0.0 : 2.0);
    QCOMPARE(s->offset(), key == "offset" ? 0.0 : 1.0);
    QCOMPARE(s->signalFreq(), key == "frequency" ? 1000.0 : 50.0);
    QCOMPARE(s->phase(), key == "phase" ? 0.0 : 0.5);
    // True was saved and the default is false, so false is expected in the one row that spoils
    // this key.
    QCOMPARE(s->strictPoints(), key != "strictPoints");
}

void TestOutputSignals::restoreNonAnalogType_data()
{
    QTest::addColumn<QVariant>("type");
    QTest::newRow("digital") << QVariant("DigSignalPulse");
    QTest::newRow("empty") << QVariant("");
    QTest::newRow("missing") << QVariant();
    QTest::newRow("unknown") << QVariant("DacSignalNoise");
}

void TestOutputSignals::restoreNonAnalogType()
{
    QFETCH(QVariant, type);
    QSettings *set = newSettings();
    if (type.isValid())
        set->setValue("g/type", type);
    // The slash form writes into the group "g" that createDacSignal() is told to read. This key
    // keeps the group from being empty when the type is missing.
    set->setValue("g/amplitude", 1.0);
    QVERIFY(!OutSignalFabric::instance()->createDacSignal(*set, "g"));
}

void TestOutputSignals::groupHandling()
{
    QSettings *set = newSettings();
    set->beginGroup("outer");
    OutSignalFabric::instance()->saveSignal(QSharedPointer<DacSignalConst>::create(1.0), *set, "inner");
    // The group is left again: the caller's position is unchanged.
    QCOMPARE(set->group(), QString("outer"));
    // Read while "outer" is still open, so the name "inner" resolves against the caller's group,
    // just as it did when saving.
    QVERIFY(OutSignalFabric::instance()->createDacSignal(*set, "inner"));
    QCOMPARE(set->group(), QString("outer"));
    set->endGroup();
    QCOMPARE(set->value("outer/inner/type").toString(), QString("DacSignalConst"));
}

// The expected texts fix six significant digits, so 1/3 reads 0.333333 and 123456789 reads
// 1.23457e+08. The phase is given in degrees and the duty cycle in percent.
void TestOutputSignals::descriptions_data()
{
    QTest::addColumn<QSharedPointer<OutSignal>>("signal");
    QTest::addColumn<QString>("expected");
    QTest::newRow("sine") << QSharedPointer<OutSignal>(new DacSignalSin(2.5, -0.125, 1000.0, Pi / 2, false))
                          << QString::fromUtf8(
                                 "Sinus: F = 1000 Hz, Amp = 2.5, Offs = -0.125, Phase = 90\u00b0");
    QTest::newRow("const") << QSharedPointer<OutSignal>(new DacSignalConst(1.0 / 3.0))
                           << QString("Const: Value = 0.333333");
    QTest::newRow("pulse") << QSharedPointer<OutSignal>(new DacSignalPulse(5.0, 0.0, 1000.0, 0.25))
                           << QString("Pulse: F = 1000 Hz, D = 25 %, Amp Pulse = 5, Amp Pause = 0");
    QTest::newRow("ramp") << QSharedPointer<OutSignal>(new DacSignalRamp(-1.0, 1.0, 123456789.0))
                          << QString("Ramp: F = 1.23457e+08 Hz, Amp from -1 to 1");
    // Digital signals have no description, and neither does the null pointer in the next row,
    // which must be accepted without being followed.
    QTest::newRow("digital") << QSharedPointer<OutSignal>(new DigSignalPulse(1000.0, 0.5)) << QString();
    QTest::newRow("none") << QSharedPointer<OutSignal>() << QString();
}

void TestOutputSignals::descriptions()
{
    QFETCH(QSharedPointer<OutSignal>, signal);
    QFETCH(QString, expected);
    QCOMPARE(OutSignalFabric::instance()->createSignalDescription(signal), expected);
}

// Creates a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestOutputSignals)
#include "tst_output_signals.moc"
