/*
 * Plays one recorded device back as an ADC. Construction derives the type, info and configuration
 * from the run, opening checks the file against that type and maps its channels, and starting the
 * ADC rewinds to frame 0 and starts the clock. adcGetData() then compares the frames due by that
 * clock with m_position, sleeps if there are none, and interleaves the channels into the caller's
 * buffer.
 */
#include "record/replaydevice.h"

#include "core/stderrors.h"
#include "record/h5util.h"
#include "record/recorderrors.h"
#include "record/replayconfig.h"
#include "record/replaytypeinfo.h"

#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace Tavrix {

namespace {

const ReplayInfo *makeInfo(const QString &path, int source, const RecordRun &run)
{
    const RecordSource src = run.sources.value(source);
    // The table is indexed by physical channel, so it reaches up to the highest one: recorded
    // channels 0, 2 and 5 give six entries, with 1, 3 and 4 left as not recorded. It has at least
    // one entry.
    int chCnt = 1;
    for (const RecordChannel &ch : run.channels) {
        if (ch.source == source)
            chCnt = std::max(chCnt, ch.physChannel + 1);
    }
    QVector<ReplayTypeInfo::Channel> channels(chCnt);
    for (const RecordChannel &ch : run.channels) {
        if (ch.source != source || ch.physChannel < 0)
            continue;
        channels[ch.physChannel] = {ch.rangeMin, ch.rangeMax, true};
    }
    auto *type = new ReplayTypeInfo(src.sampleRate, channels);
    // The serial tells replays apart in the device tree and in the settings.
    return new ReplayInfo(type, QFileInfo(path).fileName() + QStringLiteral(": ") + src.devStr);
}

ReplayConfig *makeConfig(const ReplayInfo *info)
{
    return new ReplayConfig(static_cast<const ReplayTypeInfo *>(info->type()));
}

} // namespace

// Delegates so that the info exists before the base classes are built: Device takes the
// configuration made from it, and DevAdc its channel count.
ReplayDevice::ReplayDevice(const QString &path, int source, const RecordRun &run, QObject *parent)
    : ReplayDevice(path, source, makeInfo(path, source, run), parent)
{
}

ReplayDevice::ReplayDevice(const QString &path, int source, const ReplayInfo *info, QObject *parent)
    : Device(makeConfig(info), info, parent), DevAdc(this, unsigned(info->type()->adc()->adcChannelsCnt())),
      m_path(path), m_source(source)
{
}

ReplayDevice::~ReplayDevice() = default;

const ReplayConfig *ReplayDevice::replayConfig() const
{
    return dynamic_cast<const ReplayConfig *>(config());
}

Error ReplayDevice::protOpen()
{
    if (m_reader.isOpen())
        return Success();
    Error err = m_reader.open(m_path);
    if (!err.isSuccess())
        return err;
    // The file may have been replaced since it was added: it must still hold
    // this device with the same channels.
    const RecordRun &run = m_reader.run();
    const ReplayTypeInfo *type = static_cast<const ReplayTypeInfo *>(devTypeInfo());
    m_fileChannels.clear();
    if (m_source < run.sources.size() && run.sources.at(m_source).sampleRate == type->sampleRate()) {
        // Walking the physical numbers upwards gives ascending order whatever the order in the
        // file; adcGetData() lays out its frames in this order.
        for (int ch = 0; ch < type->adcChannelsCnt(); ++ch) {
            if (!type->channelRecorded(ch))
                continue;
            for (int i = 0; i < run.channels.size(); ++i) {
                if (run.channels.at(i).source == m_source && run.channels.at(i).physChannel == ch) {
                    m_fileChannels.append(i);
                    break;
                }
            }
        }
    }
    int expected = 0;
    for (int ch = 0; ch < type->adcChannelsCnt(); ++ch)
        expected += type->channelRecorded(ch) ? 1 : 0;
    // An empty list must not pass, as adcGetData() divides by its size. The reader is closed again
    // so that the device does not count as opened.
    if (m_fileChannels.isEmpty() || m_fileChannels.size() != expected) {
        m_reader.close();
        return RecordErrors::damagedFile(m_path, RecordErrors::tr("the recorded device has changed"));
    }
    // A frame needs a sample of every channel, so the shortest one sets the length: 1000 and 998
    // samples give 998 frames.
    m_totalFrames = m_reader.sampleCount(m_fileChannels.first());
    for (int ch : qAsConst(m_fileChannels))
        m_totalFrames = std::min(m_totalFrames, m_reader.sampleCount(ch));
    m_rate = type->sampleRate();
    m_position = 0;
    return Success();
}

