#include "acquisition/streammemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace TavrixStudio {

void keepStreamMemory()
{
#if defined(__GLIBC__)
    // Fixed thresholds also turn off glibc's own adjusting of them. A thread's
    // heap holds at most 64 MiB; larger buffers are mapped whatever is set.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

} // namespace TavrixStudio
