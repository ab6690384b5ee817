#include "spectrumfigures.h"

#include "vectorloops.h"
#include "vexal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <vector>

namespace Vexal {
namespace {

// Below this fraction of the strongest bin, what lies outside the DC lobe is
// window leakage of the DC level and rounding, not a component.
constexpr double kNoPeakRatio = 1e-12;
// Power ratios beyond +-VEXAL_DB_LIMIT read as the limit.
constexpr double kRatioFloor = 1e-30;

// Largest amplitude whose power (its square) stays finite with room to sum.
constexpr double kMaxAmplitude = 1e150;

std::uint64_t bitsOf(double v)
{
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Top bit set for a value to refuse: negative (also -0.0) by its sign bit;
// above kMaxAmplitude, NaN or infinite by the borrow of kMaxAmplitude's
// pattern minus a larger positive one. Or-ed over whole arrays, so the loops
// that carry it still vectorise.
std::uint64_t badAmplitudeFlag(double v)
{
    const std::uint64_t b = bitsOf(v);
    return b | (bitsOf(kMaxAmplitude) - b);
}

bool flagged(std::uint64_t flags)
{
    return (flags >> 63) != 0;
}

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

// One pass over a[begin..end-1] (not empty): its largest value, the sum of
// its squares (when asked for) and the or-ed badAmplitudeFlag of its values.
struct RunScan
{
    double best = 0.0;
    double sumOfSquares = 0.0;
    std::uint64_t flags = 0;
};

// Sixteen interleaved lanes keep the compare and add chains short: a large
// spectrum is read once for all three results at the speed of memory. Every
// version adds the squares lane by lane in the same order and sums the lanes
// alike (sumLanes), so all give the same sums.
constexpr int kLanes = 16;
// The vector loops ask for the bins 4 KB ahead: the processor's own
// prefetching stops at each page boundary.
constexpr int kPrefetchAhead = 512;

void prefetchGroup(const double *p)
{
    _mm_prefetch(reinterpret_cast<const char *>(p + kPrefetchAhead), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char *>(p + kPrefetchAhead + 8), _MM_HINT_T0);
}

double sumLanes(const double *sq)
{
    static_assert(kLanes == 16, "the lanes are summed as a tree of sixteen");
    double pairs[kLanes / 2];
    for (int j = 0; j < kLanes / 2; ++j)
        pairs[j] = sq[2 * j] + sq[2 * j + 1];
    return ((pairs[0] + pairs[1]) + (pairs[2] + pairs[3])) + ((pairs[4] + pairs[5]) + (pairs[6] + pairs[7]));
}

// The bins after the last whole group of lanes, into lane 0.
void scanTail(const double *a, int k, int end, bool squares, double *best, double *sq, std::uint64_t *flags)
{
    for (; k < end; ++k) {
        const double v = a[k];
        if (squares)
            sq[0] += v * v;
        *flags |= badAmplitudeFlag(v);
        *best = v > *best ? v : *best;
    }
}

RunScan scanPlain(const double *a, int begin, int end, bool squares)
{
    double best[kLanes];
    double sq[kLanes];
    for (int j = 0; j < kLanes; ++j) {
        best[j] = a[begin];
        sq[j] = 0.0;
    }
    std::uint64_t flags = 0;
    int k = begin;
    for (; k + kLanes <= end; k += kLanes) {
        for (int j = 0; j < kLanes; ++j) {
            const double v = a[k + j];
            if (squares)
                sq[j] += v * v;
            flags |= badAmplitudeFlag(v);
            best[j] = v > best[j] ? v : best[j];
        }
    }
    RunScan r;
    r.best = *std::max_element(best, best + kLanes);
    scanTail(a, k, end, squares, &r.best, sq, &flags);
    r.sumOfSquares = sumLanes(sq);
    r.flags = flags;
    return r;
}

// The compiler does not vectorise the plain loop (the maximum and the
// flags in one), so this one is written out; picked at run time like the
// magnitude loop.
__attribute__((target("avx2"))) RunScan scanAvx2(const double *a, int begin, int end, bool squares)
{
    constexpr int kRegs = kLanes / 4;
    __m256d best[kRegs], sq[kRegs];
    __m256i flags[kRegs];
    for (int j = 0; j < kRegs; ++j) {
        best[j] = _mm256_set1_pd(a[begin]);
        sq[j] = _mm256_setzero_pd();
        flags[j] = _mm256_setzero_si256();
    }
    const __m256i limit = _mm256_set1_epi64x(static_cast<long long>(bitsOf(kMaxAmplitude)));
    int k = begin;
    for (; k + kLanes <= end; k += kLanes) {
        prefetchGroup(a + k);
        for (int j = 0; j < kRegs; ++j) {
            const __m256d v = _mm256_loadu_pd(a + k + 4 * j);
            if (squares)
                sq[j] = _mm256_add_pd(sq[j], _mm256_mul_pd(v, v));
            const __m256i b = _mm256_castpd_si256(v);
            flags[j] = _mm256_or_si256(flags[j], _mm256_or_si256(b, _mm256_sub_epi64(limit, b)));
            best[j] = _mm256_max_pd(v, best[j]); // v > best ? v : best, as the plain loop
        }
    }
    double bestLanes[kLanes], sqLanes[kLanes];
    std::uint64_t flagLanes[kLanes];
    for (int j = 0; j < kRegs; ++j) {
        _mm256_storeu_pd(bestLanes + 4 * j, best[j]);
        _mm256_storeu_pd(sqLanes + 4 * j, sq[j]);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(flagLanes + 4 * j), flags[j]);
    }
    RunScan r;
    r.best = *std::max_element(bestLanes, bestLanes + kLanes);
    for (std::uint64_t f : flagLanes)
        r.flags |= f;
    scanTail(a, k, end, squares, &r.best, sqLanes, &r.flags);
    r.sumOfSquares = sumLanes(sqLanes);
    return r;
}

// Eight 64-bit integers; the vector extension, as GCC 12's integer
// maximum and minimum intrinsics warn of an uninitialised operand.
typedef std::int64_t Int64x8 __attribute__((vector_size(64)));

// Values are checked by their bit patterns as signed integers: the good ones
// (+0.0 up to kMaxAmplitude) are exactly the patterns from 0 to
// kMaxAmplitude's, in the order of their values, so the largest and smallest
// pattern give both the largest value and the flags: fewer instructions
// than the AVX2 loop, on twice the lanes per instruction.
__attribute__((target("avx512f"))) RunScan scanAvx512(const double *a, int begin, int end, bool squares)
{
    constexpr int kRegs = kLanes / 8;
    std::int64_t firstBits;
    std::memcpy(&firstBits, a + begin, sizeof firstBits);
    Int64x8 most[kRegs], least[kRegs];
    __m512d sq[kRegs];
    for (int j = 0; j < kRegs; ++j) {
        most[j] = Int64x8{} + firstBits;
        least[j] = most[j];
        sq[j] = _mm512_setzero_pd();
    }
    int k = begin;
    for (; k + kLanes <= end; k += kLanes) {
        prefetchGroup(a + k);
        for (int j = 0; j < kRegs; ++j) {
            const __m512d v = _mm512_loadu_pd(a + k + 8 * j);
            if (squares)
                sq[j] = _mm512_add_pd(sq[j], _mm512_mul_pd(v, v));
            const Int64x8 b = reinterpret_cast<Int64x8>(_mm512_castpd_si512(v));
            most[j] = b > most[j] ? b : most[j];
            least[j] = b < least[j] ? b : least[j];
        }
    }
    std::int64_t high = most[0][0];
    std::int64_t low = least[0][0];
    for (int j = 0; j < kRegs; ++j) {
        for (int i = 0; i < 8; ++i) {
            high = std::max(high, most[j][i]);
            low = std::min(low, least[j][i]);
        }
    }
    double sqLanes[kLanes];
    for (int j = 0; j < kRegs; ++j)
        _mm512_storeu_pd(sqLanes + 8 * j, sq[j]);
    RunScan r;
    r.flags = low < 0 || high > static_cast<std::int64_t>(bitsOf(kMaxAmplitude)) ? std::uint64_t(1) << 63 : 0;
    std::memcpy(&r.best, &high, sizeof r.best);
    scanTail(a, k, end, squares, &r.best, sqLanes, &r.flags);
    r.sumOfSquares = sumLanes(sqLanes);
    return r;
}

RunScan scanRun(const double *a, int begin, int end, bool squares)
{
    using Fn = RunScan (*)(const double *, int, int, bool);
    static const Fn fn = pickVectorLoop<Fn>(scanPlain, scanAvx2, scanAvx512);
    return fn(a, begin, end, squares);
}

// The first index of value in a[begin..end-1]; begin when it is not there
// (a NaN, which the flags report anyway).
int firstIndexOf(const double *a, int begin, int end, double value)
{
    for (int k = begin; k < end; ++k) {
        if (a[k] == value)
            return k;
    }
    return begin;
}

// Bins scanned together when the place of the largest value is wanted too.
constexpr int kScanChunk = 2048;

// scanRun in chunks, noting the first chunk that holds the largest value, so
// that finding its index afterwards reads one short, cache-warm chunk
// instead of the whole run again.
struct IndexedScan
{
    RunScan scan;
    int bestChunk = 0;
    int end = 0;
    int bestIndex(const double *a) const
    {
        return firstIndexOf(a, bestChunk, std::min(end, bestChunk + kScanChunk), scan.best);
    }
};

IndexedScan scanRunIndexed(const double *a, int begin, int end, bool squares)
{
    IndexedScan r;
    r.bestChunk = begin;
    r.end = end;
    for (int c = begin; c < end; c += kScanChunk) {
        const RunScan part = scanRun(a, c, std::min(end, c + kScanChunk), squares);
        if (c == begin || part.best > r.scan.best) {
            r.scan.best = part.best;
            r.bestChunk = c;
        }
        r.scan.sumOfSquares += part.sumOfSquares;
        r.scan.flags |= part.flags;
    }
    return r;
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

int checkValues(const double *amp, int bins)
{
    std::uint64_t flags = 0;
    for (int k = 0; k < bins; ++k)
        flags |= badAmplitudeFlag(amp[k]);
    return flagged(flags) ? VEXAL_ERR_NOT_FINITE : VEXAL_OK;
}

int findPeak(const SpectrumView &s, int lastBin, PeakResult *peak)
{
    const int L = s.lobe;
    lastBin = std::min(lastBin, s.bins - 1);
    if (lastBin <= L)
        return checkValues(s.amp, s.bins) != VEXAL_OK ? VEXAL_ERR_NOT_FINITE : VEXAL_ERR_NO_PEAK;
    // Every bin is read once below, and checked on the way.
    const IndexedScan indexed = scanRunIndexed(s.amp, L + 1, lastBin + 1, false);
    const RunScan &scan = indexed.scan;
    const int k0 = indexed.bestIndex(s.amp);
    const double best = s.amp[k0];
    // The strongest bin of the whole spectrum, for the leakage threshold.
    double strongest = best;
    std::uint64_t flags = scan.flags;
    for (int k = 0; k <= L; ++k) {
        strongest = std::max(strongest, s.amp[k]);
        flags |= badAmplitudeFlag(s.amp[k]);
    }
    for (int k = lastBin + 1; k < s.bins; ++k) {
        strongest = std::max(strongest, s.amp[k]);
        flags |= badAmplitudeFlag(s.amp[k]);
    }
    if (flagged(flags))
        return VEXAL_ERR_NOT_FINITE;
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
    // Every bin is checked on the way: the lobes here, the noise runs below.
    std::uint64_t flags = 0;
    double p1 = 0.0;
    for (int k = fundLo; k <= fundHi; ++k) {
        tags[k] = TagFundamental;
        p1 += s.power(k);
        flags |= badAmplitudeFlag(s.amp[k]);
    }
    if (!(p1 > 0.0))
        return checkValues(s.amp, s.bins) != VEXAL_OK ? VEXAL_ERR_NOT_FINITE : VEXAL_ERR_NO_PEAK;
    for (int k = 0; k <= std::min(L, last); ++k) {
        if (tags[k] == TagNoise)
            tags[k] = TagDc;
        flags |= badAmplitudeFlag(s.amp[k]);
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
            flags |= badAmplitudeFlag(s.amp[k]);
        }
        harmonicSum += ph;
        harmonicMax = std::max(harmonicMax, ph);
    }

    // Noise bins: every bin left, taken run by run. DC and Nyquist bins carry
    // half the noise power of the others, so they count as half a bin in the mean.
    const bool hasNyquist = s.n % 2 == 0;
    double noiseSum = 0.0;
    double noiseBins = 0.0;
    // The spur: the first of the largest noise bins.
    IndexedScan spurRun;
    bool anyNoise = false;
    for (int k = 0; k <= last;) {
        if (tags[k] != TagNoise) {
            ++k;
            continue;
        }
        const int end = noiseRunEnd(tags, k + 1, last + 1);
        const IndexedScan run = scanRunIndexed(s.amp, k, end, true);
        noiseSum += run.scan.sumOfSquares;
        noiseBins += end - k;
        flags |= run.scan.flags;
        if (!anyNoise || run.scan.best > spurRun.scan.best)
            spurRun = run;
        anyNoise = true;
        k = end;
    }
    const int spurBin = anyNoise ? spurRun.bestIndex(s.amp) : -1;
    if (spurBin < 0)
        return checkValues(s.amp, s.bins) != VEXAL_OK ? VEXAL_ERR_NOT_FINITE : VEXAL_ERR_SIZE;
    if (flagged(flags))
        return VEXAL_ERR_NOT_FINITE;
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
