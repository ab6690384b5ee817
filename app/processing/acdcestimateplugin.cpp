#include "processing/acdcestimateplugin.h"

#include <vexal.h>

#include "acquisition/datablock.h"
#include "processing/channelsignalparampanel.h"
#include "shell/environment.h"

namespace TavrixStudio {

ACDCEstimatePlugin::ACDCEstimatePlugin(QObject *parent)
    : DataBlockProcessPlugin(QStringLiteral("ACDCEstimatePlugin"), true, parent)
{
    if (ChannelSignalParamPanel *panel = Environment::instance()->paramPanel()) {
        m_dcId = panel->addParam(
            QString::fromLatin1(QT_TRANSLATE_NOOP("TavrixStudio::ChannelSignalParamPanel", "DC")));
        m_acId = panel->addParam(
            QString::fromLatin1(QT_TRANSLATE_NOOP("TavrixStudio::ChannelSignalParamPanel", "AC")));
    }
}

void ACDCEstimatePlugin::blockProcess(QSharedPointer<DataBlock> block)
{
    double dc = 0.0;
    double ac = 0.0;
    // A failed estimate leaves NaN in both levels, which is what gets shown.
    vexal_acdc_estimation(block->values.constData(), int32_t(block->values.size()), &dc, &ac);
    block->results.insert(QStringLiteral("DC"), dc);
    block->results.insert(QStringLiteral("AC"), ac);
}

void ACDCEstimatePlugin::blockShowResult(QSharedPointer<DataBlock> block)
{
    ChannelSignalParamPanel *panel = Environment::instance()->paramPanel();
    if (!panel)
        return;
    const double dc = block->results.value(QStringLiteral("DC"), 0.0).toDouble();
    const double ac = block->results.value(QStringLiteral("AC"), 0.0).toDouble();
    panel->setParam(block->channel, m_dcId, dc, 'f', 6);
    panel->setParam(block->channel, m_acId, ac, 'f', 6);
}

} // namespace TavrixStudio
