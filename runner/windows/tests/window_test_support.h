#pragma once

#include "runner/windows/win32_window.h"

#include <windows.h>

#include <optional>
#include <vector>

namespace quillo::testing {

// Where the main window lands at each DPI: origin (10, 10) and 1280 x 720
// logical pixels, scaled and truncated.
struct ScaledGeometry {
    unsigned dpi;
    int x;
    int y;
    int width;
    int height;
};
inline constexpr ScaledGeometry kScaledGeometry[] = {
    {96, 10, 10, 1280, 720},
    {120, 12, 12, 1600, 900},
    {144, 15, 15, 1920, 1080},
};

inline std::optional<RECT> expectedWindowRect(unsigned dpi)
{
    for (const ScaledGeometry& row : kScaledGeometry) {
        if (row.dpi == dpi)
            return RECT{row.x, row.y, row.x + row.width, row.y + row.height};
    }
    return std::nullopt;
}

inline bool windowClassRegistered()
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    return GetClassInfoExW(GetModuleHandleW(nullptr), runner::kWindowClassName, &windowClass) != 0;
}

inline RECT windowRect(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

// A child's rectangle in its parent's client coordinates.
inline RECT rectInParent(HWND child)
{
    RECT rect = windowRect(child);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

inline RECT clientRect(HWND window)
{
    RECT rect{};
    GetClientRect(window, &rect);
    return rect;
}

// Takes the quit message off the queue if one was posted; its exit code.
inline std::optional<WPARAM> takeQuitMessage()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT)
            return message.wParam;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return std::nullopt;
}

// A plain window to take activation and focus away from the one under test.
inline HWND createOtherWindow()
{
    static bool registered = false;
    if (!registered) {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"QUILLO_TEST_OTHER_WINDOW";
        RegisterClassW(&windowClass);
        registered = true;
    }
    return CreateWindowExW(0, L"QUILLO_TEST_OTHER_WINDOW", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 300, 200,
                           150, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

// A child made the way the embedding makes its view: under the message-only
// parent until a window adopts it.
inline HWND createDetachedChild()
{
    return CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, HWND_MESSAGE, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

}  // namespace quillo::testing
