// The simulator's frame generator: each frame-at-a-time vector path that the
// processor runs makes the very words and leaves the very state of the
// lane-by-lane path, for any set of lanes.

#include "framegen.h"

#include <QLocale>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using kestosim::SineLane;

namespace {

// A noisy sine of the given amplitude in volts on a +-range input, 24-bit words
// as a module makes them; lane k gets its own frequency, phase and noise seed.
SineLane lane(unsigned k, double amp, double range, double noise)
{
    SineLane l;
    // The phase step per frame in radians: 0.0013 of a cycle for lane 0, 0.0084 for lane 1, and so
    // on, so no two lanes run in step.
    const double turn = 6.283185307179586 * (0.0013 + 0.0071 * k);
    const double phase = 0.37 * k;
    l.offset = 0.01 * k;
    l.amp = amp;
    l.c = std::cos(phase);
    l.s = std::sin(phase);
    l.cd = std::cos(turn);
    l.sd = std::sin(turn);
    l.noise = noise;
    // Codes per volt: a range of 1.0 gives 8388607, a range of 0.5 gives 16777214.
    l.scale = 8388607.0 / range;
    l.lo = -8388608.0;
    l.hi = 8388607.0;
    // Shifts bind before the or: lane 7 gets 1 << 29 | 7 << 24, which is 0x27000000. The two
    // fields stay apart only while k is below 32.
    l.tag = (k % 6) << 29 | k << 24;
    // k + 1 keeps the seed of lane 0 from being zero; the product wraps at 64 bits.
    l.rng = 0x9E3779B97F4A7C15ull * (k + 1);
    return l;
}

// What one path leaves behind: the frame buffer and the lanes with their advanced state. Empty
// words mean that the path did not run.
struct Run
{
    std::vector<std::uint32_t> words;
    std::vector<SineLane> lanes;
};

// Fills the buffer beforehand to reveal stray writes. Its top three bits are 6, while a lane's tag
// holds at most 5 there.
constexpr std::uint32_t Untouched = 0xdeadbeefu;

// Compares doubles by their bits, so that a NaN equals itself and 0.0 differs from -0.0, which ==
// would get the other way round.
std::uint64_t bits(double v)
{
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

} // namespace

Q_DECLARE_METATYPE(std::vector<SineLane>)

class TestFrameGen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void vectorMatchesScalar_data();
    void vectorMatchesScalar();
};

void TestFrameGen::vectorMatchesScalar_data()
{
    QTest::addColumn<std::vector<SineLane>>("lanes");
    QTest::addColumn<unsigned>("mask");
    QTest::addColumn<unsigned>("stride");

    std::vector<SineLane> eight;
    // Amplitude plus offset stays within the range for lanes 0 to 2 (0.92 at most) and goes beyond
    // it from lane 3 on (1.13).
    for (unsigned k = 0; k < 8; ++k)
        eight.push_back(lane(k, 0.5 + 0.2 * k, 1.0, 1e-4 * (k + 1)));
    QTest::newRow("eight noisy sines, whole frames") << eight << 0xffu << 8u;
    // 0xb5 makes lanes 0, 2, 4, 5 and 7; words 1, 3, 6 and 8 to 10 of each frame must keep the
    // fill.
    QTest::newRow("gaps left to others, wider frames") << eight << 0xb5u << 11u;

    std::vector<SineLane> three(eight.begin(), eight.begin() + 3);
    QTest::newRow("three lanes") << three << 0x7u << 3u;
    // Bits 3 to 7 of the mask have no lane behind them, so words 3 and 4 of each frame must stay
    // untouched.
    QTest::newRow("mask beyond the lanes") << three << 0xffu << 5u;

    // Beyond the range both ways, no noise on some lanes (their generator
    // must not move), and a NaN that passes as a module's lowest word.
    std::vector<SineLane> edges;
    edges.push_back(lane(0, 3.0, 1.0, 0.0));
    edges.push_back(lane(1, 0.999999, 1.0, 1e-3));
    edges.push_back(lane(2, 0.0, 1.0, 0.0));
    SineLane notANumber = lane(3, 1.0, 1.0, 1e-3);
    notANumber.offset = std::numeric_limits<double>::quiet_NaN();
    edges.push_back(notANumber);
    SineLane averaged = lane(4, 0.7, 0.5, 2e-3); // 128 samples summed
    averaged.scale *= 128.0;
    averaged.lo = -32768.0 * 128.0;
    averaged.hi = 8388607.0 * 128.0;
    edges.push_back(averaged);
    edges.push_back(lane(5, 1e-6, 10.0, 0.0));
    edges.push_back(lane(6, 0.0, 0.2, 1e-3)); // noise alone
    QTest::newRow("clipping, no noise, NaN, averaging, noise alone") << edges << 0x7fu << 7u;
}

