#pragma once

/*
 * vexal: signal math for block processing of sampled signals.
 *
 * Windowed amplitude spectrum, peak search and the dynamic figures of an ADC
 * test (SNR, THD, SINAD, SFDR, ENOB), plus DC and AC level estimation. Plain C
 * interface; samples are doubles in volts, sizes are 32-bit counts.
 *
 * Per block a caller runs, in this order:
 *   vexal_scaled_window -> vexal_amp_pha_spectrum -> vexal_find_peak_freq_spectrum
 *   -> vexal_calc_spectrum_params
 * and, independently, vexal_acdc_estimation.
 *
 * Threads: every function may be called from any thread, also concurrently.
 * FFT plans and window tables are made once per block size, kept in a shared
 * cache of the 8 most recently used sizes and reused; making them is
 * serialised inside the library. The first call for a new size pays for them
 * (a few tens of milliseconds for a million points).
 *
 * FFT plans: a size is first served by a quickly made plan (FFTW_ESTIMATE),
 * or at once by a measured plan when the loaded wisdom covers it. Measured
 * plans are made in a background thread (vexal_plan_measure_start) and
 * replace the quick plan of a cached size when ready; calls in progress finish
 * on the plan they started with, and both give the same results to within
 * rounding. The measurements are kept as wisdom in a file of the caller's
 * choice (vexal_wisdom_save / vexal_wisdom_load). A call for a size already
 * cached never waits for planning. The first call for a new size does not
 * wait for a measurement in progress either: the measurement gives way at its
 * next check of the time limit (within one candidate timing of FFTW), and the
 * size it gave up is measured again after the sizes queued meanwhile. A size
 * planned again after it left the cache (of eight sizes) waits as before.
 *
 * Return value: every function returns VEXAL_OK (0) on success or one of the
 * negative VEXAL_ERR_ codes below. On failure every scalar output the caller
 * passed (levels, df, peak, figures) is set to NaN, so a caller that ignores
 * the code cannot take it for a measured value; array outputs hold no
 * useful data then.
 */

#include <stdint.h>

#if defined(VEXAL_BUILDING_LIBRARY)
#define VEXAL_API __attribute__((visibility("default")))
#else
#define VEXAL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Return codes. */
enum {
    VEXAL_OK = 0,
    /* A required pointer argument is null. */
    VEXAL_ERR_NULL_POINTER = -1,
    /* A size is out of range: N (or the spectrum length) too small to hold the
     * DC lobe and one whole tone lobe (N < VEXAL_MIN_SIZE), larger than the
     * library can transform, a spectrum length that does not match the window
     * record (it must be N/2+1), or a spectrum so short that no bin is left
     * for the noise estimate. */
    VEXAL_ERR_SIZE = -2,
    /* A sample or spectrum value is NaN or infinite, an amplitude is negative
     * (-0.0 included) or above 1e150 V (its power would overflow), or a
     * transform overflowed. */
    VEXAL_ERR_NOT_FINITE = -3,
    /* No peak: nothing outside the DC lobe (all-zero or DC-only spectrum,
     * see vexal_find_peak_freq_spectrum), or no power at the given fundamental. */
    VEXAL_ERR_NO_PEAK = -4,
    /* The fundamental frequency lies outside the spectrum (below 0, above the
     * last bin, or not finite). */
    VEXAL_ERR_FREQ_RANGE = -5,
    /* Unknown window code, or a window record not filled in by vexal_scaled_window. */
    VEXAL_ERR_WINDOW = -6,
    /* Another argument is out of range: an option that must be 0 is not, the
     * sample interval or bin spacing is not a positive finite number, the
     * harmonic count is below 1 or above the spectrum length, or the search
     * limit is not a number. */
    VEXAL_ERR_ARGUMENT = -7,
    /* Memory for a window table, FFT plan or work buffer could not be had. */
    VEXAL_ERR_NO_MEMORY = -8,
    /* A wisdom file is damaged, truncated, or made by another library,
     * FFTW version or processor family; it was ignored. */
    VEXAL_ERR_WISDOM = -9,
    /* A file could not be opened, read or written (also: no such file). */
    VEXAL_ERR_FILE = -10,
    /* The background plan measurement is still running. */
    VEXAL_ERR_BUSY = -11
};

