#pragma once

#include "kesto/kesto.h"

#include <QHostAddress>

namespace Tavrix {

// USB/Ethernet module of the family. Threads: as kesto.
class Nuvik : public kesto
{
    Q_OBJECT

public:
    explicit Nuvik(const KestoDevRecord &record, QObject *parent = nullptr);

    unsigned int outCycleGenMaxSize(const OutRamSignalGenerator *gen) const override;
    // Address of the module's Ethernet interface; null when it cannot be read.
    QHostAddress ipAddr() const;

protected:
    const kestoInfo *createInfo(const KestoDevInfo &devInfo) const override;
};

} // namespace Tavrix
