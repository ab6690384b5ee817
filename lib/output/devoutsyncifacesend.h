#pragma once

#include "core/error.h"

namespace Tavrix {

// Send hooks a device implements for synchronous output (shared virtual base
// of the stream and cycle hooks). Called by the mode implementations: from the
// GUI thread while preparing, from the stream thread while streaming.
class DevOutSyncIfaceSend
{
public:
    // Queues one block: dacSize DAC values interleaved point by point in the
    // order of the generator's DAC channels and digSize digital words, one per
    // point. The device takes the whole block or refuses it; when it still holds
    // unsent data it cannot get rid of within tout ms it returns
    // DataSendInProgress() without taking the block. reserved is always 0 and
    // is not read; tout 0 lets the device choose. The device logs any other
    // failure itself, so callers only pass it on.
    virtual Error privOutSyncSendData(const double *dacData, unsigned int dacSize,
                                      const unsigned int *digData, unsigned int digSize,
                                      unsigned int reserved, unsigned int tout) = 0;
    // Sends everything still held; tout 0 lets the device choose.
    virtual Error privOutSyncFlushData(unsigned int tout) = 0;
    // Whether the device has reported that its output buffer ran empty.
    virtual bool privOutSyncUnderflowOccured() const = 0;

protected:
    virtual ~DevOutSyncIfaceSend() = default;
};

} // namespace Tavrix
