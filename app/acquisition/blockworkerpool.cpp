/*
 * Runs one job at once in the calling thread and in a fixed set of helpers. run() publishes a
 * pointer to the job with a new generation number under the mutex and wakes the helpers. Each
 * helper that returns lowers m_running, and the last one releases the caller.
 */
#include "acquisition/blockworkerpool.h"

#include <QThread>

#include <algorithm>

#include "acquisition/threadnice.h"

namespace TavrixStudio {

BlockWorkerPool::BlockWorkerPool(int helpers, int niceSteps)
{
    for (int i = 0; i < helpers; ++i)
        m_threads.emplace_back([this, niceSteps] {
            ThreadNice::lowerCurrentThread(niceSteps);
            helperLoop();
        });
}

BlockWorkerPool::~BlockWorkerPool()
{
    stop();
}

void BlockWorkerPool::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    for (std::thread &t : m_threads)
        t.join();
    m_threads.clear();
}

int BlockWorkerPool::helpersForMachine()
{
    return std::clamp(QThread::idealThreadCount() - 1, 0, 3);
}

void BlockWorkerPool::run(const std::function<void()> &job)
{
    if (m_threads.empty()) {
        job();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_job = &job;
        ++m_generation;
        m_running = int(m_threads.size());
    }
    m_wake.notify_all();
    job();
    std::unique_lock<std::mutex> lock(m_mutex);
    // The helpers hold only a pointer to the caller's job, so returning earlier could leave them
    // calling a dead object.
    m_done.wait(lock, [this] { return m_running == 0; });
    m_job = nullptr;
}

void BlockWorkerPool::helperLoop()
{
    unsigned long long seen = 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // A helper that arrives here after the notification still sees the new generation, and one
        // that has done the job does not take it twice.
        m_wake.wait(lock, [&] { return m_quit || m_generation != seen; });
        if (m_quit)
            return;
        seen = m_generation;
        const std::function<void()> *job = m_job;
        lock.unlock();
        (*job)();
        lock.lock();
        if (--m_running == 0)
            m_done.notify_one();
    }
}

} // namespace TavrixStudio
