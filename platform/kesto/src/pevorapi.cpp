// Pevor_ entry points.
#include "pevorapi.h"

#include "records.h"

extern "C" int Pevor_GetDevRecordsList(KestoDevRecord *list, unsigned size, unsigned flags, unsigned *found)
{
    (void)flags;
    // The entry point passes its own name along for the fault check in busRecords.
    return kestosim::busRecords(kestosim::Model::Pevor, "Pevor_GetDevRecordsList", list, size, found);
}
