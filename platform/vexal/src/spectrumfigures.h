#pragma once

namespace Vexal {

// One-sided amplitude spectrum of an N-point block (bins = N/2+1) as the
// peak search and the figures see it. Called from any thread; no state.
struct SpectrumView
{
    const double *amp = nullptr;
    int bins = 0;
    int n = 0;
    int lobe = 0;         // main-lobe half-width L in bins
    double invEnbw = 0.0; // 1 / equivalent noise bandwidth in bins

    // Power of bin k in V^2; a tone's lobe sums to its mean square.
    double power(int k) const { return amp[k] * amp[k] * invEnbw; }
};

struct PeakResult
{
    double bin = 0.0;   // centroid, in bins
    double power = 0.0; // summed lobe power, V^2
};

struct FigureResult
{
    double snr = 0.0;
    double thd = 0.0;
    double sinad = 0.0;
    double sfdr = 0.0;
    double enob = 0.0;
};

// VEXAL_ERR_NOT_FINITE when a value is negative, NaN, infinite or too large
// for its square to be summed; else VEXAL_OK.
int checkValues(const double *amp, int bins);

// Both return a VEXAL_ code. They check the values (as checkValues) while
// they read them, and a bad value gives VEXAL_ERR_NOT_FINITE before any other
// error; the sizes and the window must already be checked.
// lastBin: highest bin searched for the lobe centre.
int findPeak(const SpectrumView &s, int lastBin, PeakResult *peak);
// fundamentalBin: the fundamental in (fractional) bins, 0..bins-1.
int calcFigures(const SpectrumView &s, int harmonics, double fundamentalBin, FigureResult *fig);

} // namespace Vexal
