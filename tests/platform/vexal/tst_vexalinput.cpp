// Bad input, argument rules, buffers and concurrent use of the signal-math library.

#include "vexaltestsignal.h"

#include <QLocale>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

using VexalTest::analyse;
using VexalTest::makeSignal;

namespace {

// Quiet NaN and infinity serve as planted bad values in the tables, and NaN also as a start value
// that no tolerance check accepts, since a comparison with NaN is false.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A valid block with its window record and spectrum, for the later steps.
struct Prepared
{
    std::vector<double> x;
    VexalTest::Analysis a;
    // The spectrum holds n / 2 + 1 bins, DC first: a block of 2500 samples gives 1251, so the last
    // valid index is 1250.
    int bins() const { return int(a.amp.size()); }
};

// The default length and the tones fix the positions used in the data tables. The fundamental lies
// at 101.3 bins, between two bins, and its second harmonic at 202.6, so rows naming bins 101, 202
// and 1250 must follow any change here.
Prepared prepared(int n = 2500)
{
    Prepared p;
    p.x = makeSignal(n, 0.1, {{101.3, 1.0, 0.0}, {202.6, 0.01, 0.0}}, 1e-4);
    p.a = analyse(p.x);
    return p;
}

} // namespace

// Lets the AC/DC table carry whole sample blocks as a column; QTest::addColumn and QFETCH need the
// type known to Qt's meta-type system.
Q_DECLARE_METATYPE(std::vector<double>)

class TestVexalInput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void nullPointers();
    // Qt Test pairs each function with its _data slot by name and runs it once per row, so
    // renaming one without the other separates a test from its table.
    void sizes_data();
    void sizes();
    void nonFiniteSamples_data();
    void nonFiniteSamples();
    void nonFiniteSpectrum_data();
    void nonFiniteSpectrum();
    void badArguments();
    void windowRecord();
    void fundamentalOutsideSpectrum_data();
    void fundamentalOutsideSpectrum();
    void acdcShortBlocks_data();
    void acdcShortBlocks();
    void bufferLayouts();
    void concurrentCallers();
    void errorTexts();
};

// Every function names a null pointer with its code and writes NaN to the outputs it has.
void TestVexalInput::nullPointers()
{
    const Prepared p = prepared();
    const int n = int(p.x.size());
    std::vector<double> out(p.x.size());
    // The window calls take this record's address as an output while the later calls take it by
    // value, so a copy keeps the prepared one unchanged.
    vexal_window_info w = p.a.window;
    // Starting at zero makes the first NaN check below prove that the failing call itself wrote
    // both outputs.
    double v1 = 0, v2 = 0, v3 = 0, v4 = 0, v5 = 0;

    QCOMPARE(vexal_acdc_estimation(nullptr, n, &v1, &v2), int(VEXAL_ERR_NULL_POINTER));
    QVERIFY(std::isnan(v1) && std::isnan(v2));
    QCOMPARE(vexal_acdc_estimation(p.x.data(), n, nullptr, &v2), int(VEXAL_ERR_NULL_POINTER));
    QCOMPARE(vexal_scaled_window(nullptr, n, 7, 0, &w, out.data()), int(VEXAL_ERR_NULL_POINTER));
    QCOMPARE(vexal_scaled_window(p.x.data(), n, 7, 0, nullptr, out.data()), int(VEXAL_ERR_NULL_POINTER));
    QCOMPARE(vexal_scaled_window(p.x.data(), n, 7, 0, &w, nullptr), int(VEXAL_ERR_NULL_POINTER));
    // The null fifth argument, the phase output, is not the error here: the same call with a null
    // phase succeeds in sizes(). Only the missing input can cause the refusal.
    QCOMPARE(vexal_amp_pha_spectrum(nullptr, n, 0, out.data(), nullptr, 1e-3, &v1),
             int(VEXAL_ERR_NULL_POINTER));
    QVERIFY(std::isnan(v1));
    QCOMPARE(vexal_amp_pha_spectrum(p.x.data(), n, 0, nullptr, nullptr, 1e-3, &v1),
             int(VEXAL_ERR_NULL_POINTER));
    QCOMPARE(vexal_amp_pha_spectrum(p.x.data(), n, 0, out.data(), nullptr, 1e-3, nullptr),
             int(VEXAL_ERR_NULL_POINTER));
    QCOMPARE(vexal_find_peak_freq_spectrum(nullptr, p.bins(), p.a.df, -1, w, &v1, &v2),
             int(VEXAL_ERR_NULL_POINTER));
    QCOMPARE(vexal_find_peak_freq_spectrum(p.a.amp.data(), p.bins(), p.a.df, -1, w, &v1, nullptr),
             int(VEXAL_ERR_NULL_POINTER));
    QVERIFY(std::isnan(v1));
    QCOMPARE(
        vexal_calc_spectrum_params(nullptr, p.bins(), 6, p.a.df, p.a.peakFreq, w, &v1, &v2, &v3, &v4, &v5),
        int(VEXAL_ERR_NULL_POINTER));
    // One missing output must not keep the others from being marked: the four that are present are
    // still passed, and v1 and v4 are checked for NaN afterwards.
    QCOMPARE(vexal_calc_spectrum_params(p.a.amp.data(), p.bins(), 6, p.a.df, p.a.peakFreq, w, &v1, &v2, &v3,
                                        &v4, nullptr),
             int(VEXAL_ERR_NULL_POINTER));
    QVERIFY(std::isnan(v1) && std::isnan(v4));
}

