#pragma once

#include <QString>

namespace Tavrix {

class DeviceTypeInfo;

// What was read from one particular unit: its type descriptor and serial number.
// Owned by its device or reference; read-only once the device is open.
class DeviceInfo
{
public:
    // Takes ownership of type when type->isDynamicAllocated().
    DeviceInfo(const DeviceTypeInfo *type, const QString &serial);
    virtual ~DeviceInfo();

    // Same variant, and equal serials or at least one of them empty.
    virtual bool sameDevice(const DeviceInfo *other) const;
    virtual DeviceInfo *clone() const = 0;

    const DeviceTypeInfo *type() const { return m_type; }
    QString serial() const { return m_serial; }

protected:
    // Copies the serial and takes type->clone(), so a dynamic type is never shared.
    DeviceInfo(const DeviceInfo &other);
    DeviceInfo &operator=(const DeviceInfo &) = delete;

private:
    const DeviceTypeInfo *m_type;
    QString m_serial;
};

} // namespace Tavrix
