#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace TavrixStudio {

// A few helper threads that join the calling thread in running one job at a
// time: run(job) calls job() in the calling thread and in every helper at
// once and returns when all of them have returned; the job shares out its
// work itself. Helpers wait for the next job without using the processor.
// run() is called by one thread at a time (the block worker); construction,
// stop() and destruction (both join the helpers) by any one thread while no
// run() is in progress.
class BlockWorkerPool
{
public:
    // The helpers run niceSteps nicer than the constructing thread (see ThreadNice).
    explicit BlockWorkerPool(int helpers, int niceSteps = 0);
    ~BlockWorkerPool();
    BlockWorkerPool(const BlockWorkerPool &) = delete;
    BlockWorkerPool &operator=(const BlockWorkerPool &) = delete;

    int helpers() const { return int(m_threads.size()); }
    void run(const std::function<void()> &job);
    // Ends and joins the helpers (the destructor does it too); run() then does
    // the whole job in the calling thread. Taking the pool's lock orders all
    // that the helpers and the last run()'s caller did before what follows.
    void stop();

    // Helpers for this machine: one fewer than its processor cores, at most
    // three; a one-core machine gets none.
    static int helpersForMachine();

private:
    void helperLoop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    const std::function<void()> *m_job = nullptr;
    unsigned long long m_generation = 0;
    int m_running = 0;
    bool m_quit = false;
    std::vector<std::thread> m_threads;
};

} // namespace TavrixStudio
