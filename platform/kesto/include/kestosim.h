#pragma once
/*
 * Control interface of the simulated module family, for tests, demonstrations and
 * benchmarks. Exported by libkestoapi.so.1 next to the Kesto_ calls. Modules, their
 * inputs, time and faults are described by a "world" (format: platform/kesto/README.md).
 *
 * Environment (read once, at the first call of any module API function):
 *   KESTO_SIM_WORLD  path of a world file replacing the built-in world
 *   KESTO_SIM_SPEED  N: simulated time runs N times faster than the wall clock;
 *                    "unpaced" or 0: data is there as fast as the host reads it
 *   KESTO_SIM_STATE_DIR  folder shared with the update tool stand-in (platform/kesto/README.md)
 *
 * Every call is thread-safe. Serial arguments name a module of the world; null means
 * every module where that makes sense.
 */

#include "kestoapi.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Replaces the world by the one described in text (same format as a world file).
   Handles opened on modules of the old world lose their module (KESTO_ERR_DEVICE_LOST).
   On a syntax error nothing changes, KESTO_ERR_INVALID_PARAMETER is returned and
   KestoSim_LastError() names the line. */
KESTO_API int KestoSim_LoadWorld(const char *text);
KESTO_API int KestoSim_LoadWorldFile(const char *path);
/* Back to the world of KESTO_SIM_WORLD (or the built-in one); removes every fault. */
KESTO_API int KestoSim_ResetWorld(void);
/* Text of the last failed KestoSim_ call of this thread ("" when none). */
KESTO_API const char *KestoSim_LastError(void);
/* The built-in world as text (a starting point for world files). */
KESTO_API const char *KestoSim_DefaultWorldText(void);

/* Time scale: speed > 0 paces simulated time at speed times the wall clock, 0 is
   unpaced; a negative value returns to the environment's choice. Takes effect for
   streams started afterwards. */
KESTO_API int KestoSim_SetSpeed(double speed);
KESTO_API double KestoSim_Speed(void);

/* Adds a fault; returns its id (>= 0) or a negative code. Description, as in a world file:
     "<call> [code=<n>] [after=<calls>] [after_ms=<ms>] [times=<n>] [serial=<s>]"
   <call> is an API function name (Kesto_Recv, Kesto_SetAdcFreq, Nuvik_EthSvcBrowseGetEvent...)
   or one of the pseudo calls
     overflow   the ADC buffer overflows (counted on Kesto_Recv calls)
     underflow  the output buffer reports an underflow (counted on Kesto_Send calls)
     send_busy  Kesto_Send takes no word (counted on Kesto_Send calls)
   The call fails with code (default KESTO_ERR_IO) once `after` matching calls have
   passed and `after_ms` ms have passed since the fault was added, `times` times
   (default 1, 0 = for ever). */
KESTO_API int KestoSim_AddFault(const char *desc);
KESTO_API int KestoSim_RemoveFault(int id);
KESTO_API int KestoSim_ClearFaults(void);
/* How often the fault has struck so far. */
KESTO_API int KestoSim_FaultHits(int id);

/* Attach or detach a module (USB/PCI Express plug, Ethernet link). Detaching ends its
   handles' access (KESTO_ERR_DEVICE_LOST) and withdraws its network service. */
KESTO_API int KestoSim_AttachModule(const char *serial);
KESTO_API int KestoSim_DetachModule(const char *serial);

/* Network service of a Nuvik module: announce, withdraw, or report a change. */
KESTO_API int KestoSim_SvcAnnounce(const char *serial);
KESTO_API int KestoSim_SvcWithdraw(const char *serial);
KESTO_API int KestoSim_SvcChange(const char *serial);

/* Replaces the input signal of physical channel 0..31 (description as a world file's "chN"
   value, for example "sine amp=1 freq=1000"). Applies from the next stream start. */
KESTO_API int KestoSim_SetChannelSignal(const char *serial, unsigned phyCh, const char *desc);

/* Bootloader state of a module: 1 in the bootloader, 0 not, or a negative code. */
KESTO_API int KestoSim_InBootloader(const char *serial);
/* Restarts a module from its bootloader into its application, with the firmware an update
   tool has written, if any (as the tool does at its end). */
KESTO_API int KestoSim_RestartModule(const char *serial);

/* Present output state of a module: DAC voltages and digital output lines. */
KESTO_API int KestoSim_GetOutputs(const char *serial, double *dac1, double *dac2, unsigned *dig);

#ifdef __cplusplus
}
#endif
