#pragma once
// Module handles and the common entry of every handle call: the handle is looked up,
// its module must be opened and reachable, timed world events run and faults strike.
// Any thread; a handle's state is guarded by its own mutex.

#include "kestoapi.h"
#include "module.h"

#include <memory>

namespace kestosim {

struct HandleState
{
    std::mutex mutex;
    std::shared_ptr<Module> module;
    Connection connection;
};

KestoHandle createHandle();
std::shared_ptr<HandleState> findHandle(KestoHandle hnd);
std::shared_ptr<HandleState> takeHandle(KestoHandle hnd);

// Resolves hnd to its opened module for the named call; 0 or an error code.
int enterModuleCall(KestoHandle hnd, const char *call, std::shared_ptr<Module> *module,
                    Connection *connection);

template <class F> int withModule(KestoHandle hnd, const char *call, F f)
{
    std::shared_ptr<Module> module;
    Connection connection;
    int err = enterModuleCall(hnd, call, &module, &connection);
    return err != KESTO_ERR_OK ? err : f(*module, connection);
}

} // namespace kestosim
