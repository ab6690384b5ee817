#pragma once

#include "output/outsignal.h"

namespace Tavrix {

// A rectangular wave: every period starts with pulsePoints() points of the
// pulse amplitude followed by the pause amplitude. A signal without a period
// (no positive real frequency) holds its first point.
// Threads: as OutSignal (stepped by one generator at a time).
class DacSignalPulse : public DacSignal
{
public:
    // dutyCycle is the fraction 0..1 of the period spent at the pulse amplitude.
    DacSignalPulse(double ampPulse, double ampPause, double frequency, double dutyCycle);

    void setRealParams(double realFreq, double genFreq) override;
    void signalGenInit() override { m_pointIdx = 0; }
    double signalGenNextPoint() override;
    void signalGenNextPoints(double *dst, size_t count, size_t stride) override;

    double ampPulse() const { return m_ampPulse; }
    double ampPause() const { return m_ampPause; }
    double dutyCycle() const { return m_dutyCycle; }
    quint64 periodPoints() const { return m_periodPoints; }
    quint64 pulsePoints() const { return m_pulsePoints; }

private:
    double m_ampPulse;
    double m_ampPause;
    double m_dutyCycle;
    quint64 m_pointIdx = 0;
    quint64 m_periodPoints = 0;
    quint64 m_pulsePoints = 0;
};

} // namespace Tavrix
