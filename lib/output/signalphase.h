#pragma once

#include <QtGlobal>

namespace Tavrix {

// The fractional part of num * i / den for a point index i, computed exactly
// from the two doubles, so a phase derived from it does not drift however long
// generation runs (a running angle sum loses a little precision with every
// point). Plain value type; not locked.
class SignalPhase
{
public:
    // A ratio that is zero, not a number or has a denominator that is not a
    // positive finite number gives a phase that stays at 0.
    void setRatio(double num, double den);

    // frac(num * idx / den), in [0, 1).
    double cyclesAt(quint64 idx) const;
    // frac(num / den): the phase advance of one point, in [0, 1).
    double cyclesPerPoint() const { return m_step; }

private:
    __extension__ typedef unsigned __int128 Uint128;

    // Exact form: num / den == m_num / m_den modulo 1, with m_num < m_den < 2^127.
    Uint128 m_num = 0;
    Uint128 m_den = 1;
    // Ratios below 2^-72 have a denominator too large for the exact form; their
    // products with any 64-bit index stay below 1 and are taken in double precision.
    bool m_tiny = false;
    bool m_negative = false;
    double m_tinyRatio = 0.0;
    double m_step = 0.0;
};

} // namespace Tavrix
