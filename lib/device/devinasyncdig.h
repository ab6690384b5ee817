#pragma once

#include "core/error.h"

#include <QObject>

namespace Tavrix {

// Single-value read of the digital inputs, outside any stream.
// Bit n of the value is digital input n + 1. GUI thread.
class DevInAsyncDig
{
public:
    Error inAsyncDig(unsigned *value) { return protInAsyncDig(value); }

protected:
    ~DevInAsyncDig() = default;
    virtual Error protInAsyncDig(unsigned *value) = 0;
};

} // namespace Tavrix

Q_DECLARE_INTERFACE(Tavrix::DevInAsyncDig, "DevInAsyncDig")
