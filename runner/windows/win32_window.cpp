/*
 * Runs one native top-level window per object and ties its messages to that object. create()
 * passes the object pointer to CreateWindowExW, windowProc stores it in the window's user data on
 * WM_NCCREATE, and later messages go from there to the virtual handleMessage. Objects share one
 * window class: a count of live objects decides when it is unregistered, and create() registers it
 * before using it. destroy() can be entered from the owner or from WM_DESTROY, so it must cope
 * with a window that is already gone. The title bar theme is read from the registry at creation
 * and again when the system colours change.
 */
#include "runner/windows/win32_window.h"

#include "runner/windows/embedding_win32/monitor_dpi.h"
#include "runner/windows/resources/resource.h"

#include <dwmapi.h>

namespace quillo::runner {
namespace {

// Not in every SDK's headers; the value the DWM has used since Windows 10 20H1.
constexpr DWORD kUseImmersiveDarkMode = 20;
constexpr wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kLightThemeValue[] = L"AppsUseLightTheme";

SetWindowAttributeFunction setWindowAttribute = &DwmSetWindowAttribute;

// Live Win32Window objects; the class is unregistered when none is left.
int32_t liveWindowCount = 0;

using EnableNonClientDpiScalingFunction = BOOL(WINAPI*)(HWND window);

// Lets the system scale the title bar and frame with the DPI where it can.
void enableNonClientDpiScaling(HWND window)
{
    // The function is looked up at run time because older Windows versions do not export it.
    // Linking to it directly would keep the program from starting there; this way the scaling is
    // just skipped.
    HMODULE user32 = LoadLibraryA("User32.dll");
    if (!user32)
        return;
    if (FARPROC address = GetProcAddress(user32, "EnableNonClientDpiScaling")) {
        auto enable = reinterpret_cast<EnableNonClientDpiScalingFunction>(reinterpret_cast<void*>(address));
        enable(window);
    }
    // Balances LoadLibraryA, which raised the reference count even though the library was already
    // loaded.
    FreeLibrary(user32);
}

// Turns logical into physical pixels. The cast cuts off the fraction: 101 at a factor of 1.25 is
// 126.25 and becomes 126.
int32_t scale(int32_t value, double factor)
{
    return static_cast<int32_t>(static_cast<double>(value) * factor);
}

// The one window class of the runner, registered on first use and again
// after the last window object has unregistered it.
class WindowClassRegistrar {
public:
    static WindowClassRegistrar& instance()
    {
        static WindowClassRegistrar registrar;
        return registrar;
    }

    void registerClass(WNDPROC procedure)
    {
        // A second window finds the class in place. The procedure given by the first call stays in
        // force until the class is unregistered.
        if (registered_)
            return;
        HINSTANCE module = GetModuleHandleW(nullptr);
        WNDCLASSW windowClass{};
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = procedure;
        windowClass.hInstance = module;
        windowClass.hIcon = LoadIconW(module, MAKEINTRESOURCEW(IDI_APP_ICON));
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = kWindowClassName;
        // A failed registration shows as a failed window creation.
        RegisterClassW(&windowClass);
        registered_ = true;
    }

    void unregisterClass()
    {
        UnregisterClassW(kWindowClassName, nullptr);
        registered_ = false;
    }

private:
    bool registered_ = false;
};

}  // namespace

SetWindowAttributeFunction replaceSetWindowAttributeFunction(SetWindowAttributeFunction function)
{
    // The caller gets the old function back so that it can restore it afterwards; the pointer is
    // shared by the whole process.
    SetWindowAttributeFunction previous = setWindowAttribute;
    setWindowAttribute = function;
    return previous;
}

void applyTitleBarTheme(HWND window)
{
    DWORD lightTheme = 0;
    DWORD size = sizeof(lightTheme);
    // The flag accepts only a DWORD. A value of another type fails like a missing one and leaves
    // the title bar as it is.
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kLightThemeValue, RRF_RT_REG_DWORD, nullptr,
                                        &lightTheme, &size);
    if (status != ERROR_SUCCESS)
        return;
    // Set in both directions, so a switch back to the light theme clears it.
    BOOL dark = lightTheme == 0;
    setWindowAttribute(window, kUseImmersiveDarkMode, &dark, sizeof(dark));
}