void TestFrameGen::vectorMatchesScalar()
{
    QFETCH(std::vector<SineLane>, lanes);
    QFETCH(unsigned, mask);
    QFETCH(unsigned, stride);
    const unsigned count = unsigned(lanes.size());
    const unsigned frames = 5003;

    using Path = bool (*)(SineLane *, unsigned, unsigned, unsigned, std::uint32_t *, unsigned);
    const auto run = [&](Path path) {
        // Each run works on its own copy of the lanes, so every path starts from the same state.
        Run r{std::vector<std::uint32_t>(std::size_t(frames) * stride, Untouched), lanes};
        if (path)
            return path(r.lanes.data(), count, mask, frames, r.words.data(), stride) ? r : Run{};
        kestosim::sineFramesScalar(r.lanes.data(), count, mask, frames, r.words.data(), stride);
        return r;
    };
    const Run scalar = run(nullptr);
    const std::pair<const char *, Path> paths[] = {{"AVX-512", kestosim::sineFramesAvx512},
                                                   {"AVX2", kestosim::sineFramesAvx2}};
    int compared = 0;
    for (const auto &[name, path] : paths) {
        const Run vector = run(path);
        if (vector.words.empty())
            continue;
        ++compared;
        for (std::size_t i = 0; i < scalar.words.size(); ++i) {
            // Position in the frame, which is also the lane number. The test against count comes
            // first because the stride may be wider than the lanes.
            const unsigned k = unsigned(i % stride);
            const bool made = k < count && (mask >> k & 1u);
            QVERIFY2(made || scalar.words[i] == Untouched, qPrintable(QString("word %1 written").arg(i)));
            QVERIFY2(vector.words[i] == scalar.words[i],
                     qPrintable(QString("%1, frame %2 lane %3: %4 against %5")
                                    .arg(name)
                                    .arg(i / stride)
                                    .arg(k)
                                    .arg(vector.words[i], 8, 16, QLatin1Char('0'))
                                    .arg(scalar.words[i], 8, 16, QLatin1Char('0'))));
        }
        for (unsigned k = 0; k < count; ++k) {
            QVERIFY2(bits(vector.lanes[k].c) == bits(scalar.lanes[k].c), name);
            QVERIFY2(bits(vector.lanes[k].s) == bits(scalar.lanes[k].s), name);
            QVERIFY2(vector.lanes[k].rng == scalar.lanes[k].rng, name);
            // A lane that is masked out or has no noise must not draw from its generator, so its
            // state still equals the input.
            if (lanes[k].noise == 0.0 || !(mask >> k & 1u))
                QCOMPARE(scalar.lanes[k].rng, lanes[k].rng);
        }
    }
    if (compared == 0)
        QSKIP("this processor has no vector path");

    // A sine within its range is not stuck at one code.
    for (unsigned k = 0; k < count; ++k) {
        const SineLane &l = lanes[k];
        // Takes only sines of more than 100 codes whose peak stays below the upper limit. A NaN
        // offset makes the comparison false, so that lane is passed over too.
        if (!(mask >> k & 1u) || !(l.amp * l.scale > 100.0 && (l.amp + l.offset) * l.scale < l.hi))
            continue;
        int changes = 0;
        // Compares 199 pairs of neighbouring frames in the same lane.
        for (unsigned j = 1; j < 200; ++j)
            changes += scalar.words[std::size_t(j) * stride + k] != scalar.words[std::size_t(j - 1) * stride + k];
        QVERIFY2(changes > 100, qPrintable(QString("lane %1 changed %2 times").arg(k).arg(changes)));
    }
}

QTEST_APPLESS_MAIN(TestFrameGen)
#include "tst_framegen.moc"
