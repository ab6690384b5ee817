/*
 * Lets a test check what was logged: each message is appended to a list as it is emitted, and the
 * texts can be read back by level.
 */
#pragma once

#include "core/log.h"

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QStringList>

namespace TavrixTest {

// Collects the log's records, in the reporting thread, while it lives.
class LogSpy : public QObject
{
    Q_OBJECT

public:
    LogSpy()
    {
        // The append takes no lock, so read the list only while no other thread can log.
        connect(Tavrix::Log::instance(), &Tavrix::Log::message, this,
                [this](QSharedPointer<Tavrix::LogMessage> msg) { records.append(msg); }, Qt::DirectConnection);
    }
    QStringList texts(Tavrix::LogLevel::Number level) const
    {
        QStringList out;
        for (const auto &r : records) {
            if (r->level().number() == level)
                out.append(r->msg());
        }
        return out;
    }
    QList<QSharedPointer<Tavrix::LogMessage>> records;
};

} // namespace TavrixTest
