// Accuracy of the signal-math chain on synthetic blocks with known content.

#include "vexaltestsignal.h"

#include <QLocale>
#include <QtTest>

#include <cmath>

using VexalTest::analyse;
using VexalTest::makeSignal;
using VexalTest::Tone;

namespace {

double theorySigmaDb(int noiseBins)
{
    return 4.343 * std::sqrt(3.67 / noiseBins);
}

// Bins left for the noise with 6 harmonics all counted: DC lobe, fundamental and 5 harmonic lobes.
int noiseBinsOf(int n)
{
    return n / 2 + 1 - 8 - 6 * 15;
}

} // namespace

class TestVexalFigures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void cleanTone_data();
    void cleanTone();
    void harmonics_data();
    void harmonics();
    void noise_data();
    void noise();
    void noiseMeanOverBlocks_data();
    void noiseMeanOverBlocks();
    void edgeSignals_data();
    void edgeSignals();
    void phaseOfBinCentredTone();
    void searchLimit();
    void windowValues_data();
    void windowValues();
};

void TestVexalFigures::cleanTone_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<double>("cycles");
    QTest::addColumn<double>("offset");
    QTest::addColumn<double>("phase");

    QTest::newRow("2500 whole") << 2500 << 100.0 << 0.0 << 0.3;
    QTest::newRow("2500 half-bin, offset") << 2500 << 100.5 << 0.25 << 1.1;
    QTest::newRow("2500 non-whole, offset") << 2500 << 357.123 << -1.5 << 2.0;
    QTest::newRow("2501 odd whole") << 2501 << 640.0 << 0.1 << 0.0;
    QTest::newRow("2501 odd non-whole") << 2501 << 17.71 << 0.1 << 0.7;
    QTest::newRow("2501 odd near end") << 2501 << 1240.3 << 0.0 << 0.4;
    QTest::newRow("65536 whole") << 65536 << 4096.0 << 0.0 << 0.0;
    QTest::newRow("65536 non-whole, offset") << 65536 << 1234.567 << 3.0 << 2.5;
    QTest::newRow("65537 odd quarter-bin") << 65537 << 20000.25 << -0.5 << 1.3;
}

// A clean tone reads its frequency, RMS amplitude and levels exactly,
// whether or not it falls on a bin.
void TestVexalFigures::cleanTone()
{
    QFETCH(int, n);
    QFETCH(double, cycles);
    QFETCH(double, offset);
    QFETCH(double, phase);
    const double amplitude = 1.7;
    const double dt = 1.0 / 48000.0;
    const auto x = makeSignal(n, offset, {{cycles, amplitude, phase}});

    const auto a = analyse(x, dt);
    QCOMPARE(a.rc, VEXAL_OK);
    QCOMPARE(int(a.amp.size()), n / 2 + 1);
    QVERIFY(qAbs(a.df - 1.0 / (n * dt)) < 1e-12 * a.df);
    QVERIFY2(qAbs(a.peakFreq / a.df - cycles) < 1e-3,
             qPrintable(QString::number(a.peakFreq / a.df - cycles)));
    const double rms = amplitude / std::sqrt(2.0);
    QVERIFY2(qAbs(std::sqrt(a.peakPower) / rms - 1.0) < 1e-5,
             qPrintable(QString::number(std::sqrt(a.peakPower))));
    QVERIFY(a.snr > 120.0);
    QVERIFY(a.thd < -120.0);
    QCOMPARE(a.enob, (a.sinad - 1.76) / 6.02);

    double dc = 0.0, ac = 0.0;
    QCOMPARE(vexal_acdc_estimation(x.data(), n, &dc, &ac), VEXAL_OK);
    QVERIFY2(qAbs(dc - offset) < 1e-6 * amplitude, qPrintable(QString::number(dc - offset)));
    QVERIFY2(qAbs(ac - rms) < 1e-6 * amplitude, qPrintable(QString::number(ac - rms)));
}

