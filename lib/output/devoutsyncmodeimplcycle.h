#pragma once

#include "output/devoutsyncmodeimpl.h"

#include <cstddef>

namespace Tavrix {

class Device;
class DevOutSyncIfaceCycle;

// Cyclic output: one cycle in which every signal completes a whole number of
// periods is computed, loaded into the device once and repeated there until
// generation stops. The cycle is generated and sent in pieces of at most
// LoadPiecePoints points per channel, so loading the largest cycle a device
// holds needs only a bounded amount of host memory; the device receives the
// same words in the same order as from one block.
//
// Threads: every operation is called from the GUI thread; the mode starts no
// thread and never emits underflowOccured or errorOccured (its errors are
// returned by the operations).
class DevOutSyncModeImplCycle : public DevOutSyncModeImpl
{
    Q_OBJECT

public:
    static constexpr size_t LoadPiecePoints = size_t(1) << 20;

    DevOutSyncModeImplCycle(Device *dev, DevOutSyncIfaceCycle *iface);

    int outSyncMode() const override;
    Error outSyncModeImplSigSet(QSharedPointer<OutRamSignalGenerator> gen) override;
    Error outSyncModeImplStartPrepare() override;
    Error outSyncModeImplStart() override;
    Error outSyncModeImplStopRequest(unsigned int tout) override;
    Error outSyncModeImplStopWait() override;
    // Loads the cycle again from the kept generator.
    Error outSyncModeImplSigUpdate() override;

    // Cyclic frequency fitting: sets every signal's real frequency and the
    // cycle length in points per channel (maxSize 0: no limit).
    Error outCalcCycleSigsParams(OutRamSignalGenerator *gen, double genFreq, unsigned int maxSize,
                                 size_t *points);

    // Cycle length found by the last successful signal set-up.
    size_t cyclePoints() const { return m_points; }

private:
    Error loadCycle();

    Device *m_device;
    DevOutSyncIfaceCycle *m_iface;
    double m_freqTolerance = 1e-6;
    QSharedPointer<OutRamSignalGenerator> m_generator;
    size_t m_points = 0;
};

} // namespace Tavrix
