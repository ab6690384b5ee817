#pragma once

#include "output/outsignal.h"

namespace Tavrix {

// A sawtooth: every period runs in equal steps from the initial amplitude
// (first point) to the end amplitude (last point). A period of one point, or a
// signal without a period, stays at the initial amplitude.
// Threads: as OutSignal (stepped by one generator at a time).
class DacSignalRamp : public DacSignal
{
public:
    DacSignalRamp(double ampInit, double ampEnd, double frequency);

    void setRealParams(double realFreq, double genFreq) override;
    void signalGenInit() override { m_pointIdx = 0; }
    double signalGenNextPoint() override;
    void signalGenNextPoints(double *dst, size_t count, size_t stride) override;

    double ampInit() const { return m_ampInit; }
    double ampEnd() const { return m_ampEnd; }
    quint64 periodPoints() const { return m_periodPoints; }

private:
    double m_ampInit;
    double m_ampEnd;
    quint64 m_pointIdx = 0;
    quint64 m_periodPoints = 0;
};

} // namespace Tavrix
