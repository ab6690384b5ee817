#pragma once

#include "core/error.h"

#include <QObject>

namespace Tavrix {

// Single-value write of the digital outputs, outside any stream. Bit n of the
// value is output n + 1; the mask goes to the device unchanged (0 writes every
// line). GUI thread or the output controller's caller.
class DevOutAsyncDig
{
public:
    Error outAsyncDigAll(unsigned value, unsigned mask) { return protOutAsyncDig(value, mask); }

protected:
    ~DevOutAsyncDig() = default;
    virtual Error protOutAsyncDig(unsigned value, unsigned mask) = 0;
};

} // namespace Tavrix

Q_DECLARE_INTERFACE(Tavrix::DevOutAsyncDig, "DevOutAsyncDig")
