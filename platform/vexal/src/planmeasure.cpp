// C entry points of the wisdom files and the background plan measurement.
#include "vexal.h"

#include "planner.h"
#include "vexallog.h"
#include "windowcache.h"
#include "wisdomfile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include <unistd.h>

using Vexal::logMessage;
namespace Planner = Vexal::Planner;
namespace WisdomFile = Vexal::WisdomFile;

namespace {

using Clock = std::chrono::steady_clock;

// Reads a whole file of at most limit bytes (one more is read, to tell a
// larger file). False with errno's text in *why when it cannot be read.
bool readFile(const char *path, std::size_t limit, std::string *contents, std::string *why)
{
    FILE *f = std::fopen(path, "rb");
    if (!f) {
        *why = std::strerror(errno);
        return false;
    }
    contents->clear();
    char buf[65536];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) {
        // Reading stops once the contents exceed limit, and that still counts as success;
        // recognising a file that is too large is left to the caller.
        contents->append(buf, got);
        if (contents->size() > limit)
            break;
    }
    // fread returns 0 both at the end of the file and on an error, so ferror has to tell them
    // apart. The error text is taken before fclose, which may change errno.
    const bool failed = std::ferror(f) != 0;
    if (failed)
        *why = std::strerror(errno);
    std::fclose(f);
    return !failed;
}

// Writes through "<path>.tmp<pid>" renamed over path, so readers see the old or the new file.
int writeFileReplacing(const char *path, const std::string &contents)
{
    // The temporary file lies in the same folder because rename cannot cross file systems, and the
    // process number keeps two processes from writing the same one.
    const std::string tmp = std::string(path) + ".tmp" + std::to_string(getpid());
    FILE *f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        logMessage(VEXAL_LOG_WARNING, "FFT wisdom not saved to %s: %s", path, std::strerror(errno));
        return VEXAL_ERR_FILE;
    }
    const bool written = std::fwrite(contents.data(), 1, contents.size(), f) == contents.size();
    // The data is forced to disk before the rename, so that a system crash does not leave path
    // naming a file whose contents were not yet written.
    const bool flushed = std::fflush(f) == 0 && fsync(fileno(f)) == 0;
    const int closeRc = std::fclose(f);
    // rename is reached just when writing, flushing and closing have all succeeded; on a failure
    // the old file at path stays as it was.
    if (!written || !flushed || closeRc != 0 || std::rename(tmp.c_str(), path) != 0) {
        logMessage(VEXAL_LOG_WARNING, "FFT wisdom not saved to %s: %s", path, std::strerror(errno));
        std::remove(tmp.c_str());
        return VEXAL_ERR_FILE;
    }
    return VEXAL_OK;
}

// Called from the background thread and from vexal_wisdom_save. An empty export is reported as
// lack of memory; a file error has already been logged by writeFileReplacing, so just success is
// logged here.
int saveWisdom(const char *path)
{
    const std::string wisdom = Planner::exportWisdom();
    if (wisdom.empty())
        return VEXAL_ERR_NO_MEMORY;
    const int rc = writeFileReplacing(path, WisdomFile::compose(wisdom));
    if (rc == VEXAL_OK)
        logMessage(VEXAL_LOG_INFO, "FFT wisdom saved to %s", path);
    return rc;
}

// The background measurement: a queue of sizes worked off by one thread,
// which ends when the queue is empty and is joined by the next start or by stop.
class Measurer
{
public:
    static Measurer &instance()
    {
        // Never destroyed: a thread still measuring at exit must not meet a destroyed object.
        static Measurer *m = new Measurer;
        return *m;
    }

