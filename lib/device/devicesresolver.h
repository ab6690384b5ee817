#pragma once

#include <QList>
#include <QSharedPointer>
#include <QStringList>

namespace Tavrix {

class Device;
class DeviceValidator;

// Tells which devices of a family are there now. Resolvers are singletons.
// A resolver that overrides getDevList() should bring the other two overloads
// back into scope with `using DevicesResolver::getDevList;`.
// Threads: GUI thread.
class DevicesResolver
{
public:
    virtual QList<QSharedPointer<Device>> getDevList() = 0;
    // The devices of getDevList() that the validator accepts, in the same order
    // (all of them for a null validator).
    virtual QList<QSharedPointer<Device>> getDevList(const DeviceValidator *validator);
    // The same with a DeviceNameValidator built from devNames.
    virtual QList<QSharedPointer<Device>> getDevList(QStringList devNames);

protected:
    ~DevicesResolver() = default;
};

} // namespace Tavrix
