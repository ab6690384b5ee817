/*
 * Keeps two lists: the full history since the last clear, and the records that pass the selected
 * level, which are the table's rows. A new record goes through the filter into the rows and is
 * then added to the history. Changing the level or clearing ends in redrawLogRecords(), which
 * empties the rows and runs the history through the same filter. The level is restored from the
 * settings on construction.
 */
#include "core/logmodel.h"

#include <QBrush>
#include <QMutexLocker>
#include <QSettings>

namespace Tavrix {

namespace {
const char *const SettingsGroup = "LogModel";
const char *const LevelKey = "loglvl";
const char *const TimeFormat = "h:mm:ss, d.MM.yyyy";

// ColCount must stay last, because columnCount() and data() use it as the number of columns.
enum Column { ColTime, ColLevel, ColText, ColCount };
} // namespace

LogModel::LogModel(QObject *parent) : QAbstractTableModel(parent)
{
    QSettings settings;
    settings.beginGroup(SettingsGroup);
    bool ok = false;
    const int stored = settings.value(LevelKey, int(LogLevel::LevelDetail)).toInt(&ok);
    // A stored 42 parses as a number but is not in the level table, so it comes back with number 0
    // and is replaced by the default below.
    LogLevel lvl = Log::instance()->level(LogLevel::Number(stored));
    // A damaged or unknown value would hide every record; fall back to the default.
    if (!ok || lvl.number() == 0)
        lvl = Log::instance()->level(LogLevel::LevelDetail);
    settings.endGroup();
    setLogLevel(lvl);

    // Connected after the level is set: against the initial level number 0 no record would pass
    // the filter.
    connect(Log::instance(), &Log::message, this, &LogModel::addNewMessage);
}

LogModel::~LogModel()
{
    QSettings settings;
    settings.beginGroup(SettingsGroup);
    // The level is written only here, so a run that ends without destroying the model leaves the
    // old setting in place.
    settings.setValue(LevelKey, int(m_level.number()));
    settings.endGroup();
}

bool LogModel::showErrRequired(QSharedPointer<LogMessage> msg) const
{
    const LogLevel::Number n = msg->level().number();
    const bool severe =
        n == LogLevel::LevelCritical || n == LogLevel::LevelError || n == LogLevel::LevelWarning;
    return severe && msg->err() != Error::Success();
}

int LogModel::rowCount(const QModelIndex &parent) const
{
    // Cells have no children, so a valid parent must give 0 rows.
    return parent.isValid() ? 0 : m_shown.size();
}

int LogModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColCount;
}

QVariant LogModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown.size() || index.column() >= ColCount)
        return QVariant();
    const QSharedPointer<LogMessage> &msg = m_shown.at(index.row());

    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case ColTime:
            return msg->time().toString(QString::fromLatin1(TimeFormat));
        case ColLevel:
            // With English names, an error record carrying code -7 reads "Errors (-7)" here, and
            // the text column appends the error's message after a colon.
            if (showErrRequired(msg))
                return msg->level().name() + QStringLiteral(" (%1)").arg(msg->err().code());
            return msg->level().name();
        case ColText:
            if (showErrRequired(msg))
                return msg->msg() + QStringLiteral(": %1").arg(msg->err().msg());
            return msg->msg();
        }
        break;
    case Qt::ForegroundRole:
        return QBrush(msg->level().color());
    case Qt::ToolTipRole:
        // The tooltip leaves out the error message that the text column may append.
        return msg->msg();
    }
    return QVariant();
}

QVariant LogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case ColTime:
        return tr("Record time");
    case ColLevel:
        return tr("Level");
    case ColText:
        return tr("Text");
    }
    return QVariant();
}

Qt::ItemFlags LogModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void LogModel::setLogLevel(LogLevel lvl)
{
    // Must be set before the rebuild, which filters by m_level.
    m_level = lvl;
    redrawLogRecords();
}

void LogModel::clear()
{
    // With the history emptied first, the rebuild removes the rows and inserts none.
    m_all.clear();
    redrawLogRecords();
}

void LogModel::addNewMessage(QSharedPointer<LogMessage> msg)
{
    QMutexLocker locker(&m_lock);
    addMessageList({msg});
    // A record that fails the filter is still kept, so choosing a more detailed level later brings
    // it into view.
    m_all.append(msg);
}

void LogModel::addMessageList(QList<QSharedPointer<LogMessage>> msgList)
{
    QList<QSharedPointer<LogMessage>> kept;
    for (const QSharedPointer<LogMessage> &msg : qAsConst(msgList)) {
        // Smaller is more severe: at warning (3) an error (2) passes and info (4) is dropped.
        if (msg->level().number() <= m_level.number())
            kept.append(msg);
    }
    // An empty batch would give beginInsertRows() a last row before the first, which it does not
    // accept.
    if (kept.isEmpty())
        return;
    const int first = m_shown.size();
    // The range is inclusive: with 10 rows shown and 3 kept, it is 10 to 12.
    beginInsertRows(QModelIndex(), first, first + kept.size() - 1);
    m_shown.append(kept);
    endInsertRows();
}

void LogModel::redrawLogRecords()
{
    // Held while the row signals go out, so a directly connected slot must not call setLogLevel(),
    // clear() or addNewMessage(): locking again would deadlock.
    QMutexLocker locker(&m_lock);
    if (!m_shown.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, m_shown.size() - 1);
        m_shown.clear();
        endRemoveRows();
    }
    addMessageList(m_all);
}

} // namespace Tavrix
