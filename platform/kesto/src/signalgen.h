#pragma once
// Input signal sources of the ADC channels: sine with harmonics, DC, white noise.
// Each source is stepped at the frame rate of its logical channel; phasors are rotated
// per step and re-anchored from the exact phase now and then, so long runs keep an exact
// frequency while one step costs a few multiplications. Used by the receiving thread
// of one module only.

#include "worldspec.h"

#include <cstdint>
#include <vector>

namespace kestosim {

class NoiseRng
{
public:
    explicit NoiseRng(std::uint64_t seed = 1) { reseed(seed); }
    void reseed(std::uint64_t seed) { m_state = seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull; }
    std::uint64_t state() const { return m_state; }
    void setState(std::uint64_t state) { m_state = state; }
    std::uint64_t next()
    {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        return m_state * 0x2545F4914F6CDD1Dull;
    }
    // Approximately normal, unit variance (sum of four uniform 16-bit values).
    double gaussian()
    {
        std::uint64_t x = next();
        double sum = double((x & 0xffff) + ((x >> 16) & 0xffff) + ((x >> 32) & 0xffff) + (x >> 48));
        return (sum - 131070.0) * (1.0 / 37837.23);
    }

private:
    std::uint64_t m_state = 1;
};

class SignalSource
{
public:
    void setSpec(const SignalSpec &desc, double noiseScale);
    const SignalSpec &desc() const { return m_spec; }
    bool isDac() const { return m_spec.kind == SignalSpec::Dac; }
    bool isCounter() const { return m_spec.kind == SignalSpec::Counter; }
    // Positions the source at time t (seconds) with steps of dt seconds.
    void anchor(double t, double dt);
    // Deterministic part at the current step, then one step further.
    double nextClean()
    {
        double v = m_spec.offset;
        for (Phasor &p : m_phasors) {
            v += p.amp * p.s;
            double s = p.s * p.cd + p.c * p.sd;
            p.c = p.c * p.cd - p.s * p.sd;
            p.s = s;
        }
        return v;
    }
    double noiseRms() const { return m_noise; }
    // A source of one sine at most (no harmonics; DC and noise have none) can be
    // stepped outside: its offset, amplitude, phasor and turn per step, and the
    // phasor handed back. Without a sine the amplitude is 0 and the phasor stays.
    bool isSingleSine() const { return m_phasors.size() <= 1; }
    void singleSine(double *offset, double *amp, double *c, double *s, double *cd, double *sd) const
    {
        static const Phasor none{0.0, 0.0, 0.0, 1.0, 0.0, 1.0, 0.0};
        const Phasor &p = m_phasors.empty() ? none : m_phasors[0];
        *offset = m_spec.offset;
        *amp = p.amp;
        *c = p.c;
        *s = p.s;
        *cd = p.cd;
        *sd = p.sd;
    }
    void setSingleSinePhasor(double c, double s)
    {
        if (m_phasors.empty())
            return;
        m_phasors[0].c = c;
        m_phasors[0].s = s;
    }

private:
    struct Phasor
    {
        double amp, freq, phase; // phase in radians at t = 0
        double c, s, cd, sd;
    };
    SignalSpec m_spec;
    std::vector<Phasor> m_phasors;
    double m_noise = 0.0;
};

} // namespace kestosim
