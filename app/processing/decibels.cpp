#include "processing/decibels.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

namespace TavrixStudio {

namespace {

// log(x) = e * log(2) + log(m) for x = m * 2^e with m in [sqrt(1/2), sqrt(2)),
// and log(m) = 2 atanh(z) with z = (m - 1) / (m + 1), |z| < 0.172: nine terms
// of the atanh series leave an error below 1e-15. Branch-free, so that the
// compiler makes vectors of it; values that are not normal numbers are put
// right afterwards.
inline __attribute__((always_inline)) void decibelsLoop(const double *in, int n, double *out)
{
    constexpr double dbPerOctave = 20.0 * 0.30102999566398119521;
    constexpr std::uint64_t sqrt2Bits = __builtin_bit_cast(std::uint64_t, M_SQRT2);
    constexpr double dbPerNeper = 20.0 / 2.30258509299404568402;
    for (int i = 0; i < n; ++i) {
        const std::uint64_t bits = __builtin_bit_cast(std::uint64_t, in[i]);
        // m and e by integer arithmetic on the bits, which AVX2 has for
        // 64-bit lanes: m above sqrt 2 is halved by lowering its exponent,
        // and the exponent becomes a double through the bits of 2^52 + e.
        const std::uint64_t mantissa = (bits & 0x000fffffffffffffull) | 0x3ff0000000000000ull;
        const std::uint64_t high = mantissa > sqrt2Bits ? 1 : 0;
        const double m = __builtin_bit_cast(double, mantissa - (high << 52));
        const double e =
            __builtin_bit_cast(double, ((bits >> 52) + high) | 0x4330000000000000ull) - (0x1p52 + 1023.0);
        const double z = (m - 1.0) / (m + 1.0);
        const double z2 = z * z;
        const double series =
            1.0 +
            z2 * (1.0 / 3 +
                  z2 * (1.0 / 5 +
                        z2 * (1.0 / 7 +
                              z2 * (1.0 / 9 + z2 * (1.0 / 11 + z2 * (1.0 / 13 + z2 * (1.0 / 15 + z2 * (1.0 / 17))))))));
        out[i] = e * dbPerOctave + (2.0 * z * series) * dbPerNeper;
    }
}

void decibelsPlain(const double *in, int n, double *out)
{
    decibelsLoop(in, n, out);
}

__attribute__((target("avx2"))) void decibelsAvx2(const double *in, int n, double *out)
{
    decibelsLoop(in, n, out);
}

__attribute__((target("avx512f"))) void decibelsAvx512(const double *in, int n, double *out)
{
    decibelsLoop(in, n, out);
}

} // namespace

void decibels(const double *in, int n, double *out)
{
    // Picked by hand: ifunc resolvers run too early for sanitizer builds.
    using Loop = void (*)(const double *, int, double *);
    static const Loop loop = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f"))
            return decibelsAvx512;
        return __builtin_cpu_supports("avx2") ? decibelsAvx2 : decibelsPlain;
    }();
    loop(in, n, out);
    for (int i = 0; i < n; ++i) {
        if (!(in[i] >= DBL_MIN && in[i] <= DBL_MAX))
            out[i] = 20.0 * std::log10(in[i]);
    }
}

} // namespace TavrixStudio
