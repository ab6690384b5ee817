#include "output/outsignalfitting.h"

#include "core/stderrors.h"
#include "output/outramsignalgenerator.h"
#include "output/outsignal.h"

#include <QVector>

#include <cmath>
#include <limits>
#include <numeric>

namespace Tavrix {

namespace {

__extension__ typedef __int128 Int128;

constexpr int MaxTerms = 20;
// A term this large makes the next denominator exceed every cycle a 32-bit
// count can hold; larger values (and infinity) are never turned into integers.
constexpr double MaxTerm = 1099511627776.0; // 2^40
constexpr quint64 MaxCycle = std::numeric_limits<quint32>::max();

// Truncation of a non-negative double to a count; saturates instead of
// overflowing, and anything that is not a number >= 0 gives 0.
quint64 toCount(double x)
{
    if (!(x >= 0.0))
        return 0;
    if (!(x < 18446744073709551616.0))
        return std::numeric_limits<quint64>::max();
    return static_cast<quint64>(x);
}

OutSignalFitting::Fraction normalized(Int128 p, Int128 q)
{
    if (q < 0) {
        p = -p;
        q = -q;
    }
    OutSignalFitting::Fraction f;
    f.p = static_cast<qint64>(p);
    f.q = static_cast<quint64>(q);
    return f;
}

} // namespace

OutSignalFitting::Fraction OutSignalFitting::approximate(double u, quint64 maxDenominator,
                                                         quint64 failDenominator, double freqTolerance,
                                                         bool *ok)
{
    *ok = true;
    Fraction chosen; // 0/1 until a convergent is taken
    // Convergents by the forward recurrence, which yields the same numerator and
    // denominator as evaluating the terms from the last one back.
    Int128 p1 = 1, q1 = 0, p2 = 0, q2 = 1;
    double g = u;
    int sign = 1;
    for (int i = 0; i < MaxTerms; ++i) {
        if (g < 0.0) {
            sign = -sign;
            g = -g;
        }
        if (!(g < MaxTerm)) {
            // Only the first term can come from u itself; later ones this large
            // would overshoot any denominator limit.
            if (i > 0 && maxDenominator < (quint64(1) << 39))
                return chosen;
            *ok = false;
            return chosen;
        }
        qint64 a = static_cast<qint64>(std::floor(g));
        if (g - static_cast<double>(a) > 0.5)
            ++a;
        const Int128 term = Int128(sign) * a;
        const Int128 p = term * p1 + p2;
        const Int128 q = term * q1 + q2;
        const Int128 absQ = q < 0 ? -q : q;
        if (absQ > Int128(maxDenominator))
            return chosen;
        if (absQ > Int128(failDenominator) || (p < 0 ? -p : p) > Int128(std::numeric_limits<qint64>::max())) {
            *ok = false;
            return chosen;
        }
        chosen = normalized(p, q);
        const double err = static_cast<double>(chosen.p) / static_cast<double>(chosen.q) / u - 1.0;
        if (std::fabs(err) <= freqTolerance)
            return chosen;
        g = 1.0 / (g - static_cast<double>(a));
        p2 = p1;
        q2 = q1;
        p1 = p;
        q1 = q;
    }
    return chosen;
}

Error OutSignalFitting::fitCycle(const OutRamSignalGenerator *gen, double genFreq, unsigned int maxSize,
                                 size_t *points, double freqTolerance)
{
    const bool genFreqValid = genFreq > 0.0 && std::isfinite(genFreq);
    quint64 f = 1;

    // Pass 1: the cycle length.
    for (const auto &sig : gen->allSignals()) {
        const quint32 minPoints = sig->minPoints();
        if (!(sig->signalFreq() > 0.0)) {
            if (minPoints != 0) {
                const quint64 l = f / std::gcd(f, quint64(minPoints)) * minPoints;
                if ((maxSize != 0 && l > maxSize) || l > MaxCycle)
                    return StdErrors::OutSigTooManyPoints();
                f = l;
            }
            continue;
        }
        if (!genFreqValid)
            return StdErrors::OutSigTooManyPoints();
        double freq = sig->signalFreq();
        if (double(minPoints) * freq > genFreq)
            freq = genFreq / minPoints;
        const double u = freq / (genFreq / double(f));
        const quint64 room = maxSize != 0 ? maxSize / f : std::numeric_limits<quint64>::max();
        bool ok = false;
        const Fraction fr = approximate(u, room, MaxCycle / f, freqTolerance, &ok);
        if (!ok || fr.p <= 0)
            return StdErrors::OutSigTooManyPoints();
        f *= fr.q;
    }

    // Pass 2: the real frequencies in the final cycle. No signal may end with
    // fewer points per period than its minimum (pass 1 gave it room for that):
    // the whole periods it gets are capped at f / minPoints. All are computed
    // before any is set, so a refusal changes nothing.
    QVector<double> realFreqs;
    realFreqs.reserve(gen->allSignals().size());
    for (const auto &sig : gen->allSignals()) {
        const double freq = sig->signalFreq();
        if (!(freq > 0.0)) {
            realFreqs.append(-1.0);
            continue;
        }
        const quint64 maxPeriods = f / qMax<quint32>(sig->minPoints(), 1);
        if (maxPeriods == 0)
            return StdErrors::OutSigTooManyPoints();
        if (sig->strictPoints()) {
            const quint64 n = qMax<quint64>(toCount(genFreq / freq + 0.5), sig->minPoints());
            quint64 k = n == 0 ? 0 : toCount(double(f) / double(n) + 0.5);
            k = qBound<quint64>(1, k, maxPeriods);
            const quint64 period = f / k;
            realFreqs.append(genFreq / double(period));
        } else {
            const quint64 k = qBound<quint64>(1, toCount(freq * double(f) / genFreq + 0.5), maxPeriods);
            realFreqs.append(double(k) * genFreq / double(f));
        }
    }
    for (int i = 0; i < realFreqs.size(); ++i)
        gen->allSignals().at(i)->setRealParams(realFreqs.at(i), genFreq);
    *points = static_cast<size_t>(f);
    return Success();
}

void OutSignalFitting::fitStream(const OutRamSignalGenerator *gen, double genFreq)
{
    for (const auto &sig : gen->allSignals()) {
        const double freq = sig->signalFreq();
        if (!(freq > 0.0))
            continue;
        if (sig->strictPoints()) {
            quint64 n = toCount(genFreq / freq + 0.5);
            if (n < sig->minPoints())
                n = sig->minPoints();
            if (n == 0)
                n = 1;
            sig->setRealParams(genFreq / double(n), genFreq);
        } else {
            sig->setRealParams(freq, genFreq);
        }
    }
}

} // namespace Tavrix
