// Configuration registers: each setter checks its arguments as the module does and
// stages them; configure() checks the set as a whole and makes it active.
#include "module.h"

#include <cmath>
#include <fstream>

namespace kestosim {

namespace {

// Accepts 0 to 3, 6 and 7; 4, 5 and anything above 7 are refused. setSyncMode() uses the same set
// for the frequency source and for the start source.
bool validSyncMode(unsigned mode)
{
    return mode <= 3 || mode == 6 || mode == 7;
}

} // namespace

// FPGA mode is taken without further checks. Blackfin mode needs the device flag first and loaded
// firmware second, so a module lacking the processor reports "not supported" rather than missing
// firmware.
int Module::setMode(unsigned mode)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    if (mode == KESTO_MODE_FPGA) {
        m_staged.mode = mode;
        return KESTO_ERR_OK;
    }
    if (mode != KESTO_MODE_BLACKFIN)
        return KESTO_ERR_INVALID_PARAMETER;
    if (!(m_spec.flags & KESTO_DEVFLAG_BLACKFIN))
        return KESTO_ERR_NOT_SUPPORTED;
    if (!m_bfLoaded)
        return KESTO_ERR_FIRMWARE_NOT_LOADED;
    m_staged.mode = mode;
    return KESTO_ERR_OK;
}

// The file only has to open and hold at least four bytes; its content is not interpreted. Success
// also stages Blackfin mode, so no setMode() call is needed before configure().
int Module::bfLoadFirmware(const char *filename)
{
    if (!filename || !*filename)
        return KESTO_ERR_INVALID_PARAMETER;
    {
        // The lock covers just these checks and is released before the file is opened, so slow
        // file access does not block other calls on the module.
        std::lock_guard<std::mutex> lk(m_mutex);
        if (!(m_spec.flags & KESTO_DEVFLAG_BLACKFIN))
            return KESTO_ERR_NOT_SUPPORTED;
        if (m_running)
            return KESTO_ERR_STREAMS_RUNNING;
    }
    std::ifstream file(filename, std::ios::binary);
    if (!file)
        return KESTO_ERR_FIRMWARE_FILE;
    char head[4];
    if (!file.read(head, sizeof(head)))
        return KESTO_ERR_FIRMWARE_FORMAT;
    std::lock_guard<std::mutex> lk(m_mutex);
    m_bfLoaded = true;
    // Only the staged mode changes; the active one follows at the next successful configure().
    m_staged.mode = KESTO_MODE_BLACKFIN;
    return KESTO_ERR_OK;
}

int Module::setLChannel(unsigned lch, unsigned phys, unsigned mode, unsigned range, unsigned avg)
{
    // lch indexes the staged array below, so its bound has to be checked before the write.
    if (lch >= KESTO_LCH_MAX || phys >= KESTO_ADC_CHANNELS)
        return KESTO_ERR_INVALID_CHANNEL;
    // Differential mode exists for physical channels 0 to 15 only; phys 16 with KESTO_CH_MODE_DIFF
    // is refused here.
    if (mode > KESTO_CH_MODE_ZERO || (mode == KESTO_CH_MODE_DIFF && phys >= 16))
        return KESTO_ERR_INVALID_CH_MODE;
    if (range >= KESTO_RANGES_CNT)
        return KESTO_ERR_INVALID_RANGE;
    if (avg > KESTO_AVG_MAX)
        return KESTO_ERR_INVALID_AVG;
    std::lock_guard<std::mutex> lk(m_mutex);
    // An averaging of 0 is stored as 1, which keeps the field in its 1..128 range for maxAvg() and
    // the divider checks.
    m_staged.lch[lch] = LChannel{phys, mode, range, avg == 0 ? 1u : avg};
    return KESTO_ERR_OK;
}

int Module::setLChannelCount(unsigned count)
{
    // A count of 0 is allowed; setAdcFreq() and configure() then use 1 where they multiply by the
    // count.
    if (count > KESTO_LCH_MAX)
        return KESTO_ERR_INVALID_LCH_COUNT;
    std::lock_guard<std::mutex> lk(m_mutex);
    m_staged.lchCount = count;
    return KESTO_ERR_OK;
}

// start picks which of the two fields is written. ref() looks at syncMode alone, so changing the
// start source does not change the reference clock.
int Module::setSyncMode(unsigned mode, bool start)
{
    if (!validSyncMode(mode))
        return KESTO_ERR_INVALID_SYNC_MODE;
    std::lock_guard<std::mutex> lk(m_mutex);
    (start ? m_staged.syncStartMode : m_staged.syncMode) = mode;
    return KESTO_ERR_OK;
}

int Module::setRefFreq(unsigned freq)
{
    if (freq != KESTO_REF_FREQ_2000KHZ && freq != KESTO_REF_FREQ_1500KHZ)
        return KESTO_ERR_INVALID_REF_FREQ;
    std::lock_guard<std::mutex> lk(m_mutex);
    m_staged.refFreq = freq;
    return KESTO_ERR_OK;
}

int Module::setExtRefFreq(double freq)
{
    // NaN and infinity are refused, but 0 passes: configure() rejects it only if the external
    // reference is really selected.
    if (!std::isfinite(freq) || freq < 0.0 || freq > KESTO_EXT_REF_FREQ_MAX)
        return KESTO_ERR_INVALID_EXT_REF_FREQ;
    std::lock_guard<std::mutex> lk(m_mutex);
    m_staged.extRefFreq = freq;
    return KESTO_ERR_OK;
}

