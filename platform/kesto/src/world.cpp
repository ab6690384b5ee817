#include "world.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kestosim {

namespace {

double speedFromEnvironment()
{
    const char *s = std::getenv("KESTO_SIM_SPEED");
    if (!s || !*s)
        return -1.0;
    if (std::string(s) == "unpaced")
        return 0.0;
    char *end = nullptr;
    double v = std::strtod(s, &end);
    if (*end != '\0' || !(v >= 0.0) || v > 1e6) {
        std::fprintf(stderr, "kestoapi: ignoring invalid KESTO_SIM_SPEED \"%s\"\n", s);
        return -1.0;
    }
    return v;
}

} // namespace

World &World::instance()
{
    // Never destroyed: a host thread may still call in during static destruction,
    // and the handle and object tables refer to the world's modules.
    static World *world = new World;
    return *world;
}

World::World() : m_envSpeed(speedFromEnvironment())
{
    std::string error;
    if (reset(&error) != KESTO_ERR_OK)
        std::fprintf(stderr, "kestoapi: %s; the simulated world has no modules\n", error.c_str());
}

int World::reset(std::string *error)
{
    clearFaults();
    const char *path = std::getenv("KESTO_SIM_WORLD");
    if (!path || !*path)
        return load(defaultWorldText(), error);
    std::ifstream file(path);
    if (!file) {
        *error = std::string("cannot read world file ") + path;
        load("", error);
        return KESTO_ERR_INVALID_PARAMETER;
    }
    std::stringstream text;
    text << file.rdbuf();
    std::string parseError;
    if (load(text.str(), &parseError) == KESTO_ERR_OK)
        return KESTO_ERR_OK;
    *error = std::string("world file ") + path + ": " + parseError;
    load("", &parseError);
    return KESTO_ERR_INVALID_PARAMETER;
}

int World::load(const std::string &text, std::string *error)
{
    WorldSpec desc;
    if (!parseWorld(text, &desc, error))
        return KESTO_ERR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lk(m_mutex);
    return applyLocked(desc);
}

int World::applyLocked(const WorldSpec &desc)
{
    for (const auto &m : m_modules) {
        if (m->inBootloader())
            restartLocked(m, false);
        m->markRemoved();
        serviceUpdateLocked(m, false);
    }
    m_modules.clear();
    for (const ModuleSpec &ms : desc.modules)
        m_modules.push_back(std::make_shared<Module>(ms, m_nextModuleId++));
    m_worldSpeed = desc.speed;
    m_loaded = std::chrono::steady_clock::now();
    m_events = desc.events;
    m_faults.clear();
    for (const FaultSpec &f : desc.faults)
        m_faults.push_back(Fault{m_nextFaultId++, f, 0, 0, m_loaded});
    m_faultCount = int(m_faults.size());
    m_timed = !m_events.empty();
    ++m_generation;
    for (const auto &m : m_modules)
        serviceUpdateLocked(m, false);
    return KESTO_ERR_OK;
}

double World::speed() const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    if (m_overrideSpeed >= 0.0)
        return m_overrideSpeed;
    if (m_envSpeed >= 0.0)
        return m_envSpeed;
    return m_worldSpeed >= 0.0 ? m_worldSpeed : 1.0;
}

void World::setSpeedOverride(double speed)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    m_overrideSpeed = speed;
}

std::shared_ptr<Module> World::find(std::uint32_t id) const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    for (const auto &m : m_modules) {
        if (m->id() == id)
            return m;
    }
    return nullptr;
}

std::shared_ptr<Module> World::findSerial(const std::string &serial) const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    for (const auto &m : m_modules) {
        if (m->serial() == serial)
            return m;
    }
    return nullptr;
}

std::vector<std::shared_ptr<Module>> World::modules() const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_modules;
}

std::shared_ptr<Module> World::findByIp(std::uint32_t ip) const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    for (const auto &m : m_modules) {
        if (m->reachableAt(ip))
            return m;
    }
    return nullptr;
}

void World::tick()
{
    if (!m_timed.load(std::memory_order_relaxed))
        return;
    std::lock_guard<std::mutex> lk(m_mutex);
    const auto now = std::chrono::steady_clock::now();
    const std::int64_t elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(now - m_loaded).count();
    std::vector<TimedEvent> due;
    for (auto it = m_events.begin(); it != m_events.end();) {
        if (it->atMs <= elapsedMs) {
            due.push_back(*it);
            it = m_events.erase(it);
        } else {
            ++it;
        }
    }
    for (const TimedEvent &e : due)
        runEventLocked(e);
    bool booting = false;
    for (const auto &m : m_modules) {
        if (m->inBootloader() && bootTickLocked(m, now))
            booting = true;
    }
    m_timed = booting || !m_events.empty();
}

