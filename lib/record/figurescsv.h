#pragma once

#include "core/error.h"
#include "record/recordrun.h"

#include <QString>
#include <QVector>

class QIODevice;

namespace Tavrix {

class RecordReader;

// The figures log as CSV: a header row, then one row per block with the run
// channel, its name, the block's start time (s) and first sample and the nine
// figures. Numbers in the C locale, full precision, comma separated.
// Threads: any.
namespace FiguresCsv {

QString headerLine();
QString rowLine(const RecordFiguresRow &row, const QString &channelName);
// Writes the header and the rows; names are indexed by run channel.
bool write(QIODevice *out, const QVector<RecordFiguresRow> &rows, const QVector<QString> &channelNames);
// Reads a recording's figures table and writes it to path.
Error exportFile(const RecordReader &reader, const QString &path);

} // namespace FiguresCsv
} // namespace Tavrix
