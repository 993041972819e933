/*
 * Drives real windows through creation, showing, closing, resizing, focus and DPI changes and
 * checks the state that Windows reports afterwards. A recording subclass notes messages and
 * notifications on their way to the base class, whose message handling stays in effect. Messages
 * are sent directly to the window, so their effects can be checked as soon as the call returns.
 * The cases share the process's window class and message queue, so some depend on earlier windows
 * and quit messages being gone.
 */
#include "runner/windows/embedding_win32/monitor_dpi.h"
#include "runner/windows/tests/test_harness.h"
#include "runner/windows/tests/window_test_support.h"
#include "runner/windows/win32_window.h"

#include <memory>
#include <vector>

using quillo::runner::Win32Window;
using namespace quillo::testing;

namespace {

// Records what reaches the message handler and the two notifications.
class RecordingWindow : public Win32Window {
public:
    std::vector<UINT> messages;
    HWND handleAtFirstMessage = nullptr;
    HWND windowAtFirstMessage = nullptr;
    std::vector<UINT> positionFlags;
    // The answer onCreate gives; it has to be set before create, which calls onCreate.
    bool createResult = true;
    int creates = 0;
    int destroys = 0;

protected:
    LRESULT handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept override
    {
        // The cases do not clear messages, so this branch runs once per object, for the first
        // message to reach the override.
        if (messages.empty()) {
            handleAtFirstMessage = windowHandle();
            windowAtFirstMessage = window;
        }
        messages.push_back(message);
        // lparam points to a WINDOWPOS for this message only. The flags are copied before the base
        // class handles the message, as a handler may change them.
        if (message == WM_WINDOWPOSCHANGING)
            positionFlags.push_back(reinterpret_cast<const WINDOWPOS*>(lparam)->flags);
        return Win32Window::handleMessage(window, message, wparam, lparam);
    }
    bool onCreate() override
    {
        ++creates;
        return createResult;
    }
    // A call made from the base class's destructor would not reach this override, so destroys
    // counts only calls made while the whole object lives.
    void onDestroy() override
    {
        ++destroys;
        Win32Window::onDestroy();
    }
};

bool contains(const std::vector<UINT>& messages, UINT message)
{
    for (UINT m : messages) {
        if (m == message)
            return true;
    }
    return false;
}

}  // namespace

QUILLO_TEST(window, createsHiddenAndShows)
{
    RecordingWindow window;
    ASSERT_TRUE(window.create(L"quillo", {10, 10}, {640, 480}));
    HWND handle = window.windowHandle();
    ASSERT_TRUE(IsWindow(handle));
    EXPECT_FALSE(IsWindowVisible(handle));
    EXPECT_EQ(window.creates, 1);
    wchar_t title[32] = {};
    GetWindowTextW(handle, title, 32);
    EXPECT_EQ(std::wstring(title), std::wstring(L"quillo"));
    // WS_OVERLAPPEDWINDOW is a set of several bits; comparing the masked style with the whole set
    // requires all of them, where a test for non-zero would accept one.
    EXPECT_TRUE((GetWindowLongW(handle, GWL_STYLE) & WS_OVERLAPPEDWINDOW) == WS_OVERLAPPEDWINDOW);

    // show answers whether the window was visible before.
    EXPECT_FALSE(window.show());
    EXPECT_TRUE(IsWindowVisible(handle));
    EXPECT_TRUE(window.show());
}

QUILLO_TEST(window, handleIsSetForMessagesDuringCreation)
{
    RecordingWindow window;
    ASSERT_TRUE(window.create(L"quillo", {10, 10}, {640, 480}));
    // WM_NCCREATE itself and anything before it take the default path; from
    // then on the handler sees the new window as the object's handle.
    ASSERT_TRUE(!window.messages.empty());
    EXPECT_FALSE(contains(window.messages, WM_NCCREATE));
    EXPECT_TRUE(contains(window.messages, WM_CREATE));
    // The handle noted while create was still running must equal the one left afterwards, so it
    // has to be stored before CreateWindowExW returns.
    EXPECT_EQ(window.handleAtFirstMessage, window.windowHandle());
    EXPECT_EQ(window.windowAtFirstMessage, window.windowHandle());
}

