#include "signalgen.h"

#include <cmath>

namespace kestosim {

namespace {

const double twoPi = 6.283185307179586476925;

// sin/cos of 2*pi*(freq*t) + phase without losing the fraction for large freq*t.
void exactPhase(double freq, double t, double phase, double *c, double *s)
{
    double cycles = freq * t;
    double frac = cycles - std::floor(cycles);
    double a = twoPi * frac + phase;
    *c = std::cos(a);
    *s = std::sin(a);
}

} // namespace

void SignalSource::setSpec(const SignalSpec &spec, double noiseScale)
{
    m_spec = spec;
    m_noise = spec.noise * noiseScale;
    m_phasors.clear();
    if (spec.kind != SignalSpec::Sine || spec.amp == 0.0 || spec.freq == 0.0)
        return;
    double phase = spec.phaseDeg * twoPi / 360.0;
    m_phasors.push_back({spec.amp, spec.freq, phase, 0, 0, 1, 0});
    for (const auto &h : spec.harmonics) {
        double amp = spec.amp * std::pow(10.0, h.second / 20.0);
        m_phasors.push_back({amp, spec.freq * h.first, phase * h.first, 0, 0, 1, 0});
    }
}

void SignalSource::anchor(double t, double dt)
{
    for (Phasor &p : m_phasors) {
        exactPhase(p.freq, t, p.phase, &p.c, &p.s);
        exactPhase(p.freq, dt, 0.0, &p.cd, &p.sd);
    }
}

} // namespace kestosim