// Takes the wanted rates in and hands the obtained ones back. The result depends on the staged
// reference, channel count and averaging, so those have to be set first. On an error the arguments
// and the staged timing stay as they were.
int Module::setAdcFreq(double *adcFreq, double *chFreq)
{
    if (!adcFreq)
        return KESTO_ERR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lk(m_mutex);
    const double ref = m_staged.ref();
    if (!validRef(ref))
        return m_staged.syncMode == KESTO_SYNC_INTERNAL ? KESTO_ERR_INVALID_REF_FREQ
                                                        : KESTO_ERR_INVALID_EXT_REF_FREQ;
    const unsigned avgMax = m_staged.maxAvg();
    // The negated comparison also refuses NaN. With a 2000000 Hz reference and an averaging of 4
    // the limit is 500000 Hz; the factor only absorbs rounding.
    if (!(*adcFreq <= ref / avgMax * (1.0 + 1e-9)))
        return KESTO_ERR_INVALID_ADC_FREQ;
    double adc = *adcFreq;
    double ch = chFreq ? *chFreq : 0.0;
    AdcTiming timing;
    int err = calcAdcTiming(ref, m_staged.lchCount, &adc, &ch, &timing);
    if (err != KESTO_ERR_OK)
        return err;
    if (timing.adcDiv < avgMax) {
        // The nearest divider may round below what averaging needs.
        const std::uint64_t cnt = m_staged.lchCount ? m_staged.lchCount : 1;
        // With three channels and an averaging of 4, the divider becomes 4 and the frame at least
        // 12 ticks. The rates are worked out again so that the caller gets those of the corrected
        // timing.
        timing.adcDiv = avgMax;
        if (timing.frameTicks < cnt * avgMax)
            timing.frameTicks = cnt * avgMax;
        adc = ref / timing.adcDiv;
        ch = ref / double(timing.frameTicks);
    }
    m_staged.timing = timing;
    *adcFreq = adc;
    if (chFreq)
        *chFreq = ch;
    return KESTO_ERR_OK;
}

int Module::setPullups(unsigned pullups)
{
    // Only bits 0 to 5 are valid.
    if (pullups & ~0x3fu)
        return KESTO_ERR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lk(m_mutex);
    if (!m_spec.pullups)
        return KESTO_ERR_NOT_SUPPORTED;
    m_staged.pullups = pullups;
    return KESTO_ERR_OK;
}

int Module::setOutFreq(double *freq)
{
    if (!freq)
        return KESTO_ERR_INVALID_PARAMETER;
    if (!std::isfinite(*freq) || *freq <= 0.0 || *freq > KESTO_OUT_FREQ_MAX * (1.0 + 1e-9))
        return KESTO_ERR_INVALID_OUT_FREQ;
    std::lock_guard<std::mutex> lk(m_mutex);
    const double ref = m_staged.ref();
    if (!validRef(ref))
        return m_staged.syncMode == KESTO_SYNC_INTERNAL ? KESTO_ERR_INVALID_REF_FREQ
                                                        : KESTO_ERR_INVALID_EXT_REF_FREQ;
    if (!m_spec.featureOutFreq) {
        // Without the feature the output runs at half the reference only.
        const double fixed = ref / KESTO_OUT_DIV_MIN;
        // The tolerance is relative: for a fixed rate of 1000000 Hz a request up to 1 Hz off is
        // accepted and replaced by the exact rate.
        if (std::fabs(*freq - fixed) > fixed * 1e-6)
            return KESTO_ERR_INVALID_OUT_FREQ;
        m_staged.outDiv = KESTO_OUT_DIV_MIN;
        *freq = fixed;
        return KESTO_ERR_OK;
    }
    unsigned div = 0;
    int err = calcOutDiv(ref, freq, &div);
    if (err == KESTO_ERR_OK)
        m_staged.outDiv = div;
    return err;
}

// Setters may be called in any order, so values that were valid when staged can contradict later
// ones. The combinations are therefore checked again here, and any failure leaves m_active
// unchanged.
int Module::configure(unsigned)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    if (m_running)
        return KESTO_ERR_STREAMS_RUNNING;
    const ModuleConfig &c = m_staged;
    if (c.mode == KESTO_MODE_BLACKFIN && !m_bfLoaded)
        return KESTO_ERR_FIRMWARE_NOT_LOADED;
    if (c.syncMode != KESTO_SYNC_INTERNAL && !(c.extRefFreq > 0.0))
        return KESTO_ERR_INVALID_EXT_REF_FREQ;
    // Catches averaging raised after setAdcFreq(), such as a divider of 2 with an averaging of 4.
    if (c.timing.adcDiv < c.maxAvg())
        return KESTO_ERR_INVALID_AVG;
    const std::uint64_t cnt = c.lchCount ? c.lchCount : 1;
    // Each channel needs one divider period in a frame: 4 channels at divider 5 need 20 ticks.
    if (c.timing.frameTicks < cnt * c.timing.adcDiv)
        return KESTO_ERR_INVALID_ADC_FREQ;
    // outDiv may have been staged for a slower reference; doubling the reference doubles the
    // output rate.
    if (c.ref() / c.outDiv > KESTO_OUT_FREQ_MAX * (1.0 + 1e-9))
        return KESTO_ERR_INVALID_OUT_FREQ;
    m_active = m_staged;
    return KESTO_ERR_OK;
}

} // namespace kestosim
