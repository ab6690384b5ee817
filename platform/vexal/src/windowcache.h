#pragma once

#include <fftw3.h>

#include <memory>
#include <vector>

namespace Vexal {

// Everything of the window that depends only on the block size N.
struct WindowTables
{
    explicit WindowTables(int n);

    int n = 0;
    double coherentGain = 0.0;
    double enbwBins = 0.0;
    // First half of the window divided by its coherent gain, entries 0..N/2.
    // The periodic window is symmetric, w[i] == w[N - i], so half a table
    // serves every sample and a block reads half the memory. The whole
    // window sums to scaledSum (N up to rounding).
    std::vector<double> scaledHalf;
    double scaledSum = 0.0;
    double scaled(int i) const { return scaledHalf[static_cast<std::size_t>(i <= n / 2 ? i : n - i)]; }
};

// The window tables and the real-to-complex FFT plan of one size. Immutable
// once made, so any number of threads may use one at the same time. The plan
// is planned on FFTW-aligned arrays, preserving the input, and executed
// through the new-array interface on arrays of the same alignment.
struct SizeTables
{
    SizeTables(std::shared_ptr<const WindowTables> window, fftw_plan plan, bool measured);
    ~SizeTables();
    SizeTables(const SizeTables &) = delete;
    SizeTables &operator=(const SizeTables &) = delete;

    const std::shared_ptr<const WindowTables> window;
    const fftw_plan plan;
    const bool measured; // from measurement or wisdom rather than FFTW_ESTIMATE
};

// Small cache of SizeTables, most recently used first. Every function may be
// called from any thread. The first get() for a size builds its tables and
// plan without holding the cache lock, so callers of cached sizes never wait
// for planning; later calls share them. A measured plan replaces the cached
// entry as a whole: callers holding the old entry finish on it, and evicted
// or replaced entries live on until their last user drops them.
class WindowCache
{
public:
    // Throws std::bad_alloc when memory runs out; null when FFTW cannot plan the size.
    static std::shared_ptr<const SizeTables> get(int n);
    // Gives cached size n the measured plan (taking it over); released when
    // n is not cached or already has a measured plan.
    static void upgrade(int n, fftw_plan measuredPlan);
    // Gives every cached size that the wisdom in memory covers its measured plan.
    static void upgradeFromWisdom();
    // The cached entry of n, or null; does not count as a use.
    static std::shared_ptr<const SizeTables> peek(int n);
};

} // namespace Vexal
