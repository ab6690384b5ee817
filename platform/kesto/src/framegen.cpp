// Built with floating-point contraction off: a fused multiply-add rounds once
// where the plain steps round twice, and the vector version must make the very
// words of the scalar one.
#include "framegen.h"

#include "signalgen.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KESTOSIM_AVX512 1
#endif

namespace kestosim {

void sineFramesScalar(SineLane *lanes, unsigned count, unsigned mask, unsigned frames, std::uint32_t *out,
                      unsigned stride)
{
    for (unsigned k = 0; k < count; ++k) {
        if (!(mask >> k & 1u))
            continue;
        SineLane &l = lanes[k];
        // The state stays in registers, and the phasor's and the noise's
        // chains of steps overlap.
        double c = l.c, s = l.s;
        NoiseRng rng;
        rng.setState(l.rng);
        std::uint32_t *word = out + k;
        for (unsigned j = 0; j < frames; ++j, word += stride) {
            double v = l.offset + l.amp * s;
            const double next = s * l.cd + c * l.sd;
            c = c * l.cd - s * l.sd;
            s = next;
            if (l.noise > 0.0)
                v += l.noise * rng.gaussian();
            *word = adcWord(l.tag, v * l.scale, l.lo, l.hi);
        }
        l.c = c;
        l.s = s;
        l.rng = rng.state();
    }
}

#if KESTOSIM_AVX512

namespace {

// Lane k's fields are gathered from lanes[k] and its state scattered back
// there, the lanes outside the mask left alone. Lane k's copy of a field lies
// k SineLanes past lane 0's, counted here in units of the field's size.
#define KESTOSIM_TARGET __attribute__((target("avx512f,avx512dq,avx512vl")))

KESTOSIM_TARGET __m256i laneIndex(unsigned fieldSize)
{
    return _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                              _mm256_set1_epi32(int(sizeof(SineLane) / fieldSize)));
}

KESTOSIM_TARGET __m512d gatherField(const double *lane0, __mmask8 lanes)
{
    return _mm512_mask_i32gather_pd(_mm512_setzero_pd(), lanes, laneIndex(sizeof(double)), lane0, sizeof(double));
}

KESTOSIM_TARGET void framesAvx512(SineLane *l, __mmask8 lanes, unsigned frames, std::uint32_t *out, unsigned stride)
{
    static_assert(sizeof(SineLane) % sizeof(double) == 0, "a lane is whole doubles long");
    const __m512d offset = gatherField(&l->offset, lanes), amp = gatherField(&l->amp, lanes);
    const __m512d cd = gatherField(&l->cd, lanes), sd = gatherField(&l->sd, lanes);
    const __m512d noise = gatherField(&l->noise, lanes), scale = gatherField(&l->scale, lanes);
    const __m512d lo = gatherField(&l->lo, lanes), hi = gatherField(&l->hi, lanes);
    const __m256i tag = _mm256_mmask_i32gather_epi32(_mm256_setzero_si256(), lanes, laneIndex(sizeof(std::uint32_t)),
                                                     &l->tag, sizeof(std::uint32_t));
    __m512d c = gatherField(&l->c, lanes), s = gatherField(&l->s, lanes);
    __m512i rng = _mm512_mask_i32gather_epi64(_mm512_setzero_si512(), lanes, laneIndex(sizeof(std::uint64_t)),
                                              &l->rng, sizeof(std::uint64_t));
    // As in the scalar loop, a lane without noise neither adds any nor draws.
    const __mmask8 noisy = _mm512_cmp_pd_mask(noise, _mm512_setzero_pd(), _CMP_GT_OQ) & lanes;

    // The masked forms with every lane set: GCC 12 warns on the plain ones' undefined start value.
    const __mmask8 all = 0xff;
    const __m512i multiplier = _mm512_set1_epi64(0x2545F4914F6CDD1Dll);
    const __m512i field = _mm512_set1_epi64(0xffff);
    const __m512d mid = _mm512_set1_pd(131070.0), unit = _mm512_set1_pd(1.0 / 37837.23);
    const __m512d round = _mm512_set1_pd(6755399441055744.0);
    const __m256i codeBits = _mm256_set1_epi32(0xffffff);
    for (unsigned j = 0; j < frames; ++j, out += stride) {
        __m512d x = _mm512_add_pd(offset, _mm512_mul_pd(amp, s));
        const __m512d next = _mm512_add_pd(_mm512_mul_pd(s, cd), _mm512_mul_pd(c, sd));
        c = _mm512_sub_pd(_mm512_mul_pd(c, cd), _mm512_mul_pd(s, sd));
        s = next;

        __m512i r = _mm512_xor_si512(rng, _mm512_maskz_srli_epi64(all, rng, 12));
        r = _mm512_xor_si512(r, _mm512_maskz_slli_epi64(all, r, 25));
        r = _mm512_xor_si512(r, _mm512_maskz_srli_epi64(all, r, 27));
        rng = _mm512_mask_mov_epi64(rng, noisy, r);
        r = _mm512_mullo_epi64(r, multiplier);
        __m512i sum = _mm512_add_epi64(_mm512_and_si512(r, field), _mm512_and_si512(_mm512_maskz_srli_epi64(all, r, 16), field));
        sum = _mm512_add_epi64(sum, _mm512_and_si512(_mm512_maskz_srli_epi64(all, r, 32), field));
        sum = _mm512_add_epi64(sum, _mm512_maskz_srli_epi64(all, r, 48));
        const __m512d gaussian = _mm512_mul_pd(_mm512_sub_pd(_mm512_cvtepu64_pd(sum), mid), unit);
        x = _mm512_mask_add_pd(x, noisy, x, _mm512_mul_pd(noise, gaussian));

        x = _mm512_mul_pd(x, scale);
        __m512d code = _mm512_sub_pd(_mm512_add_pd(x, round), round);
        code = _mm512_mask_mov_pd(code, _mm512_cmp_pd_mask(x, hi, _CMP_GE_OQ), hi);
        code = _mm512_mask_mov_pd(code, _mm512_cmp_pd_mask(x, lo, _CMP_LE_OQ), lo);
        const __m256i word = _mm256_or_si256(_mm256_and_si256(_mm512_maskz_cvttpd_epi32(all, code), codeBits), tag);
        _mm256_mask_storeu_epi32(out, lanes, word);
    }
    _mm512_mask_i32scatter_pd(&l->c, lanes, laneIndex(sizeof(double)), c, sizeof(double));
    _mm512_mask_i32scatter_pd(&l->s, lanes, laneIndex(sizeof(double)), s, sizeof(double));
    _mm512_mask_i32scatter_epi64(&l->rng, lanes, laneIndex(sizeof(std::uint64_t)), rng, sizeof(std::uint64_t));
}

#undef KESTOSIM_TARGET

} // namespace

bool cpuHasAvx512()
{
    // Checked by hand: ifunc resolvers run too early for sanitizer builds.
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
               __builtin_cpu_supports("avx512vl");
    }();
    return has;
}

bool sineFramesVector(SineLane *lanes, unsigned count, unsigned mask, unsigned frames, std::uint32_t *out,
                      unsigned stride)
{
    if (!cpuHasAvx512())
        return false;
    framesAvx512(lanes, __mmask8(mask & ((1u << count) - 1u)), frames, out, stride);
    return true;
}

#else

bool cpuHasAvx512()
{
    return false;
}

bool sineFramesVector(SineLane *, unsigned, unsigned, unsigned, std::uint32_t *, unsigned)
{
    return false;
}

#endif

void sineFrames(SineLane *lanes, unsigned count, unsigned mask, unsigned frames, std::uint32_t *out,
                unsigned stride)
{
    // A single lane gains nothing from a frame at a time.
    if ((mask & (mask - 1u)) != 0 && sineFramesVector(lanes, count, mask, frames, out, stride))
        return;
    sineFramesScalar(lanes, count, mask, frames, out, stride);
}

} // namespace kestosim
