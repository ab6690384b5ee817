/*
 * Asks the processor once which vector instructions it has, lets the environment lower that
 * answer, and gives every later caller the same value.
 */
#include "vectorloops.h"

#include <cstdlib>
#include <cstring>

namespace Vexal {
namespace {

VectorLoops detect()
{
    __builtin_cpu_init();
    VectorLoops loops = __builtin_cpu_supports("avx512f") ? VectorLoops::Avx512
                        : __builtin_cpu_supports("avx2") ? VectorLoops::Avx2
                                                          : VectorLoops::Plain;
    // Only ever lowered: a version the processor cannot run is never picked.
    if (const char *asked = std::getenv("VEXAL_INSTRUCTIONS")) {
        // Other text, "avx512" included, changes nothing, and neither does "avx2" on a processor
        // without AVX-512F.
        if (std::strcmp(asked, "plain") == 0)
            loops = VectorLoops::Plain;
        else if (std::strcmp(asked, "avx2") == 0 && loops == VectorLoops::Avx512)
            loops = VectorLoops::Avx2;
    }
    return loops;
}

} // namespace

VectorLoops vectorLoops()
{
    // Concurrent first callers wait for a single detect(); changing the environment afterwards has
    // no effect.
    static const VectorLoops loops = detect();
    return loops;
}

const char *vectorLoopsName(VectorLoops loops)
{
    switch (loops) {
    case VectorLoops::Avx512:
        return "avx512";
    case VectorLoops::Avx2:
        return "avx2";
    case VectorLoops::Plain:
        break;
    }
    return "plain";
}

} // namespace Vexal
