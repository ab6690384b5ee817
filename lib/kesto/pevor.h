#pragma once

#include "kesto/kesto.h"

namespace Tavrix {

// PCI Express board of the family. Threads: as kesto.
class Pevor : public kesto
{
    Q_OBJECT

public:
    explicit Pevor(const KestoDevRecord &record, QObject *parent = nullptr);

    unsigned int outCycleGenMaxSize(const OutRamSignalGenerator *gen) const override;

protected:
    const kestoInfo *createInfo(const KestoDevInfo &devInfo) const override;
};

} // namespace Tavrix
