/*
 * Turns the raw output of the update tool into lines, and each line into a record with texts to
 * show. PendaOutLineSplitter takes chunks cut at arbitrary places; the caller appends one, calls
 * nextLine until it returns false, and calls takeRest once the tool has ended. Its buffer, read
 * position and skip flag carry an unfinished line from one chunk to the next. Each line then goes
 * to a PendaOutRecord, which parses it once in its constructor and afterwards only looks up texts
 * for the stored stage, event and parameters.
 */
#include "devices/pendaoutrecord.h"

#include <QVector>

PendaOutRecord::PendaOutRecord(QString line)
{
    QStringList fields;
    const QStringList parts = line.split(QLatin1Char(':'));
    // Empty fields go before the count, so ":start:" has one field and leaves the record empty,
    // while "::recovery:start" still has recovery as its stage. A colon also ends a value:
    // "err_str=a:b" keeps "a", and "b" is ignored for lack of "=".
    for (const QString &part : parts) {
        const QString field = part.trimmed();
        if (!field.isEmpty())
            fields << field;
    }
    if (fields.size() < 2)
        return;
    m_stage = fields[0];
    m_event = fields[1];
    for (int i = 2; i < fields.size(); ++i) {
        const QStringList kv = fields[i].split(QLatin1Char('='));
        if (kv.size() < 2)
            continue;
        // "write_firmware:progress:cpl_size=512:full_size=1024" ends up with two parameters, which
        // PendaDialog turns into 47 on its progress bar. "key=" is kept with an empty value.
        m_params.insert(kv[0].trimmed(), kv[1].trimmed());
    }
}

QString PendaOutRecord::stageName() const
{
    // The table is built on the first call and holds untranslated source texts. QT_TR_NOOP only
    // marks them for the translation tools; the lookup goes through tr() on each call, so a
    // translator installed later still takes effect.
    static const QHash<QString, const char *> names = {
        {QStringLiteral("check_params"), QT_TR_NOOP("Check input parameters")},
        {QStringLiteral("open_device"), QT_TR_NOOP("Open device")},
        {QStringLiteral("check_info"), QT_TR_NOOP("Check device information")},
        {QStringLiteral("get_devmode"), QT_TR_NOOP("Get device mode")},
        {QStringLiteral("check_devmode"), QT_TR_NOOP("Check device mode")},
        {QStringLiteral("get_bootver"), QT_TR_NOOP("Get bootloader version")},
        {QStringLiteral("get_devflags"), QT_TR_NOOP("Get device state flags")},
        {QStringLiteral("get_features"), QT_TR_NOOP("Get bootloader features")},
        {QStringLiteral("check_bootver"), QT_TR_NOOP("Check bootloader version")},
        {QStringLiteral("wr_prot_data"), QT_TR_NOOP("Write protected data")},
        {QStringLiteral("write_firmware"), QT_TR_NOOP("Write firmware")},
        {QStringLiteral("write_sign"), QT_TR_NOOP("Write signature/hash")},
        {QStringLiteral("recovery"), QT_TR_NOOP("Recovery main firmware")},
        {QStringLiteral("start_app"), QT_TR_NOOP("Start application")},
    };
    // An unknown stage yields a null pointer, which must not reach tr().
    const char *text = names.value(m_stage);
    return text ? tr(text) : QString();
}

// Tells a real code of 0 from a missing or unreadable one, which errorCode() cannot. The code is
// written in every case, 0 on failure.
bool PendaOutRecord::hasErrorCode(int *code) const
{
    bool ok = false;
    *code = 0;
    if (m_event == QLatin1String("error")) {
        // A missing key gives an empty string, and toInt reports failure for that just as for
        // "abc", "0x10" or a number beyond int.
        const int value = m_params.value(QStringLiteral("err_code")).toInt(&ok, 10);
        if (ok)
            *code = value;
    }
    return ok;
}

int PendaOutRecord::errorCode() const
{
    int code = 0;
    // The result is dropped on purpose: the code is already 0 on failure.
    hasErrorCode(&code);
    return code;
}

