#pragma once
// Configuration registers of a module: staged by the Kesto_Set* calls, checked as a
// whole and made active by Kesto_Configure. Guarded by the owning module's lock.

#include "kestoapi.h"
#include "ratecalc.h"

#include <array>

namespace kestosim {

struct LChannel
{
    unsigned phys = 0;
    unsigned mode = KESTO_CH_MODE_COMM;
    unsigned range = 0;
    unsigned avg = 1; // 1..128
};

struct ModuleConfig
{
    unsigned mode = KESTO_MODE_FPGA;
    std::array<LChannel, KESTO_LCH_MAX> lch{};
    unsigned lchCount = 1;
    unsigned syncMode = KESTO_SYNC_INTERNAL;
    unsigned syncStartMode = KESTO_SYNC_INTERNAL;
    unsigned refFreq = KESTO_REF_FREQ_2000KHZ;
    double extRefFreq = 0.0;
    AdcTiming timing; // ADC divider and frame length in reference ticks
    unsigned pullups = 0;
    unsigned outDiv = 2; // output rate = reference / outDiv

    // Reference the dividers count: the external clock when sync frequency mode is not internal.
    double ref() const { return syncMode == KESTO_SYNC_INTERNAL ? double(refFreq) : extRefFreq; }
    unsigned maxAvg() const
    {
        unsigned m = 1;
        for (unsigned i = 0; i < lchCount; ++i)
            m = lch[i].avg > m ? lch[i].avg : m;
        return m;
    }
};

} // namespace kestosim
