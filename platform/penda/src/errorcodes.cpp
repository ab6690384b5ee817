/*
 * Maps an error code to the text for it and to the class it belongs to, with two independent
 * lookups.
 */
#include "errorcodes.h"

namespace penda {

std::string errorText(int code)
{
    switch (code) {
    case ErrInvalidParam:
        return "Invalid input parameter";
    case ErrInsufficientArgs:
        return "Insufficient input arguments";
    case ErrInterface:
        return "Specified invalid interface";
    case ErrFirmwareFile:
        return "Cannot open firmware file";
    case ErrDeviceNotFound:
        return "Bootloader device not found";
    case ErrIoRequest:
        return "IO request failed";
    case ErrDevName:
        return "Invalid device name";
    case ErrSerial:
        return "Invalid serial number";
    case ErrOutputFormat:
        return "Invalid output format specified";
    case ErrTftpTimeout:
        return "TFTP packet response timeout";
    case ErrTftpHost:
        return "Invalid TFTP host address specified";
    case ErrFirmwareInvalid:
        return "Firmware file is invalid or for another device type";
    case ErrFirmwareSize:
        return "Invalid firmware size";
    default:
        // Codes without a text of their own still show their number: -7 gives "Error -7".
        return "Error " + std::to_string(code);
    }
}

std::string errorType(int code)
{
    // The lowest range must be tested first, since -1002 is also below -100. So -1002 is "device",
    // -204 is "interface" and -9 is "utility".
    if (code <= -1000)
        return "device";
    if (code <= -100)
        return "interface";
    return "utility";
}

} // namespace penda
