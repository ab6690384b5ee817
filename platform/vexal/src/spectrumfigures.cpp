#include "spectrumfigures.h"

#include "vexal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Vexal {
namespace {

// Below this fraction of the strongest bin, what lies outside the DC lobe is
// window leakage of the DC level and rounding, not a component.
constexpr double kNoPeakRatio = 1e-12;
// Power ratios beyond +-VEXAL_DB_LIMIT read as the limit.
constexpr double kRatioFloor = 1e-30;

// Noise must stay 0: runs of noise bins are found by testing eight tags as one word.
enum BinTag : unsigned char { TagNoise = 0, TagDc, TagFundamental, TagHarmonic };

double dbRatio(double num, double den)
{
    if (den <= num * kRatioFloor)
        return VEXAL_DB_LIMIT;
    if (num <= den * kRatioFloor)
        return -VEXAL_DB_LIMIT;
    return 10.0 * std::log10(num / den);
}

// Four partial sums give the adds room to overlap.
double sumOfSquares(const double *a, int count)
{
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        s0 += a[i] * a[i];
        s1 += a[i + 1] * a[i + 1];
        s2 += a[i + 2] * a[i + 2];
        s3 += a[i + 3] * a[i + 3];
    }
    for (; i < count; ++i)
        s0 += a[i] * a[i];
    return (s0 + s1) + (s2 + s3);
}

// Index of the largest of a[begin..end-1], the first one on ties. Four
// interleaved searches keep the compare chains short.
int argMax(const double *a, int begin, int end)
{
    int top[4] = {begin, begin, begin, begin};
    double best[4] = {a[begin], a[begin], a[begin], a[begin]};
    int k = begin;
    for (; k + 4 <= end; k += 4) {
        for (int j = 0; j < 4; ++j) {
            if (a[k + j] > best[j]) {
                best[j] = a[k + j];
                top[j] = k + j;
            }
        }
    }
    for (; k < end; ++k) {
        if (a[k] > best[0]) {
            best[0] = a[k];
            top[0] = k;
        }
    }
    int result = top[0];
    for (int j = 1; j < 4; ++j) {
        if (best[j] > a[result] || (best[j] == a[result] && top[j] < result))
            result = top[j];
    }
    return result;
}

// First index from k below end whose tag is not TagNoise (or end), eight tags at a time.
int noiseRunEnd(const unsigned char *tags, int k, int end)
{
    for (std::uint64_t word; k + 8 <= end; k += 8) {
        std::memcpy(&word, tags + k, sizeof word);
        if (word != 0)
            break;
    }
    while (k < end && tags[k] == 0)
        ++k;
    return k;
}

int nearestBin(double bin, int bins)
{
    const long k = std::lround(bin);
    return static_cast<int>(std::clamp<long>(k, 0, bins - 1));
}

} // namespace

int findPeak(const SpectrumView &s, int lastBin, PeakResult *peak)
{
    const int L = s.lobe;
    lastBin = std::min(lastBin, s.bins - 1);
    if (lastBin <= L)
        return VEXAL_ERR_NO_PEAK;
    const int k0 = argMax(s.amp, L + 1, lastBin + 1);
    const double best = s.amp[k0];
    // The strongest bin of the whole spectrum, for the leakage threshold.
    double strongest = best;
    for (int k = 0; k <= std::min(L, s.bins - 1); ++k)
        strongest = std::max(strongest, s.amp[k]);
    for (int k = std::max(L, lastBin) + 1; k < s.bins; ++k)
        strongest = std::max(strongest, s.amp[k]);
    if (best <= kNoPeakRatio * strongest)
        return VEXAL_ERR_NO_PEAK;

    const int hi = std::min(s.bins - 1, k0 + L);
    double power = 0.0;
    for (int k = k0 - L; k <= hi; ++k)
        power += s.power(k);

    // Centroid over the two-sided spectrum: a one-sided bin holds twice the
    // power of each of its two-sided bins (the Nyquist bin once), and bins past
    // the end mirror back, so a lobe cut by the Nyquist end stays symmetric.
    const bool hasNyquist = s.n % 2 == 0;
    double sum = 0.0;
    double moment = 0.0;
    for (int k = k0 - L; k <= k0 + L; ++k) {
        const int j = k < s.bins ? k : s.n - k;
        const double t = s.power(j) * (hasNyquist && j == s.n / 2 ? 1.0 : 0.5);
        sum += t;
        moment += t * k;
    }
    peak->bin = std::clamp(moment / sum, 0.0, s.n / 2.0);
    peak->power = power;
    return VEXAL_OK;
}

