#pragma once

#include "kesto/kestotypeinfo.h"

#include <QList>

namespace Tavrix {

// Type of a PCI Express board of the family. The predefined variants are
// shared static descriptors; a module opened with its own flags gets a
// dynamic one that its info owns. Read-only after construction.
class PevorTypeInfo : public kestoTypeInfo
{
public:
    PevorTypeInfo(unsigned flags, bool dynamic);

    QString deviceTypeName() const override;
    QString devceModificationName() const override { return m_modName; }
    const DeviceTypeInfo *clone() const override;
    bool isDynamicAllocated() const override { return m_dynamic; }

    unsigned flags() const { return m_flags; }

    static const PevorTypeInfo *typeInfoPGD();
    static const PevorTypeInfo *typeInfoPG();
    static const PevorTypeInfo *typeInfoXGD();
    static const PevorTypeInfo *typeInfoXG();
    static const PevorTypeInfo *typeInfoXXD();
    static const PevorTypeInfo *typeInfoXX();
    static const PevorTypeInfo *defaultInfo() { return typeInfoPGD(); }
    static QList<const PevorTypeInfo *> types();

private:
    unsigned m_flags;
    bool m_dynamic;
    QString m_modName;
};

} // namespace Tavrix