void TestVexalInput::sizes_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("rc");

    QTest::newRow("negative") << -5 << int(VEXAL_ERR_SIZE);
    QTest::newRow("0") << 0 << int(VEXAL_ERR_SIZE);
    QTest::newRow("1") << 1 << int(VEXAL_ERR_SIZE);
    QTest::newRow("2") << 2 << int(VEXAL_ERR_SIZE);
    QTest::newRow("just below the lobe limit") << VEXAL_MIN_SIZE - 1 << int(VEXAL_ERR_SIZE);
    QTest::newRow("lobe limit") << VEXAL_MIN_SIZE << int(VEXAL_OK);
    QTest::newRow("lobe limit, odd") << VEXAL_MIN_SIZE + 1 << int(VEXAL_OK);
}

// Window and spectrum refuse blocks too short for the lobes, and never read past them.
void TestVexalInput::sizes()
{
    QFETCH(int, n);
    QFETCH(int, rc);
    // Zero and negative sizes still get real buffers of one element, and a negative n never turns
    // into a huge unsigned length. The library is given the original n, so it has to refuse by the
    // number alone.
    const int len = qMax(n, 1);
    std::vector<double> x(static_cast<std::size_t>(len), 0.5), out(x.size()),
        amp(static_cast<std::size_t>(len / 2 + 1));
    for (int i = 0; i < len; ++i)
        x[i] += std::sin(0.9 * i);
    vexal_window_info w;
    double df = 0.0;
    QCOMPARE(vexal_scaled_window(x.data(), n, 7, 0, &w, out.data()), rc);
    QCOMPARE(vexal_amp_pha_spectrum(x.data(), n, 0, amp.data(), nullptr, 1e-3, &df), rc);
    // The bin width is NaN exactly when the call fails. Its start value of 0 would expose a
    // failing call that left it untouched.
    QCOMPARE(std::isnan(df), rc != VEXAL_OK);
    if (rc != VEXAL_OK)
        return;
    QCOMPARE(w.size, n);
    QCOMPARE(w.lobe_half_width, 7);
    // Both accepted sizes, one of them odd, must give the same gain and noise bandwidth. The
    // second tolerance is wider because its expected value is written to four decimals only.
    QVERIFY(qAbs(w.coherent_gain - 0.271051400693424) < 1e-12);
    QVERIFY(qAbs(w.enbw_bins - 2.6319) < 1e-4);
    double f = 0, p = 0;
    // The bin count must match the record's size by integer division: 2500 and 2501 samples both
    // need 1251 bins. The call after this one passes one bin fewer.
    QCOMPARE(vexal_find_peak_freq_spectrum(amp.data(), len / 2 + 1, df, -1, w, &f, &p), int(VEXAL_OK));
    // A spectrum that does not belong to the record is refused.
    QCOMPARE(vexal_find_peak_freq_spectrum(amp.data(), len / 2, df, -1, w, &f, &p), int(VEXAL_ERR_SIZE));
}

