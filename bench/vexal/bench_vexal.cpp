// Per-block cost of the signal-math chain (window, spectrum, peak, figures)
// against a bare FFTW real-to-complex transform of the same size: first with
// quick plans on both sides (FFTW_ESTIMATE), then at 2^20 once the library
// has measured its plan in the background, against a bare transform planned
// with FFTW_MEASURE. Times are thread CPU time, so other processes on a
// shared machine disturb them less; the load average is printed with them.
// Run by hand on a Release build:
//   bench_vexal [seconds per measurement, default 0.3] [wisdom file]
// With a wisdom file, its plans are loaded first and the measured ones saved
// to it, so a second run skips the measuring.

#include "vexal.h"

#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include <time.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kGoal = 3.0;
constexpr double kMeasuredGoal = 1.3;

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void printLoad(const char *when)
{
    double load[3] = {0, 0, 0};
    if (FILE *f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3)
            load[0] = load[1] = load[2] = -1;
        std::fclose(f);
    }
    std::printf("load average %s: %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
}

// Best mean CPU time per call in microseconds for each of the calls, timed in
// alternating short batches (about half a millisecond): on a shared, busy
// machine most batches lose the processor for a while, so only the best
// batch of many shows what the code itself costs, and alternating lets a
// busy spell hit every side alike. Each batch begins with an untimed call of
// its own side: at 2^20 points a batch is a single call, and without it each
// side would be timed on the caches the other side left (the bare transform
// then found its arrays warm from the quick-plan transform of the same
// arrays, while the chain found its own evicted).
std::vector<double> timePerCall(const std::vector<std::function<void()>> &calls, double seconds)
{
    std::vector<int> reps;
    for (const auto &call : calls) {
        call(); // warm caches, plans and thread buffers
        int r = 1;
        for (;;) {
            const auto t0 = Clock::now();
            for (int i = 0; i < r; ++i)
                call();
            if (std::chrono::duration<double>(Clock::now() - t0).count() > 5e-4 || r > (1 << 24))
                break;
            r *= 2;
        }
        reps.push_back(r);
    }
    std::vector<double> best(calls.size(), 1e300);
    const auto end = Clock::now() + std::chrono::duration<double>(seconds * calls.size());
    do {
        for (std::size_t c = 0; c < calls.size(); ++c) {
            calls[c]();
            const double t0 = threadCpuSeconds();
            for (int i = 0; i < reps[c]; ++i)
                calls[c]();
            best[c] = std::min(best[c], (threadCpuSeconds() - t0) / reps[c]);
        }
    } while (Clock::now() < end);
    for (double &b : best)
        b *= 1e6;
    return best;
}

std::vector<double> testSignal(int n)
{
    std::mt19937_64 engine(7);
    std::normal_distribution<double> noise(0.0, 1e-4);
    std::vector<double> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        x[i] = 0.1 + std::sin(2.0 * M_PI * std::fmod(n / 9.37 * i, n) / n) + noise(engine);
    return x;
}

bool fail(const char *step, int rc)
{
    std::fprintf(stderr, "%s failed: %s\n", step, vexal_error_text(rc));
    return false;
}

