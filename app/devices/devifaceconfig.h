#pragma once

#include "core/error.h"

#include <QSharedPointer>

#include <functional>

class QWidget;

namespace Tavrix {
class Device;
}

namespace TavrixStudio {

// Reads the Ethernet interface settings of a Nuvik module, lets the user edit
// them and writes them back with the current password. Every failure is shown
// within the flow; the result is the failed module call's error, or success
// (also when the user cancels). After a successful write over Ethernet,
// refreshDevices runs, since the module's address may have changed.
// The password goes to the module call only and is wiped afterwards.
// Threads: GUI thread.
Tavrix::Error devIfaceConfig(QSharedPointer<Tavrix::Device> dev, QWidget *parent,
                             const std::function<void()> &refreshDevices);

} // namespace TavrixStudio
