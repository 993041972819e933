#include "runner/windows/main_window.h"

#include "runner/windows/plugin_registrant.h"

namespace quillo::runner {

MainWindow::MainWindow(const embedding::Project& project, embedding::AppEntryFunction entry)
    : project_(project), entry_(entry)
{
}

MainWindow::~MainWindow()
{
    // The base destructor only runs its own onDestroy; the engine goes here.
    viewController_.reset();
}

bool MainWindow::onCreate()
{
    if (!Win32Window::onCreate())
        return false;

    const RECT frame = clientArea();
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    viewController_.reset();
    viewController_ = entry_ ? std::make_unique<embedding::ViewController>(width, height, project_, entry_)
                             : std::make_unique<embedding::ViewController>(width, height, project_);
    if (!viewController_->engine() || !viewController_->view())
        return false;

    registerPlugins(viewController_->engine());
    setChildContent(viewController_->view());
    viewController_->engine()->setNextFrameCallback([this]() { show(); });
    // The window stays hidden until a frame exists; ask for one now.
    viewController_->forceRedraw();
    return true;
}

void MainWindow::onDestroy()
{
    viewController_.reset();
    Win32Window::onDestroy();
}

LRESULT MainWindow::handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    if (viewController_) {
        if (auto result = viewController_->handleTopLevelWindowProc(window, message, wparam, lparam))
            return *result;
    }
    if (message == WM_FONTCHANGE && viewController_ && viewController_->engine())
        viewController_->engine()->reloadSystemFonts();
    return Win32Window::handleMessage(window, message, wparam, lparam);
}

}  // namespace quillo::runner