QUILLO_TEST(window, classIsUnregisteredWhenTheLastObjectDies)
{
    // Holds only if the window objects of earlier cases are gone.
    EXPECT_FALSE(windowClassRegistered());
    auto first = std::make_unique<RecordingWindow>();
    auto second = std::make_unique<RecordingWindow>();
    ASSERT_TRUE(first->create(L"first", {10, 10}, {320, 240}));
    ASSERT_TRUE(second->create(L"second", {20, 20}, {320, 240}));
    EXPECT_TRUE(windowClassRegistered());

    // Closing a window leaves the class while its object lives.
    DestroyWindow(first->windowHandle());
    EXPECT_EQ(first->windowHandle(), static_cast<HWND>(nullptr));
    EXPECT_TRUE(windowClassRegistered());
    first.reset();
    EXPECT_TRUE(windowClassRegistered());  // the second object still counts

    // This object's window is still open. Windows refuses to unregister a class that has a window,
    // so the next check passes only if the window is destroyed first.
    second.reset();
    EXPECT_FALSE(windowClassRegistered());

    // A later window registers the class again.
    RecordingWindow third;
    ASSERT_TRUE(third.create(L"third", {10, 10}, {320, 240}));
    EXPECT_TRUE(windowClassRegistered());
}

QUILLO_TEST(window, secondCreateDestroysTheFirstWindow)
{
    RecordingWindow window;
    ASSERT_TRUE(window.create(L"quillo", {10, 10}, {320, 240}));
    HWND first = window.windowHandle();
    // Compared for a rise rather than an exact number, so the check holds however often create
    // itself calls onDestroy.
    const int destroysBefore = window.destroys;
    ASSERT_TRUE(window.create(L"quillo", {10, 10}, {320, 240}));
    HWND second = window.windowHandle();
    EXPECT_FALSE(IsWindow(first));
    EXPECT_TRUE(IsWindow(second));
    EXPECT_NE(first, second);
    EXPECT_TRUE(window.destroys > destroysBefore);
    EXPECT_EQ(window.creates, 2);
    EXPECT_TRUE(windowClassRegistered());
}

QUILLO_TEST(window, failedOnCreateLeavesTheWindowHiddenUntilTheObjectDies)
{
    auto window = std::make_unique<RecordingWindow>();
    window->createResult = false;
    EXPECT_FALSE(window->create(L"quillo", {10, 10}, {320, 240}));
    // A refused onCreate does not destroy the window: the handle stays set and the object still
    // owns it, so its death takes the window along.
    HWND handle = window->windowHandle();
    ASSERT_TRUE(IsWindow(handle));
    EXPECT_FALSE(IsWindowVisible(handle));
    window.reset();
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_FALSE(windowClassRegistered());
}

QUILLO_TEST(window, destroyPostsQuitOnlyWhenAsked)
{
    for (bool quitOnClose : {true, false}) {
        // Removes a quit message left in the queue, which would make the round with quitOnClose
        // false fail.
        takeQuitMessage();
        RecordingWindow window;
        window.setQuitOnClose(quitOnClose);
        ASSERT_TRUE(window.create(L"quillo", {10, 10}, {320, 240}));
        HWND handle = window.windowHandle();
        SendMessageW(handle, WM_CLOSE, 0, 0);
        EXPECT_FALSE(IsWindow(handle));
        EXPECT_EQ(window.windowHandle(), static_cast<HWND>(nullptr));
        EXPECT_TRUE(window.destroys >= 1);
        const auto quit = takeQuitMessage();
        if (quitOnClose) {
            EXPECT_TRUE(quit.has_value());
            // With no quit message the value is 99, so the comparison fails instead of reading an
            // empty optional.
            EXPECT_EQ(quit.value_or(99), 0u);
        } else {
            EXPECT_FALSE(quit.has_value());
        }
    }
}

