// Module identity, reachability, streams, single-value I/O and Ethernet settings.
#include "module.h"

#include <cmath>
#include <cstring>

namespace kestosim {

namespace {

// Keeps a simulated module's state behind one mutex and decides from it who can reach the module
// and what its outputs show. The first open resets the configuration, streamsEnable picks the
// streams, and streamsStart starts the clock that the ADC and output engines share. Stopping,
// detaching, removal, entering the bootloader and the last close all end in stopLocked, which
// brings the outputs up to date before halting. Methods named Locked need m_mutex held by the
// caller. Changes that may concern a waiting transfer notify m_cv so that it can look again.
void copyText(char *dst, std::size_t size, const std::string &src)
{
    // One byte is reserved for the terminator: with size 8, a 10-character source gives n = 7. A
    // size of 0 would wrap around, so size must be at least 1.
    std::size_t n = src.size() < size - 1 ? src.size() : size - 1;
    std::memcpy(dst, src.data(), n);
    std::memset(dst + n, 0, size - n);
}

std::string ipText(std::uint32_t ip)
{
    // The most significant byte is printed first; its shift leaves just 8 bits and needs no mask.
    return std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 0xff) + "." +
           std::to_string((ip >> 8) & 0xff) + "." + std::to_string(ip & 0xff);
}

// Compares without leaking the position of the first difference through timing.
bool samePassword(const std::string &a, const std::string &b)
{
    // The lengths count as a difference too: "ab" against "abc" matches at both compared
    // positions, but 2 ^ 3 = 1 makes the result false.
    unsigned diff = unsigned(a.size() ^ b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        diff |= unsigned(char(a[i] ^ (i < b.size() ? b[i] : 0)));
    return diff == 0;
}

} // namespace

Module::Module(const ModuleSpec &desc, std::uint32_t id) : m_id(id), m_spec(desc)
{
    m_out.setLimits(desc.outBuffer, desc.cycleMax);
}

// ---------------------------------------------------------------- world control

void Module::setAttached(bool attached)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    m_spec.attached = attached;
    // Attaching again does not restart the streams, but open handles stay counted and can pass
    // accessLocked once more.
    if (!attached)
        stopLocked();
    m_cv.notify_all();
}

void Module::markRemoved()
{
    std::lock_guard<std::mutex> lk(m_mutex);
    m_removed = true;
    stopLocked();
    m_cv.notify_all();
}

void Module::setAnnounced(bool announced)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    m_spec.announce = announced;
}

void Module::enterBootloader()
{
    std::lock_guard<std::mutex> lk(m_mutex);
    m_bootloader = true;
    // The deadline runs on the wall clock, not on m_clock, which belongs to the streams. The cast
    // is explicit because fractional seconds do not convert implicitly to a clock with integer
    // ticks.
    m_bootUntil = SimClock::WallClock::now() + std::chrono::duration_cast<SimClock::WallClock::duration>(
                                                   std::chrono::duration<double>(m_spec.bootloaderSec));
    stopLocked();
    m_cv.notify_all();
}

void Module::leaveBootloader()
{
    std::lock_guard<std::mutex> lk(m_mutex);
    m_bootloader = false;
}

bool Module::inBootloader() const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_bootloader;
}

bool Module::bootloaderDue(SimClock::WallClock::time_point now) const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    // The flag is tested as well because leaveBootloader leaves the old deadline in m_bootUntil.
    return m_bootloader && now >= m_bootUntil;
}

void Module::extendBootloader(SimClock::WallClock::time_point until)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    m_bootUntil = until;
}

// Ethernet is worked out here without ethUpLocked, which is false for as long as the module is in
// its bootloader.
BootInfo Module::bootInfo() const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    BootInfo b;
    b.serial = m_spec.serial;
    b.usb = m_spec.bus && m_spec.attached && !m_removed;
    // The bootloader keeps the application's Ethernet settings.
    const bool eth = m_spec.model == Model::Nuvik && (m_spec.flags & KESTO_DEVFLAG_ETH) &&
                     m_spec.eth.enabled && m_spec.attached && !m_removed;
    b.ip = eth ? m_spec.eth.ip : 0;
    b.updateKeys = m_spec.updateKeys;
    return b;
}

