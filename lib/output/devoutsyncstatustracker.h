#pragma once

#include "core/error.h"

#include <QObject>

namespace Tavrix {

class Device;

// Carries the problems of a running generation (errors, buffer underflow) from
// the selected mode to the application. Lives in the GUI thread.
class DevOutSyncStatusTracker : public QObject
{
    Q_OBJECT

public:
    DevOutSyncStatusTracker(QObject *parent, Device *dev);

    Device *device() const { return m_device; }
    // The error last set; success until then.
    Error lastError() const { return m_lastError; }

signals:
    void underflowOccured();
    void errorOccured(Tavrix::Error err);

public slots:
    // Stores err and emits errorOccured unless it is the success value.
    void setError(Tavrix::Error err);

private:
    Device *m_device;
    Error m_lastError;
};

} // namespace Tavrix
