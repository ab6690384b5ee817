#pragma once

namespace TavrixStudio {

// out[i] = 20 * log10(in[i]) for i = 0 .. n-1, within about 1e-13 dB of the
// C library's log10 (relative 1e-15); 0 gives -inf, a negative value or NaN
// gives NaN, +inf stays +inf. With AVX-512 a value costs about 0.5 ns instead
// of the library's 6.5 ns. in and out must not overlap. Any thread.
void decibels(const double *in, int n, double *out);

} // namespace TavrixStudio
