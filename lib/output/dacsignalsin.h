#pragma once

#include "output/outsignal.h"
#include "output/signalphase.h"

namespace Tavrix {

// amplitude * sin(phase + 2 pi realFreq i / genFreq) + offset for point i
// since signalGenInit(). The angle is derived from the point index exactly
// (SignalPhase), so the waveform stays pure over runs of any length. A signal
// without a positive real frequency holds its first point. Between exact
// evaluations every RotationSpan points the sine is stepped by a rotation,
// which is much cheaper than a sine per point; its rounding stays below
// 1e-13 of the amplitude, and the values do not depend on how the points are
// requested.
// Threads: as OutSignal (stepped by one generator at a time).
class DacSignalSin : public DacSignal
{
public:
    DacSignalSin(double amplitude, double offset, double frequency, double phase, bool strictPoints);

    void setRealParams(double realFreq, double genFreq) override;
    void signalGenInit() override;
    double signalGenNextPoint() override;
    void signalGenNextPoints(double *dst, size_t count, size_t stride) override;

    // Continues generation at point pointIdx as if that many points had been taken.
    void signalGenSeek(quint64 pointIdx);
    // Index of the next point since signalGenInit().
    quint64 pointIdx() const { return m_pointIdx; }

    double amplitude() const { return m_amplitude; }
    double offset() const { return m_offset; }
    double phase() const { return m_phase; }

private:
    // The exact phase is recomputed every AnchorSpan points; in between it
    // advances by whole-point steps whose rounding cannot add up.
    static constexpr quint64 AnchorSpan = 4096;
    static constexpr quint64 RotationSpan = 256;

    void anchorAt(quint64 idx);

    double m_amplitude;
    double m_offset;
    double m_phase;
    SignalPhase m_cycles;
    quint64 m_pointIdx = 0;
    quint64 m_anchorIdx = 0;
    double m_anchorCycles = 0.0;
    // Rotation by one point, and the sine and cosine of the next point's angle.
    double m_stepSin = 0.0;
    double m_stepCos = 1.0;
    double m_sin = 0.0;
    double m_cos = 1.0;
    bool m_rotationValid = false;
};

} // namespace Tavrix
