#pragma once

#include "core/error.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QSharedPointer>
#include <QString>

#include <mutex>

namespace Tavrix {

class Device;

// A log level: severity number (smaller is more severe), translated name and
// the text colour of its records.
class LogLevel
{
public:
    enum Number : int {
        LevelCritical = 1,
        LevelError = 2,
        LevelWarning = 3,
        LevelInfo = 4,
        LevelDetail = 5,
        LevelDebug1 = 6,
        LevelDebug2 = 7,
        LevelDebug3 = 8,
    };

    // Number 0, empty name, invalid colour: the answer for an unknown number.
    LogLevel() = default;
    LogLevel(Number number, const QString &name, const QColor &color);

    Number number() const { return m_number; }
    QString name() const { return m_name; }
    QColor color() const { return m_color; }

private:
    Number m_number = Number(0);
    QString m_name;
    QColor m_color;
};

// One log record, made once by Log::report and never modified afterwards;
// handed around as QSharedPointer<LogMessage>, so it is safe to read in any thread.
class LogMessage
{
public:
    LogMessage(const LogLevel &level, const Error &err, const QString &msg, const QDateTime &time);

    LogLevel level() const { return m_level; }
    Error err() const { return m_err; }
    QString msg() const { return m_msg; }
    QDateTime time() const { return m_time; }

private:
    LogLevel m_level;
    Error m_err;
    QString m_msg;
    QDateTime m_time;
};

// The process-wide log: turns every report into a timestamped record and emits
// it with message(). It keeps no history and filters nothing.
//
// Threads: report() and the shortcuts may be called from any thread; the
// record is built and message() emitted in the calling thread, so receivers in
// the GUI thread get it as a queued call through an automatic connection.
// level() and logLevels() may be called from any thread; retranslate() is
// called in the GUI thread on a language change.
//
// Device names: this library cannot see the device classes, so a report with
// a device asks a namer function for the device string. The device library
// registers it once with setDeviceNamer(); until then the text is left as is.
class Log : public QObject
{
    Q_OBJECT

public:
    using DeviceNamer = QString (*)(const Device *dev);

    static Log *instance();

    // Thread-safe; the namer itself must be callable from any thread.
    static void setDeviceNamer(DeviceNamer namer);

    // A copy of the level record, or a default LogLevel for an unknown number.
    LogLevel level(LogLevel::Number lvl) const;
    // The eight levels in creation order, with the names of the current language.
    QList<LogLevel> logLevels() const;

    void retranslate();

signals:
    void message(QSharedPointer<LogMessage> msg);

public slots:
    void report(Tavrix::LogLevel::Number lvl, const QString &msg, Tavrix::Device *dev = nullptr,
                Tavrix::Error err = Tavrix::Error::Success());
    void info(const QString &msg, Tavrix::Device *dev = nullptr);
    void detail(const QString &msg, Tavrix::Device *dev = nullptr);
    void warning(const QString &msg, Tavrix::Device *dev = nullptr);
    void error(const QString &msg, Tavrix::Error err, Tavrix::Device *dev = nullptr);

private:
    Log();
    ~Log() override;

    void initLevel(LogLevel::Number lvl, Qt::GlobalColor color);

    // Guards the level table against retranslate() during reports. A standard
    // mutex, so that thread checkers see the hand-over between threads.
    mutable std::mutex m_lock;
    QHash<int, LogLevel> m_levels;
    QList<LogLevel::Number> m_order;
};

} // namespace Tavrix

Q_DECLARE_METATYPE(Tavrix::LogLevel)
Q_DECLARE_METATYPE(QSharedPointer<Tavrix::LogMessage>)
