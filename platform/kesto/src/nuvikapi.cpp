// Nuvik_ entry points for records, addresses and network service browsing.
#include "nuvikapi.h"

#include "handles.h"
#include "nuvikobjects.h"
#include "records.h"

#include <algorithm>
#include <chrono>
#include <cstring>

using namespace kestosim;

namespace kestosim {

// Never destroyed, like every table of the simulator: a host thread may still
// call in while the process runs its static destructors.
ObjectTable<NuvikSvcRecordTag> &svcRecords()
{
    static auto *table = new ObjectTable<NuvikSvcRecordTag>;
    return *table;
}

ObjectTable<NuvikBrowseContextTag> &browseContexts()
{
    static auto *table = new ObjectTable<NuvikBrowseContextTag>;
    return *table;
}

} // namespace kestosim

namespace {

// Never truncates: size must exceed the text length to leave room for the terminator, so a name of
// 5 characters needs 6 bytes. On failure dst is untouched.
int copyOut(const std::string &text, char *dst, unsigned size)
{
    if (!dst || size <= text.size())
        return KESTO_ERR_INVALID_PARAMETER;
    std::memcpy(dst, text.c_str(), text.size() + 1);
    return KESTO_ERR_OK;
}

// Ignores case for the letters A to Z only, independent of the locale. The sizes are compared
// first because std::equal reads as many characters from b as a has.
bool sameName(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// Address of the module behind a service while the service is announced.
int resolve(const NuvikSvcRecordTag &svc, std::uint32_t *addr)
{
    // The address comes from what the module announces now, not from the copy in the record, which
    // may be old. A module that has since been renamed counts as not resolved, and *addr is then
    // left alone.
    ServiceInfo now;
    if (!World::instance().publishedService(svc.info.moduleId, &now) ||
        !sameName(now.instance, svc.info.instance))
        return KESTO_ERR_SVC_NOT_RESOLVED;
    *addr = now.ip;
    return KESTO_ERR_OK;
}

} // namespace

extern "C" {

int Nuvik_UsbGetDevRecordsList(KestoDevRecord *list, unsigned size, unsigned, unsigned *found)
{
    return busRecords(Model::Nuvik, "Nuvik_UsbGetDevRecordsList", list, size, found);
}

int Nuvik_MakeDevRecordByIpAddr(KestoDevRecord *rec, uint32_t ipAddr, unsigned, unsigned)
{
    World &world = World::instance();
    // Brings due world events into effect before the call looks at the world; the other entry
    // points here do the same.
    world.tick();
    if (!rec)
        return KESTO_ERR_INVALID_PARAMETER;
    // A nonzero result ends the call with that code before rec is written.
    if (int fault = world.checkFault("Nuvik_MakeDevRecordByIpAddr", std::string()))
        return fault;
    return ethRecord(ipAddr, rec);
}

// Goes from service record to current address to device record, so it fails once the service is no
// longer announced under the recorded name.
int Nuvik_MakeDevRecordByEthSvc(KestoDevRecord *rec, NuvikSvcRecord svc, unsigned, unsigned)
{
    World &world = World::instance();
    world.tick();
    // The shared pointer keeps the record alive for the whole call even if another thread frees it
    // meanwhile.
    std::shared_ptr<NuvikSvcRecordTag> s = svcRecords().find(svc);
    if (!rec || !s)
        return KESTO_ERR_INVALID_PARAMETER;
    if (int fault = world.checkFault("Nuvik_MakeDevRecordByEthSvc", s->info.serial))
        return fault;
    std::uint32_t ip = 0;
    int err = resolve(*s, &ip);
    return err != KESTO_ERR_OK ? err : ethRecord(ip, rec);
}

int Nuvik_GetIpAddr(KestoHandle hnd, uint32_t *addr)
{
    return withModule(hnd, "Nuvik_GetIpAddr", [&](Module &m, const Connection &) { return m.ipAddr(addr); });
}

// *ctx is written only on success. The context has to be ended with Nuvik_EthSvcBrowseStop(),
// which also hands the queue back to the world.
int Nuvik_EthSvcBrowseStart(NuvikBrowseContext *ctx, unsigned)
{
    World &world = World::instance();
    world.tick();
    if (!ctx)
        return KESTO_ERR_INVALID_PARAMETER;
    if (int fault = world.checkFault("Nuvik_EthSvcBrowseStart", std::string()))
        return fault;
    auto c = std::make_shared<NuvikBrowseContextTag>();
    c->queue = world.browseStart();
    *ctx = browseContexts().add(c);
    return KESTO_ERR_OK;
}

// Delivers at most one event per call. A timeout is no error: it returns KESTO_ERR_OK with
// NUVIK_SVC_EVENT_NONE and a null record. A record that is delivered belongs to the caller, who
// releases it with Nuvik_EthSvcRecordFree().
int Nuvik_EthSvcBrowseGetEvent(NuvikBrowseContext ctx, NuvikSvcRecord *svc, unsigned *event, unsigned,
                               unsigned tout)
{
    World &world = World::instance();
    std::shared_ptr<NuvikBrowseContextTag> c = browseContexts().find(ctx);
    if (!c || !svc || !event)
        return KESTO_ERR_INVALID_PARAMETER;
    *svc = nullptr;
    *event = NUVIK_SVC_EVENT_NONE;
    if (int fault = world.checkFault("Nuvik_EthSvcBrowseGetEvent", std::string()))
        return fault;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(tout);
    BrowseQueue &q = *c->queue;
    for (;;) {
        // Timed world events are due even while nobody else calls the API.
        world.tick();
        // The queue lock is taken after tick() and released before the next pass, so it is never
        // held across tick().
        std::unique_lock<std::mutex> lk(q.mutex);
        if (!q.events.empty()) {
            BrowseQueue::Event e = q.events.front();
            q.events.pop_front();
            // The event is already copied and removed, so the record can be built and registered
            // without the queue lock.
            lk.unlock();
            auto rec = std::make_shared<NuvikSvcRecordTag>();
            rec->info = e.service;
            *svc = svcRecords().add(rec);
            *event = e.kind;
            return KESTO_ERR_OK;
        }
        // Tested after the queue, so a timeout of 0 still delivers an event that is already there.
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return KESTO_ERR_OK;
        // Sleeps at most 20 ms at a time so that tick() runs regularly: a 50 ms timeout wakes at
        // about 20, 40 and 50 ms. An early wake-up only causes another pass.
        q.cv.wait_until(lk, std::min(deadline, now + std::chrono::milliseconds(20)));
    }
}

int Nuvik_EthSvcBrowseStop(NuvikBrowseContext ctx)
{
    // take() removes the context from the table, so a second stop is refused. A call still reading
    // events holds its own reference to it.
    std::shared_ptr<NuvikBrowseContextTag> c = browseContexts().take(ctx);
    if (!c)
        return KESTO_ERR_INVALID_PARAMETER;
    World::instance().browseStop(c->queue);
    return KESTO_ERR_OK;
}

int Nuvik_EthSvcRecordGetInstanceName(NuvikSvcRecord svc, char *name, unsigned size)
{
    std::shared_ptr<NuvikSvcRecordTag> s = svcRecords().find(svc);
    return s ? copyOut(s->info.instance, name, size) : KESTO_ERR_INVALID_PARAMETER;
}

int Nuvik_EthSvcRecordGetDevSerial(NuvikSvcRecord svc, char *serial, unsigned size)
{
    std::shared_ptr<NuvikSvcRecordTag> s = svcRecords().find(svc);
    return s ? copyOut(s->info.serial, serial, size) : KESTO_ERR_INVALID_PARAMETER;
}

int Nuvik_EthSvcRecordResolveIPv4Addr(NuvikSvcRecord svc, uint32_t *addr, unsigned)
{
    World &world = World::instance();
    world.tick();
    std::shared_ptr<NuvikSvcRecordTag> s = svcRecords().find(svc);
    if (!s || !addr)
        return KESTO_ERR_INVALID_PARAMETER;
    if (int fault = world.checkFault("Nuvik_EthSvcRecordResolveIPv4Addr", s->info.serial))
        return fault;
    return resolve(*s, addr);
}

// Returns 0 for the same instance and 1 for a different one, so the result must not be read as a
// boolean. Only the names count; serial and module id are not compared.
int Nuvik_EthSvcRecordIsSameInstance(NuvikSvcRecord svc1, NuvikSvcRecord svc2)
{
    std::shared_ptr<NuvikSvcRecordTag> a = svcRecords().find(svc1);
    std::shared_ptr<NuvikSvcRecordTag> b = svcRecords().find(svc2);
    if (!a || !b)
        return KESTO_ERR_INVALID_PARAMETER;
    return sameName(a->info.instance, b->info.instance) ? 0 : 1;
}

int Nuvik_EthSvcRecordFree(NuvikSvcRecord svc)
{
    // Ids count upwards and are not handed out again, so a freed record pointer is refused instead
    // of reaching a newer record.
    return svcRecords().take(svc) ? KESTO_ERR_OK : KESTO_ERR_INVALID_PARAMETER;
}

} // extern "C"
