// Parser of the world text format (sections of "key = value" lines, see README.md).
#include "worldspec.h"

#include "kestoapi.h"
#include "simstate.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace kestosim {

namespace {

const char defaultWorld[] = R"(# Built-in world: one Nuvik on USB (also reachable over Ethernet on the
# loopback network and announced as a service) and one Pevor on PCI Express.

[module Nuvik]
serial = 3T41209
flags = 0x307
fpga = 0x0106
arm = 0x02010500
location = usb-0000:00:14.0-2
ip = 127.0.77.10
mask = 255.0.0.0
gateway = 127.0.0.1
mac = 02:4b:53:31:20:09
instance = Nuvik-3T41209
ch1 = sine amp=1 freq=1000 noise=30e-6 h2=-100 h3=-106
ch2 = sine amp=0.25 freq=3700 phase=30 offset=0.01 noise=100e-6 h2=-80 h3=-86
ch3-30 = noise rms=50e-6
ch31 = dac ch=1 noise=50e-6
ch32 = dac ch=2 noise=50e-6

[module Pevor]
serial = 2P18734
flags = 0x407
fpga = 0x0203
plda = 0x12
location = pcie-0000:03:00.0
pullups = no
ch1 = sine amp=2 freq=1250 noise=40e-6 h2=-98 h3=-104
ch2 = sine amp=0.5 freq=10000 noise=60e-6
ch3-30 = noise rms=50e-6
ch31 = dac ch=1 noise=50e-6
ch32 = dac ch=2 noise=50e-6
)";

std::string trim(const std::string &s)
{
    const char *ws = " \t\r\n";
    std::size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos)
        return std::string();
    std::size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

std::vector<std::string> words(const std::string &s)
{
    std::istringstream in(s);
    std::vector<std::string> out;
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

bool parseDouble(const std::string &s, double *v)
{
    if (s.empty())
        return false;
    char *end = nullptr;
    errno = 0;
    double d = std::strtod(s.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(d))
        return false;
    *v = d;
    return true;
}

bool parseU64(const std::string &s, std::uint64_t *v)
{
    if (s.empty() || s[0] == '-')
        return false;
    char *end = nullptr;
    errno = 0;
    unsigned long long u = std::strtoull(s.c_str(), &end, 0);
    if (errno != 0 || *end != '\0')
        return false;
    *v = u;
    return true;
}

bool parseInt(const std::string &s, long long lo, long long hi, long long *v)
{
    if (s.empty())
        return false;
    char *end = nullptr;
    errno = 0;
    long long i = std::strtoll(s.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || i < lo || i > hi)
        return false;
    *v = i;
    return true;
}

bool parseBool(const std::string &s, bool *v)
{
    if (s == "yes" || s == "on" || s == "true" || s == "1") {
        *v = true;
        return true;
    }
    if (s == "no" || s == "off" || s == "false" || s == "0") {
        *v = false;
        return true;
    }
    return false;
}

bool parseMac(const std::string &s, std::array<std::uint8_t, 6> *mac)
{
    unsigned b[6];
    char tail;
    if (std::sscanf(s.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5],
                    &tail) != 6)
        return false;
    for (int i = 0; i < 6; ++i)
        (*mac)[i] = std::uint8_t(b[i]);
    return true;
}

// "key=value" pairs after the first word.
bool splitPairs(const std::vector<std::string> &w, std::vector<std::pair<std::string, std::string>> *pairs,
                std::string *error)
{
    for (std::size_t i = 1; i < w.size(); ++i) {
        std::size_t eq = w[i].find('=');
        if (eq == std::string::npos || eq == 0) {
            *error = "expected key=value, got \"" + w[i] + "\"";
            return false;
        }
        pairs->emplace_back(w[i].substr(0, eq), w[i].substr(eq + 1));
    }
    return true;
}

