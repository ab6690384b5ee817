#pragma once

#include <memory>

namespace TavrixStudio {

// Whether one thread, the GUI thread, is ready to run but waits for the core
// that the calling thread holds. Data threads ask after each piece of work
// and yield only then: a kernel without preemption lets a running thread
// finish its time slice before a woken one gets the core, however nice the
// running one is, while a yield costs the yielding thread the rest of its
// slice, so that yielding always would starve it whenever other programs
// keep the processor busy. Reads the watched thread's state from /proc.
class ThreadWait
{
public:
    // Watches the calling thread. Null when the system tells nothing of it.
    static std::shared_ptr<const ThreadWait> forCurrentThread();
    ~ThreadWait();
    ThreadWait(const ThreadWait &) = delete;
    ThreadWait &operator=(const ThreadWait &) = delete;

    // Any thread: the watched thread is runnable on the caller's core; never
    // the watched thread itself.
    bool waitsForCaller() const;
    // Any thread: yields the core when waitsForCaller().
    void giveWay() const;

    // The state letter and core of a thread from the text of its
    // /proc/<pid>/task/<tid>/stat; false when the text does not parse.
    static bool parseStat(const char *text, int length, char *state, int *core);

private:
    ThreadWait(long tid, int fd);
    const long m_tid;
    const int m_fd;
};

} // namespace TavrixStudio
