/*
 * Narrows the subclass's device list: a list of names becomes a DeviceNameValidator, which the
 * validator overload then applies to each device in turn.
 */
#include "device/devicesresolver.h"

#include "device/device.h"
#include "device/devicenamevalidator.h"

namespace Tavrix {

QList<QSharedPointer<Device>> DevicesResolver::getDevList(const DeviceValidator *validator)
{
    const QList<QSharedPointer<Device>> all = getDevList();
    if (!validator)
        return all;
    QList<QSharedPointer<Device>> valid;
    for (const QSharedPointer<Device> &dev : all) {
        if (validator->deviceValid(dev.data()))
            valid.append(dev);
    }
    return valid;
}

QList<QSharedPointer<Device>> DevicesResolver::getDevList(QStringList devNames)
{
    // An empty devNames gives a validator that passes every non-null device.
    const DeviceNameValidator validator(devNames);
    return getDevList(&validator);
}

} // namespace Tavrix
