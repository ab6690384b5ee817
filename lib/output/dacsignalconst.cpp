/*
 * Writes one stored level to each requested point, so generation keeps no position and needs no
 * reset.
 */
#include "output/dacsignalconst.h"

namespace Tavrix {

DacSignalConst::DacSignalConst(double value)
    : DacSignal(QStringLiteral("DacSignalConst"), 1, -1.0, true), m_value(value)
{
}

void DacSignalConst::signalGenNextPoints(double *dst, size_t count, size_t stride)
{
    for (size_t j = 0; j < count; ++j)
        dst[j * stride] = m_value;
}

} // namespace Tavrix