void TestVexalInput::nonFiniteSamples_data()
{
    QTest::addColumn<double>("bad");
    // Positions index a block of 2500 samples without a range check, so they must stay within 0 to
    // 2499.
    QTest::addColumn<int>("at");

    QTest::newRow("NaN first") << kNaN << 0;
    QTest::newRow("NaN middle") << kNaN << 1234;
    QTest::newRow("NaN at the window's centre") << kNaN << 1250;
    QTest::newRow("+inf last") << kInf << 2499;
    QTest::newRow("-inf") << -kInf << 7;
}

// A non-finite sample is reported by the window and the AC/DC estimate, and
// by the spectrum when it reaches it unwindowed; no NaN passes as a result.
void TestVexalInput::nonFiniteSamples()
{
    QFETCH(double, bad);
    QFETCH(int, at);
    auto x = makeSignal(2500, 0.0, {{50.5, 1.0, 0.0}});
    x[at] = bad;
    std::vector<double> out(x.size()), amp(1251);
    vexal_window_info w;
    double dc = 0, ac = 0, df = 0;
    QCOMPARE(vexal_scaled_window(x.data(), 2500, 7, 0, &w, out.data()), int(VEXAL_ERR_NOT_FINITE));
    QCOMPARE(vexal_acdc_estimation(x.data(), 2500, &dc, &ac), int(VEXAL_ERR_NOT_FINITE));
    QVERIFY(std::isnan(dc) && std::isnan(ac));
    // The same bad sample as a block of one takes the path for blocks too short for the window, so
    // that path must look for non-finite values too.
    QCOMPARE(vexal_acdc_estimation(x.data() + at, 1, &dc, &ac), int(VEXAL_ERR_NOT_FINITE));
    QCOMPARE(vexal_amp_pha_spectrum(x.data(), 2500, 0, amp.data(), nullptr, 1e-3, &df),
             int(VEXAL_ERR_NOT_FINITE));
    QVERIFY(std::isnan(df));
}

void TestVexalInput::nonFiniteSpectrum_data()
{
    QTest::addColumn<double>("bad");
    QTest::addColumn<int>("at");

    QTest::newRow("NaN in DC bin") << kNaN << 0;
    QTest::newRow("NaN at the peak") << kNaN << 101;
    QTest::newRow("NaN at the second harmonic") << kNaN << 202;
    QTest::newRow("inf in noise") << kInf << 900;
    QTest::newRow("negative amplitude") << -1e-3 << 600;
    // The square of 1e200 would be 1e400, past the largest double of about 1.8e308, so a finite
    // amplitude could still turn into an infinite power.
    QTest::newRow("too large to square") << 1e200 << 1250;
    // Values refused for their sign or size alone, not for being NaN or infinite.
    QTest::newRow("negative zero") << -0.0 << 777;
    // Negating flips only the sign bit. NaN compares false with everything, so neither a test for
    // below zero nor one for above the limit would catch it.
    QTest::newRow("NaN with the sign bit") << -kNaN << 333;
    // The next double after 1e150 is already refused, although its square, about 1e300, is finite.
    // The limit leaves a factor of about 1e8 for sums of squares.
    QTest::newRow("just above the limit") << std::nextafter(1e150, kInf) << 555;
}

void TestVexalInput::nonFiniteSpectrum()
{
    QFETCH(double, bad);
    QFETCH(int, at);
    Prepared p = prepared();
    // Writing to a fixed bin below relies on a full spectrum, so a failed preparation has to end
    // the test first.
    QCOMPARE(p.a.rc, VEXAL_OK);
    p.a.amp[at] = bad;
    double f = 0, pw = 0, v[5];
    QCOMPARE(vexal_find_peak_freq_spectrum(p.a.amp.data(), p.bins(), p.a.df, -1, p.a.window, &f, &pw),
             int(VEXAL_ERR_NOT_FINITE));
    QVERIFY(std::isnan(f) && std::isnan(pw));
    QCOMPARE(vexal_calc_spectrum_params(p.a.amp.data(), p.bins(), 6, p.a.df, p.a.peakFreq, p.a.window, &v[0],
                                        &v[1], &v[2], &v[3], &v[4]),
             int(VEXAL_ERR_NOT_FINITE));
    for (double x : v)
        QVERIFY(std::isnan(x));
    // A bad value is reported before the errors the values would lead to:
    // no bin left to search, a fundamental beyond the spectrum.
    QCOMPARE(vexal_find_peak_freq_spectrum(p.a.amp.data(), p.bins(), p.a.df, p.a.df, p.a.window, &f, &pw),
             int(VEXAL_ERR_NOT_FINITE));
    // With 1251 bins this asks for bin 1251, one past the last. On a good spectrum that gives
    // VEXAL_ERR_FREQ_RANGE, so the result here shows which check comes first.
    QCOMPARE(vexal_calc_spectrum_params(p.a.amp.data(), p.bins(), 6, p.a.df, p.a.df * p.bins(), p.a.window,
                                        &v[0], &v[1], &v[2], &v[3], &v[4]),
             int(VEXAL_ERR_NOT_FINITE));
}

