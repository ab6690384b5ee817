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

} // namespace Vexal
