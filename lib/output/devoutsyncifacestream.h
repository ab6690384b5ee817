#pragma once

#include "output/devoutsyncifacesend.h"

#include <QObject>

namespace Tavrix {

// Hooks of streamed output: the host keeps the device's buffer filled while
// generation runs. Init and the preload come from the GUI thread, start and
// stop from the GUI thread and the stream thread.
class DevOutSyncIfaceStream : public virtual DevOutSyncIfaceSend
{
public:
    // Sets the device up before the preload is sent.
    virtual Error privOutStreamInit() = 0;
    // Starts output after the preload.
    virtual Error privOutStreamStart() = 0;
    // Stops output, waiting at most tout ms.
    virtual Error privOutStreamStop(unsigned int tout) = 0;
    // Points per channel to send before the start.
    virtual unsigned int privOutStreamPreloadPoints() = 0;

protected:
    ~DevOutSyncIfaceStream() override = default;
};

} // namespace Tavrix

Q_DECLARE_INTERFACE(Tavrix::DevOutSyncIfaceStream, "DevOutSyncIfaceStream")
