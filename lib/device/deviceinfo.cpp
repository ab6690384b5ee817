/*
 * Pairs a type descriptor with a serial number, deletes the descriptor only when it is dynamically
 * allocated, and compares units by modification name and serial.
 */
#include "device/deviceinfo.h"

#include "device/devicetypeinfo.h"

namespace Tavrix {

DeviceInfo::DeviceInfo(const DeviceTypeInfo *type, const QString &serial) : m_type(type), m_serial(serial) {}

DeviceInfo::DeviceInfo(const DeviceInfo &other)
    : m_type(other.m_type ? other.m_type->clone() : nullptr), m_serial(other.m_serial)
{
}

DeviceInfo::~DeviceInfo()
{
    // Static descriptors are shared by every unit of a variant.
    if (m_type && m_type->isDynamicAllocated())
        delete m_type;
}

bool DeviceInfo::sameDevice(const DeviceInfo *other) const
{
    if (!other || !m_type || !other->m_type)
        return false;
    if (m_type->devceModificationName() != other->m_type->devceModificationName())
        return false;
    // An empty serial matches any other, so matching is not transitive: "A1" and "B2" each match
    // "" but not each other.
    return m_serial.isEmpty() || other->m_serial.isEmpty() || m_serial == other->m_serial;
}

} // namespace Tavrix
