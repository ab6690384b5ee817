/*
 * Holds the parameters common to all signals, the rounding from frequencies to point counts, and
 * block generation built on the single-point virtual. A subclass can override the block versions
 * for speed but must leave the same values and position.
 */
#include "output/outsignal.h"

#include <cmath>
#include <limits>

namespace Tavrix {

OutSignal::OutSignal(const QString &typeName, quint32 minPoints, double signalFreq, bool strictPoints)
    : m_minPoints(minPoints), m_signalFreq(signalFreq), m_strictPoints(strictPoints), m_typeName(typeName)
{
}

void OutSignal::setRealParams(double realFreq, double genFreq)
{
    m_realFreq = realFreq;
    m_genFreq = genFreq;
}

quint64 OutSignal::periodPointsFor(double realFreq, double genFreq)
{
    // The negated comparisons also catch NaN, and -1 as the mark for no frequency ends here too.
    if (!(realFreq > 0.0) || !(genFreq > 0.0) || !std::isfinite(genFreq))
        return 0;
    // Adding 0.5 before truncation rounds to nearest: 1000 / 300 + 0.5 = 3.83 gives 3 points.
    const double points = genFreq / realFreq + 0.5;
    // 2^64 as a double: anything at or above it does not fit.
    if (!(points < 18446744073709551616.0))
        return std::numeric_limits<quint64>::max();
    return static_cast<quint64>(points);
}

quint64 OutSignal::fractionPoints(quint64 periodPoints, double fraction)
{
    const double points = static_cast<double>(periodPoints) * fraction + 0.5;
    // Negative and NaN products end here and oversized ones at the next test, so the final cast
    // sees only values in range. Example: 4 points at 0.1 give 0.9, hence 0.
    if (!(points >= 1.0))
        return 0;
    if (points >= static_cast<double>(periodPoints))
        return periodPoints;
    return static_cast<quint64>(points);
}

void DacSignal::signalGenNextPoints(double *dst, size_t count, size_t stride)
{
    for (size_t j = 0; j < count; ++j)
        dst[j * stride] = signalGenNextPoint();
}

void DigSignal::signalGenNextPoints(unsigned int *words, size_t count, unsigned int bit)
{
    for (size_t j = 0; j < count; ++j) {
        // The signal is stepped even when bit is 0, which keeps its position in line with the
        // others.
        if (signalGenNextPoint() != 0)
            words[j] |= bit;
    }
}

} // namespace Tavrix
