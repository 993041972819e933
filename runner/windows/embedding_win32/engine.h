#pragma once

#include "runner/windows/embedding_win32/app_entry.h"
#include "runner/windows/embedding_win32/plugin_registrar.h"
#include "runner/windows/embedding_win32/project.h"

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace embedding {

// Runs the application: loads its library, calls its entry point once with
// the project's arguments, and hands out plugin registrars.
class Engine : private AppContext {
public:
    explicit Engine(Project project);
    // Runs an entry point linked into the process instead of a library (tests).
    Engine(Project project, AppEntryFunction entry);
    ~Engine() override;

    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Loads the library and calls the entry point; false with errorString() set on failure.
    bool run();
    const std::string& errorString() const { return error_; }
    bool isRunning() const { return running_; }

    // Registrars are created on first request; the order of requests is kept.
    PluginRegistrar* registrarForPlugin(const std::string& pluginName);
    const std::vector<std::string>& registeredPlugins() const { return pluginOrder_; }

    // Called once, after the next frame of the view has been rendered, then dropped.
    void setNextFrameCallback(std::function<void()> callback);
    void reloadSystemFonts();
    int systemFontReloadCount() const { return fontReloads_; }

    // For the view controller and the registrars.
    void setHostView(HWND view) { hostView_ = view; }
    void notifyFrameRendered();
    void addTopLevelWindowProcDelegate(TopLevelWindowProcDelegate delegate);
    std::optional<LRESULT> handleTopLevelWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

private:
    std::size_t argumentCount() const override { return project_.entrypointArguments().size(); }
    const char* argument(std::size_t index) const override;
    const wchar_t* assetsPath() const override { return assetsPath_.c_str(); }
    HWND view() const override { return hostView_; }
    void setSystemFontsReloadedCallback(void (*callback)(void* data), void* data) override;
    bool fail(std::string message);

    Project project_;
    AppEntryFunction entry_ = nullptr;
    HMODULE library_ = nullptr;
    std::wstring assetsPath_;
    HWND hostView_ = nullptr;
    std::map<std::string, std::unique_ptr<PluginRegistrar>> registrars_;
    std::vector<std::string> pluginOrder_;
    std::vector<TopLevelWindowProcDelegate> delegates_;
    std::function<void()> nextFrame_;
    void (*fontsReloaded_)(void* data) = nullptr;
    void* fontsReloadedData_ = nullptr;
    int fontReloads_ = 0;
    std::string error_;
    bool running_ = false;
};

}  // namespace embedding
