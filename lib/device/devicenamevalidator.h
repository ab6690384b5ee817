#pragma once

#include "device/devicevalidator.h"

#include <QStringList>

namespace Tavrix {

// Accepts devices whose type name is in the list (exact, case-sensitive); an
// empty list accepts every device. A null device is never valid.
class DeviceNameValidator : public DeviceValidator
{
public:
    explicit DeviceNameValidator(const QStringList &names = QStringList()) : m_names(names) {}
    virtual ~DeviceNameValidator() = default;

    bool deviceValid(const Device *dev) const override;
    QStringList names() const { return m_names; }

private:
    QStringList m_names;
};

} // namespace Tavrix
