// C entry points: argument checks, the per-size tables and the FFT; the
// lobe arithmetic lives in spectrumfigures.cpp.
#include "vexal.h"

#include "spectrumfigures.h"
#include "vectorloops.h"
#include "windowcache.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

static_assert(sizeof(vexal_window_info) == 64, "the window record is a 64-byte value");

using Vexal::WindowCache;
using Vexal::WindowTables;

namespace {

constexpr int kLobeHalfWidth = 7;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Value checks by bit pattern, so the loops that carry them still vectorise:
// each returns a word whose top bit is set for a value to refuse, and the
// words are or-ed over a whole array.
constexpr std::uint64_t kExponentMask = 0x7ff0000000000000ULL;
constexpr std::uint64_t kExponentStep = 0x0010000000000000ULL;

std::uint64_t bitsOf(double v)
{
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// NaN or infinite: an all-ones exponent plus one step carries into the top bit.
std::uint64_t nonFiniteFlag(double v)
{
    return (bitsOf(v) & kExponentMask) + kExponentStep;
}

bool flagged(std::uint64_t flags)
{
    return (flags >> 63) != 0;
}

void setNaN(double *p)
{
    if (p)
        *p = kNaN;
}

template <typename... Ptrs> void setNaN(double *p, Ptrs... rest)
{
    setNaN(p);
    setNaN(rest...);
}

// FFT work arrays of the calling thread, FFTW-aligned like the plans' arrays,
// grown on demand and kept for the thread's next block.
class ThreadBuffers
{
public:
    ThreadBuffers() = default;
    ThreadBuffers(const ThreadBuffers &) = delete;
    ThreadBuffers &operator=(const ThreadBuffers &) = delete;
    ~ThreadBuffers()
    {
        fftw_free(m_in);
        fftw_free(m_out);
    }

    double *input(int n)
    {
        if (n > m_inSize) {
            fftw_free(m_in);
            m_in = fftw_alloc_real(static_cast<std::size_t>(n));
            m_inSize = m_in ? n : 0;
        }
        return m_in;
    }

    fftw_complex *output(int bins)
    {
        if (bins > m_outSize) {
            fftw_free(m_out);
            m_out = fftw_alloc_complex(static_cast<std::size_t>(bins));
            m_outSize = m_out ? bins : 0;
        }
        return m_out;
    }

private:
    double *m_in = nullptr;
    int m_inSize = 0;
    fftw_complex *m_out = nullptr;
    int m_outSize = 0;
};

ThreadBuffers &threadBuffers()
{
    thread_local ThreadBuffers buffers;
    return buffers;
}

bool validWindow(const vexal_window_info &w)
{
    return w.magic == VEXAL_WINDOW_MAGIC && w.window_code == VEXAL_WINDOW_BLACKMAN_HARRIS_7 &&
           w.size >= VEXAL_MIN_SIZE && w.lobe_half_width == kLobeHalfWidth && w.enbw_bins >= 1.0 &&
           std::isfinite(w.enbw_bins);
}

bool positiveFinite(double v)
{
    return v > 0.0 && v <= DBL_MAX;
}

// Checks a spectrum's size against its window record; its values are
// checked by the peak search and the figures as they read them.
int checkShape(int32_t bins, const vexal_window_info &window)
{
    if (!validWindow(window))
        return VEXAL_ERR_WINDOW;
    return bins == window.size / 2 + 1 ? VEXAL_OK : VEXAL_ERR_SIZE;
}

Vexal::SpectrumView spectrumView(const double *amplitude, int32_t bins, const vexal_window_info &window)
{
    Vexal::SpectrumView s;
    s.amp = amplitude;
    s.bins = bins;
    s.n = window.size;
    s.lobe = window.lobe_half_width;
    s.invEnbw = 1.0 / window.enbw_bins;
    return s;
}

int acdcPlain(const double *x, int32_t count, double *dc, double *ac)
{
    double sum = 0.0;
    for (int32_t i = 0; i < count; ++i)
        sum += x[i];
    const double mean = sum / count;
    double sq = 0.0;
    for (int32_t i = 0; i < count; ++i)
        sq += (x[i] - mean) * (x[i] - mean);
    *dc = mean;
    *ac = std::sqrt(sq / count);
    return VEXAL_OK;
}

// Sum over every sample of f(w[i], x[i]) with the window from its half table,
// in eight partial sums (lane j takes every eighth sample) added up in a fixed
// order: eight independent add chains, which the compiler makes vectors of,
// and the same bits from every version of the loop.
constexpr int kSumLanes = 8;

struct WeightedValue
{
    double operator()(double w, double v) const { return w * v; }
};

struct WeightedSquare
{
    double mean;
    double operator()(double w, double v) const { return w * (v - mean) * (v - mean); }
};

template <class F>
inline __attribute__((always_inline)) double windowedSum(const double *h, int32_t n, const double *x, F f)
{
    double sum[kSumLanes] = {};
    const int32_t half = n / 2;
    int32_t i = 0;
    for (; i + kSumLanes <= half + 1; i += kSumLanes) {
        for (int j = 0; j < kSumLanes; ++j)
            sum[j] += f(h[i + j], x[i + j]);
    }
    for (; i <= half; ++i)
        sum[i % kSumLanes] += f(h[i], x[i]);
    for (; i + kSumLanes <= n; i += kSumLanes) {
        for (int j = 0; j < kSumLanes; ++j)
            sum[j] += f(h[n - i - j], x[i + j]);
    }
    for (; i < n; ++i)
        sum[i % kSumLanes] += f(h[n - i], x[i]);
    return ((sum[0] + sum[1]) + (sum[2] + sum[3])) + ((sum[4] + sum[5]) + (sum[6] + sum[7]));
}

inline __attribute__((always_inline)) void acdcLoop(const WindowTables &t, const double *x, double *dc,
                                                    double *ac)
{
    const double *h = t.scaledHalf.data();
    const double mean = windowedSum(h, t.n, x, WeightedValue()) / t.scaledSum;
    const double sqSum = windowedSum(h, t.n, x, WeightedSquare{mean});
    *dc = mean;
    *ac = std::sqrt(sqSum / t.scaledSum);
}

void acdcWindowedPlain(const WindowTables &t, const double *x, double *dc, double *ac)
{
    acdcLoop(t, x, dc, ac);
}

__attribute__((target("avx2"))) void acdcWindowedAvx2(const WindowTables &t, const double *x, double *dc, double *ac)
{
    acdcLoop(t, x, dc, ac);
}

__attribute__((target("avx512f"))) void acdcWindowedAvx512(const WindowTables &t, const double *x, double *dc, double *ac)
{
    acdcLoop(t, x, dc, ac);
}

int acdcWindowed(const WindowTables &t, const double *x, double *dc, double *ac)
{
    using Fn = void (*)(const WindowTables &, const double *, double *, double *);
    static const Fn fn = Vexal::pickVectorLoop<Fn>(acdcWindowedPlain, acdcWindowedAvx2, acdcWindowedAvx512);
    fn(t, x, dc, ac);
    return VEXAL_OK;
}

// |X| * scale of every bin; returns the or-ed nonFiniteFlag of the results.
// The square roots dominate, so the loop is also built for AVX2 and AVX-512
// and picked at run time (by hand: ifunc resolvers run too early for
// sanitizer builds). Every version rounds each bin alike, so all give the
// same bits.
inline __attribute__((always_inline)) std::uint64_t magnitudesLoop(const fftw_complex *out, int32_t bins,
                                                                   double scale, double *amplitude)
{
    std::uint64_t flags = 0;
    for (int32_t k = 0; k < bins; ++k) {
        const double a = std::sqrt(out[k][0] * out[k][0] + out[k][1] * out[k][1]) * scale;
        flags |= nonFiniteFlag(a);
        amplitude[k] = a;
    }
    return flags;
}

std::uint64_t magnitudesPlain(const fftw_complex *out, int32_t bins, double scale, double *amplitude)
{
    return magnitudesLoop(out, bins, scale, amplitude);
}

__attribute__((target("avx2"))) std::uint64_t magnitudesAvx2(const fftw_complex *out, int32_t bins,
                                                             double scale, double *amplitude)
{
    return magnitudesLoop(out, bins, scale, amplitude);
}

// Twice the square roots per instruction of AVX2: at 2^20 points 0.17 ms instead of 0.29 ms.
__attribute__((target("avx512f"))) std::uint64_t magnitudesAvx512(const fftw_complex *out, int32_t bins,
                                                                  double scale, double *amplitude)
{
    return magnitudesLoop(out, bins, scale, amplitude);
}

std::uint64_t magnitudes(const fftw_complex *out, int32_t bins, double scale, double *amplitude)
{
    using Fn = std::uint64_t (*)(const fftw_complex *, int32_t, double, double *);
    static const Fn fn = Vexal::pickVectorLoop<Fn>(magnitudesPlain, magnitudesAvx2, magnitudesAvx512);
    return fn(out, bins, scale, amplitude);
}

} // namespace

extern "C" {

int vexal_acdc_estimation(const double *samples, int32_t count, double *dc, double *ac)
{
    setNaN(dc, ac);
    if (!samples || !dc || !ac)
        return VEXAL_ERR_NULL_POINTER;
    if (count < 1)
        return VEXAL_ERR_SIZE;
    // No pass of its own to look for non-finite samples: one of them makes
    // the mean NaN or infinite (a weight of 0 times an infinity is NaN), and
    // that is refused below. At 65 536 samples 27 us instead of 39 us.
    int rc = VEXAL_OK;
    try {
        if (count < VEXAL_MIN_SIZE) {
            rc = acdcPlain(samples, count, dc, ac);
        } else {
            const auto tables = WindowCache::get(count);
            rc = tables ? acdcWindowed(*tables->window, samples, dc, ac) : VEXAL_ERR_NO_MEMORY;
        }
    } catch (const std::bad_alloc &) {
        rc = VEXAL_ERR_NO_MEMORY;
    }
    if (rc != VEXAL_OK || !std::isfinite(*dc) || !std::isfinite(*ac)) {
        setNaN(dc, ac);
        return rc != VEXAL_OK ? rc : VEXAL_ERR_NOT_FINITE;
    }
    return VEXAL_OK;
}

int vexal_scaled_window(const double *samples, int32_t n, int32_t window_code, int32_t options,
                        vexal_window_info *window, double *windowed)
{
    if (!samples || !window || !windowed)
        return VEXAL_ERR_NULL_POINTER;
    if (window_code != VEXAL_WINDOW_BLACKMAN_HARRIS_7)
        return VEXAL_ERR_WINDOW;
    if (options != 0)
        return VEXAL_ERR_ARGUMENT;
    if (n < VEXAL_MIN_SIZE)
        return VEXAL_ERR_SIZE;
    try {
        const auto tables = WindowCache::get(n);
        if (!tables)
            return VEXAL_ERR_NO_MEMORY;
        // Samples i and N - i share a weight (w[i] == w[N - i]), so they are
        // scaled together and the half table is read once: at 2^20 points
        // 0.5 ms instead of 0.7 ms, the table no longer coming twice from memory.
        const double *w = tables->window->scaledHalf.data();
        const int32_t half = n / 2;
        std::uint64_t flags = nonFiniteFlag(samples[0]);
        windowed[0] = samples[0] * w[0];
        const int32_t pairs = (n - 1) / 2;
        for (int32_t i = 1; i <= pairs; ++i) {
            const double a = samples[i];
            const double b = samples[n - i];
            flags |= nonFiniteFlag(a) | nonFiniteFlag(b);
            windowed[i] = a * w[i];
            windowed[n - i] = b * w[i];
        }
        if (n % 2 == 0) {
            flags |= nonFiniteFlag(samples[half]);
            windowed[half] = samples[half] * w[half];
        }
        if (flagged(flags))
            return VEXAL_ERR_NOT_FINITE;
        vexal_window_info info;
        std::memset(&info, 0, sizeof info);
        info.magic = VEXAL_WINDOW_MAGIC;
        info.window_code = window_code;
        info.size = n;
        info.lobe_half_width = kLobeHalfWidth;
        info.coherent_gain = tables->window->coherentGain;
        info.enbw_bins = tables->window->enbwBins;
        *window = info;
        return VEXAL_OK;
    } catch (const std::bad_alloc &) {
        return VEXAL_ERR_NO_MEMORY;
    }
}

int vexal_amp_pha_spectrum(const double *windowed, int32_t n, int32_t options, double *amplitude,
                           double *phase, double dt, double *df)
{
    setNaN(df);
    if (!windowed || !amplitude || !df)
        return VEXAL_ERR_NULL_POINTER;
    if (options != 0 || !positiveFinite(dt))
        return VEXAL_ERR_ARGUMENT;
    if (n < VEXAL_MIN_SIZE)
        return VEXAL_ERR_SIZE;
    const double spacing = 1.0 / (n * dt);
    if (!positiveFinite(spacing))
        return VEXAL_ERR_ARGUMENT;
    try {
        const auto tables = WindowCache::get(n);
        if (!tables)
            return VEXAL_ERR_NO_MEMORY;
        const int32_t bins = n / 2 + 1;
        ThreadBuffers &buf = threadBuffers();
        fftw_complex *out = buf.output(bins);
        double *in = const_cast<double *>(windowed); // the plan preserves its input
        if (fftw_alignment_of(in) != 0) {
            in = buf.input(n);
            if (in)
                std::memcpy(in, windowed, sizeof(double) * static_cast<std::size_t>(n));
        }
        if (!in || !out)
            return VEXAL_ERR_NO_MEMORY;
        fftw_execute_dft_r2c(tables->plan, in, out);

        // One-sided RMS amplitudes: a bin with a mirror image carries
        // |X| * 2 / N peak, i.e. |X| * sqrt 2 / N RMS; DC and Nyquist have no image.
        const double scale = std::sqrt(2.0) / n;
        const std::uint64_t flags = magnitudes(out, bins, scale, amplitude);
        amplitude[0] *= M_SQRT1_2;
        if (n % 2 == 0)
            amplitude[bins - 1] *= M_SQRT1_2;
        if (phase) {
            for (int32_t k = 0; k < bins; ++k)
                phase[k] = std::atan2(out[k][1], out[k][0]);
        }
        if (flagged(flags))
            return VEXAL_ERR_NOT_FINITE;
        *df = spacing;
        return VEXAL_OK;
    } catch (const std::bad_alloc &) {
        return VEXAL_ERR_NO_MEMORY;
    }
}

int vexal_find_peak_freq_spectrum(const double *amplitude, int32_t bins, double df, double max_freq,
                                  vexal_window_info window, double *peak_freq, double *peak_power)
{
    setNaN(peak_freq, peak_power);
    if (!amplitude || !peak_freq || !peak_power)
        return VEXAL_ERR_NULL_POINTER;
    if (!positiveFinite(df) || std::isnan(max_freq))
        return VEXAL_ERR_ARGUMENT;
    const int check = checkShape(bins, window);
    if (check != VEXAL_OK)
        return check;
    int lastBin = bins - 1;
    if (max_freq >= 0.0 && max_freq / df < lastBin)
        lastBin = static_cast<int>(std::floor(max_freq / df + 1e-9));
    Vexal::PeakResult peak;
    const int rc = Vexal::findPeak(spectrumView(amplitude, bins, window), lastBin, &peak);
    if (rc != VEXAL_OK)
        return rc;
    *peak_freq = peak.bin * df;
    *peak_power = peak.power;
    return VEXAL_OK;
}

int vexal_calc_spectrum_params(const double *amplitude, int32_t bins, int32_t harmonics, double df,
                               double fundamental, vexal_window_info window, double *snr, double *thd,
                               double *sinad, double *sfdr, double *enob)
{
    setNaN(snr, thd, sinad, sfdr, enob);
    if (!amplitude || !snr || !thd || !sinad || !sfdr || !enob)
        return VEXAL_ERR_NULL_POINTER;
    if (!positiveFinite(df) || harmonics < 1 || harmonics > bins)
        return VEXAL_ERR_ARGUMENT;
    const int check = checkShape(bins, window);
    if (check != VEXAL_OK)
        return check;
    const double bin = fundamental / df;
    // Half a bin of slack: a peak centroid may sit a hair past the last bin.
    if (!(bin >= 0.0 && bin <= bins - 0.5)) {
        const int values = Vexal::checkValues(amplitude, bins);
        return values != VEXAL_OK ? values : VEXAL_ERR_FREQ_RANGE;
    }
    try {
        Vexal::FigureResult fig;
        const int rc = Vexal::calcFigures(spectrumView(amplitude, bins, window), harmonics, bin, &fig);
        if (rc != VEXAL_OK)
            return rc;
        *snr = fig.snr;
        *thd = fig.thd;
        *sinad = fig.sinad;
        *sfdr = fig.sfdr;
        *enob = fig.enob;
        return VEXAL_OK;
    } catch (const std::bad_alloc &) {
        return VEXAL_ERR_NO_MEMORY;
    }
}

const char *vexal_vector_loops(void)
{
    return Vexal::vectorLoopsName(Vexal::vectorLoops());
}

const char *vexal_error_text(int code)
{
    switch (code) {
    case VEXAL_OK:
        return "Ok";
    case VEXAL_ERR_NULL_POINTER:
        return "Null pointer argument";
    case VEXAL_ERR_SIZE:
        return "Block or spectrum size out of range";
    case VEXAL_ERR_NOT_FINITE:
        return "Sample or spectrum value is not finite";
    case VEXAL_ERR_NO_PEAK:
        return "No spectral peak found";
    case VEXAL_ERR_FREQ_RANGE:
        return "Fundamental frequency outside the spectrum";
    case VEXAL_ERR_WINDOW:
        return "Unknown window or invalid window record";
    case VEXAL_ERR_ARGUMENT:
        return "Argument out of range";
    case VEXAL_ERR_NO_MEMORY:
        return "Out of memory";
    case VEXAL_ERR_WISDOM:
        return "Wisdom file damaged or foreign";
    case VEXAL_ERR_FILE:
        return "File could not be read or written";
    case VEXAL_ERR_BUSY:
        return "Plan measurement still running";
    default:
        return "Unknown error";
    }
}

} // extern "C"
