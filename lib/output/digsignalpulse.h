#pragma once

#include "output/outsignal.h"

namespace Tavrix {

// A digital rectangular wave: 1 for the first pulsePoints() points of every
// period, 0 for the rest. A signal without a period holds its first point.
// Threads: as OutSignal (stepped by one generator at a time).
class DigSignalPulse : public DigSignal
{
public:
    DigSignalPulse(double frequency, double dutyCycle);

    void setRealParams(double realFreq, double genFreq) override;
    void signalGenInit() override { m_pointIdx = 0; }
    unsigned int signalGenNextPoint() override;
    void signalGenNextPoints(unsigned int *words, size_t count, unsigned int bit) override;

    double dutyCycle() const { return m_dutyCycle; }
    quint32 periodPoints() const { return m_periodPoints; }
    quint32 pulsePoints() const { return m_pulsePoints; }

private:
    double m_dutyCycle;
    quint32 m_pointIdx = 0;
    quint32 m_periodPoints = 0;
    quint32 m_pulsePoints = 0;
};

} // namespace Tavrix
