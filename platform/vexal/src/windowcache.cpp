#include "windowcache.h"

#include <cmath>
#include <cstdint>
#include <mutex>

namespace Vexal {
namespace {

// 7-term Blackman-Harris, periodic form: w[i] = sum_k (-1)^k a_k cos(2 pi k i / N).
constexpr double kCoeffs[7] = {0.271051400693424, 0.433297939234485, 0.218122999543110, 0.065925446388031,
                               0.010811742098371, 0.000776584825226, 0.000013887217352};
constexpr std::size_t kCapacity = 8;

// FFTW's planner (and plan destruction) is not thread-safe; every use goes
// through this lock. Lock order: cache lock before planner lock.
std::mutex &plannerMutex()
{
    // Never destroyed: plans may be released from threads ending after exit() began.
    static std::mutex *m = new std::mutex;
    return *m;
}

struct Cache
{
    std::mutex mutex;
    std::vector<std::shared_ptr<const SizeTables>> entries; // most recent first
};

Cache &cache()
{
    static Cache *c = new Cache;
    return *c;
}

} // namespace

SizeTables::SizeTables(int size) : n(size), scaledWindow(static_cast<std::size_t>(size))
{
    // One cosine table of a full period; cos(2 pi k i / N) is entry (k*i) mod N,
    // which keeps every argument small and exact.
    std::vector<double> cosTable(static_cast<std::size_t>(n));
    const double step = 2.0 * M_PI / n;
    for (int i = 0; i < n; ++i)
        cosTable[static_cast<std::size_t>(i)] = std::cos(step * i);

    double sum = 0.0;
    double sumSq = 0.0;
    for (int i = 0; i < n; ++i) {
        double w = kCoeffs[0];
        for (int k = 1; k < 7; ++k) {
            const auto idx = static_cast<std::size_t>((static_cast<std::int64_t>(k) * i) % n);
            w += (k % 2 ? -kCoeffs[k] : kCoeffs[k]) * cosTable[idx];
        }
        scaledWindow[static_cast<std::size_t>(i)] = w;
        sum += w;
        sumSq += w * w;
    }
    coherentGain = sum / n;
    enbwBins = n * sumSq / (sum * sum);
    const double inv = 1.0 / coherentGain;
    scaledSum = 0.0;
    for (double &w : scaledWindow) {
        w *= inv;
        scaledSum += w;
    }

    const int bins = n / 2 + 1;
    double *in = fftw_alloc_real(static_cast<std::size_t>(n));
    fftw_complex *out = fftw_alloc_complex(static_cast<std::size_t>(bins));
    if (in && out) {
        std::lock_guard<std::mutex> lock(plannerMutex());
        plan = fftw_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE | FFTW_PRESERVE_INPUT);
    }
    fftw_free(in);
    fftw_free(out);
}

SizeTables::~SizeTables()
{
    if (plan) {
        std::lock_guard<std::mutex> lock(plannerMutex());
        fftw_destroy_plan(plan);
    }
}

std::shared_ptr<const SizeTables> WindowCache::get(int n)
{
    Cache &c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
        if (c.entries[i]->n == n) {
            std::shared_ptr<const SizeTables> hit = c.entries[i];
            if (i != 0) {
                c.entries.erase(c.entries.begin() + static_cast<std::ptrdiff_t>(i));
                c.entries.insert(c.entries.begin(), hit);
            }
            return hit;
        }
    }
    auto made = std::make_shared<const SizeTables>(n);
    if (!made->plan)
        return nullptr;
    if (c.entries.size() >= kCapacity)
        c.entries.pop_back();
    c.entries.insert(c.entries.begin(), made);
    return made;
}

} // namespace Vexal
