/*
 * Rate and enabled channels are read from the replay type on each call, so they follow the
 * recording and not the settings; only the paced flag is loaded and saved.
 */
#include "record/replayconfig.h"

#include "device/settingsvalue.h"
#include "record/replaytypeinfo.h"

#include <QSettings>

namespace Tavrix {

namespace {
const char *const PacedKey = "Replay/paced";
}

ReplayConfig::ReplayConfig(const ReplayTypeInfo *info) : DevAdcConfig(info) {}

QString ReplayConfig::configDevTypeName() const
{
    return ReplayTypeInfo::typeName();
}

// Null when the type is not a replay type; adcFreq() then gives 0 and every channel reads as off.
const ReplayTypeInfo *ReplayConfig::replayInfo() const
{
    return dynamic_cast<const ReplayTypeInfo *>(adcInfo());
}

double ReplayConfig::adcFreq() const
{
    const ReplayTypeInfo *info = replayInfo();
    return info ? info->sampleRate() : 0.0;
}

bool ReplayConfig::adcChEnabled(int ch) const
{
    const ReplayTypeInfo *info = replayInfo();
    return info && info->channelRecorded(ch);
}

Error ReplayConfig::protLoadConfig(QSettings &set)
{
    m_paced = SettingsValue::boolOr(set.value(QLatin1String(PacedKey)), m_paced);
    return Success();
}

Error ReplayConfig::protSaveConfig(QSettings &set) const
{
    set.setValue(QLatin1String(PacedKey), m_paced);
    return Success();
}

} // namespace Tavrix
