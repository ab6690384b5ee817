/*
 * Supplies default units: ADC and DAC channels get Units::V() unless a descriptor overrides the
 * method.
 */
#include "device/devicetypeinfo.h"

#include "core/units.h"

namespace Tavrix {

const Unit *DevAdcInfo::adcChUnit(int ch, int unitMode) const
{
    Q_UNUSED(ch)
    Q_UNUSED(unitMode)
    return Units::V();
}

const Unit *DevOutInfo::outDacUnit(int ch) const
{
    Q_UNUSED(ch)
    return Units::V();
}

} // namespace Tavrix