// Constant arguments outside their documented values are refused.
void TestVexalInput::badArguments()
{
    Prepared p = prepared();
    const int n = int(p.x.size());
    std::vector<double> out(p.x.size()), amp(p.bins());
    vexal_window_info w;
    double df = 0, f = 0, pw = 0, v[5];
    // An unknown window number has an error code of its own, while a wrong value in the argument
    // after it counts as a general argument error.
    QCOMPARE(vexal_scaled_window(p.x.data(), n, 6, 0, &w, out.data()), int(VEXAL_ERR_WINDOW));
    QCOMPARE(vexal_scaled_window(p.x.data(), n, 7, 1, &w, out.data()), int(VEXAL_ERR_ARGUMENT));
    QCOMPARE(vexal_amp_pha_spectrum(p.x.data(), n, 2, amp.data(), nullptr, 1e-3, &df),
             int(VEXAL_ERR_ARGUMENT));
    // A positive, finite step is not enough: for 1e-320 and 2500 samples the bin width 1 / (n *
    // dt) would be about 4e316, which overflows to infinity.
    for (double dt : {0.0, -1e-3, kNaN, kInf, 1e-320})
        QCOMPARE(vexal_amp_pha_spectrum(p.x.data(), n, 0, amp.data(), nullptr, dt, &df),
                 int(VEXAL_ERR_ARGUMENT));
    for (double badDf : {0.0, -1.0, kNaN, kInf}) {
        QCOMPARE(vexal_find_peak_freq_spectrum(p.a.amp.data(), p.bins(), badDf, -1, p.a.window, &f, &pw),
                 int(VEXAL_ERR_ARGUMENT));
        // The bad bin width has to be reported before the fundamental is placed: dividing 1.0 by a
        // width of 0 would give an infinite bin and a range error instead.
        QCOMPARE(vexal_calc_spectrum_params(p.a.amp.data(), p.bins(), 6, badDf, 1.0, p.a.window, &v[0], &v[1],
                                            &v[2], &v[3], &v[4]),
                 int(VEXAL_ERR_ARGUMENT));
    }
    QCOMPARE(vexal_find_peak_freq_spectrum(p.a.amp.data(), p.bins(), p.a.df, kNaN, p.a.window, &f, &pw),
             int(VEXAL_ERR_ARGUMENT));
    // The harmonic count must lie between 1 and the number of bins; the last value tried here is
    // 1252 for 1251 bins.
    for (int h : {0, -3, p.bins() + 1})
        QCOMPARE(vexal_calc_spectrum_params(p.a.amp.data(), p.bins(), h, p.a.df, p.a.peakFreq, p.a.window,
                                            &v[0], &v[1], &v[2], &v[3], &v[4]),
                 int(VEXAL_ERR_ARGUMENT));
    // One harmonic: the fundamental alone, no distortion counted.
    QCOMPARE(vexal_calc_spectrum_params(p.a.amp.data(), p.bins(), 1, p.a.df, p.a.peakFreq, p.a.window, &v[0],
                                        &v[1], &v[2], &v[3], &v[4]),
             int(VEXAL_OK));
    // With no harmonic power the ratio is zero and its logarithm would be minus infinity; the
    // figure stops at a finite floor, compared exactly.
    QCOMPARE(v[1], -VEXAL_DB_LIMIT);
}

