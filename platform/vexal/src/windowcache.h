#pragma once

#include <fftw3.h>

#include <memory>
#include <vector>

namespace Vexal {

// Everything that depends only on the block size N: the scaled window, its
// figures and the real-to-complex FFT plan. Immutable once made, so any
// number of threads may use one at the same time.
struct SizeTables
{
    explicit SizeTables(int n);
    ~SizeTables();
    SizeTables(const SizeTables &) = delete;
    SizeTables &operator=(const SizeTables &) = delete;

    int n = 0;
    double coherentGain = 0.0;
    double enbwBins = 0.0;
    // Window divided by its coherent gain; sums to scaledSum (N up to rounding).
    std::vector<double> scaledWindow;
    double scaledSum = 0.0;
    // Planned on FFTW-aligned arrays, preserving the input; executed through
    // the new-array interface on arrays of the same alignment.
    fftw_plan plan = nullptr;
};

// Small cache of SizeTables, most recently used first. get() may be called
// from any thread; the first call for a size builds its tables and plan while
// holding the cache lock, later calls share them. Evicted tables live on
// until their last user drops them. Throws std::bad_alloc when memory runs
// out; returns null when FFTW cannot plan the size.
class WindowCache
{
public:
    static std::shared_ptr<const SizeTables> get(int n);
};

} // namespace Vexal
