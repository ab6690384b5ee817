// Rate calculators: every rate is the reference divided by an integer, and the
// calculators pick the divider whose rate lies nearest to the request.
#include "ratecalc.h"

#include "kestoapi.h"

#include <cmath>

namespace kestosim {

namespace {

// Nearest rate ref / n for n in [lo, hi].
std::uint64_t nearestDivider(double ref, double freq, std::uint64_t lo, std::uint64_t hi)
{
    // A very small freq makes this quotient huge or infinite; the upper bound check below catches
    // that before the cast to an integer.
    double exact = ref / freq;
    if (!(exact > double(lo)))
        return lo;
    if (exact >= double(hi))
        return hi;
    std::uint64_t below = std::uint64_t(std::floor(exact));
    std::uint64_t above = below + 1;
    if (below < lo)
        below = lo;
    if (above > hi)
        above = hi;
    // The errors are compared as rates, not as dividers, because rates are not evenly spaced. With
    // ref 100 and freq 69 the quotient is 1.449, which would round to 1, but 100/1 misses by 31
    // and 100/2 by only 19, so 2 wins. A tie goes to the smaller divider, the higher rate.
    double errBelow = std::fabs(ref / double(below) - freq);
    double errAbove = std::fabs(ref / double(above) - freq);
    return errAbove < errBelow ? above : below;
}

bool validFreq(double f)
{
    return std::isfinite(f) && f > 0.0;
}

} // namespace

// Accepts 1 to 1e9 inclusive, which keeps the reference usable as a dividend in each calculator.
bool validRef(double ref)
{
    return std::isfinite(ref) && ref >= 1.0 && ref <= 1e9;
}

// All checks come before the first write, so a failed call leaves the caller's rates and timing as
// they were.
int calcAdcTiming(double ref, unsigned chCnt, double *adcFreq, double *chFreq, AdcTiming *timing)
{
    if (!adcFreq)
        return KESTO_ERR_INVALID_PARAMETER;
    if (!validRef(ref))
        return KESTO_ERR_INVALID_REF_FREQ;
    if (!validFreq(*adcFreq))
        return KESTO_ERR_INVALID_ADC_FREQ;
    if (chCnt > KESTO_LCH_MAX)
        return KESTO_ERR_INVALID_LCH_COUNT;
    // No channels counts as one, so a frame is never zero ticks long.
    const std::uint64_t cnt = chCnt == 0 ? 1 : chCnt;
    AdcTiming t;
    t.adcDiv = unsigned(nearestDivider(ref, *adcFreq, 1, KESTO_ADC_DIV_MAX));
    const std::uint64_t minTicks = cnt * t.adcDiv;
    t.frameTicks = minTicks;
    // The delay only lengthens a frame. With ref 2000000, adcDiv 20 and 4 channels, a frame takes
    // at least 80 ticks, or 25000 per second; a request for 10000 stretches it to 200 ticks if the
    // delay limit allows. A zero, non-finite or too high request is no error and keeps the 80.
    if (chFreq && validFreq(*chFreq) && *chFreq < ref / double(minTicks))
        t.frameTicks = nearestDivider(ref, *chFreq, minTicks, minTicks + KESTO_FRAME_DELAY_MAX);
    *adcFreq = ref / t.adcDiv;
    if (chFreq)
        *chFreq = ref / double(t.frameTicks);
    if (timing)
        *timing = t;
    return KESTO_ERR_OK;
}

int calcDinDiv(double ref, double *freq, unsigned *div)
{
    if (!freq)
        return KESTO_ERR_INVALID_PARAMETER;
    if (!validRef(ref))
        return KESTO_ERR_INVALID_REF_FREQ;
    if (!validFreq(*freq))
        return KESTO_ERR_INVALID_PARAMETER;
    unsigned n = unsigned(nearestDivider(ref, *freq, 1, KESTO_DIN_DIV_MAX));
    *freq = ref / n;
    if (div)
        *div = n;
    return KESTO_ERR_OK;
}

int calcOutDiv(double ref, double *freq, unsigned *div)
{
    if (!freq)
        return KESTO_ERR_INVALID_PARAMETER;
    if (!validRef(ref))
        return KESTO_ERR_INVALID_REF_FREQ;
    if (!validFreq(*freq))
        return KESTO_ERR_INVALID_OUT_FREQ;
    // Smallest divider that keeps the rate within KESTO_OUT_FREQ_MAX. The 1e-9 absorbs rounding: a
    // quotient of 2.0000000001 gives 2 instead of 3.
    std::uint64_t lo = std::uint64_t(std::ceil(ref / KESTO_OUT_FREQ_MAX - 1e-9));
    if (lo < KESTO_OUT_DIV_MIN)
        lo = KESTO_OUT_DIV_MIN;
    unsigned n = unsigned(nearestDivider(ref, *freq, lo, KESTO_OUT_DIV_MAX));
    *freq = ref / n;
    if (div)
        *div = n;
    return KESTO_ERR_OK;
}

} // namespace kestosim

extern "C" {

// Both rates are read as requests and overwritten with the achieved values; the last argument is
// ignored.
int Kesto_CalcAdcFreq(double refFreq, unsigned chCnt, double *adcFreq, double *chFreq, unsigned)
{
    return kestosim::calcAdcTiming(refFreq, chCnt, adcFreq, chFreq, nullptr);
}

int Kesto_CalcDinFreq(double refFreq, double *dinFreq, unsigned)
{
    return kestosim::calcDinDiv(refFreq, dinFreq, nullptr);
}

int Kesto_CalcOutFreq(double refFreq, double *outFreq, unsigned)
{
    return kestosim::calcOutDiv(refFreq, outFreq, nullptr);
}

} // extern "C"
