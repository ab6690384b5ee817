/*
 * Each factory pairs a fixed code with a text translated at the moment of the call, so errors made
 * before and after a language change differ in text but still compare equal.
 */
#include "core/stderrors.h"

namespace Tavrix {

Error StdErrors::DataSendInProgress()
{
    return Error(-2, tr("Data sending in progress. No free space for new data"), ErrorTypeStd);
}

// Shares its code with OutSigTooManyPoints(): both compare equal.
Error StdErrors::OutGenRunning()
{
    return Error(-7, tr("Output generation already running"), ErrorTypeStd);
}

Error StdErrors::OutSigTooManyPoints()
{
    return Error(-7, tr("Output signal requires too many points"), ErrorTypeStd);
}

Error StdErrors::InvalidConfigType()
{
    return Error(-8, tr("Invalid configuration type"), ErrorTypeStd);
}

Error StdErrors::UnsupOutSyncGenMode()
{
    return Error(-10, tr("Unsupported synchronous output generation mode"), ErrorTypeStd);
}

} // namespace Tavrix
