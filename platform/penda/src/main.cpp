// Stand-in for the maker's firmware update tool of the Nuvik module, for simulated modules:
// it finds the module that the in-process simulator of a workbench has switched to its
// bootloader (through the shared state folder), prints the tool's stage, progress and error
// records, and on success leaves the new firmware's versions for the module and restarts it.
// Faults come from the module's update_ world keys. See platform/kesto/README.md.

#include "bootdevice.h"
#include "cmdline.h"
#include "errorcodes.h"
#include "firmware.h"
#include "records.h"
#include "simstate.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace penda;

namespace {

// Bytes written per progress record.
constexpr unsigned long long blockSize = 1024;

// Zero or negative returns at once, so a plan without a block delay costs no time.
void sleepMs(int ms)
{
    if (ms <= 0)
        return;
    // 1500 ms becomes 1 s and 500000000 ns; nanosleep refuses a nanosecond part of a whole second
    // or more.
    timespec t{ms / 1000, long(ms % 1000) * 1000000L};
    // When a signal interrupts it, nanosleep writes the time left back into t, so a retry sleeps
    // just for the rest.
    while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

[[noreturn]] void stall()
{
    // pause returns after a handled signal, so the loop is needed to hang until a signal ends the
    // process.
    for (;;)
        ::pause();
}

// Dies by the real signal, so the parent's wait status shows a signal death and not an exit code.
// _exit is reached just for signals whose default action does not end the process, such as
// SIGCHLD.
[[noreturn]] void dieBy(int sig)
{
    // Keeps a deliberate SIGSEGV or SIGABRT from leaving a core file.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    // An ignored or blocked signal is inherited through exec, so both the default action and the
    // mask are restored before raise.
    struct sigaction sa = {};
    sa.sa_handler = SIG_DFL;
    ::sigaction(sig, &sa, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);
}

// Owns the descriptor of a regular file. The size is taken once on opening and read moves forward
// from the start, so one object serves one pass.
class FirmwareFile
{
public:
    explicit FirmwareFile(const std::string &path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        struct stat st;
        // A directory can be opened read-only without error, so the file type is checked too; a
        // refused file ends as -1, like a failed open.
        if (m_fd >= 0 && (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(m_fd);
            m_fd = -1;
        }
        m_size = m_fd >= 0 ? static_cast<unsigned long long>(st.st_size) : 0;
    }
    ~FirmwareFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor a second time.
    FirmwareFile(const FirmwareFile &) = delete;
    FirmwareFile &operator=(const FirmwareFile &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    unsigned long long size() const { return m_size; }
    // Up to n bytes; fewer at the end, -1 on a read error.
    long read(char *buf, std::size_t n)
    {
        ssize_t r;
        do
            r = ::read(m_fd, buf, n);
        while (r < 0 && errno == EINTR);
        return long(r);
    }

private:
    int m_fd;
    unsigned long long m_size = 0;
};

// Walks the device's stages in order; at each, strike applies the planned fault before work does
// the stage's own part, and the first exit status from either ends the run.
class Update
{
public:
    Update(const CmdLine &cmd, const std::string &dir, const BootDevice &device)
        : m_cmd(cmd), m_dir(dir), m_device(device)
    {
        // A key that cannot be applied is reported and passed over, so one bad value does not stop
        // the update.
        for (const auto &k : device.keys) {
            std::string error;
            if (kestosim::isUpdateKey(k.first) &&
                !kestosim::applyUpdateKey(k.first, k.second, &m_plan, &error))
                std::fprintf(stderr, "penda: ignoring %s\n", error.c_str());
        }
    }

    // From the device's first stage on; returns the exit status.
    int run(FirmwareFile &file)
    {
        for (const std::string &stage : kestosim::deviceStages()) {
            // Skipped before strike is asked, so a fault planned for a skipped stage has no
            // effect.
            if ((stage == "write_sign" && !m_cmd.hash) || (stage == "recovery" && !m_cmd.recovery) ||
                (stage == "start_app" && !m_cmd.startApp))
                continue;
            // The free function run has already printed this start, before it waited for the
            // device.
            if (stage != "open_device")
                printStart(stage);
            if (std::optional<int> status = strike(stage))
                return *status;
            if (std::optional<int> status = work(stage, file))
                return *status;
        }
        // With all stages passed the status is still the plan's, not a fixed 0.
        return m_plan.exitCode;
    }

private:
    // A fault of the world at this stage: the exit status, or nothing to go on.
    std::optional<int> strike(const std::string &stage)
    {
        if (m_plan.stage != stage)
            return std::nullopt;
        switch (m_plan.fault) {
        case kestosim::UpdateBehaviour::Fail:
            printError(stage, m_plan.code, m_plan.type, m_plan.text);
            return m_plan.failExit;
        // stall and dieBy do not return, so these two cases need no break.
        case kestosim::UpdateBehaviour::Stall:
            stall();
        case kestosim::UpdateBehaviour::Signal:
            dieBy(m_plan.signal);
        case kestosim::UpdateBehaviour::None:
            break;
        }
        return std::nullopt;
    }

    // The stage's own work: the exit status when it fails.
    std::optional<int> work(const std::string &stage, FirmwareFile &file)
    {
        if (stage == "check_info" && m_cmd.hasSerial && m_cmd.serial != m_device.serial) {
            printError(stage, ErrSerial);
            return 1;
        }
        if (stage == "write_firmware")
            return writeFirmware(file);
        // m_version is filled in by writeFirmware, so write_firmware has to come before start_app
        // in the stage list.
        if (stage == "start_app" && !restartApplication(m_dir, m_device, m_version)) {
            printError(stage, ErrIoRequest);
            return 1;
        }
        return std::nullopt;
    }

    // Reads the file block by block, with the planned delay and a progress record after each. With
    // full blocks read, 2500 bytes give records at 1024, 2048 and 2500.
    std::optional<int> writeFirmware(FirmwareFile &file)
    {
        const unsigned long long full = file.size();
        // An empty file would skip the loop, and with it the header check, and pass as written.
        if (full == 0) {
            printError("write_firmware", ErrFirmwareSize);
            return 1;
        }
        std::vector<char> block(blockSize);
        unsigned long long done = 0;
        std::string head;
        while (done < full) {
            const long n = file.read(block.data(), block.size());
            // Zero means the file is now shorter than the size taken on opening; without this
            // check the loop would not end.
            if (n <= 0) {
                printError("write_firmware", ErrFirmwareFile);
                return 1;
            }
            if (done == 0) {
                head.assign(block.data(), std::size_t(n));
                if (!parseFirmwareHeader(head, &m_version)) {
                    printError("write_firmware", ErrFirmwareInvalid);
                    return 1;
                }
            }
            done += static_cast<unsigned long long>(n);
            sleepMs(m_plan.blockMs);
            // A file that grew after opening can push done past full, so the record is capped at
            // the total.
            printProgress(done < full ? done : full, full);
        }
        return std::nullopt;
    }

    // References, not copies: the command line, folder and device must outlive this object, as
    // they do in run.
    const CmdLine &m_cmd;
    const std::string &m_dir;
    const BootDevice &m_device;
    kestosim::UpdateBehaviour m_plan;
    FirmwareVersion m_version;
};

int run(const std::vector<std::string> &args)
{
    std::string dirError;
    const std::string dir = kestosim::stateDir(&dirError);
    // A missing state folder gives just a warning here. Arguments are recorded before parsing, so
    // a refused command line is recorded too.
    if (dir.empty())
        std::fprintf(stderr, "penda: %s\n", dirError.c_str());
    else
        recordArguments(dir, args);

    printStart("check_params");
    CmdLine cmd;
    CmdError cmdError;
    if (!parseCmdLine(args, &cmd, &cmdError)) {
        std::fprintf(stderr, "penda: %s\n", cmdError.detail.c_str());
        printError("check_params", cmdError.code);
        return 1;
    }
    // Opened before the wait for the device, so a bad path fails at once.
    FirmwareFile file(cmd.file);
    if (!file.isOpen()) {
        std::fprintf(stderr, "penda: cannot open the firmware file %s\n", cmd.file.c_str());
        printError("check_params", ErrFirmwareFile);
        return 1;
    }

    printStart("open_device");
    BootDevice device;
    if (!waitForDevice(dir, cmd, &device)) {
        printError("open_device", cmd.tftp ? ErrTftpTimeout : ErrDeviceNotFound);
        return 1;
    }
    // Needs the serial number, so it comes after the device is found; declared before update, it
    // outlives it.
    ToolLock lock(dir, device.serial);
    Update update(cmd, dir, device);
    return update.run(file);
}

} // namespace

int main(int argc, char **argv)
{
    return run(std::vector<std::string>(argv + 1, argv + argc));
}
