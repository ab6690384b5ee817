#pragma once

#include "core/error.h"
#include "device/ipaddrlookup.h"

#include <QHostAddress>
#include <QSharedPointer>
#include <QStringList>

namespace Tavrix {

class DeviceNetworkBrowser;
class DeviceSvcRecord;

// Implemented beside DevicesResolver by resolvers that reach network devices;
// callers obtain it with a dynamic cast of the resolver. GUI thread, except
// lookupIpAddr.
class DevicesResolverIpAddr
{
public:
    // Makes the device at this IPv4 address known; may wait for the network.
    virtual Error addIpAddr(QHostAddress addr) = 0;
    // Looks for a device at the address without making it known, so that the
    // wait for the network can happen in a worker thread: any thread, touches
    // no state of the resolver. The default finds nothing by itself and leaves
    // the work to addIpAddr.
    virtual QSharedPointer<IpAddrLookup> lookupIpAddr(QHostAddress addr) const
    {
        return QSharedPointer<IpAddrLookup>::create(addr);
    }
    // Makes known what lookupIpAddr found (nothing for a failed lookup) and
    // returns the lookup's error.
    virtual Error addFoundIpAddr(QSharedPointer<IpAddrLookup> lookup)
    {
        return lookup->error().isSuccess() ? addIpAddr(lookup->addr()) : lookup->error();
    }
    virtual void remIpAddr(QHostAddress addr) = 0;
    // Device type names that can be reached by address.
    virtual QStringList ipSupportedDevs() = 0;
    // The family's browser; null when the family offers no browsing.
    virtual DeviceNetworkBrowser *netBrowser() { return nullptr; }
    virtual Error addSvcRec(QSharedPointer<DeviceSvcRecord> rec) = 0;
    virtual void updateSvcRec(QSharedPointer<DeviceSvcRecord> rec) = 0;
    virtual void remSvcRec(QSharedPointer<DeviceSvcRecord> rec) = 0;

protected:
    ~DevicesResolverIpAddr() = default;
};

} // namespace Tavrix
