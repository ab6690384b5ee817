/*
 * Converts stored QVariant settings strictly to int, double or bool, so that an unusable value is
 * rejected and not silently turned into zero. Each converter branches on the stored type, returns
 * false for a type or text it does not accept, and writes through out only on success. The
 * variants with a default wrap these converters and return the default in place of a failure.
 */
#include "device/settingsvalue.h"

#include <QString>

#include <climits>
#include <cmath>

namespace Tavrix {
namespace SettingsValue {

namespace {

bool isIntegerType(int type)
{
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isTextType(int type)
{
    return type == QMetaType::QString || type == QMetaType::QByteArray;
}

} // namespace

bool toInt(const QVariant &value, int *out)
{
    const int type = value.userType();
    bool ok = false;
    int result = 0;
    // Unsigned types are range-checked as unsigned: through toLongLong(), 18446744073709551615
    // would become -1 and pass as a valid int.
    if (type == QMetaType::ULongLong || type == QMetaType::ULong || type == QMetaType::UInt) {
        const qulonglong v = value.toULongLong(&ok);
        ok = ok && v <= qulonglong(INT_MAX);
        result = int(v);
    } else if (isIntegerType(type)) {
        const qlonglong v = value.toLongLong(&ok);
        ok = ok && v >= INT_MIN && v <= INT_MAX;
        result = int(v);
    } else if (type == QMetaType::Double || type == QMetaType::Float) {
        const double v = value.toDouble();
        // Only whole numbers in range pass: 5.0 gives 5, 5.5 fails because its floor is 5, and 3e9
        // exceeds INT_MAX. The cast depends on ok because converting an out-of-range double to int
        // is undefined behaviour.
        ok = std::isfinite(v) && std::floor(v) == v && v >= INT_MIN && v <= INT_MAX;
        result = ok ? int(v) : 0;
    } else if (isTextType(type)) {
        // With base 10 fixed, "010" reads as 10 and "0x10" is rejected.
        result = value.toString().trimmed().toInt(&ok, 10);
    }
    if (ok && out)
        *out = result;
    return ok;
}

bool toDouble(const QVariant &value, double *out)
{
    const int type = value.userType();
    bool ok = false;
    double result = 0;
    if (isIntegerType(type) || type == QMetaType::Double || type == QMetaType::Float)
        result = value.toDouble(&ok);
    else if (isTextType(type))
        result = value.toString().trimmed().toDouble(&ok);
    // Texts such as "inf" and "nan" parse successfully, so finiteness needs its own check.
    ok = ok && std::isfinite(result);
    if (ok && out)
        *out = result;
    return ok;
}

bool toBool(const QVariant &value, bool *out)
{
    const int type = value.userType();
    bool ok = false;
    bool result = false;
    if (type == QMetaType::Bool) {
        ok = true;
        result = value.toBool();
    } else if (isIntegerType(type)) {
        // Any nonzero integer is true, while text must be one of four words: the number 2 gives
        // true, but the text "2" is rejected.
        result = value.toLongLong(&ok) != 0;
    } else if (isTextType(type)) {
        const QString text = value.toString().trimmed().toLower();
        if (text == QLatin1String("true") || text == QLatin1String("1")) {
            ok = true;
            result = true;
        } else if (text == QLatin1String("false") || text == QLatin1String("0")) {
            ok = true;
            result = false;
        }
    }
    if (ok && out)
        *out = result;
    return ok;
}

int intOr(const QVariant &value, int def)
{
    int result = def;
    return toInt(value, &result) ? result : def;
}

double doubleOr(const QVariant &value, double def)
{
    double result = def;
    return toDouble(value, &result) ? result : def;
}

bool boolOr(const QVariant &value, bool def)
{
    bool result = def;
    return toBool(value, &result) ? result : def;
}

} // namespace SettingsValue
} // namespace Tavrix