bool parseChannelRange(const std::string &key, int *first, int *last)
{
    std::string r = key.substr(2);
    std::size_t dash = r.find('-');
    long long a = 0, b = 0;
    if (dash == std::string::npos) {
        if (!parseInt(r, 1, 32, &a))
            return false;
        b = a;
    } else if (!parseInt(r.substr(0, dash), 1, 32, &a) || !parseInt(r.substr(dash + 1), 1, 32, &b) || b < a) {
        return false;
    }
    *first = int(a) - 1;
    *last = int(b) - 1;
    return true;
}

bool parseEvent(const std::string &key, const std::string &value, const std::string &serial, WorldSpec *world,
                std::string *error)
{
    static const std::pair<const char *, TimedEvent::Kind> kinds[] = {
        {"attach_at_ms", TimedEvent::Attach},
        {"detach_at_ms", TimedEvent::Detach},
        {"svc_announce_at_ms", TimedEvent::SvcAnnounce},
        {"svc_withdraw_at_ms", TimedEvent::SvcWithdraw},
        {"svc_change_at_ms", TimedEvent::SvcChange},
    };
    for (const auto &k : kinds) {
        if (key == k.first) {
            long long ms = 0;
            if (!parseInt(value, 0, 1LL << 40, &ms)) {
                *error = "invalid time \"" + value + "\"";
                return false;
            }
            TimedEvent ev;
            ev.kind = k.second;
            ev.atMs = ms;
            ev.serial = serial;
            world->events.push_back(ev);
            return true;
        }
    }
    *error = "unknown key \"" + key + "\"";
    return false;
}

void applyModelDefaults(ModuleSpec *m)
{
    if (m->model == Model::Nuvik) {
        m->adcBuffer = 4u * 1024 * 1024;
        m->outBuffer = 3u * 1024 * 1024;
        m->cycleMax = 3u * 1024 * 1024;
        m->flags = 0x307;
        m->location = "usb";
    } else {
        m->adcBuffer = 8u * 1024 * 1024;
        m->outBuffer = 8u * 1024 * 1024;
        m->cycleMax = 157286400u;
        m->flags = 0x407;
        m->location = "pcie";
        m->announce = false;
        m->eth.enabled = false;
    }
}

bool setModuleKey(ModuleSpec *m, const std::string &key, const std::string &value, WorldSpec *world,
                  std::string *error)
{
    std::uint64_t u = 0;
    bool b = false;
    auto bad = [&]() {
        *error = "invalid value \"" + value + "\" for " + key;
        return false;
    };
    if (key == "serial") {
        if (value.empty() || value.size() >= KESTO_SERIAL_SIZE)
            return bad();
        m->serial = value;
    } else if (key == "flags" || key == "fpga" || key == "plda" || key == "arm") {
        if (!parseU64(value, &u) || u > 0xffffffffu)
            return bad();
        if (key == "flags")
            m->flags = std::uint32_t(u);
        else if (key == "fpga" && u <= 0xffff)
            m->fpga = std::uint16_t(u);
        else if (key == "plda" && u <= 0xff)
            m->plda = std::uint8_t(u);
        else if (key == "arm")
            m->arm = std::uint32_t(u);
        else
            return bad();
    } else if (key == "location") {
        if (value.size() >= KESTO_LOCATION_SIZE)
            return bad();
        m->location = value;
    } else if (key == "bus" || key == "attached" || key == "announce" || key == "eth" || key == "auto_ip" ||
               key == "user_mac_enabled" || key == "out_freq_feature" || key == "pullups") {
        if (!parseBool(value, &b))
            return bad();
        if (key == "bus")
            m->bus = b;
        else if (key == "attached")
            m->attached = b;
        else if (key == "announce")
            m->announce = b;
        else if (key == "eth")
            m->eth.enabled = b;
        else if (key == "auto_ip")
            m->eth.autoIp = b;
        else if (key == "user_mac_enabled")
            m->eth.userMacEnabled = b;
        else if (key == "out_freq_feature")
            m->featureOutFreq = b;
        else
            m->pullups = b;
    } else if (key == "ip" || key == "mask" || key == "gateway") {
        std::uint32_t a = 0;
        if (!parseIpv4(value, &a))
            return bad();
        (key == "ip" ? m->eth.ip : key == "mask" ? m->eth.mask : m->eth.gate) = a;
    } else if (key == "mac" || key == "user_mac") {
        if (!parseMac(value, key == "mac" ? &m->eth.factoryMac : &m->eth.userMac))
            return bad();
    } else if (key == "instance") {
        if (value.empty() || value.size() > 63 || value.find('.') != std::string::npos)
            return bad();
        m->eth.instance = value;
    } else if (key == "password") {
        if (value.size() >= 32)
            return bad();
        m->eth.password = value;
    } else if (key == "adc_buffer" || key == "out_buffer" || key == "cycle_max") {
        if (!parseU64(value, &u) || u == 0 || u > (1ull << 31))
            return bad();
        (key == "adc_buffer" ? m->adcBuffer : key == "out_buffer" ? m->outBuffer : m->cycleMax) = u;
    } else if (key == "zero_noise" || key == "bootloader_sec") {
        double d = 0;
        if (!parseDouble(value, &d) || d < 0)
            return bad();
        (key == "zero_noise" ? m->zeroNoise : m->bootloaderSec) = d;
    } else if (key.size() > 2 && key.compare(0, 2, "ch") == 0) {
        int first = 0, last = 0;
        if (!parseChannelRange(key, &first, &last)) {
            *error = "invalid channel \"" + key + "\"";
            return false;
        }
        SignalSpec s;
        if (!parseSignal(value, &s, error))
            return false;
        for (int c = first; c <= last; ++c)
            m->ch[c] = s;
    } else if (isUpdateKey(key)) {
        UpdateBehaviour update;
        if (!applyUpdateKey(key, value, &update, error))
            return false;
        m->updateKeys.emplace_back(key, value);
    } else if (key == "fault") {
        FaultSpec f;
        if (!parseFault(value, &f, error))
            return false;
        f.serial = m->serial;
        world->faults.push_back(f);
    } else {
        return parseEvent(key, value, m->serial, world, error);
    }
    return true;
}

} // namespace

