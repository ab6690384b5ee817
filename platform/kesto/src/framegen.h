#pragma once
// Words of input channels of one sine at most (a rotating phasor, an offset and
// white noise; DC and noise alone have a phasor of amplitude 0) for whole frames. A frame holds one word of every logical channel, so
// up to eight neighbouring channels are made side by side, a frame at a time,
// where the processor has the vector instructions for it. Every version rounds
// alike: the words are the same bits whichever one runs. Called by the
// receiving thread of one module.

#include <cstdint>

namespace kestosim {

// The code of x summed codes limited to lo..hi, rounded to the nearest with
// ties to even as nearbyint() does in the default rounding mode. Limiting
// first gives the same result (the limits are whole numbers) and keeps x
// small enough for the rounding constant; a NaN passes as before.
inline std::int32_t toCode(double x, double lo, double hi)
{
    if (x <= lo)
        return std::int32_t(lo);
    if (x >= hi)
        return std::int32_t(hi);
    const double round = 6755399441055744.0; // 1.5 * 2^52: adding it drops the fraction
    return std::int32_t((x + round) - round);
}

// A module's word: the channel's tag bits over the 24-bit code of x (a sum of
// codes when the channel averages).
inline std::uint32_t adcWord(std::uint32_t tag, double x, double lo, double hi)
{
    return tag | (std::uint32_t(toCode(x, lo, hi)) & 0xffffffu);
}

// One channel's generator state; c, s and rng move on as words are made.
struct SineLane
{
    double offset = 0.0;
    double amp = 0.0;
    double c = 1.0, s = 0.0;   // phasor at the next frame
    double cd = 1.0, sd = 0.0; // its turn per frame
    double noise = 0.0;        // rms after averaging; 0 leaves rng alone
    double scale = 0.0;        // volts to summed codes
    double lo = 0.0, hi = 0.0; // code limits
    std::uint32_t tag = 0;     // channel and range bits of the word
    std::uint64_t rng = 0;     // NoiseRng state
};

constexpr unsigned SineGroup = 8;

// Whether the processor runs this library's AVX-512 paths (F, DQ and VL),
// and its AVX2 paths.
bool cpuHasAvx512();
bool cpuHasAvx2();

// frames words of every lane k of lanes[0..count) whose bit is set in mask
// (count <= SineGroup): lane k's word of frame j goes to out[j * stride + k].
// Words of the other lanes are left as they are.
void sineFrames(SineLane *lanes, unsigned count, unsigned mask, unsigned frames, std::uint32_t *out,
                unsigned stride);

// The same, one lane after the other; the reference the vector version matches.
void sineFramesScalar(SineLane *lanes, unsigned count, unsigned mask, unsigned frames, std::uint32_t *out,
                      unsigned stride);
// The same, a frame at a time, eight lanes in one AVX-512 register or in two
// AVX2 ones; false without the instructions for it.
bool sineFramesAvx512(SineLane *lanes, unsigned count, unsigned mask, unsigned frames, std::uint32_t *out,
                      unsigned stride);
bool sineFramesAvx2(SineLane *lanes, unsigned count, unsigned mask, unsigned frames, std::uint32_t *out,
                    unsigned stride);

} // namespace kestosim
