/*
 * Computes two levels per block in the worker thread and shows them later in the main thread. The
 * levels travel inside the block, under ResultKey::DC and ResultKey::AC, so the two threads share
 * no plugin field for them. The constructor obtains the panel ids that blockShowResult needs to
 * address its values.
 */
#include "processing/acdcestimateplugin.h"

#include <vexal.h>

#include "acquisition/datablock.h"
#include "processing/channelsignalparampanel.h"
#include "processing/resultkeys.h"
#include "shell/framework/runcontext.h"

namespace TavrixStudio {

// Without a panel both ids stay -1; blocks are still processed and their results stored, but
// nothing is shown.
ACDCEstimatePlugin::ACDCEstimatePlugin(QObject *parent)
    : DataBlockProcessPlugin(QLatin1String(PluginName), true, parent)
{
    if (ChannelSignalParamPanel *panel = RunContext::instance()->paramPanel()) {
        // Registered under the result names; the panel shows them translated.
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
    block->results.insert(ResultKey::DC, dc);
    block->results.insert(ResultKey::AC, ac);
}

void ACDCEstimatePlugin::blockShowResult(QSharedPointer<DataBlock> block)
{
    ChannelSignalParamPanel *panel = RunContext::instance()->paramPanel();
    if (!panel)
        return;
    // A block that lacks a level shows 0, whereas a failed estimate is present as NaN and shows as
    // such.
    const double dc = block->results.value(ResultKey::DC, 0.0).toDouble();
    const double ac = block->results.value(ResultKey::AC, 0.0).toDouble();
    panel->setParam(block->channel, m_dcId, dc, 'f', 6);
    panel->setParam(block->channel, m_acId, ac, 'f', 6);
}

} // namespace TavrixStudio
