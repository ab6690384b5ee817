#pragma once

namespace TavrixStudio {

// Per-thread scheduling niceness on Linux. The threads that take and process
// the data of a run are made nicer than the GUI thread, so that on a machine
// with few cores a key press or a paint never waits for their time slices;
// the scheduler still gives them all the time the GUI thread leaves. Under
// the ordinary time-sharing policy only niceness counts (Qt's thread
// priorities do nothing there), and an unprivileged process may raise it for
// its own threads, never lower it again.
class ThreadNice
{
public:
    // The steps the application's data threads run nicer than the GUI thread.
    static constexpr int DataThreads = 5;

    // Called by the thread itself: makes it `steps` nicer than it is (at most
    // the scheduler's nicest, 19); threads it starts later inherit that.
    // Zero or less leaves the thread as it is. False when the system refused.
    static bool lowerCurrentThread(int steps);
    // The calling thread's niceness.
    static int currentThread();
};

} // namespace TavrixStudio
