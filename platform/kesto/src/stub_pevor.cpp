// Entry points not implemented yet.
#include "pevorapi.h"

extern "C" {

int Pevor_GetDevRecordsList(KestoDevRecord *, unsigned, unsigned, unsigned *)
{
    return KESTO_ERR_NOT_SUPPORTED;
}

} // extern "C"
