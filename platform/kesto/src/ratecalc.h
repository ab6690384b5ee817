#pragma once
// Integer dividers of the reference clock behind every rate of a module. Pure functions,
// callable from any thread.

#include <cstdint>

namespace kestosim {

struct AdcTiming
{
    unsigned adcDiv = 1;          // reference ticks per channel sample
    std::uint64_t frameTicks = 1; // reference ticks per frame (channel count * adcDiv + delay)
};

bool validRef(double ref);

// Nearest achievable ADC and per-channel rates; chFreq may be null (highest rate).
int calcAdcTiming(double ref, unsigned chCnt, double *adcFreq, double *chFreq, AdcTiming *timing);
// Nearest achievable digital input rate; *div receives the divider when div is given.
int calcDinDiv(double ref, double *freq, unsigned *div);
// Nearest achievable output rate; *div receives the divider when div is given.
int calcOutDiv(double ref, double *freq, unsigned *div);

} // namespace kestosim
