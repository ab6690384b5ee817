#pragma once

#include "core/error.h"

#include <QObject>

namespace Tavrix {

// Factories of the library's standard errors (type ErrorTypeStd, negative
// codes). The class only carries the translation context; callable from any
// thread.
class StdErrors : public QObject
{
    Q_OBJECT

public:
    static Error DataSendInProgress();
    static Error OutGenRunning();
    static Error OutSigTooManyPoints();
    static Error InvalidConfigType();
    static Error UnsupOutSyncGenMode();
};

} // namespace Tavrix
