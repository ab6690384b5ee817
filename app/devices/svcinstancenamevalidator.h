#pragma once

#include <QValidator>

// A network service instance name: at most 63 bytes of UTF-8 and no ".".
// Anything else is refused outright, never left as intermediate.
class SvcInstanceNameValidator : public QValidator
{
    Q_OBJECT

public:
    using QValidator::QValidator;

    static constexpr int maxBytes = 63;

    State validate(QString &input, int &pos) const override;
};
