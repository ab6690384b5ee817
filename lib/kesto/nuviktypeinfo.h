#pragma once

#include "kesto/kestotypeinfo.h"

#include <QList>

namespace Tavrix {

// Type of a USB/Ethernet module of the family. The predefined variants are
// shared static descriptors; a module opened with its own flags gets a
// dynamic one that its info owns. Read-only after construction.
class NuvikTypeInfo : public kestoTypeInfo
{
public:
    NuvikTypeInfo(unsigned flags, bool dynamic);

    QString deviceTypeName() const override;
    QString devceModificationName() const override { return m_modName; }
    const DeviceTypeInfo *clone() const override;
    bool isDynamicAllocated() const override { return m_dynamic; }

    unsigned flags() const { return m_flags; }

    static const NuvikTypeInfo *typeInfoPEUD();
    static const NuvikTypeInfo *typeInfoPEUDI();
    static const NuvikTypeInfo *typeInfoXUD();
    static const NuvikTypeInfo *typeInfoXEUX();
    static const NuvikTypeInfo *typeInfoXUX();
    static const NuvikTypeInfo *defaultInfo() { return typeInfoPEUD(); }
    static QList<const NuvikTypeInfo *> types();

private:
    unsigned m_flags;
    bool m_dynamic;
    QString m_modName;
};

} // namespace Tavrix
