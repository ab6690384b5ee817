#pragma once

#include <QHostAddress>
#include <QMetaType>
#include <QSharedPointer>
#include <QString>

namespace Tavrix {

// A device announced as a network service. Always held as
// QSharedPointer<DeviceSvcRecord>; created in the browsing thread and handed
// to the GUI thread by queued signals.
class DeviceSvcRecord
{
public:
    virtual QString instanceName() const = 0;
    virtual QString deviceName() const = 0;
    virtual QString deviceSerial() const = 0;
    // Null when the address cannot be resolved.
    virtual QHostAddress hostAddress() const = 0;
    // Same service instance.
    virtual bool isEqual(DeviceSvcRecord *other) const = 0;
    virtual ~DeviceSvcRecord() = default;
};

} // namespace Tavrix

Q_DECLARE_METATYPE(QSharedPointer<Tavrix::DeviceSvcRecord>)