void TestVexalFigures::harmonics_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<double>("cycles");
    QTest::addColumn<QVector<double>>("dbc");   // level of harmonic 2, 3, ... relative to the fundamental
    QTest::addColumn<QVector<bool>>("counted"); // whether its lobe is clear of DC and the fundamental
    QTest::addColumn<double>("sfdr");           // any spur outside DC and the fundamental, harmonic or not

    QTest::newRow("2500 below Nyquist") << 2500 << 101.3 << QVector<double>{-60, -70, -200, -85}
                                        << QVector<bool>{true, true, true, true} << 60.0;
    QTest::newRow("2501 odd, all folded") << 2501 << 925.37 << QVector<double>{-60, -65, -70, -75, -80}
                                          << QVector<bool>{true, true, true, true, true} << 60.0;
    QTest::newRow("65536 weak, whole") << 65536 << 3001.0 << QVector<double>{-80, -200, -95, -200, -100}
                                       << QVector<bool>{true, true, true, true, true} << 80.0;
    QTest::newRow("65536 non-whole, 7th ignored")
        << 65536 << 2345.678 << QVector<double>{-90, -75, -200, -200, -200, -40}
        << QVector<bool>{true, true, true, true, true, false} << 40.0;
    // Near fs/3 the 2nd and 4th fold onto the fundamental, the 3rd and 6th
    // onto DC, the 5th next to the fundamental: nothing is counted.
    QTest::newRow("2500 near fs/3, all skipped") << 2500 << 833.1 << QVector<double>{-60, -200, -200, -70}
                                                 << QVector<bool>{false, false, false, false} << 0.0;
}

// THD and SFDR read the injected harmonics to 0.01 dB, folded ones included.
void TestVexalFigures::harmonics()
{
    QFETCH(int, n);
    QFETCH(double, cycles);
    QFETCH(QVector<double>, dbc);
    QFETCH(QVector<bool>, counted);
    QFETCH(double, sfdr);
    const double amplitude = 4.0;
    std::vector<Tone> tones{{cycles, amplitude, 0.4}};
    double harmonicSum = 0.0;
    for (int i = 0; i < dbc.size(); ++i) {
        const double rel = std::pow(10.0, dbc[i] / 20.0);
        tones.push_back({cycles * (i + 2), amplitude * rel, 0.3 * i + 1.0});
        if (counted[i])
            harmonicSum += rel * rel;
    }
    const auto a = analyse(makeSignal(n, 0.05, tones));
    QCOMPARE(a.rc, VEXAL_OK);
    QVERIFY(qAbs(a.peakFreq / a.df - cycles) < 1e-3);
    if (harmonicSum > 0.0) {
        const double thd = 10.0 * std::log10(harmonicSum);
        QVERIFY2(qAbs(a.thd - thd) < 0.01,
                 qPrintable(QStringLiteral("THD %1, injected %2").arg(a.thd).arg(thd)));
        QVERIFY2(qAbs(a.sfdr - sfdr) < 0.01,
                 qPrintable(QStringLiteral("SFDR %1, injected %2").arg(a.sfdr).arg(sfdr)));
        if (!counted.contains(false))
            QVERIFY(qAbs(a.sinad - (-a.thd)) < 0.01); // noise-free: distortion dominates
    } else {
        QCOMPARE(a.thd, -VEXAL_DB_LIMIT);
        QVERIFY(a.sfdr > 120.0);
    }
}

void TestVexalFigures::noise_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<double>("cycles");
    QTest::addColumn<double>("sigma");
    QTest::addColumn<int>("seed");

    QTest::newRow("2500 whole, 57 dB") << 2500 << 200.0 << 1e-3 << 11;
    QTest::newRow("2500 non-whole, 37 dB") << 2500 << 211.37 << 1e-2 << 12;
    QTest::newRow("2501 odd, 77 dB") << 2501 << 499.5 << 1e-4 << 13;
    QTest::newRow("65536 non-whole, 57 dB") << 65536 << 7777.77 << 1e-3 << 14;
    QTest::newRow("65536 whole, 17 dB") << 65536 << 1024.0 << 1e-1 << 15;
}

// One block: SNR within 3 sigma of theory, ENOB from SINAD, SINAD from SNR and THD.
void TestVexalFigures::noise()
{
    QFETCH(int, n);
    QFETCH(double, cycles);
    QFETCH(double, sigma);
    QFETCH(int, seed);
    const double amplitude = 1.0;
    const auto a = analyse(makeSignal(n, 0.2, {{cycles, amplitude, 0.9}}, sigma, seed));
    QCOMPARE(a.rc, VEXAL_OK);

    const double theory = 10.0 * std::log10(amplitude * amplitude / 2.0 / (sigma * sigma));
    const double tolerance = 3.0 * theorySigmaDb(noiseBinsOf(n));
    QVERIFY2(qAbs(a.snr - theory) < tolerance,
             qPrintable(QStringLiteral("SNR %1, theory %2 +- %3").arg(a.snr).arg(theory).arg(tolerance)));
    QVERIFY(qAbs(a.enob - (a.sinad - 1.76) / 6.02) < 1e-12);
    const double sinad = -10.0 * std::log10(std::pow(10.0, -a.snr / 10.0) + std::pow(10.0, a.thd / 10.0));
    QVERIFY(qAbs(a.sinad - sinad) < 1e-9);
    QVERIFY(a.sfdr > a.snr); // the largest noise lobe stands above the mean noise
}

