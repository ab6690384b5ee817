#pragma once

#include "core/error.h"

#include <QObject>

namespace Tavrix {

// Single-value write of one DAC channel (ch from 0, value in the channel's
// unit), outside any stream. GUI thread or the output controller's caller.
class DevOutAsyncDac
{
public:
    Error outAsyncDac(int ch, double value) { return protOutAsyncDac(ch, value); }

protected:
    ~DevOutAsyncDac() = default;
    virtual Error protOutAsyncDac(int ch, double value) = 0;
};

} // namespace Tavrix

Q_DECLARE_INTERFACE(Tavrix::DevOutAsyncDac, "DevOutAsyncDac")
