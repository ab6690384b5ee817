/*
 * Edits a ramp signal: createUi adds frequency and both end levels to the form, and createSignal
 * reads the same boxes back into a new signal.
 */
#include "output/dacsignalparamuiramp.h"

#include "device/devicetypeinfo.h"
#include "output/dacsignalramp.h"

#include <QCoreApplication>
#include <QDoubleSpinBox>

QString DacSignalParamUiRamp::showName() const
{
    // Translated in the context of OutSignalFabric instead of this class, so the text must match
    // the source string there.
    return QCoreApplication::translate("Tavrix::OutSignalFabric", "Ramp");
}

QString DacSignalParamUiRamp::typeName() const
{
    return QStringLiteral("DacSignalRamp");
}

void DacSignalParamUiRamp::createUi(const Tavrix::DevOutInfo *info, int ch, QFormLayout *layout)
{
    const auto *sig = shownSignal<Tavrix::DacSignalRamp>();
    const double max = info->outDacMaxVal(ch);
    const double min = info->outDacMinVal(ch);
    const double fmax = info->outSyncGenFreqMax();
    const QString unit = unitSuffix(info, ch);
    m_freq = addRow(layout, tr("Frequency"), 0.0, fmax, 3, hertzSuffix(), sig ? sig->signalFreq() : fmax / 10.0);
    // Without a signal to show, the ramp falls from the channel's maximum to its minimum.
    m_ampInit = addRow(layout, tr("Initial Amplitude"), min, max, 3, unit, sig ? sig->ampInit() : max);
    m_ampEnd = addRow(layout, tr("End Amplitude"), min, max, 3, unit, sig ? sig->ampEnd() : min);
}

QSharedPointer<Tavrix::DacSignal> DacSignalParamUiRamp::createSignal() const
{
    return QSharedPointer<Tavrix::DacSignalRamp>::create(m_ampInit->value(), m_ampEnd->value(), m_freq->value());
}