    // Adds sizes to the queue and replaces effort, time limit and path for whatever is still
    // queued; a thread is created just when none is running and there is work.
    void start(const int32_t *sizes, int32_t count, unsigned flags, double seconds, const char *path)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_stopping)
            return;
        for (int32_t i = 0; i < count; ++i) {
            // Duplicates are looked for in the queue alone. The size being measured has already
            // left it, so it can be queued again.
            if (sizes[i] >= VEXAL_MIN_SIZE && !queued(sizes[i]))
                m_queue.push_back(sizes[i]);
        }
        m_flags = flags;
        m_seconds = seconds;
        m_savePath = path ? path : "";
        if (m_running || m_queue.empty())
            return;
        // A finished thread only returns after clearing m_running under the
        // lock, so joining it here cannot wait for the lock we hold.
        if (m_thread.joinable())
            m_thread.join();
        // Counts per thread: the wisdom is saved at the end just when this thread measured
        // something new.
        m_measuredAny = false;
        // run first takes m_mutex, which is held here, so the new thread cannot clear m_running
        // before it is set. If the thread cannot be created, the exception leaves m_running false.
        m_thread = std::thread([this] { run(); });
        m_running = true;
    }

    // True when idle, at once if nothing runs. m_running is cleared after the save, so idle also
    // means that saving has been tried.
    bool wait(double seconds)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_idle.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return !m_running; });
    }

    // The order matters: the queue is emptied and m_stopping set first, so the thread finds no
    // further work once the interrupt has cut its current measurement short.
    void stop()
    {
        std::thread thread;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_queue.clear();
            m_stopping = true;
            // The thread is moved to a local so that the join happens without m_mutex, which run
            // needs in order to finish; joining under the lock would deadlock.
            thread.swap(m_thread);
        }
        Planner::interrupt();
        if (thread.joinable())
            thread.join();
        // Cleared after the join, since clearing it earlier could let the measurement carry on.
        Planner::clearInterrupt();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = false;
    }

private:
    bool stopping()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stopping;
    }

    // The caller must hold m_mutex, as start and requeue do.
    bool queued(int n) const
    {
        for (int q : m_queue) {
            if (q == n)
                return true;
        }
        return false;
    }

    void run()
    {
        for (;;) {
            int n;
            unsigned flags;
            double seconds;
            {
                // The lock covers just taking a size and copying the settings. Measuring runs
                // without it, so start, wait and stop are not held up for the length of a
                // measurement.
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_queue.empty() || m_stopping)
                    break;
                n = m_queue.front();
                m_queue.pop_front();
                flags = m_flags;
                seconds = m_seconds;
            }
            measure(n, flags, seconds);
        }
        std::string path;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The path is copied under the lock and the file written after releasing it; after a
            // stop the path stays empty and nothing is saved.
            if (m_measuredAny && !m_stopping)
                path = m_savePath;
        }
        if (!path.empty())
            saveWisdom(path.c_str());
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
        m_idle.notify_all();
    }

    // Queues n again, behind the sizes queued meanwhile.
    void requeue(int n)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Without the m_stopping test, a size that gave way could refill the queue that stop has
        // just emptied.
        if (!m_stopping && !queued(n))
            m_queue.push_back(n);
    }

    // Measures one size and hands the plan to the window cache. Each way of failing is logged and
    // returns early, leaving the quick plan in use.
    void measure(int n, unsigned flags, double seconds)
    {
        const auto t0 = Clock::now();
        bool fresh = false;
        Planner::MeasureEnd end = Planner::MeasureEnd::Done;
        const fftw_plan plan = Planner::measuredPlan(n, flags, seconds, &fresh, &end);
        // Tested before the other endings, so that a measurement cut short by stop is neither
        // queued again nor reported as a timeout. One that finished is still used.
        if (end != Planner::MeasureEnd::Done && stopping()) {
            logMessage(VEXAL_LOG_INFO, "FFT plan measurement for N = %d stopped", n);
            return;
        }
        if (end == Planner::MeasureEnd::GaveWay) {
            logMessage(VEXAL_LOG_INFO, "FFT plan measurement for N = %d gave way to a new block size; measured again later",
                       n);
            requeue(n);
            return;
        }
        if (end == Planner::MeasureEnd::TimedOut) {
            logMessage(VEXAL_LOG_WARNING, "FFT plan for N = %d not measured within %.1f s; the quick plan stays", n,
                       seconds);
            return;
        }
        if (!plan) {
            logMessage(VEXAL_LOG_WARNING, "FFT plan for N = %d could not be measured", n);
            return;
        }
        try {
            Vexal::WindowCache::upgrade(n, plan);
        } catch (const std::bad_alloc &) {
            // upgrade did not take the plan when it threw, so it is still ours to destroy.
            Planner::destroy(plan);
            logMessage(VEXAL_LOG_WARNING, "FFT plan for N = %d measured but not taken: out of memory", n);
            return;
        }
        // A plan that came from the wisdom adds nothing to the file, so it does not cause a save.
        if (fresh) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_measuredAny = true;
        }
        const double took = std::chrono::duration<double>(Clock::now() - t0).count();
        if (fresh)
            logMessage(VEXAL_LOG_INFO, "FFT plan for N = %d measured in %.2f s", n, took);
        else
            logMessage(VEXAL_LOG_INFO, "FFT plan for N = %d taken from the wisdom", n);
    }

    // Guards the fields below; m_idle waits on it.
    std::mutex m_mutex;
    std::condition_variable m_idle;
    std::deque<int> m_queue;
    unsigned m_flags = FFTW_MEASURE;
    double m_seconds = 1.0;
    std::string m_savePath;
    // Stays true while run saves the wisdom, not just while it measures.
    bool m_running = false;
    bool m_stopping = false;
    bool m_measuredAny = false;
    std::thread m_thread;
};

} // namespace

