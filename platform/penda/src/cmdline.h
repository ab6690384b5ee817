#pragma once
// Command line of the update tool:
//   penda [--output-fmt=dsv] [--serial=S] (usb | --tftp-ip-addr=A tftp) [-r] [--recovery] [--hash]
//         [--con-time=MS] [--devname=Nuvik] FILE
// Options may come in any order; the last argument is always the firmware file, so a file
// name that begins with '-' needs no escaping.

#include <cstdint>
#include <string>
#include <vector>

namespace penda {

struct CmdLine
{
    bool tftp = false; // else usb
    bool hasSerial = false;
    std::string serial;
    std::uint32_t ip = 0;
    bool startApp = false; // -r: start the application when done
    bool recovery = false; // also write the reserve copy
    bool hash = false;     // write the firmware's hash
    int conTimeMs = 5000;  // how long to wait for the bootloader device
    std::string file;
};

struct CmdError
{
    int code = 0;
    std::string detail; // for standard error
};

bool parseCmdLine(const std::vector<std::string> &args, CmdLine *cmd, CmdError *error);

} // namespace penda
