#pragma once

#include "device/devadcstdseq32config.h"
#include "device/deviceconfig.h"
#include "output/devoutsyncconfig.h"

#include <QString>
#include <QVector>

namespace Tavrix {

// Complete configuration of one module of the family: the ADC table and
// rates, the output signals and mode, and the module's own settings. The
// same configuration serves both models. Used from the user-interface
// thread; a running output stream thread only reads outSyncGenFreq().
class kestoConfig : public DeviceConfig, public DevAdcStdSeq32Config, public DevOutSyncConfig
{
public:
    // Codes of both the sync frequency mode and the sync start mode.
    enum SyncMode {
        SyncInternal = 0,
        SyncExtMaster = 1,
        SyncSyn1Rise = 2,
        SyncSyn1Fall = 3,
        SyncSyn2Rise = 6,
        SyncSyn2Fall = 7,
    };

    // Pull-up resistor bits, one per input group.
    enum Pullup : unsigned {
        PullupDi9_16 = 0x1,
        PullupDi1_8 = 0x2,
        PullupSyn1 = 0x4,
        PullupSyn2 = 0x8,
        PullupConvIn = 0x10,
        PullupStartIn = 0x20,
    };

    static constexpr int ChAvgMax = 128;
    static constexpr unsigned RefFreqLow = 1500000;
    static constexpr unsigned RefFreqHigh = 2000000;
    static constexpr double ExtRefFreqMax = 1500000.0;

    kestoConfig();
    kestoConfig(const kestoConfig &other);
    kestoConfig &operator=(const kestoConfig &) = delete;

    const DevAdcConfig *adcConfig() const override { return this; }
    const DevOutSyncConfig *outSyncConfig() const override { return this; }
    QString configDevTypeName() const override;
    DeviceConfig *clone() const override;

    bool adcExternalStart() const override;
    void adcAdjustFreq(double *adcFreq, double *chFreq) const override;
    double outSyncGenFreq() const override { return m_outFreq; }

    int adcChAvg(int ch) const;
    void adcSetChAvg(int ch, int avg);

    int syncFreqMode() const { return m_syncFreqMode; }
    void setSyncFreqMode(int mode) { m_syncFreqMode = mode; }
    int syncStartMode() const { return m_syncStartMode; }
    void setSyncStartMode(int mode) { m_syncStartMode = mode; }

    // The reference the conversion clock is derived from: the external one
    // when the clock comes from outside, else the internal one.
    double refFreq() const;
    unsigned refFreqInternal() const { return m_refFreqInternal; }
    void setRefFreqInternal(unsigned freq) { m_refFreqInternal = freq; }
    double refFreqExternal() const { return m_refFreqExternal; }
    void setRefFreqExternal(double freq);

    unsigned pullups() const { return m_pullups; }
    void setPullups(unsigned bits) { m_pullups = bits; }

    double outFreqRequested() const { return m_outFreqRequested; }
    void setOutFreqRequested(double freq) { m_outFreqRequested = freq; }

    bool blackfinEnabled() const { return m_blackfinEnabled; }
    void setBlackfinEnabled(bool en) { m_blackfinEnabled = en; }
    QString blackfinFirmFile() const { return m_blackfinFirmFile; }
    void setBlackfinFirmFile(const QString &file) { m_blackfinFirmFile = file; }

    // Achievable digital input rate, recomputed by updateConfig().
    double dinFreq() const { return m_dinFreq; }

protected:
    Error protLoadConfig(QSettings &set) override;
    Error protSaveConfig(QSettings &set) const override;
    Error protUpdateConfig() override;
    void protUpdateOutDevInfo(const DevOutInfo *info) override { outSyncUpdateDevInfo(info); }

private:
    QVector<int> m_chAvg;
    int m_syncFreqMode = SyncInternal;
    int m_syncStartMode = SyncInternal;
    unsigned m_refFreqInternal = RefFreqHigh;
    double m_refFreqExternal = 0.0;
    unsigned m_pullups = 0;
    double m_outFreqRequested;
    bool m_blackfinEnabled = false;
    QString m_blackfinFirmFile;
    double m_dinFreq;
    double m_outFreq = 1000000.0;
};

} // namespace Tavrix
