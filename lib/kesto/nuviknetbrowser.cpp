/*
 * Searches the network for Nuvik modules on a worker: run() starts an API browse, polls it for
 * events and reports each record as added, changed or removed, until a stop is requested or a call
 * fails. Each record received without an error is wrapped at once in a shared object, so it needs
 * no explicit release in the event branches.
 */
#include "kesto/nuviknetbrowser.h"

#include "kesto/kesto.h"
#include "kesto/nuviksvcrecord.h"

#include <nuvikapi.h>

namespace Tavrix {

namespace {
// Limits each wait so that the loop regularly checks for a stop request, even when no events
// arrive.
constexpr unsigned EventWaitMs = 100;
} // namespace

nuvikNetBrowser::nuvikNetBrowser(QObject *parent) : DeviceNetworkBrowser(parent) {}

nuvikNetBrowser::~nuvikNetBrowser()
{
    // run() is this class's code: the worker must be gone before this part is.
    stopRequest();
    stopWiat();
}

void nuvikNetBrowser::run()
{
    NuvikBrowseContext ctx = nullptr;
    Error err = kesto::error(Nuvik_EthSvcBrowseStart(&ctx, 0));
    if (!err.isSuccess()) {
        setError(err, tr("Cannot start network browse for Nuvik modules"));
        return;
    }

    while (!stopRequested()) {
        NuvikSvcRecord svc = nullptr;
        unsigned event = NUVIK_SVC_EVENT_NONE;
        err = kesto::error(Nuvik_EthSvcBrowseGetEvent(ctx, &svc, &event, 0, EventWaitMs));
        if (!err.isSuccess()) {
            if (svc)
                Nuvik_EthSvcRecordFree(svc);
            setError(err, tr("Error occured during wait for new browse event for Nuvik modules"));
            break;
        }
        if (!svc)
            continue; // nothing happened within the wait
        QSharedPointer<DeviceSvcRecord> rec(new nuvikSvcRecord(svc));
        switch (event) {
        case NUVIK_SVC_EVENT_ADDED:
            addRecord(rec);
            break;
        case NUVIK_SVC_EVENT_CHANGED:
            changeRecord(rec);
            break;
        case NUVIK_SVC_EVENT_REMOVED:
            removeRecord(rec);
            break;
        default:
            break; // the wrapper releases the API record
        }
    }

    // Reached after a stop request as well as after a failed wait, so a browse that was started is
    // ended either way.
    Nuvik_EthSvcBrowseStop(ctx);
}

} // namespace Tavrix
