#pragma once

namespace Vexal {

// The widest vector instructions that the loops built in several versions
// may use: what the processor has, or less where the environment variable
// VEXAL_INSTRUCTIONS asks for it ("plain" or "avx2"), so that every version
// can be run, and compared with the others, on one machine. Decided once per
// process; any thread.
enum class VectorLoops { Plain, Avx2, Avx512 };
VectorLoops vectorLoops();
const char *vectorLoopsName(VectorLoops loops);

// The version of a loop that vectorLoops() allows.
template <typename Fn> Fn pickVectorLoop(Fn plain, Fn avx2, Fn avx512)
{
    switch (vectorLoops()) {
    case VectorLoops::Avx512:
        return avx512;
    case VectorLoops::Avx2:
        return avx2;
    case VectorLoops::Plain:
        break;
    }
    return plain;
}

} // namespace Vexal
