#include "planner.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace Vexal {
namespace Planner {
namespace {

constexpr unsigned kBaseFlags = FFTW_PRESERVE_INPUT;

struct PlannerState
{
    std::mutex mutex;
    // Plans dropped while the planner was busy; released by its next holder.
    std::mutex deferredMutex;
    std::vector<fftw_plan> deferred;
    // Quick plans waiting for the planner: a measurement gives way to them
    // and starts its next one only when none is left waiting.
    std::atomic_int quickWaiting{0};
    // Counts quick plans that found the planner busy; a measurement that
    // sees it change while it holds the planner has been asked to give way.
    std::atomic_uint quickContended{0};
    std::mutex turnMutex;
    std::condition_variable quickDone;
    // Sizes quick-planned so far. Only the first plan of a size makes a
    // measurement give way, so measurements always get done: a size planned
    // again (after it left the plan cache) waits like any other caller.
    std::mutex seenMutex;
    std::unordered_set<int> seen;
};

std::atomic_bool interrupted{false};

PlannerState &state()
{
    // Never destroyed: plans may be released from threads ending after exit() began.
    static PlannerState *s = new PlannerState;
    return *s;
}

bool measuringMustEnd()
{
    return interrupted || state().quickWaiting > 0;
}

// Sets FFTW's time limit, or none at all while interrupted or a quick plan
// waits. Called under the planner lock; see interrupt() and quickPlan() for
// the stores outside it.
void setTimeLimit(double seconds)
{
    fftw_set_timelimit(seconds);
    if (measuringMustEnd())
        fftw_set_timelimit(0.0);
}

// Holds the planner lock and, on taking it, releases the deferred plans.
class PlannerLock
{
public:
    PlannerLock() : m_lock(state().mutex) { releaseDeferred(); }

