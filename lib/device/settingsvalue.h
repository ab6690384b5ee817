#pragma once

#include <QVariant>

namespace Tavrix {

// Strict reading of stored values. QSettings hands back text for most formats,
// and QVariant's own conversions accept garbage ("abc" as true, "1.5" as 0);
// these succeed only for values that really are of the asked type.
namespace SettingsValue {

// Integers, integral finite doubles and decimal integer text within int range.
bool toInt(const QVariant &value, int *out);
// Finite numbers and number text ("nan" and "inf" are refused).
bool toDouble(const QVariant &value, double *out);
// Booleans, integers, and the text "true", "false", "1", "0" (any case).
bool toBool(const QVariant &value, bool *out);

// The converted value, or def when the value is missing or does not convert.
int intOr(const QVariant &value, int def);
double doubleOr(const QVariant &value, double def);
bool boolOr(const QVariant &value, bool def);

} // namespace SettingsValue
} // namespace Tavrix
