/*
 * Collects test cases and helper programs and runs them from wmain. Static registration objects
 * fill the two lists before wmain starts; wmain then either hands the process to one helper or
 * reads the options and runs the selected cases in list order. A case passes or fails by
 * failuresInCase, which recordFailure raises and wmain clears before each body. The pump functions
 * let a test wait while its windows go on handling messages.
 */
#include "runner/windows/tests/test_harness.h"

#include <chrono>
#include <cstdio>
#include <cwchar>
#include <exception>
#include <set>

namespace quillo::testing {
namespace {

struct TestCase {
    std::string group;
    std::string name;
    TestBody body;
};

// The list is a local static, built on the first call, so a registration in another source file
// can add to it whatever order the files' statics are initialised in. helpers() relies on the
// same.
std::vector<TestCase>& testCases()
{
    static std::vector<TestCase> cases;
    return cases;
}

// The writable side of runOptions(): wmain fills it before the first test body runs, and other
// code gets a const reference.
RunOptions& mutableOptions()
{
    static RunOptions options;
    return options;
}

std::vector<std::pair<std::string, HelperMain>>& helpers()
{
    static std::vector<std::pair<std::string, HelperMain>> list;
    return list;
}

int failuresInCase = 0;

// Groups that only make sense when the run says what the registry holds.
bool needsOption(const std::string& group, std::string* missing)
{
    if (group == "dpi" && !runOptions().dpi) {
        *missing = "--dpi";
        return true;
    }
    if (group == "theme" && runOptions().theme.empty()) {
        *missing = "--theme";
        return true;
    }
    return false;
}

// Empty names are dropped: "dpi,,theme" gives dpi and theme. An empty list gives an empty set,
// which wmain takes as no filter.
std::set<std::string> splitGroups(const std::string& list)
{
    std::set<std::string> groups;
    std::size_t start = 0;
    // After a trailing comma start equals the size, where substr is still valid and gives an empty
    // string: "a," ends with start 2 and size 2.
    while (start <= list.size()) {
        const std::size_t comma = list.find(',', start);
        const std::string group = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!group.empty())
            groups.insert(group);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return groups;
}

}  // namespace

TestRegistration::TestRegistration(const char* group, const char* name, TestBody body)
{
    testCases().push_back({group, name, body});
}

HelperRegistration::HelperRegistration(const char* name, HelperMain helper)
{
    helpers().emplace_back(name, helper);
}

// Wine's ntdll exports wine_get_version and the one of Windows does not. The module is loaded in
// every process, so asking for its handle is enough.
bool runningUnderWine()
{
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

const RunOptions& runOptions()
{
    return mutableOptions();
}

// Does not stop the test body; a case can record several failures. The flush keeps the line
// visible if the process dies right after.
void recordFailure(const char* file, int line, const std::string& message)
{
    ++failuresInCase;
    std::printf("  %s:%d: %s\n", file, line, message.c_str());
    std::fflush(stdout);
}

std::string narrow(std::wstring_view text)
{
    // WideCharToMultiByte reports an error for a length of 0, so empty text is answered here.
    if (text.empty())
        return {};
    // The first call just measures. The length is passed explicitly, so no terminator is counted:
    // one é is 1 unit in and 2 bytes out.
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::string escaped(std::string_view text)
{
    // Counts input bytes, not output characters: a text of 130 bytes shows its first 120, then
    // "... (130 bytes)".
    constexpr std::size_t kShown = 120;
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < kShown; ++i) {
        // Without the unsigned type a byte such as E4 could be negative and print as FFFFFFE4
        // instead of E4.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
            out += static_cast<char>(c);
        } else {
            char code[8];
            std::snprintf(code, sizeof(code), "\\x%02X", c);
            out += code;
        }
    }
    if (text.size() > kShown)
        out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

// The queue is emptied and the condition tried before the deadline is looked at, so even a timeout
// of 0 gives the condition one chance.
bool pumpUntil(const std::function<bool()>& condition, DWORD timeoutMs)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        MSG message;
        // This removes WM_QUIT like any other message, so a test that wants it must fetch it
        // before pumping again.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (condition())
            return true;
        if (GetTickCount64() >= deadline)
            return false;
        // Wakes for new messages, or after 10 ms at the latest so that a condition that changes
        // without a message is noticed too.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

void pumpFor(DWORD milliseconds)
{
    pumpUntil([]() { return false; }, milliseconds);
}

}  // namespace quillo::testing

using namespace quillo::testing;

// Returns 0 when the selected tests pass, 1 on a failure or when nothing ran, 2 for an unknown
// helper; a helper that is found sets the exit code itself.
int wmain(int argc, wchar_t** argv)
{
    // Helper mode counts just as the first argument. The helper gets what follows it:
    // "--helper=launch-host plain x" passes plain and x.
    if (argc > 1 && std::wcsncmp(argv[1], L"--helper=", 9) == 0) {
        const std::string name = narrow(argv[1] + 9);
        for (const auto& [helperName, helper] : helpers()) {
            if (helperName == name)
                return helper(std::vector<std::wstring>(argv + 2, argv + argc));
        }
        std::printf("unknown helper %s\n", name.c_str());
        return 2;
    }

    RunOptions& options = mutableOptions();
    std::set<std::string> groups;
    for (int i = 1; i < argc; ++i) {
        const std::wstring argument = argv[i];
        // Kept whether or not it is recognised below, so tests can read arguments the harness does
        // not know.
        options.arguments.push_back(argument);
        if (argument.rfind(L"--dpi=", 0) == 0)
            options.dpi = static_cast<unsigned>(std::wcstoul(argument.c_str() + 6, nullptr, 10));
        else if (argument.rfind(L"--theme=", 0) == 0)
            options.theme = narrow(argument.substr(8));
        else if (argument.rfind(L"--groups=", 0) == 0)
            groups = splitGroups(narrow(argument.substr(9)));
    }

    int passed = 0;
    std::vector<std::string> failed;
    std::set<std::string> skipped;
    for (const TestCase& test : testCases()) {
        if (!groups.empty() && !groups.count(test.group))
            continue;
        const std::string fullName = test.group + "." + test.name;
        std::string missing;
        if (needsOption(test.group, &missing)) {
            // A group asked for by name fails when its option is missing, so the request cannot go
            // unnoticed. In an unfiltered run it is skipped, with one line per group because
            // insert succeeds just the first time.
            if (!groups.empty()) {
                std::printf("[  FAILED  ] %s: needs %s\n", fullName.c_str(), missing.c_str());
                failed.push_back(fullName);
            } else if (skipped.insert(test.group).second) {
                std::printf("[ SKIPPED  ] %s.* (needs %s)\n", test.group.c_str(), missing.c_str());
            }
            continue;
        }
        std::printf("[ RUN      ] %s\n", fullName.c_str());
        std::fflush(stdout);
        failuresInCase = 0;
        const auto start = std::chrono::steady_clock::now();
        try {
            // An AssertionAbort ends the body but is not counted here, so its thrower must have
            // called recordFailure for the case to fail.
            test.body();
        } catch (const AssertionAbort&) {
        } catch (const std::exception& error) {
            recordFailure(__FILE__, __LINE__, std::string("exception: ") + error.what());
        } catch (...) {
            recordFailure(__FILE__, __LINE__, "unknown exception");
        }
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        if (failuresInCase == 0) {
            ++passed;
            std::printf("[       OK ] %s (%lld ms)\n", fullName.c_str(), static_cast<long long>(ms));
        } else {
            failed.push_back(fullName);
            std::printf("[  FAILED  ] %s (%lld ms)\n", fullName.c_str(), static_cast<long long>(ms));
        }
        std::fflush(stdout);
    }

    std::printf("[==========] %d passed, %zu failed\n", passed, failed.size());
    for (const std::string& name : failed)
        std::printf("[  FAILED  ] %s\n", name.c_str());
    // A mistyped group name or a run where everything was skipped ends here, and must not look
    // like success.
    if (passed == 0 && failed.empty()) {
        std::printf("no test selected\n");
        return 1;
    }
    return failed.empty() ? 0 : 1;
}
