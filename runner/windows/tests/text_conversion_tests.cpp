/*
 * Checks the conversion of UTF-16 text and command lines to UTF-8 against tables of input and
 * expected bytes. Every row goes through the function under test, and a mismatch is recorded while
 * the loop goes on to the next row. The last case compares the process's own arguments with those
 * the harness received, so its input depends on how the program was started.
 */
#include "runner/windows/tests/test_harness.h"
#include "runner/windows/text_conversion.h"

#include <string>
#include <vector>

using quillo::runner::argumentsFromCommandLine;
using quillo::runner::commandLineArgumentsUtf8;
using quillo::runner::kMaxConvertedUnits;
using quillo::runner::utf8FromUtf16;

namespace {

// Lone surrogates cannot be written as literals; spell them out.
const wchar_t kLoneHigh[] = {L'a', 0xD83D, L'z', 0};
const wchar_t kLoneLow[] = {0xDE00, 0};
const wchar_t kSwappedPair[] = {0xDE00, 0xD83D, 0};

}  // namespace

QUILLO_TEST(text, utf8FromUtf16Table)
{
    struct Case {
        const char* label;
        const wchar_t* input;
        std::string expected;
    };
    // Null returns before the length is measured; an empty text gets a needed size of 0 and ends
    // there. In the surrogate rows at the end WC_ERR_INVALID_CHARS makes the whole conversion
    // fail, so even the valid 'a' and 'z' around the lone half are lost.
    const Case cases[] = {
        {"null", nullptr, ""},
        {"empty", L"", ""},
        {"ASCII", L"quillo 0.2.13", "quillo 0.2.13"},
        {"Latin with accents", L"caf\u00E9", "caf\xC3\xA9"},
        {"CJK", L"\u4F60\u597D\u4E16\u754C", "\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xB8\x96\xE7\x95\x8C"},
        {"astral character (surrogate pair)", L"\U0001F600!", "\xF0\x9F\x98\x80!"},
        {"unpaired high surrogate", kLoneHigh, ""},
        {"unpaired low surrogate", kLoneLow, ""},
        {"pair in the wrong order", kSwappedPair, ""},
    };
    for (const Case& c : cases) {
        // The recorded failure names the same source line for every row, so the label tells which
        // row it was.
        if (!EXPECT_EQ(utf8FromUtf16(c.input), c.expected))
            std::printf("    case: %s\n", c.label);
    }
}

QUILLO_TEST(text, utf8FromUtf16CutsAt32767Units)
{
    struct Case {
        const char* label;
        std::wstring input;
        std::string expected;
    };
    // One character but two units, as wchar_t has 16 bits on Windows. After 32765 letters the pair
    // just fits the limit of 32767; after 32766 its second half falls outside.
    const std::wstring smile = L"\U0001F600";
    const Case cases[] = {
        {"exactly the limit", std::wstring(kMaxConvertedUnits, L'a'), std::string(kMaxConvertedUnits, 'a')},
        {"longer ASCII text", std::wstring(40000, L'a'), std::string(kMaxConvertedUnits, 'a')},
        {"longer CJK text", std::wstring(33000, L'\u4E2D'),
         [] {
             std::string out;
             // The limit counts UTF-16 units, not bytes: 32767 characters of three bytes each give
             // 98301 bytes.
             for (std::size_t i = 0; i < kMaxConvertedUnits; ++i)
                 out += "\xE4\xB8\xAD";
             return out;
         }()},
        {"pair ending at the limit", std::wstring(kMaxConvertedUnits - 2, L'a') + smile,
         std::string(kMaxConvertedUnits - 2, 'a') + "\xF0\x9F\x98\x80"},
        // Cutting between the halves would leave an unpaired surrogate and
        // lose the whole text; the cut moves before the pair.
        {"pair across the limit", std::wstring(kMaxConvertedUnits - 1, L'a') + smile + L"tail",
         std::string(kMaxConvertedUnits - 1, 'a')},
    };
    for (const Case& c : cases) {
        if (!EXPECT_EQ(utf8FromUtf16(c.input.c_str()), c.expected))
            std::printf("    case: %s\n", c.label);
    }
}

QUILLO_TEST(text, argumentsFromCommandLineTable)
{
    struct Case {
        const char* label;
        std::wstring commandLine;
        std::vector<std::string> expected;
    };
    // For an empty string CommandLineToArgvW returns the running program's path as its one entry,
    // and that entry is skipped like any program path.
    const Case cases[] = {
        {"program path and two arguments, the second quoted with a blank",
         L"\"C:\\Program Files\\quillo\\quillo.exe\" --verbose \"two words\"",
         {"--verbose", "two words"}},
        {"program path only", L"C:\\quillo\\quillo.exe", {}},
        {"program path quoted, no arguments", L"\"C:\\Program Files\\quillo\\quillo.exe\"", {}},
        {"empty command line", L"", {}},
        {"blanks and an escaped quote inside quotes",
         L"quillo.exe \"  a  b \" \"say \\\"hi\\\"\"",
         {"  a  b ", "say \"hi\""}},
        {"CJK and astral arguments",
         L"quillo.exe \u4F60\u597D \U0001F600",
         {"\xE4\xBD\xA0\xE5\xA5\xBD", "\xF0\x9F\x98\x80"}},
        {"an unconvertible argument arrives empty in its place",
         std::wstring(L"quillo.exe one ") + kLoneHigh + L" three",
         {"one", "", "three"}},
    };
    for (const Case& c : cases) {
        if (!EXPECT_EQ(argumentsFromCommandLine(c.commandLine.c_str()), c.expected))
            std::printf("    case: %s\n", c.label);
    }
}

QUILLO_TEST(text, processArgumentsAreTheOnesAfterTheProgramPath)
{
    // Built with utf8FromUtf16 itself, so this checks which arguments come through and in what
    // order, not the conversion.
    std::vector<std::string> expected;
    for (const std::wstring& argument : quillo::testing::runOptions().arguments)
        expected.push_back(utf8FromUtf16(argument.c_str()));
    EXPECT_EQ(commandLineArgumentsUtf8(), expected);
}
