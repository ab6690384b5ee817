/*
 * Builds each record as one string and passes it to emit, the single place that writes to standard
 * output.
 */
#include "records.h"

#include "errorcodes.h"

#include <cstdio>

namespace penda {

namespace {

// A field must not end the record or split it.
std::string field(const std::string &s)
{
    std::string out = s;
    for (char &c : out) {
        // Without the cast, bytes of UTF-8 text would be negative where char is signed, and be
        // blanked too.
        if (c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    }
    return out;
}

void emit(const std::string &line)
{
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    // Output to a pipe is buffered, and a death by signal would lose it.
    std::fflush(stdout);
}

} // namespace

void printStart(const std::string &stage)
{
    emit(stage + ":start");
}

void printProgress(unsigned long long done, unsigned long long full)
{
    emit("write_firmware:progress:cpl_size=" + std::to_string(done) + ":full_size=" + std::to_string(full));
}

void printError(const std::string &stage, int code, const std::string &type, const std::string &text)
{
    emit(stage + ":error:err_code=" + std::to_string(code) +
         ":err_str=" + field(text.empty() ? errorText(code) : text) +
         ":err_type=" + (type.empty() ? errorType(code) : type));
}

} // namespace penda
