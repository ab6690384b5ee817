/*
 * Receivers queue chunks under a mutex, and one writer thread takes the whole queue at once,
 * writes it in order and flushes the file on a timer. start() resets the state and creates the
 * file before it lets pushes in and launches the thread, which alone uses the file until it is
 * joined. A stop, a full queue and a failed write all end in finish(), which closes the file and
 * leaves the result in m_error.
 */
#include "record/recordwriter.h"

#include "record/h5util.h"
#include "record/recorderrors.h"

#include <QFileInfo>
#include <QStorageInfo>

#include <chrono>

namespace Tavrix {

namespace {

// Asks for the directory rather than the file, because start() calls this before the file is
// created. -1 means unknown, and the callers then skip the limit check.
qint64 freeBytesAt(const QString &path)
{
    QStorageInfo storage(QFileInfo(path).absolutePath());
    storage.refresh();
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

} // namespace

RecordWriter::RecordWriter(QObject *parent) : QObject(parent)
{
    // A queued connection looks up the argument type of failed() by name, so it is registered as
    // the signal spells it.
    qRegisterMetaType<Tavrix::Error>("Tavrix::Error");
}

RecordWriter::~RecordWriter()
{
    stop();
}

Error RecordWriter::start(const QString &path, const RecordRun &run, const Options &options)
{
    // Ends an earlier recording first: assigning to a std::thread that is still joinable would
    // terminate the program.
    stop();
    m_path = path;
    m_options = options;
    m_error = Success();
    m_queue.clear();
    m_queuedBytes = 0;
    m_stopRequested = false;
    m_overrun = false;
    m_samples = 0;
    m_flushedSamples = 0;
    m_fileBytes = 0;
    m_base = QVector<qint64>(run.channels.size(), -1);

    const qint64 free = freeBytesAt(path);
    m_freeBytes = free;
    if (free >= 0 && free < options.minFreeBytes)
        return RecordErrors::diskFull(path);
    const Error err = m_file.create(path, run, options);
    if (!err.isSuccess())
        return err;
    m_fileBytes = QFileInfo(path).size();
    m_clock.start();
    // The release store comes after the reset, so a pusher that sees true also sees the new
    // options. Chunks may queue up even before the writer runs.
    m_accepting.store(true, std::memory_order_release);
    m_thread = std::thread([this] { writeLoop(); });
    return Success();
}

Error RecordWriter::stop()
{
    // A writer that ended by itself after a failure is still joinable and is joined below; a later
    // call just returns the stored result.
    if (!m_thread.joinable())
        return m_error;
    m_accepting.store(false, std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopRequested = true;
    }
    m_cond.notify_one();
    m_thread.join();
    return m_error;
}

RecordWriter::Stats RecordWriter::stats() const
{
    Stats s;
    s.samples = m_samples.load(std::memory_order_relaxed);
    s.flushedSamples = m_flushedSamples.load(std::memory_order_relaxed);
    s.fileBytes = m_fileBytes.load(std::memory_order_relaxed);
    s.freeBytes = m_freeBytes.load(std::memory_order_relaxed);
    s.elapsedMs = m_clock.isValid() ? m_clock.elapsed() : 0;
    s.queuedBytes = m_queuedNow.load(std::memory_order_relaxed);
    return s;
}

bool RecordWriter::push(int channel, quint64 firstSample, const QVector<double> &values)
{
    Item item;
    item.channel = channel;
    item.firstSample = firstSample;
    item.values = values; // shares the receiver's vector, no copy
    return enqueue(std::move(item), qint64(values.size()) * qint64(sizeof(double)) + qint64(sizeof(Item)));
}

bool RecordWriter::pushFigures(const RecordFiguresRow &row)
{
    Item item;
    item.figures = row;
    return enqueue(std::move(item), qint64(sizeof(Item)));
}

bool RecordWriter::enqueue(Item &&item, qint64 bytes)
{
    if (!m_accepting.load(std::memory_order_acquire))
        return false;
    bool taken = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopRequested || m_overrun)
            return false;
        // Counts what waits in the queue, not the batch the writer has already taken. With a limit
        // of 1000 bytes and 900 queued, an item of 100 still fits and one of 101 ends the
        // recording.
        if (m_queuedBytes + bytes > m_options.maxQueueBytes) {
            // What is queued still follows on without a gap: the writer
            // writes it, then ends the recording.
            m_overrun = true;
            m_accepting.store(false, std::memory_order_release);
        } else {
            m_queue.push_back(std::move(item));
            m_queuedBytes += bytes;
            m_queuedNow.store(m_queuedBytes, std::memory_order_relaxed);
            taken = true;
        }
    }
    m_cond.notify_one();
    return taken;
}

