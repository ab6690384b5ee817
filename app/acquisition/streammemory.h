#pragma once

namespace TavrixStudio {

// Sets the process's allocator up for streaming: memory freed by the
// acquisition (chunks of 100 ms, blocks, spectra) stays with the process for
// the next delivery instead of going back to the system and being faulted in
// page by page again, and buffers up to 32 MiB come from the heap rather than
// from fresh mappings. Peak memory is unchanged; the resident size stays near
// it after a heavy run. Call once from main(), before any thread starts.
void keepStreamMemory();

} // namespace TavrixStudio
