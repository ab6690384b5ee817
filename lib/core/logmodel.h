#pragma once

#include "core/log.h"

#include <QAbstractTableModel>
#include <QList>
#include <QMutex>
#include <QSharedPointer>

namespace Tavrix {

// Table of log records (time, level, text). Keeps every record received since
// start or the last clear() and shows those at or above the selected level.
// The selected level is kept in the settings ("LogModel"/"loglvl").
//
// Threads: lives in the GUI thread; the log's records arrive there as queued
// calls, so the record lists are only touched in the GUI thread.
class LogModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit LogModel(QObject *parent = nullptr);
    ~LogModel() override;

    LogLevel logLevel() const { return m_level; }

    // Levels critical, error and warning show an attached error that is not a success.
    bool showErrRequired(QSharedPointer<LogMessage> msg) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

public slots:
    void setLogLevel(Tavrix::LogLevel lvl);
    void clear();
    void addNewMessage(QSharedPointer<LogMessage> msg);
    // Appends the records of msgList that pass the level; the caller holds the lock.
    void addMessageList(QList<QSharedPointer<LogMessage>> msgList);
    // Rebuilds the shown rows from all records: one removal, one insertion.
    void redrawLogRecords();

private:
    QList<QSharedPointer<LogMessage>> m_shown;
    QList<QSharedPointer<LogMessage>> m_all;
    LogLevel m_level;
    QMutex m_lock; // not recursive: addMessageList never takes it
};

} // namespace Tavrix
