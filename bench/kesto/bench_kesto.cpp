// Benchmark of the simulated module API.
//
//   bench_kesto [seconds] [channels]
//
// 1. Real time: one module streams at 2 MS/s (ADC rate 2 MHz over `channels` channels of
//    the built-in world) while a receiver thread reads and converts 100 ms pieces, as
//    the workbench does. Reported: process CPU time over wall time (goal: below 10 % of
//    one core), and the part spent in Kesto_Recv (the simulation itself).
// 2. Unpaced: one thread receives and converts as fast as it can (goal: 50 MS/s or more).

#include "kestoapi.h"
#include "kestosim.h"
#include "nuvikapi.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>
#include <vector>

namespace {

double processCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool check(int err, const char *what)
{
    if (err < 0) {
        std::fprintf(stderr, "%s: %s\n", what, Kesto_GetErrorString(err));
        return false;
    }
    return true;
}

KestoHandle openModule(unsigned channels)
{
    KestoDevRecord rec;
    if (Nuvik_UsbGetDevRecordsList(&rec, 1, 0, nullptr) != 1) {
        std::fprintf(stderr, "no USB module in the world\n");
        return nullptr;
    }
    KestoHandle h = Kesto_Create();
    bool ok = check(Kesto_OpenByDevRecord(h, &rec), "open");
    for (unsigned i = 0; ok && i < channels; ++i)
        ok = check(Kesto_SetLChannel(h, i, i, KESTO_CH_MODE_COMM, 0, 1), "channel");
    double adc = 2e6;
    ok = ok && check(Kesto_SetLChannelCount(h, channels), "channel count") &&
         check(Kesto_SetAdcFreq(h, &adc, nullptr), "ADC rate") && check(Kesto_Configure(h, 0), "configure") &&
         check(Kesto_StreamsEnable(h, KESTO_STREAM_ADC), "enable");
    if (!ok) {
        Kesto_Free(h);
        return nullptr;
    }
    return h;
}

// Receives and converts `words` words per call for `seconds` (0: until `total` words).
struct RunResult
{
    double wall = 0, processCpu = 0, recvCpu = 0, convertCpu = 0;
    unsigned long long words = 0;
};

bool run(KestoHandle h, unsigned piece, double seconds, unsigned long long total, RunResult *r)
{
    std::vector<uint32_t> words(piece);
    std::vector<double> volts(piece);
    std::vector<uint32_t> pending;
    if (!check(Kesto_StreamsStart(h), "start"))
        return false;
    const double wall0 = wallSeconds(), cpu0 = processCpuSeconds();
    while (seconds > 0 ? wallSeconds() - wall0 < seconds : r->words < total) {
        double t0 = threadCpuSeconds();
        int got = Kesto_Recv(h, words.data(), piece, 1000);
        double t1 = threadCpuSeconds();
        if (!check(got, "receive"))
            return false;
        unsigned n = unsigned(got);
        if (!check(Kesto_ProcessAdcData(h, words.data(), volts.data(), &n, KESTO_PROC_VOLTS), "convert"))
            return false;
        r->recvCpu += t1 - t0;
        r->convertCpu += threadCpuSeconds() - t1;
        r->words += unsigned(got);
    }
    r->wall = wallSeconds() - wall0;
    r->processCpu = processCpuSeconds() - cpu0;
    Kesto_StreamsStop(h);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    const unsigned channels = argc > 2 ? unsigned(std::atoi(argv[2])) : 4;
    if (seconds <= 0 || channels == 0 || channels > 32) {
        std::fprintf(stderr, "usage: bench_kesto [seconds > 0] [channels 1..32]\n");
        return 2;
    }
    KestoSim_LoadWorld(KestoSim_DefaultWorldText());

    KestoSim_SetSpeed(1);
    KestoHandle h = openModule(channels);
    if (!h)
        return 1;
    // 100 ms of data per call, whole frames.
    const unsigned piece = 200000 - 200000 % channels;
    RunResult rt;
    if (!run(h, piece, seconds, 0, &rt))
        return 1;
    std::printf("real time, 2 MS/s over %u channels, %.1f s: %.2f MS/s received\n", channels, rt.wall,
                rt.words / rt.wall / 1e6);
    std::printf("  process CPU %.2f %% of one core (goal < 10 %%): simulation %.2f %%, conversion %.2f %%\n",
                100.0 * rt.processCpu / rt.wall, 100.0 * rt.recvCpu / rt.wall,
                100.0 * rt.convertCpu / rt.wall);

    KestoSim_SetSpeed(0);
    const unsigned long long total = 400000000ull;
    const unsigned block = 1u << 16;
    RunResult up;
    if (!run(h, block - block % channels, 0, total, &up))
        return 1;
    std::printf("unpaced, one thread, %llu words in %.2f s: %.1f MS/s received and converted (goal >= 50)\n",
                up.words, up.wall, up.words / up.wall / 1e6);
    std::printf("  per sample: receive %.1f ns, convert %.1f ns (%.1f MS/s on the thread's own CPU time;\n"
                "  the wall-clock rate is lower when other processes share the core)\n",
                1e9 * up.recvCpu / up.words, 1e9 * up.convertCpu / up.words,
                up.words / (up.recvCpu + up.convertCpu) / 1e6);
    Kesto_Free(h);
    return 0;
}