int calcFigures(const SpectrumView &view, int harmonics, double fundamentalBin, FigureResult *fig)
{
    // A local copy: stores to the tag bytes could otherwise alias it.
    const SpectrumView s = view;
    const int L = s.lobe;
    const int last = s.bins - 1;
    // Reused per thread: a block size repeats block after block.
    thread_local std::vector<unsigned char> tagStore;
    tagStore.assign(static_cast<std::size_t>(s.bins), TagNoise);
    unsigned char *const tags = tagStore.data();

    const int k1 = nearestBin(fundamentalBin, s.bins);
    const int fundLo = std::max(0, k1 - L);
    const int fundHi = std::min(last, k1 + L);
    double p1 = 0.0;
    for (int k = fundLo; k <= fundHi; ++k) {
        tags[k] = TagFundamental;
        p1 += s.power(k);
    }
    if (!(p1 > 0.0))
        return VEXAL_ERR_NO_PEAK;
    for (int k = 0; k <= std::min(L, last); ++k) {
        if (tags[k] == TagNoise)
            tags[k] = TagDc;
    }

    double harmonicSum = 0.0;
    double harmonicMax = 0.0;
    for (int h = 2; h <= harmonics; ++h) {
        double b = std::fmod(h * fundamentalBin, static_cast<double>(s.n));
        if (b > s.n / 2.0)
            b = s.n - b;
        const int kh = nearestBin(b, s.bins);
        const int lo = std::max(0, kh - L);
        const int hi = std::min(last, kh + L);
        if (lo <= L || (lo <= fundHi && hi >= fundLo))
            continue;
        double ph = 0.0;
        for (int k = lo; k <= hi; ++k) {
            unsigned char &tag = tags[k];
            if (tag == TagNoise) {
                tag = TagHarmonic;
                ph += s.power(k);
            }
        }
        harmonicSum += ph;
        harmonicMax = std::max(harmonicMax, ph);
    }

    // Noise bins: every bin left, taken run by run. DC and Nyquist bins carry
    // half the noise power of the others, so they count as half a bin in the mean.
    const bool hasNyquist = s.n % 2 == 0;
    double noiseSum = 0.0;
    double noiseBins = 0.0;
    int spurBin = -1;
    for (int k = 0; k <= last;) {
        if (tags[k] != TagNoise) {
            ++k;
            continue;
        }
        const int end = noiseRunEnd(tags, k + 1, last + 1);
        noiseSum += sumOfSquares(s.amp + k, end - k);
        noiseBins += end - k;
        const int top = argMax(s.amp, k, end);
        if (spurBin < 0 || s.amp[top] > s.amp[spurBin])
            spurBin = top;
        k = end;
    }
    if (spurBin < 0)
        return VEXAL_ERR_SIZE;
    noiseSum *= s.invEnbw;
    if (tags[0] == TagNoise)
        noiseBins -= 0.5;
    if (hasNyquist && tags[last] == TagNoise)
        noiseBins -= 0.5;
    const double noise = noiseSum / noiseBins * (s.n / 2.0);

    double spur = 0.0;
    for (int k = std::max(0, spurBin - L); k <= std::min(last, spurBin + L); ++k) {
        if (tags[k] == TagNoise)
            spur += s.power(k);
    }
    spur = std::max(spur, harmonicMax);

    fig->snr = dbRatio(p1, noise);
    fig->thd = dbRatio(harmonicSum, p1);
    fig->sinad = dbRatio(p1, noise + harmonicSum);
    fig->sfdr = dbRatio(p1, spur);
    fig->enob = (fig->sinad - 1.76) / 6.02;
    return VEXAL_OK;
}

} // namespace Vexal
