/*
 * Issues handles as numeric keys into one registry and vets the calls made with them.
 * enterModuleCall advances the world, finds the handle, copies its module and connection, then
 * asks the module for access and the world for a fault. The first error ends the sequence.
 */
#include "handles.h"

#include "registry.h"
#include "world.h"

#include <atomic>
#include <cstdint>

namespace kestosim {

namespace {

Registry<std::uintptr_t, HandleState> &handles()
{
    // Never destroyed: a host thread may still call in during static destruction.
    static auto *registry = new Registry<std::uintptr_t, HandleState>;
    return *registry;
}

// Handles are numbers disguised as pointers: they are never dereferenced.
std::atomic<std::uintptr_t> nextHandle{0x4b0000};

} // namespace

KestoHandle createHandle()
{
    // The first handle is 0x4b0000, the next 0x4b0010; the atomic step gives concurrent callers
    // different ids.
    std::uintptr_t id = nextHandle.fetch_add(0x10);
    handles().insert(id, std::make_shared<HandleState>());
    return reinterpret_cast<KestoHandle>(id);
}

std::shared_ptr<HandleState> findHandle(KestoHandle hnd)
{
    return handles().find(reinterpret_cast<std::uintptr_t>(hnd));
}

std::shared_ptr<HandleState> takeHandle(KestoHandle hnd)
{
    return handles().take(reinterpret_cast<std::uintptr_t>(hnd));
}

int enterModuleCall(KestoHandle hnd, const char *call, std::shared_ptr<Module> *module,
                    Connection *connection)
{
    World &world = World::instance();
    world.tick();
    std::shared_ptr<HandleState> h = findHandle(hnd);
    if (!h)
        return KESTO_ERR_INVALID_HANDLE;
    {
        // Module and connection are copied as a pair, and the lock ends before access(), so a long
        // call does not hold up Kesto_Close on this mutex.
        std::lock_guard<std::mutex> lk(h->mutex);
        if (!h->module)
            return KESTO_ERR_NOT_OPENED;
        *module = h->module;
        *connection = h->connection;
    }
    int err = (*module)->access(*connection);
    if (err != KESTO_ERR_OK)
        return err;
    return world.checkFault(call, (*module)->serial());
}

} // namespace kestosim
