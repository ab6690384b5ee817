#pragma once

#include "kesto/kestoinfo.h"

namespace Tavrix {

// Info of a USB/Ethernet module, which carries a microcontroller.
class NuvikInfo : public kestoInfo
{
public:
    NuvikInfo(const DeviceTypeInfo *type, const QString &serial, int fpgaVersion, int pldaVersion,
              unsigned armVersion);

    DeviceInfo *clone() const override;
    bool mcuPresent() const override { return true; }
};

} // namespace Tavrix
