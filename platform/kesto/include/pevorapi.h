#pragma once
/*
 * Pevor module API (PCI Express board). Library: libpevorapi.so.1, uses libkestoapi.so.1.
 * Codes and records are those of kestoapi.h.
 */

#include "kestoapi.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Enumerates the Pevor boards on PCI Express. found (optional) receives the number of
   boards present; up to size records are filled (list may be null when size is 0).
   Returns the number of records filled, or a negative code. flags: 0. */
KESTO_API int Pevor_GetDevRecordsList(KestoDevRecord *list, unsigned size, unsigned flags, unsigned *found);

#ifdef __cplusplus
}
#endif