Error ReplayDevice::protClose()
{
    m_reader.close();
    m_fileChannels.clear();
    m_totalFrames = 0;
    m_position = 0;
    return Success();
}

Error ReplayDevice::protConfigure(const DeviceConfig *cfg)
{
    if (cfg && !dynamic_cast<const ReplayConfig *>(cfg))
        return StdErrors::InvalidConfigType();
    return Success();
}

bool ReplayDevice::adcHoldsData() const
{
    const ReplayConfig *cfg = replayConfig();
    return cfg && !cfg->paced();
}

Error ReplayDevice::protAdcStart()
{
    if (!m_reader.isOpen())
        return RecordErrors::notRecording();
    const ReplayConfig *cfg = replayConfig();
    // Fixed for the whole run: a configuration changed later takes effect at the next start.
    // Without a replay configuration the playback is paced.
    m_paced = !cfg || cfg->paced();
    m_position = 0;
    m_clock.start();
    return Success();
}

Error ReplayDevice::protAdcStop()
{
    // Called at the end of the acquisition thread, which reads the file: a
    // failed read left entries on that thread's error stack, which the
    // library would not free with the thread.
    H5::clearThreadErrors();
    return Success();
}

Error ReplayDevice::adcGetData(double *data, unsigned size, unsigned flags, unsigned tout, unsigned *recvdSize)
{
    Q_UNUSED(flags)
    if (recvdSize)
        *recvdSize = 0;
    if (!adcIsRunning() || !m_reader.isOpen())
        return RecordErrors::notRecording();
    const unsigned k = unsigned(m_fileChannels.size());
    // Only whole frames are delivered: room for 10 values with 4 channels gives 2 frames, and the
    // last 2 places stay unused.
    const quint64 want = size / k;
    if (want == 0)
        return Success();

    // Frames due now: all of them unpaced, else as many as the recorded rate
    // has produced since the start; wait (at most tout) for the next one.
    auto due = [this]() -> quint64 {
        if (!m_paced)
            return m_totalFrames;
        // Computed from the start of the run and not from the last read, so rounding errors do not
        // add up. At 1000 Hz, 10.5 ms after the start, 10 frames are due.
        const double frames = std::floor(double(m_clock.nsecsElapsed()) * 1e-9 * m_rate);
        return std::min<quint64>(m_totalFrames, quint64(std::max(0.0, frames)));
    };
    QElapsedTimer waited;
    waited.start();
    quint64 avail = due();
    while (avail <= m_position && waited.elapsed() < qint64(tout)) {
        qint64 sleepUs = qint64(tout) * 1000 - waited.nsecsElapsed() / 1000;
        if (m_paced && m_position < m_totalFrames) {
            // At 1000 Hz with 10 frames delivered, the next is due at 11000 us; at 10400 us this
            // sleeps about 601 us, the extra one making up for the truncation. At the end of the
            // recording this is skipped and the rest of the timeout is slept.
            const double nextAt = double(m_position + 1) / m_rate * 1e6;
            sleepUs = std::min<qint64>(sleepUs, qint64(nextAt - double(m_clock.nsecsElapsed()) / 1000.0) + 1);
        }
        QThread::usleep(quint64(std::max<qint64>(sleepUs, 1)));
        avail = due();
    }
    if (avail <= m_position)
        return Success();

    // Hands over what is due without waiting to fill the buffer: with room for 100 frames, 25 due
    // and 10 delivered, it gives 15.
    const quint64 n = std::min<quint64>(want, avail - m_position);
    m_buffer.resize(size_t(n));
    for (unsigned i = 0; i < k; ++i) {
        const Error err = m_reader.read(m_fileChannels.at(int(i)), m_position, size_t(n), m_buffer.data());
        if (!err.isSuccess())
            return err;
        // Each channel is read as a block and spread with a step of k: with two channels the first
        // fills places 0, 2, 4 and the second 1, 3, 5.
        double *out = data + i;
        for (quint64 j = 0; j < n; ++j, out += k)
            *out = m_buffer[size_t(j)];
        adcSetChStatus(adcChNum(int(i)), ChStatusOk);
    }
    // Moved only after every channel was read, so a failed read leaves the position and the
    // reported size of 0 unchanged.
    m_position += n;
    if (recvdSize)
        *recvdSize = unsigned(n * k);
    return Success();
}

} // namespace Tavrix