void Module::setFirmware(std::uint32_t arm, long fpga)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    m_spec.arm = arm;
    if (fpga >= 0)
        m_spec.fpga = std::uint16_t(fpga);
}

bool Module::setInput(unsigned phys, const SignalSpec &desc)
{
    if (phys >= KESTO_ADC_CHANNELS)
        return false;
    std::lock_guard<std::mutex> lk(m_mutex);
    m_spec.ch[phys] = desc;
    return true;
}

void Module::outputs(double *dac1, double *dac2, unsigned *dig)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    // Output levels move on only when drained, so a running module must catch up to the present
    // first. A stopped one was drained by stopLocked.
    if (m_running)
        m_out.drainTo(m_clock.now());
    if (dac1)
        *dac1 = m_out.dac(0);
    if (dac2)
        *dac2 = m_out.dac(1);
    if (dig)
        *dig = m_out.dig();
}

bool Module::ethUpLocked() const
{
    // An address of 0 counts as no network, so reachableAt(0) is false whatever the settings.
    return m_spec.model == Model::Nuvik && (m_spec.flags & KESTO_DEVFLAG_ETH) && m_spec.eth.enabled &&
           m_spec.eth.ip != 0 && m_spec.attached && !m_bootloader && !m_removed;
}

ServiceInfo Module::service() const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    ServiceInfo s;
    // The other fields are filled even when visible is false, so the caller can still tell which
    // module the answer is about.
    s.visible = ethUpLocked() && m_spec.announce;
    s.instance = m_spec.eth.instance;
    s.serial = m_spec.serial;
    s.ip = m_spec.eth.ip;
    s.moduleId = m_id;
    return s;
}

bool Module::reachableAt(std::uint32_t ip) const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return ethUpLocked() && m_spec.eth.ip == ip;
}

bool Module::makeRecord(int iface, std::uint32_t ip, KestoDevRecord *rec, std::uint32_t generation) const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    if (m_removed || !m_spec.attached || m_bootloader)
        return false;
    // Ethernet needs the exact address; any other iface value needs just the bus. On false, rec is
    // left untouched.
    if (iface == KESTO_IFACE_ETH ? !(ethUpLocked() && m_spec.eth.ip == ip) : !m_spec.bus)
        return false;
    std::memset(rec, 0, sizeof(*rec));
    copyText(rec->devname, sizeof(rec->devname), m_spec.model == Model::Nuvik ? "Nuvik" : "Pevor");
    copyText(rec->serial, sizeof(rec->serial), m_spec.serial);
    copyText(rec->location, sizeof(rec->location), iface == KESTO_IFACE_ETH ? ipText(ip) : m_spec.location);
    rec->iface = iface;
    rec->ipAddr = iface == KESTO_IFACE_ETH ? ip : 0;
    rec->internal[0] = recordMagic;
    rec->internal[1] = m_id;
    rec->internal[2] = generation;
    // Ties the record to its module and interface: a reader can recompute this word from
    // internal[0], internal[1] and iface, and a change to one of them alone no longer matches.
    rec->internal[3] = recordMagic ^ m_id ^ std::uint32_t(iface);
    return true;
}

// ---------------------------------------------------------------- open and access

int Module::accessLocked(const Connection &c) const
{
    if (m_removed || !m_spec.attached)
        return KESTO_ERR_DEVICE_LOST;
    // Must come before the interface test: ethUpLocked is false in the bootloader, so an Ethernet
    // handle would otherwise be told that the device is lost.
    if (m_bootloader)
        return KESTO_ERR_BOOTLOADER_MODE;
    if (c.iface == KESTO_IFACE_ETH ? !(ethUpLocked() && m_spec.eth.ip == c.ip) : !m_spec.bus)
        return KESTO_ERR_DEVICE_LOST;
    return KESTO_ERR_OK;
}

