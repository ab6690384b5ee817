/*
 * Turns the tool's argument list into a CmdLine, or into an error code with a detail text.
 * parseCmdLine takes the last argument as the file, walks through the others once, and then checks
 * the rules that involve several arguments. The first problem ends the parse, and the caller's
 * CmdLine is written only on success.
 */
#include "cmdline.h"

#include "errorcodes.h"
#include "simstate.h"

#include <cstdlib>

namespace penda {

namespace {

bool startsWith(const std::string &s, const char *prefix)
{
    return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// This list serves only to notice a missing file. An option added to parseCmdLine but not here
// would be taken for the file name when it comes last.
const char *const valueOptions[] = {
    "--output-fmt=", "--serial=", "--tftp-ip-addr=", "--con-time=", "--devname="};

bool isOption(const std::string &a)
{
    if (a == "-r" || a == "--recovery" || a == "--hash")
        return true;
    for (const char *o : valueOptions) {
        if (startsWith(a, o))
            return true;
    }
    return false;
}

// Returns false so that the parser can report and leave in one statement.
bool fail(CmdError *error, int code, const std::string &detail)
{
    error->code = code;
    error->detail = detail;
    return false;
}

} // namespace

bool parseCmdLine(const std::vector<std::string> &args, CmdLine *cmd, CmdError *error)
{
    CmdLine c;
    // For "usb -r" this reports the missing file instead of taking "-r" as its name.
    if (args.empty() || isOption(args.back()) || args.back() == "usb" || args.back() == "tftp")
        return fail(error, ErrInsufficientArgs, "the firmware file is missing");
    c.file = args.back();
    bool haveIface = false;
    bool haveIp = false;
    // The bound leaves out the last argument, which is the file.
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        const std::string &a = args[i];
        const std::size_t eq = a.find('=');
        const std::string value = eq == std::string::npos ? std::string() : a.substr(eq + 1);
        if (a == "-r") {
            c.startApp = true;
        } else if (a == "--recovery") {
            c.recovery = true;
        } else if (a == "--hash") {
            c.hash = true;
        } else if (startsWith(a, "--output-fmt=")) {
            if (value != "dsv")
                return fail(error, ErrOutputFormat, "only the dsv output format is supported: " + a);
        } else if (startsWith(a, "--serial=")) {
            if (value.empty() || value.size() > 31)
                return fail(error, ErrSerial, "invalid serial number: " + a);
            c.hasSerial = true;
            c.serial = value;
        } else if (startsWith(a, "--tftp-ip-addr=")) {
            if (!kestosim::parseIpv4Text(value, &c.ip))
                return fail(error, ErrTftpHost, "invalid TFTP host address: " + a);
            haveIp = true;
        } else if (startsWith(a, "--con-time=")) {
            char *end = nullptr;
            long ms = std::strtol(value.c_str(), &end, 10);
            // On overflow strtol returns its extreme values, which the range check refuses, so
            // errno need not be looked at. The upper limit also makes the cast to int exact.
            if (value.empty() || *end != '\0' || ms < 1 || ms > 600000)
                return fail(error, ErrInvalidParam, "invalid connection time: " + a);
            c.conTimeMs = int(ms);
        } else if (startsWith(a, "--devname=")) {
            if (value != "Nuvik")
                return fail(error, ErrDevName, "unsupported device: " + a);
        } else if (!a.empty() && a[0] == '-') {
            // This comes before the interface tests so that a mistyped option is not reported as
            // an unknown interface.
            return fail(error, ErrInvalidParam, "unknown option: " + a);
        } else if (haveIface) {
            // A second plain word is refused, even if it repeats the interface.
            return fail(error, ErrInvalidParam, "unexpected argument: " + a);
        } else if (a == "usb" || a == "tftp") {
            haveIface = true;
            c.tftp = a == "tftp";
        } else {
            return fail(error, ErrInterface, "unknown interface: " + a);
        }
    }
    // These checks wait until the loop is done because options may also follow the interface.
    if (!haveIface)
        return fail(error, ErrInsufficientArgs, "the interface (usb or tftp) is missing");
    if (c.tftp && !haveIp)
        return fail(error, ErrTftpHost, "tftp needs --tftp-ip-addr");
    if (!c.tftp && haveIp)
        return fail(error, ErrInvalidParam, "--tftp-ip-addr is for the tftp interface");
    *cmd = c;
    return true;
}

} // namespace penda
