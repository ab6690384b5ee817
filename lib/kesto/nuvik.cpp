/*
 * Supplies what the USB/Ethernet module adds to its kesto base: the size of its cycle memory, its
 * network address and its info object. Construction uses a default info with an empty serial and
 * zero versions; createInfo() builds one from the data the module reports.
 */
#include "kesto/nuvik.h"

#include "kesto/nuvikinfo.h"
#include "kesto/nuviktypeinfo.h"

#include <nuvikapi.h>

#include <cstring>

namespace Tavrix {

namespace {
// Cycle memory of the module, in output words (3 × 1 048 576).
constexpr unsigned CycleMemWords = 3145728;
} // namespace

Nuvik::Nuvik(const KestoDevRecord &record, QObject *parent)
    : kesto(record, new NuvikInfo(NuvikTypeInfo::defaultInfo(), QString(), 0, 0, 0), parent)
{
}

unsigned int Nuvik::outCycleGenMaxSize(const OutRamSignalGenerator *gen) const
{
    // The memory is shared by all words of a point: at 3 words, 3145728 / 3 = 1048576 points fit.
    // Zero words give 0 instead of a division by zero.
    const unsigned n = outWordsPerPoint(gen);
    return n == 0 ? 0 : CycleMemWords / n;
}

QHostAddress Nuvik::ipAddr() const
{
    uint32_t addr = 0;
    if (Nuvik_GetIpAddr(devHandle(), &addr) != 0)
        return QHostAddress();
    return QHostAddress(quint32(addr));
}

const kestoInfo *Nuvik::createInfo(const KestoDevInfo &devInfo) const
{
    const QString serial =
        QString::fromLatin1(devInfo.serial, int(strnlen(devInfo.serial, sizeof(devInfo.serial))));
    return new NuvikInfo(new NuvikTypeInfo(devInfo.flags, true), serial, devInfo.fpgaVer, devInfo.pldaVer,
                         devInfo.armVer);
}

} // namespace Tavrix
