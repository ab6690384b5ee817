// Runs the per-block chain, the DC and AC levels and the value checks on a
// fixed set of blocks and prints every result as bits, so that runs of the
// library's loop versions (VEXAL_INSTRUCTIONS) can be compared line by line
// by tst_vexalloops.

#include "vexal.h"
#include "vexaltestsignal.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace {

std::uint64_t bitsOf(double v)
{
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// FNV-1a over the values' bit patterns.
std::uint64_t hashOf(const std::vector<double> &values)
{
    std::uint64_t h = 14695981039346656037ULL;
    for (double v : values) {
        std::uint64_t b = bitsOf(v);
        for (int i = 0; i < 8; ++i, b >>= 8) {
            h ^= b & 0xff;
            h *= 1099511628211ULL;
        }
    }
    return h;
}

void printChain(int n, const VexalTest::Analysis &a)
{
    std::printf("n=%d rc=%d step=%d gain=%016llx enbw=%016llx amp=%016llx peak=%016llx,%016llx "
                "figures=%016llx,%016llx,%016llx,%016llx,%016llx\n",
                n, a.rc, a.failedStep, (unsigned long long)bitsOf(a.window.coherent_gain),
                (unsigned long long)bitsOf(a.window.enbw_bins), (unsigned long long)hashOf(a.amp),
                (unsigned long long)bitsOf(a.peakFreq), (unsigned long long)bitsOf(a.peakPower),
                (unsigned long long)bitsOf(a.snr), (unsigned long long)bitsOf(a.thd),
                (unsigned long long)bitsOf(a.sinad), (unsigned long long)bitsOf(a.sfdr),
                (unsigned long long)bitsOf(a.enob));
}

} // namespace

int main()
{
    std::printf("loops %s\n", vexal_vector_loops());
    // Lengths around the scans' sixteen lanes and their 2 048-bin chunks.
    const int sizes[] = {44, 257, 2500, 4099, 8222, 65539, 262144};
    for (int n : sizes) {
        const auto x = VexalTest::makeSignal(n, 0.25, {{n / 9.37, 1.0, 0.3}, {2 * n / 9.37, 1e-3, 0.0}}, 1e-4,
                                             static_cast<std::uint64_t>(n));
        const VexalTest::Analysis a = VexalTest::analyse(x);
        printChain(n, a);
        double dc = 0, ac = 0;
        const int acdcRc = vexal_acdc_estimation(x.data(), n, &dc, &ac);
        std::printf("n=%d acdc=%d %016llx,%016llx\n", n, acdcRc, (unsigned long long)bitsOf(dc),
                    (unsigned long long)bitsOf(ac));
        if (a.rc != VEXAL_OK)
            continue;

        // Bad values planted in the spectrum, at the start, inside and in the
        // last bins: each version must refuse them alike.
        const double bad[] = {-0.0, -std::numeric_limits<double>::quiet_NaN(), std::nextafter(1e150, 2e150),
                              std::numeric_limits<double>::infinity()};
        const int bins = n / 2 + 1;
        const int places[] = {9, bins / 2 + 3, bins - 2};
        for (double v : bad) {
            for (int at : places) {
                std::vector<double> amp = a.amp;
                amp[static_cast<std::size_t>(at)] = v;
                double f = 0, p = 0, snr = 0, thd = 0, sinad = 0, sfdr = 0, enob = 0;
                const int peakRc = vexal_find_peak_freq_spectrum(amp.data(), bins, a.df, -1.0, a.window, &f, &p);
                const int figRc = vexal_calc_spectrum_params(amp.data(), bins, 6, a.df, a.peakFreq, a.window, &snr,
                                                             &thd, &sinad, &sfdr, &enob);
                std::printf("n=%d bad=%016llx at=%d peak=%d figures=%d\n", n, (unsigned long long)bitsOf(v), at,
                            peakRc, figRc);
            }
        }
    }
    return 0;
}
