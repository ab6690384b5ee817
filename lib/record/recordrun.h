#pragma once

#include <QDateTime>
#include <QString>
#include <QVector>

namespace Tavrix {

class Device;

// One recorded device: its identity and the configuration it applied.
struct RecordSource
{
    QString devStr;
    QString devKey;
    QString typeName;
    QString serial;
    double sampleRate = 0.0; // per channel, Hz
    QString configuration;   // the applied configuration as INI text
};

// One recorded channel; its index in RecordRun::channels is its run channel number.
struct RecordChannel
{
    int source = 0;      // index into RecordRun::sources
    int physChannel = 0; // 0-based physical channel of the device
    QString name;
    double rangeMin = 0.0;
    double rangeMax = 0.0;
    QString unit; // symbol, for example "V"
    int unitCode = 0;
    int mode = 0;
    QString modeName;
};

// The figures of one processed block, one row of the figures log.
struct RecordFiguresRow
{
    int channel = 0;         // run channel
    double time = 0.0;       // start of the block, s since the start of the recording
    quint64 firstSample = 0; // per-channel number of the block's first sample
    double dc = 0.0;
    double ac = 0.0;
    double peakFreq = 0.0;
    double peakAmp = 0.0;
    double snr = 0.0;
    double thd = 0.0;
    double sinad = 0.0;
    double sfdr = 0.0;
    double enob = 0.0;
};

// What a recording describes: the devices and channels of the run, when it
// started and which software wrote it. Plain data; any thread.
struct RecordRun
{
    QVector<RecordSource> sources;
    QVector<RecordChannel> channels;
    QDateTime startTime = QDateTime::currentDateTimeUtc();
    QString softwareVersion = defaultSoftwareVersion();

    // Appends the device and its enabled ADC channels ("Channel N", N the
    // 1-based physical number) in the order of the device's enabled channels,
    // which is the order of a run's channel list. A device without ADC adds
    // nothing and answers false.
    bool addDevice(const Device *dev);

    static QString defaultSoftwareVersion();
    // The configuration as INI text, "" for a device without one.
    static QString configurationText(const Device *dev);
};

} // namespace Tavrix
