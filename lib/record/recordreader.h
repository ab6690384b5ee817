#pragma once

#include "core/error.h"
#include "record/recordrun.h"

#include <QString>
#include <QVector>

#include <memory>

namespace Tavrix {

// Opens a recording file and checks that it is one: the format name and a
// version this reader knows, every device group and channel dataset with its
// attributes and a 1-D floating-point sample set. Anything else is refused
// with an error naming the file. A file whose writer was cut off (crash, kill)
// is opened as its last flush left it.
//
// Threads: one thread at a time.
class RecordReader
{
public:
    RecordReader();
    ~RecordReader();
    RecordReader(const RecordReader &) = delete;
    RecordReader &operator=(const RecordReader &) = delete;

    Error open(const QString &path);
    void close();
    bool isOpen() const;

    QString path() const { return m_path; }
    // Devices, channels, start time and software version as recorded.
    const RecordRun &run() const { return m_run; }
    int formatVersion() const { return m_formatVersion; }
    QString sampleType() const { return m_sampleType; }
    // Whether the file was left open by its writer (not closed normally).
    bool wasCutOff() const { return m_cutOff; }

    // Samples of a run channel in the file.
    quint64 sampleCount(int channel) const;
    // Reads n samples from offset into out (as doubles).
    Error read(int channel, quint64 offset, size_t n, double *out) const;

    bool hasFigures() const;
    Error readFigures(QVector<RecordFiguresRow> *rows) const;

private:
    struct Impl;
    Error validate();

    std::unique_ptr<Impl> d;
    QString m_path;
    RecordRun m_run;
    int m_formatVersion = 0;
    QString m_sampleType;
    bool m_cutOff = false;
};

} // namespace Tavrix
