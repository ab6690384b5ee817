/*
 * Turns the modules of the shared World into device records, either by listing those of one model
 * on its local bus or by looking up one by IP address. Each module decides in makeRecord whether
 * it can be reached over the given interface, and one that refuses is treated as absent.
 */
#include "records.h"

#include "world.h"

namespace kestosim {

int busRecords(Model model, const char *call, KestoDevRecord *list, unsigned size, unsigned *found)
{
    World &world = World::instance();
    world.tick();
    if (!list && size > 0)
        return KESTO_ERR_INVALID_PARAMETER;
    if (int fault = world.checkFault(call, std::string()))
        return fault;
    unsigned present = 0;
    unsigned filled = 0;
    KestoDevRecord rec;
    for (const auto &m : world.modules()) {
        if (m->model() != model || !m->makeRecord(model == Model::Nuvik ? KESTO_IFACE_USB : KESTO_IFACE_PCIE,
                                                  0, &rec, world.generation()))
            continue;
        // Counting goes on when the list is full: three modules with size 2 return 2 and set
        // *found to 3.
        ++present;
        if (filled < size)
            list[filled++] = rec;
    }
    if (found)
        *found = present;
    return int(filled);
}

int ethRecord(std::uint32_t ip, KestoDevRecord *rec)
{
    World &world = World::instance();
    std::shared_ptr<Module> m = world.findByIp(ip);
    if (!m || !m->makeRecord(KESTO_IFACE_ETH, ip, rec, world.generation()))
        return KESTO_ERR_HOST_UNREACHABLE;
    return KESTO_ERR_OK;
}

} // namespace kestosim
