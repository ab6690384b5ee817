#pragma once

#include <fftw3.h>

#include <string>

namespace Vexal {

// Every use of FFTW's planner goes through here: FFTW's planner, its wisdom
// and plan destruction are not thread-safe, so each function below takes the
// one planner lock. All plans are real-to-complex, out of place, preserve
// their input and are made on FFTW-aligned arrays. Any thread may call any
// function; measuredPlan() is meant for the one background measuring thread.
namespace Planner {

// A plan for n from the wisdom in memory, or else a quick FFTW_ESTIMATE plan.
// *measured tells which. Null when FFTW cannot plan n or memory runs out.
// The first call for a size never waits for a measurement in progress
// beyond FFTW's next check of its time limit: the measurement gives way (see
// measuredPlan()). Later calls for the same size (after the plan cache let
// it go) wait for the planner, so that giving way cannot starve measuring.
fftw_plan quickPlan(int n, bool *measured);

// A plan for n from the wisdom in memory only; null when the wisdom does not cover n.
fftw_plan wisdomPlan(int n);

enum class MeasureEnd {
    Done,     // a plan, or null when FFTW cannot plan n
    TimedOut, // the time limit or interrupt() ended the measuring
    GaveWay   // a quickPlan() needed the planner; measure n again later
};

// A measured plan (flags FFTW_MEASURE or FFTW_PATIENT) with at most about
// seconds of measuring. *fresh is false when the wisdom already held it.
// FFTW keeps its quick plan when the time runs out before measuring is done;
// then the result is null and *end tells why. A patient plan is all or
// nothing: when it gives way, the measured level it had is not handed out.
fftw_plan measuredPlan(int n, unsigned flags, double seconds, bool *fresh, MeasureEnd *end);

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
