#pragma once

#include "core/error.h"

#include <QHostAddress>
#include <QSharedPointer>
#include <QStringList>

namespace Tavrix {

class DeviceNetworkBrowser;
class DeviceSvcRecord;

// Implemented beside DevicesResolver by resolvers that reach network devices;
// callers obtain it with a dynamic cast of the resolver. GUI thread.
class DevicesResolverIpAddr
{
public:
    // Makes the device at this IPv4 address known.
    virtual Error addIpAddr(QHostAddress addr) = 0;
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
