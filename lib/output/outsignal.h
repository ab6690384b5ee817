#pragma once

#include <QString>
#include <QtGlobal>

#include <cstddef>

namespace Tavrix {

// A waveform of one output channel. It carries its parameters (fixed after
// construction) and a small generation state; once setRealParams() has told it
// the frequency to generate and the point rate, it hands out its waveform one
// point at a time.
//
// Threads: not locked. Parameters are read-only; the generation state is
// touched only by the one generator that steps the signal (the GUI thread or
// the output stream thread).
class OutSignal
{
public:
    virtual ~OutSignal() = default;

    // Stores the generated frequency (Hz, -1 for a signal without frequency)
    // and the point rate per channel (Hz); some types derive point counts here.
    virtual void setRealParams(double realFreq, double genFreq);
    // Puts the generation state back to the first point.
    virtual void signalGenInit() = 0;

    double realFreq() const { return m_realFreq; }
    double genFreq() const { return m_genFreq; }
    quint32 minPoints() const { return m_minPoints; }
    double signalFreq() const { return m_signalFreq; }
    bool strictPoints() const { return m_strictPoints; }
    QString typeName() const { return m_typeName; }

protected:
    OutSignal(const QString &typeName, quint32 minPoints, double signalFreq, bool strictPoints);

    // Points of one period, genFreq / realFreq rounded to the nearest integer.
    // 0 when the signal has no period (frequency or rate not positive or not a
    // number); saturates instead of overflowing for absurdly low frequencies.
    static quint64 periodPointsFor(double realFreq, double genFreq);
    // periodPoints * fraction rounded to the nearest integer, kept within 0..periodPoints.
    static quint64 fractionPoints(quint64 periodPoints, double fraction);
    // Pulse points of a signal without a period: like an endless period, it
    // starts with the pulse unless the duty cycle is 0 (1 or 0 points).
    static quint64 noPeriodPulse(double dutyCycle) { return dutyCycle > 0.0 ? 1 : 0; }

private:
    double m_realFreq = 0.0;
    double m_genFreq = 0.0;
    quint32 m_minPoints;
    double m_signalFreq;
    bool m_strictPoints;
    QString m_typeName;
};

// An analog signal: points in the unit of the DAC channel (volts unless the
// device says otherwise).
class DacSignal : public OutSignal
{
public:
    virtual double signalGenNextPoint() = 0;
    // The next count points written to dst[0], dst[stride], ...; the same
    // values as count calls of signalGenNextPoint(), in a tight loop.
    virtual void signalGenNextPoints(double *dst, size_t count, size_t stride);

protected:
    using OutSignal::OutSignal;
};

// A digital line: points are 0 (low) or 1 (high).
class DigSignal : public OutSignal
{
public:
    virtual unsigned int signalGenNextPoint() = 0;
    // Steps the signal count times and sets bit in words[j] for every point j
    // that is 1; other bits are left as they are.
    virtual void signalGenNextPoints(unsigned int *words, size_t count, unsigned int bit);

protected:
    using OutSignal::OutSignal;
};

} // namespace Tavrix
