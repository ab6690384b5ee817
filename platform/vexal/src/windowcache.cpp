#include "windowcache.h"

#include "planner.h"

#include <cmath>
#include <cstdint>
#include <mutex>

namespace Vexal {
namespace {

// 7-term Blackman-Harris, periodic form: w[i] = sum_k (-1)^k a_k cos(2 pi k i / N).
constexpr double kCoeffs[7] = {0.271051400693424, 0.433297939234485, 0.218122999543110, 0.065925446388031,
                               0.010811742098371, 0.000776584825226, 0.000013887217352};
constexpr std::size_t kCapacity = 8;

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

// Index of n in the cache, or -1; the cache lock must be held.
int findLocked(const Cache &c, int n)
{
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
        if (c.entries[i]->window->n == n)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

WindowTables::WindowTables(int size) : n(size), scaledHalf(static_cast<std::size_t>(size / 2 + 1))
{
    // One cosine table of a full period; cos(2 pi k i / N) is entry (k*i) mod N,
    // which keeps every argument small and exact.
    std::vector<double> cosTable(static_cast<std::size_t>(n));
    const double step = 2.0 * M_PI / n;
    for (int i = 0; i < n; ++i)
        cosTable[static_cast<std::size_t>(i)] = std::cos(step * i);

    const int half = n / 2;
    for (int i = 0; i <= half; ++i) {
        double w = kCoeffs[0];
        for (int k = 1; k < 7; ++k) {
            const auto idx = static_cast<std::size_t>((static_cast<std::int64_t>(k) * i) % n);
            w += (k % 2 ? -kCoeffs[k] : kCoeffs[k]) * cosTable[idx];
        }
        scaledHalf[static_cast<std::size_t>(i)] = w;
    }
    // Summed in long double: in double, a million terms leave the gain, and
    // with it every scaled sample, some 1e-13 off.
    long double sum = 0.0L;
    long double sumSq = 0.0L;
    for (int i = 0; i < n; ++i) {
        const long double w = scaled(i);
        sum += w;
        sumSq += w * w;
    }
    coherentGain = static_cast<double>(sum / n);
    enbwBins = static_cast<double>(n * sumSq / (sum * sum));
    const double inv = 1.0 / coherentGain;
    for (double &w : scaledHalf)
        w *= inv;
    scaledSum = 0.0;
    for (int i = 0; i < n; ++i)
        scaledSum += scaled(i);
}

SizeTables::SizeTables(std::shared_ptr<const WindowTables> w, fftw_plan p, bool m)
    : window(std::move(w)), plan(p), measured(m)
{
}

SizeTables::~SizeTables()
{
    Planner::destroy(plan);
}

std::shared_ptr<const SizeTables> WindowCache::get(int n)
{
    Cache &c = cache();
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        const int i = findLocked(c, n);
        if (i >= 0) {
            std::shared_ptr<const SizeTables> hit = c.entries[static_cast<std::size_t>(i)];
            if (i != 0) {
                c.entries.erase(c.entries.begin() + i);
                c.entries.insert(c.entries.begin(), hit);
            }
            return hit;
        }
    }

    // Built outside the cache lock; two threads meeting a new size at once
    // both build it and the first to return wins.
    auto window = std::make_shared<const WindowTables>(n);
    bool measured = false;
    const fftw_plan plan = Planner::quickPlan(n, &measured);
    if (!plan)
        return nullptr;
    std::shared_ptr<const SizeTables> made;
    try {
        made = std::make_shared<const SizeTables>(std::move(window), plan, measured);
    } catch (...) {
        Planner::destroy(plan);
        throw;
    }

    std::lock_guard<std::mutex> lock(c.mutex);
    const int i = findLocked(c, n);
    if (i >= 0)
        return c.entries[static_cast<std::size_t>(i)];
    if (c.entries.size() >= kCapacity)
        c.entries.pop_back();
    c.entries.insert(c.entries.begin(), made);
    return made;
}

void WindowCache::upgrade(int n, fftw_plan measuredPlan)
{
    if (!measuredPlan)
        return;
    Cache &c = cache();
    std::shared_ptr<const SizeTables> replaced;
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        const int i = findLocked(c, n);
        if (i >= 0 && !c.entries[static_cast<std::size_t>(i)]->measured) {
            auto &entry = c.entries[static_cast<std::size_t>(i)];
            replaced = entry;
            entry = std::make_shared<const SizeTables>(replaced->window, measuredPlan, true);
            measuredPlan = nullptr;
        }
    }
    // Released outside the cache lock; the old entry goes with its last user.
    Planner::destroy(measuredPlan);
}

void WindowCache::upgradeFromWisdom()
{
    std::vector<int> sizes;
    {
        Cache &c = cache();
        std::lock_guard<std::mutex> lock(c.mutex);
        for (const auto &e : c.entries) {
            if (!e->measured)
                sizes.push_back(e->window->n);
        }
    }
    for (int n : sizes)
        upgrade(n, Planner::wisdomPlan(n));
}

std::shared_ptr<const SizeTables> WindowCache::peek(int n)
{
    Cache &c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    const int i = findLocked(c, n);
    return i >= 0 ? c.entries[static_cast<std::size_t>(i)] : nullptr;
}

} // namespace Vexal
