/*
 * Edits a constant output level: createUi shows the present value or 0, and createSignal builds a
 * new signal from the field, so createUi must have run first.
 */
#include "output/dacsignalparamuiconst.h"

#include "device/devicetypeinfo.h"
#include "output/dacsignalconst.h"

#include <QCoreApplication>
#include <QDoubleSpinBox>

QString DacSignalParamUiConst::showName() const
{
    return QCoreApplication::translate("Tavrix::OutSignalFabric", "Const");
}

QString DacSignalParamUiConst::typeName() const
{
    // shownSignal casts on the strength of this name, so it must match the name DacSignalConst
    // reports.
    return QStringLiteral("DacSignalConst");
}

void DacSignalParamUiConst::createUi(const Tavrix::DevOutInfo *info, int ch, QFormLayout *layout)
{
    const auto *sig = shownSignal<Tavrix::DacSignalConst>();
    m_value = addRow(layout, tr("Value"), info->outDacMinVal(ch), info->outDacMaxVal(ch), 6,
                     unitSuffix(info, ch), sig ? sig->value() : 0.0);
}

QSharedPointer<Tavrix::DacSignal> DacSignalParamUiConst::createSignal() const
{
    return QSharedPointer<Tavrix::DacSignalConst>::create(m_value->value());
}
