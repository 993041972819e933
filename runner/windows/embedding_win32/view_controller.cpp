#include "runner/windows/embedding_win32/view_controller.h"

namespace embedding {
namespace {

constexpr wchar_t kViewClassName[] = L"QUILLO_EMBEDDING_VIEW";
// Posted by forceRedraw; renders the frame itself when the system will not
// send WM_PAINT because the view is not on screen.
constexpr UINT kRenderFrameMessage = WM_APP + 0x51;
constexpr COLORREF kBackground = RGB(0xF5, 0xF6, 0xF8);

void registerViewClass(WNDPROC procedure)
{
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kViewClassName;
    registered = true;
    RegisterClassW(&windowClass);
}

}  // namespace

ViewController::ViewController(int width, int height, const Project& project)
    : engine_(std::make_unique<Engine>(project))
{
    start(width, height);
}

ViewController::ViewController(int width, int height, const Project& project, AppEntryFunction entry)
    : engine_(std::make_unique<Engine>(project, entry))
{
    start(width, height);
}

ViewController::~ViewController()
{
    engine_.reset();
    if (view_)
        DestroyWindow(view_);
}

void ViewController::start(int width, int height)
{
    registerViewClass(&ViewController::viewProc);
    // A child needs a parent to exist; the message-only parent keeps it off
    // screen until the host adopts it.
    CreateWindowExW(0, kViewClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, width, height, HWND_MESSAGE,
                    nullptr, GetModuleHandleW(nullptr), this);
    if (!view_) {
        error_ = "cannot create the view window (error " + std::to_string(GetLastError()) + ")";
        engine_.reset();
        return;
    }
    engine_->setHostView(view_);
    if (!engine_->run()) {
        error_ = engine_->errorString();
        engine_.reset();
    }
}

LRESULT CALLBACK ViewController::viewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    if (message == WM_NCCREATE) {
        auto* that = static_cast<ViewController*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(that));
        that->view_ = window;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    auto* that = reinterpret_cast<ViewController*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (that && that->view_ == window)
        return that->handleViewMessage(message, wparam, lparam);
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT ViewController::handleViewMessage(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(view_, &ps);
        paint(dc);
        EndPaint(view_, &ps);
        frameRendered();
        return 0;
    }
    case WM_PRINTCLIENT:
        paint(reinterpret_cast<HDC>(wparam));
        frameRendered();
        return 0;
    case WM_ERASEBKGND: return 1;  // every frame paints the whole client area
    case kRenderFrameMessage:
        // A window that is not visible gets no WM_PAINT (on Windows as under
        // Wine), so the first frame of a hidden host window is drawn here,
        // the way the toolkit renders without being on screen.
        if (redrawPending_ && !IsWindowVisible(view_))
            renderOffscreen();
        return 0;
    case WM_NCDESTROY: {
        HWND window = view_;
        view_ = nullptr;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    default: return DefWindowProcW(view_, message, wparam, lparam);
    }
}

void ViewController::paint(HDC dc)
{
    RECT client;
    GetClientRect(view_, &client);
    HBRUSH brush = CreateSolidBrush(kBackground);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
}

void ViewController::frameRendered()
{
    ++frames_;
    redrawPending_ = false;
    if (engine_)
        engine_->notifyFrameRendered();
}

void ViewController::renderOffscreen()
{
    RECT client;
    GetClientRect(view_, &client);
    const int width = client.right > client.left ? client.right - client.left : 1;
    const int height = client.bottom > client.top ? client.bottom - client.top : 1;
    HDC screen = GetDC(view_);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP frame = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ previous = SelectObject(memory, frame);
    SendMessageW(view_, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
    SelectObject(memory, previous);
    DeleteObject(frame);
    DeleteDC(memory);
    ReleaseDC(view_, screen);
}

void ViewController::forceRedraw()
{
    if (!view_)
        return;
    redrawPending_ = true;
    RedrawWindow(view_, nullptr, nullptr, RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_ALLCHILDREN);
    PostMessageW(view_, kRenderFrameMessage, 0, 0);
}

std::optional<LRESULT> ViewController::handleTopLevelWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (!engine_)
        return std::nullopt;
    return engine_->handleTopLevelWindowProc(window, message, wparam, lparam);
}

}  // namespace embedding
