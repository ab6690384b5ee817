#pragma once
// Device records of the modules on a local bus (Nuvik on USB, Pevor on PCI Express)
// and of modules reached over Ethernet. Thread-safe.

#include "kestoapi.h"
#include "worldspec.h"

namespace kestosim {

int busRecords(Model model, const char *call, KestoDevRecord *list, unsigned size, unsigned *found);
int ethRecord(std::uint32_t ip, KestoDevRecord *rec);

} // namespace kestosim
