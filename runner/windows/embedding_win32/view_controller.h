#pragma once

#include "runner/windows/embedding_win32/app_entry.h"
#include "runner/windows/embedding_win32/engine.h"
#include "runner/windows/embedding_win32/project.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

namespace embedding {

// The view the host puts into its window: a child window that owns the
// engine and paints the application's frames. It reports each rendered frame
// to the engine, which fires its next-frame callback on the first one.
class ViewController {
public:
    ViewController(int width, int height, const Project& project);
    ViewController(int width, int height, const Project& project, AppEntryFunction entry);
    ~ViewController();

    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // Null when the engine could not run; see errorString().
    Engine* engine() const { return engine_.get(); }
    // Null when the view window could not be created.
    HWND view() const { return view_; }
    const std::string& errorString() const { return error_; }

    // Asks for a new frame even when nothing changed.
    void forceRedraw();
    // The host's top-level window messages, offered to the plugins first.
    std::optional<LRESULT> handleTopLevelWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

    int framesRendered() const { return frames_; }

private:
    static LRESULT CALLBACK viewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
    LRESULT handleViewMessage(UINT message, WPARAM wparam, LPARAM lparam);
    void start(int width, int height);
    void paint(HDC dc);
    void frameRendered();
    void renderOffscreen();

    HWND view_ = nullptr;
    std::unique_ptr<Engine> engine_;
    std::string error_;
    bool redrawPending_ = false;
    int frames_ = 0;
};

}  // namespace embedding
