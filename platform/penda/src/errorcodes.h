#pragma once
// Error codes of the update tool and their texts as it prints them.

#include <string>

namespace penda {

enum ErrorCode {
    ErrInvalidParam = -1,
    ErrInsufficientArgs = -2,
    ErrInterface = -3,
    ErrFirmwareFile = -4,
    ErrDeviceNotFound = -9,
    ErrIoRequest = -10,
    ErrDevName = -11,
    ErrSerial = -12,
    ErrOutputFormat = -16,
    ErrTftpTimeout = -204,
    ErrTftpHost = -205,
    ErrFirmwareInvalid = -1002,
    ErrFirmwareSize = -1021,
};

std::string errorText(int code);
// "utility" for the tool's own codes, "interface" for transfer codes, "device" for the
// codes a bootloader reports.
std::string errorType(int code);

} // namespace penda
