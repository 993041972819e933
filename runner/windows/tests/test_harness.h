#pragma once

// A small self-contained test runner for the Windows build: cases register
// themselves by group and name, EXPECT_* records a failure and goes on,
// ASSERT_* records it and ends the case.

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

inline bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

namespace quillo::testing {

using TestBody = void (*)();

struct TestRegistration {
    TestRegistration(const char* group, const char* name, TestBody body);
};

// What the command line set for this run.
struct RunOptions {
    std::optional<unsigned> dpi;          // --dpi=N: the DPI the Wine prefix was set to
    std::string theme;                    // --theme=dark|light|missing: the apps theme value in the registry
    std::vector<std::wstring> arguments;  // everything after the program path, as received
};
const RunOptions& runOptions();

// A second way to start the test program: "--helper=<name> args..." runs the
// named function instead of the tests and exits with its result.
using HelperMain = int (*)(const std::vector<std::wstring>& arguments);
struct HelperRegistration {
    HelperRegistration(const char* name, HelperMain helper);
};

// True when the program runs under Wine rather than Windows.
bool runningUnderWine();

// Ends the running case after an ASSERT_* failure.
struct AssertionAbort {};

void recordFailure(const char* file, int line, const std::string& message);

std::string narrow(std::wstring_view text);
std::string escaped(std::string_view text);

template <typename T> struct IsVector : std::false_type {
};
template <typename T, typename A> struct IsVector<std::vector<T, A>> : std::true_type {
};

template <typename T> std::string describe(const T& value)
{
    if constexpr (std::is_same_v<T, bool>) {
        return value ? "true" : "false";
    } else if constexpr (std::is_enum_v<T>) {
        return std::to_string(static_cast<long long>(value));
    } else if constexpr (std::is_integral_v<T>) {
        return std::to_string(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        return std::to_string(value);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return "\"" + escaped(std::string_view(value)) + "\"";
    } else if constexpr (std::is_convertible_v<const T&, std::wstring_view>) {
        return "L\"" + escaped(narrow(std::wstring_view(value))) + "\"";
    } else if constexpr (std::is_same_v<T, RECT>) {
        return "(" + std::to_string(value.left) + ", " + std::to_string(value.top) + ", " +
               std::to_string(value.right) + ", " + std::to_string(value.bottom) + ")";
    } else if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>) {
        char text[32];
        std::snprintf(text, sizeof(text), "%p", static_cast<const void*>(value));
        return text;
    } else if constexpr (IsVector<T>::value) {
        std::string text = "[";
        for (std::size_t i = 0; i < value.size(); ++i)
            text += (i ? ", " : "") + describe(value[i]);
        return text + "]";
    } else {
        return "<value>";
    }
}

template <typename A, typename B> bool valuesEqual(const A& a, const B& b)
{
    if constexpr (std::is_integral_v<A> && std::is_integral_v<B> && !std::is_same_v<A, bool> &&
                  !std::is_same_v<B, bool>)
        return std::cmp_equal(a, b);
    else
        return a == b;
}

template <typename A, typename B>
bool checkEqual(const A& a, const B& b, const char* aText, const char* bText, const char* file, int line)
{
    if (valuesEqual(a, b))
        return true;
    recordFailure(file, line,
                  std::string("expected ") + aText + " == " + bText + "\n      left:  " + describe(a) +
                      "\n      right: " + describe(b));
    return false;
}

template <typename A, typename B>
bool checkNotEqual(const A& a, const B& b, const char* aText, const char* bText, const char* file, int line)
{
    if (!valuesEqual(a, b))
        return true;
    recordFailure(file, line, std::string("expected ") + aText + " != " + bText + ", both " + describe(a));
    return false;
}

// Dispatches this thread's messages until condition holds or the time is up.
bool pumpUntil(const std::function<bool()>& condition, DWORD timeoutMs = 5000);
// Dispatches this thread's messages for a while.
void pumpFor(DWORD milliseconds);

}  // namespace quillo::testing

#define QUILLO_TEST(group, name)                                                                                       \
    static void group##_##name##_body();                                                                               \
    static const ::quillo::testing::TestRegistration group##_##name##_registration(#group, #name,                      \
                                                                                   &group##_##name##_body);            \
    static void group##_##name##_body()

#define EXPECT_TRUE(condition)                                                                                         \
    ((condition) ? true : (::quillo::testing::recordFailure(__FILE__, __LINE__, "expected " #condition), false))
#define EXPECT_FALSE(condition)                                                                                        \
    (!(condition) ? true : (::quillo::testing::recordFailure(__FILE__, __LINE__, "expected not " #condition), false))
#define EXPECT_EQ(a, b) ::quillo::testing::checkEqual((a), (b), #a, #b, __FILE__, __LINE__)
#define EXPECT_NE(a, b) ::quillo::testing::checkNotEqual((a), (b), #a, #b, __FILE__, __LINE__)

#define ASSERT_TRUE(condition)                                                                                         \
    do {                                                                                                               \
        if (!EXPECT_TRUE(condition))                                                                                   \
            throw ::quillo::testing::AssertionAbort{};                                                                 \
    } while (false)
#define ASSERT_EQ(a, b)                                                                                                \
    do {                                                                                                               \
        if (!EXPECT_EQ(a, b))                                                                                          \
            throw ::quillo::testing::AssertionAbort{};                                                                 \
    } while (false)
