/*
 * Builds error values by copying their fields; the success text is translated on every call.
 */
#include "core/error.h"

#include <QCoreApplication>

namespace Tavrix {

Error::Error(int code, const QString &msg, int type) : m_code(code), m_msg(msg), m_type(type) {}

Error Error::Success()
{
    return Error(0, QCoreApplication::translate("QObject", "Ok"), ErrorTypeStd);
}

} // namespace Tavrix
