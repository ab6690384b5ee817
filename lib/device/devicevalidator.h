#pragma once

namespace Tavrix {

class Device;

// Decides whether a device belongs to a list a caller asks a resolver for.
class DeviceValidator
{
public:
    virtual bool deviceValid(const Device *dev) const = 0;

protected:
    ~DeviceValidator() = default;
};

} // namespace Tavrix
