#pragma once
// One simulated module: identity, interfaces, configuration registers, streams and
// single-value I/O. Every public call locks the module; Kesto_Recv and Kesto_Send wait
// on its condition variable with the lock released, so other threads can start, stop,
// query or close meanwhile.

#include "adcstream.h"
#include "kestoapi.h"
#include "moduleconfig.h"
#include "outstream.h"
#include "simclock.h"
#include "worldspec.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace kestosim {

// Marks device records made by this library (KestoDevRecord::internal[0]).
constexpr std::uint32_t recordMagic = 0x4b53494du;

// How a handle reaches its module.
struct Connection
{
    int iface = KESTO_IFACE_UNKNOWN;
    std::uint32_t ip = 0;
};

// Where a module in its bootloader answers the update tool.
struct BootInfo
{
    std::string serial;
    bool usb = false;
    std::uint32_t ip = 0; // 0: not on the network
    std::vector<std::pair<std::string, std::string>> updateKeys;
};

// What a network browser sees of a module's service.
struct ServiceInfo
{
    bool visible = false;
    std::string instance;
    std::string serial;
    std::uint32_t ip = 0;
    std::uint32_t moduleId = 0;
};

class Module
{
public:
    Module(const ModuleSpec &desc, std::uint32_t id);

    std::uint32_t id() const { return m_id; }
    Model model() const { return m_spec.model; }
    const std::string &serial() const { return m_spec.serial; }

    // ---- world control
    void setAttached(bool attached);
    void markRemoved();
    void setAnnounced(bool announced);
    void enterBootloader();
    void leaveBootloader();
    bool inBootloader() const;
    // The bootloader's time is up (it restarts the application unless a tool works on it).
    bool bootloaderDue(SimClock::WallClock::time_point now) const;
    void extendBootloader(SimClock::WallClock::time_point until);
    BootInfo bootInfo() const;
    // Firmware versions after an update; fpga < 0 keeps the FPGA version.
    void setFirmware(std::uint32_t arm, long fpga);
    bool setInput(unsigned phys, const SignalSpec &desc);
    void outputs(double *dac1, double *dac2, unsigned *dig);
    ServiceInfo service() const;
    // Fills a record for the bus or Ethernet interface; false when not reachable there.
    bool makeRecord(int iface, std::uint32_t ip, KestoDevRecord *rec, std::uint32_t generation) const;
    bool reachableAt(std::uint32_t ip) const;

    // ---- API
    int open(const Connection &c);
    void close();
    int access(const Connection &c) const;
    int info(KestoDevInfo *info) const;
    int checkFeature(unsigned feature) const;

    int setMode(unsigned mode);
    int bfLoadFirmware(const char *filename);
    int setLChannel(unsigned lch, unsigned phys, unsigned mode, unsigned range, unsigned avg);
    int setLChannelCount(unsigned count);
    int setSyncMode(unsigned mode, bool start);
    int setRefFreq(unsigned freq);
    int setExtRefFreq(double freq);
    int setAdcFreq(double *adcFreq, double *chFreq);
    int setPullups(unsigned pullups);
    int setOutFreq(double *freq);
    int configure(unsigned flags);

    int streamsEnable(unsigned mask, bool enable);
    int enabledStreams(unsigned *mask) const;
    int streamsStart(double speed);
    int streamsStop();
    int isRunning() const;

    int recv(std::uint32_t *words, unsigned size, unsigned tout, const Connection &c);
    int send(const std::uint32_t *words, unsigned size, unsigned tout, const Connection &c);
    int processAdc(const std::uint32_t *words, double *data, unsigned *size, unsigned flags) const;
    int prepare(const double *dac1, const double *dac2, const std::uint32_t *dig, unsigned points,
                unsigned flags, std::uint32_t *words) const;
    void forceOverflow();
    void forceUnderflow();

    int cycleLoadStart(unsigned size);
    int cycleSetup(unsigned flags);
    int cycleStop(unsigned tout);
    int outStatus(unsigned *status);

    int asyncInDig(unsigned *value);
    int asyncOutDac(int ch, double value, unsigned flags);
    int asyncOutDig(unsigned value, unsigned mask);

    // ---- Ethernet interface
    int ipAddr(std::uint32_t *addr) const;
    int ethRead(EthSettings *settings) const;
    // Applies settings when passwd matches; newPassword is set only when changing it.
    int ethWrite(const EthSettings &settings, const std::string *newPassword, const std::string &passwd);
    int switchToBootloader();

private:
    int accessLocked(const Connection &c) const;
    bool ethUpLocked() const;
    void stopLocked();
    void startOutLocked(double t0);

    class Probe;

    const std::uint32_t m_id;
    ModuleSpec m_spec;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;

    bool m_removed = false;
    bool m_bootloader = false;
    SimClock::WallClock::time_point m_bootUntil;
    int m_openCount = 0;

    ModuleConfig m_staged;
    ModuleConfig m_active;
    bool m_bfLoaded = false;

    unsigned m_enabled = 0;
    bool m_running = false;
    std::uint64_t m_runs = 0; // changes with every start and stop: wakes waiting transfers
    std::uint64_t m_seed = 0;
    SimClock m_clock;
    AdcStream m_adc;
    OutStream m_out;
};

} // namespace kestosim
