#pragma once

#include "core/error.h"

#include <QList>
#include <QSharedPointer>
#include <QVector>

#include <cstddef>

namespace Tavrix {

class OutSignal;
class DacSignal;
class DigSignal;

// Turns the signals of the channels that take part in one generation run into
// output buffer data: DAC values interleaved point by point (value of DAC
// signal i at point j at index j * dacCount + i) and one digital word per
// point (bit digChannels()[i] set when digital signal i is 1). The position
// lives in the signals, so consecutive requests continue every waveform.
//
// Threads: shared by the controller, the selected mode and a stream thread,
// but stepped by only one of them at a time (the stream thread while it runs).
class OutRamSignalGenerator
{
public:
    OutRamSignalGenerator(QList<QSharedPointer<DacSignal>> dacSignals, QList<int> dacChannels,
                          QList<QSharedPointer<DigSignal>> digSignals, QList<int> digChannels);

    // Back to the first point of every signal, DAC signals first.
    void genSignalsInit();
    // Resizes both vectors and fills them with the next count points; a vector
    // stays empty when no signal of its kind takes part. Fails only with
    // OutSigTooManyPoints() when the request does not fit into one vector,
    // leaving the signals where they were.
    Error genNextData(size_t count, QVector<double> &dacData, QVector<unsigned int> &digData);

    const QList<QSharedPointer<DacSignal>> &dacSignals() const { return m_dacSignals; }
    const QList<int> &dacChannels() const { return m_dacChannels; }
    const QList<QSharedPointer<DigSignal>> &digSignals() const { return m_digSignals; }
    const QList<int> &digChannels() const { return m_digChannels; }
    // All DAC signals followed by all digital signals (the same objects).
    const QList<QSharedPointer<OutSignal>> &allSignals() const { return m_allSignals; }

private:
    QList<QSharedPointer<DacSignal>> m_dacSignals;
    QList<int> m_dacChannels;
    QList<QSharedPointer<DigSignal>> m_digSignals;
    QList<int> m_digChannels;
    QList<QSharedPointer<OutSignal>> m_allSignals;
};

} // namespace Tavrix
