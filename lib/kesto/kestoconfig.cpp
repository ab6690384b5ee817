/*
 * Holds the settings of a module and keeps the requested values apart from those the hardware can
 * reach. Setters and loading fill the requested values; protUpdateConfig() then derives the real
 * digital input, output and ADC frequencies from the current reference through the API's
 * calculation functions. Saving and loading use the same QSettings keys and hand the ADC and
 * output signal parts to the base classes. While loading, a setting that fails its check gives a
 * warning or falls back to a default and does not stop the rest.
 */
#include "kesto/kestoconfig.h"

#include "device/settingsvalue.h"
#include "kesto/kestotypeinfo.h"

#include <kestoapi.h>

#include <QCoreApplication>
#include <QSettings>

#include <algorithm>

namespace Tavrix {

namespace {
constexpr int ChCnt = 32;

// A missing key reads as def; values of the wrong kind fail.
bool readInt(const QSettings &set, const QString &key, int def, int *value)
{
    return SettingsValue::toInt(set.value(key, def), value);
}

// Finite numbers only: NaN and infinities fail.
bool readDouble(const QSettings &set, const QString &key, double def, double *value)
{
    return SettingsValue::toDouble(set.value(key, def), value);
}
} // namespace

// Starts from the default model's limits: one averaged sample per channel, an output frequency of
// half the ADC maximum and a digital input frequency at that maximum.
kestoConfig::kestoConfig()
    : DeviceConfig(), DevAdcStdSeq32Config(kestoTypeInfo::defaultInfo()),
      DevOutSyncConfig(kestoTypeInfo::defaultInfo()), m_chAvg(ChCnt, 1),
      m_outFreqRequested(kestoTypeInfo::defaultInfo()->adcFreqMax() / 2),
      m_dinFreq(kestoTypeInfo::defaultInfo()->adcFreqMax())
{
}

// The members are listed by hand, and clone() relies on this constructor, so a new field has to be
// added here or clones will lose its value.
kestoConfig::kestoConfig(const kestoConfig &other)
    : DeviceConfig(other), DevAdcStdSeq32Config(other), DevOutSyncConfig(&other), m_chAvg(other.m_chAvg),
      m_syncFreqMode(other.m_syncFreqMode), m_syncStartMode(other.m_syncStartMode),
      m_refFreqInternal(other.m_refFreqInternal), m_refFreqExternal(other.m_refFreqExternal),
      m_pullups(other.m_pullups), m_outFreqRequested(other.m_outFreqRequested),
      m_blackfinEnabled(other.m_blackfinEnabled), m_blackfinFirmFile(other.m_blackfinFirmFile),
      m_dinFreq(other.m_dinFreq), m_outFreq(other.m_outFreq)
{
}

QString kestoConfig::configDevTypeName() const
{
    return QStringLiteral("kesto");
}

DeviceConfig *kestoConfig::clone() const
{
    return new kestoConfig(*this);
}

bool kestoConfig::adcExternalStart() const
{
    // One external source is enough, whether it supplies the clock or the start.
    return m_syncFreqMode != SyncInternal || m_syncStartMode != SyncInternal;
}

double kestoConfig::refFreq() const
{
    // Only the frequency mode selects the reference; an external start with an internal clock
    // still uses the internal one.
    return m_syncFreqMode != SyncInternal ? m_refFreqExternal : double(m_refFreqInternal);
}

void kestoConfig::setRefFreqExternal(double freq)
{
    m_refFreqExternal = std::min(freq, ExtRefFreqMax);
}

int kestoConfig::adcChAvg(int ch) const
{
    // A channel number out of range reads as 1, which means no averaging.
    return (ch >= 0 && ch < m_chAvg.size()) ? m_chAvg[ch] : 1;
}

void kestoConfig::adcSetChAvg(int ch, int avg)
{
    // A bad channel number is ignored, and a bad average is pulled into 0 to ChAvgMax.
    if (ch >= 0 && ch < m_chAvg.size())
        m_chAvg[ch] = std::clamp(avg, 0, ChAvgMax);
}

// Both pointers are read and written: they bring the wanted frequencies and return the reachable
// ones.
void kestoConfig::adcAdjustFreq(double *adcFreq, double *chFreq) const
{
    const double ref = refFreq();
    // Starting at 1 keeps the division below valid, even when the enabled channels have an average
    // of 0 or no channel is enabled.
    int avgMax = 1;
    int enabledCnt = 0;
    for (int ch = 0; ch < ChCnt; ++ch) {
        if (!adcChEnabled(ch))
            continue;
        ++enabledCnt;
        avgMax = std::max(avgMax, m_chAvg[ch]);
    }
    // The channel with the largest average limits them all. With a reference of 2000000 and
    // averages of 1 and 4, the ADC frequency is held to 500000 at most.
    if (*adcFreq > ref / avgMax)
        *adcFreq = ref / avgMax;
    Kesto_CalcAdcFreq(ref, unsigned(enabledCnt), adcFreq, chFreq, 0);
}

Error kestoConfig::protUpdateConfig()
{
    const double ref = refFreq();
    m_dinFreq = ref;
    // Each update starts again from the requested value, so rounding does not add up over repeated
    // updates and a change of reference cannot wear away the user's choice.
    m_outFreq = m_outFreqRequested;
    Kesto_CalcDinFreq(ref, &m_dinFreq, 0);
    Kesto_CalcOutFreq(ref, &m_outFreq, 0);
    return protAdcUpdateConfig();
}

Error kestoConfig::protSaveConfig(QSettings &set) const
{
    set.beginGroup(QStringLiteral("Adc"));
    // All channels are written, enabled or not, so each keeps its average when it is switched on
    // later.
    set.beginWriteArray(QStringLiteral("Channels"), ChCnt);
    for (int ch = 0; ch < ChCnt; ++ch) {
        set.setArrayIndex(ch);
        set.setValue(QStringLiteral("Avg"), m_chAvg[ch]);
    }
    set.endArray();
    set.endGroup();

    set.setValue(QStringLiteral("SyncFreqMode"), m_syncFreqMode);
    set.setValue(QStringLiteral("SyncStartMode"), m_syncStartMode);
    set.setValue(QStringLiteral("RefFreq"), int(m_refFreqInternal));
    set.setValue(QStringLiteral("ExtRefFreq"), m_refFreqExternal);
    // Stored as a signed number because loading accepts only the int range. A mask with the top
    // bit set is written as a negative number and becomes the same bits again when read.
    set.setValue(QStringLiteral("Pullups"), int(m_pullups));
    // The requested frequency is saved, not the rounded one, so another reference after loading
    // still starts from the original wish.
    set.setValue(QStringLiteral("OutFreq"), m_outFreqRequested);
    set.setValue(QStringLiteral("BlackfinEnable"), m_blackfinEnabled);
    set.setValue(QStringLiteral("BlackfinFirmFile"), m_blackfinFirmFile);

    protAdcSaveConfig(set);
    return outSyncSaveSignalConfig(set);
}

// Values that fail their check leave the member as it was, apart from the pull-ups and the
// Blackfin switch, which fall back to off. The returned error is that of the output signal part
// alone.
Error kestoConfig::protLoadConfig(QSettings &set)
{
    set.beginGroup(QStringLiteral("Adc"));
    const int stored = set.beginReadArray(QStringLiteral("Channels"));
    for (int ch = 0; ch < ChCnt; ++ch) {
        // A shorter list, or none at all, is accepted without a warning; the channels it does not
        // cover get an average of 1.
        if (ch >= stored) {
            m_chAvg[ch] = 1;
            continue;
        }
        set.setArrayIndex(ch);
        int avg = 0;
        if (readInt(set, QStringLiteral("Avg"), 1, &avg) && avg >= 0 && avg <= ChAvgMax)
            m_chAvg[ch] = avg;
        else
            reportLoadWarning(
                QCoreApplication::translate("Tavrix::kesto", "Invalid channel %1 average value").arg(ch + 1));
    }
    set.endArray();
    set.endGroup();

    int mode = 0;
    if (readInt(set, QStringLiteral("SyncFreqMode"), 0, &mode) && mode >= 0 && mode <= 7)
        m_syncFreqMode = mode;
    else
        reportLoadWarning(QCoreApplication::translate("Tavrix::kesto", "Invalid sync frequency mode"));

    // The variable is shared with the read above, but a failed conversion ends the condition at
    // once, so the earlier mode cannot slip in here.
    if (readInt(set, QStringLiteral("SyncStartMode"), 0, &mode) && mode >= 0 && mode <= 7)
        m_syncStartMode = mode;
    else
        reportLoadWarning(QCoreApplication::translate("Tavrix::kesto", "Invalid sync start mode"));

    double freq = 0;
    // An exact comparison works because both allowed values are whole numbers; anything in between
    // is refused, not rounded.
    if (readDouble(set, QStringLiteral("RefFreq"), RefFreqHigh, &freq) &&
        (freq == RefFreqLow || freq == RefFreqHigh))
        m_refFreqInternal = unsigned(freq);
    else
        reportLoadWarning(
            QCoreApplication::translate("Tavrix::kesto", "Invalid internal reference frequency value"));

    // A negative reference cannot clock anything; it is refused like an
    // out-of-range one.
    if (readDouble(set, QStringLiteral("ExtRefFreq"), ExtRefFreqMax, &freq) && freq >= 0 &&
        freq < ExtRefFreqMax)
        m_refFreqExternal = freq;
    else
        reportLoadWarning(
            QCoreApplication::translate("Tavrix::kesto", "Invalid external reference frequency value"));

    m_pullups = unsigned(SettingsValue::intOr(set.value(QStringLiteral("Pullups")), 0));

    // The limit comes from the default model, not from the module that may be open.
    const double outMax = kestoTypeInfo::defaultInfo()->outSyncGenFreqMax();
    if (readDouble(set, QStringLiteral("OutFreq"), outMax, &freq) && freq > 0 && freq <= outMax)
        m_outFreqRequested = freq;
    else
        reportLoadWarning(QCoreApplication::translate("Tavrix::kesto", "Invalid output frequency value"));

    m_blackfinEnabled = SettingsValue::boolOr(set.value(QStringLiteral("BlackfinEnable")), false);
    m_blackfinFirmFile = set.value(QStringLiteral("BlackfinFirmFile"), QString()).toString();

    protAdcLoadConfig(set);
    return outSyncLoadSignalConfig(set);
}

} // namespace Tavrix
