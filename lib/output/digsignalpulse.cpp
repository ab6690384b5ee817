/*
 * Turns frequency and duty cycle into two point counts, then plays them back with a position that
 * wraps at the end of the period. setRealParams() must run before stepping, since both counts
 * start at 0. The single-point and block versions share the position, so calls to them can be
 * mixed.
 */
#include "output/digsignalpulse.h"

namespace Tavrix {

DigSignalPulse::DigSignalPulse(double frequency, double dutyCycle)
    : DigSignal(QStringLiteral("DigSignalPulse"), 2, frequency, true), m_dutyCycle(dutyCycle)
{
}

void DigSignalPulse::setRealParams(double realFreq, double genFreq)
{
    DigSignal::setRealParams(realFreq, genFreq);
    // A period too long for 32 bits saturates rather than wrapping to a short one.
    const quint64 period = qMin<quint64>(periodPointsFor(realFreq, genFreq), 0xFFFFFFFFu);
    m_periodPoints = static_cast<quint32>(period);
    // With 1000 Hz points and a 100 Hz signal the period is 10; a duty cycle of 0.25 gives 2.5 +
    // 0.5, so 3 points high and 7 low.
    m_pulsePoints =
        static_cast<quint32>(period != 0 ? fractionPoints(period, m_dutyCycle) : noPeriodPulse(m_dutyCycle));
}

unsigned int DigSignalPulse::signalGenNextPoint()
{
    const unsigned int x = m_pointIdx < m_pulsePoints ? 1u : 0u;
    // With a period of 0 this resets at once, so the first point repeats forever.
    if (++m_pointIdx >= m_periodPoints)
        m_pointIdx = 0;
    return x;
}

void DigSignalPulse::signalGenNextPoints(unsigned int *words, size_t count, unsigned int bit)
{
    // A period of 0 must not reach the loop below: a low run would have length 0 and count would
    // never fall.
    if (m_periodPoints <= 1) {
        if (m_pointIdx < m_pulsePoints) {
            for (size_t j = 0; j < count; ++j)
                words[j] |= bit;
        }
        m_pointIdx = 0;
        return;
    }
    // Only the high runs touch the words; low runs are skipped.
    while (count > 0) {
        // Example: period 10, pulse 3, position 8, count 5 gives a low run of 2, a wrap to 0, then
        // a high run of 3 that marks words[2] to words[4].
        const bool high = m_pointIdx < m_pulsePoints;
        const quint32 runEnd = high ? m_pulsePoints : m_periodPoints;
        const size_t n = static_cast<size_t>(qMin<quint64>(runEnd - m_pointIdx, count));
        if (high) {
            for (size_t j = 0; j < n; ++j)
                words[j] |= bit;
        }
        words += n;
        m_pointIdx += static_cast<quint32>(n);
        if (m_pointIdx >= m_periodPoints)
            m_pointIdx = 0;
        count -= n;
    }
}

} // namespace Tavrix
