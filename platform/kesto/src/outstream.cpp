/*
 * Plays output words as a function of time. Nothing runs by itself: drainTo() works out how many
 * points fell due since the last call and applies them, with m_played as the position reached.
 * Words come from a ring FIFO filled by put(), or from a cycle buffer that is loaded, set up and
 * then repeated. start() sets the time origin and rate for all due times. An optional history of
 * DAC levels lets dacAt() answer for moments already played. There is no locking here, so the
 * caller must serialise the calls.
 */
#include "outstream.h"

#include "kestoapi.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace kestosim {

namespace {

// 1048576 points, about one second at 1 MHz.
const std::uint64_t historyPoints = 1u << 20;

double dacVolts(std::uint32_t code)
{
    // The cast to 16 bits restores the sign: 0xffff is code -1.
    return double(std::int16_t(code & 0xffff)) * KESTO_DAC_MAX_VOLT / KESTO_DAC_CODE_MAX;
}

std::int32_t dacCode(double volts)
{
    return std::int32_t(std::nearbyint(volts / KESTO_DAC_MAX_VOLT * KESTO_DAC_CODE_MAX));
}

} // namespace

void OutStream::setLimits(std::uint64_t fifoWords, std::uint64_t cycleWords)
{
    m_fifoCap = fifoWords;
    m_cycleMax = cycleWords;
}

unsigned OutStream::streamCount(unsigned mask)
{
    return ((mask & KESTO_STREAM_DAC1) ? 1 : 0) + ((mask & KESTO_STREAM_DAC2) ? 1 : 0) +
           ((mask & KESTO_STREAM_DOUT) ? 1 : 0);
}

void OutStream::start(double t0, double rate, unsigned mask)
{
    m_running = true;
    m_t0 = t0;
    m_rate = rate;
    m_words = streamCount(mask);
    m_played = 0;
    // Words put before the start are kept and played first; with an empty FIFO, underflow is not
    // counted until the first put().
    m_primed = m_fifoSize > 0;
    m_underflow = false;
    // Levels before the first point, which dacAt() returns when no point was due yet.
    m_startDac[0] = m_dac[0];
    m_startDac[1] = m_dac[1];
    if (m_cyclePending) {
        m_cyclePending = false;
        m_cycleActive = true;
        m_cycleStart = 0;
    }
}

void OutStream::stop()
{
    m_running = false;
    m_cycleActive = false;
    m_cyclePending = false;
    m_loading = false;
    m_head = 0;
    m_fifoSize = 0;
    m_primed = false;
    setHistory(false);
    // Swapping with an empty vector gives the memory back, which clear() would not do. The DAC and
    // digital levels are kept.
    std::vector<std::uint32_t>().swap(m_cycle);
    std::vector<std::uint32_t>().swap(m_cycleNext);
}

void OutStream::applyWord(std::uint32_t w)
{
    // The top two bits choose the target: 0 and 1 the DACs, 2 the digital lines; 3 is ignored.
    switch (w >> 30) {
    case 0:
    case 1:
        m_dac[w >> 30] = dacVolts(w);
        break;
    case 2:
        m_dig = w & 0xffff;
        break;
    default:
        break;
    }
}

void OutStream::applyPoint(const std::uint32_t *words, unsigned w)
{
    for (unsigned i = 0; i < w; ++i)
        applyWord(words[i]);
}

// At a rate of 1000, 3 ms after the start gives 3, that is points 0 to 2. The small addend absorbs
// rounding just below a whole number. Callers exclude times before m_t0, as a negative value has
// no unsigned form.
std::uint64_t OutStream::dueAt(double t) const
{
    // Point k plays from (k + 1) / rate on; a sample at that very tick already sees it.
    return std::uint64_t(std::floor((t - m_t0) * m_rate + 1e-7));
}

std::uint64_t OutStream::packed() const
{
    return (std::uint64_t(std::uint16_t(dacCode(m_dac[0]))) << 16) | std::uint16_t(dacCode(m_dac[1]));
}

void OutStream::record(std::uint64_t point)
{
    m_history[point % historyPoints] = packed();
}

void OutStream::setHistory(bool on)
{
    m_historyOn = on;
    if (on && m_history.size() != historyPoints)
        m_history.assign(historyPoints, 0);
    else if (!on)
        std::vector<std::uint64_t>().swap(m_history);
}

// A time beyond the played position moves the output forward, while an earlier one is answered
// from the history. With the history off, the latest level is returned.
double OutStream::dacAt(int ch, double t)
{
    if (!m_running || t < m_t0)
        return m_dac[ch];
    const std::uint64_t due = dueAt(t);
    if (due >= m_played || !m_historyOn) {
        drainTo(t);
        return m_dac[ch];
    }
    if (due == 0)
        return m_startDac[ch];
    // The ring holds the last historyPoints entries; anything older gets the oldest one left.
    const std::uint64_t oldest = m_played > historyPoints ? m_played - historyPoints : 0;
    const std::uint64_t p = std::max(due - 1, oldest);
    const std::uint64_t h = m_history[p % historyPoints];
    return dacVolts(std::uint32_t(ch == 0 ? h >> 16 : h));
}

