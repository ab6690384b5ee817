#pragma once
// Machine-readable output of the tool: one record per line on standard output,
// "stage:event[:key=value]...", written out at once so that a reader sees progress live.

#include <string>

namespace penda {

void printStart(const std::string &stage);
void printProgress(unsigned long long done, unsigned long long full);
// err_str is the text given (cleaned of ':' and control characters) or the tool's own text.
void printError(const std::string &stage, int code, const std::string &type = std::string(),
                const std::string &text = std::string());

} // namespace penda
