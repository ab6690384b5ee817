/*
 * Passes the module data on to kestoInfo and lets clone() return a new copy of the same concrete
 * type.
 */
#include "kesto/nuvikinfo.h"

namespace Tavrix {

NuvikInfo::NuvikInfo(const DeviceTypeInfo *type, const QString &serial, int fpgaVersion, int pldaVersion,
                     unsigned armVersion)
    : kestoInfo(type, serial, fpgaVersion, pldaVersion, armVersion)
{
}

DeviceInfo *NuvikInfo::clone() const
{
    return new NuvikInfo(*this);
}

} // namespace Tavrix
