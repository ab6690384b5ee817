#pragma once
// Modules in their bootloader, as the simulating processes publish them in the state
// folder (platform/kesto/state/simstate.h), and what the tool leaves there.

#include "cmdline.h"
#include "firmware.h"
#include "simstate.h"

#include <string>

namespace penda {

struct BootDevice
{
    std::string serial;
    std::string bootFile;
    bool usb = false;
    std::uint32_t ip = 0;
    kestosim::KeyValues keys;
};

// Waits up to the command's connection time for a matching module: over USB the one with
// the serial (any one without it), over TFTP the one answering at the address.
bool waitForDevice(const std::string &dir, const CmdLine &cmd, BootDevice *device);

// Marks the module as being worked on, so that its bootloader waits for the tool.
class ToolLock
{
public:
    ToolLock(const std::string &dir, const std::string &serial);
    ~ToolLock();
    ToolLock(const ToolLock &) = delete;
    ToolLock &operator=(const ToolLock &) = delete;

private:
    std::string m_path;
};

// Leaves the new firmware for the module and restarts its application.
bool restartApplication(const std::string &dir, const BootDevice &device, const FirmwareVersion &version);

// Records the argument list of this run (penda.args).
void recordArguments(const std::string &dir, const std::vector<std::string> &args);

} // namespace penda
