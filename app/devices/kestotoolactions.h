#pragma once

namespace TavrixStudio {

class DeviceTree;

// Installs the module family's maintenance actions (asynchronous I/O,
// interface settings, firmware update) with the module plugin. The two flows
// that can move or restart a module refresh the given tree's device list.
// Threads: GUI thread.
void registerKestoToolActions(DeviceTree *tree);

} // namespace TavrixStudio
