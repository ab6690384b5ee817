#pragma once
// ADC stream of one module: which word is complete at which simulated time, and the
// words themselves, generated on demand from the channels' input signals. Every call
// is made with the owning module's lock held.

#include "moduleconfig.h"
#include "signalgen.h"
#include "worldspec.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kestosim {

// Value on a DAC output at a simulated time (ADC loopback inputs).
class DacProbe
{
public:
    virtual ~DacProbe() = default;
    virtual double dacAt(int ch, double t) = 0;
};

class AdcStream
{
public:
    void start(const ModuleConfig &cfg, const std::array<SignalSpec, 32> &inputs, double zeroNoise,
               std::uint64_t seed, double t0);
    void stop() { m_active = false; }
    bool active() const { return m_active; }
    // Some channel samples a DAC output.
    bool usesDac() const { return m_usesDac; }

    std::uint64_t wordsAt(double t) const;
    double timeOfWord(std::uint64_t w) const;
    std::uint64_t readPos() const { return m_readPos; }
    bool overflow() const { return m_overflow; }
    void setOverflow() { m_overflow = true; }

    // Generates the next n words into dst and moves the read position.
    void generate(std::uint32_t *dst, unsigned n, DacProbe *probe);

private:
    struct Lch
    {
        unsigned phys = 0;
        unsigned range = 0;
        unsigned avg = 1;
        std::uint32_t tag = 0; // channel and range bits of the word
        double scale = 0.0;    // volts to summed codes
        std::int32_t lo = 0, hi = 0;
        bool counter = false;
        bool zero = false;
        bool diff = false;
        SignalSource pos, neg;
        double noise = 0.0; // rms volts after averaging
        NoiseRng rng;
    };
    void anchor(std::uint64_t frame);
    std::uint32_t sample(Lch &l, std::uint64_t frame, unsigned idx, DacProbe *probe);
    // frames whole frames from frame on into out (no DAC inputs).
    void generateFrames(std::uint64_t frame, unsigned frames, std::uint32_t *out);
    // frames words of logical channel idx (no DAC inputs), from frame on,
    // every m_cnt-th word of out.
    void generateChannel(Lch &l, std::uint64_t frame, unsigned idx, unsigned frames, std::uint32_t *out);

    bool m_active = false;
    bool m_overflow = false;
    bool m_usesDac = false;
    double m_ref = 2e6;
    double m_t0 = 0.0;
    unsigned m_cnt = 1;
    unsigned m_adcDiv = 1;
    std::uint64_t m_frameTicks = 1;
    std::uint64_t m_readPos = 0;
    std::uint64_t m_anchoredFrame = ~0ull;
    std::vector<Lch> m_lch;
};

// Converts count words (whole frames of lchCount words) to volts or codes.
int convertAdcWords(const LChannel *lch, unsigned lchCount, const std::uint32_t *words, unsigned count,
                    double *out, unsigned flags);

} // namespace kestosim