void World::runEventLocked(const TimedEvent &event)
{
    for (const auto &m : m_modules) {
        if (m->serial() != event.serial)
            continue;
        switch (event.kind) {
        case TimedEvent::Attach:
            m->setAttached(true);
            break;
        case TimedEvent::Detach:
            m->setAttached(false);
            break;
        case TimedEvent::SvcAnnounce:
            m->setAnnounced(true);
            break;
        case TimedEvent::SvcWithdraw:
            m->setAnnounced(false);
            break;
        case TimedEvent::SvcChange:
            break;
        }
        serviceUpdateLocked(m, event.kind == TimedEvent::SvcChange);
    }
}

void World::serviceUpdate(const std::shared_ptr<Module> &module, bool forceChange)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    serviceUpdateLocked(module, forceChange);
}

void World::serviceUpdateLocked(const std::shared_ptr<Module> &module, bool forceChange)
{
    if (module->inBootloader())
        m_timed = true;
    ServiceInfo cur = module->service();
    auto it = m_published.find(module->id());
    const bool was = it != m_published.end();
    if (!was && cur.visible) {
        pushLocked(1, cur);
        m_published[module->id()] = cur;
    } else if (was && !cur.visible) {
        pushLocked(2, it->second);
        m_published.erase(it);
    } else if (was) {
        // A renamed service is a different service to a browser.
        if (it->second.instance != cur.instance) {
            pushLocked(2, it->second);
            pushLocked(1, cur);
        } else if (it->second.ip != cur.ip || forceChange) {
            pushLocked(3, cur);
        }
        it->second = cur;
    }
}

void World::pushLocked(unsigned kind, const ServiceInfo &service)
{
    for (auto it = m_browsers.begin(); it != m_browsers.end();) {
        std::shared_ptr<BrowseQueue> q = it->lock();
        if (!q) {
            it = m_browsers.erase(it);
            continue;
        }
        {
            std::lock_guard<std::mutex> qlk(q->mutex);
            q->events.push_back({kind, service});
        }
        q->cv.notify_all();
        ++it;
    }
}

std::shared_ptr<BrowseQueue> World::browseStart()
{
    auto q = std::make_shared<BrowseQueue>();
    std::lock_guard<std::mutex> lk(m_mutex);
    for (const auto &p : m_published)
        q->events.push_back({1, p.second});
    m_browsers.push_back(q);
    return q;
}

void World::browseStop(const std::shared_ptr<BrowseQueue> &queue)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    for (auto it = m_browsers.begin(); it != m_browsers.end();) {
        auto q = it->lock();
        if (!q || q == queue)
            it = m_browsers.erase(it);
        else
            ++it;
    }
}

bool World::publishedService(std::uint32_t moduleId, ServiceInfo *service) const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    auto it = m_published.find(moduleId);
    if (it == m_published.end())
        return false;
    *service = it->second;
    return true;
}

int World::addFault(const FaultSpec &fault)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    int id = m_nextFaultId++;
    m_faults.push_back(Fault{id, fault, 0, 0, std::chrono::steady_clock::now()});
    m_faultCount = int(m_faults.size());
    return id;
}

bool World::removeFault(int id)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (it->id == id) {
            m_faults.erase(it);
            m_faultCount = int(m_faults.size());
            return true;
        }
    }
    return false;
}

void World::clearFaults()
{
    std::lock_guard<std::mutex> lk(m_mutex);
    m_faults.clear();
    m_faultCount = 0;
}

int World::faultHits(int id) const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    for (const Fault &f : m_faults) {
        if (f.id == id)
            return f.hits;
    }
    return KESTO_ERR_INVALID_PARAMETER;
}

int World::checkFault(const char *call, const std::string &serial)
{
    if (m_faultCount.load(std::memory_order_relaxed) == 0)
        return 0;
    std::lock_guard<std::mutex> lk(m_mutex);
    const auto now = std::chrono::steady_clock::now();
    int code = 0;
    for (Fault &f : m_faults) {
        if (f.desc.call != call || (!f.desc.serial.empty() && f.desc.serial != serial))
            continue;
        ++f.calls;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - f.added).count();
        if (code == 0 && f.calls > f.desc.after && ms >= f.desc.afterMs &&
            (f.desc.times == 0 || f.hits < f.desc.times)) {
            ++f.hits;
            code = f.desc.code;
        }
    }
    return code;
}

} // namespace kestosim
