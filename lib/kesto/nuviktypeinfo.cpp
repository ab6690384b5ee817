/*
 * Describes module variants from a flag word. The constructor derives the variant name once and
 * stores it; the static getters each create their descriptor on the first call and return the same
 * pointer afterwards. clone() shares those descriptors and copies dynamic ones, so a holder has to
 * ask isDynamicAllocated() before deleting.
 */
#include "kesto/nuviktypeinfo.h"

namespace Tavrix {

namespace {
// Isolation is not part of the variant name.
QString nuvikModName(const kestoTypeInfo &t)
{
    // With the first three features present and no industrial flag this gives Nuvik-P-EU-D; with
    // none of them, Nuvik-X-U-X.
    QString name = QStringLiteral("Nuvik-%1-%2-%3")
                       .arg(t.bfPresent() ? QStringLiteral("P") : QStringLiteral("X"),
                            t.ethPresent() ? QStringLiteral("EU") : QStringLiteral("U"),
                            t.dacPresent() ? QStringLiteral("D") : QStringLiteral("X"));
    if (t.industrial())
        name += QStringLiteral("-I");
    return name;
}

// Static variants are allocated once and never freed: infos of devices that
// live until exit may still point at them.
const NuvikTypeInfo *staticType(unsigned flags)
{
    return new NuvikTypeInfo(flags, false);
}
} // namespace

// The base is built first, so nuvikModName() can already query the flags through *this.
NuvikTypeInfo::NuvikTypeInfo(unsigned flags, bool dynamic)
    : kestoTypeInfo(flags), m_flags(flags), m_dynamic(dynamic), m_modName(nuvikModName(*this))
{
}

QString NuvikTypeInfo::deviceTypeName() const
{
    return QStringLiteral("Nuvik");
}

const DeviceTypeInfo *NuvikTypeInfo::clone() const
{
    if (!m_dynamic)
        return this;
    return new NuvikTypeInfo(m_flags, true);
}

const NuvikTypeInfo *NuvikTypeInfo::typeInfoPEUD()
{
    static const NuvikTypeInfo *t = staticType(0x307);
    return t;
}

const NuvikTypeInfo *NuvikTypeInfo::typeInfoPEUDI()
{
    static const NuvikTypeInfo *t = staticType(0x8307);
    return t;
}

const NuvikTypeInfo *NuvikTypeInfo::typeInfoXUD()
{
    static const NuvikTypeInfo *t = staticType(0x103);
    return t;
}

const NuvikTypeInfo *NuvikTypeInfo::typeInfoXEUX()
{
    static const NuvikTypeInfo *t = staticType(0x302);
    return t;
}

const NuvikTypeInfo *NuvikTypeInfo::typeInfoXUX()
{
    static const NuvikTypeInfo *t = staticType(0x102);
    return t;
}

QList<const NuvikTypeInfo *> NuvikTypeInfo::types()
{
    // The first entry is also defaultInfo().
    return {typeInfoPEUD(), typeInfoPEUDI(), typeInfoXUD(), typeInfoXEUX(), typeInfoXUX()};
}

} // namespace Tavrix
