#pragma once

#include "core/error.h"

#include <QtGlobal>

#include <cstddef>

namespace Tavrix {

class OutRamSignalGenerator;

// The two rules that decide the real frequency of every signal of a generator
// before generation starts. The cyclic rule finds one cycle length in which
// every signal completes a whole number of periods; the streamed rule only
// gives strict signals a whole number of points per period.
//
// Threads: whoever owns the generator at the time (the GUI thread).
class OutSignalFitting
{
public:
    static constexpr double DefaultFreqTolerance = 1e-6;

    // A fraction p / q with q > 0.
    struct Fraction
    {
        qint64 p = 0;
        quint64 q = 1;
    };

    // Cyclic rule. genFreq is the point rate per channel, maxSize the largest
    // cycle in points per channel (0: only the 32-bit count limits it). On
    // success every signal has its real frequency, with at least its minimum
    // points per period, and *points the cycle length; on failure
    // (OutSigTooManyPoints()) nothing is changed.
    static Error fitCycle(const OutRamSignalGenerator *gen, double genFreq, unsigned int maxSize,
                          size_t *points, double freqTolerance = DefaultFreqTolerance);

    // Streamed rule: strict signals get genFreq / n with n whole points per
    // period (at least their minimum), others their requested frequency;
    // signals without frequency are left alone.
    static void fitStream(const OutRamSignalGenerator *gen, double genFreq);

    // Nearest-integer continued fraction of u > 0, at most 20 terms: the first
    // convergent within freqTolerance of u, or the last one whose denominator
    // does not exceed maxDenominator. *ok is false when a denominator above
    // failDenominator would be needed (the caller cannot use the result).
    static Fraction approximate(double u, quint64 maxDenominator, quint64 failDenominator,
                                double freqTolerance, bool *ok);
};

} // namespace Tavrix
