/*
 * Prepares the phasors that nextClean rotates: setSpec builds one for the sine and one per
 * harmonic, and anchor computes their position and turn per step. New phasors have zero length, so
 * a sine stays silent until anchor has run.
 */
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

void SignalSource::setSpec(const SignalSpec &desc, double noiseScale)
{
    m_spec = desc;
    m_noise = desc.noise * noiseScale;
    m_phasors.clear();
    if (desc.kind != SignalSpec::Sine || desc.amp == 0.0 || desc.freq == 0.0)
        return;
    double phase = desc.phaseDeg * twoPi / 360.0;
    m_phasors.push_back({desc.amp, desc.freq, phase, 0, 0, 1, 0});
    for (const auto &h : desc.harmonics) {
        // Harmonic levels are in decibels relative to the fundamental: -20 gives a tenth of its
        // amplitude.
        double amp = desc.amp * std::pow(10.0, h.second / 20.0);
        m_phasors.push_back({amp, desc.freq * h.first, phase * h.first, 0, 0, 1, 0});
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