void RecordWriter::writeLoop()
{
    using Clock = std::chrono::steady_clock;
    const auto interval = std::chrono::milliseconds(qMax(1, m_options.flushIntervalMs));
    auto nextFlush = Clock::now() + interval;
    std::deque<Item> batch;
    Error err = Success();

    for (;;) {
        bool stopping = false;
        bool overrun = false;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_cond.wait_until(lock, nextFlush,
                              [this] { return !m_queue.empty() || m_stopRequested || m_overrun; });
            // Swapping the queue out keeps the lock off the disk writes. The flags are read under
            // the same lock, and enqueue() adds nothing once either is set, so a batch taken with
            // a flag set is the last one.
            batch.swap(m_queue);
            m_queuedBytes = 0;
            m_queuedNow.store(0, std::memory_order_relaxed);
            stopping = m_stopRequested;
            overrun = m_overrun;
        }
        for (Item &item : batch) {
            err = writeItem(item);
            if (!err.isSuccess())
                break;
        }
        // The next swap hands this deque back as the queue, so the written items must be gone from
        // it.
        batch.clear();
        if (!err.isSuccess())
            break;
        if (overrun) {
            // Nothing more is taken; what was queued before still goes in.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_queue.empty()) {
                err = RecordErrors::overrun();
                break;
            }
            continue;
        }
        if (stopping)
            break;
        if (Clock::now() >= nextFlush) {
            err = m_file.flush();
            if (err.isSuccess())
                err = afterFlush();
            if (!err.isSuccess())
                break;
            nextFlush = Clock::now() + interval;
        }
    }
    finish(err);
}

Error RecordWriter::writeItem(Item &item)
{
    if (item.channel < 0) {
        RecordFiguresRow row = item.figures;
        // With a base of 1000, a row at sample 1500 is stored as 500. Before the channel's first
        // chunk there is no base and the row keeps its number.
        if (row.channel >= 0 && row.channel < m_base.size() && m_base[row.channel] >= 0)
            row.firstSample -= quint64(m_base[row.channel]);
        return m_file.appendFigures({row});
    }
    if (item.channel >= m_base.size())
        return RecordErrors::writeFailed(QStringLiteral("channel %1 is not recorded").arg(item.channel));
    qint64 &base = m_base[item.channel];
    if (base < 0)
        base = qint64(item.firstSample);
    // With a base of 1000 and 500 samples written, the next chunk must start at 1500; one at 1400
    // or 1600 ends the recording with a gap error.
    const quint64 expected = quint64(base) + m_file.samplesWritten(item.channel);
    if (item.firstSample != expected)
        return RecordErrors::sampleGap(item.channel, expected, item.firstSample);
    const Error err = m_file.append(item.channel, item.values.constData(), size_t(item.values.size()));
    if (err.isSuccess())
        m_samples.store(m_file.totalSamples(), std::memory_order_relaxed);
    return err;
}

Error RecordWriter::afterFlush()
{
    m_flushedSamples.store(m_file.totalSamples(), std::memory_order_relaxed);
    m_fileBytes.store(QFileInfo(m_path).size(), std::memory_order_relaxed);
    const qint64 free = freeBytesAt(m_path);
    m_freeBytes.store(free, std::memory_order_relaxed);
    if (free >= 0 && free < m_options.minFreeBytes)
        return RecordErrors::diskFull(m_path);
    return Success();
}

void RecordWriter::finish(const Error &err)
{
    m_accepting.store(false, std::memory_order_release);
    // After a failed write the library may still manage to close; if it does
    // not, the file stays as it was at the last flush.
    Error closeErr = m_file.close();
    // Once the file has closed without error, every written sample counts as flushed. Otherwise
    // the counters stay as the last flush left them.
    if (err.isSuccess() && closeErr.isSuccess()) {
        m_flushedSamples.store(m_samples.load(std::memory_order_relaxed), std::memory_order_relaxed);
        m_fileBytes.store(QFileInfo(m_path).size(), std::memory_order_relaxed);
    }
    const Error result = err.isSuccess() ? closeErr : err;
    // The failure's details are in result; the thread ends here.
    H5::clearThreadErrors();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.clear();
        m_queuedBytes = 0;
        m_error = result;
    }
    if (!result.isSuccess())
        emit failed(result);
}

} // namespace Tavrix
