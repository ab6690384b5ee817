// Data transfer of a module: ADC words to the host, output words to the module, their
// conversion and packing, and the cycle memory.
#include "module.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>

namespace kestosim {

// DAC values seen by the loopback channels: the output is played up to the sample time.
class Module::Probe : public DacProbe
{
public:
    // Keeps only a reference. recv() creates the probe on its stack for a single generate() call,
    // with the module lock held throughout.
    explicit Probe(OutStream &out) : m_out(out) {}
    double dacAt(int ch, double t) override { return m_out.dacAt(ch, t); }

private:
    OutStream &m_out;
};

namespace {

using Clock = SimClock::WallClock;

// Counts in host time, not simulated time. On a paced clock a timeout of 0 makes recv() and send()
// do one pass without waiting.
Clock::time_point deadlineAfter(unsigned toutMs)
{
    return Clock::now() + std::chrono::milliseconds(toutMs);
}

} // namespace

// No samples pile up anywhere: the backlog is the number of words due by the clock minus the read
// position, and the values are generated when they are fetched. Returns the word count, which can
// be short or 0 after a timeout, or an error code.
int Module::recv(std::uint32_t *words, unsigned size, unsigned tout, const Connection &c)
{
    // The count is returned as an int, hence the upper limit.
    if (!words || size == 0 || size > unsigned(INT_MAX))
        return KESTO_ERR_INVALID_PARAMETER;
    std::unique_lock<std::mutex> lk(m_mutex);
    int err = accessLocked(c);
    if (err != KESTO_ERR_OK)
        return err;
    if (!m_running)
        return KESTO_ERR_STREAMS_NOT_RUNNING;
    if (!m_adc.active())
        return KESTO_ERR_STREAM_NOT_ENABLED;
    if (m_adc.overflow())
        return KESTO_ERR_ADC_OVERFLOW;
    const Clock::time_point deadline = deadlineAfter(tout);
    // Remembered so that a stop and restart during the wait can be told from an uninterrupted run.
    const std::uint64_t runs = m_runs;
    const std::uint64_t seed = m_seed;
    std::uint64_t avail = 0;
    for (;;) {
        avail = m_adc.wordsAt(m_clock.now()) - m_adc.readPos();
        // Overflow by backlog is judged on a paced clock only; otherwise the reader itself moves
        // time forward. While the flag stays set, further calls fail at the check above.
        if (m_clock.paced() && avail > m_spec.adcBuffer) {
            m_adc.setOverflow();
            return KESTO_ERR_ADC_OVERFLOW;
        }
        if (avail >= size)
            break;
        // Time of the last word wanted: at read position 100 a request for 10 words waits for word
        // 109.
        const double needed = m_adc.timeOfWord(m_adc.readPos() + size - 1);
        // Without pacing, simulated time jumps straight to the needed moment, so nothing sleeps
        // and the timeout plays no part.
        if (!m_clock.paced()) {
            m_clock.advanceTo(needed);
            continue;
        }
        if (Clock::now() >= deadline)
            break;
        // Waiting releases the lock, so access, run state and overflow all have to be checked
        // again afterwards.
        m_cv.wait_until(lk, std::min(m_clock.wallAt(needed), deadline));
        err = accessLocked(c);
        if (err != KESTO_ERR_OK)
            return err;
        // Stopped (or restarted) while waiting: what was there went with the stop.
        if (!m_running || !m_adc.active() || m_seed != seed || m_runs != runs)
            return 0;
        if (m_adc.overflow())
            return KESTO_ERR_ADC_OVERFLOW;
    }
    unsigned got = unsigned(std::min<std::uint64_t>(avail, size));
    if (got > 0) {
        Probe probe(m_out);
        m_adc.generate(words, got, &probe);
    }
    return int(got);
}

// While a cycle is being loaded the words go to the cycle buffer and the call never waits.
// Otherwise they go to the FIFO in as many portions as space and time allow.
int Module::send(const std::uint32_t *words, unsigned size, unsigned tout, const Connection &c)
{
    if (!words || size == 0 || size > unsigned(INT_MAX))
        return KESTO_ERR_INVALID_PARAMETER;
    std::unique_lock<std::mutex> lk(m_mutex);
    int err = accessLocked(c);
    if (err != KESTO_ERR_OK)
        return err;
    if (m_out.cycleLoading()) {
        // size is at least 1 here, so 0 means that the cycle buffer is already full.
        unsigned n = m_out.cyclePut(words, size);
        return n == 0 ? KESTO_ERR_CYCLE_SIZE : int(n);
    }
    if (OutStream::streamCount(m_enabled) == 0)
        return KESTO_ERR_STREAM_NOT_ENABLED;
    const Clock::time_point deadline = deadlineAfter(tout);
    const std::uint64_t runs = m_runs;
    unsigned sent = 0;
    for (;;) {
        // Playing the output up to now first frees the space that put() is about to fill.
        if (m_running)
            m_out.drainTo(m_clock.now());
        sent += m_out.put(words + sent, size - sent);
        if (sent == size)
            break;
        // Limited to the FIFO capacity: waiting for 5000 free words in a FIFO of 4000 could never
        // succeed.
        const std::uint64_t want = std::min<std::uint64_t>(size - sent, m_out.fifoCapacity());
        const bool draining = m_running && m_out.draining();
        if (draining && !m_clock.paced()) {
            m_clock.advanceTo(m_out.timeWhenFree(want));
            continue;
        }
        if (Clock::now() >= deadline)
            break;
        // An output that is not draining frees no space with time, so only a notification or the
        // deadline ends that wait.
        m_cv.wait_until(lk,
                        draining ? std::min(m_clock.wallAt(m_out.timeWhenFree(want)), deadline) : deadline);
        err = accessLocked(c);
        // Words already taken outrank the error, since the caller has to know how many were
        // accepted.
        if (err != KESTO_ERR_OK)
            return sent > 0 ? int(sent) : err;
        // A start or stop meanwhile ends the wait with what was taken so far.
        if (m_runs != runs || m_out.cycleLoading() || OutStream::streamCount(m_enabled) == 0)
            break;
    }
    return int(sent);
}

int Module::processAdc(const std::uint32_t *words, double *data, unsigned *size, unsigned flags) const
{
    if (!words || !data || !size || *size == 0)
        return KESTO_ERR_INVALID_PARAMETER;
    LChannel lch[KESTO_LCH_MAX];
    unsigned cnt;
    {
        // The channel table is copied under the lock so that the conversion can run without it.
        std::lock_guard<std::mutex> lk(m_mutex);
        cnt = m_active.lchCount;
        std::copy(m_active.lch.begin(), m_active.lch.begin() + cnt, lch);
    }
    if (cnt == 0)
        return KESTO_ERR_NO_CHANNELS;
    // Only whole frames are converted: with 3 channels and 10 words, 9 are used. *size is updated
    // on success only.
    const unsigned whole = *size - *size % cnt;
    int err = convertAdcWords(lch, cnt, words, whole, data, flags);
    if (err == KESTO_ERR_OK)
        *size = whole;
    return err;
}

// Interleaves the enabled streams point by point in the order DAC1, DAC2, digital, so words needs
// room for points times the number of enabled streams. Arrays of disabled streams are ignored and
// may be null.
int Module::prepare(const double *dac1, const double *dac2, const std::uint32_t *dig, unsigned points,
                    unsigned flags, std::uint32_t *words) const
{
    if (!words || points == 0)
        return KESTO_ERR_INVALID_PARAMETER;
    unsigned mask;
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        mask = m_enabled & KESTO_STREAM_ALL_OUT;
    }
    const unsigned w = OutStream::streamCount(mask);
    if (w == 0)
        return KESTO_ERR_STREAM_NOT_ENABLED;
    if (std::uint64_t(points) * w > std::uint64_t(INT_MAX))
        return KESTO_ERR_INVALID_PARAMETER;
    const bool d1 = mask & KESTO_STREAM_DAC1, d2 = mask & KESTO_STREAM_DAC2, dg = mask & KESTO_STREAM_DOUT;
    if ((d1 && !dac1) || (d2 && !dac2) || (dg && !dig))
        return KESTO_ERR_INVALID_PARAMETER;
    const double toCode = (flags & KESTO_PROC_VOLTS) ? KESTO_DAC_CODE_MAX / KESTO_DAC_MAX_VOLT : 1.0;
    auto dacWord = [toCode](double v, std::uint32_t tag, std::uint32_t *out) {
        // NaN and infinity survive the rounding and are refused, while finite values beyond the
        // code range are clamped: 40000 becomes 32767. The tag goes to the top two bits, the code
        // to the low 16.
        double c = std::nearbyint(v * toCode);
        if (!std::isfinite(c))
            return false;
        c = std::min(32767.0, std::max(-32768.0, c));
        *out = (tag << 30) | (std::uint32_t(std::int32_t(c)) & 0xffffu);
        return true;
    };
    std::uint32_t *out = words;
    for (unsigned p = 0; p < points; ++p) {
        if (d1 && !dacWord(dac1[p], 0, out++))
            return KESTO_ERR_DAC_VALUE;
        if (d2 && !dacWord(dac2[p], 1, out++))
            return KESTO_ERR_DAC_VALUE;
        if (dg)
            *out++ = (2u << 30) | (dig[p] & 0xffffu);
    }
    return int(points * w);
}

