#include "output/signalphase.h"

#include <cmath>

namespace Tavrix {

namespace {

// Splits a positive finite double into mantissa * 2^exp with an integer mantissa.
void splitDouble(double v, quint64 *mantissa, int *exp)
{
    int e = 0;
    const double frac = std::frexp(v, &e);
    *mantissa = static_cast<quint64>(std::ldexp(frac, 53));
    *exp = e - 53;
}

} // namespace

void SignalPhase::setRatio(double num, double den)
{
    m_num = 0;
    m_den = 1;
    m_tiny = false;
    m_negative = false;
    m_tinyRatio = 0.0;
    m_step = 0.0;
    if (!(den > 0.0) || !std::isfinite(den) || !std::isfinite(num) || num == 0.0)
        return;

    m_negative = num < 0.0;
    quint64 mNum = 0, mDen = 0;
    int eNum = 0, eDen = 0;
    splitDouble(std::fabs(num), &mNum, &eNum);
    splitDouble(den, &mDen, &eDen);
    const int shift = eNum - eDen;

    if (shift >= 0) {
        // mNum * 2^shift / mDen: reduce the power of two modulo the denominator.
        quint64 pow2 = 1 % mDen;
        for (int i = 0; i < shift; ++i)
            pow2 = (pow2 * 2) % mDen;
        m_den = mDen;
        m_num = (Uint128(mNum % mDen) * pow2) % m_den;
    } else if (-shift <= 73) {
        m_den = Uint128(mDen) << -shift;
        m_num = mNum % m_den;
    } else {
        m_tiny = true;
        m_tinyRatio = std::fabs(num) / den;
    }
    m_step = cyclesAt(1);
}

double SignalPhase::cyclesAt(quint64 idx) const
{
    if (m_tiny) {
        double c = m_tinyRatio * static_cast<double>(idx);
        if (m_negative && c > 0.0)
            c = 1.0 - c;
        return c < 1.0 ? c : 0.0;
    }

    // (m_num * idx) mod m_den by shift-and-add; every partial stays below
    // 2 * m_den < 2^128.
    Uint128 rem = 0;
    for (int bit = 63; bit >= 0; --bit) {
        rem <<= 1;
        if (rem >= m_den)
            rem -= m_den;
        if ((idx >> bit) & 1u) {
            rem += m_num;
            if (rem >= m_den)
                rem -= m_den;
        }
    }
    if (m_negative && rem != 0)
        rem = m_den - rem;
    const double c = static_cast<double>(rem) / static_cast<double>(m_den);
    // Rounding of a remainder just below the denominator may give exactly 1.
    return c < 1.0 ? c : 0.0;
}

} // namespace Tavrix
