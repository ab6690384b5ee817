/*
 * Counts UTF-8 bytes, not characters: 32 two-byte letters are refused; empty passes.
 */
#include "devices/svcinstancenamevalidator.h"

QValidator::State SvcInstanceNameValidator::validate(QString &input, int &) const
{
    if (input.toUtf8().size() > maxBytes || input.contains(QLatin1Char('.')))
        return Invalid;
    return Acceptable;
}
