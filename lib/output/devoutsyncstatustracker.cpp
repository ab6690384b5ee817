/*
 * Records each error handed in and signals the failing ones; a success value just resets what
 * lastError() returns.
 */
#include "output/devoutsyncstatustracker.h"

namespace Tavrix {

DevOutSyncStatusTracker::DevOutSyncStatusTracker(QObject *parent, Device *dev)
    : QObject(parent), m_device(dev), m_lastError(Error::Success())
{
    qRegisterMetaType<Tavrix::Error>("Tavrix::Error");
}

void DevOutSyncStatusTracker::setError(Tavrix::Error err)
{
    // Stored before the emit, so a directly connected slot that asks lastError() already sees err.
    m_lastError = err;
    if (!err.isSuccess())
        emit errorOccured(err);
}

} // namespace Tavrix