    static void releaseDeferred()
    {
        std::vector<fftw_plan> plans;
        {
            std::lock_guard<std::mutex> lock(state().deferredMutex);
            plans.swap(state().deferred);
        }
        for (fftw_plan p : plans)
            fftw_destroy_plan(p);
    }

private:
    std::lock_guard<std::mutex> m_lock;
};

// Plans n on scratch arrays; the planner lock must be held. Measuring
// overwrites the arrays, hence never the caller's.
fftw_plan planLocked(int n, unsigned flags)
{
    double *in = fftw_alloc_real(static_cast<std::size_t>(n));
    fftw_complex *out = fftw_alloc_complex(static_cast<std::size_t>(n / 2 + 1));
    fftw_plan plan = nullptr;
    if (in && out)
        plan = fftw_plan_dft_r2c_1d(n, in, out, flags | kBaseFlags);
    fftw_free(in);
    fftw_free(out);
    return plan;
}

// Replaces all wisdom in memory with saved (exported earlier); the planner
// lock must be held.
void restoreWisdom(const char *saved)
{
    if (!saved)
        return;
    fftw_forget_wisdom();
    fftw_import_wisdom_from_string(saved);
}

// A plan from the wisdom alone: wisdom answers only queries of its own
// patience or less, and a patient entry does not answer a measure query, so
// both are asked.
fftw_plan wisdomPlanLocked(int n)
{
    fftw_plan plan = planLocked(n, FFTW_PATIENT | FFTW_WISDOM_ONLY);
    return plan ? plan : planLocked(n, FFTW_MEASURE | FFTW_WISDOM_ONLY);
}

} // namespace

fftw_plan quickPlan(int n, bool *measured)
{
    PlannerState &s = state();
    bool first;
    {
        std::lock_guard<std::mutex> seen(s.seenMutex);
        first = s.seen.insert(n).second;
    }
    std::unique_lock<std::mutex> lock(s.mutex, std::try_to_lock);
    if (!lock.owns_lock() && !first) {
        lock.lock();
    } else if (!lock.owns_lock()) {
        // Most likely a measurement: it gives up at FFTW's next check of the
        // time limit. The store races with those checks like interrupt()'s.
        ++s.quickWaiting;
        ++s.quickContended;
        fftw_set_timelimit(0.0);
        lock.lock();
        --s.quickWaiting;
        std::lock_guard<std::mutex> turn(s.turnMutex);
        s.quickDone.notify_all();
    }
    PlannerLock::releaseDeferred();
    fftw_plan plan = wisdomPlanLocked(n);
    *measured = plan != nullptr;
    if (!plan)
        plan = planLocked(n, FFTW_ESTIMATE);
    return plan;
}

fftw_plan wisdomPlan(int n)
{
    PlannerLock lock;
    return wisdomPlanLocked(n);
}

fftw_plan measuredPlan(int n, unsigned flags, double seconds, bool *fresh, MeasureEnd *end)
{
    PlannerState &s = state();
    {
        // Quick plans waiting for the planner go first.
        std::unique_lock<std::mutex> turn(s.turnMutex);
        s.quickDone.wait(turn, [&s] { return s.quickWaiting == 0; });
    }
    PlannerLock lock;
    const unsigned contended = s.quickContended;
    *end = MeasureEnd::Done;
    fftw_plan plan = planLocked(n, flags | FFTW_WISDOM_ONLY);
    *fresh = plan == nullptr;
    if (plan)
        return plan;
    // FFTW plans at rising patience and keeps the last level finished in
    // time; only a finished level leaves wisdom that answers its query. A
    // level cut short leaves FFTW's tables in a state that a second try at
    // the same time limit takes for done, and a patient level cut short can
    // drop wisdom of the measured level beneath it: so the wisdom from before
    // a level is kept aside and put back when the level does not finish.
    const auto start = std::chrono::steady_clock::now();
    setTimeLimit(seconds);
    char *before = fftw_export_wisdom_to_string();
    plan = planLocked(n, FFTW_MEASURE);
    fftw_plan check = planLocked(n, FFTW_MEASURE | FFTW_WISDOM_ONLY);
    if (!plan || !check)
        restoreWisdom(before);
    std::free(before);
    const double left = seconds - std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    bool patientCut = false;
    if (plan && check && flags == FFTW_PATIENT) {
        patientCut = true;
        if (left > 0.0 && !measuringMustEnd()) {
            setTimeLimit(left);
            char *measured = fftw_export_wisdom_to_string();
            fftw_plan patient = planLocked(n, FFTW_PATIENT);
            fftw_plan patientCheck = planLocked(n, FFTW_PATIENT | FFTW_WISDOM_ONLY);
            if (patient && patientCheck) {
                fftw_destroy_plan(plan);
                plan = patient;
                patientCut = false;
            } else {
                if (patient)
                    fftw_destroy_plan(patient);
                restoreWisdom(measured);
            }
            if (patientCheck)
                fftw_destroy_plan(patientCheck);
            std::free(measured);
        }
    }
    fftw_set_timelimit(FFTW_NO_TIMELIMIT);
    // A quick plan may also have queued up for the planner just before this
    // measurement took it: then the measuring was cut short by its waiting.
    const bool gaveWay = s.quickContended != contended || s.quickWaiting > 0;
    if (check)
        fftw_destroy_plan(check);
    if (plan && check && !(patientCut && gaveWay))
        return plan;
    if (plan)
        fftw_destroy_plan(plan);
    *end = gaveWay ? MeasureEnd::GaveWay : MeasureEnd::TimedOut;
    return nullptr;
}

void interrupt()
{
    interrupted = true;
    // FFTW's planner cannot be cancelled, but it compares the elapsed time
    // with this limit before each candidate it measures. This store races
    // with those reads by design: it is one aligned double, and whichever
    // value a check sees, the next one sees zero. setTimeLimit() re-checks
    // the flag after its own store, so a measurement starting just now ends
    // as well.
    fftw_set_timelimit(0.0);
}

void clearInterrupt()
{
    interrupted = false;
}

void destroy(fftw_plan plan)
{
    if (!plan)
        return;
    std::unique_lock<std::mutex> lock(state().mutex, std::try_to_lock);
    if (lock.owns_lock()) {
        fftw_destroy_plan(plan);
        PlannerLock::releaseDeferred();
        return;
    }
    std::lock_guard<std::mutex> deferredLock(state().deferredMutex);
    state().deferred.push_back(plan);
}

std::string exportWisdom()
{
    PlannerLock lock;
    char *text = fftw_export_wisdom_to_string();
    if (!text)
        return {};
    std::string result(text);
    std::free(text);
    return result;
}

bool importWisdom(const std::string &text)
{
    PlannerLock lock;
    return fftw_import_wisdom_from_string(text.c_str()) != 0;
}

void forgetWisdom()
{
    PlannerLock lock;
    fftw_forget_wisdom();
}

} // namespace Planner
} // namespace Vexal
