#pragma once

#include "core/error.h"

#include <QHostAddress>

namespace Tavrix {

// What looking for a device at an IPv4 address found: made by
// DevicesResolverIpAddr::lookupIpAddr in a worker thread and handed to
// addFoundIpAddr in the GUI thread. Families keep what they found (a device
// record, say) in a subclass. Not shared between threads at the same time.
class IpAddrLookup
{
public:
    explicit IpAddrLookup(const QHostAddress &addr, const Error &err = Error::Success())
        : m_addr(addr), m_error(err)
    {
    }
    virtual ~IpAddrLookup() = default;
    IpAddrLookup(const IpAddrLookup &) = delete;
    IpAddrLookup &operator=(const IpAddrLookup &) = delete;

    QHostAddress addr() const { return m_addr; }
    // Why nothing was found; success when a device answered.
    Error error() const { return m_error; }

private:
    const QHostAddress m_addr;
    const Error m_error;
};

} // namespace Tavrix
