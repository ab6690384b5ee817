#pragma once

#include "kesto/kestoinfo.h"

namespace Tavrix {

// Info of a PCI Express board; the board has no microcontroller.
class PevorInfo : public kestoInfo
{
public:
    PevorInfo(const DeviceTypeInfo *type, const QString &serial, int fpgaVersion, int pldaVersion);

    DeviceInfo *clone() const override;
    bool mcuPresent() const override { return false; }
};

} // namespace Tavrix
