#include "processing/curvereduction.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <emmintrin.h>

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

// Index of the first value equal to x in values[begin..end-1]; -1 if none.
int firstEqual(const double *values, int begin, int end, double x)
{
    const __m128d wanted = _mm_set1_pd(x);
    int i = begin;
    for (; i + 4 <= end; i += 4) {
        const int hits = _mm_movemask_pd(_mm_cmpeq_pd(_mm_loadu_pd(values + i), wanted)) |
                         _mm_movemask_pd(_mm_cmpeq_pd(_mm_loadu_pd(values + i + 2), wanted)) << 2;
        if (hits != 0)
            return i + __builtin_ctz(unsigned(hits));
    }
    for (; i < end; ++i) {
        if (values[i] == x)
            return i;
    }
    return -1;
}

// The first smallest and the first largest value of values[begin..end-1],
// NaN passed over (-0.0 equal to 0.0); -1 for both when all are NaN. The
// extreme values come first, in vector lanes that keep the compare chains
// short, and their places after, from scans that stop at each: 1.4-1.7
// times as fast as one pass tracking both as it goes, for columns of 30-60
// samples.
void columnExtremes(const double *values, int begin, int end, int *lo, int *hi)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    // minpd and maxpd give their second operand when the first is NaN.
    __m128d low[2] = {_mm_set1_pd(inf), _mm_set1_pd(inf)};
    __m128d high[2] = {_mm_set1_pd(-inf), _mm_set1_pd(-inf)};
    int i = begin;
    for (; i + 4 <= end; i += 4) {
        for (int j = 0; j < 2; ++j) {
            const __m128d v = _mm_loadu_pd(values + i + 2 * j);
            low[j] = _mm_min_pd(v, low[j]);
            high[j] = _mm_max_pd(v, high[j]);
        }
    }
    double lanes[4];
    _mm_storeu_pd(lanes, _mm_min_pd(low[0], low[1]));
    double loValue = std::min(lanes[0], lanes[1]);
    _mm_storeu_pd(lanes, _mm_max_pd(high[0], high[1]));
    double hiValue = std::max(lanes[0], lanes[1]);
    for (; i < end; ++i) {
        const double v = values[i];
        loValue = v < loValue ? v : loValue; // false for NaN
        hiValue = v > hiValue ? v : hiValue;
    }
    // An infinite extreme that no sample equals means the samples were all NaN.
    *lo = firstEqual(values, begin, end, loValue);
    *hi = *lo < 0 ? -1 : firstEqual(values, begin, end, hiValue);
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
            int lo, hi;
            columnExtremes(values, begin, end, &lo, &hi);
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
