// Error texts of the module API.
#include "kestoapi.h"

#include <cstdio>

namespace {

// The text is a string literal that lives as long as the program, so a pointer to it may be kept
// by the caller without copying.
struct ErrorText
{
    int code;
    const char *text;
};

// Searched from the top by code, so the order of rows carries no meaning as long as the codes stay
// distinct. A code without a row still gets an answer, the numbered text built below.
const ErrorText errorTexts[] = {
    {KESTO_ERR_OK, "Success"},
    {KESTO_ERR_INVALID_PARAMETER, "Invalid parameter"},
    {KESTO_ERR_INVALID_HANDLE, "Invalid module handle"},
    {KESTO_ERR_MEMORY, "Memory allocation error"},
    {KESTO_ERR_NOT_OPENED, "Module is not opened"},
    {KESTO_ERR_ALREADY_OPENED, "Module handle is already opened"},
    {KESTO_ERR_DEVICE_NOT_FOUND, "Module not found"},
    {KESTO_ERR_INVALID_RECORD, "Invalid device record"},
    {KESTO_ERR_TIMEOUT, "Operation timed out"},
    {KESTO_ERR_IO, "Data transfer error"},
    {KESTO_ERR_DEVICE_LOST, "Connection to the module was lost"},
    {KESTO_ERR_INVALID_CHANNEL, "Invalid channel number"},
    {KESTO_ERR_INVALID_CH_MODE, "Invalid channel mode"},
    {KESTO_ERR_INVALID_RANGE, "Invalid input range"},
    {KESTO_ERR_INVALID_AVG, "Invalid channel averaging count"},
    {KESTO_ERR_INVALID_ADC_FREQ, "Invalid ADC frequency"},
    {KESTO_ERR_INVALID_SYNC_MODE, "Invalid synchronization mode"},
    {KESTO_ERR_INVALID_REF_FREQ, "Invalid reference frequency"},
    {KESTO_ERR_NOT_SUPPORTED, "Operation is not supported by the module"},
    {KESTO_ERR_INVALID_EXT_REF_FREQ, "Invalid external reference frequency"},
    {KESTO_ERR_INVALID_OUT_FREQ, "Invalid output frequency"},
    {KESTO_ERR_INVALID_LCH_COUNT, "Invalid logical channel count"},
    {KESTO_ERR_STREAMS_RUNNING, "Operation is not allowed while streams are running"},
    {KESTO_ERR_STREAMS_NOT_RUNNING, "Streams are not running"},
    {KESTO_ERR_STREAM_NOT_ENABLED, "Stream is not enabled"},
    {KESTO_ERR_ADC_OVERFLOW, "ADC data buffer overflow"},
    {KESTO_ERR_OUT_BUSY, "Output buffer is busy"},
    {KESTO_ERR_NO_CHANNELS, "No logical channels configured"},
    {KESTO_ERR_FIRMWARE_FILE, "Cannot open signal processor firmware file"},
    {KESTO_ERR_FIRMWARE_FORMAT, "Invalid signal processor firmware file"},
    {KESTO_ERR_FIRMWARE_NOT_LOADED, "Signal processor firmware is not loaded"},
    {KESTO_ERR_CYCLE_STATE, "Invalid cyclic output state"},
    {KESTO_ERR_CYCLE_SIZE, "Invalid cyclic output buffer size"},
    {KESTO_ERR_DATA_FORMAT, "Data does not match the channel configuration"},
    {KESTO_ERR_DAC_VALUE, "DAC value is out of range"},
    {KESTO_ERR_HOST_UNREACHABLE, "Host is unreachable"},
    {KESTO_ERR_SVC_NOT_RESOLVED, "Cannot resolve network service"},
    {KESTO_ERR_INVALID_PASSWORD, "Invalid password"},
    {KESTO_ERR_BOOTLOADER_MODE, "Module is in bootloader mode"},
    {KESTO_ERR_BROWSE, "Network service browse error"},
    {KESTO_ERR_ETH_CONFIG, "Invalid interface configuration"},
};

} // namespace

// Returns the table's text for a known code and formats the number for others, so the result is
// never null and must not be freed. It takes no handle and asks neither a module nor the world, so
// it works after a failed open too.
extern "C" const char *Kesto_GetErrorString(int err)
{
    for (const ErrorText &e : errorTexts) {
        if (e.code == err)
            return e.text;
    }
    // One buffer for each thread, so concurrent callers do not overwrite each other. Within a
    // thread the next unknown code reuses it: after asking for two unknown codes, both pointers
    // read as the second text. The pointer ends with its thread.
    thread_local char unknown[48];
    // The prefix has 19 characters and a 32-bit int at most 11, so 31 bytes with the terminator
    // are enough for any code.
    std::snprintf(unknown, sizeof(unknown), "Unknown error code %d", err);
    return unknown;
}
