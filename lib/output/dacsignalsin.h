#pragma once

#include "output/outsignal.h"
#include "output/signalphase.h"

namespace Tavrix {

// amplitude * sin(phase + 2 pi realFreq i / genFreq) + offset for point i
// since signalGenInit(). The angle is derived from the point index exactly
// (SignalPhase), so the waveform stays pure over runs of any length. A signal
// without a positive real frequency holds its first point.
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

    void anchorAt(quint64 idx);

    double m_amplitude;
    double m_offset;
    double m_phase;
    SignalPhase m_cycles;
    quint64 m_pointIdx = 0;
    quint64 m_anchorIdx = 0;
    double m_anchorCycles = 0.0;
};

} // namespace Tavrix
