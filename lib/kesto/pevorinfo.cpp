/*
 * Builds the kestoInfo base with a zero fifth argument and clones by copy construction.
 */
#include "kesto/pevorinfo.h"

namespace Tavrix {

PevorInfo::PevorInfo(const DeviceTypeInfo *type, const QString &serial, int fpgaVersion, int pldaVersion)
    : kestoInfo(type, serial, fpgaVersion, pldaVersion, 0)
{
}

DeviceInfo *PevorInfo::clone() const
{
    return new PevorInfo(*this);
}

} // namespace Tavrix
