// Modules in their bootloader, handed over to the update tool stand-in (another process)
// through files in the state folder: see simstate.h for the files and their meaning.
#include "simstate.h"
#include "world.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace kestosim {

namespace {

// How often the bootloader looks again whether a stalled tool is still alive.
constexpr std::chrono::seconds toolPoll{1};

bool fileMissing(const std::string &path)
{
    return ::access(path.c_str(), F_OK) != 0 && errno == ENOENT;
}

long pidIn(const std::string &path)
{
    KeyValues kv;
    if (!readKeyValues(path, &kv))
        return 0;
    return std::strtol(findValue(kv, "pid").c_str(), nullptr, 10);
}

} // namespace

World::~World()
{
    // Nothing may find modules of a process that has ended.
    for (const auto &f : m_bootFiles)
        ::unlink(f.second.c_str());
}

std::string World::stateDirLocked()
{
    if (!m_stateDirKnown) {
        m_stateDirKnown = true;
        std::string error;
        m_stateDir = stateDir(&error);
        if (m_stateDir.empty())
            std::fprintf(stderr, "kestoapi: %s; the update tool cannot reach modules in their bootloader\n",
                         error.c_str());
    }
    return m_stateDir;
}

void World::bootloaderEntered(const std::shared_ptr<Module> &module)
{
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        const std::string dir = stateDirLocked();
        if (!dir.empty()) {
            const BootInfo b = module->bootInfo();
            // Firmware left by a tool whose module never took it must not be taken now.
            ::unlink(moduleStateFile(dir, b.serial, ".fw").c_str());
            std::string text = "# " + b.serial + " runs its bootloader in the simulating process below\n";
            text += "pid = " + std::to_string(::getpid()) + "\n";
            text += "serial = " + b.serial + "\n";
            text += std::string("usb = ") + (b.usb ? "yes" : "no") + "\n";
            if (b.ip != 0)
                text += "ip = " + ipv4Text(b.ip) + "\n";
            for (const auto &k : b.updateKeys)
                text += k.first + " = " + k.second + "\n";
            const std::string path = moduleStateFile(dir, b.serial, ".boot");
            if (writeFileAtomic(path, text))
                m_bootFiles[module->id()] = path;
            else
                std::fprintf(stderr, "kestoapi: cannot write %s\n", path.c_str());
        }
    }
    serviceUpdate(module);
}

void World::restartFromBootloader(const std::shared_ptr<Module> &module)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    restartLocked(module, true);
    serviceUpdateLocked(module, false);
}

void World::restartLocked(const std::shared_ptr<Module> &module, bool takeFirmware)
{
    auto it = m_bootFiles.find(module->id());
    if (it != m_bootFiles.end()) {
        const std::string serial = module->serial();
        const std::string fw = moduleStateFile(m_stateDir, serial, ".fw");
        KeyValues kv;
        if (takeFirmware && readKeyValues(fw, &kv)) {
            const std::string fpga = findValue(kv, "fpga");
            module->setFirmware(std::uint32_t(std::strtoul(findValue(kv, "arm").c_str(), nullptr, 0)),
                                fpga.empty() ? -1 : long(std::strtoul(fpga.c_str(), nullptr, 0) & 0xffff));
        }
        ::unlink(fw.c_str());
        const std::string lock = moduleStateFile(m_stateDir, serial, ".lock");
        if (!processAlive(pidIn(lock)))
            ::unlink(lock.c_str());
        ::unlink(it->second.c_str());
        m_bootFiles.erase(it);
    }
    module->leaveBootloader();
}

bool World::bootTickLocked(const std::shared_ptr<Module> &module, std::chrono::steady_clock::time_point now)
{
    auto it = m_bootFiles.find(module->id());
    // The tool restarts the application by taking the module's .boot file away.
    if (it != m_bootFiles.end() && fileMissing(it->second)) {
        restartLocked(module, true);
        serviceUpdateLocked(module, false);
        return false;
    }
    if (!module->bootloaderDue(now))
        return true;
    // A tool at work holds the module in its bootloader; one that died does not.
    if (it != m_bootFiles.end() &&
        processAlive(pidIn(moduleStateFile(m_stateDir, module->serial(), ".lock")))) {
        module->extendBootloader(now + toolPoll);
        return true;
    }
    restartLocked(module, false);
    serviceUpdateLocked(module, false);
    return false;
}

} // namespace kestosim