// Records not made by the window function are refused, not trusted.
void TestVexalInput::windowRecord()
{
    Prepared p = prepared();
    double f = 0, pw = 0;
    vexal_window_info zero;
    std::memset(&zero, 0, sizeof zero);
    // Each altered copy differs from a good record in one field, so the refusal can only come from
    // that field.
    vexal_window_info badCode = p.a.window;
    badCode.window_code = 3;
    vexal_window_info badEnbw = p.a.window;
    badEnbw.enbw_bins = kNaN;
    // A size of 4096 is plausible in itself but calls for 2049 bins, not the 1251 given. The
    // result is therefore a size error, not a window error.
    vexal_window_info otherSize = p.a.window;
    otherSize.size = 4096;
    for (const vexal_window_info &w : {zero, badCode, badEnbw})
        QCOMPARE(vexal_find_peak_freq_spectrum(p.a.amp.data(), p.bins(), p.a.df, -1, w, &f, &pw),
                 int(VEXAL_ERR_WINDOW));
    QCOMPARE(vexal_find_peak_freq_spectrum(p.a.amp.data(), p.bins(), p.a.df, -1, otherSize, &f, &pw),
             int(VEXAL_ERR_SIZE));
}

void TestVexalInput::fundamentalOutsideSpectrum_data()
{
    QTest::addColumn<double>("bins"); // fundamental in bins
    QTest::addColumn<int>("rc");

    QTest::newRow("negative") << -3.0 << int(VEXAL_ERR_FREQ_RANGE);
    QTest::newRow("past the last bin") << 1251.0 << int(VEXAL_ERR_FREQ_RANGE);
    // A NaN fundamental counts as outside the spectrum, whereas a NaN bin width is an argument
    // error.
    QTest::newRow("NaN") << kNaN << int(VEXAL_ERR_FREQ_RANGE);
    QTest::newRow("inf") << kInf << int(VEXAL_ERR_FREQ_RANGE);
    // The second harmonic would fall at bin 2500, far beyond the last bin, yet all five figures
    // must still come out finite.
    QTest::newRow("last bin") << 1250.0 << int(VEXAL_OK);
    // A fundamental at DC takes the DC lobe's power as its own: a defined figure.
    QTest::newRow("DC") << 0.0 << int(VEXAL_OK);
}

void TestVexalInput::fundamentalOutsideSpectrum()
{
    QFETCH(double, bins);
    QFETCH(int, rc);
    Prepared p = prepared();
    double v[5];
    QCOMPARE(vexal_calc_spectrum_params(p.a.amp.data(), p.bins(), 6, p.a.df, bins * p.a.df, p.a.window, &v[0],
                                        &v[1], &v[2], &v[3], &v[4]),
             rc);
    // The figures are finite exactly when the call succeeds. The array has no start values, so a
    // failing call must fill every element itself.
    for (double x : v)
        QCOMPARE(std::isfinite(x), rc == VEXAL_OK);
}

void TestVexalInput::acdcShortBlocks_data()
{
    QTest::addColumn<std::vector<double>>("x");
    QTest::addColumn<double>("dc");
    QTest::addColumn<double>("ac");

    QTest::newRow("one sample") << std::vector<double>{2.5} << 2.5 << 0.0;
    // The mean is (1 + 3) / 2 = 2 and both samples lie 1 away from it, so the RMS is 1: the AC
    // level leaves the DC part out.
    QTest::newRow("two samples") << std::vector<double>{1.0, 3.0} << 2.0 << 1.0;
    QTest::newRow("square of 4") << std::vector<double>{-1.0, 1.0, -1.0, 1.0} << 0.0 << 1.0;
    std::vector<double> y(VEXAL_MIN_SIZE - 1, 0.75);
    QTest::newRow("constant below the window") << y << 0.75 << 0.0;
    // One more sample brings the block to exactly VEXAL_MIN_SIZE, so the two constant rows sit on
    // either side of the change from plain mean to window.
    y.push_back(0.75);
    QTest::newRow("constant at the window") << y << 0.75 << 0.0;
}

// Blocks too short for the window use the plain mean and RMS; all sizes give exact levels.
void TestVexalInput::acdcShortBlocks()
{
    QFETCH(std::vector<double>, x);
    QFETCH(double, dc);
    QFETCH(double, ac);
    double gotDc = kNaN, gotAc = kNaN;
    QCOMPARE(vexal_acdc_estimation(x.data(), int(x.size()), &gotDc, &gotAc), int(VEXAL_OK));
    QVERIFY(qAbs(gotDc - dc) < 1e-12);
    QVERIFY(qAbs(gotAc - ac) < 1e-12);
    // The pointer is valid, so only the zero length can be the reason for the refusal, and the
    // level from the successful call must be overwritten with NaN.
    QCOMPARE(vexal_acdc_estimation(x.data(), 0, &gotDc, &gotAc), int(VEXAL_ERR_SIZE));
    QVERIFY(std::isnan(gotDc));
}

