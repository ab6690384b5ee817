#pragma once
// The simulated world of one process: its modules, timed events, faults and network
// service browsers. One instance, created at the first API call from KESTO_SIM_WORLD or
// the built-in description; every call is thread-safe. Lock order: world, then module.

#include "module.h"
#include "worldspec.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kestosim {

// Event queue of one network service browser.
struct BrowseQueue
{
    struct Event
    {
        unsigned kind = 0;
        ServiceInfo service;
    };
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<Event> events;
};

class World
{
public:
    static World &instance();

    // ---- description
    int load(const std::string &text, std::string *error);
    int reset(std::string *error);
    std::uint32_t generation() const { return m_generation.load(); }
    double speed() const;
    void setSpeedOverride(double speed);

    // ---- modules
    std::shared_ptr<Module> find(std::uint32_t id) const;
    std::shared_ptr<Module> findSerial(const std::string &serial) const;
    std::vector<std::shared_ptr<Module>> modules() const;
    std::shared_ptr<Module> findByIp(std::uint32_t ip) const;

    // Runs due timed events and bootloader restarts.
    void tick();

    // ---- bootloader, shared with the update tool through the state folder (simstate.h)
    // Publishes a module that has just entered its bootloader.
    void bootloaderEntered(const std::shared_ptr<Module> &module);
    // Restarts the module's application, with the firmware a tool wrote if there is one.
    void restartFromBootloader(const std::shared_ptr<Module> &module);
    // Publishes a module's service state to the browsers; forceChange reports a change
    // even when nothing visible differs.
    void serviceUpdate(const std::shared_ptr<Module> &module, bool forceChange = false);

    // ---- faults
    int addFault(const FaultSpec &fault);
    bool removeFault(int id);
    void clearFaults();
    int faultHits(int id) const;
    // Code of a fault that strikes this call, or 0.
    int checkFault(const char *call, const std::string &serial);

    // ---- browsing
    std::shared_ptr<BrowseQueue> browseStart();
    void browseStop(const std::shared_ptr<BrowseQueue> &queue);
    // Service as published now (for resolving records).
    bool publishedService(std::uint32_t moduleId, ServiceInfo *service) const;

private:
    World();
    ~World();
    struct Fault
    {
        int id;
        FaultSpec desc;
        std::uint64_t calls = 0;
        int hits = 0;
        std::chrono::steady_clock::time_point added;
    };
    int applyLocked(const WorldSpec &desc);
    void serviceUpdateLocked(const std::shared_ptr<Module> &module, bool forceChange);
    void pushLocked(unsigned kind, const ServiceInfo &service);
    void runEventLocked(const TimedEvent &event);
    // One module in its bootloader: false when it has left it.
    bool bootTickLocked(const std::shared_ptr<Module> &module, std::chrono::steady_clock::time_point now);
    void restartLocked(const std::shared_ptr<Module> &module, bool takeFirmware);
    std::string stateDirLocked();

    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<Module>> m_modules;
    std::map<std::uint32_t, ServiceInfo> m_published;
    std::vector<std::weak_ptr<BrowseQueue>> m_browsers;
    std::vector<TimedEvent> m_events;
    std::chrono::steady_clock::time_point m_loaded;
    std::vector<Fault> m_faults;
    std::atomic<int> m_faultCount{0};
    std::atomic<bool> m_timed{false};
    std::atomic<std::uint32_t> m_generation{1};
    std::uint32_t m_nextModuleId = 1;
    int m_nextFaultId = 0;
    double m_worldSpeed = -1.0;
    double m_envSpeed = -1.0;
    double m_overrideSpeed = -1.0;
    std::string m_stateDir;
    bool m_stateDirKnown = false;
    std::map<std::uint32_t, std::string> m_bootFiles; // module id -> its published .boot file
};

} // namespace kestosim
