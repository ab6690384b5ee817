/*
 * Edits a sine signal, converting the phase between the radians of the signal and the degrees of
 * the form. createUi must run before createSignal, which reads its boxes.
 */
#include "output/dacsignalparamuisin.h"

#include "core/units.h"
#include "device/devicetypeinfo.h"
#include "output/dacsignalsin.h"

#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFormLayout>

#include <cmath>

QString DacSignalParamUiSin::showName() const
{
    return QCoreApplication::translate("Tavrix::OutSignalFabric", "Sinus");
}

QString DacSignalParamUiSin::typeName() const
{
    return QStringLiteral("DacSignalSin");
}

void DacSignalParamUiSin::createUi(const Tavrix::DevOutInfo *info, int ch, QFormLayout *layout)
{
    const auto *sig = shownSignal<Tavrix::DacSignalSin>();
    const double max = info->outDacMaxVal(ch);
    const double min = info->outDacMinVal(ch);
    const double fmax = info->outSyncGenFreqMax();
    // Half the channel's span: for limits of 0 and 10 the default amplitude is 5 around an offset
    // of 5, which fills the range.
    const double ampMax = (max - min) / 2.0;
    const QString unit = unitSuffix(info, ch);
    m_freq = addRow(layout, tr("Frequency"), 0.0, fmax, 3, hertzSuffix(), sig ? sig->signalFreq() : fmax / 10.0);
    m_amplitude = addRow(layout, tr("Amplitude"), 0.0, ampMax, 6, unit, sig ? sig->amplitude() : ampMax);
    m_offset = addRow(layout, tr("Offset"), min, max, 6, unit, sig ? sig->offset() : (max + min) / 2.0);
    m_phase = new QDoubleSpinBox();
    // Set before the value because a spin box starts with an upper limit of 99.99, which would cut
    // a phase of 180.
    m_phase->setRange(0.0, 360.0);
    m_phase->setSuffix(Tavrix::Units::degree()->name());
    // A phase of pi/2 shows as 90, and createSignal turns 90 back into pi/2, within the two
    // decimals of the box.
    m_phase->setValue(sig ? sig->phase() * 180.0 / M_PI : 0.0);
    layout->addRow(tr("Phase"), m_phase);
}

QSharedPointer<Tavrix::DacSignal> DacSignalParamUiSin::createSignal() const
{
    // Sines made here need not have a whole number of points per period.
    return QSharedPointer<Tavrix::DacSignalSin>::create(m_amplitude->value(), m_offset->value(), m_freq->value(),
                                                        m_phase->value() * M_PI / 180.0, false);
}