Win32Window::Win32Window()
{
    ++liveWindowCount;
}

Win32Window::~Win32Window()
{
    // Lowered before destroy(), which unregisters the class when it reads zero. In the other order
    // the last object would still count itself.
    --liveWindowCount;
    destroy();
}

bool Win32Window::create(const std::wstring& title, const Point& origin, const Size& size)
{
    destroy();
    WindowClassRegistrar::instance().registerClass(&Win32Window::windowProc);

    // The unscaled origin picks the monitor, since the scale factor is not known until a monitor
    // is chosen. A point off every screen gets the nearest one.
    const POINT target{origin.x, origin.y};
    HMONITOR monitor = MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
    // 96 DPI is 100 percent on Windows. A monitor at 144 DPI gives 1.5, so a width of 800 becomes
    // 1200 pixels.
    const double factor = embedding::dpiForMonitor(monitor) / 96.0;

    // The last argument comes back in WM_NCCREATE as lpCreateParams. windowHandle_ is therefore
    // set before this call returns.
    HWND window = CreateWindowExW(0, kWindowClassName, title.c_str(), WS_OVERLAPPEDWINDOW, scale(origin.x, factor),
                                  scale(origin.y, factor), scale(size.width, factor), scale(size.height, factor),
                                  nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!window)
        return false;
    applyTitleBarTheme(window);
    return onCreate();
}

bool Win32Window::show()
{
    // ShowWindow tells whether the window was visible before, not whether it worked, so the first
    // show of a hidden window returns false.
    return ShowWindow(windowHandle_, SW_SHOWNORMAL) != 0;
}

void Win32Window::destroy()
{
    // Runs even when there is no window, as in the first create(), and again when DestroyWindow
    // leads back here through WM_DESTROY. Overrides must accept repeated calls.
    onDestroy();
    if (windowHandle_) {
        DestroyWindow(windowHandle_);
        windowHandle_ = nullptr;
    }
    if (liveWindowCount == 0)
        WindowClassRegistrar::instance().unregisterClass();
}

void Win32Window::setChildContent(HWND content)
{
    childContent_ = content;
    SetParent(content, windowHandle_);
    const RECT frame = clientArea();
    MoveWindow(content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
    SetFocus(childContent_);
}

RECT Win32Window::clientArea() const
{
    RECT frame{};
    GetClientRect(windowHandle_, &frame);
    return frame;
}

Win32Window* Win32Window::fromHandle(HWND window)
{
    // Null until WM_NCCREATE has stored the pointer. Messages that arrive earlier go to
    // DefWindowProcW.
    return reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT CALLBACK Win32Window::windowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        enableNonClientDpiScaling(window);
        static_cast<Win32Window*>(create->lpCreateParams)->windowHandle_ = window;
    } else if (Win32Window* that = fromHandle(window)) {
        return that->handleMessage(window, message, wparam, lparam);
    }
    // WM_NCCREATE also ends here, because a zero result for it would abort the creation.
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    switch (message) {
    case WM_DESTROY:
        // Cleared first so that destroy() does not call DestroyWindow on a window that is already
        // being destroyed.
        windowHandle_ = nullptr;
        destroy();
        if (quitOnClose_)
            PostQuitMessage(0);
        return 0;

    case WM_DPICHANGED: {
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        // Taking the suggested rectangle keeps the window's apparent size on the new monitor. The
        // size change then brings WM_SIZE, which refits the child.
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }

    case WM_SIZE: {
        const RECT frame = clientArea();
        if (childContent_)
            MoveWindow(childContent_, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
        return 0;
    }

    case WM_ACTIVATE:
        if (childContent_)
            SetFocus(childContent_);
        return 0;

    case WM_DWMCOLORIZATIONCOLORCHANGED: applyTitleBarTheme(window); return 0;
    }
    return DefWindowProcW(windowHandle_, message, wparam, lparam);
}

bool Win32Window::onCreate()
{
    return true;
}

void Win32Window::onDestroy() {}

}  // namespace quillo::runner
