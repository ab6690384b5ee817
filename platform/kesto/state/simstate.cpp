/*
 * Locates and checks the per-user state folder, names, reads and atomically replaces the small
 * files in it, and turns update_ keys into an UpdateBehaviour. The folder from stateDir is what
 * moduleStateFile puts before a file name; that path then goes to readKeyValues or
 * writeFileAtomic, and findValue picks from the pairs read. The parsers store their result only on
 * success, so a caller's earlier value survives bad input. Nothing is kept between calls except
 * two constant tables.
 */
#include "simstate.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace kestosim {

namespace {

std::string envDir(const char *name, const char *sub)
{
    // An empty variable counts as unset; otherwise an empty HOME would yield "/.cache/kesto-sim"
    // at the root of the file system.
    const char *v = std::getenv(name);
    if (!v || !*v)
        return std::string();
    return std::string(v) + sub;
}

// mkdir -p with mode 0700 for the parts that are missing.
void makePath(const std::string &dir)
{
    // Starting at 1 skips the leading slash: "/a/b" makes "/a", then "/a/b". Errors are ignored
    // because existing parts fail too; stateDir checks the end result.
    for (std::size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos == dir.size() || dir[pos] == '/')
            ::mkdir(dir.substr(0, pos).c_str(), 0700);
    }
}

std::string trim(const std::string &s)
{
    // The \r is here for files with CRLF line ends, as getline leaves it on the line.
    const char *ws = " \t\r\n";
    std::size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos)
        return std::string();
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

bool parseInt(const std::string &s, long lo, long hi, long *v)
{
    if (s.empty())
        return false;
    char *end = nullptr;
    // strtol reports overflow through errno and does not clear it on success, so an old value
    // would reject a good number.
    errno = 0;
    long i = std::strtol(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || i < lo || i > hi)
        return false;
    *v = i;
    return true;
}

bool parseSignal(const std::string &s, int *sig)
{
    static const std::pair<const char *, int> names[] = {
        {"KILL", SIGKILL}, {"SEGV", SIGSEGV}, {"ABRT", SIGABRT}, {"TERM", SIGTERM}, {"INT", SIGINT},
    };
    std::string name = s.compare(0, 3, "SIG") == 0 ? s.substr(3) : s;
    for (const auto &n : names) {
        if (name == n.first) {
            *sig = n.second;
            return true;
        }
    }
    // Without a known name the value must be a plain signal number, so "TERM", "SIGTERM" and "15"
    // are all accepted.
    long v = 0;
    if (!parseInt(s, 1, 31, &v))
        return false;
    *sig = int(v);
    return true;
}

bool isDeviceStage(const std::string &s)
{
    for (const std::string &d : deviceStages()) {
        if (d == s)
            return true;
    }
    return false;
}

} // namespace

std::string stateDir(std::string *error)
{
    // The first variable that is set decides. If its folder fails a check below, the later ones
    // are not tried.
    std::string dir = envDir("KESTO_SIM_STATE_DIR", "");
    if (dir.empty())
        dir = envDir("XDG_RUNTIME_DIR", "/kesto-sim");
    if (dir.empty())
        dir = envDir("XDG_CACHE_HOME", "/kesto-sim");
    if (dir.empty())
        dir = envDir("HOME", "/.cache/kesto-sim");
    // The simulator and the tool are separate processes, and a relative path would depend on the
    // working directory of each.
    if (dir.empty() || dir[0] != '/') {
        *error = "no absolute state folder (set KESTO_SIM_STATE_DIR)";
        return std::string();
    }
    makePath(dir);
    struct stat st;
    // A mkdir that failed in makePath shows up here.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *error = "state folder " + dir + " is not a directory";
        return std::string();
    }
    // Another user's folder, or one others may write to, could feed us forged state.
    if (st.st_uid != ::geteuid() || (st.st_mode & 022) != 0) {
        *error = "state folder " + dir + " is not private to this user";
        return std::string();
    }
    return dir;
}

std::string moduleStateFile(const std::string &dir, const std::string &serial, const char *suffix)
{
    std::string name;
    // The unsigned type keeps bytes above 127 from being printed as negative numbers with more
    // than two hex digits. '%' is itself escaped, so different serials never share a name, and
    // "A/B" becomes "A%2FB", which stays inside the folder.
    for (unsigned char c : serial) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_') {
            name += char(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof(hex), "%%%02X", c);
            name += hex;
        }
    }
    return dir + "/" + name + suffix;
}

bool readKeyValues(const std::string &path, KeyValues *out)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // State files are a few lines; a bigger one is not ours.
    std::string text;
    char buf[4096];
    ssize_t n = 0;
    while (text.size() < 65536 && (n = ::read(fd, buf, sizeof(buf))) > 0)
        text.append(buf, std::size_t(n));
    ::close(fd);
    // A read error returns before the clear below, so *out keeps its old content.
    if (n < 0)
        return false;
    out->clear();
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // The comment may begin anywhere in the line, so a value cannot contain '#'.
        std::size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        // Only the first '=' splits: "update_fail = write_sign code=-5" keeps "write_sign code=-5"
        // as its value. Lines without '=' are skipped.
        std::size_t eq = line.find('=');
        if (eq != std::string::npos)
            out->emplace_back(trim(line.substr(0, eq)), trim(line.substr(eq + 1)));
    }
    return true;
}

std::string findValue(const KeyValues &kv, const std::string &key)
{
    // Searching from the end lets the last of several equal keys win. A missing key and an empty
    // value both give "".
    for (auto it = kv.rbegin(); it != kv.rend(); ++it) {
        if (it->first == key)
            return it->second;
    }
    return std::string();
}

