#pragma once

#include <vector>

namespace TavrixStudio {

// Picks the samples of a curve worth drawing on a chart `columns` pixels wide.
// The curve has uniformly spaced keys, key(i) = firstKey + i * step for
// i = 0 .. count-1 (times of a block, frequencies of a spectrum), and the
// chart shows keys from viewMin to viewMax.
//
// When more than two samples per column fall into the visible range, each
// column keeps its smallest and its largest sample (in sample order), so a
// peak, a spur or a glitch of one sample still reaches its pixel and the
// y range of the curve is kept exactly, and the first and last visible
// samples stay so the curve's key range is kept too; otherwise (zoomed in)
// every visible sample is kept. The nearest sample outside the range on either side is
// kept too, so the line runs on to the chart's edges. NaN samples are passed
// over when looking for a column's extremes; a column of NaN alone keeps its
// first one, so the gap stays visible.
//
// Returns ascending sample indices. An empty or non-increasing view
// (viewMax <= viewMin, or not finite) stands for the curve's whole key
// range; a step that is not a positive finite number, or fewer than one
// column, keeps every sample. Pure function of its arguments; any thread.
std::vector<int> minMaxSampleIndices(const double *values, int count, double firstKey, double step, double viewMin,
                                     double viewMax, int columns);

} // namespace TavrixStudio
