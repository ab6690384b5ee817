/*
 * Simulates an ADC whose samples come from a function. Device hands its base a Config and an Info,
 * both tied to one shared TypeInfo, and adcGetData() asks the configuration for the enabled
 * channel count to lay samples out in frames, one value per enabled channel. framesSent carries
 * the position from read to read, so the signal continues without gaps and the stop and error
 * limits count across reads. The knobs are plain members to be set before the run, while the two
 * counters are atomic so that another thread can read them during it.
 */
#pragma once

// A device of the tests' own with a 32-channel sequential ADC that produces data
// at once (unpaced): a per-channel counter or a sine, with injectable errors.

#include <QMutex>
#include <QThread>
#include <QVector>

#include <atomic>
#include <cmath>
#include <functional>

#include "device/devadc.h"
#include "device/devadcconfig.h"
#include "device/device.h"
#include "device/deviceconfig.h"
#include "device/deviceinfo.h"
#include "device/devicetypeinfo.h"

namespace FakeAdc {

class TypeInfo : public Tavrix::DeviceTypeInfo, public Tavrix::DevAdcInfo
{
public:
    QString deviceTypeName() const override { return QStringLiteral("FakeAdc"); }
    // The type descriptor is its own ADC descriptor, so both views share the one instance.
    const Tavrix::DevAdcInfo *adc() const override { return this; }
    int adcType() const override { return 1; }
    int adcChannelsCnt() const override { return 32; }
    double adcFreqMax() const override { return 2e6; }
    bool adcIsChFreqConfigurable() const override { return false; }
    int adcRangesCnt(int) const override { return 1; }
    double adcRangeMaxVal(int, int) const override { return 10.0; }
    double adcRangeMinVal(int, int) const override { return -10.0; }

    static const TypeInfo *instance()
    {
        // Never freed: devices held by the environment outlive static destruction.
        static const TypeInfo *info = new TypeInfo;
        return info;
    }
};

class Info : public Tavrix::DeviceInfo
{
public:
    explicit Info(const QString &serial) : Tavrix::DeviceInfo(TypeInfo::instance(), serial) {}
    Tavrix::DeviceInfo *clone() const override { return new Info(*this); }
};

class Config : public Tavrix::DeviceConfig, public Tavrix::DevAdcConfig
{
public:
    Config(double adcFreq, QVector<int> enabledChannels, bool externalStart = false)
        : Tavrix::DevAdcConfig(TypeInfo::instance()), m_freq(adcFreq), m_externalStart(externalStart)
    {
        // fill() also sizes the vector to 32, which makes the indexing below valid for channels 0
        // to 31; channels {0, 3} leave just those two entries true.
        m_enabled.fill(false, 32);
        for (int ch : enabledChannels)
            m_enabled[ch] = true;
    }
    Config(const Config &other) = default;

    const Tavrix::DevAdcConfig *adcConfig() const override { return this; }
    QString configDevTypeName() const override { return QStringLiteral("FakeAdc"); }
    Tavrix::DeviceConfig *clone() const override { return new Config(*this); }
    double adcFreq() const override { return m_freq; }
    // A channel number outside the vector reads as disabled.
    bool adcChEnabled(int ch) const override { return ch >= 0 && ch < m_enabled.size() && m_enabled[ch]; }
    bool adcExternalStart() const override { return m_externalStart; }
    int adcChRangeNum(int) const override { return 0; }

protected:
    Tavrix::Error protLoadConfig(QSettings &) override { return Tavrix::Success(); }
    Tavrix::Error protSaveConfig(QSettings &) const override { return Tavrix::Success(); }
    Tavrix::Error protUpdateConfig() override { return Tavrix::Success(); }

private:
    double m_freq;
    bool m_externalStart;
    QVector<bool> m_enabled;
};

// Signal of one enabled channel: value of per-channel sample n.
using Signal = std::function<double(int enabledIdx, quint64 n)>;

inline Signal counter()
{
    // The 1e12 offset makes a value name both its channel and its position: sample 5 of the second
    // enabled channel is 1000000000005. idx counts enabled channels, not physical channel numbers.
    return [](int idx, quint64 n) { return double(n) + idx * 1e12; };
}

// chFreq is the rate of one channel, because n counts per-channel samples: with freq 1000 and
// chFreq 4000, sample 1 falls on the positive peak. Every channel gets the same wave.
inline Signal sine(double amplitude, double freq, double chFreq)
{
    return [=](int, quint64 n) { return amplitude * std::sin(2.0 * M_PI * freq * double(n) / chFreq); };
}

class Device : public Tavrix::Device, public Tavrix::DevAdc
{
public:
    Device(const QString &serial, double adcFreq, QVector<int> enabledChannels, bool externalStart = false)
        : Tavrix::Device(new Config(adcFreq, enabledChannels, externalStart), new Info(serial)),
          Tavrix::DevAdc(this, 32)
    {
    }

