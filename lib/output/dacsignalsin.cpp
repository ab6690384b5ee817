/*
 * Generates sine points in three tiers: a phase from SignalPhase at an anchor, a sine and cosine
 * evaluated from it at each 256-point boundary, and a cheap rotation in between. Seek, init and
 * new frequencies all go through anchorAt(), which makes the next point start from a fresh
 * evaluation.
 */
#include "output/dacsignalsin.h"

#include <cmath>

namespace Tavrix {

namespace {

constexpr double TwoPi = 6.283185307179586476925286766559;

} // namespace

DacSignalSin::DacSignalSin(double amplitude, double offset, double frequency, double phase, bool strictPoints)
    : DacSignal(QStringLiteral("DacSignalSin"), 2, frequency, strictPoints), m_amplitude(amplitude),
      m_offset(offset), m_phase(phase)
{
}

void DacSignalSin::setRealParams(double realFreq, double genFreq)
{
    DacSignal::setRealParams(realFreq, genFreq);
    // A negative real frequency marks a signal without frequency.
    m_cycles.setRatio(realFreq > 0.0 ? realFreq : 0.0, genFreq);
    m_stepSin = std::sin(TwoPi * m_cycles.cyclesPerPoint());
    m_stepCos = std::cos(TwoPi * m_cycles.cyclesPerPoint());
    // The stored sine and cosine belong to the old step, so the phase is taken anew at the current
    // index.
    anchorAt(m_pointIdx);
}

void DacSignalSin::signalGenInit()
{
    signalGenSeek(0);
}

void DacSignalSin::signalGenSeek(quint64 pointIdx)
{
    m_pointIdx = pointIdx;
    anchorAt(pointIdx);
}

void DacSignalSin::anchorAt(quint64 idx)
{
    m_anchorIdx = idx;
    m_anchorCycles = m_cycles.cyclesAt(idx);
    m_rotationValid = false;
}

double DacSignalSin::signalGenNextPoint()
{
    double v = 0.0;
    signalGenNextPoints(&v, 1, 1);
    return v;
}

void DacSignalSin::signalGenNextPoints(double *dst, size_t count, size_t stride)
{
    const double step = m_cycles.cyclesPerPoint();
    while (count > 0) {
        quint64 k = m_pointIdx - m_anchorIdx;
        // Point 4096 after an anchor becomes the next anchor, with k back at 0.
        if (k >= AnchorSpan) {
            anchorAt(m_pointIdx);
            k = 0;
        }
        if (k % RotationSpan == 0 || !m_rotationValid) {
            // Below AnchorSpan + 1, so truncation keeps the fractional part exact.
            double c = m_anchorCycles + static_cast<double>(k) * step;
            c -= static_cast<double>(static_cast<qint64>(c));
            const double angle = m_phase + TwoPi * c;
            m_sin = std::sin(angle);
            m_cos = std::cos(angle);
            m_rotationValid = true;
        }
        // At k = 250 with 20 points wanted, this pass makes 6 and the next 14, so evaluations stay
        // at the same indices however the calls are split.
        const size_t n = static_cast<size_t>(qMin<quint64>(RotationSpan - k % RotationSpan, count));
        double sn = m_sin;
        double cs = m_cos;
        for (size_t j = 0; j < n; ++j) {
            *dst = m_amplitude * sn + m_offset;
            dst += stride;
            // Angle addition formulas; next is kept aside because the cosine line still needs the
            // old sine.
            const double next = sn * m_stepCos + cs * m_stepSin;
            cs = cs * m_stepCos - sn * m_stepSin;
            sn = next;
        }
        m_sin = sn;
        m_cos = cs;
        m_pointIdx += n;
        count -= n;
    }
}

} // namespace Tavrix
