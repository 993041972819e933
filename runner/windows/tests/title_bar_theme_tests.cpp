/*
 * Checks that a window's title bar follows the apps theme value in the registry, both at creation
 * and when the system's colours change. The function that sets window attributes is swapped for
 * one that stores its arguments in a shared list, and the cases compare that list with what the
 * registry value calls for. The swap has to come before the window is created, and the list is
 * cleared where a check should see one step alone.
 */
#include "runner/windows/tests/test_harness.h"
#include "runner/windows/tests/window_test_support.h"
#include "runner/windows/win32_window.h"

#include <string>
#include <vector>

using quillo::runner::Win32Window;
using namespace quillo::testing;

// The run's registry holds "AppsUseLightTheme" as --theme says: 0 (dark),
// 1 (light) or missing. Under Wine the DWM does not act on the attribute, so
// the calls are recorded in its place.
namespace {

constexpr DWORD kUseImmersiveDarkMode = 20;
constexpr wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kLightThemeValue[] = L"AppsUseLightTheme";

struct AttributeCall {
    HWND window;
    DWORD attribute;
    BOOL value;
    DWORD size;
};
// Global because the replacement is a plain function pointer and has no object to write to.
std::vector<AttributeCall> attributeCalls;

HRESULT WINAPI recordAttribute(HWND window, DWORD attribute, LPCVOID value, DWORD size)
{
    // The value is read only when the size is that of a BOOL; otherwise -1 is stored, which equals
    // neither TRUE nor FALSE, so expectDarkCall reports it.
    const BOOL flag = size == sizeof(BOOL) ? *static_cast<const BOOL*>(value) : -1;
    attributeCalls.push_back({window, attribute, flag, size});
    return S_OK;
}

// Puts the previous function back at the end of the scope, also when a failed ASSERT_* throws.
// Declared before the window, it is destroyed after it, so the swap outlasts the window's
// teardown.
class RecordedAttributes {
public:
    RecordedAttributes() : previous_(quillo::runner::replaceSetWindowAttributeFunction(&recordAttribute))
    {
        attributeCalls.clear();
    }
    ~RecordedAttributes() { quillo::runner::replaceSetWindowAttributeFunction(previous_); }

private:
    quillo::runner::SetWindowAttributeFunction previous_;
};

// Changes the value for one case and puts the run's value back afterwards.
class ScopedThemeValue {
public:
    ScopedThemeValue(DWORD type, const void* data, DWORD size)
    {
        RegCreateKeyExW(HKEY_CURRENT_USER, kPersonalizeKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key_,
                        nullptr);
        DWORD original = 0;
        DWORD originalSize = sizeof(original);
        DWORD originalType = 0;
        // Read before the new value is written. In a run with the value missing hadValue_ is
        // false, and the destructor deletes what the case wrote.
        hadValue_ = RegQueryValueExW(key_, kLightThemeValue, nullptr, &originalType, reinterpret_cast<BYTE*>(&original),
                                     &originalSize) == ERROR_SUCCESS &&
                    originalType == REG_DWORD;
        original_ = original;
        RegSetValueExW(key_, kLightThemeValue, 0, type, static_cast<const BYTE*>(data), size);
    }
    ~ScopedThemeValue()
    {
        if (hadValue_)
            RegSetValueExW(key_, kLightThemeValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&original_),
                           sizeof(original_));
        else
            RegDeleteValueW(key_, kLightThemeValue);
        RegCloseKey(key_);
    }

private:
    HKEY key_ = nullptr;
    bool hadValue_ = false;
    DWORD original_ = 0;
};

// The &= does not short-circuit, so all four fields are compared and reported even after a
// mismatch.
bool expectDarkCall(const AttributeCall& call, HWND window, BOOL dark)
{
    bool ok = EXPECT_EQ(call.window, window);
    ok &= EXPECT_EQ(call.attribute, kUseImmersiveDarkMode);
    ok &= EXPECT_EQ(call.size, static_cast<DWORD>(sizeof(BOOL)));
    ok &= EXPECT_EQ(call.value, dark);
    return ok;
}

}  // namespace

QUILLO_TEST(theme, titleBarFollowsTheAppsThemeValue)
{
    const std::string& theme = runOptions().theme;
    ASSERT_TRUE(theme == "dark" || theme == "light" || theme == "missing");
    RecordedAttributes recorded;
    Win32Window window;
    ASSERT_TRUE(window.create(L"quillo", {10, 10}, {320, 240}));
    HWND handle = window.windowHandle();

    if (theme == "missing") {
        EXPECT_EQ(attributeCalls.size(), 0u);  // left as it is
    } else {
        ASSERT_EQ(attributeCalls.size(), 1u);
        expectDarkCall(attributeCalls[0], handle, theme == "dark");
    }

    // A change of the system's colours applies the value again.
    attributeCalls.clear();
    // A message sent to a window of the same thread is handled before SendMessageW returns, so the
    // calls can be checked at once.
    EXPECT_EQ(SendMessageW(handle, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0), 0);
    if (theme == "missing") {
        EXPECT_EQ(attributeCalls.size(), 0u);
    } else {
        ASSERT_EQ(attributeCalls.size(), 1u);
        expectDarkCall(attributeCalls[0], handle, theme == "dark");
    }
}

QUILLO_TEST(theme, colourChangeReadsTheCurrentValue)
{
    // Switch the value under a running window: the title bar follows, in
    // both directions.
    RecordedAttributes recorded;
    Win32Window window;
    ASSERT_TRUE(window.create(L"quillo", {10, 10}, {320, 240}));
    HWND handle = window.windowHandle();
    // 0 expects a dark title bar and 1 a light one; the order 0, 1, 0 covers the change each way.
    // The run's value comes back after each round, but no message is sent for that.
    for (DWORD lightTheme : {0ul, 1ul, 0ul}) {
        ScopedThemeValue value(REG_DWORD, &lightTheme, sizeof(lightTheme));
        attributeCalls.clear();
        SendMessageW(handle, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
        ASSERT_EQ(attributeCalls.size(), 1u);
        expectDarkCall(attributeCalls[0], handle, lightTheme == 0);
    }
}

QUILLO_TEST(theme, valueOfAnotherKindLeavesTheTitleBar)
{
    // Two wide characters take 4 bytes, the size of a DWORD, so only the type tells this text from
    // a number.
    const wchar_t text[] = L"0";
    ScopedThemeValue value(REG_SZ, text, sizeof(text));
    RecordedAttributes recorded;
    Win32Window window;
    ASSERT_TRUE(window.create(L"quillo", {10, 10}, {320, 240}));
    SendMessageW(window.windowHandle(), WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    // Nothing was cleared since creation, so this covers both creation and the message.
    EXPECT_EQ(attributeCalls.size(), 0u);
}