int Module::access(const Connection &c) const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return accessLocked(c);
}

int Module::open(const Connection &c)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    if (m_removed || !m_spec.attached)
        return KESTO_ERR_DEVICE_NOT_FOUND;
    if (m_bootloader)
        return KESTO_ERR_BOOTLOADER_MODE;
    if (c.iface == KESTO_IFACE_ETH && !(ethUpLocked() && m_spec.eth.ip == c.ip))
        return KESTO_ERR_HOST_UNREACHABLE;
    if (c.iface != KESTO_IFACE_ETH && !m_spec.bus)
        return KESTO_ERR_DEVICE_NOT_FOUND;
    // Refused opens have returned by now and are not counted. A second open joins the session and
    // keeps its configuration and enabled streams.
    if (m_openCount++ == 0) {
        // The first open starts a session from the power-on configuration.
        m_staged = ModuleConfig();
        m_active = ModuleConfig();
        m_bfLoaded = false;
        m_enabled = 0;
    }
    return KESTO_ERR_OK;
}

void Module::close()
{
    std::lock_guard<std::mutex> lk(m_mutex);
    // With two handles open, the first close leaves the count at 1 and the streams running. The
    // test for > 0 keeps a surplus close from taking the count below zero.
    if (m_openCount > 0 && --m_openCount == 0)
        stopLocked();
    m_cv.notify_all();
}

int Module::info(KestoDevInfo *info) const
{
    if (!info)
        return KESTO_ERR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lk(m_mutex);
    std::memset(info, 0, sizeof(*info));
    copyText(info->devname, sizeof(info->devname), m_spec.model == Model::Nuvik ? "Nuvik" : "Pevor");
    copyText(info->serial, sizeof(info->serial), m_spec.serial);
    info->flags = m_spec.flags;
    info->fpgaVer = m_spec.fpga;
    info->pldaVer = m_spec.plda;
    info->armVer = m_spec.model == Model::Pevor ? 0 : m_spec.arm;
    return KESTO_ERR_OK;
}

int Module::checkFeature(unsigned feature) const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    if (feature == KESTO_FEATURE_OUT_FREQ && m_spec.featureOutFreq)
        return KESTO_ERR_OK;
    return KESTO_ERR_NOT_SUPPORTED;
}

// ---------------------------------------------------------------- streams

void Module::startOutLocked(double t0)
{
    // The rate is the reference divided by outDiv, so 1500000 with a divider of 2 gives 750000. t0
    // is a time on m_clock.
    m_out.start(t0, m_active.ref() / m_active.outDiv, m_enabled & KESTO_STREAM_ALL_OUT);
}

void Module::stopLocked()
{
    if (m_running) {
        // Drain while the clock time still counts: after m_running goes false, outputs and
        // asyncInDig report the levels as they were left here.
        m_out.drainTo(m_clock.now());
        ++m_runs;
    }
    m_running = false;
    m_adc.stop();
    m_out.stop();
}

int Module::streamsEnable(unsigned mask, bool enable)
{
    if (mask & ~(KESTO_STREAM_ADC | KESTO_STREAM_ALL_OUT))
        return KESTO_ERR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lk(m_mutex);
    if (enable && (mask & (KESTO_STREAM_DAC1 | KESTO_STREAM_DAC2)) && !(m_spec.flags & KESTO_DEVFLAG_DAC))
        return KESTO_ERR_NOT_SUPPORTED;
    unsigned next = enable ? (m_enabled | mask) : (m_enabled & ~mask);
    unsigned outBefore = m_enabled & KESTO_STREAM_ALL_OUT;
    unsigned outAfter = next & KESTO_STREAM_ALL_OUT;
    // Once the output engine runs, its set of streams is fixed until a stop; the ADC stream may
    // still join or leave.
    if (m_running && outBefore != outAfter && m_out.running())
        return KESTO_ERR_STREAMS_RUNNING;
    if (m_running && enable && (mask & KESTO_STREAM_ADC) && !m_adc.active() && m_active.lchCount == 0)
        return KESTO_ERR_NO_CHANNELS;
    // Every refusal comes before this line, so a failed call leaves the enabled set as it was.
    m_enabled = next;
    if (!m_running)
        return KESTO_ERR_OK;
    // Streams enabled while the module runs join at once.
    const double now = m_clock.now();
    // A late stream starts at the current time, not at 0.0 as in streamsStart. The seed is raised
    // for each start, so no two starts share one.
    if ((next & KESTO_STREAM_ADC) && !m_adc.active())
        m_adc.start(m_active, m_spec.ch, m_spec.zeroNoise, ++m_seed, now);
    else if (!(next & KESTO_STREAM_ADC))
        m_adc.stop();
    // Set before the output starts, since an ADC stream that uses the DACs depends on the output's
    // history.
    m_out.setHistory(m_adc.active() && m_adc.usesDac());
    if (outAfter && !m_out.running())
        startOutLocked(now);
    m_cv.notify_all();
    return KESTO_ERR_OK;
}

