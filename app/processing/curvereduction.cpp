#include "processing/curvereduction.h"

#include <algorithm>
#include <cmath>

namespace TavrixStudio {

namespace {

// First index whose key is at least key, clamped to 0 .. count.
int firstIndexFrom(double key, double firstKey, double step, int count)
{
    const double i = std::ceil((key - firstKey) / step);
    if (!(i > 0.0))
        return 0;
    return i >= count ? count : int(i);
}

std::vector<int> allIndices(int count)
{
    std::vector<int> all(std::size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        all[std::size_t(i)] = i;
    return all;
}

} // namespace

std::vector<int> minMaxSampleIndices(const double *values, int count, double firstKey, double step, double viewMin,
                                     double viewMax, int columns)
{
    if (!values || count <= 0)
        return {};
    if (!(step > 0.0) || !std::isfinite(step) || !std::isfinite(firstKey) || columns < 1)
        return allIndices(count);
    if (!(viewMax > viewMin) || !std::isfinite(viewMin) || !std::isfinite(viewMax)) {
        viewMin = firstKey;
        viewMax = firstKey + (count - 1) * step;
        if (!(viewMax > viewMin))
            return allIndices(count);
    }

    // Visible samples: first .. last-1.
    const int first = firstIndexFrom(viewMin, firstKey, step, count);
    int last = firstIndexFrom(viewMax, firstKey, step, count);
    if (last < count && firstKey + last * step <= viewMax)
        ++last; // a sample exactly on the right edge is visible
    std::vector<int> picked;
    // Indices come in ascending order; one picked twice is kept once.
    const auto add = [&picked](int i) {
        if (picked.empty() || picked.back() < i)
            picked.push_back(i);
    };
    if (first > 0)
        add(first - 1);
    if (last - first <= 2 * columns) {
        for (int i = first; i < last; ++i)
            add(i);
    } else {
        picked.reserve(std::size_t(2 * columns + 4));
        add(first); // the curve starts and ends where it did, to the sample
        const double width = (viewMax - viewMin) / columns;
        // The columns' edges first, in a loop of their own: their divisions
        // then overlap one another instead of holding up each column's scan.
        thread_local std::vector<int> edges;
        edges.resize(std::size_t(columns));
        for (int c = 0; c + 1 < columns; ++c)
            edges[std::size_t(c)] = firstIndexFrom(viewMin + (c + 1) * width, firstKey, step, count);
        edges[std::size_t(columns - 1)] = last;
        int begin = first;
        for (int c = 0; c < columns && begin < last; ++c) {
            const int end = std::clamp(edges[std::size_t(c)], begin, last);
            // The extremes found so far are kept in registers rather than
            // read back through their indices at every sample.
            int lo = -1, hi = -1;
            double loValue = 0.0, hiValue = 0.0;
            int i = begin;
            for (; i < end && lo < 0; ++i) {
                if (!std::isnan(values[i])) {
                    lo = hi = i;
                    loValue = hiValue = values[i];
                }
            }
            for (; i < end; ++i) {
                const double v = values[i];
                if (v < loValue) { // false for NaN
                    lo = i;
                    loValue = v;
                }
                if (v > hiValue) {
                    hi = i;
                    hiValue = v;
                }
            }
            if (lo < 0) {
                if (end > begin)
                    add(begin);
            } else {
                add(std::min(lo, hi));
                add(std::max(lo, hi));
            }
            begin = end;
        }
        add(last - 1);
    }
    if (last < count)
        add(last);
    return picked;
}

} // namespace TavrixStudio
