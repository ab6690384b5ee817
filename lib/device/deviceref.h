#pragma once

namespace Tavrix {

class Device;
class DeviceInfo;

// Remembers a device by type and serial, with an optional reference to the
// device it sits behind. A value type: copies are deep.
class DeviceRef
{
public:
    // Takes ownership of info and parent (either may be null).
    DeviceRef(const DeviceInfo *info, const DeviceRef *parent);
    DeviceRef(const DeviceRef &other);
    DeviceRef &operator=(const DeviceRef &other);
    virtual ~DeviceRef();

    virtual DeviceRef *clone() const;
    // Same type name and, when a serial is remembered, the same serial.
    // The parent is not consulted.
    virtual bool checkDevice(const Device *dev) const;
    // Matching infos and matching parent chains.
    virtual bool sameDevice(const DeviceRef *other) const;
    virtual int parentPos() const { return 0; }

    const DeviceInfo *info() const { return m_info; }
    const DeviceRef *parent() const { return m_parent; }

private:
    const DeviceInfo *m_info;
    const DeviceRef *m_parent;
};

} // namespace Tavrix
