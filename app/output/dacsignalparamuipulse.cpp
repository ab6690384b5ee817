/*
 * Edits a pulse signal through four spin boxes. createUi fills them from the shown signal or from
 * defaults, and createSignal, which needs those boxes, turns them into a new signal.
 */
#include "output/dacsignalparamuipulse.h"

#include "core/units.h"
#include "device/devicetypeinfo.h"
#include "output/dacsignalpulse.h"

#include <QCoreApplication>
#include <QDoubleSpinBox>

QString DacSignalParamUiPulse::showName() const
{
    return QCoreApplication::translate("Tavrix::OutSignalFabric", "Pulse");
}

QString DacSignalParamUiPulse::typeName() const
{
    return QStringLiteral("DacSignalPulse");
}

void DacSignalParamUiPulse::createUi(const Tavrix::DevOutInfo *info, int ch, QFormLayout *layout)
{
    const auto *sig = shownSignal<Tavrix::DacSignalPulse>();
    const double max = info->outDacMaxVal(ch);
    const double min = info->outDacMinVal(ch);
    const double fmax = info->outSyncGenFreqMax();
    const QString unit = unitSuffix(info, ch);
    // A new pulse starts at a tenth of the highest generator rate: a limit of 100000 gives 10000.
    m_freq = addRow(layout, tr("Frequency"), 0.0, fmax, 3, hertzSuffix(), sig ? sig->signalFreq() : fmax / 10.0);
    // The signal holds the duty cycle as a fraction and the field shows percent: 0.25 appears as
    // 25 and createSignal divides it back.
    m_duty = addRow(layout, tr("Duty Cycle"), 0.0, 100.0, 3,
                    QLatin1Char(' ') + Tavrix::Units::percentage()->name(), sig ? sig->dutyCycle() * 100.0 : 50.0);
    m_ampPulse = addRow(layout, tr("Pulse amplitude"), min, max, 3, unit, sig ? sig->ampPulse() : max);
    m_ampPause = addRow(layout, tr("Pause amplitude"), min, max, 3, unit, sig ? sig->ampPause() : min);
}

QSharedPointer<Tavrix::DacSignal> DacSignalParamUiPulse::createSignal() const
{
    // All four arguments are numbers, so a swapped order would still compile.
    return QSharedPointer<Tavrix::DacSignalPulse>::create(m_ampPulse->value(), m_ampPause->value(), m_freq->value(),
                                                          m_duty->value() / 100.0);
}