void TestVexalFigures::noiseMeanOverBlocks_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<double>("cycles");
    QTest::addColumn<int>("blocks");

    QTest::newRow("2500") << 2500 << 123.45 << 200;
    QTest::newRow("2501 odd") << 2501 << 600.0 << 200;
    QTest::newRow("65536") << 65536 << 5000.5 << 20;
}

// Over many blocks the SNR is unbiased: the excluded bins do not shift it.
void TestVexalFigures::noiseMeanOverBlocks()
{
    QFETCH(int, n);
    QFETCH(double, cycles);
    QFETCH(int, blocks);
    const double sigma = 3e-3;
    double sum = 0.0;
    for (int b = 0; b < blocks; ++b) {
        const auto a = analyse(makeSignal(n, 0.0, {{cycles, 1.0, 0.1 * b}}, sigma, 1000 + b));
        QCOMPARE(a.rc, VEXAL_OK);
        sum += a.snr;
    }
    const double theory = 10.0 * std::log10(0.5 / (sigma * sigma));
    QVERIFY2(qAbs(sum / blocks - theory) < 0.05,
             qPrintable(QStringLiteral("mean SNR %1, theory %2").arg(sum / blocks).arg(theory)));
}

void TestVexalFigures::edgeSignals_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("failedStep");
    QTest::addColumn<int>("rc");

    QTest::newRow("all zeros") << 2500 << "zeros" << 3 << int(VEXAL_ERR_NO_PEAK);
    QTest::newRow("DC only") << 2500 << "dc" << 3 << int(VEXAL_ERR_NO_PEAK);
    QTest::newRow("DC only, odd") << 2501 << "dc" << 3 << int(VEXAL_ERR_NO_PEAK);
    QTest::newRow("tone at Nyquist") << 2500 << "nyquist" << 0 << int(VEXAL_OK);
    QTest::newRow("full-scale square") << 2500 << "square" << 0 << int(VEXAL_OK);
    QTest::newRow("full-scale square, odd") << 65537 << "square" << 0 << int(VEXAL_OK);
    // Tone lobe and DC lobe fill the whole spectrum: no noise bin is left.
    QTest::newRow("smallest block") << VEXAL_MIN_SIZE << "tone15" << 4 << int(VEXAL_ERR_SIZE);
}

// Degenerate blocks give a documented code at a defined step, or finite figures.
void TestVexalFigures::edgeSignals()
{
    QFETCH(int, n);
    QFETCH(QString, kind);
    QFETCH(int, failedStep);
    QFETCH(int, rc);
    std::vector<double> x(static_cast<std::size_t>(n), 0.0);
    for (int i = 0; i < n; ++i) {
        if (kind == "dc")
            x[i] = -2.5;
        else if (kind == "nyquist")
            x[i] = i % 2 ? -3.0 : 3.0;
        else if (kind == "square")
            x[i] = std::fmod(i, 97.3) < 48.65 ? 10.0 : -10.0;
        else if (kind == "tone15")
            x[i] = std::sin(2.0 * M_PI * 15.0 * i / n);
    }
    const auto a = analyse(x);
    QCOMPARE(a.failedStep, failedStep);
    QCOMPARE(a.rc, rc);
    if (failedStep == 3)
        QVERIFY(std::isnan(a.peakFreq) && std::isnan(a.peakPower));
    if (failedStep == 4)
        QVERIFY(std::isnan(a.snr) && std::isnan(a.enob));
    if (rc != VEXAL_OK)
        return;
    for (double v : {a.peakFreq, a.peakPower, a.snr, a.thd, a.sinad, a.sfdr, a.enob})
        QVERIFY(std::isfinite(v));
    if (kind == "nyquist") {
        QCOMPARE(a.peakFreq, a.df * n / 2);
        QVERIFY(qAbs(std::sqrt(a.peakPower) - 3.0) < 1e-9);
    }
    if (kind == "square") {
        QVERIFY(qAbs(a.peakFreq / a.df - n / 97.3) < 1e-2);
        QVERIFY(a.thd > -12.0 && a.thd < -5.0); // 3rd and 5th at -9.5 and -14 dBc
        QVERIFY(a.sfdr > 8.0 && a.sfdr < 11.0);
    }
}

