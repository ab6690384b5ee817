/*
 * Turns each report into one record and emits it in the calling thread. The shortcuts funnel into
 * report(), which adds the device string if a namer is set, copies the level from the table and
 * stamps the time. The constructor fills the level table, and retranslate() later swaps only the
 * names; the table and its order list are accessed under one mutex.
 */
#include "core/log.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>

namespace Tavrix {

namespace {
// Kept outside the log object and initialised to null at compile time, so a namer can be
// registered before the first instance() call.
std::atomic<Log::DeviceNamer> s_deviceNamer{nullptr};
} // namespace

LogLevel::LogLevel(Number number, const QString &name, const QColor &color)
    : m_number(number), m_name(name), m_color(color)
{
}

LogMessage::LogMessage(const LogLevel &level, const Error &err, const QString &msg, const QDateTime &time)
    : m_level(level), m_err(err), m_msg(msg), m_time(time)
{
}

Log *Log::instance()
{
    // The language guarantees a single construction even if several threads make the first call
    // together; the others wait for it.
    static Log s_log;
    return &s_log;
}

void Log::setDeviceNamer(DeviceNamer namer)
{
    s_deviceNamer.store(namer);
}

// Without an application object the log stays in the thread that made the first instance() call.
Log::Log()
{
    // The first report may come from a worker thread; the log still belongs to
    // the application thread, which outlives every worker.
    if (QCoreApplication *app = QCoreApplication::instance())
        moveToThread(app->thread());

    qRegisterMetaType<QSharedPointer<LogMessage>>();
    // Queued delivery looks argument types up by name, and the signal spells this one without the
    // namespace, so that spelling is registered as well.
    qRegisterMetaType<QSharedPointer<LogMessage>>("QSharedPointer<LogMessage>");
    qRegisterMetaType<Error>("Tavrix::Error");

    // The order of these calls is the order logLevels() returns. Names stay empty until
    // retranslate() fills them.
    initLevel(LogLevel::LevelCritical, Qt::darkRed);
    initLevel(LogLevel::LevelError, Qt::red);
    initLevel(LogLevel::LevelWarning, Qt::darkYellow);
    initLevel(LogLevel::LevelInfo, Qt::darkGreen);
    initLevel(LogLevel::LevelDetail, Qt::black);
    initLevel(LogLevel::LevelDebug1, Qt::gray);
    initLevel(LogLevel::LevelDebug2, Qt::gray);
    initLevel(LogLevel::LevelDebug3, Qt::gray);
    retranslate();
}

Log::~Log() = default;

void Log::initLevel(LogLevel::Number lvl, Qt::GlobalColor color)
{
    std::lock_guard<std::mutex> locker(m_lock);
    m_levels.insert(lvl, LogLevel(lvl, QString(), QColor(color)));
    m_order.append(lvl);
}

void Log::retranslate()
{
    // The context is spelled out: lupdate cannot follow the class past the typed
    // enum in log.h and would file tr() texts under a wrong context.
    const QHash<int, QString> names = {
        {LogLevel::LevelCritical, QCoreApplication::translate("Tavrix::Log", "Critical Errors")},
        {LogLevel::LevelError, QCoreApplication::translate("Tavrix::Log", "Errors")},
        {LogLevel::LevelWarning, QCoreApplication::translate("Tavrix::Log", "Warnings")},
        {LogLevel::LevelInfo, QCoreApplication::translate("Tavrix::Log", "Info")},
        {LogLevel::LevelDetail, QCoreApplication::translate("Tavrix::Log", "Details")},
        {LogLevel::LevelDebug1, QCoreApplication::translate("Tavrix::Log", "Debug 1")},
        {LogLevel::LevelDebug2, QCoreApplication::translate("Tavrix::Log", "Debug 2")},
        {LogLevel::LevelDebug3, QCoreApplication::translate("Tavrix::Log", "Debug 3")},
    };
    // Taken only after the translations are looked up, so reports in other threads wait just for
    // the swap of names.
    std::lock_guard<std::mutex> locker(m_lock);
    for (auto it = m_levels.begin(); it != m_levels.end(); ++it) {
        const LogLevel &old = it.value();
        *it = LogLevel(old.number(), names.value(old.number()), old.color());
    }
}

LogLevel Log::level(LogLevel::Number lvl) const
{
    std::lock_guard<std::mutex> locker(m_lock);
    // Copied while the lock is held, so a caller never sees an entry that retranslate() is halfway
    // through replacing.
    return m_levels.value(lvl);
}

QList<LogLevel> Log::logLevels() const
{
    std::lock_guard<std::mutex> locker(m_lock);
    QList<LogLevel> levels;
    for (LogLevel::Number n : m_order)
        levels.append(m_levels.value(n));
    return levels;
}

void Log::report(LogLevel::Number lvl, const QString &msg, Device *dev, Error err)
{
    QString text = msg;
    if (dev) {
        // Loaded once into a local, so the null test and the call use the same function even if
        // another thread changes it in between.
        if (DeviceNamer namer = s_deviceNamer.load())
            text = namer(dev) + QStringLiteral(": ") + msg;
    }
    // level() has released the mutex before message() is emitted, so a directly connected receiver
    // can call level() or report() without deadlocking.
    auto record = QSharedPointer<LogMessage>::create(level(lvl), err, text, QDateTime::currentDateTime());
    emit message(record);
}

void Log::info(const QString &msg, Device *dev)
{
    report(LogLevel::LevelInfo, msg, dev, Error::Success());
}

void Log::detail(const QString &msg, Device *dev)
{
    report(LogLevel::LevelDetail, msg, dev, Error::Success());
}

void Log::warning(const QString &msg, Device *dev)
{
    report(LogLevel::LevelWarning, msg, dev, Error::Success());
}

// The error comes before the device here, the reverse of report(), and has no default.
void Log::error(const QString &msg, Error err, Device *dev)
{
    report(LogLevel::LevelError, msg, dev, err);
}

} // namespace Tavrix
