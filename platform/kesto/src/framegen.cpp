// Built with floating-point contraction off: a fused multiply-add rounds once
// where the plain steps round twice, and the vector version must make the very
// words of the scalar one.
#include "framegen.h"

#include "signalgen.h"

#include <algorithm>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KESTOSIM_VECTOR 1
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

#if KESTOSIM_VECTOR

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

// AVX2 has no gathers worth their cost here, no 64-bit multiply and no
// conversion from 64-bit integers: the fields are loaded lane by lane once
// per call, the generator's product is made of 32-bit ones, and the sum of
// four 16-bit fields (below 2^18) becomes a double through its bits.
#define KESTOSIM_TARGET __attribute__((target("avx2")))

struct Half
{
    __m256d offset, amp, cd, sd, noise, scale, lo, hi, c, s, noisy;
    __m256i rng;
    __m128i tag, store;
};

KESTOSIM_TARGET __m256d laneField(const SineLane *l, double SineLane::*field)
{
    return _mm256_setr_pd(l[0].*field, l[1].*field, l[2].*field, l[3].*field);
}

// Lanes l[0..3]; the ones outside the mask are neither made nor stored.
KESTOSIM_TARGET Half loadHalf(const SineLane *l, unsigned mask)
{
    Half h;
    h.offset = laneField(l, &SineLane::offset);
    h.amp = laneField(l, &SineLane::amp);
    h.cd = laneField(l, &SineLane::cd);
    h.sd = laneField(l, &SineLane::sd);
    h.noise = laneField(l, &SineLane::noise);
    h.scale = laneField(l, &SineLane::scale);
    h.lo = laneField(l, &SineLane::lo);
    h.hi = laneField(l, &SineLane::hi);
    h.c = laneField(l, &SineLane::c);
    h.s = laneField(l, &SineLane::s);
    h.rng = _mm256_setr_epi64x(std::int64_t(l[0].rng), std::int64_t(l[1].rng), std::int64_t(l[2].rng),
                               std::int64_t(l[3].rng));
    h.tag = _mm_setr_epi32(int(l[0].tag), int(l[1].tag), int(l[2].tag), int(l[3].tag));
    const __m128i lane = _mm_setr_epi32(1, 2, 4, 8);
    h.store = _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(int(mask)), lane), lane);
    // As in the scalar loop, a lane without noise neither adds any nor draws.
    h.noisy = _mm256_and_pd(_mm256_cmp_pd(h.noise, _mm256_setzero_pd(), _CMP_GT_OQ),
                            _mm256_castsi256_pd(_mm256_cvtepi32_epi64(h.store)));
    return h;
}

KESTOSIM_TARGET void saveHalf(const Half &h, SineLane *l, unsigned mask)
{
    alignas(32) double c[4], s[4];
    alignas(32) std::uint64_t rng[4];
    _mm256_store_pd(c, h.c);
    _mm256_store_pd(s, h.s);
    _mm256_store_si256(reinterpret_cast<__m256i *>(rng), h.rng);
    for (unsigned k = 0; k < 4; ++k) {
        if (mask >> k & 1u) {
            l[k].c = c[k];
            l[k].s = s[k];
            l[k].rng = rng[k];
        }
    }
}

// The low 64 bits of a * b, from 32-bit products.
KESTOSIM_TARGET __m256i mulLow64(__m256i a, __m256i b)
{
    const __m256i low = _mm256_mul_epu32(a, b);
    const __m256i cross = _mm256_add_epi64(_mm256_mul_epu32(_mm256_srli_epi64(a, 32), b),
                                           _mm256_mul_epu32(a, _mm256_srli_epi64(b, 32)));
    return _mm256_add_epi64(low, _mm256_slli_epi64(cross, 32));
}

