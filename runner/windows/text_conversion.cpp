#include "runner/windows/text_conversion.h"

#include <windows.h>

#include <shellapi.h>

#include <cwchar>

namespace quillo::runner {

std::string utf8FromUtf16(const wchar_t* utf16)
{
    if (!utf16)
        return {};
    std::size_t length = wcsnlen(utf16, kMaxConvertedUnits);
    // A cut between the halves of a surrogate pair would make the whole text
    // invalid; cut before the pair instead.
    if (length == kMaxConvertedUnits && utf16[length] != L'\0' && IS_HIGH_SURROGATE(utf16[length - 1]))
        --length;
    const int units = static_cast<int>(length);
    const int needed = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16, units, nullptr, 0, nullptr, nullptr);
    if (needed <= 0)
        return {};
    std::string utf8(static_cast<std::size_t>(needed), '\0');
    const int converted =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16, units, utf8.data(), needed, nullptr, nullptr);
    if (converted == 0)
        return {};
    return utf8;
}

std::vector<std::string> argumentsFromCommandLine(const wchar_t* commandLine)
{
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(commandLine, &count);
    if (!argv)
        return arguments;
    // The first is the program path.
    for (int i = 1; i < count; ++i)
        arguments.push_back(utf8FromUtf16(argv[i]));
    LocalFree(argv);
    return arguments;
}

std::vector<std::string> commandLineArgumentsUtf8()
{
    return argumentsFromCommandLine(GetCommandLineW());
}

}  // namespace quillo::runner
