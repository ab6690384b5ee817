#pragma once
// Output side of one module: the bounded stream buffer drained at the output rate, the
// cycle memory repeated in cyclic mode, and the present DAC and digital output state.
// Every call is made with the owning module's lock held.

#include <cstdint>
#include <vector>

namespace kestosim {

class OutStream
{
public:
    void setLimits(std::uint64_t fifoWords, std::uint64_t cycleWords);
    static unsigned streamCount(unsigned mask);

    // Playback from simulated time t0 at rate points per second.
    void start(double t0, double rate, unsigned mask);
    void stop();
    bool running() const { return m_running; }
    // Playing from the stream buffer (not repeating a cycle).
    bool draining() const { return m_running && !m_cycleActive; }
    void drainTo(double t);

    // Keeps the values of the last points played, so that ADC samples generated later
    // than their time still see the output of their time (loopback channels).
    void setHistory(bool on);
    // DAC value at simulated time t (plays the output up to t first when needed).
    double dacAt(int ch, double t);

    double dac(int ch) const { return m_dac[ch]; }
    std::uint32_t dig() const { return m_dig; }
    void setDac(int ch, double volts) { m_dac[ch] = volts; }
    void setDig(std::uint32_t value) { m_dig = value; }

    // Stream buffer.
    std::uint64_t fifoFree() const { return m_fifoCap - m_fifoSize; }
    std::uint64_t fifoCapacity() const { return m_fifoCap; }
    unsigned put(const std::uint32_t *words, unsigned n);
    // Simulated time at which `words` words of room exist (running stream only).
    double timeWhenFree(std::uint64_t words) const;
    bool takeUnderflow();
    void forceUnderflow() { m_underflow = true; }

    // Cycle memory.
    int cycleLoadStart(std::uint64_t size, unsigned mask);
    bool cycleLoading() const { return m_loading; }
    unsigned cyclePut(const std::uint32_t *words, unsigned n);
    int cycleSetup(unsigned flags);
    void cycleStop();
    bool cycleSetUp() const { return m_cycleActive || m_cyclePending; }

private:
    void applyWord(std::uint32_t w);
    void applyPoint(const std::uint32_t *words, unsigned w);
    std::uint64_t dueAt(double t) const;
    void record(std::uint64_t point);
    std::uint64_t packed() const;

    std::uint64_t m_fifoCap = 0;
    std::uint64_t m_cycleMax = 0;
    std::vector<std::uint32_t> m_fifo; // ring buffer, allocated on first use
    std::uint64_t m_head = 0;          // index of the oldest word
    std::uint64_t m_fifoSize = 0;

    bool m_running = false;
    bool m_primed = false; // data arrived since the start
    bool m_underflow = false;
    double m_t0 = 0.0;
    double m_rate = 1.0;
    unsigned m_words = 0;       // words per point
    std::uint64_t m_played = 0; // points due so far

    std::vector<std::uint32_t> m_cycle;
    std::vector<std::uint32_t> m_cycleNext;
    std::uint64_t m_cycleSize = 0;
    unsigned m_cycleWords = 0;
    bool m_loading = false;
    bool m_cyclePending = false;
    bool m_cycleActive = false;
    std::uint64_t m_cycleStart = 0;

    double m_dac[2] = {0.0, 0.0};
    std::uint32_t m_dig = 0;

    bool m_historyOn = false;
    std::vector<std::uint64_t> m_history; // packed DAC codes per point, ring indexed by point
    double m_startDac[2] = {0.0, 0.0};
};

} // namespace kestosim
