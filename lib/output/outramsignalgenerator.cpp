/*
 * Fills caller-owned buffers with the next stretch of all signals by letting each signal write its
 * own part: a column of the DAC data or a bit of the digital words. The size is checked before any
 * signal is stepped, so a refused request loses no points. Columns follow the position in the
 * signal list, not the DAC channel number, while bits follow the digital channel number.
 */
#include "output/outramsignalgenerator.h"

#include "core/stderrors.h"
#include "output/outsignal.h"

#include <limits>

namespace Tavrix {

OutRamSignalGenerator::OutRamSignalGenerator(QList<QSharedPointer<DacSignal>> dacSignals,
                                             QList<int> dacChannels,
                                             QList<QSharedPointer<DigSignal>> digSignals,
                                             QList<int> digChannels)
    : m_dacSignals(std::move(dacSignals)), m_dacChannels(std::move(dacChannels)),
      m_digSignals(std::move(digSignals)), m_digChannels(std::move(digChannels))
{
    // Reads the members, because the parameters have been moved from. The pointers are shared, so
    // parameters set through allSignals() reach the signals stepped in genNextData().
    for (const auto &s : m_dacSignals)
        m_allSignals.append(s);
    for (const auto &s : m_digSignals)
        m_allSignals.append(s);
}

void OutRamSignalGenerator::genSignalsInit()
{
    for (const auto &s : m_dacSignals)
        s->signalGenInit();
    for (const auto &s : m_digSignals)
        s->signalGenInit();
}

Error OutRamSignalGenerator::genNextData(size_t count, QVector<double> &dacData,
                                         QVector<unsigned int> &digData)
{
    const size_t dacCnt = static_cast<size_t>(m_dacSignals.size());
    const bool hasDig = !m_digSignals.isEmpty();
    // QVector counts in int and allocates at most about 2 GiB.
    const size_t maxBytes = static_cast<size_t>(std::numeric_limits<int>::max()) - 64;
    // Dividing the limit instead of multiplying count keeps the test itself from overflowing. With
    // two DAC signals and 8-byte doubles the largest accepted count is 134217723.
    if ((dacCnt > 0 && count > maxBytes / sizeof(double) / dacCnt) ||
        (hasDig && count > maxBytes / sizeof(unsigned int)))
        return StdErrors::OutSigTooManyPoints();

    dacData.resize(static_cast<int>(count * dacCnt));
    double *dac = dacData.data();
    // Signal i starts at index i and advances by dacCnt: with two signals, the second fills
    // indexes 1, 3, 5 and so on.
    for (size_t i = 0; i < dacCnt; ++i)
        m_dacSignals.at(static_cast<int>(i))->signalGenNextPoints(dac + i, count, dacCnt);

    digData.resize(hasDig ? static_cast<int>(count) : 0);
    // The signals only OR their bits in, so bits left from the previous block in a reused vector
    // must be cleared first.
    digData.fill(0u);
    unsigned int *dig = digData.data();
    for (int i = 0; i < m_digSignals.size(); ++i) {
        // A signal without a matching channel entry gets -1 and so is treated like a line outside
        // the word.
        const int line = i < m_digChannels.size() ? m_digChannels.at(i) : -1;
        // A line number outside the word still steps its signal but sets no bit.
        const unsigned int bit = line >= 0 && line < 32 ? 1u << line : 0u;
        m_digSignals.at(i)->signalGenNextPoints(dig, count, bit);
    }
    return Success();
}

} // namespace Tavrix
