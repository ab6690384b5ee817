/*
 * Generates a rectangular wave by counting points within a period. setRealParams() turns the
 * frequencies into period and pulse lengths but keeps the index, so signalGenInit() belongs
 * between it and the first point. Single and block generation share the index and can be mixed.
 */
#include "output/dacsignalpulse.h"

namespace Tavrix {

DacSignalPulse::DacSignalPulse(double ampPulse, double ampPause, double frequency, double dutyCycle)
    : DacSignal(QStringLiteral("DacSignalPulse"), 2, frequency, true), m_ampPulse(ampPulse),
      m_ampPause(ampPause), m_dutyCycle(dutyCycle)
{
}

void DacSignalPulse::setRealParams(double realFreq, double genFreq)
{
    DacSignal::setRealParams(realFreq, genFreq);
    m_periodPoints = periodPointsFor(realFreq, genFreq);
    // Without a period, noPeriodPulse() decides which level is held.
    m_pulsePoints =
        m_periodPoints != 0 ? fractionPoints(m_periodPoints, m_dutyCycle) : noPeriodPulse(m_dutyCycle);
}

double DacSignalPulse::signalGenNextPoint()
{
    const double x = m_pointIdx < m_pulsePoints ? m_ampPulse : m_ampPause;
    if (++m_pointIdx >= m_periodPoints)
        m_pointIdx = 0;
    return x;
}

void DacSignalPulse::signalGenNextPoints(double *dst, size_t count, size_t stride)
{
    if (m_periodPoints <= 1) {
        const double x = m_pointIdx < m_pulsePoints ? m_ampPulse : m_ampPause;
        for (size_t j = 0; j < count; ++j)
            dst[j * stride] = x;
        m_pointIdx = 0;
        return;
    }
    // Runs of equal points: the pulse part up to pulsePoints, the pause up to periodPoints.
    while (count > 0) {
        const bool pulse = m_pointIdx < m_pulsePoints;
        const quint64 runEnd = pulse ? m_pulsePoints : m_periodPoints;
        // With a period of 10, a pulse of 3, index 2 and count 5, the first run writes 1 pulse
        // point and the second 4 pause points, leaving index 7.
        const size_t n = static_cast<size_t>(qMin<quint64>(runEnd - m_pointIdx, count));
        const double x = pulse ? m_ampPulse : m_ampPause;
        for (size_t j = 0; j < n; ++j) {
            *dst = x;
            dst += stride;
        }
        m_pointIdx += n;
        if (m_pointIdx >= m_periodPoints)
            m_pointIdx = 0;
        count -= n;
    }
}

} // namespace Tavrix
