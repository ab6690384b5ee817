#include "planner.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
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
};

std::atomic_bool interrupted{false};

// Sets FFTW's time limit, or none at all while interrupted. Called under the
// planner lock; see interrupt() for the one store outside it.
void setTimeLimit(double seconds)
{
    fftw_set_timelimit(seconds);
    if (interrupted)
        fftw_set_timelimit(0.0);
}

PlannerState &state()
{
    // Never destroyed: plans may be released from threads ending after exit() began.
    static PlannerState *s = new PlannerState;
    return *s;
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
    PlannerLock lock;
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

fftw_plan measuredPlan(int n, unsigned flags, double seconds, bool *fresh, bool *timedOut)
{
    PlannerLock lock;
    *timedOut = false;
    fftw_plan plan = planLocked(n, flags | FFTW_WISDOM_ONLY);
    *fresh = plan == nullptr;
    if (plan)
        return plan;
    // FFTW plans at rising patience and keeps the last level finished in
    // time; only a finished level leaves wisdom that answers its query. A
    // patient level cut short can also drop wisdom of the measured level
    // beneath it, so that level's wisdom is kept aside and put back then.
    const auto start = std::chrono::steady_clock::now();
    setTimeLimit(seconds);
    plan = planLocked(n, FFTW_MEASURE);
    fftw_plan check = planLocked(n, FFTW_MEASURE | FFTW_WISDOM_ONLY);
    const double left = seconds - std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (plan && check && flags == FFTW_PATIENT && left > 0.0) {
        setTimeLimit(left);
        char *measured = fftw_export_wisdom_to_string();
        fftw_plan patient = planLocked(n, FFTW_PATIENT);
        fftw_plan patientCheck = planLocked(n, FFTW_PATIENT | FFTW_WISDOM_ONLY);
        if (patient && patientCheck) {
            fftw_destroy_plan(plan);
            plan = patient;
        } else {
            if (patient)
                fftw_destroy_plan(patient);
            if (measured) {
                fftw_forget_wisdom();
                fftw_import_wisdom_from_string(measured);
            }
        }
        if (patientCheck)
            fftw_destroy_plan(patientCheck);
        std::free(measured);
    }
    fftw_set_timelimit(FFTW_NO_TIMELIMIT);
    if (check)
        fftw_destroy_plan(check);
    if (plan && check)
        return plan;
    if (plan)
        fftw_destroy_plan(plan);
    *timedOut = true;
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
