#pragma once

#include "device/devadc.h"
#include "device/device.h"
#include "record/recordreader.h"

#include <QElapsedTimer>
#include <QString>
#include <QVector>

#include <vector>

namespace Tavrix {

class ReplayConfig;
class ReplayInfo;

// A read-only device that plays back the channels of one recorded device from
// a recording file: its ADC delivers the recorded samples in frames, at the
// recorded rate (paced) or as fast as they are read. When the recording is
// exhausted it delivers nothing more (each read waits its timeout), so the run
// goes on until the user stops it; atEnd() tells that it is over.
//
// Threads: construction, open, close and configure in the GUI thread;
// adcGetData() and the ADC start and stop as any device's (the acquisition
// thread reads while nobody else touches the device).
class ReplayDevice : public Device, public DevAdc
{
    Q_OBJECT
    Q_INTERFACES(Tavrix::DevAdc)

public:
    // source: index of the recorded device in the file's run.
    ReplayDevice(const QString &path, int source, const RecordRun &run, QObject *parent = nullptr);
    ~ReplayDevice() override;

    QString location() const override { return m_path; }
    bool isOpened() const override { return m_reader.isOpen(); }
    DevAdc *devAdc() override { return this; }

    Error adcGetData(double *data, unsigned size, unsigned flags, unsigned tout, unsigned *recvdSize) override;
    // Played back as fast as it is read, the recording waits for its reader.
    bool adcHoldsData() const override;

    QString path() const { return m_path; }
    int source() const { return m_source; }
    // Frames of the recording and frames delivered since the ADC started.
    quint64 totalFrames() const { return m_totalFrames; }
    quint64 position() const { return m_position; }
    bool atEnd() const { return isOpened() && m_position >= m_totalFrames; }

protected:
    Error protOpen() override;
    Error protClose() override;
    Error protConfigure(const DeviceConfig *cfg) override;
    Error protAdcStart() override;
    Error protAdcStop() override;

private:
    ReplayDevice(const QString &path, int source, const ReplayInfo *info, QObject *parent);
    const ReplayConfig *replayConfig() const;

    QString m_path;
    int m_source;
    RecordReader m_reader;
    // The file's run channels of this device, in ascending physical order.
    QVector<int> m_fileChannels;
    quint64 m_totalFrames = 0;
    quint64 m_position = 0;
    double m_rate = 0.0;
    bool m_paced = true;
    QElapsedTimer m_clock;
    std::vector<double> m_buffer;
};

} // namespace Tavrix