QUILLO_TEST(window, childContentFollowsTheClientArea)
{
    RecordingWindow window;
    ASSERT_TRUE(window.create(L"quillo", {10, 10}, {640, 480}));
    HWND handle = window.windowHandle();
    HWND child = createDetachedChild();
    ASSERT_TRUE(child != nullptr);
    window.setChildContent(child);
    EXPECT_EQ(GetParent(child), handle);
    // The child was made 10 x 10 under the message-only parent, so it matches the client area only
    // if setChildContent resized it.
    EXPECT_EQ(rectInParent(child), window.clientArea());

    struct Size {
        int width;
        int height;
    };
    for (const Size size : {Size{800, 600}, Size{333, 222}, Size{1024, 300}}) {
        // The sizes are those of the outer window, frame included, so the child is compared with
        // the measured client area. SetWindowPos sends the size messages before it returns, so no
        // pumping is needed.
        SetWindowPos(handle, nullptr, 0, 0, size.width, size.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_EQ(rectInParent(child), clientRect(handle));
    }
}

QUILLO_TEST(window, activationFocusesTheChild)
{
    RecordingWindow window;
    ASSERT_TRUE(window.create(L"quillo", {10, 10}, {640, 480}));
    HWND child = createDetachedChild();
    window.setChildContent(child);
    window.show();
    HWND other = createOtherWindow();
    SetFocus(other);
    // Makes sure that the focus is elsewhere; otherwise the check after WM_ACTIVATE could pass
    // without the handler doing anything.
    ASSERT_TRUE(GetFocus() != child);

    EXPECT_EQ(SendMessageW(window.windowHandle(), WM_ACTIVATE, WA_ACTIVE, 0), 0);
    EXPECT_EQ(GetFocus(), child);
    DestroyWindow(other);
}

QUILLO_TEST(window, dpiChangeTakesTheSuggestedRectangleWithoutActivationOrZOrder)
{
    RecordingWindow window;
    ASSERT_TRUE(window.create(L"quillo", {10, 10}, {640, 480}));
    HWND handle = window.windowHandle();
    window.show();
    HWND other = createOtherWindow();
    SetActiveWindow(other);
    // Lets pending messages from showing and activating run before the state is noted for
    // comparison.
    pumpFor(50);
    HWND activeBefore = GetActiveWindow();
    HWND aboveBefore = GetWindow(handle, GW_HWNDPREV);

    // 640 x 480 scaled by 144 / 96 = 1.5 gives 960 x 720. The origin differs from the window's as
    // well, so the handler must both move and resize.
    RECT suggested{100, 120, 100 + 960, 120 + 720};
    // Drops the flags from creation and showing, so the front entry below belongs to the first
    // position change after WM_DPICHANGED is sent.
    window.positionFlags.clear();
    EXPECT_EQ(SendMessageW(handle, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested)), 0);
    EXPECT_EQ(windowRect(handle), suggested);
    EXPECT_EQ(GetActiveWindow(), activeBefore);
    EXPECT_EQ(GetWindow(handle, GW_HWNDPREV), aboveBefore);
    ASSERT_TRUE(!window.positionFlags.empty());
    const UINT flags = window.positionFlags.front();
    EXPECT_EQ(flags & (SWP_NOZORDER | SWP_NOACTIVATE), static_cast<UINT>(SWP_NOZORDER | SWP_NOACTIVATE));
    // Either flag would make Windows ignore half of the suggested rectangle.
    EXPECT_EQ(flags & (SWP_NOMOVE | SWP_NOSIZE), 0u);
    DestroyWindow(other);
}

// The prefix's DPI is set through its registry before the run (--dpi).
QUILLO_TEST(dpi, monitorQueryAnswersTheConfiguredDpi)
{
    HMONITOR monitor = MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONEAREST);
    // Reading dpi this way requires a run started with --dpi.
    EXPECT_EQ(embedding::dpiForMonitor(monitor), *runOptions().dpi);
}

QUILLO_TEST(dpi, windowIsCreatedAtTheScaledGeometry)
{
    const auto expected = expectedWindowRect(*runOptions().dpi);
    // The table has rows for 96, 120 and 144; another DPI ends the case here. At 120 the factor is
    // 1.25: 10 becomes 12.5, cut to 12, and 1280 x 720 becomes 1600 x 900, so the rectangle is
    // (12, 12, 1612, 912).
    ASSERT_TRUE(expected.has_value());
    Win32Window window;
    ASSERT_TRUE(window.create(L"quillo", {10, 10}, {1280, 720}));
    EXPECT_EQ(windowRect(window.windowHandle()), *expected);
}
