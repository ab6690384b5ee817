#pragma once

#include "device/deviceinfo.h"

namespace Tavrix {

// What was read from one module when it was opened: its type, serial number
// and firmware versions. Read-only after construction; any thread may read it.
class kestoInfo : public DeviceInfo
{
public:
    kestoInfo(const DeviceTypeInfo *type, const QString &serial, int fpgaVersion, int pldaVersion,
              unsigned armVersion);

    virtual bool mcuPresent() const = 0;

    int fpgaVersion() const { return m_fpgaVersion; }
    int pldaVersion() const { return m_pldaVersion; }
    unsigned armVersion() const { return m_armVersion; }

    // Versions as shown to the user; the microcontroller version is empty
    // for a module without one.
    QString pldaVersionStr() const;
    QString fpgaVersionStr() const;
    QString armVersionStr() const;

private:
    int m_fpgaVersion;
    int m_pldaVersion;
    unsigned m_armVersion;
};

} // namespace Tavrix
