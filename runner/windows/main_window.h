#pragma once

#include "runner/windows/embedding_win32/project.h"
#include "runner/windows/embedding_win32/view_controller.h"
#include "runner/windows/win32_window.h"

#include <memory>

namespace quillo::runner {

// The main window: the toolkit's view fills its client area, the plugins are
// registered with the engine, and the window is shown once the view has
// rendered its first frame.
class MainWindow : public Win32Window {
public:
    // entry: an entry point linked into the process instead of the project's
    // application library (tests).
    explicit MainWindow(const embedding::Project& project, embedding::AppEntryFunction entry = nullptr);
    ~MainWindow() override;

    embedding::ViewController* viewController() const { return viewController_.get(); }

protected:
    LRESULT handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept override;
    bool onCreate() override;
    void onDestroy() override;

private:
    embedding::Project project_;
    std::unique_ptr<embedding::ViewController> viewController_;
    embedding::AppEntryFunction entry_;
};

}  // namespace quillo::runner
