#pragma once

#include <fftw3.h>

#include <string>

namespace Vexal {

// Every use of FFTW's planner goes through here: FFTW's planner, its wisdom
// and plan destruction are not thread-safe, so each function below takes the
// one planner lock. All plans are real-to-complex, out of place, preserve
// their input and are made on FFTW-aligned arrays.
namespace Planner {

// A plan for n from the wisdom in memory, or else a quick FFTW_ESTIMATE plan.
// *measured tells which. Null when FFTW cannot plan n or memory runs out.
fftw_plan quickPlan(int n, bool *measured);

// A plan for n from the wisdom in memory only; null when the wisdom does not cover n.
fftw_plan wisdomPlan(int n);

// A measured plan (flags FFTW_MEASURE or FFTW_PATIENT) with at most about
// seconds of measuring. *fresh is false when the wisdom already held it.
// FFTW keeps its quick plan when the time runs out before measuring is done;
// then the result is null and *timedOut true.
fftw_plan measuredPlan(int n, unsigned flags, double seconds, bool *fresh, bool *timedOut);

// Makes a measuredPlan() in progress, or the next one, give up at its next
// check of the time limit (within one candidate measurement); it then
// reports a time-out. clearInterrupt() lets later measurements run again.
void interrupt();
void clearInterrupt();

// Releases a plan now if the planner is free, else hands it to the next
// holder of the planner lock, so that dropping a plan never waits for a
// measurement in progress.
void destroy(fftw_plan plan);

std::string exportWisdom();
bool importWisdom(const std::string &text);
void forgetWisdom();

} // namespace Planner
} // namespace Vexal
