/*
 * Remembers a device and, optionally, the chain of parents behind which it sits, and matches it
 * against live devices or other references. A parent is itself a DeviceRef, so copying and
 * sameDevice() recurse to the end of the chain.
 */
#include "device/deviceref.h"

#include "device/device.h"
#include "device/deviceinfo.h"
#include "device/devicetypeinfo.h"

namespace Tavrix {

DeviceRef::DeviceRef(const DeviceInfo *info, const DeviceRef *parent) : m_info(info), m_parent(parent) {}

DeviceRef::DeviceRef(const DeviceRef &other)
    : m_info(other.m_info ? other.m_info->clone() : nullptr),
      m_parent(other.m_parent ? other.m_parent->clone() : nullptr)
{
}

DeviceRef &DeviceRef::operator=(const DeviceRef &other)
{
    if (this != &other) {
        // Cloning comes before deleting because other may be this object's own parent, which the
        // delete below destroys.
        const DeviceInfo *info = other.m_info ? other.m_info->clone() : nullptr;
        const DeviceRef *parent = other.m_parent ? other.m_parent->clone() : nullptr;
        delete m_info;
        delete m_parent;
        m_info = info;
        m_parent = parent;
    }
    return *this;
}

DeviceRef::~DeviceRef()
{
    delete m_info;
    delete m_parent;
}

DeviceRef *DeviceRef::clone() const
{
    return new DeviceRef(*this);
}

bool DeviceRef::checkDevice(const Device *dev) const
{
    if (!dev || !m_info || !m_info->type() || !dev->devTypeInfo())
        return false;
    // This compares the type name, whereas DeviceInfo::sameDevice() compares the modification
    // name.
    if (m_info->type()->deviceTypeName() != dev->devTypeInfo()->deviceTypeName())
        return false;
    // Only an empty remembered serial is a wildcard; a device with an empty serial fails against a
    // remembered one.
    return m_info->serial().isEmpty() || m_info->serial() == dev->serial();
}

bool DeviceRef::sameDevice(const DeviceRef *other) const
{
    if (!other || !m_info || !m_info->sameDevice(other->m_info))
        return false;
    if (!m_parent || !other->m_parent)
        return !m_parent && !other->m_parent;
    return m_parent->sameDevice(other->m_parent);
}

} // namespace Tavrix
