/*
 * Supplies the board's parts of kesto: a starting info with the default static type and an empty
 * serial, an info built from device data, and the cycle signal limit.
 */
#include "kesto/pevor.h"

#include "kesto/pevorinfo.h"
#include "kesto/pevortypeinfo.h"

#include <cstring>

namespace Tavrix {

namespace {
// Cycle memory of the board, in output words.
constexpr unsigned CycleMemWords = 157286400;
} // namespace

Pevor::Pevor(const KestoDevRecord &record, QObject *parent)
    : kesto(record, new PevorInfo(PevorTypeInfo::defaultInfo(), QString(), 0, 0), parent)
{
}

unsigned int Pevor::outCycleGenMaxSize(const OutRamSignalGenerator *gen) const
{
    const unsigned n = outWordsPerPoint(gen);
    // Rounded down to whole points: 7 words per point allow 22469485.
    return n == 0 ? 0 : CycleMemWords / n;
}

const kestoInfo *Pevor::createInfo(const KestoDevInfo &devInfo) const
{
    // The size of the serial field bounds the scan in case it has no terminator.
    const QString serial =
        QString::fromLatin1(devInfo.serial, int(strnlen(devInfo.serial, sizeof(devInfo.serial))));
    return new PevorInfo(new PevorTypeInfo(devInfo.flags, true), serial, devInfo.fpgaVer, devInfo.pldaVer);
}

} // namespace Tavrix
