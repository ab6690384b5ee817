/*
 * Formats figures rows as CSV and writes them to a device or, through exportFile, to a named file.
 * exportFile takes the rows from the reader, builds one display name per run channel and hands
 * both to write, which assembles the whole text in memory before a single device write. headerLine
 * and rowLine share only their column order, so a column added to one must be added at the same
 * place in the other.
 */
#include "record/figurescsv.h"

#include "record/recorderrors.h"
#include "record/recordreader.h"

#include <QSaveFile>

namespace Tavrix {
namespace FiguresCsv {

namespace {

// Seventeen significant digits let a double be read back to the same value; 0.1 comes out as
// 0.10000000000000001.
QString number(double v)
{
    return QString::number(v, 'g', 17);
}

// Quotes a text field when it holds a separator, a quote or a line break.
QString field(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer pair goes on: a"b becomes "a""b".
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

QString headerLine()
{
    return QStringLiteral("Channel,Name,Time,FirstSample,DC,AC,PeakFreq,PeakAmp,SNR,THD,SINAD,SFDR,ENOB");
}

QString rowLine(const RecordFiguresRow &row, const QString &channelName)
{
    const QStringList fields = {QString::number(row.channel), field(channelName), number(row.time),
                                QString::number(row.firstSample), number(row.dc), number(row.ac),
                                number(row.peakFreq), number(row.peakAmp), number(row.snr),
                                number(row.thd), number(row.sinad), number(row.sfdr),
                                number(row.enob)};
    return fields.join(QLatin1Char(','));
}

bool write(QIODevice *out, const QVector<RecordFiguresRow> &rows, const QVector<QString> &channelNames)
{
    QByteArray text = headerLine().toUtf8() + '\n';
    for (const RecordFiguresRow &row : rows) {
        // A row whose channel has no name is still written, with an empty name field.
        const QString name = row.channel >= 0 && row.channel < channelNames.size() ? channelNames.at(row.channel)
                                                                                   : QString();
        text += rowLine(row, name).toUtf8() + '\n';
    }
    return out->write(text) == text.size();
}

Error exportFile(const RecordReader &reader, const QString &path)
{
    QVector<RecordFiguresRow> rows;
    const Error err = reader.readFigures(&rows);
    if (!err.isSuccess())
        return err;
    QVector<QString> names;
    for (const RecordChannel &ch : reader.run().channels)
        names.append(reader.run().sources.value(ch.source).devStr + QStringLiteral(" - ") + ch.name);
    // Written aside and renamed, so a failed export never leaves half a file.
    QSaveFile file(path);
    // commit() is reached only after a complete write; without it the existing file at path stays
    // as it was.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || !write(&file, rows, names) || !file.commit())
        return RecordErrors::csvFailed(path, file.errorString());
    return Success();
}

} // namespace FiguresCsv
} // namespace Tavrix
