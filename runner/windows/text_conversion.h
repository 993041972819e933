#pragma once

#include <string>
#include <vector>

namespace quillo::runner {

// The longest UTF-16 text converted; longer texts are cut.
inline constexpr std::size_t kMaxConvertedUnits = 32767;

// UTF-16 to UTF-8; empty for a null text and for text that is not valid UTF-16.
std::string utf8FromUtf16(const wchar_t* utf16);

// The process's arguments after the program path, in UTF-8.
std::vector<std::string> commandLineArgumentsUtf8();
// The same for a given command line.
std::vector<std::string> argumentsFromCommandLine(const wchar_t* commandLine);

}  // namespace quillo::runner
