#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

// One output line of the firmware update tool ("stage:event:key=value..."):
// fields split at ":", trimmed, empty ones dropped; the first is the stage,
// the second the event, the rest key=value parameters (a field without "="
// is ignored, text after a second "=" dropped, a repeated key keeps its last
// value). A line with fewer than two fields gives empty stage and event.
// Threads: any; the texts are translated in the calling thread.
class PendaOutRecord : public QObject
{
    Q_OBJECT

public:
    explicit PendaOutRecord(QString line);

    QString stage() const { return m_stage; }
    QString event() const { return m_event; }
    const QHash<QString, QString> &params() const { return m_params; }

    // Text of the stage, empty for a stage the tool does not document.
    QString stageName() const;
    // The "err_code" of an error record (0 when absent or not a number), else 0.
    int errorCode() const;
    // Text of errorCode(); for a code the tool does not document, its "err_str".
    QString errorDescr() const;
    // Text of "err_type": utility, device or interface; else empty.
    QString errorTypeDescr() const;

private:
    bool hasErrorCode(int *code) const;

    QString m_stage;
    QString m_event;
    QHash<QString, QString> m_params;
};

// Cuts the tool's output into lines while holding at most maxLine bytes of a
// line: the rest of a longer line is dropped up to its newline, so a tool
// that never ends its line cannot make the buffer grow.
class PendaOutLineSplitter
{
public:
    static constexpr int maxLine = 4096;

    void append(const QByteArray &data);
    // The next complete line without its newline; false when none is complete.
    bool nextLine(QByteArray *line);
    // What is left of an unfinished line (the tool ended without a newline).
    QByteArray takeRest();
    int buffered() const { return m_buffer.size() - m_pos; }

private:
    QByteArray m_buffer;
    int m_pos = 0;
    bool m_skipping = false; // dropping the excess of an overlong line
};