/* Window codes. */
enum {
    /* 7-term Blackman-Harris window, periodic form. Main-lobe half-width 7 bins,
     * side lobes about -180 dB. */
    VEXAL_WINDOW_BLACKMAN_HARRIS_7 = 7
};

/* Smallest block size the spectral functions accept: the spectrum (N/2+1
 * bins) must hold the DC lobe (bins 0..L) and one whole tone lobe (2L+1 bins)
 * beside it, L = 7. */
#define VEXAL_MIN_SIZE 44

/* Figures in dB are limited to +-VEXAL_DB_LIMIT: a power ratio of zero or
 * infinity (no harmonics, no spur, noise-free synthetic data) reads as the
 * limit instead of an infinite value. */
#define VEXAL_DB_LIMIT 300.0

/* Marks a filled-in window record. */
#define VEXAL_WINDOW_MAGIC 0x5657494Eu

/*
 * Window record, 64 bytes, filled in by vexal_scaled_window and passed by
 * value to the peak search and the figure calculation, which read from it how
 * to correct for the window. Callers treat it as an opaque value.
 */
typedef struct vexal_window_info
{
    uint32_t magic;          /* VEXAL_WINDOW_MAGIC */
    int32_t window_code;     /* VEXAL_WINDOW_... */
    int32_t size;            /* N, samples per block */
    int32_t lobe_half_width; /* L, main-lobe half-width in bins */
    double coherent_gain;    /* mean of the window */
    double enbw_bins;        /* equivalent noise bandwidth in bins */
    double reserved[4];      /* zero */
} vexal_window_info;

/*
 * DC and AC level of a block.
 * DC is the block's mean level, AC the RMS of the block around it, both in
 * volts. For count >= VEXAL_MIN_SIZE both are weighted with the 7-term
 * Blackman-Harris window, so a tone with a non-whole number of periods in the
 * block does not leak into them: for tones beyond the window's main lobe (more
 * than 7 periods per block) DC and AC are exact to about 1e-9 of the tone's
 * amplitude. Shorter blocks use the plain mean and RMS.
 * Errors: VEXAL_ERR_NULL_POINTER, VEXAL_ERR_SIZE (count < 1),
 * VEXAL_ERR_NOT_FINITE, VEXAL_ERR_NO_MEMORY.
 */
VEXAL_API int vexal_acdc_estimation(const double *samples, int32_t count, double *dc, double *ac);

/*
 * Windowed copy of a block, scaled so that a sine's spectral line reads its
 * amplitude: windowed[i] = samples[i] * w[i] / coherent gain. windowed may be
 * the same buffer as samples.
 * window_code: VEXAL_WINDOW_BLACKMAN_HARRIS_7 (the only window).
 * options: must be 0.
 * Errors: VEXAL_ERR_NULL_POINTER, VEXAL_ERR_SIZE (n < VEXAL_MIN_SIZE),
 * VEXAL_ERR_WINDOW, VEXAL_ERR_ARGUMENT, VEXAL_ERR_NOT_FINITE (then windowed
 * holds no useful data), VEXAL_ERR_NO_MEMORY.
 */
VEXAL_API int vexal_scaled_window(const double *samples, int32_t n, int32_t window_code, int32_t options,
                                  vexal_window_info *window, double *windowed);

/*
 * Amplitude spectrum of a windowed block of n samples taken every dt seconds.
 * amplitude[k], k = 0..n/2 (n/2+1 values), is the RMS amplitude in volts at
 * k * df; the DC bin and, for even n, the Nyquist bin are not scaled by sqrt 2.
 * phase: null, or n/2+1 values receiving the phase of each bin in radians
 * (of a cosine starting at the first sample).
 * windowed may have any alignment; a buffer that FFTW cannot use in place is
 * copied to an aligned work buffer of the calling thread first.
 * options: must be 0.
 * *df receives the bin spacing 1 / (n * dt) in Hz.
 * Errors: VEXAL_ERR_NULL_POINTER, VEXAL_ERR_SIZE, VEXAL_ERR_ARGUMENT (options,
 * dt), VEXAL_ERR_NOT_FINITE (a non-finite input; the outputs then hold no
 * useful data), VEXAL_ERR_NO_MEMORY.
 */
VEXAL_API int vexal_amp_pha_spectrum(const double *windowed, int32_t n, int32_t options, double *amplitude,
                                     double *phase, double dt, double *df);

