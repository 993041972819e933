#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace quillo::runner {

// The class every top-level window of the runner is registered under.
inline constexpr wchar_t kWindowClassName[] = L"QUILLO_RUNNER_WINDOW";

// How the title bar's dark-mode attribute reaches the Desktop Window Manager.
using SetWindowAttributeFunction = HRESULT(WINAPI*)(HWND window, DWORD attribute, LPCVOID value, DWORD size);
// Puts another function in the place of DwmSetWindowAttribute and returns the
// one it replaces; tests record the calls where no DWM acts on them.
SetWindowAttributeFunction replaceSetWindowAttributeFunction(SetWindowAttributeFunction function);

// Follows the user's apps theme: a dark title bar when "AppsUseLightTheme"
// is 0, the light one when it is anything else, no change when it is missing.
void applyTitleBarTheme(HWND window);

// A top-level window with DPI-scaled creation, one child that fills the
// client area, and the runner's title bar theme. Subclasses handle messages
// and know when the window is created and destroyed.
class Win32Window {
public:
    struct Point {
        int32_t x;
        int32_t y;
    };
    struct Size {
        int32_t width;
        int32_t height;
    };

    Win32Window();
    virtual ~Win32Window();

    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Creates the window hidden, at origin and size given in logical pixels
    // and scaled by the DPI of the monitor at the origin. A window this object
    // made before is destroyed first. False when the window could not be
    // created or onCreate failed.
    bool create(const std::wstring& title, const Point& origin, const Size& size);
    bool show();
    void destroy();

    // Adopts content as the only child, over the whole client area, focused.
    void setChildContent(HWND content);
    void setQuitOnClose(bool quitOnClose) { quitOnClose_ = quitOnClose; }

    HWND windowHandle() const { return windowHandle_; }
    RECT clientArea() const;

protected:
    virtual LRESULT handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
    virtual bool onCreate();
    virtual void onDestroy();

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
    static Win32Window* fromHandle(HWND window);

    bool quitOnClose_ = false;
    HWND windowHandle_ = nullptr;
    HWND childContent_ = nullptr;
};

}  // namespace quillo::runner
