#pragma once
// Description of a simulated world: the modules, their identities, interfaces, inputs,
// timed events and faults. Plain values, filled by the world parser.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kestosim {

enum class Model { Nuvik, Pevor };

// Input signal of one physical ADC channel, in volts.
struct SignalSpec
{
    enum Kind { None, Dc, Sine, Noise, Counter, Dac };
    Kind kind = None;
    double amp = 0.0;
    double freq = 0.0;
    double phaseDeg = 0.0;
    double offset = 0.0;
    double noise = 0.0;                            // white noise, rms volts
    std::vector<std::pair<int, double>> harmonics; // order, level in dBc
    int dacChannel = 0;                            // Dac kind: 0 or 1
};

struct FaultSpec
{
    std::string call;
    int code = -9;
    std::uint64_t after = 0;
    std::int64_t afterMs = 0;
    int times = 1;
    std::string serial;
};

struct TimedEvent
{
    enum Kind { Attach, Detach, SvcAnnounce, SvcWithdraw, SvcChange };
    Kind kind = Attach;
    std::int64_t atMs = 0;
    std::string serial;
};

struct EthSettings
{
    bool enabled = true;
    std::uint32_t ip = 0;
    std::uint32_t mask = 0xff000000u;
    std::uint32_t gate = 0;
    bool autoIp = false;
    std::array<std::uint8_t, 6> factoryMac{};
    bool userMacEnabled = false;
    std::array<std::uint8_t, 6> userMac{};
    std::string instance;
    std::string password;
};

struct ModuleSpec
{
    Model model = Model::Nuvik;
    std::string serial;
    std::uint32_t flags = 0;
    std::uint16_t fpga = 0;
    std::uint8_t plda = 0;
    std::uint32_t arm = 0;
    bool bus = true; // on USB (Nuvik) or PCI Express (Pevor)
    std::string location;
    bool attached = true;
    bool announce = true; // Nuvik: announce the network service
    EthSettings eth;
    bool featureOutFreq = true;
    bool pullups = true;
    std::uint64_t adcBuffer = 0; // words
    std::uint64_t outBuffer = 0; // words
    std::uint64_t cycleMax = 0;  // words
    double zeroNoise = 20e-6;
    double bootloaderSec = 10.0; // the update tool's restart, when nobody restarts it earlier
    // update_ keys, validated, for the update tool stand-in (handed over in the state folder)
    std::vector<std::pair<std::string, std::string>> updateKeys;
    std::array<SignalSpec, 32> ch;
};

struct WorldSpec
{
    std::vector<ModuleSpec> modules;
    double speed = -1.0; // negative: not given
    std::vector<FaultSpec> faults;
    std::vector<TimedEvent> events;
};

bool parseWorld(const std::string &text, WorldSpec *world, std::string *error);
bool parseSignal(const std::string &text, SignalSpec *signal, std::string *error);
bool parseFault(const std::string &text, FaultSpec *fault, std::string *error);
bool parseIpv4(const std::string &text, std::uint32_t *addr);
const char *defaultWorldText();

} // namespace kestosim