int Module::enabledStreams(unsigned *mask) const
{
    if (!mask)
        return KESTO_ERR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lk(m_mutex);
    *mask = m_enabled;
    return KESTO_ERR_OK;
}

int Module::streamsStart(double speed)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    if (m_running)
        return KESTO_ERR_STREAMS_RUNNING;
    // Streams may be enabled without channels while the module is stopped, so the check has to be
    // made here.
    if ((m_enabled & KESTO_STREAM_ADC) && m_active.lchCount == 0)
        return KESTO_ERR_NO_CHANNELS;
    m_clock.start(speed);
    m_running = true;
    ++m_runs;
    if (m_enabled & KESTO_STREAM_ADC)
        m_adc.start(m_active, m_spec.ch, m_spec.zeroNoise, ++m_seed, 0.0);
    m_out.setHistory(m_adc.active() && m_adc.usesDac());
    // A cycle that is set up starts the output engine even when no output stream is enabled. Both
    // engines get 0.0 as their common origin.
    if ((m_enabled & KESTO_STREAM_ALL_OUT) || m_out.cycleSetUp())
        startOutLocked(0.0);
    m_cv.notify_all();
    return KESTO_ERR_OK;
}

int Module::streamsStop()
{
    std::lock_guard<std::mutex> lk(m_mutex);
    // Stopping a stopped module also succeeds, and m_enabled is kept, so the next start uses the
    // same streams.
    stopLocked();
    m_cv.notify_all();
    return KESTO_ERR_OK;
}

int Module::isRunning() const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_running ? KESTO_ERR_OK : KESTO_ERR_STREAMS_NOT_RUNNING;
}

// ---------------------------------------------------------------- single-value I/O

int Module::asyncInDig(unsigned *value)
{
    if (!value)
        return KESTO_ERR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lk(m_mutex);
    if (m_running)
        m_out.drainTo(m_clock.now());
    // The low 16 bits read back the module's own digital outputs; bits 16 and 17 follow the active
    // pull-ups. Outputs of 0x0005 with the SYN1 pull-up alone give 0x10005.
    unsigned v = m_out.dig() & 0xffffu;
    if (m_active.pullups & KESTO_PULLUP_SYN1)
        v |= 1u << 16;
    if (m_active.pullups & KESTO_PULLUP_SYN2)
        v |= 1u << 17;
    *value = v;
    return KESTO_ERR_OK;
}

