#pragma once

#include "output/outsignal.h"

namespace Tavrix {

// A constant level; it has no frequency.
// Threads: as OutSignal (stepped by one generator at a time).
class DacSignalConst : public DacSignal
{
public:
    explicit DacSignalConst(double value);

    void signalGenInit() override {}
    double signalGenNextPoint() override { return m_value; }
    void signalGenNextPoints(double *dst, size_t count, size_t stride) override;

    double value() const { return m_value; }

private:
    double m_value;
};

} // namespace Tavrix
