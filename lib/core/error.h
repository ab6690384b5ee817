#pragma once

#include <QMetaType>
#include <QString>

namespace Tavrix {

// Source of an error code.
enum ErrorType : int {
    ErrorTypeStd = 0,       // the library's own errors and success
    ErrorTypeModuleApi = 4, // codes returned by the module API
};

// The one error value of the system: fallible operations return it instead of
// throwing. Immutable, copied freely, safe to use from any thread.
class Error
{
public:
    static constexpr int ErrorTypeStd = Tavrix::ErrorTypeStd;
    static constexpr int ErrorTypeModuleApi = Tavrix::ErrorTypeModuleApi;

    Error() = default;
    Error(int code, const QString &msg, int type = ErrorTypeStd);

    // Code 0 and type 0 with the translated text "Ok".
    static Error Success();

    int code() const { return m_code; }
    QString msg() const { return m_msg; }
    int type() const { return m_type; }
    bool isSuccess() const { return m_code == 0 && m_type == ErrorTypeStd; }

    // The message never takes part: errors are told apart by code and type.
    bool operator==(const Error &other) const { return m_code == other.m_code && m_type == other.m_type; }
    bool operator!=(const Error &other) const { return !(*this == other); }

private:
    int m_code = 0;
    QString m_msg;
    int m_type = ErrorTypeStd;
};

// Shorthand for Error::Success().
inline Error Success()
{
    return Error::Success();
}

} // namespace Tavrix

Q_DECLARE_METATYPE(Tavrix::Error)
