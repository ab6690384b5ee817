#include "acquisition/threadnice.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace TavrixStudio {

namespace {

// On Linux the "process" of PRIO_PROCESS may be one thread, named by its id.
id_t threadId()
{
    return id_t(syscall(SYS_gettid));
}

} // namespace

int ThreadNice::currentThread()
{
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, threadId());
    return errno == 0 ? nice : 0;
}

bool ThreadNice::lowerCurrentThread(int steps)
{
    if (steps <= 0)
        return true;
    const int target = std::min(19, currentThread() + steps);
    return setpriority(PRIO_PROCESS, threadId(), target) == 0;
}

} // namespace TavrixStudio