// The phase output gives a bin-centred cosine's phase at its first sample.
void TestVexalFigures::phaseOfBinCentredTone()
{
    const int n = 4096;
    const double phase = 0.6;
    const auto x = makeSignal(n, 0.0, {{300.0, 1.0, phase + M_PI / 2}});
    std::vector<double> windowed(n), amp(n / 2 + 1), pha(n / 2 + 1);
    vexal_window_info w;
    double df = 0.0;
    QCOMPARE(vexal_scaled_window(x.data(), n, 7, 0, &w, windowed.data()), VEXAL_OK);
    QCOMPARE(vexal_amp_pha_spectrum(windowed.data(), n, 0, amp.data(), pha.data(), 0.001, &df), VEXAL_OK);
    QVERIFY(qAbs(pha[300] - phase) < 1e-9);
}

// A non-negative search limit finds the strongest lobe below it only.
void TestVexalFigures::searchLimit()
{
    const int n = 2500;
    const auto x = makeSignal(n, 0.0, {{100.0, 0.5, 0.0}, {700.0, 2.0, 0.0}});
    const auto a = analyse(x);
    QCOMPARE(a.rc, VEXAL_OK);
    double f = 0.0, p = 0.0;
    QCOMPARE(vexal_find_peak_freq_spectrum(a.amp.data(), n / 2 + 1, a.df, -1.0, a.window, &f, &p), VEXAL_OK);
    QVERIFY(qAbs(f / a.df - 700.0) < 1e-6);
    QCOMPARE(vexal_find_peak_freq_spectrum(a.amp.data(), n / 2 + 1, a.df, 400.0 * a.df, a.window, &f, &p),
             VEXAL_OK);
    QVERIFY(qAbs(f / a.df - 100.0) < 1e-6);
    QVERIFY(qAbs(std::sqrt(p) - 0.5 / std::sqrt(2.0)) < 1e-9);
    QCOMPARE(vexal_find_peak_freq_spectrum(a.amp.data(), n / 2 + 1, a.df, 3.0 * a.df, a.window, &f, &p),
             int(VEXAL_ERR_NO_PEAK));
}

void TestVexalFigures::windowValues_data()
{
    QTest::addColumn<int>("n");

    QTest::newRow("smallest") << int(VEXAL_MIN_SIZE);
    QTest::newRow("odd") << 257;
    QTest::newRow("2500") << 2500;
    QTest::newRow("large, odd") << 300007;
    QTest::newRow("2^20") << 1048576;
}

// The window applied to a block is the 7-term Blackman-Harris window over
// its coherent gain, as computed here in long double, to within rounding
// of its peak; and the record names that gain.
void TestVexalFigures::windowValues()
{
    QFETCH(int, n);
    static constexpr long double a[7] = {0.271051400693424L, 0.433297939234485L, 0.218122999543110L,
                                         0.065925446388031L, 0.010811742098371L, 0.000776584825226L,
                                         0.000013887217352L};
    std::vector<long double> exact(static_cast<std::size_t>(n));
    long double sum = 0;
    for (int i = 0; i < n; ++i) {
        long double w = a[0];
        for (int k = 1; k < 7; ++k) {
            const long long m = static_cast<long long>(k) * i % n;
            w += (k % 2 ? -a[k] : a[k]) * std::cos(2.0L * 3.141592653589793238462643383279503L * m / n);
        }
        exact[static_cast<std::size_t>(i)] = w;
        sum += w;
    }
    const long double gain = sum / n;

    const std::vector<double> ones(static_cast<std::size_t>(n), 1.0);
    std::vector<double> windowed(ones.size());
    vexal_window_info w;
    QCOMPARE(vexal_scaled_window(ones.data(), n, VEXAL_WINDOW_BLACKMAN_HARRIS_7, 0, &w, windowed.data()), VEXAL_OK);
    // The library sums the window in long double too, then rounds the gain to double.
    QVERIFY(std::fabs(w.coherent_gain / static_cast<double>(gain) - 1.0) <= 1e-12);
    double worst = 0.0;
    int worstAt = 0;
    for (int i = 0; i < n; ++i) {
        const double error = std::fabs(windowed[i] - static_cast<double>(exact[i] / gain));
        if (error > worst) {
            worst = error;
            worstAt = i;
        }
    }
    // The peak is 1 / gain, about 3.7: 1e-14 is some twenty units in its last place.
    QVERIFY2(worst <= 1e-14, qPrintable(QString("off by %1 at sample %2").arg(worst).arg(worstAt)));
}

QTEST_GUILESS_MAIN(TestVexalFigures)
#include "tst_vexalfigures.moc"
