/*
 * Formats a message on the caller's stack and passes it to one process-wide handler, under the
 * mutex that also guards installing it.
 */
#include "vexallog.h"

#include "vexal.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace Vexal {
namespace {

struct LogState
{
    std::mutex mutex;
    vexal_log_handler handler = nullptr;
    void *context = nullptr;
};

LogState &logState()
{
    // Never destroyed: the measurement thread may still report during exit.
    static LogState *s = new LogState;
    return *s;
}

} // namespace

void logMessage(int level, const char *format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 511 characters plus the terminating zero.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    LogState &s = logState();
    // Held during the handler call, so a handler that logs or installs another would lock this
    // non-recursive mutex twice.
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.handler)
        s.handler(level, text, s.context);
}

} // namespace Vexal

extern "C" void vexal_set_log_handler(vexal_log_handler handler, void *context)
{
    Vexal::LogState &s = Vexal::logState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.handler = handler;
    s.context = context;
}
