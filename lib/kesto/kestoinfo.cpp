#include "kesto/kestoinfo.h"

namespace Tavrix {

kestoInfo::kestoInfo(const DeviceTypeInfo *type, const QString &serial, int fpgaVersion, int pldaVersion,
                     unsigned armVersion)
    : DeviceInfo(type, serial), m_fpgaVersion(fpgaVersion), m_pldaVersion(pldaVersion),
      m_armVersion(armVersion)
{
}

QString kestoInfo::pldaVersionStr() const
{
    return QString::number(m_pldaVersion);
}

QString kestoInfo::fpgaVersionStr() const
{
    return QStringLiteral("%1.%2").arg((m_fpgaVersion >> 8) & 0xFF).arg(m_fpgaVersion & 0xFF);
}

// The lowest byte of the version word is a build number that is not shown.
QString kestoInfo::armVersionStr() const
{
    if (!mcuPresent())
        return QString();
    return QStringLiteral("%1.%2.%3")
        .arg((m_armVersion >> 24) & 0xFF)
        .arg((m_armVersion >> 16) & 0xFF)
        .arg((m_armVersion >> 8) & 0xFF);
}

} // namespace Tavrix