/*
 * Strongest component of an amplitude spectrum of bins = N/2+1 values.
 * The peak is the strongest lobe outside the DC lobe (bins 0..L): its centre
 * k0 is the largest bin above L; its power in V^2 is the summed power
 * (amplitude^2 / ENBW) of bins k0-L..k0+L, clipped at the spectrum's ends, so
 * sqrt(power) is the tone's RMS amplitude whether or not it falls on a bin; its
 * frequency is the power-weighted centroid of that lobe, with the lobe
 * mirrored at the Nyquist end so that a tone at Nyquist reads fs/2.
 * max_freq: highest frequency searched for k0, in Hz; negative searches the
 * whole spectrum.
 * A spectrum with nothing outside the DC lobe above 1e-12 of its strongest
 * bin (all zero, or a pure DC level with only the window's leakage and
 * rounding beside it) has no peak.
 * Errors: VEXAL_ERR_NULL_POINTER, VEXAL_ERR_WINDOW, VEXAL_ERR_SIZE,
 * VEXAL_ERR_ARGUMENT (df, max_freq), VEXAL_ERR_NOT_FINITE, VEXAL_ERR_NO_PEAK.
 */
VEXAL_API int vexal_find_peak_freq_spectrum(const double *amplitude, int32_t bins, double df, double max_freq,
                                            vexal_window_info window, double *peak_freq, double *peak_power);

/*
 * Dynamic figures of an amplitude spectrum of bins = N/2+1 values with the
 * fundamental at frequency fundamental (Hz), usually the found peak.
 * Lobes are 2L+1 bins, clipped at the spectrum's ends; power = amplitude^2 / ENBW.
 *  - P1: the fundamental's lobe, centred on the fundamental's nearest bin.
 *  - DC lobe: bins 0..L outside the fundamental's lobe.
 *  - Harmonics 2..harmonics (the count includes the fundamental), each at
 *    h * f0 folded into 0..fs/2, lobe centred on the predicted bin; one whose
 *    lobe meets the fundamental's or the DC lobe is skipped, and bins already
 *    taken by an earlier harmonic are not counted again. Ph: its lobe's power.
 *  - Pnoise: the mean power of all other bins times N/2 (DC and Nyquist bins
 *    weigh half), i.e. the total noise power with the excluded bins
 *    interpolated.
 *  - Pspur: the largest lobe outside DC and the fundamental, harmonic or not.
 * snr = 10 log10(P1/Pnoise), thd = 10 log10(sum Ph / P1) (negative),
 * sinad = 10 log10(P1 / (Pnoise + sum Ph)), sfdr = 10 log10(P1 / Pspur), all
 * in dB and limited to +-VEXAL_DB_LIMIT; enob = (sinad - 1.76) / 6.02 bits.
 * Errors: VEXAL_ERR_NULL_POINTER, VEXAL_ERR_WINDOW, VEXAL_ERR_SIZE (also: no
 * noise bin left), VEXAL_ERR_ARGUMENT (df, harmonics), VEXAL_ERR_FREQ_RANGE,
 * VEXAL_ERR_NOT_FINITE, VEXAL_ERR_NO_PEAK (no power in the fundamental's lobe).
 */
VEXAL_API int vexal_calc_spectrum_params(const double *amplitude, int32_t bins, int32_t harmonics, double df,
                                         double fundamental, vexal_window_info window, double *snr,
                                         double *thd, double *sinad, double *sfdr, double *enob);

/* The vector instructions of the library's loops on this machine: "plain",
 * "avx2" or "avx512"; every version gives the same bits. VEXAL_INSTRUCTIONS=plain
 * or =avx2 in the environment holds them below what the processor has.
 * Never null. */
VEXAL_API const char *vexal_vector_loops(void);

/* English text of a return code, for logs; never null. */
VEXAL_API const char *vexal_error_text(int code);

/* ---- Log ----------------------------------------------------------------
 * The library reports what it does with plans and wisdom files (loaded,
 * ignored and why, measured, saved) through a handler the caller installs.
 * The handler is called from the thread doing the work (the caller's or the
 * background measurement thread) and must be thread-safe; it must not call
 * vexal_set_log_handler. Calls are serialised, and once
 * vexal_set_log_handler returns, the previous handler is no longer called.
 * message is English text, valid only during the call. Null removes the
 * handler (reports are then dropped).
 */
