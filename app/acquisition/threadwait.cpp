#include "acquisition/threadwait.h"

#include <QThread>

#include <fcntl.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace TavrixStudio {

namespace {

// Fields of the stat text after the command name: the state is the first,
// the core the task last ran or now waits on is field 39 of the whole line.
constexpr int kCoreField = 39 - 3;

} // namespace

std::shared_ptr<const ThreadWait> ThreadWait::forCurrentThread()
{
    const long tid = long(syscall(SYS_gettid));
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%ld/stat", tid);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    return std::shared_ptr<const ThreadWait>(new ThreadWait(tid, fd));
}

ThreadWait::ThreadWait(long tid, int fd) : m_tid(tid), m_fd(fd) {}

ThreadWait::~ThreadWait()
{
    ::close(m_fd);
}

bool ThreadWait::parseStat(const char *text, int length, char *state, int *core)
{
    // The command name may hold spaces and parentheses; it ends at the last ')'.
    const char *end = text + length;
    const char *p = end;
    while (p > text && p[-1] != ')')
        --p;
    if (p == text)
        return false;
    int field = -1;
    for (; p < end; ++p) {
        if (*p != ' ')
            continue;
        ++field;
        const char *value = p + 1;
        if (value >= end)
            return false;
        if (field == 0) {
            *state = *value;
        } else if (field == kCoreField) {
            char *stop = nullptr;
            const long c = std::strtol(value, &stop, 10);
            if (stop == value || stop > end || c < 0)
                return false;
            *core = int(c);
            return true;
        }
    }
    return false;
}

bool ThreadWait::waitsForCaller() const
{
    if (long(syscall(SYS_gettid)) == m_tid)
        return false;
    char text[1024];
    const ssize_t got = ::pread(m_fd, text, sizeof text - 1, 0);
    if (got <= 0)
        return false;
    text[got] = '\0';
    char state = 0;
    int core = -1;
    return parseStat(text, int(got), &state, &core) && state == 'R' && core == sched_getcpu();
}

void ThreadWait::giveWay() const
{
    if (waitsForCaller())
        QThread::yieldCurrentThread();
}

} // namespace TavrixStudio