KESTOSIM_TARGET __m128i nextWords(Half &h)
{
    const __m256i multiplier = _mm256_set1_epi64x(0x2545F4914F6CDD1Dll);
    const __m256i field = _mm256_set1_epi64x(0xffff);
    const __m256d mid = _mm256_set1_pd(131070.0), unit = _mm256_set1_pd(1.0 / 37837.23);
    const __m256d round = _mm256_set1_pd(6755399441055744.0);
    const __m256i twoTo52 = _mm256_set1_epi64x(0x4330000000000000ll);

    __m256d x = _mm256_add_pd(h.offset, _mm256_mul_pd(h.amp, h.s));
    const __m256d next = _mm256_add_pd(_mm256_mul_pd(h.s, h.cd), _mm256_mul_pd(h.c, h.sd));
    h.c = _mm256_sub_pd(_mm256_mul_pd(h.c, h.cd), _mm256_mul_pd(h.s, h.sd));
    h.s = next;

    __m256i r = _mm256_xor_si256(h.rng, _mm256_srli_epi64(h.rng, 12));
    r = _mm256_xor_si256(r, _mm256_slli_epi64(r, 25));
    r = _mm256_xor_si256(r, _mm256_srli_epi64(r, 27));
    h.rng = _mm256_castpd_si256(
        _mm256_blendv_pd(_mm256_castsi256_pd(h.rng), _mm256_castsi256_pd(r), h.noisy));
    r = mulLow64(r, multiplier);
    __m256i sum = _mm256_add_epi64(_mm256_and_si256(r, field), _mm256_and_si256(_mm256_srli_epi64(r, 16), field));
    sum = _mm256_add_epi64(sum, _mm256_and_si256(_mm256_srli_epi64(r, 32), field));
    sum = _mm256_add_epi64(sum, _mm256_srli_epi64(r, 48));
    const __m256d twoTo52d = _mm256_castsi256_pd(twoTo52);
    const __m256d sumd = _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(sum, twoTo52)), twoTo52d);
    const __m256d gaussian = _mm256_mul_pd(_mm256_sub_pd(sumd, mid), unit);
    x = _mm256_blendv_pd(x, _mm256_add_pd(x, _mm256_mul_pd(h.noise, gaussian)), h.noisy);

    x = _mm256_mul_pd(x, h.scale);
    __m256d code = _mm256_sub_pd(_mm256_add_pd(x, round), round);
    code = _mm256_blendv_pd(code, h.hi, _mm256_cmp_pd(x, h.hi, _CMP_GE_OQ));
    code = _mm256_blendv_pd(code, h.lo, _mm256_cmp_pd(x, h.lo, _CMP_LE_OQ));
    return _mm_or_si128(_mm_and_si128(_mm256_cvttpd_epi32(code), _mm_set1_epi32(0xffffff)), h.tag);
}

// Masked stores are slow on some processors: a half whose four lanes are all
// made is stored whole.
KESTOSIM_TARGET void storeWords(std::uint32_t *out, __m128i words, __m128i store, bool whole)
{
    if (whole)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), words);
    else
        _mm_maskstore_epi32(reinterpret_cast<int *>(out), store, words);
}

// Both halves in one loop, their phasor chains overlapping; a half without a
// lane to make is left out.
KESTOSIM_TARGET void framesAvx2(SineLane *l, unsigned mask, unsigned frames, std::uint32_t *out, unsigned stride)
{
    Half low = loadHalf(l, mask);
    Half high = loadHalf(l + 4, mask >> 4);
    const bool lowWhole = (mask & 0xfu) == 0xfu, highWhole = (mask >> 4 & 0xfu) == 0xfu;
    if ((mask >> 4) == 0) {
        for (unsigned j = 0; j < frames; ++j, out += stride)
            storeWords(out, nextWords(low), low.store, lowWhole);
    } else {
        for (unsigned j = 0; j < frames; ++j, out += stride) {
            const __m128i lowWords = nextWords(low);
            const __m128i highWords = nextWords(high);
            storeWords(out, lowWords, low.store, lowWhole);
            storeWords(out + 4, highWords, high.store, highWhole);
        }
    }
    saveHalf(low, l, mask);
    saveHalf(high, l + 4, mask >> 4);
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

bool cpuHasAvx2()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

bool sineFramesAvx512(SineLane *lanes, unsigned count, unsigned mask, unsigned frames, std::uint32_t *out,
                      unsigned stride)
{
    if (!cpuHasAvx512())
        return false;
    framesAvx512(lanes, __mmask8(mask & ((1u << count) - 1u)), frames, out, stride);
    return true;
}

bool sineFramesAvx2(SineLane *lanes, unsigned count, unsigned mask, unsigned frames, std::uint32_t *out,
                    unsigned stride)
{
    if (!cpuHasAvx2())
        return false;
    // Lanes past count are read like the others but never made or kept.
    SineLane all[SineGroup];
    std::copy(lanes, lanes + count, all);
    const unsigned made = mask & ((1u << count) - 1u);
    framesAvx2(all, made, frames, out, stride);
    std::copy(all, all + count, lanes);
    return true;
}

#else

bool cpuHasAvx512()
{
    return false;
}

bool cpuHasAvx2()
{
    return false;
}

bool sineFramesAvx512(SineLane *, unsigned, unsigned, unsigned, std::uint32_t *, unsigned)
{
    return false;
}

bool sineFramesAvx2(SineLane *, unsigned, unsigned, unsigned, std::uint32_t *, unsigned)
{
    return false;
}

#endif

void sineFrames(SineLane *lanes, unsigned count, unsigned mask, unsigned frames, std::uint32_t *out,
                unsigned stride)
{
    // A single lane gains nothing from a frame at a time.
    if ((mask & (mask - 1u)) != 0 &&
        (sineFramesAvx512(lanes, count, mask, frames, out, stride) ||
         sineFramesAvx2(lanes, count, mask, frames, out, stride)))
        return;
    sineFramesScalar(lanes, count, mask, frames, out, stride);
}

} // namespace kestosim