QString PendaOutRecord::errorDescr() const
{
    // Keyed by the tool's own codes, so a new code needs a new entry here; until then the tool's
    // err_str is shown.
    static const QHash<int, const char *> texts = {
        {0, QT_TR_NOOP("Done successfully")},
        {-10003, QT_TR_NOOP("Unsupported signature hash algorithm")},
        {-10002, QT_TR_NOOP("Unsupported signature cryptographic algorithm")},
        {-10001, QT_TR_NOOP("Invalid signature packet format")},
        {-10000, QT_TR_NOOP("Received not complete signature packet")},
        {-1032, QT_TR_NOOP("Unsupported firmware type")},
        {-1031, QT_TR_NOOP("Current firmware is not selected")},
        {-1030, QT_TR_NOOP("Flash erase error")},
        {-1029, QT_TR_NOOP("Flash compare operation failed")},
        {-1028, QT_TR_NOOP("Invalid signature format")},
        {-1027, QT_TR_NOOP("Invalid xz archive format")},
        {-1026, QT_TR_NOOP("Operation aborted by another request")},
        {-1025, QT_TR_NOOP("Invalid register address")},
        {-1024, QT_TR_NOOP("Protected block integrity check error")},
        {-1023, QT_TR_NOOP("Write protected block is disabled")},
        {-1022, QT_TR_NOOP("invalid protection block size")},
        {-1021, QT_TR_NOOP("Invalid firmware size")},
        {-1020, QT_TR_NOOP("Main application is't present")},
        {-1019, QT_TR_NOOP("Reserve copy is't present")},
        {-1018, QT_TR_NOOP("Invalid special command sign")},
        {-1017, QT_TR_NOOP("Invalid special command parameters")},
        {-1016, QT_TR_NOOP("Unsupported special command code")},
        {-1015, QT_TR_NOOP("Write development firmware is disabled")},
        {-1014, QT_TR_NOOP("Invalid firmware hash")},
        {-1013, QT_TR_NOOP("Write firmware without signature is disabled")},
        {-1012, QT_TR_NOOP("Invalid flash write sector")},
        {-1011, QT_TR_NOOP("Firmware integrity check error")},
        {-1010, QT_TR_NOOP("Unpack operation is not complete")},
        {-1009, QT_TR_NOOP("Unpack operation is not supported")},
        {-1008, QT_TR_NOOP("Invalid command")},
        {-1007, QT_TR_NOOP("Invalid request data length")},
        {-1006, QT_TR_NOOP("Invalid start address in firmware")},
        {-1005, QT_TR_NOOP("Flash memory write error")},
        {-1004, QT_TR_NOOP("Write this type of firmware is disabled")},
        {-1003, QT_TR_NOOP("Incorrect sign for start write firmware")},
        {-1002, QT_TR_NOOP("Firmware file is invalid or for another device type")},
        {-1001, QT_TR_NOOP("Cannot write unstable firmware as reserve copy")},
        {-1000, QT_TR_NOOP("Signature check failed")},
        {-212, QT_TR_NOOP("Socket system initialization error")},
        {-211, QT_TR_NOOP("Received not expected TFTP packet")},
        {-210, QT_TR_NOOP("Receive insufficient data over TFTP")},
        {-209, QT_TR_NOOP("Received TFTP packets overflow")},
        {-208, QT_TR_NOOP("Receive TFTP error packet")},
        {-207, QT_TR_NOOP("Invalid TFTP block size specified")},
        {-206, QT_TR_NOOP("Invalid UDP port for TFTP interface specified")},
        {-205, QT_TR_NOOP("Invalid TFTP host address specified")},
        {-204, QT_TR_NOOP("TFTP packet response timeout")},
        {-203, QT_TR_NOOP("Invalid format of received TFTP packet")},
        {-202, QT_TR_NOOP("Receive TFTP packet error")},
        {-201, QT_TR_NOOP("Send TFTP packet error")},
        {-200, QT_TR_NOOP("Cannot create socket for TFTP operations")},
        {-107, QT_TR_NOOP("Cannot write modbus registers")},
        {-106, QT_TR_NOOP("Cannot read modbus registers")},
        {-105, QT_TR_NOOP("Cannot open modbus port")},
        {-104, QT_TR_NOOP("Cannot set modbus address")},
        {-103, QT_TR_NOOP("Cannot create modbus context")},
        {-102, QT_TR_NOOP("Invalid modbus address specified")},
        {-101, QT_TR_NOOP("Invalid rs parity specified")},
        {-100, QT_TR_NOOP("Invalid rs baudrate specified")},
        {-18, QT_TR_NOOP("Cannot open file with protected data")},
        {-17, QT_TR_NOOP("Bootloader doesn't support protection data")},
        {-16, QT_TR_NOOP("Invalid output format specified")},
        {-15, QT_TR_NOOP("Bootloader doesn't support recovery operation")},
        {-14, QT_TR_NOOP("Bootloader doesn't support burn withot start application")},
        {-13, QT_TR_NOOP("Device not in bootloader mode")},
        {-12, QT_TR_NOOP("Invalid serial number")},
        {-11, QT_TR_NOOP("Invalid device name")},
        {-10, QT_TR_NOOP("IO request failed")},
        {-9, QT_TR_NOOP("Bootloader device not found")},
        {-8, QT_TR_NOOP("Resource allocation error")},
        {-7, QT_TR_NOOP("Memory allocation error")},
        {-6, QT_TR_NOOP("Cannot open hash file")},
        {-5, QT_TR_NOOP("Cannot open signature file")},
        {-4, QT_TR_NOOP("Cannot open firmware file")},
        {-3, QT_TR_NOOP("Specified invalid interface")},
        {-2, QT_TR_NOOP("Insufficient input arguments")},
        {-1, QT_TR_NOOP("Invalid input parameter")},
    };
    // For a record that is no error the code stays 0, so the text is that of entry 0.
    int code = 0;
    // An error record without a readable code is not a success: its own text stands.
    if (m_event == QLatin1String("error") && !hasErrorCode(&code))
        return m_params.value(QStringLiteral("err_str"));
    const char *text = texts.value(code);
    return text ? tr(text) : m_params.value(QStringLiteral("err_str"));
}

