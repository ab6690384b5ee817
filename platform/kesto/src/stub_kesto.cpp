// Entry points not implemented yet.
#include "kestoapi.h"

extern "C" {

// The result is null, so a caller gets no handle to use in the calls below.
KestoHandle Kesto_Create(void)
{
    return nullptr;
}

// The handle is not read here or in the calls below, so a null one gives the same result as any
// other.
int Kesto_Free(KestoHandle)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

// Neither reads nor changes the caller's records.
int Kesto_FreeDevRecordList(KestoDevRecord *, unsigned)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int Kesto_OpenByDevRecord(KestoHandle, const KestoDevRecord *)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int Kesto_Close(KestoHandle)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

// The info structure is not written, so check the result before reading it.
int Kesto_GetDevInfo(KestoHandle, KestoDevInfo *)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

// Every feature number gets the same answer, an error code.
int Kesto_CheckFeature(KestoHandle, unsigned)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int Kesto_SetMode(KestoHandle, unsigned)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int Kesto_BfLoadFirmware(KestoHandle, const char *)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int Kesto_SetLChannel(KestoHandle, unsigned, unsigned, unsigned, unsigned, unsigned)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int Kesto_SetLChannelCount(KestoHandle, unsigned)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int Kesto_SetSyncMode(KestoHandle, unsigned)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int Kesto_SetSyncStartMode(KestoHandle, unsigned)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int Kesto_SetRefFreq(KestoHandle, unsigned)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int Kesto_SetExtRefFreqValue(KestoHandle, double)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

// Both rates keep the values the caller passed, unlike Kesto_CalcAdcFreq, which writes back the
// achieved ones.
int Kesto_SetAdcFreq(KestoHandle, double *, double *)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int Kesto_SetDigInPullup(KestoHandle, unsigned)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

// The rate is left as requested, with no rounding to a divider.
int Kesto_SetOutFreq(KestoHandle, double *)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int Kesto_Configure(KestoHandle, unsigned)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int Kesto_StreamsEnable(KestoHandle, unsigned)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int Kesto_StreamsDisable(KestoHandle, unsigned)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

// The stream mask is not written.
int Kesto_GetEnabledStreams(KestoHandle, unsigned *)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int Kesto_StreamsStart(KestoHandle)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int Kesto_StreamsStop(KestoHandle)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

// The result is an error code, not a running state.
int Kesto_IsRunning(KestoHandle)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

// Returns at once without waiting or touching the buffer; the result is not a word count.
int Kesto_Recv(KestoHandle, uint32_t *, unsigned, unsigned)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

// No words are taken from the buffer.
int Kesto_Send(KestoHandle, const uint32_t *, unsigned, unsigned)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

// Neither the output values nor the count behind the pointer change.
int Kesto_ProcessAdcData(KestoHandle, const uint32_t *, double *, unsigned *, unsigned)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

// The result buffer stays as it was, so its content must not be sent on after this error.
int Kesto_PrepareData(KestoHandle, const double *, const double *, const uint32_t *, unsigned, unsigned, uint32_t *)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int Kesto_OutCycleLoadStart(KestoHandle, unsigned)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int Kesto_OutCycleSetup(KestoHandle, unsigned)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int Kesto_OutCycleStop(KestoHandle, unsigned)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

// The status word is not written.
int Kesto_OutGetStatusFlags(KestoHandle, unsigned *)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

// The input word is not written.
int Kesto_AsyncInDig(KestoHandle, unsigned *)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int Kesto_AsyncOutDac(KestoHandle, int, double, unsigned)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int Kesto_AsyncOutDig(KestoHandle, unsigned, unsigned)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

} // extern "C"
