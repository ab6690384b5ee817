#pragma once

#include "output/devoutsyncifacesend.h"

#include <QObject>

#include <cstddef>

namespace Tavrix {

class OutRamSignalGenerator;

// Hooks of cyclic output: one cycle is loaded into the device and repeated
// there. All calls come from the GUI thread.
class DevOutSyncIfaceCycle : public virtual DevOutSyncIfaceSend
{
public:
    // Largest cycle in points per channel for this generator's channel set;
    // 0 means no limit.
    virtual unsigned int outCycleGenMaxSize(const OutRamSignalGenerator *gen) const
    {
        Q_UNUSED(gen)
        return 0;
    }
    // Gets ready to receive one cycle of points points per channel.
    virtual Error privOutCycleLoadStart(const OutRamSignalGenerator *gen, size_t points) = 0;
    // The whole cycle has been sent.
    virtual Error privOutCycleLoadFinish() = 0;
    virtual Error privOutCycleGenStart() = 0;
    virtual Error privOutCycleGenStopRequest(unsigned int tout) = 0;
    virtual Error privOutCycleGenStop() = 0;

protected:
    ~DevOutSyncIfaceCycle() override = default;
};

} // namespace Tavrix

Q_DECLARE_INTERFACE(Tavrix::DevOutSyncIfaceCycle, "DevOutSyncIfaceCycle")