int Module::asyncOutDac(int ch, double value, unsigned flags)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    if (!(m_spec.flags & KESTO_DEVFLAG_DAC))
        return KESTO_ERR_NOT_SUPPORTED;
    if (ch < 0 || ch >= KESTO_DAC_CHANNELS)
        return KESTO_ERR_INVALID_CHANNEL;
    double volts = (flags & KESTO_PROC_VOLTS) ? value : value * KESTO_DAC_MAX_VOLT / KESTO_DAC_CODE_MAX;
    // The small margin admits full scale after rounding in the conversion. NaN needs the isfinite
    // test, because comparing it with > is false.
    if (!std::isfinite(volts) || std::fabs(volts) > KESTO_DAC_MAX_VOLT * (1.0 + 1e-9))
        return KESTO_ERR_DAC_VALUE;
    // Only the stream of this channel blocks the write. The shift relies on the DAC2 bit directly
    // following the DAC1 bit.
    if (m_out.running() && (m_enabled & (KESTO_STREAM_DAC1 << ch)))
        return KESTO_ERR_STREAMS_RUNNING;
    // Rounds to a whole code and stores that code's voltage: a request worth 100.6 codes is held
    // as code 101.
    double code = std::nearbyint(volts / KESTO_DAC_MAX_VOLT * KESTO_DAC_CODE_MAX);
    m_out.setDac(ch, code * KESTO_DAC_MAX_VOLT / KESTO_DAC_CODE_MAX);
    return KESTO_ERR_OK;
}

int Module::asyncOutDig(unsigned value, unsigned mask)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    if (m_out.running() && (m_enabled & KESTO_STREAM_DOUT))
        return KESTO_ERR_STREAMS_RUNNING;
    // A set mask bit keeps the old output. With outputs 0x00F0, value 0x0003 and mask 0xFFF0, the
    // result is 0x00F3.
    m_out.setDig(((m_out.dig() & mask) | (value & ~mask)) & 0xffffu);
    return KESTO_ERR_OK;
}

// ---------------------------------------------------------------- Ethernet

int Module::ipAddr(std::uint32_t *addr) const
{
    if (!addr)
        return KESTO_ERR_INVALID_PARAMETER;
    // Gives the configured address even when the interface is disabled or the module is detached.
    std::lock_guard<std::mutex> lk(m_mutex);
    if (m_spec.model != Model::Nuvik || !(m_spec.flags & KESTO_DEVFLAG_ETH))
        return KESTO_ERR_NOT_SUPPORTED;
    *addr = m_spec.eth.ip;
    return KESTO_ERR_OK;
}

int Module::ethRead(EthSettings *settings) const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    if (m_spec.model != Model::Nuvik || !(m_spec.flags & KESTO_DEVFLAG_ETH))
        return KESTO_ERR_NOT_SUPPORTED;
    *settings = m_spec.eth;
    settings->password.clear(); // the module never gives its password away
    return KESTO_ERR_OK;
}

int Module::ethWrite(const EthSettings &settings, const std::string *newPassword, const std::string &passwd)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    if (m_spec.model != Model::Nuvik || !(m_spec.flags & KESTO_DEVFLAG_ETH))
        return KESTO_ERR_NOT_SUPPORTED;
    if (!samePassword(passwd, m_spec.eth.password))
        return KESTO_ERR_INVALID_PASSWORD;
    const std::string &name = settings.instance;
    // The name has to fit one DNS label, 1 to 63 bytes without a dot. It is checked before
    // anything is stored, so a refusal changes nothing.
    if (name.empty() || name.size() > 63 || name.find('.') != std::string::npos)
        return KESTO_ERR_ETH_CONFIG;
    // Saved first because the assignment below replaces the whole structure. Settings that came
    // from ethRead carry an empty password, which would otherwise wipe the stored one.
    std::string password = newPassword ? *newPassword : m_spec.eth.password;
    std::array<std::uint8_t, 6> factory = m_spec.eth.factoryMac;
    m_spec.eth = settings;
    m_spec.eth.factoryMac = factory;
    m_spec.eth.password = password;
    // A new address or a disabled interface can cut off open Ethernet handles, so waiting
    // transfers are woken.
    m_cv.notify_all();
    return KESTO_ERR_OK;
}

int Module::switchToBootloader()
{
    {
        // The inner block releases the lock before enterBootloader takes it again; std::mutex is
        // not recursive, so holding it here would deadlock.
        std::lock_guard<std::mutex> lk(m_mutex);
        if (m_spec.model != Model::Nuvik)
            return KESTO_ERR_NOT_SUPPORTED;
    }
    enterBootloader();
    return KESTO_ERR_OK;
}

} // namespace kestosim
