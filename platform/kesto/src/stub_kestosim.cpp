// Entry points not implemented yet.
#include "kestosim.h"

extern "C" {

// The text pointer is not read, so null and malformed text get the same result.
int KestoSim_LoadWorld(const char *)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int KestoSim_LoadWorldFile(const char *)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int KestoSim_ResetWorld(void)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

// Points to a string literal: never null, valid for the whole run, and not to be freed or
// modified.
const char * KestoSim_LastError(void)
{
    return "";
}

const char * KestoSim_DefaultWorldText(void)
{
    return "";
}

int KestoSim_SetSpeed(double)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

// A constant, whatever was passed to KestoSim_SetSpeed.
double KestoSim_Speed(void)
{
    return 0.0;
}

// The result is an error code and must not be kept as a fault number.
int KestoSim_AddFault(const char *)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int KestoSim_RemoveFault(int)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int KestoSim_ClearFaults(void)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

// An error code, not a number of hits.
int KestoSim_FaultHits(int)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int KestoSim_AttachModule(const char *)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int KestoSim_DetachModule(const char *)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int KestoSim_SvcAnnounce(const char *)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int KestoSim_SvcWithdraw(const char *)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int KestoSim_SvcChange(const char *)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int KestoSim_SetChannelSignal(const char *, unsigned, const char *)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int KestoSim_InBootloader(const char *)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

int KestoSim_RestartModule(const char *)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

// None of the three output pointers is written through.
int KestoSim_GetOutputs(const char *, double *, double *, unsigned *)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

} // extern "C"