// Window, spectrum, peak and figures on the caller's buffers; false on a failing step.
bool chain(const std::vector<double> &x, double *windowed, double *amp)
{
    const int n = static_cast<int>(x.size());
    const int bins = n / 2 + 1;
    vexal_window_info w;
    double df, freq, power, snr, thd, sinad, sfdr, enob;
    int rc;
    if ((rc = vexal_scaled_window(x.data(), n, 7, 0, &w, windowed)) != VEXAL_OK)
        return fail("window", rc);
    if ((rc = vexal_amp_pha_spectrum(windowed, n, 0, amp, nullptr, 1e-5, &df)) != VEXAL_OK)
        return fail("spectrum", rc);
    if ((rc = vexal_find_peak_freq_spectrum(amp, bins, df, -1.0, w, &freq, &power)) != VEXAL_OK)
        return fail("peak", rc);
    if ((rc = vexal_calc_spectrum_params(amp, bins, 6, df, freq, w, &snr, &thd, &sinad, &sfdr, &enob)) !=
        VEXAL_OK)
        return fail("figures", rc);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 0.3;
    const char *wisdomFile = argc > 2 ? argv[2] : nullptr;
    vexal_set_log_handler([](int, const char *message, void *) { std::fprintf(stderr, "vexal: %s\n", message); },
                          nullptr);
    std::printf("%9s %12s %12s %8s %16s %8s %12s\n", "N", "fftw r2c us", "chain us", "ratio",
                "fresh+unal. us", "ratio", "acdc us");
    bool allMet = true;
    for (int n : {2500, 65536, 1000000}) {
        const auto x = testSignal(n);
        const int bins = n / 2 + 1;

        double *in = fftw_alloc_real(static_cast<std::size_t>(n));
        fftw_complex *out = fftw_alloc_complex(static_cast<std::size_t>(bins));
        const fftw_plan plan = fftw_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
        std::copy(x.begin(), x.end(), in);
        std::vector<double> windowed(x.size()), amp(static_cast<std::size_t>(bins));
        bool ok = true;
        double dc, ac;
        const auto us = timePerCall(
            {[&] { fftw_execute(plan); }, [&] { ok = chain(x, windowed.data(), amp.data()) && ok; },
             // As block processing may do it: fresh buffers for every block,
             // placed 8 bytes off FFTW's alignment like a QVector's data.
             [&] {
                 std::vector<double> buffer(x.size() + 1);
                 std::vector<double> spectrum(static_cast<std::size_t>(bins) + 1, 0.0);
                 ok = chain(x, buffer.data() + 1, spectrum.data() + 1) && ok;
             },
             [&] { vexal_acdc_estimation(x.data(), n, &dc, &ac); }},
            seconds);
        const double floorUs = us[0], chainUs = us[1], allocUs = us[2], acdcUs = us[3];
        const bool met = ok && chainUs <= kGoal * floorUs && allocUs <= kGoal * floorUs;
        allMet = allMet && met;
        std::printf("%9d %12.1f %12.1f %7.2fx %16.1f %7.2fx %12.1f %s\n", n, floorUs, chainUs,
                    chainUs / floorUs, allocUs, allocUs / floorUs, acdcUs, met ? "" : "GOAL MISSED");
        fftw_destroy_plan(plan);
        fftw_free(in);
        fftw_free(out);
    }
    std::printf("goal: both chains <= %.0fx the bare transform: %s\n", kGoal, allMet ? "met" : "missed");
    printLoad("after the quick-plan table");

    // 2^20 with measured plans: the library measures in its background thread
    // while this thread goes on; the bare transform is planned the same way.
    const int n = 1 << 20;
    const int bins = n / 2 + 1;
    const auto x = testSignal(n);
    std::vector<double> windowed(x.size()), amp(static_cast<std::size_t>(bins));
    double *in = fftw_alloc_real(static_cast<std::size_t>(n));
    fftw_complex *out = fftw_alloc_complex(static_cast<std::size_t>(bins));
    // Planned before the measurement: once wisdom exists FFTW answers quick plans from it too.
    const fftw_plan estimatePlan = fftw_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
    bool ok = chain(x, windowed.data(), amp.data());
    const double quickChainUs = timePerCall({[&] { ok = chain(x, windowed.data(), amp.data()) && ok; }}, seconds)[0];
    if (wisdomFile)
        vexal_wisdom_load(wisdomFile);
    const auto t0 = Clock::now();
    const int32_t size = n;
    vexal_plan_measure_start(&size, 1, VEXAL_EFFORT_MEASURE, 300.0, wisdomFile);
    // One block every 25 ms meanwhile, as continuous processing would: planning never holds one up.
    // A few blocks in, one block of a size not planned before: its quick plan
    // must not wait for the measurement.
    const int newN = 786432;
    const auto newX = testSignal(newN);
    std::vector<double> newWindowed(newX.size()), newAmp(static_cast<std::size_t>(newN / 2 + 1));
    double newBlockMs = -1.0;
    bool newBlockWhileMeasuring = false;
    std::vector<double> blockMs;
    while (vexal_plan_measure_wait(0.025) == VEXAL_ERR_BUSY) {
        const auto b0 = Clock::now();
        if (blockMs.size() == 20 && newBlockMs < 0) {
            ok = chain(newX, newWindowed.data(), newAmp.data()) && ok;
            newBlockMs = std::chrono::duration<double, std::milli>(Clock::now() - b0).count();
            newBlockWhileMeasuring = vexal_plan_measure_wait(0.0) == VEXAL_ERR_BUSY;
            continue;
        }
        ok = chain(x, windowed.data(), amp.data()) && ok;
        blockMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - b0).count());
    }
    const double measureSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    std::sort(blockMs.begin(), blockMs.end());
    const bool measured = vexal_plan_is_measured(n) == 1;

    const fftw_plan measuredPlan = fftw_plan_dft_r2c_1d(n, in, out, FFTW_MEASURE); // from the library's wisdom
    std::copy(x.begin(), x.end(), in);
    const auto us = timePerCall({[&] { fftw_execute(estimatePlan); }, [&] { fftw_execute(measuredPlan); },
                                 [&] { ok = chain(x, windowed.data(), amp.data()) && ok; }},
                                seconds);
    const bool met = ok && measured && us[2] <= kMeasuredGoal * us[1];
    std::printf("\nN = %d: plan measured in %.1f s (wall), measured: %s; meanwhile %zu blocks on the quick plan, "
                "wall ms median %.1f, max %.1f\n",
                n, measureSeconds, measured ? "yes" : "NO", blockMs.size(),
                blockMs.empty() ? 0.0 : blockMs[blockMs.size() / 2], blockMs.empty() ? 0.0 : blockMs.back());
    // The same first block once more with the planner idle: a quick plan of its own.
    const int idleN = 786434;
    const auto idleX = testSignal(idleN);
    std::vector<double> idleWindowed(idleX.size()), idleAmp(static_cast<std::size_t>(idleN / 2 + 1));
    const auto i0 = Clock::now();
    ok = chain(idleX, idleWindowed.data(), idleAmp.data()) && ok;
    const double idleBlockMs = std::chrono::duration<double, std::milli>(Clock::now() - i0).count();
    if (newBlockMs >= 0)
        std::printf("first block of a new size during the measurement (N = %d): %.1f ms wall%s; with the planner "
                    "idle (N = %d): %.1f ms\n",
                    newN, newBlockMs, newBlockWhileMeasuring ? ", measurement still running" : ", measurement ended",
                    idleN, idleBlockMs);
    std::printf("bare r2c: estimate %.1f us, measured %.1f us; chain: quick plan %.1f us, measured plan %.1f us\n",
                us[0], us[1], quickChainUs, us[2]);
    std::printf("goal: chain <= %.1fx the bare measured transform: %.2fx, %s\n", kMeasuredGoal, us[2] / us[1],
                met ? "met" : "missed");
    printLoad("at the end");
    fftw_destroy_plan(estimatePlan);
    fftw_destroy_plan(measuredPlan);
    fftw_free(in);
    fftw_free(out);
    vexal_plan_measure_stop();
    return allMet && met ? 0 : 1;
}