void OutStream::drainTo(double t)
{
    if (!m_running || t < m_t0)
        return;
    const std::uint64_t due = dueAt(t);
    if (due <= m_played)
        return;
    const std::uint64_t k = due - m_played;
    if (m_cycleActive) {
        const std::uint64_t points = m_cycle.size() / m_cycleWords;
        // Without history only the last due point matters, so the ones before it are skipped. With
        // history, no more points than the ring can hold are replayed.
        std::uint64_t first =
            m_historyOn ? std::max(m_played, due > historyPoints ? due - historyPoints : 0) : due - 1;
        for (std::uint64_t p = first; p < due; ++p) {
            applyPoint(&m_cycle[((p - m_cycleStart) % points) * m_cycleWords], m_cycleWords);
            if (m_historyOn)
                record(p);
        }
    } else if (m_words > 0) {
        // Only whole points leave the FIFO: 7 words at 2 per point give 3 points.
        const std::uint64_t take = std::min<std::uint64_t>(k, m_fifoSize / m_words);
        if (m_historyOn) {
            // Every due point needs a history entry; once the FIFO is empty the last level is
            // repeated.
            for (std::uint64_t i = 0; i < k; ++i) {
                if (i < take) {
                    for (unsigned w = 0; w < m_words; ++w)
                        applyWord(m_fifo[(m_head + i * m_words + w) % m_fifoCap]);
                }
                record(m_played + i);
            }
        } else if (take > 0) {
            const std::uint64_t last = (m_head + (take - 1) * m_words) % m_fifoCap;
            for (unsigned i = 0; i < m_words; ++i)
                applyWord(m_fifo[(last + i) % m_fifoCap]);
        }
        if (take > 0) {
            m_head = (m_head + take * m_words) % m_fifoCap;
            m_fifoSize -= take * m_words;
        }
        // Running dry is an underflow only if data had been supplied.
        if (take < k && m_primed)
            m_underflow = true;
    }
    m_played = due;
}

unsigned OutStream::put(const std::uint32_t *words, unsigned n)
{
    std::uint64_t room = fifoFree();
    unsigned count = unsigned(std::min<std::uint64_t>(room, n));
    if (count == 0)
        return 0;
    if (m_fifo.size() != m_fifoCap)
        m_fifo.assign(m_fifoCap, 0);
    std::uint64_t tail = (m_head + m_fifoSize) % m_fifoCap;
    // Splits the copy at the end of the ring: with capacity 10, tail 8 and 5 words, 2 go to the
    // end and 3 to the beginning.
    std::uint64_t first = std::min<std::uint64_t>(count, m_fifoCap - tail);
    std::copy(words, words + first, m_fifo.begin() + std::ptrdiff_t(tail));
    std::copy(words + first, words + count, m_fifo.begin());
    m_fifoSize += count;
    m_primed = true;
    return count;
}

double OutStream::timeWhenFree(std::uint64_t words) const
{
    std::uint64_t room = fifoFree();
    if (words <= room || m_words == 0)
        return m_t0 + double(m_played) / m_rate;
    // Rounded up to whole points: 5 missing words at 2 per point take 3 points. The extra half
    // point puts the returned time clearly past the last of them.
    std::uint64_t points = (words - room + m_words - 1) / m_words;
    return m_t0 + (double(m_played + points) + 0.5) / m_rate;
}

bool OutStream::takeUnderflow()
{
    bool u = m_underflow;
    m_underflow = false;
    return u;
}

int OutStream::cycleLoadStart(std::uint64_t size, unsigned mask)
{
    unsigned w = streamCount(mask);
    if (w == 0)
        return KESTO_ERR_STREAM_NOT_ENABLED;
    if (size == 0)
        return KESTO_ERR_INVALID_PARAMETER;
    // The cycle has to consist of whole points, or its streams would shift at each repeat.
    if (size > m_cycleMax || size % w != 0)
        return KESTO_ERR_CYCLE_SIZE;
    try {
        std::vector<std::uint32_t> next;
        // Reserving before any member changes means that a lack of memory leaves the earlier state
        // intact.
        next.reserve(size);
        m_cycleNext.swap(next);
    } catch (const std::bad_alloc &) {
        return KESTO_ERR_MEMORY;
    }
    m_cycleSize = size;
    m_cycleWords = w;
    m_loading = true;
    return KESTO_ERR_OK;
}

unsigned OutStream::cyclePut(const std::uint32_t *words, unsigned n)
{
    std::uint64_t room = m_cycleSize - m_cycleNext.size();
    unsigned count = unsigned(std::min<std::uint64_t>(room, n));
    m_cycleNext.insert(m_cycleNext.end(), words, words + count);
    return count;
}

int OutStream::cycleSetup(unsigned flags)
{
    // A cycle can be set up only when exactly the announced number of words has been loaded.
    if (!m_loading || m_cycleNext.size() != m_cycleSize)
        return KESTO_ERR_CYCLE_STATE;
    m_loading = false;
    m_cycle.swap(m_cycleNext);
    std::vector<std::uint32_t>().swap(m_cycleNext);
    if ((flags & KESTO_CYCLE_SETUP_ON_START) || !m_running) {
        m_cyclePending = true;
        m_cycleActive = false;
    } else {
        m_cycleActive = true;
        // The cycle begins with its first point at the current position and replaces the FIFO
        // data, which is discarded.
        m_cycleStart = m_played;
        m_words = m_cycleWords;
        m_head = 0;
        m_fifoSize = 0;
    }
    return KESTO_ERR_OK;
}

void OutStream::cycleStop()
{
    // Ending an active cycle ends the output as well, until the next start(). A cycle that is
    // merely pending is cancelled without disturbing FIFO output.
    if (m_cycleActive)
        m_running = false;
    m_cycleActive = false;
    m_cyclePending = false;
}

} // namespace kestosim
