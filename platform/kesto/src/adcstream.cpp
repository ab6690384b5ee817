// ADC stream timing, word generation and conversion.
//
// Word w of the stream belongs to frame w / n and logical channel w % n (n logical
// channels). Its conversion starts at reference tick frame * frameTicks + lch * adcDiv
// and the word is complete adcDiv ticks later.
#include "adcstream.h"

#include "framegen.h"
#include "kestoapi.h"

#include <algorithm>
#include <cmath>

namespace kestosim {

namespace {

// Full-scale volts by range code. start() divides by it to turn volts into codes and
// convertAdcWords() multiplies by it to get back, so both directions must use the same table.
const double rangeVolts[KESTO_RANGES_CNT] = {10.0, 5.0, 2.0, 1.0, 0.5, 0.2};
// Sources step from frame to frame; starting afresh from the absolute time after this many frames
// keeps rounding errors from piling up.
const std::uint64_t reanchorFrames = 4096;

} // namespace

// Takes a snapshot of the configuration and input signals, so later changes to either reach the
// stream only through another start. The same seed and settings give the same noise.
void AdcStream::start(const ModuleConfig &cfg, const std::array<SignalSpec, 32> &inputs, double zeroNoise,
                      std::uint64_t seed, double t0)
{
    m_active = true;
    m_overflow = false;
    m_ref = cfg.ref();
    m_t0 = t0;
    m_cnt = cfg.lchCount;
    m_adcDiv = cfg.timing.adcDiv;
    m_frameTicks = cfg.timing.frameTicks;
    m_readPos = 0;
    m_usesDac = false;
    m_lch.assign(m_cnt, Lch());
    for (unsigned i = 0; i < m_cnt; ++i) {
        const LChannel &c = cfg.lch[i];
        Lch &l = m_lch[i];
        l.phys = c.phys;
        l.range = c.range;
        l.avg = c.avg;
        // Range code in bits 29 to 31, physical channel in bits 24 to 28: range 1 on channel 5
        // gives 0x25000000. The low 24 bits are left for the value.
        l.tag = (std::uint32_t(c.range) << 29) | (std::uint32_t(c.phys) << 24);
        // A word carries the sum of avg conversions, not their mean, so scale and limits grow with
        // avg; convertAdcWords() divides it out again. With avg 4 the lower limit is -131072. The
        // signed 24-bit field holds this up to avg 256.
        l.scale = KESTO_ADC_CODE_MAX * double(c.avg) / rangeVolts[c.range];
        l.lo = -32768 * std::int32_t(c.avg);
        l.hi = KESTO_ADC_CODE_MAX * std::int32_t(c.avg);
        l.zero = c.mode == KESTO_CH_MODE_ZERO;
        l.diff = c.mode == KESTO_CH_MODE_DIFF;
        // Averaging n independent readings divides the noise by the square root of n: avg 4 halves
        // it.
        const double avgScale = 1.0 / std::sqrt(double(c.avg));
        l.pos.setSpec(inputs[c.phys], avgScale);
        l.counter = !l.zero && l.pos.isCounter();
        double negNoise = 0.0;
        if (l.diff) {
            // The negative side of a differential pair is 16 inputs higher, so phys must be below
            // 16 in this mode.
            l.neg.setSpec(inputs[c.phys + 16], avgScale);
            negNoise = l.neg.noiseRms();
        }
        l.noise = l.zero ? zeroNoise * avgScale : std::hypot(l.pos.noiseRms(), negNoise);
        m_usesDac = m_usesDac || (!l.zero && (l.pos.isDac() || (l.diff && l.neg.isDac())));
        // The slot index is mixed in as well as the physical channel, so one input listed twice
        // gets two different noise sequences.
        l.rng.reseed(seed ^ (std::uint64_t(i) << 40) ^ (std::uint64_t(c.phys) << 32));
    }
    // Marks that no frame is anchored yet, which makes the first generate() call anchor the
    // sources.
    m_anchoredFrame = ~0ull;
}

// Number of words complete at time t. With 2 channels, adcDiv 10 and frameTicks 50, tick 65 lies
// in frame 1 with one conversion finished: 1 * 2 + 1 = 3 words.
std::uint64_t AdcStream::wordsAt(double t) const
{
    if (!m_active || t <= m_t0)
        return 0;
    double ticks = std::floor((t - m_t0) * m_ref);
    // Keeps the value within the 64-bit integer range, as converting a larger double is undefined.
    if (ticks >= 9e18)
        ticks = 9e18;
    std::uint64_t T = std::uint64_t(ticks);
    std::uint64_t f = T / m_frameTicks;
    std::uint64_t partial = (T - f * m_frameTicks) / m_adcDiv;
    // In the pause between the last conversion and the next frame the quotient exceeds the channel
    // count.
    if (partial > m_cnt)
        partial = m_cnt;
    return f * m_cnt + partial;
}

// Counterpart of wordsAt(). The extra half tick keeps rounding from landing just below the
// completing tick, where wordsAt() would not count the word yet.
double AdcStream::timeOfWord(std::uint64_t w) const
{
    std::uint64_t f = w / m_cnt;
    std::uint64_t i = w % m_cnt;
    double tick = double(f * m_frameTicks + (i + 1) * m_adcDiv);
    return m_t0 + (tick + 0.5) / m_ref;
}

// Sets every source to its own conversion time in the given frame, with one frame as step. Times
// count from the stream start, unlike the DAC lookup in sample(), which adds m_t0.
void AdcStream::anchor(std::uint64_t frame)
{
    const double dt = double(m_frameTicks) / m_ref;
    for (unsigned i = 0; i < m_cnt; ++i) {
        double t = double(frame * m_frameTicks + std::uint64_t(i) * m_adcDiv) / m_ref;
        m_lch[i].pos.anchor(t, dt);
        if (m_lch[i].diff)
            m_lch[i].neg.anchor(t, dt);
    }
    m_anchoredFrame = frame;
}

// Makes one word and moves the channel's sources on by one frame, so it must run once per channel
// and frame, in frame order.
std::uint32_t AdcStream::sample(Lch &l, std::uint64_t frame, unsigned idx, DacProbe *probe)
{
    if (l.counter) {
        // The frame number wraps as a signed 16-bit code: frame 40000 gives -25536. Multiplying by
        // avg lets the conversion recover that code.
        std::int32_t code = std::int16_t(std::uint16_t(frame & 0xffff));
        return l.tag | (std::uint32_t(code * std::int32_t(l.avg)) & 0xffffffu);
    }
    double v;
    if (l.zero) {
        // A small fixed offset per channel, from -62 µV on channel 0 to +62 µV on channel 31.
        v = (double(l.phys) - 15.5) * 4e-6;
    } else {
        // Negative means not computed yet; both sides of a differential pair then share one
        // sampling time.
        double t = -1.0;
        auto value = [&](SignalSource &src) {
            if (!src.isDac())
                return src.nextClean();
            if (t < 0.0)
                t = m_t0 + double(frame * m_frameTicks + std::uint64_t(idx) * m_adcDiv) / m_ref;
            return src.desc().offset + (probe ? probe->dacAt(src.desc().dacChannel, t) : 0.0);
        };
        v = value(l.pos);
        if (l.diff)
            v -= value(l.neg);
    }
    if (l.noise > 0.0)
        v += l.noise * l.rng.gaussian();
    return adcWord(l.tag, v * l.scale, double(l.lo), double(l.hi));
}

// Writes whole frames, channel by channel, into interleaved output. The sources must already stand
// at the first frame. Bits in single tell sineFrames() which lanes are filled; the other channels
// are done by generateChannel().
void AdcStream::generateFrames(std::uint64_t frame, unsigned frames, std::uint32_t *out)
{
    for (unsigned first = 0; first < m_cnt; first += SineGroup) {
        const unsigned count = std::min(SineGroup, m_cnt - first);
        SineLane lanes[SineGroup];
        unsigned single = 0;
        for (unsigned k = 0; k < count; ++k) {
            Lch &l = m_lch[first + k];
            if (l.counter || l.zero || l.diff || !l.pos.isSingleSine()) {
                generateChannel(l, frame, first + k, frames, out + first + k);
                continue;
            }
            SineLane &lane = lanes[k];
            l.pos.singleSine(&lane.offset, &lane.amp, &lane.c, &lane.s, &lane.cd, &lane.sd);
            lane.noise = l.noise;
            lane.scale = l.scale;
            lane.lo = double(l.lo);
            lane.hi = double(l.hi);
            lane.tag = l.tag;
            lane.rng = l.rng.state();
            single |= 1u << k;
        }
        sineFrames(lanes, count, single, frames, out + first, m_cnt);
        for (unsigned k = 0; k < count; ++k) {
            if (single >> k & 1u) {
                // Without handing phase and noise state back, the next run would repeat this one.
                m_lch[first + k].pos.setSingleSinePhasor(lanes[k].c, lanes[k].s);
                m_lch[first + k].rng.setState(lanes[k].rng);
            }
        }
    }
}

void AdcStream::generateChannel(Lch &l, std::uint64_t frame, unsigned idx, unsigned frames, std::uint32_t *out)
{
    const unsigned stride = m_cnt;
    if (l.counter || l.zero || l.diff) {
        // No probe is needed: generate() takes this path only when no input is wired to a DAC.
        for (unsigned j = 0; j < frames; ++j, out += stride)
            *out = sample(l, frame + j, idx, nullptr);
        return;
    }
    // A sine with harmonics: the noise's state stays in registers.
    const double lo = double(l.lo), hi = double(l.hi), scale = l.scale, noise = l.noise;
    NoiseRng rng = l.rng;
    for (unsigned j = 0; j < frames; ++j, out += stride) {
        double v = l.pos.nextClean();
        if (noise > 0.0)
            v += noise * rng.gaussian();
        *out = adcWord(l.tag, v * scale, lo, hi);
    }
    l.rng = rng;
}

// Continues at m_readPos in three stages. With 4 channels, position 6 and n 13, words 6 and 7
// finish a frame, 8 to 15 are two whole frames, and 16 to 18 begin another.
void AdcStream::generate(std::uint32_t *dst, unsigned n, DacProbe *probe)
{
    std::uint64_t w = m_readPos;
    const std::uint64_t end = w + n;
    std::uint64_t frame = w / m_cnt;
    unsigned idx = unsigned(w % m_cnt);
    // Also ensures frame is not below m_anchoredFrame, which the unsigned subtractions further
    // down rely on.
    if (m_anchoredFrame == ~0ull || frame < m_anchoredFrame || idx != 0)
        anchor(frame);
    // A call that starts inside a frame re-anchors at that frame; channels before idx
    // are then stepped past it so every source sits at the frame it produces next.
    for (unsigned i = 0; i < idx; ++i) {
        m_lch[i].pos.nextClean();
        if (m_lch[i].diff)
            m_lch[i].neg.nextClean();
    }
    // The rest of a frame an earlier call began.
    for (; w < end && idx != 0; ++w) {
        *dst++ = sample(m_lch[idx], frame, idx, probe);
        if (++idx == m_cnt) {
            idx = 0;
            ++frame;
        }
    }
    // Whole frames channel by channel, each run ending where the sources are
    // re-anchored. Inputs wired to a DAC output stay word by word: the output
    // is played forward in time as they sample it.
    if (!m_usesDac) {
        for (std::uint64_t frames = (end - w) / m_cnt; frames > 0;) {
            if (frame - m_anchoredFrame >= reanchorFrames)
                anchor(frame);
            // Never 0 after the check above. Anchored at 0, at frame 4000 with 200 frames left,
            // this gives 96, then 104 after anchoring at 4096.
            const unsigned run = unsigned(std::min(frames, m_anchoredFrame + reanchorFrames - frame));
            generateFrames(frame, run, dst);
            dst += std::uint64_t(run) * m_cnt;
            w += std::uint64_t(run) * m_cnt;
            frame += run;
            frames -= run;
        }
    }
    while (w < end) {
        // Anchoring only at a frame's first word keeps channels already sampled in this frame from
        // being set back.
        if (idx == 0 && frame - m_anchoredFrame >= reanchorFrames)
            anchor(frame);
        *dst++ = sample(m_lch[idx], frame, idx, probe);
        ++w;
        if (++idx == m_cnt) {
            idx = 0;
            ++frame;
        }
    }
    m_readPos = end;
}

namespace {

// One straight run of words against tables as long as the run: the compiler
// makes vectors of it. Returns whether a word's channel bits were wrong.
inline __attribute__((always_inline)) bool convertLoop(const std::uint32_t *words, unsigned n,
                                                       const double *factor, const std::uint32_t *tag,
                                                       double *out)
{
    std::uint32_t wrong = 0;
    for (unsigned k = 0; k < n; ++k) {
        const std::uint32_t word = words[k];
        // Mismatches are collected rather than ending the loop, which keeps it free of branches.
        wrong |= (word & 0xff000000u) ^ tag[k];
        // Shifting up and back drops the tag and extends the sign: 0x25fffffe becomes -2.
        out[k] = double(std::int32_t(word << 8) >> 8) * factor[k];
    }
    return wrong != 0;
}

bool convertPlain(const std::uint32_t *w, unsigned n, const double *f, const std::uint32_t *t, double *o)
{
    return convertLoop(w, n, f, t, o);
}

// The loop is inlined here so that it is built for this instruction set; call it only after the
// matching CPU check, as convertRun() does.
__attribute__((target("avx512f"))) bool convertAvx512(const std::uint32_t *w, unsigned n, const double *f,
                                                      const std::uint32_t *t, double *o)
{
    return convertLoop(w, n, f, t, o);
}

__attribute__((target("avx2"))) bool convertAvx2(const std::uint32_t *w, unsigned n, const double *f,
                                                  const std::uint32_t *t, double *o)
{
    return convertLoop(w, n, f, t, o);
}

bool convertRun(const std::uint32_t *w, unsigned n, const double *f, const std::uint32_t *t, double *o)
{
    if (cpuHasAvx512())
        return convertAvx512(w, n, f, t, o);
    return cpuHasAvx2() ? convertAvx2(w, n, f, t, o) : convertPlain(w, n, f, t, o);
}

} // namespace

// The first word must belong to logical channel 0. On KESTO_ERR_DATA_FORMAT, out already holds
// values up to the end of the failing run.
int convertAdcWords(const LChannel *lch, unsigned lchCount, const std::uint32_t *words, unsigned count,
                    double *out, unsigned flags)
{
    if (lchCount == 0)
        return KESTO_ERR_NO_CHANNELS;
    // The channels' factors and tags repeated over as many whole frames as
    // fit in the tables; the words go through in runs of that length.
    constexpr unsigned tableSize = 8 * KESTO_LCH_MAX;
    // Rounded down to whole frames, so each run starts at channel 0 and the tables stay aligned
    // with the words.
    const unsigned period = tableSize / lchCount * lchCount;
    const bool volts = flags & KESTO_PROC_VOLTS;
    double factor[tableSize];
    std::uint32_t tag[tableSize];
    for (unsigned i = 0; i < lchCount; ++i) {
        const double perCode = volts ? rangeVolts[lch[i].range] / KESTO_ADC_CODE_MAX : 1.0;
        factor[i] = perCode / double(lch[i].avg);
        tag[i] = (std::uint32_t(lch[i].range) << 29) | (std::uint32_t(lch[i].phys) << 24);
    }
    for (unsigned i = lchCount; i < period; ++i) {
        factor[i] = factor[i - lchCount];
        tag[i] = tag[i - lchCount];
    }
    for (unsigned k = 0; k < count; k += period) {
        if (convertRun(words + k, std::min(period, count - k), factor, tag, out + k))
            return KESTO_ERR_DATA_FORMAT;
    }
    return KESTO_ERR_OK;
}

} // namespace kestosim