extern "C" {

int vexal_wisdom_load(const char *path)
{
    if (!path)
        return VEXAL_ERR_NULL_POINTER;
    // Exceptions must not pass through the C interface, so lack of memory becomes a return code.
    try {
        std::string contents, why, wisdom;
        if (!readFile(path, WisdomFile::kMaxBytes, &contents, &why)) {
            logMessage(VEXAL_LOG_INFO, "No FFT wisdom loaded from %s: %s", path, why.c_str());
            return VEXAL_ERR_FILE;
        }
        // parse takes the wisdom text out of the file's contents, and FFTW is given just that
        // text, after parse has accepted it.
        if (!WisdomFile::parse(contents, &wisdom, &why)) {
            logMessage(VEXAL_LOG_WARNING, "FFT wisdom file %s ignored: %s", path, why.c_str());
            return VEXAL_ERR_WISDOM;
        }
        if (!Planner::importWisdom(wisdom)) {
            logMessage(VEXAL_LOG_WARNING, "FFT wisdom file %s ignored: FFTW refused its wisdom", path);
            return VEXAL_ERR_WISDOM;
        }
        // Has to follow the import, as it draws on the wisdom just loaded.
        Vexal::WindowCache::upgradeFromWisdom();
        logMessage(VEXAL_LOG_INFO, "FFT wisdom loaded from %s", path);
        return VEXAL_OK;
    } catch (const std::bad_alloc &) {
        return VEXAL_ERR_NO_MEMORY;
    }
}

int vexal_wisdom_save(const char *path)
{
    if (!path)
        return VEXAL_ERR_NULL_POINTER;
    try {
        return saveWisdom(path);
    } catch (const std::bad_alloc &) {
        return VEXAL_ERR_NO_MEMORY;
    }
}

void vexal_wisdom_forget(void)
{
    Planner::forgetWisdom();
}

int vexal_plan_measure_start(const int32_t *sizes, int32_t count, int32_t effort, double seconds_per_size,
                             const char *save_path)
{
    // Null sizes with count 0 are accepted; such a call queues nothing and just changes the
    // settings.
    if (!sizes && count > 0)
        return VEXAL_ERR_NULL_POINTER;
    // The comparisons are negated so that NaN is refused too: NaN > 0.0 is false, and its negation
    // true.
    if (count < 0 || !(seconds_per_size > 0.0) || !(seconds_per_size < 1e9))
        return VEXAL_ERR_ARGUMENT;
    unsigned flags;
    switch (effort) {
    case VEXAL_EFFORT_MEASURE:
        flags = FFTW_MEASURE;
        break;
    case VEXAL_EFFORT_PATIENT:
        flags = FFTW_PATIENT;
        break;
    default:
        return VEXAL_ERR_ARGUMENT;
    }
    try {
        Measurer::instance().start(sizes, count, flags, seconds_per_size, save_path);
        return VEXAL_OK;
    } catch (const std::bad_alloc &) {
        return VEXAL_ERR_NO_MEMORY;
    } catch (const std::system_error &) {
        return VEXAL_ERR_NO_MEMORY; // no thread could be started
    }
}

int vexal_plan_measure_wait(double timeout_seconds)
{
    // Negative values and NaN fail the comparison and become 0. The cap of 1e7 s, about 116 days,
    // keeps the deadline within the clock's range.
    const double t = timeout_seconds > 0.0 ? std::min(timeout_seconds, 1e7) : 0.0;
    return Measurer::instance().wait(t) ? VEXAL_OK : VEXAL_ERR_BUSY;
}

void vexal_plan_measure_stop(void)
{
    Measurer::instance().stop();
}

int vexal_plan_is_measured(int32_t n)
{
    if (n < VEXAL_MIN_SIZE)
        return 0;
    // A cached size answers for its own plan: it gives 0 while served by a quick plan, whatever
    // the wisdom holds.
    if (const auto cached = Vexal::WindowCache::peek(n))
        return cached->measured ? 1 : 0;
    // This plan is made just to learn whether the wisdom covers n. After destroy the pointer is
    // compared with null but not used.
    const fftw_plan plan = Planner::wisdomPlan(n);
    Planner::destroy(plan);
    return plan ? 1 : 0;
}

} // extern "C"