enum {
    VEXAL_LOG_INFO = 1,    /* normal progress: wisdom loaded, a plan measured */
    VEXAL_LOG_WARNING = 2  /* something was ignored or failed: damaged file, write error */
};
typedef void (*vexal_log_handler)(int level, const char *message, void *context);
VEXAL_API void vexal_set_log_handler(vexal_log_handler handler, void *context);

/* ---- Measured FFT plans -------------------------------------------------
 * The functions below may be called from any thread. Those that touch the
 * wisdom (load, save, forget, and vexal_plan_is_measured for a size not
 * cached) share FFTW's planner with the background measurement and wait for
 * the size it is measuring; call them at start-up or between runs.
 */

/* Planning effort of the background measurement. */
enum {
    VEXAL_EFFORT_MEASURE = 1, /* FFTW_MEASURE */
    VEXAL_EFFORT_PATIENT = 2  /* FFTW_PATIENT: slower to plan, sometimes faster plans */
};

/*
 * Loads plan wisdom from a file written by vexal_wisdom_save. The file is
 * checked before FFTW sees it: its header must name this file format, the
 * FFTW version and the processor family in use, and the wisdom text must
 * have the recorded length and checksum. A file that fails a check is
 * ignored with a warning to the log handler (VEXAL_ERR_WISDOM); a missing or
 * unreadable file gives VEXAL_ERR_FILE, logged as information. Cached sizes
 * that the wisdom covers switch to measured plans at once.
 * Errors: VEXAL_ERR_NULL_POINTER, VEXAL_ERR_FILE, VEXAL_ERR_WISDOM,
 * VEXAL_ERR_NO_MEMORY.
 */
VEXAL_API int vexal_wisdom_load(const char *path);

/*
 * Writes all wisdom gathered so far (loaded and measured) to path, through a
 * temporary file beside it that replaces path when complete, so a reader
 * never sees a half-written file. The folder must exist.
 * Errors: VEXAL_ERR_NULL_POINTER, VEXAL_ERR_FILE, VEXAL_ERR_NO_MEMORY.
 */
VEXAL_API int vexal_wisdom_save(const char *path);

/*
 * Forgets all wisdom in memory. Plans already made stay in use; sizes
 * planned afterwards get quick plans until measured again.
 */
VEXAL_API void vexal_wisdom_forget(void);

/*
 * Queues block sizes for measured planning in the background thread and
 * returns at once; the thread starts if it is not running. Each size is
 * planned with the given effort for at most seconds_per_size seconds of
 * measuring (FFTW's time limit; a little more in practice), its cached quick
 * plan is replaced (a size whose measuring is cut off by the limit keeps its
 * quick plan, with a warning; a patient plan cut off falls back to the
 * measured one), and when the queue is empty the wisdom is saved to
 * save_path (null: not saved) if anything new was measured. Sizes below
 * VEXAL_MIN_SIZE are skipped; a size already measured costs almost nothing.
 * A later call adds its sizes to the queue; its effort, time limit and path
 * apply from the next size on.
 * Errors: VEXAL_ERR_NULL_POINTER (sizes null with count > 0),
 * VEXAL_ERR_ARGUMENT (count < 0, unknown effort, seconds_per_size not a
 * positive number), VEXAL_ERR_NO_MEMORY.
 */
VEXAL_API int vexal_plan_measure_start(const int32_t *sizes, int32_t count, int32_t effort,
                                       double seconds_per_size, const char *save_path);

/*
 * Waits up to timeout_seconds (0: just asks) for the background measurement
 * to finish its queue. VEXAL_OK when idle, VEXAL_ERR_BUSY when still running.
 */
VEXAL_API int vexal_plan_measure_wait(double timeout_seconds);

/*
 * Drops the queued sizes, cuts the size being measured short (it keeps its
 * quick plan), saves nothing further and joins the background thread; this
 * takes about as long as one candidate measurement of FFTW. Call it before
 * the program ends if a measurement may be running.
 */
VEXAL_API void vexal_plan_measure_stop(void);

/*
 * 1 if size n is served by a measured plan: its cached plan is measured or,
 * for a size not cached, the wisdom in memory covers it. 0 otherwise.
 */
VEXAL_API int vexal_plan_is_measured(int32_t n);

#ifdef __cplusplus
}
#endif
