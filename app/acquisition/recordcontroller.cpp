#include "acquisition/recordcontroller.h"

#include <QSettings>

#include <cmath>
#include <limits>

#include "acquisition/adcreceiver.h"
#include "acquisition/channelinfo.h"
#include "core/log.h"
#include "device/device.h"
#include "record/recordrun.h"

namespace TavrixStudio {

const char RecordController::SettingsGroup[] = "Recording";
const char RecordController::KeyFolder[] = "folder";
const char RecordController::KeyFiguresLog[] = "figuresLog";
const char RecordController::KeyDoublePrecision[] = "doublePrecision";

namespace {

// A figure of the block, NaN when its plugin did not run (spectral processing off).
double figure(const DataBlock &block, const char *name)
{
    const QVariant v = block.results.value(QLatin1String(name));
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : std::numeric_limits<double>::quiet_NaN();
}

} // namespace

RecordController::RecordController(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<Tavrix::Error>("Tavrix::Error");
}

RecordController::~RecordController()
{
    // The window closes with the run stopped; this is the last guard that the
    // writer thread is joined and the file closed.
    for (const QMetaObject::Connection &c : qAsConst(m_taps))
        disconnect(c);
    if (m_writer)
        m_writer->stop();
}

bool RecordController::isRecording() const
{
    return m_writer && m_writer->isRecording();
}

Tavrix::RecordWriter::Stats RecordController::stats() const
{
    return m_writer ? m_writer->stats() : Tavrix::RecordWriter::Stats();
}

void RecordController::arm(const QString &path)
{
    if (path.isEmpty())
        return;
    if (m_writer)
        stopRecording(false);
    m_path = path;
    if (m_runOn)
        startRecording();
}

void RecordController::disarm()
{
    const bool armed = isArmed();
    if (m_writer)
        stopRecording(false);
    m_path.clear();
    if (armed)
        emit recordingStopped();
}

void RecordController::runPrepared(const QList<AdcReceiver *> &receivers,
                                   const QVector<QSharedPointer<ChannelInfo>> &channels)
{
    m_receivers = receivers;
    m_channels = channels;
    m_runOn = true;
    if (isArmed())
        startRecording();
}

void RecordController::runStopped()
{
    m_runOn = false;
    // Every receiver has been joined: the writer has all the run's samples.
    disarm();
    m_receivers.clear();
    m_channels.clear();
}

void RecordController::startRecording()
{
    if (m_writer || m_channels.isEmpty())
        return;

    Tavrix::RecordRun run;
    for (AdcReceiver *r : qAsConst(m_receivers))
        run.addDevice(r->device().data());

    QSettings settings;
    settings.beginGroup(QLatin1String(SettingsGroup));
    Tavrix::RecordWriter::Options options;
    options.doublePrecision = settings.value(QLatin1String(KeyDoublePrecision), false).toBool();
    options.figuresLog = settings.value(QLatin1String(KeyFiguresLog), false).toBool();
    settings.endGroup();
    if (m_optionsHook)
        m_optionsHook(options);
    m_figuresLog = options.figuresLog;

    auto writer = std::make_shared<Tavrix::RecordWriter>();
    Tavrix::Error err = run.channels.size() == m_channels.size()
                            ? writer->start(m_path, run, options)
                            : Tavrix::Error(-1, tr("The run's channels do not match its devices"));
    if (!err.isSuccess()) {
        Tavrix::Log::instance()->error(tr("Recording to %1 could not start").arg(m_path), err);
        m_path.clear();
        emit recordingFailed(err);
        emit recordingStopped();
        return;
    }
    m_writer = writer;
    m_base = std::make_shared<std::vector<std::atomic<qint64>>>(size_t(m_channels.size()));
    for (std::atomic<qint64> &b : *m_base)
        b.store(-1);

    // Queued: failed() comes from the writer thread. A report of a writer that
    // has since been replaced is dropped.
    Tavrix::RecordWriter *current = writer.get();
    connect(current, &Tavrix::RecordWriter::failed, this, [this, current](Tavrix::Error e) {
        if (m_writer.get() == current)
            onWriterFailed(e);
    }, Qt::QueuedConnection);

    const std::shared_ptr<std::vector<std::atomic<qint64>>> base = m_base;
    for (AdcReceiver *r : qAsConst(m_receivers)) {
        // Direct: runs in the receiver's thread, in the order the chunks are
        // published. The call holds its own references: Qt keeps a running
        // slot alive by a count inside QtCore, which thread checkers do not
        // see, and these order the call before the last release elsewhere.
        m_taps.append(connect(r, &AdcReceiver::dataReceived, this, [writer, base](const AdcDataList &list) {
            const std::shared_ptr<Tavrix::RecordWriter> heldWriter = writer;
            const std::shared_ptr<std::vector<std::atomic<qint64>>> heldBase = base;
            for (const QSharedPointer<AdcReceiver::Data> &d : list) {
                if (!d || !d->channel)
                    continue;
                const int ch = d->channel->num();
                if (ch < 0 || size_t(ch) >= heldBase->size())
                    continue;
                qint64 expected = -1;
                (*heldBase)[size_t(ch)].compare_exchange_strong(expected, qint64(d->firstSample));
                if (!heldWriter->push(ch, d->firstSample, d->values))
                    return; // the writer reports why, once
            }
        }, Qt::DirectConnection));
    }
    Tavrix::Log::instance()->info(tr("Recording to %1").arg(m_path));
    emit recordingStarted(m_path);
}

void RecordController::stopRecording(bool failed)
{
    for (const QMetaObject::Connection &c : qAsConst(m_taps))
        disconnect(c);
    m_taps.clear();
    std::shared_ptr<Tavrix::RecordWriter> writer;
    writer.swap(m_writer);
    m_base.reset();
    m_unplaced.clear();
    if (!writer)
        return;
    const Tavrix::Error err = writer->stop();
    const Tavrix::RecordWriter::Stats s = writer->stats();
    if (!err.isSuccess()) {
        Tavrix::Log::instance()->error(tr("Recording to %1 stopped").arg(m_path), err);
        // A failure the writer met before it was told to stop is reported
        // here when its own report has not yet arrived (it is dropped then).
        if (!failed)
            emit recordingFailed(err);
    } else {
        Tavrix::Log::instance()->info(
            tr("Recording to %1 finished: %2 samples").arg(m_path).arg(s.samples));
    }
}

void RecordController::onWriterFailed(Tavrix::Error err)
{
    stopRecording(true);
    m_path.clear();
    emit recordingFailed(err);
    emit recordingStopped();
}

void RecordController::logBlocks(QList<QSharedPointer<DataBlock>> blocks)
{
    if (!m_writer || !m_figuresLog || !m_base)
        return;
    // Rows that waited for their channel's first recorded sample go first.
    QList<UnplacedRow> waiting;
    waiting.swap(m_unplaced);
    for (const UnplacedRow &u : qAsConst(waiting)) {
        if (!placeRow(u.row, u.dt))
            return;
    }
    for (const QSharedPointer<DataBlock> &block : qAsConst(blocks)) {
        if (!block || !block->channel)
            continue;
        const int ch = block->channel->num();
        if (ch < 0 || size_t(ch) >= m_base->size())
            continue;
        Tavrix::RecordFiguresRow row;
        row.channel = ch;
        row.firstSample = block->firstSample;
        row.dc = figure(*block, "DC");
        row.ac = figure(*block, "AC");
        row.peakFreq = figure(*block, "PeakFreq");
        row.peakAmp = figure(*block, "PeakAmp");
        row.snr = figure(*block, "SNR");
        row.thd = figure(*block, "THD");
        row.sinad = figure(*block, "SINAD");
        row.sfdr = figure(*block, "SFDR");
        row.enob = figure(*block, "ENOB");
        if (!placeRow(row, block->dt))
            return;
    }
}

bool RecordController::placeRow(Tavrix::RecordFiguresRow row, double dt)
{
    const qint64 base = (*m_base)[size_t(row.channel)].load();
    // A receiver cuts a chunk into blocks before the tap sees the chunk, so a
    // block may be shown before its channel's first recorded sample is known:
    // its row waits for the next call.
    if (base < 0) {
        if (m_unplaced.size() == MaxUnplacedRows)
            m_unplaced.removeFirst();
        m_unplaced.append({row, dt});
        return true;
    }
    // Blocks cut before the recording began are not in the file.
    if (row.firstSample < quint64(base))
        return true;
    row.time = double(row.firstSample - quint64(base)) * dt;
    return m_writer->pushFigures(row);
}

} // namespace TavrixStudio
