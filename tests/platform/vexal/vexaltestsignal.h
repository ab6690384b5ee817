#pragma once

// Synthetic blocks and the whole per-block chain, shared by the vexal tests.

#include "vexal.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace VexalTest {

struct Tone
{
    double cycles;    // periods per block; need not be whole
    double amplitude; // peak, V
    double phase;     // rad
};

// offset + sum of sines + Gaussian noise of standard deviation noiseSigma.
inline std::vector<double> makeSignal(int n, double offset, const std::vector<Tone> &tones,
                                      double noiseSigma = 0.0, std::uint64_t seed = 1)
{
    std::vector<double> x(static_cast<std::size_t>(n), offset);
    for (const Tone &t : tones) {
        for (int i = 0; i < n; ++i)
            x[i] += t.amplitude * std::sin(2.0 * M_PI * std::fmod(t.cycles * i, n) / n + t.phase);
    }
    if (noiseSigma > 0.0) {
        // Box-Muller on a fixed engine, so every run sees the same noise.
        std::mt19937_64 engine(seed);
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        for (int i = 0; i < n; i += 2) {
            const double r = noiseSigma * std::sqrt(-2.0 * std::log(1.0 - uniform(engine)));
            const double a = 2.0 * M_PI * uniform(engine);
            x[i] += r * std::cos(a);
            if (i + 1 < n)
                x[i + 1] += r * std::sin(a);
        }
    }
    return x;
}

// Result of the chain window -> spectrum -> peak -> figures; stops at the
// first failing step like the block processing does.
struct Analysis
{
    int rc = VEXAL_OK;
    int failedStep = 0; // 0 none, 1 window, 2 spectrum, 3 peak, 4 figures
    vexal_window_info window{};
    std::vector<double> amp;
    double df = 0.0;
    double peakFreq = 0.0;
    double peakPower = 0.0;
    double snr = 0.0, thd = 0.0, sinad = 0.0, sfdr = 0.0, enob = 0.0;
};

inline Analysis analyse(const std::vector<double> &x, double dt = 1e-5, int harmonics = 6)
{
    Analysis a;
    const int n = static_cast<int>(x.size());
    std::vector<double> windowed(x.size());
    a.amp.assign(static_cast<std::size_t>(n / 2 + 1), 0.0);
    const int bins = n / 2 + 1;
    if ((a.rc = vexal_scaled_window(x.data(), n, 7, 0, &a.window, windowed.data())) != VEXAL_OK) {
        a.failedStep = 1;
    } else if ((a.rc = vexal_amp_pha_spectrum(windowed.data(), n, 0, a.amp.data(), nullptr, dt, &a.df)) !=
               VEXAL_OK) {
        a.failedStep = 2;
    } else if ((a.rc = vexal_find_peak_freq_spectrum(a.amp.data(), bins, a.df, -1.0, a.window, &a.peakFreq,
                                                     &a.peakPower)) != VEXAL_OK) {
        a.failedStep = 3;
    } else if ((a.rc = vexal_calc_spectrum_params(a.amp.data(), bins, harmonics, a.df, a.peakFreq, a.window,
                                                  &a.snr, &a.thd, &a.sinad, &a.sfdr, &a.enob)) != VEXAL_OK) {
        a.failedStep = 4;
    }
    return a;
}

} // namespace VexalTest
