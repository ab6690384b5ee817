#pragma once

#include "core/error.h"
#include "device/devadcconfig.h"

#include <array>

class QSettings;

namespace Tavrix {

// ADC configuration of devices with up to 32 multiplexed inputs: per channel
// enabled, mode and range; requested ADC and per-channel rates and the
// achievable rates derived from them. The configuration dialog sets the
// requested values through the setters; loading and saving are done by the
// deriving device configuration through the protAdc… operations.
class DevAdcStdSeq32Config : public DevAdcConfig
{
public:
    static constexpr int ChannelsCnt = 32;
    // Channels from this number on have no differential mode.
    static constexpr int DiffChannelsCnt = 16;

    enum ChMode : int {
        ChModeCommon = 0, // against common ground
        ChModeDiff = 1,   // differential, channels 0 to 15 only
        ChModeZero = 2,   // input shorted internally
    };

    // Channel 0 on, the others off, all modes and ranges 0, both rates the maximum.
    explicit DevAdcStdSeq32Config(const DevAdcInfo *info);
    DevAdcStdSeq32Config(const DevAdcStdSeq32Config &other) = default;

    double adcFreq() const override { return m_adcFreqResult; }
    double adcChFreq() const override { return m_chFreqResult; }
    bool adcChEnabled(int ch) const override;
    int adcChRangeNum(int ch) const override;
    // Turns the requested ADC and per-channel rates into achievable ones, in place.
    virtual void adcAdjustFreq(double *adcFreq, double *chFreq) const = 0;

    // Requested values. Channel numbers outside 0..31 are ignored (setters) or
    // answered with defaults (getters).
    int adcChMode(int ch) const;
    void setAdcChEnabled(int ch, bool en);
    void setAdcChMode(int ch, int mode);
    void setAdcChRangeNum(int ch, int range);
    double freqAdc() const { return m_freqAdc; }
    void setFreqAdc(double freq) { m_freqAdc = freq; }
    // 0 asks for the highest per-channel rate.
    double freqCh() const { return m_freqCh; }
    void setFreqCh(double freq) { m_freqCh = freq; }
    bool useMaxChFreq() const { return m_useMaxChFreq; }
    void setUseMaxChFreq(bool use) { m_useMaxChFreq = use; }

    // Group "Adc": array "Channels" ("Enabled", "Range", "Mode"), "FreqAdc",
    // "FreqCh", "UseMaxFreqCh". Bad stored values fall back to defaults silently.
    Error protAdcLoadConfig(QSettings &set);
    Error protAdcSaveConfig(QSettings &set) const;
    // Computes the achievable rates through adcAdjustFreq().
    Error protAdcUpdateConfig();

private:
    struct Channel
    {
        bool enabled = false;
        int mode = ChModeCommon;
        int range = 0;
    };

    std::array<Channel, ChannelsCnt> m_channels;
    double m_freqAdc;
    double m_freqCh = 0;
    bool m_useMaxChFreq = true;
    double m_adcFreqResult;
    double m_chFreqResult;
};

} // namespace Tavrix