    bool isOpened() const override { return true; }
    Tavrix::DevAdc *devAdc() override { return this; }

    // Test knobs; set before the run starts.
    Signal signal = counter();
    quint64 framesPerCall = 1000; // most frames one call delivers
    quint64 errorAfterFrames = 0; // fail the read once this many frames went out (0: never)
    quint64 stopAfterFrames = 0;  // deliver nothing more after this many frames (0: never)
    unsigned looseSamples = 0;    // the first read delivers this many samples, not whole frames
    Tavrix::Error startError = Tavrix::Success();
    Tavrix::Error stopError = Tavrix::Success();
    std::function<void(Device *)> onStart;
    // Called in the receiver thread after each read with the samples delivered.
    std::function<void(unsigned delivered)> afterRead;

    std::atomic<quint64> framesSent{0};
    std::atomic<int> stopCalls{0};

    Tavrix::Error adcGetData(double *data, unsigned size, unsigned, unsigned tout,
                             unsigned *recvdSize) override
    {
        const int k = adcConfig()->adcEnabledChCnt();
        if (looseSamples) {
            // Loose samples carry their own index as value and leave framesSent alone, so the next
            // read still starts at frame 0.
            const unsigned n = std::min(looseSamples, size);
            for (unsigned i = 0; i < n; ++i)
                data[i] = i;
            looseSamples = 0;
            if (recvdSize)
                *recvdSize = n;
            if (afterRead)
                afterRead(n);
            return Tavrix::Success();
        }
        // This return leaves recvdSize unwritten and does not call afterRead.
        if (errorAfterFrames && framesSent >= errorAfterFrames)
            return Tavrix::Error(-100, QStringLiteral("Injected receive error"));
        // Integer division keeps to whole frames: a buffer of 10 samples with 3 channels takes 3
        // frames.
        quint64 frames = std::min<quint64>(size / unsigned(k), framesPerCall);
        // The inner min keeps the unsigned difference from wrapping once the limit is passed. A
        // limit of 2500 with 1000 frames per call gives 1000, 1000, 500, then 0.
        if (stopAfterFrames)
            frames =
                std::min<quint64>(frames, stopAfterFrames - std::min(stopAfterFrames, quint64(framesSent)));
        // framesSent is below the limit here because of the check above, so the difference is at
        // least 1. The frames before the limit are delivered first and the following read fails.
        if (errorAfterFrames)
            frames = std::min<quint64>(frames, errorAfterFrames - framesSent);
        // The short sleep, 5 ms at most, keeps a polling reader from spinning; the call still
        // succeeds with 0 samples.
        if (frames == 0) {
            QThread::msleep(std::min(tout, 5u));
        } else {
            const quint64 first = framesSent;
            for (quint64 f = 0; f < frames; ++f)
                for (int i = 0; i < k; ++i)
                    data[f * k + i] = signal(i, first + f);
            framesSent += frames;
        }
        const unsigned delivered = unsigned(frames * unsigned(k));
        if (recvdSize)
            *recvdSize = delivered;
        if (afterRead)
            afterRead(delivered);
        return Tavrix::Success();
    }

protected:
    Tavrix::Error protOpen() override { return Tavrix::Success(); }
    Tavrix::Error protClose() override { return Tavrix::Success(); }
    Tavrix::Error protConfigure(const Tavrix::DeviceConfig *) override { return Tavrix::Success(); }
    Tavrix::Error protAdcStart() override
    {
        // The hook runs even when startError makes the start fail.
        if (onStart)
            onStart(this);
        return startError;
    }
    Tavrix::Error protAdcStop() override
    {
        ++stopCalls;
        return stopError;
    }
};

} // namespace FakeAdc
