#pragma once
// Firmware files of the simulated Nuvik: any bytes after a first line of the form
//   nuvik-firmware arm=<A.B.C[.D] | number> [fpga=<A.B | number>]
// that names the versions the module reports once it runs the new firmware
// (A.B.C.D are the bytes of the 32-bit ARM version, A.B those of the 16-bit FPGA version).

#include <cstdint>
#include <string>

namespace penda {

struct FirmwareVersion
{
    std::uint32_t arm = 0;
    long fpga = -1; // -1: the FPGA keeps its version
};

// head: the file's first bytes (the first line is looked at).
bool parseFirmwareHeader(const std::string &head, FirmwareVersion *version);

} // namespace penda
