#pragma once

namespace Vexal {

// Formats a message and hands it to the installed log handler, if any.
// Any thread; calls to the handler are serialised.
void logMessage(int level, const char *format, ...) __attribute__((format(printf, 2, 3)));

} // namespace Vexal