void Module::forceOverflow()
{
    std::lock_guard<std::mutex> lk(m_mutex);
    if (m_adc.active())
        m_adc.setOverflow();
    // Wakes a waiting recv() so that it sees the flag at once.
    m_cv.notify_all();
}

void Module::forceUnderflow()
{
    std::lock_guard<std::mutex> lk(m_mutex);
    m_out.forceUnderflow();
}

int Module::cycleLoadStart(unsigned size)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_out.cycleLoadStart(size, m_enabled & KESTO_STREAM_ALL_OUT);
}

int Module::cycleSetup(unsigned flags)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    // Whatever was playing is brought up to the present before the buffers are exchanged.
    if (m_running)
        m_out.drainTo(m_clock.now());
    // With the output idle the cycle only becomes pending, and it takes a start of the output to
    // activate it.
    if (m_running && !m_out.running() && !(flags & KESTO_CYCLE_SETUP_ON_START)) {
        // Output joins the running module with the new cycle.
        int err = m_out.cycleSetup(KESTO_CYCLE_SETUP_ON_START);
        if (err == KESTO_ERR_OK)
            startOutLocked(m_clock.now());
        return err;
    }
    return m_out.cycleSetup(flags);
}

int Module::cycleStop(unsigned)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    // The outputs keep the level of the last point due by now.
    if (m_running)
        m_out.drainTo(m_clock.now());
    m_out.cycleStop();
    // A send() waiting for free space must look at the changed output state again.
    m_cv.notify_all();
    return KESTO_ERR_OK;
}

int Module::outStatus(unsigned *status)
{
    if (!status)
        return KESTO_ERR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lk(m_mutex);
    // Draining first brings in an underflow that has happened since the last call. takeUnderflow()
    // below clears the flag, so each underflow is reported once.
    if (m_running)
        m_out.drainTo(m_clock.now());
    unsigned s = 0;
    if (m_out.running())
        s |= KESTO_OUT_STATUS_RUNNING;
    if (m_out.takeUnderflow())
        s |= KESTO_OUT_STATUS_UNDERFLOW;
    if (m_out.cycleSetUp())
        s |= KESTO_OUT_STATUS_CYCLE;
    *status = s;
    return KESTO_ERR_OK;
}

} // namespace kestosim
