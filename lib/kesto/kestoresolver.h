#pragma once

#include "device/devicesresolver.h"
#include "device/devicesresolveripaddr.h"

#include <QHash>
#include <QList>
#include <QSharedPointer>

namespace Tavrix {

class Device;
class DeviceSvcRecord;
class nuvikNetBrowser;

// Finds the family's modules: Nuvik on USB and Pevor on PCI Express, Nuvik
// modules at the user's IPv4 addresses, and Nuvik modules behind the network
// services the user enabled. One kesto object per module is kept across
// searches, so an open module keeps its object and configuration.
// Threads: GUI thread only (the browser's worker never touches the resolver).
class kestoResolver : public DevicesResolver, public DevicesResolverIpAddr
{
public:
    // The program's one resolver, made on first use. It is never destroyed:
    // its modules must not outlive the module API's own state at exit.
    static kestoResolver *resolver();

    using DevicesResolver::getDevList;
    // Bus modules, then the address modules, then the service modules.
    QList<QSharedPointer<Device>> getDevList() override;

    Error addIpAddr(QHostAddress addr) override;
    // Any thread: asks the network for a module at the address (up to the
    // lookup time-out); the record found goes to the device addFoundIpAddr makes.
    QSharedPointer<IpAddrLookup> lookupIpAddr(QHostAddress addr) const override;
    Error addFoundIpAddr(QSharedPointer<IpAddrLookup> lookup) override;
    void remIpAddr(QHostAddress addr) override;
    QStringList ipSupportedDevs() override;
    // The family's browser, made on first use and kept to the end of the program.
    DeviceNetworkBrowser *netBrowser() override;
    Error addSvcRec(QSharedPointer<DeviceSvcRecord> rec) override;
    void updateSvcRec(QSharedPointer<DeviceSvcRecord> rec) override;
    void remSvcRec(QSharedPointer<DeviceSvcRecord> rec) override;

private:
    kestoResolver() = default;
    ~kestoResolver() = default;
    kestoResolver(const kestoResolver &) = delete;
    kestoResolver &operator=(const kestoResolver &) = delete;

    void refreshBusDevices();

    QList<QSharedPointer<Device>> m_busDevices;
    QHash<unsigned int, QSharedPointer<Device>> m_ipDevices;
    // Parallel lists: the module made from each enabled service record.
    QList<QSharedPointer<Device>> m_svcDevices;
    QList<QSharedPointer<DeviceSvcRecord>> m_svcRecords;
};

} // namespace Tavrix
