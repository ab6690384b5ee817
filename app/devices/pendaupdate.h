#pragma once

#include "core/error.h"

#include <QSharedPointer>

#include <functional>

class QWidget;

namespace Tavrix {
class Device;
}

namespace TavrixStudio {

// Replaces the firmware of a Nuvik module: asks for the firmware file
// (remembered under "DevPlugins/kesto/firmwareDir"), switches the module to its
// bootloader, closes it and runs the update tool in PendaDialog; afterwards
// refreshDevices runs whatever the tool's outcome. Returns the bootloader
// switch's error, or success (also when no file was chosen).
// Threads: GUI thread.
Tavrix::Error devUpdateFirmware(QSharedPointer<Tavrix::Device> dev, QWidget *parent,
                                const std::function<void()> &refreshDevices);

// The tool's arguments after "--output-fmt=dsv" for a module with this serial
// and interface (Tavrix::DeviceInterface); address: its Ethernet address.
QStringList pendaArguments(const QString &serial, int iface, const QString &address, const QString &file);

} // namespace TavrixStudio
