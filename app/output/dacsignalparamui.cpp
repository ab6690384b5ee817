/*
 * Builds the form rows and unit suffixes that the signal editors share.
 */
#include "output/dacsignalparamui.h"

#include "core/units.h"
#include "device/devicetypeinfo.h"

#include <QDoubleSpinBox>
#include <QFormLayout>

// Returns the box so that the editor can read it later. A value of 12 with limits -5 to 5 shows as
// 5, and with three decimals 1.2346 shows as 1.235.
QDoubleSpinBox *DacSignalParamUi::addRow(QFormLayout *layout, const QString &label, double min, double max,
                                         int decimals, const QString &suffix, double value)
{
    auto *box = new QDoubleSpinBox();
    // Decimals first: the range and the value are rounded to them.
    box->setDecimals(decimals);
    box->setRange(min, max);
    box->setSuffix(suffix);
    box->setValue(value);
    layout->addRow(label, box);
    return box;
}

// The channel must have a unit, since the pointer is used unchecked.
QString DacSignalParamUi::unitSuffix(const Tavrix::DevOutInfo *info, int ch)
{
    return QLatin1Char(' ') + info->outDacUnit(ch)->name();
}

QString DacSignalParamUi::hertzSuffix()
{
    return QLatin1Char(' ') + Tavrix::Units::Hz()->name();
}
