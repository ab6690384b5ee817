#pragma once

#include <QObject>
#include <QSharedPointer>
#include <QStringList>

class QWidget;

namespace Tavrix {
class Device;
class DevicesResolver;
} // namespace Tavrix

// A device family as the device tree sees it: its resolver, the device type
// names it serves and the device actions it carries out. Families are plain
// objects without signals or slots; the tree owns them.
// Threads: GUI thread only.
class TavrixDevPlugin : public QObject
{
    Q_OBJECT

public:
    enum ActionTypes {
        ActionDevConfig = 0,
        ActionDevIfaceConfig = 1,
        ActionDevUpdateFirmware = 2,
        ActionDevAsyncIo = 3,
    };
    Q_ENUM(ActionTypes)

    using QObject::QObject;

    // The family's resolver, a singleton the plugin does not own.
    virtual Tavrix::DevicesResolver *resolver() const = 0;
    // Device type names (Device::name()) of the family.
    virtual QStringList devnames() const = 0;
    // Carries out the action modally; parent becomes the parent of any dialog.
    virtual void actionExec(ActionTypes type, QSharedPointer<Tavrix::Device> dev, QWidget *parent) const = 0;
    virtual bool actionEnabled(ActionTypes type, QSharedPointer<Tavrix::Device> dev) const = 0;
    // The action of a double-click on the device.
    virtual ActionTypes defaultAction() const { return ActionDevConfig; }
};
