/*
 * Generates a sawtooth from a point index that wraps at the period length; the single-point call
 * goes through the block loop, so both advance the same state. signalGenInit() rewinds the index,
 * which setRealParams() leaves alone.
 */
#include "output/dacsignalramp.h"

namespace Tavrix {

DacSignalRamp::DacSignalRamp(double ampInit, double ampEnd, double frequency)
    : DacSignal(QStringLiteral("DacSignalRamp"), 2, frequency, true), m_ampInit(ampInit), m_ampEnd(ampEnd)
{
}

void DacSignalRamp::setRealParams(double realFreq, double genFreq)
{
    DacSignal::setRealParams(realFreq, genFreq);
    m_periodPoints = periodPointsFor(realFreq, genFreq);
}

double DacSignalRamp::signalGenNextPoint()
{
    double x = 0.0;
    signalGenNextPoints(&x, 1, 1);
    return x;
}

void DacSignalRamp::signalGenNextPoints(double *dst, size_t count, size_t stride)
{
    // Also keeps the divisor below from being zero.
    if (m_periodPoints <= 1) {
        for (size_t j = 0; j < count; ++j)
            dst[j * stride] = m_ampInit;
        m_pointIdx = 0;
        return;
    }
    const double span = m_ampEnd - m_ampInit;
    const double last = static_cast<double>(m_periodPoints - 1);
    // Amplitudes 0 to 3 over 4 points give 0, 1, 2, 3, then 0 again.
    for (size_t j = 0; j < count; ++j) {
        *dst = (static_cast<double>(m_pointIdx) * span) / last + m_ampInit;
        dst += stride;
        if (++m_pointIdx >= m_periodPoints)
            m_pointIdx = 0;
    }
}

} // namespace Tavrix