// Misaligned input, in-place windowing and a phase output give the same spectrum.
void TestVexalInput::bufferLayouts()
{
    const int n = 65536;
    const auto x = makeSignal(n, 0.3, {{1000.3, 1.0, 0.2}}, 1e-3);
    vexal_window_info w;
    std::vector<double> windowed(n), reference(n / 2 + 1), pha(n / 2 + 1);
    double df = 0.0;
    QCOMPARE(vexal_scaled_window(x.data(), n, 7, 0, &w, windowed.data()), VEXAL_OK);
    QCOMPARE(vexal_amp_pha_spectrum(windowed.data(), n, 0, reference.data(), nullptr, 1e-4, &df), VEXAL_OK);

    std::vector<double> inPlace = x;
    QCOMPARE(vexal_scaled_window(inPlace.data(), n, 7, 0, &w, inPlace.data()), VEXAL_OK);
    // Exact equality, not a tolerance: writing over the input must not change a single sample.
    QVERIFY(inPlace == windowed);

    // The extra element lets the input start one double, 8 bytes, into the buffer, so a start
    // aligned to 16 bytes or more is lost.
    std::vector<double> shifted(n + 1), amp(n / 2 + 1);
    std::memcpy(shifted.data() + 1, windowed.data(), sizeof(double) * n);
    QCOMPARE(vexal_amp_pha_spectrum(shifted.data() + 1, n, 0, amp.data(), pha.data(), 1e-4, &df), VEXAL_OK);
    QVERIFY(amp == reference);
    QVERIFY(std::equal(shifted.begin() + 1, shifted.end(), windowed.begin())); // input preserved
}

// Threads with more block sizes than the plan cache holds get the same
// results as one thread alone.
void TestVexalInput::concurrentCallers()
{
    const std::vector<int> sizes{2500, 2501, 4096, 1000, 777, 3000, 65536, 1200, 999, 5000, 44};
    std::vector<VexalTest::Analysis> reference;
    std::vector<std::vector<double>> blocks;
    for (int n : sizes) {
        blocks.push_back(makeSignal(n, 0.1, {{n / 7.3, 1.0, 0.5}}, 1e-3, n));
        // The references are computed before any thread starts, so they come from a single caller.
        reference.push_back(analyse(blocks.back(), 1e-4, 6));
    }
    // Each thread counts in its own element, so no lock is needed, and the counts are read only
    // after the join. The threads make no Qt Test checks themselves, because a failed QCOMPARE
    // would merely return from the lambda.
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                for (std::size_t i = 0; i < sizes.size(); ++i) {
                    // Each thread starts three sizes further on, so they tend to want different
                    // plans at once. With 11 sizes, thread 3 starts at index 9 and wraps to 0 when
                    // i is 2.
                    const std::size_t k = (i + t * 3) % sizes.size();
                    const auto a = analyse(blocks[k], 1e-4, 6);
                    // Results are compared bit for bit in effect, without a tolerance; a NaN
                    // figure would also count as a mismatch because NaN differs from itself.
                    if (a.rc != reference[k].rc || a.amp != reference[k].amp || a.snr != reference[k].snr)
                        ++mismatches[t];
                }
            }
        });
    }
    for (auto &th : threads)
        th.join();
    QCOMPARE(mismatches, std::vector<int>(4, 0));
}

void TestVexalInput::errorTexts()
{
    QSet<QString> texts;
    // The loop relies on VEXAL_ERR_BUSY being the lowest code and VEXAL_OK being 0. A new code
    // below it would go unchecked until this start and the count below are changed.
    for (int code = VEXAL_ERR_BUSY; code <= VEXAL_OK; ++code) {
        QVERIFY(vexal_error_text(code));
        texts.insert(QString::fromUtf8(vexal_error_text(code)));
    }
    // Equal texts collapse in the set, so the size matches the number of codes only if each code
    // has a text of its own.
    QCOMPARE(texts.size(), 1 - VEXAL_ERR_BUSY);
    // An unknown code must still give a text, so callers can print the result without a null
    // check.
    QVERIFY(vexal_error_text(12345));
}

QTEST_GUILESS_MAIN(TestVexalInput)
#include "tst_vexalinput.moc"