const char *defaultWorldText()
{
    return defaultWorld;
}

bool parseIpv4(const std::string &text, std::uint32_t *addr)
{
    unsigned a[4];
    char tail;
    if (std::sscanf(text.c_str(), "%3u.%3u.%3u.%3u%c", &a[0], &a[1], &a[2], &a[3], &tail) != 4)
        return false;
    for (unsigned v : a) {
        if (v > 255)
            return false;
    }
    *addr = (a[0] << 24) | (a[1] << 16) | (a[2] << 8) | a[3];
    return true;
}

bool parseSignal(const std::string &text, SignalSpec *signal, std::string *error)
{
    std::vector<std::string> w = words(text);
    if (w.empty()) {
        *error = "empty signal";
        return false;
    }
    SignalSpec s;
    const std::string &kind = w[0];
    if (kind == "none")
        s.kind = SignalSpec::None;
    else if (kind == "dc")
        s.kind = SignalSpec::Dc;
    else if (kind == "sine")
        s.kind = SignalSpec::Sine;
    else if (kind == "noise")
        s.kind = SignalSpec::Noise;
    else if (kind == "counter")
        s.kind = SignalSpec::Counter;
    else if (kind == "dac")
        s.kind = SignalSpec::Dac;
    else {
        *error = "unknown signal \"" + kind + "\"";
        return false;
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    if (!splitPairs(w, &pairs, error))
        return false;
    for (const auto &p : pairs) {
        double d = 0;
        if (!parseDouble(p.second, &d)) {
            *error = "invalid number \"" + p.second + "\"";
            return false;
        }
        const std::string &k = p.first;
        if (k == "amp")
            s.amp = d;
        else if (k == "freq" && d >= 0)
            s.freq = d;
        else if (k == "phase")
            s.phaseDeg = d;
        else if (k == "offset")
            s.offset = d;
        else if ((k == "noise" || k == "rms") && d >= 0)
            s.noise = d;
        else if (k == "ch" && s.kind == SignalSpec::Dac && (d == 1 || d == 2))
            s.dacChannel = int(d) - 1;
        else if (k.size() == 2 && k[0] == 'h' && k[1] >= '2' && k[1] <= '9')
            s.harmonics.emplace_back(k[1] - '0', d);
        else {
            *error = "invalid signal parameter \"" + k + "=" + p.second + "\"";
            return false;
        }
    }
    *signal = s;
    return true;
}

bool parseFault(const std::string &text, FaultSpec *fault, std::string *error)
{
    std::vector<std::string> w = words(text);
    if (w.empty()) {
        *error = "empty fault";
        return false;
    }
    FaultSpec f;
    f.call = w[0];
    f.code = KESTO_ERR_IO;
    std::vector<std::pair<std::string, std::string>> pairs;
    if (!splitPairs(w, &pairs, error))
        return false;
    for (const auto &p : pairs) {
        long long v = 0;
        if (p.first == "serial") {
            f.serial = p.second;
            continue;
        }
        bool ok = parseInt(p.second, -1000000, 1LL << 40, &v);
        if (ok && p.first == "code" && v < 0)
            f.code = int(v);
        else if (ok && p.first == "after" && v >= 0)
            f.after = std::uint64_t(v);
        else if (ok && p.first == "after_ms" && v >= 0)
            f.afterMs = v;
        else if (ok && p.first == "times" && v >= 0 && v <= 1000000000)
            f.times = int(v);
        else {
            *error = "invalid fault parameter \"" + p.first + "=" + p.second + "\"";
            return false;
        }
    }
    *fault = f;
    return true;
}

bool parseWorld(const std::string &text, WorldSpec *world, std::string *error)
{
    WorldSpec result;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    enum { None, Global, Module } section = None;
    auto fail = [&](const std::string &msg) {
        *error = "line " + std::to_string(lineNo) + ": " + msg;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        std::size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        line = trim(line);
        if (line.empty())
            continue;
        if (line.front() == '[') {
            if (line.back() != ']')
                return fail("unterminated section header");
            std::vector<std::string> h = words(line.substr(1, line.size() - 2));
            if (h.size() == 1 && h[0] == "world") {
                section = Global;
            } else if (h.size() == 2 && h[0] == "module" && (h[1] == "Nuvik" || h[1] == "Pevor")) {
                ModuleSpec m;
                m.model = h[1] == "Nuvik" ? Model::Nuvik : Model::Pevor;
                applyModelDefaults(&m);
                result.modules.push_back(m);
                section = Module;
            } else {
                return fail("unknown section \"" + line + "\"");
            }
            continue;
        }
        std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            return fail("expected key = value");
        std::string key = trim(line.substr(0, eq));
        std::string value = trim(line.substr(eq + 1));
        std::string err;
        if (section == Global) {
            if (key == "speed") {
                double d = 0;
                if (value == "unpaced")
                    d = 0;
                else if (!parseDouble(value, &d) || d < 0)
                    return fail("invalid speed \"" + value + "\"");
                result.speed = d;
            } else if (key == "fault") {
                FaultSpec f;
                if (!parseFault(value, &f, &err))
                    return fail(err);
                result.faults.push_back(f);
            } else {
                return fail("unknown key \"" + key + "\"");
            }
        } else if (section == Module) {
            ModuleSpec &m = result.modules.back();
            bool needsSerial = key == "fault" || key.find("_at_ms") != std::string::npos;
            if (needsSerial && m.serial.empty())
                return fail("\"serial\" must come before \"" + key + "\"");
            if (!setModuleKey(&m, key, value, &result, &err))
                return fail(err);
        } else {
            return fail("key outside a section");
        }
    }
    for (std::size_t i = 0; i < result.modules.size(); ++i) {
        ModuleSpec &m = result.modules[i];
        if (m.serial.empty()) {
            *error = "module " + std::to_string(i + 1) + " has no serial";
            return false;
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (result.modules[j].serial == m.serial) {
                *error = "serial " + m.serial + " is used twice";
                return false;
            }
        }
        if (m.model == Model::Nuvik && m.eth.instance.empty())
            m.eth.instance = "Nuvik-" + m.serial;
        if (m.model == Model::Pevor)
            m.eth.enabled = false;
    }
    *world = result;
    return true;
}

} // namespace kestosim
