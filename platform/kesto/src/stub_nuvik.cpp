// Entry points not implemented yet.
#include "nuvikapi.h"

extern "C" {

// Writes neither records nor the count, so the caller's count variable needs a value of its own
// before the call.
int Nuvik_UsbGetDevRecordsList(KestoDevRecord *, unsigned, unsigned, unsigned *)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

// The record is not filled in, and must not be used for opening after this error.
int Nuvik_MakeDevRecordByIpAddr(KestoDevRecord *, uint32_t, unsigned, unsigned)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int Nuvik_MakeDevRecordByEthSvc(KestoDevRecord *, NuvikSvcRecord, unsigned, unsigned)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

// The address is left unwritten.
int Nuvik_GetIpAddr(KestoHandle, uint32_t *)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

// No context is stored, so the caller's variable keeps its old value.
int Nuvik_EthSvcBrowseStart(NuvikBrowseContext *, unsigned)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

// Returns at once without waiting, and leaves both the record and the event untouched.
int Nuvik_EthSvcBrowseGetEvent(NuvikBrowseContext, NuvikSvcRecord *, unsigned *, unsigned, unsigned)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int Nuvik_EthSvcBrowseStop(NuvikBrowseContext)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

// The buffer does not even get a terminator, so it is not a valid string unless the caller made it
// one.
int Nuvik_EthSvcRecordGetInstanceName(NuvikSvcRecord, char *, unsigned)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int Nuvik_EthSvcRecordGetDevSerial(NuvikSvcRecord, char *, unsigned)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int Nuvik_EthSvcRecordResolveIPv4Addr(NuvikSvcRecord, uint32_t *, unsigned)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

// The result is an error code, not the outcome of a comparison; neither record is looked at.
int Nuvik_EthSvcRecordIsSameInstance(NuvikSvcRecord, NuvikSvcRecord)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

// The record is not touched or released.
int Nuvik_EthSvcRecordFree(NuvikSvcRecord)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

// No configuration object is created, and the caller's variable is not set to null either.
int Nuvik_EthConfigCreate(NuvikEthConfig *)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int Nuvik_EthConfigFree(NuvikEthConfig)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

// Neither the device nor the configuration object is accessed.
int Nuvik_EthConfigRead(KestoHandle, NuvikEthConfig)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int Nuvik_EthConfigWrite(KestoHandle, NuvikEthConfig, const char *)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

// This getter and those below leave their output as it was; only the result tells that no value
// was delivered.
int Nuvik_EthConfigGetIPv4Addr(NuvikEthConfig, uint32_t *)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int Nuvik_EthConfigGetIPv4Mask(NuvikEthConfig, uint32_t *)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int Nuvik_EthConfigGetIPv4Gate(NuvikEthConfig, uint32_t *)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int Nuvik_EthConfigGetEnabled(NuvikEthConfig, int *)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int Nuvik_EthConfigGetAutoIPEnabled(NuvikEthConfig, int *)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int Nuvik_EthConfigGetUserMACEnabled(NuvikEthConfig, int *)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

// No bytes are written to the address buffer.
int Nuvik_EthConfigGetUserMac(NuvikEthConfig, uint8_t *)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int Nuvik_EthConfigGetFactoryMac(NuvikEthConfig, uint8_t *)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

// As with the service record names, the buffer is left without a terminator.
int Nuvik_EthConfigGetInstanceName(NuvikEthConfig, char *, unsigned)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

// This setter and those below store nothing and do not check the value, so valid and invalid
// settings get the same result.
int Nuvik_EthConfigSetIPv4Addr(NuvikEthConfig, uint32_t)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int Nuvik_EthConfigSetIPv4Mask(NuvikEthConfig, uint32_t)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int Nuvik_EthConfigSetIPv4Gate(NuvikEthConfig, uint32_t)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int Nuvik_EthConfigSetEnabled(NuvikEthConfig, int)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int Nuvik_EthConfigSetAutoIPEnabled(NuvikEthConfig, int)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int Nuvik_EthConfigSetUserMACEnabled(NuvikEthConfig, int)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int Nuvik_EthConfigSetUserMac(NuvikEthConfig, const uint8_t *)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int Nuvik_EthConfigSetInstanceName(NuvikEthConfig, const char *)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

// The password string is neither read nor kept.
int Nuvik_EthConfigSetNewPassword(NuvikEthConfig, const char *)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

// The handle is not used, so the module stays in its present state.
int Nuvik_SwitchToBootloader(KestoHandle)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

} // extern "C"
