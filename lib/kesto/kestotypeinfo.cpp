#include "kesto/kestotypeinfo.h"

namespace Tavrix {

namespace {
constexpr int rangesCnt = 6;
constexpr double rangeMax[rangesCnt] = {10.0, 5.0, 2.0, 1.0, 0.5, 0.2};
} // namespace

kestoTypeInfo::kestoTypeInfo(unsigned flags)
    : m_dacPresent(flags & FlagDac), m_galvanicPresent(flags & FlagGalvanic),
      m_bfPresent(flags & FlagBlackfin), m_ethPresent(flags & FlagEthernet),
      m_industrial(flags & FlagIndustrial)
{
}

QString kestoTypeInfo::deviceTypeName() const
{
    return QStringLiteral("kesto");
}

int kestoTypeInfo::adcType() const
{
    return 1;
}

int kestoTypeInfo::adcChannelsCnt() const
{
    return 32;
}

double kestoTypeInfo::adcFreqMax() const
{
    return 2000000.0;
}

bool kestoTypeInfo::adcIsChFreqConfigurable() const
{
    return true;
}

int kestoTypeInfo::adcRangesCnt(int) const
{
    return rangesCnt;
}

// An index outside the table has no range; 0 keeps callers from dividing by garbage.
double kestoTypeInfo::adcRangeMaxVal(int range, int) const
{
    return (range >= 0 && range < rangesCnt) ? rangeMax[range] : 0.0;
}

double kestoTypeInfo::adcRangeMinVal(int range, int unitMode) const
{
    return -adcRangeMaxVal(range, unitMode);
}

double kestoTypeInfo::outSyncGenFreqMax() const
{
    return 1000000.0;
}

double kestoTypeInfo::outDacMaxVal(int) const
{
    return 5.0;
}

double kestoTypeInfo::outDacMinVal(int) const
{
    return -5.0;
}

const kestoTypeInfo *kestoTypeInfo::defaultInfo()
{
    // Allocated, not a static object, so it outlives every device destroyed at exit.
    static const kestoTypeInfo *info = new kestoTypeInfo(FlagDac | FlagGalvanic | FlagBlackfin);
    return info;
}

} // namespace Tavrix
