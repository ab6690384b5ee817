#pragma once

#include <string>

namespace Vexal {

// The wisdom file: a short text header that says what made the wisdom and
// guards it, then FFTW's wisdom text unchanged:
//   vexal-fftw-wisdom 1
//   fftw <FFTW version string>
//   cpu <processor family and the vector units FFTW may use>
//   length <bytes of wisdom text>
//   crc32 <8 hex digits over the wisdom text>
//   <empty line>
//   <wisdom text>
// Wisdom of another FFTW version or processor could name codelets this one
// lacks or tuned for other caches, and a damaged text could stop FFTW's
// parser halfway; a file is passed to FFTW only when every line matches.
namespace WisdomFile {

// Largest file accepted; real wisdom for a few sizes is a few kilobytes.
constexpr std::size_t kMaxBytes = 4u << 20;

std::string compose(const std::string &wisdom);

// The wisdom text of a file's contents, or false with the reason in *why.
bool parse(const std::string &contents, std::string *wisdom, std::string *why);

// The cpu line's value for this machine.
std::string cpuTag();

} // namespace WisdomFile
} // namespace Vexal