bool writeFileAtomic(const std::string &path, const std::string &text)
{
    // The pid keeps processes apart, and staying in the target's folder lets rename replace the
    // file in one step. A leftover from an earlier process with the same pid is removed first,
    // since O_EXCL would fail on it.
    const std::string tmp = path + ".tmp" + std::to_string(::getpid());
    ::unlink(tmp.c_str());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0 && errno != EINTR)
            break;
        if (n > 0)
            done += std::size_t(n);
    }
    // close comes first so that it runs in any case, and it can still report a write error. A file
    // cut short, by a full disk for example, is never renamed over the old one.
    bool ok = ::close(fd) == 0 && done == text.size();
    if (ok && ::rename(tmp.c_str(), path.c_str()) == 0)
        return true;
    ::unlink(tmp.c_str());
    return false;
}

bool processAlive(long pid)
{
    // Signal 0 only tests for existence, and EPERM means that the process exists under another
    // user. Zero and negative numbers would address process groups, so they count as not alive.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

bool parseIpv4Text(const std::string &text, std::uint32_t *addr)
{
    std::uint32_t a = 0;
    std::size_t pos = 0;
    for (int part = 0; part < 4; ++part) {
        std::size_t digits = 0;
        unsigned v = 0;
        // Up to four digits are taken so that a part such as "0001" is seen as too long, while v
        // stays small.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 4) {
            v = v * 10 + unsigned(text[pos++] - '0');
            ++digits;
        }
        if (digits == 0 || digits > 3 || v > 255)
            return false;
        a = (a << 8) | v;
        if (part < 3 && (pos >= text.size() || text[pos++] != '.'))
            return false;
    }
    if (pos != text.size())
        return false;
    *addr = a;
    return true;
}

std::string ipv4Text(std::uint32_t addr)
{
    return std::to_string(addr >> 24) + "." + std::to_string((addr >> 16) & 0xff) + "." +
           std::to_string((addr >> 8) & 0xff) + "." + std::to_string(addr & 0xff);
}

const std::vector<std::string> &deviceStages()
{
    static const std::vector<std::string> stages = {
        "open_device",  "check_info",    "get_devmode",    "check_devmode", "get_bootver", "get_devflags",
        "get_features", "check_bootver", "write_firmware", "write_sign",    "recovery",    "start_app",
    };
    return stages;
}

bool isUpdateKey(const std::string &key)
{
    return key == "update_fail" || key == "update_stall" || key == "update_signal" || key == "update_exit" ||
           key == "update_block_ms";
}

bool applyUpdateKey(const std::string &key, const std::string &value, UpdateBehaviour *behaviour,
                    std::string *error)
{
    // Changes go to a copy, so a value refused halfway leaves *behaviour as it was.
    UpdateBehaviour b = *behaviour;
    auto bad = [&](const std::string &what) {
        *error = "invalid " + key + " \"" + value + "\": " + what;
        return false;
    };
    long v = 0;
    if (key == "update_exit" || key == "update_block_ms") {
        if (!parseInt(value, 0, key == "update_exit" ? 255 : 10000, &v))
            return bad("expected a number");
        (key == "update_exit" ? b.exitCode : b.blockMs) = int(v);
        *behaviour = b;
        return true;
    }
    // "<stage> key=value ...", where str= takes the rest of the line.
    std::string rest = trim(value);
    std::string text;
    // The free text is cut off first because it may contain spaces and '='. From "write_sign
    // code=-5 str=bad block" the text is "bad block" and "write_sign code=-5" remains for the word
    // loop.
    std::size_t str = rest.find("str=");
    if (str != std::string::npos && (str == 0 || rest[str - 1] == ' ' || rest[str - 1] == '\t')) {
        text = trim(rest.substr(str + 4));
        rest = trim(rest.substr(0, str));
    }
    std::istringstream in(rest);
    std::string stage, word;
    in >> stage;
    if (!isDeviceStage(stage))
        return bad("unknown stage \"" + stage + "\"");
    // A new stage fault resets all details of an earlier one, while exitCode and blockMs are kept.
    b.stage = stage;
    b.code = 0;
    b.type.clear();
    b.text = text;
    b.failExit = 1;
    b.signal = SIGKILL;
    b.fault = key == "update_fail"    ? UpdateBehaviour::Fail
              : key == "update_stall" ? UpdateBehaviour::Stall
                                      : UpdateBehaviour::Signal;
    while (in >> word) {
        std::size_t eq = word.find('=');
        std::string k = word.substr(0, eq);
        std::string val = eq == std::string::npos ? std::string() : word.substr(eq + 1);
        // A key that belongs to another fault, or a value out of range, falls through to the
        // "unexpected" error at the end of the chain.
        if (b.fault == UpdateBehaviour::Fail && k == "code" && parseInt(val, -1000000, -1, &v))
            b.code = int(v);
        else if (b.fault == UpdateBehaviour::Fail && k == "type" &&
                 (val == "utility" || val == "device" || val == "interface"))
            b.type = val;
        else if (b.fault == UpdateBehaviour::Fail && k == "exit" && parseInt(val, 0, 255, &v))
            b.failExit = int(v);
        else if (b.fault == UpdateBehaviour::Signal && k == "signal" && parseSignal(val, &b.signal))
            continue;
        else
            return bad("unexpected \"" + word + "\"");
    }
    // Accepted codes are negative, so 0 can stand for "not given".
    if (b.fault == UpdateBehaviour::Fail && b.code == 0)
        return bad("code=<negative number> is missing");
    if (b.fault != UpdateBehaviour::Fail && !text.empty())
        return bad("str= is for update_fail");
    *behaviour = b;
    return true;
}

} // namespace kestosim
