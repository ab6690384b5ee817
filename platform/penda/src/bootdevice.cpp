/*
 * Finds a module in its bootloader by polling the state folder and hands it new firmware through
 * files there. waitForDevice reads the .boot files again and again until one fits the command line
 * or the connection time is over. The BootDevice it fills gives restartApplication the serial for
 * the .fw file and the .boot file to remove. A ToolLock keeps its lock file for as long as the
 * object lives.
 */
#include "bootdevice.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <unistd.h>
#include <vector>

namespace penda {

namespace {

bool endsWith(const std::string &s, const std::string &suffix)
{
    return s.size() > suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Modules whose simulating process is still there, in file name order.
std::vector<BootDevice> liveDevices(const std::string &dir)
{
    std::vector<std::string> names;
    if (DIR *d = ::opendir(dir.c_str())) {
        while (const dirent *e = ::readdir(d)) {
            if (endsWith(e->d_name, ".boot"))
                names.emplace_back(e->d_name);
        }
        ::closedir(d);
    }
    // readdir gives no fixed order; sorting makes the choice repeatable when several modules
    // match.
    std::sort(names.begin(), names.end());
    std::vector<BootDevice> out;
    for (const std::string &name : names) {
        BootDevice b;
        b.bootFile = dir + "/" + name;
        if (!kestosim::readKeyValues(b.bootFile, &b.keys))
            continue;
        b.serial = kestosim::findValue(b.keys, "serial");
        // A process that died can leave its .boot file behind. A missing pid reads as 0, which
        // processAlive refuses.
        if (b.serial.empty() ||
            !kestosim::processAlive(std::strtol(kestosim::findValue(b.keys, "pid").c_str(), nullptr, 10)))
            continue;
        b.usb = kestosim::findValue(b.keys, "usb") == "yes";
        // Zero stands for "no address", and matches never accepts it over TFTP.
        if (!kestosim::parseIpv4Text(kestosim::findValue(b.keys, "ip"), &b.ip))
            b.ip = 0;
        out.push_back(b);
    }
    return out;
}

bool matches(const BootDevice &b, const CmdLine &cmd)
{
    if (cmd.tftp)
        return b.ip != 0 && b.ip == cmd.ip;
    return b.usb && (!cmd.hasSerial || b.serial == cmd.serial);
}

} // namespace

bool waitForDevice(const std::string &dir, const CmdLine &cmd, BootDevice *device)
{
    // The monotonic clock keeps the wait right when the system time is changed.
    timespec start;
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        // Without a folder no module can match, but the connection time still passes before the
        // call fails.
        if (!dir.empty()) {
            for (const BootDevice &b : liveDevices(dir)) {
                if (matches(b, cmd)) {
                    *device = b;
                    return true;
                }
            }
        }
        timespec now;
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const long elapsedMs = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (elapsedMs >= cmd.conTimeMs)
            return false;
        // The last pause is cut to the time left: at 4990 of 5000 ms it is 10 ms, followed by one
        // more look.
        const long waitMs = std::min(20L, cmd.conTimeMs - elapsedMs);
        const timespec pause{0, waitMs * 1000000};
        ::nanosleep(&pause, nullptr);
    }
}

ToolLock::ToolLock(const std::string &dir, const std::string &serial)
    : m_path(kestosim::moduleStateFile(dir, serial, ".lock"))
{
    // An empty path records that no lock was written, so the destructor leaves the folder alone.
    if (!kestosim::writeFileAtomic(m_path, "pid = " + std::to_string(::getpid()) + "\n"))
        m_path.clear();
}

ToolLock::~ToolLock()
{
    if (!m_path.empty())
        ::unlink(m_path.c_str());
}

bool restartApplication(const std::string &dir, const BootDevice &device, const FirmwareVersion &version)
{
    char arm[24];
    std::snprintf(arm, sizeof(arm), "0x%08x", unsigned(version.arm));
    std::string text = "# firmware written by the update tool\narm = " + std::string(arm) + "\n";
    // A negative version leaves the line out, which means that the FPGA keeps its version.
    if (version.fpga >= 0) {
        char fpga[24];
        std::snprintf(fpga, sizeof(fpga), "0x%04lx", version.fpga);
        text += "fpga = " + std::string(fpga) + "\n";
    }
    // The firmware is in place before the module looks for it on restart.
    return kestosim::writeFileAtomic(kestosim::moduleStateFile(dir, device.serial, ".fw"), text) &&
           ::unlink(device.bootFile.c_str()) == 0;
}

void recordArguments(const std::string &dir, const std::vector<std::string> &args)
{
    std::string text;
    for (const std::string &a : args) {
        text += a;
        // An argument cannot contain a NUL, so spaces and line breaks inside one stay unambiguous.
        text += '\0';
    }
    kestosim::writeFileAtomic(dir + "/penda.args", text);
}

} // namespace penda
