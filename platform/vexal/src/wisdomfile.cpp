/*
 * Wraps FFTW's wisdom text in a header and takes it out again only if the header fits this
 * library, FFTW, processor and text. compose() and parse() share the magic line, cpuTag(), crc32()
 * and hex8(), so both sides build each expected value the same way. parse() reads the lines in the
 * order compose() writes them, each nextLine() moving one shared position on until it stands at
 * the wisdom text.
 */
#include "wisdomfile.h"

#include <fftw3.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace Vexal {
namespace WisdomFile {
namespace {

constexpr char kMagicLine[] = "vexal-fftw-wisdom 1";

std::uint32_t crc32(const std::string &data)
{
    static const auto table = [] {
        struct Table
        {
            std::uint32_t v[256];
        } t;
        // Each entry is the effect of one byte's eight bit steps, lowest bit first: 128 shifts
        // down to 1 in seven steps, and the eighth gives 0xEDB88320.
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t.v[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : data)
        c = table.v[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Zero-padded to a fixed width, since parse() compares the checksum as text: 0x1a becomes
// "0000001a".
std::string hex8(std::uint32_t v)
{
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", v);
    return buf;
}

// Takes the next line (without its newline) from contents at *pos.
bool nextLine(const std::string &contents, std::size_t *pos, std::string *line)
{
    const std::size_t end = contents.find('\n', *pos);
    // A last line without a newline counts as missing, so a header cut off in mid-line is refused.
    if (end == std::string::npos)
        return false;
    line->assign(contents, *pos, end - *pos);
    *pos = end + 1;
    return true;
}

} // namespace

std::string cpuTag()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    std::string tag = "x86";
    if (__builtin_cpu_supports("sse2"))
        tag += " sse2";
    if (__builtin_cpu_supports("avx"))
        tag += " avx";
    if (__builtin_cpu_supports("avx2"))
        tag += " avx2";
    if (__builtin_cpu_supports("fma"))
        tag += " fma";
    if (__builtin_cpu_supports("avx512f"))
        tag += " avx512f";
    // parse() compares the whole tag, so renaming, reordering or adding a unit makes it refuse
    // files written earlier.
    return tag;
#elif defined(__aarch64__)
    return "aarch64";
#else
    return "generic";
#endif
}

std::string compose(const std::string &wisdom)
{
    std::string s;
    s += kMagicLine;
    s += "\nfftw ";
    s += fftw_version;
    s += "\ncpu " + cpuTag();
    s += "\nlength " + std::to_string(wisdom.size());
    s += "\ncrc32 " + hex8(crc32(wisdom));
    s += "\n\n";
    s += wisdom;
    return s;
}

// On failure *wisdom is left alone and *why is set; on success *why is left alone.
bool parse(const std::string &contents, std::string *wisdom, std::string *why)
{
    if (contents.size() > kMaxBytes) {
        *why = "file too large";
        return false;
    }
    std::size_t pos = 0;
    std::string line;
    if (!nextLine(contents, &pos, &line) || line != kMagicLine) {
        *why = "not a wisdom file of this library or of another format version";
        return false;
    }
    if (!nextLine(contents, &pos, &line) || line != std::string("fftw ") + fftw_version) {
        *why = "made by another FFTW version";
        return false;
    }
    if (!nextLine(contents, &pos, &line) || line != "cpu " + cpuTag()) {
        *why = "made on another processor";
        return false;
    }
    if (!nextLine(contents, &pos, &line) || line.compare(0, 7, "length ") != 0) {
        *why = "header damaged";
        return false;
    }
    const std::string lengthText = line.substr(7);
    if (!nextLine(contents, &pos, &line) || line.compare(0, 6, "crc32 ") != 0) {
        *why = "header damaged";
        return false;
    }
    const std::string crcText = line.substr(6);
    if (!nextLine(contents, &pos, &line) || !line.empty()) {
        *why = "header damaged";
        return false;
    }
    const std::size_t length = contents.size() - pos;
    // Compared as text, so no number is parsed that could overflow, and a spelling such as "012"
    // for 12 is refused.
    if (lengthText != std::to_string(length)) {
        *why = "truncated or extended";
        return false;
    }
    std::string text = contents.substr(pos);
    if (crcText != hex8(crc32(text))) {
        *why = "checksum mismatch";
        return false;
    }
    // FFTW's parser reads up to a terminating zero; one inside would hide the rest.
    if (std::memchr(text.data(), '\0', text.size())) {
        *why = "wisdom text damaged";
        return false;
    }
    *wisdom = std::move(text);
    return true;
}

} // namespace WisdomFile
} // namespace Vexal
