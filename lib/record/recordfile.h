#pragma once

#include "core/error.h"
#include "record/recordrun.h"

#include <QString>
#include <QVector>

#include <functional>
#include <memory>

namespace Tavrix {

// Writes one recording file (layout in recordlayout.h): creates the file with
// every dataset and attribute, then switches it to single-writer/multiple-
// reader mode, so that a reader may follow it and a file cut by a crash stays
// readable up to its last flush. Samples are appended per channel.
//
// Threads: one thread at a time (the recording writer thread).
class RecordFile
{
public:
    struct Options
    {
        bool doublePrecision = false; // float64 samples instead of float32
        bool figuresLog = false;      // create the figures table
        unsigned chunkSamples = 32768;
        // Disk space kept allocated ahead of the data. A write that fails
        // half-way leaves the file library unable to close the file, so a
        // full disk must be seen before the library writes: the space is
        // claimed first, and when that fails the recording ends cleanly.
        qint64 reserveBytes = qint64(64) << 20;
        // Claims length bytes of the file from offset without changing its
        // size; answers 0 or an errno value. Empty: the file system's
        // preallocation (or, where there is none, a free-space check).
        std::function<int(qint64 offset, qint64 length)> allocate;
    };

    RecordFile();
    ~RecordFile();
    RecordFile(const RecordFile &) = delete;
    RecordFile &operator=(const RecordFile &) = delete;

    // Creates (or truncates) path. On failure nothing stays open.
    Error create(const QString &path, const RecordRun &run, const Options &options);
    // Appends n samples (volts) to the channel's dataset.
    Error append(int channel, const double *values, size_t n);
    // Appends rows to the figures table; ignored when the table was not asked for.
    Error appendFigures(const QVector<RecordFiguresRow> &rows);
    // Makes everything appended so far durable and visible to readers.
    Error flush();
    // Closes the file; the file is complete and opens without reader options.
    // After a failed write the file is abandoned instead (see failure()).
    Error close();

    bool isOpen() const;
    QString path() const { return m_path; }
    quint64 samplesWritten(int channel) const;
    quint64 totalSamples() const { return m_totalSamples; }
    quint64 figuresRows() const;

private:
    struct Impl;
    // The error of a failed library call. The library has then claimed file
    // space it could not fill; a close would record that in the file's
    // superblock and leave it unreadable, so the file is abandoned: never
    // flushed again, its descriptor closed, so that it stays as its last
    // flush left it.
    Error failure(const QString &what);
    Error failure(const QString &what, const QString &message);
    void abandon();
    // Claims space for incoming bytes ahead of writing them.
    Error ensureSpace(size_t incoming);
    int claim(qint64 offset, qint64 length);

    std::unique_ptr<Impl> d;
    QString m_path;
    quint64 m_totalSamples = 0;
};

} // namespace Tavrix
