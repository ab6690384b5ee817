/*
 * Answers the ADC queries of a replay from a table with one entry per physical channel, where a
 * range number is also a channel number.
 */
#include "record/replaytypeinfo.h"

namespace Tavrix {

QString ReplayTypeInfo::typeName()
{
    return QStringLiteral("Replay");
}

ReplayTypeInfo::ReplayTypeInfo(double sampleRate, QVector<Channel> channels)
    : m_sampleRate(sampleRate), m_channels(std::move(channels))
{
}

int ReplayTypeInfo::adcRangesCnt(int unitMode) const
{
    Q_UNUSED(unitMode)
    return m_channels.size();
}

// A range outside the table gives 0, and so does a channel that was not recorded, as its entry
// keeps the defaults.
double ReplayTypeInfo::adcRangeMaxVal(int range, int unitMode) const
{
    Q_UNUSED(unitMode)
    return range >= 0 && range < m_channels.size() ? m_channels.at(range).rangeMax : 0.0;
}

double ReplayTypeInfo::adcRangeMinVal(int range, int unitMode) const
{
    Q_UNUSED(unitMode)
    return range >= 0 && range < m_channels.size() ? m_channels.at(range).rangeMin : 0.0;
}

bool ReplayTypeInfo::channelRecorded(int ch) const
{
    return ch >= 0 && ch < m_channels.size() && m_channels.at(ch).recorded;
}

} // namespace Tavrix
