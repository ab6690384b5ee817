/*
 * Reads the version numbers from the first line of a firmware file. parseFirmwareHeader checks the
 * leading word and passes each arm= or fpga= value to parseVersion with its width in bytes. One
 * word that does not fit fails the whole header, and so does a missing ARM version.
 */
#include "firmware.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace penda {

namespace {

// Dotted bytes from the most significant one ("2.1.6" is 0x02010600 in four bytes), or a number.
bool parseVersion(const std::string &s, unsigned bytes, std::uint32_t *out)
{
    if (s.empty() || s[0] == '-' || s[0] == '+')
        return false;
    if (s.find('.') == std::string::npos) {
        char *end = nullptr;
        errno = 0;
        // Base 0 also accepts "0x0201" and reads a leading 0 as octal.
        unsigned long v = std::strtoul(s.c_str(), &end, 0);
        // The test for fewer than 4 bytes avoids a shift by 32, which is undefined where unsigned
        // long has 32 bits.
        if (errno != 0 || *end != '\0' || v > 0xffffffffUL || (bytes < 4 && (v >> (8 * bytes)) != 0))
            return false;
        *out = std::uint32_t(v);
        return true;
    }
    std::uint32_t v = 0;
    unsigned parts = 0;
    std::istringstream in(s);
    std::string part;
    while (std::getline(in, part, '.')) {
        char *end = nullptr;
        unsigned long b = std::strtoul(part.c_str(), &end, 10);
        if (part.empty() || part.size() > 3 || *end != '\0' || b > 255 || ++parts > bytes)
            return false;
        // With two bytes, "2.1" gives 0x0201.
        v |= std::uint32_t(b) << (8 * (bytes - parts));
    }
    // getline returns no empty part after a final dot, so "2.1." has to be caught here.
    if (parts < 2 || s.back() == '.')
        return false;
    *out = v;
    return true;
}

} // namespace

bool parseFirmwareHeader(const std::string &head, FirmwareVersion *version)
{
    std::istringstream in(head.substr(0, head.find('\n')));
    std::string word;
    if (!(in >> word) || word != "nuvik-firmware")
        return false;
    FirmwareVersion v;
    bool haveArm = false;
    while (in >> word) {
        std::uint32_t n = 0;
        if (word.compare(0, 4, "arm=") == 0 && parseVersion(word.substr(4), 4, &n)) {
            v.arm = n;
            haveArm = true;
        } else if (word.compare(0, 5, "fpga=") == 0 && parseVersion(word.substr(5), 2, &n)) {
            v.fpga = long(n);
        } else {
            return false;
        }
    }
    if (!haveArm)
        return false;
    *version = v;
    return true;
}

} // namespace penda
