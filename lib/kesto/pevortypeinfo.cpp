/*
 * Builds the type descriptors of the board variants. Each named getter holds one descriptor for
 * the life of the process, while a board's own flags give a dynamic object; both get their name in
 * the constructor. clone() follows that split: a shared descriptor comes back as it is, a dynamic
 * one is duplicated with the same flags.
 */
#include "kesto/pevortypeinfo.h"

namespace Tavrix {

namespace {
QString pevorModName(const kestoTypeInfo &t)
{
    // Two fixed positions, X marking an absent feature, and a suffix only when a DAC is present:
    // Pevor-X-G lacks the first feature and the DAC.
    QString name = QStringLiteral("Pevor-%1-%2")
                       .arg(t.bfPresent() ? QStringLiteral("P") : QStringLiteral("X"),
                            t.galvanicPresent() ? QStringLiteral("G") : QStringLiteral("X"));
    if (t.dacPresent())
        name += QStringLiteral("-D");
    return name;
}

// Static variants are allocated once and never freed: infos of devices that
// live until exit may still point at them.
const PevorTypeInfo *staticType(unsigned flags)
{
    return new PevorTypeInfo(flags, false);
}
} // namespace

// m_modName can be computed from *this because the base is initialised first.
PevorTypeInfo::PevorTypeInfo(unsigned flags, bool dynamic)
    : kestoTypeInfo(flags), m_flags(flags), m_dynamic(dynamic), m_modName(pevorModName(*this))
{
}

QString PevorTypeInfo::deviceTypeName() const
{
    return QStringLiteral("Pevor");
}

const DeviceTypeInfo *PevorTypeInfo::clone() const
{
    if (!m_dynamic)
        return this;
    return new PevorTypeInfo(m_flags, true);
}

const PevorTypeInfo *PevorTypeInfo::typeInfoPGD()
{
    static const PevorTypeInfo *t = staticType(0x407);
    return t;
}

const PevorTypeInfo *PevorTypeInfo::typeInfoPG()
{
    static const PevorTypeInfo *t = staticType(0x406);
    return t;
}

const PevorTypeInfo *PevorTypeInfo::typeInfoXGD()
{
    static const PevorTypeInfo *t = staticType(0x403);
    return t;
}

const PevorTypeInfo *PevorTypeInfo::typeInfoXG()
{
    static const PevorTypeInfo *t = staticType(0x402);
    return t;
}

const PevorTypeInfo *PevorTypeInfo::typeInfoXXD()
{
    static const PevorTypeInfo *t = staticType(0x401);
    return t;
}

const PevorTypeInfo *PevorTypeInfo::typeInfoXX()
{
    static const PevorTypeInfo *t = staticType(0x400);
    return t;
}

QList<const PevorTypeInfo *> PevorTypeInfo::types()
{
    // The pointers are borrowed; users of the list must not delete them.
    return {typeInfoPGD(), typeInfoPG(), typeInfoXGD(), typeInfoXG(), typeInfoXXD(), typeInfoXX()};
}

} // namespace Tavrix
