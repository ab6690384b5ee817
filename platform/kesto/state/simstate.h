#pragma once
// State that the simulated modules of a workbench process share with the firmware update
// tool's stand-in, another process: small "key = value" files in a per-user folder.
//
//   <serial>.boot  the module runs its bootloader (written by the simulator, removed when
//                  the module restarts its application); names the simulating process, the
//                  interfaces the bootloader answers on and the module's update_ keys
//   <serial>.lock  an update tool works on the module (its pid): the bootloader waits
//   <serial>.fw    firmware written by the tool, taken over by the module when it restarts
//   penda.args     argument list of the tool's last run, each argument ended by a NUL
//
// Serials are made safe as file names (see moduleStateFile). Plain C++17 and POSIX, no Qt;
// every function may be called from any thread.

#include <csignal>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kestosim {

using KeyValues = std::vector<std::pair<std::string, std::string>>;

// The folder of the shared state: $KESTO_SIM_STATE_DIR, else $XDG_RUNTIME_DIR/kesto-sim, else
// $XDG_CACHE_HOME/kesto-sim, else $HOME/.cache/kesto-sim. It is created with mode 0700 and
// refused unless it is a real directory owned by this user. "" (and *error) when unusable.
std::string stateDir(std::string *error);

// <dir>/<serial><suffix>; bytes other than letters, digits, '-' and '_' are written as %XX.
std::string moduleStateFile(const std::string &dir, const std::string &serial, const char *suffix);

// "key = value" lines; '#' starts a comment. False when the file cannot be read.
bool readKeyValues(const std::string &path, KeyValues *out);
std::string findValue(const KeyValues &kv, const std::string &key);
// Writes a temporary file beside path and renames it over path.
bool writeFileAtomic(const std::string &path, const std::string &text);
bool processAlive(long pid);

bool parseIpv4Text(const std::string &text, std::uint32_t *addr);
std::string ipv4Text(std::uint32_t addr);

// What the update tool does to one module, from the module's update_ keys:
//   update_fail   = <stage> code=<n> [type=utility|device|interface] [exit=<n>] [str=<text>]
//   update_stall  = <stage>
//   update_signal = <stage> [signal=KILL|SEGV|ABRT|TERM|INT|<n>]
//   update_exit   = <n>        exit status of an otherwise successful run
//   update_block_ms = <ms>     time to write one firmware block
// A stage fault strikes right after the stage's start record; the last of the three wins.
struct UpdateBehaviour
{
    enum Fault { None, Fail, Stall, Signal };
    Fault fault = None;
    std::string stage;
    int code = 0;
    std::string type; // empty: by the code's range
    std::string text; // empty: the tool's own text for the code
    int failExit = 1;
    int signal = SIGKILL;
    int exitCode = 0;
    int blockMs = 2;
};

bool isUpdateKey(const std::string &key);
bool applyUpdateKey(const std::string &key, const std::string &value, UpdateBehaviour *behaviour,
                    std::string *error);
// Stages of an update from opening the device on, in the order the tool runs them.
const std::vector<std::string> &deviceStages();

} // namespace kestosim
