/*
 * Filters devices by exact name, testing for null before the empty-list shortcut.
 */
#include "device/devicenamevalidator.h"

#include "device/device.h"

namespace Tavrix {

bool DeviceNameValidator::deviceValid(const Device *dev) const
{
    if (!dev)
        return false;
    return m_names.isEmpty() || m_names.contains(dev->name(), Qt::CaseSensitive);
}

} // namespace Tavrix