QString PendaOutRecord::errorTypeDescr() const
{
    // The match is exact and case-sensitive; a missing err_type falls through to the empty result.
    const QString type = m_params.value(QStringLiteral("err_type"));
    if (type == QLatin1String("utility"))
        return tr("Utility error");
    if (type == QLatin1String("device"))
        return tr("Device error");
    if (type == QLatin1String("interface"))
        return tr("Interface error");
    return QString();
}

// Copies a chunk piece by piece, each piece ending at a newline, at the end of the data or where
// the line is full. The limit applies to a single line, not to the buffer: complete lines pile up
// until nextLine takes them.
void PendaOutLineSplitter::append(const QByteArray &data)
{
    // Compact once the consumed head outweighs what is left.
    if (m_pos > 0 && m_pos >= m_buffer.size() - m_pos) {
        // With 600 of 1000 bytes consumed, 400 are moved down; with 300 consumed nothing moves
        // yet. A move thus never costs more than the bytes already read.
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    int from = 0;
    while (from < data.size()) {
        if (m_skipping) {
            // The flag outlives the call, so the excess of a line may stretch over many chunks,
            // each dropped whole until one brings the newline.
            const int nl = data.indexOf('\n', from);
            if (nl < 0)
                return;
            m_skipping = false;
            // The newline closes the shortened line; without it the next line would be glued to
            // its first maxLine bytes.
            m_buffer.append('\n');
            from = nl + 1;
            continue;
        }
        // Room left in the unfinished line at the end of the buffer.
        const int lineStart = m_buffer.lastIndexOf('\n') + 1;
        const int tail = m_buffer.size() - qMax(lineStart, m_pos);
        const int nl = data.indexOf('\n', from);
        const int end = nl < 0 ? data.size() : nl + 1;
        const int room = maxLine - tail;
        // The newline does not count: a line of exactly 4096 bytes passes uncut.
        if (end - from - (nl < 0 ? 0 : 1) <= room) {
            m_buffer.append(data.constData() + from, end - from);
            from = end;
        } else {
            // With 4000 bytes waiting and 200 more without a newline, room is 96: those are kept,
            // and the next pass drops the other 104.
            m_buffer.append(data.constData() + from, qMax(room, 0));
            m_skipping = true;
            from += qMax(room, 0);
        }
    }
}

// Hands out a copy, so the line stays valid when the buffer changes. On false the caller's line is
// left untouched.
bool PendaOutLineSplitter::nextLine(QByteArray *line)
{
    const int nl = m_buffer.indexOf('\n', m_pos);
    if (nl < 0)
        return false;
    *line = m_buffer.mid(m_pos, nl - m_pos);
    m_pos = nl + 1;
    // Once everything is read the buffer is emptied at once, so the usual case needs no compaction
    // in append.
    if (m_pos == m_buffer.size()) {
        m_buffer.clear();
        m_pos = 0;
    }
    return true;
}

// Call it after nextLine has returned false; otherwise the result would hold complete lines,
// newlines included.
QByteArray PendaOutLineSplitter::takeRest()
{
    QByteArray rest = m_buffer.mid(m_pos);
    m_buffer.clear();
    m_pos = 0;
    // Without this reset, output appended later would be dropped up to its first newline.
    m_skipping = false;
    return rest;
}
