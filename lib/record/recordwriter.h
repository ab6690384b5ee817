#pragma once

#include "core/error.h"
#include "record/recordfile.h"
#include "record/recordrun.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QVector>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace Tavrix {

// Records a run: the receivers push every chunk of every channel, a writer
// thread of this object appends them to a RecordFile in order, flushes at
// least once per flush interval and watches the free space. The queue between
// them is bounded: when the writer falls behind, when a chunk does not follow
// the previous one of its channel, or when writing fails or the disk runs
// low, recording stops with one error (failed() and stop()'s result), the file
// is closed valid up to the last sample written, and further pushes are
// refused. The run itself is not affected.
//
// Threads: start(), stop() and the destructor in the thread that owns the
// object; push(), pushFigures(), stats() and isRecording() from any thread.
// failed() is emitted from the writer thread.
class RecordWriter : public QObject
{
    Q_OBJECT

public:
    struct Options : RecordFile::Options
    {
        qint64 maxQueueBytes = qint64(256) << 20; // samples waiting for the disk
        int flushIntervalMs = 500;
        qint64 minFreeBytes = qint64(64) << 20; // stop before the disk is really full
    };

    struct Stats
    {
        quint64 samples = 0;        // written to the file
        quint64 flushedSamples = 0; // durable: a crash keeps at least these
        qint64 fileBytes = 0;
        qint64 freeBytes = -1;      // on the file's volume, -1 when unknown
        qint64 elapsedMs = 0;       // since start()
        qint64 queuedBytes = 0;     // waiting for the writer
    };

    explicit RecordWriter(QObject *parent = nullptr);
    ~RecordWriter() override;

    // Creates the file and starts the writer thread.
    Error start(const QString &path, const RecordRun &run, const Options &options);
    Error start(const QString &path, const RecordRun &run) { return start(path, run, Options()); }
    // Writes what is queued, closes the file and joins the thread. Returns the
    // error that stopped the recording, or success.
    Error stop();

    // Queues samples of a run channel; firstSample is the channel's sample
    // number (any start, but every chunk must follow the previous one).
    // Returns false when the recording does not take it (stopped, failed, or
    // the queue is full, which stops the recording).
    bool push(int channel, quint64 firstSample, const QVector<double> &values);
    // Queues a row of the figures log; its firstSample is in the run's numbering
    // and is stored relative to the channel's first recorded sample.
    bool pushFigures(const RecordFiguresRow &row);

    bool isRecording() const { return m_accepting.load(std::memory_order_acquire); }
    QString path() const { return m_path; }
    Stats stats() const;

signals:
    void failed(Tavrix::Error err);

private:
    struct Item
    {
        int channel = -1; // -1: a figures row
        quint64 firstSample = 0;
        QVector<double> values;
        RecordFiguresRow figures;
    };

    bool enqueue(Item &&item, qint64 bytes);
    void writeLoop();
    Error writeItem(Item &item);
    Error afterFlush();
    void finish(const Error &err);

    QString m_path;
    Options m_options;
    RecordFile m_file;
    QVector<qint64> m_base; // first sample number of each channel, -1 before its first chunk
    std::thread m_thread;

    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::deque<Item> m_queue;
    qint64 m_queuedBytes = 0;
    bool m_stopRequested = false;
    bool m_overrun = false;
    Error m_error;

    std::atomic<bool> m_accepting{false};
    std::atomic<quint64> m_samples{0};
    std::atomic<quint64> m_flushedSamples{0};
    std::atomic<qint64> m_fileBytes{0};
    std::atomic<qint64> m_freeBytes{-1};
    std::atomic<qint64> m_queuedNow{0};
    QElapsedTimer m_clock;
};

} // namespace Tavrix
