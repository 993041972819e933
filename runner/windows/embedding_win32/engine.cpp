#include "runner/windows/embedding_win32/engine.h"

#include <iostream>

namespace embedding {
namespace {

std::string narrow(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

// Relative project paths are taken from the executable's folder, so the
// program finds its data whatever the working directory is.
std::wstring resolve(const std::wstring& path)
{
    const bool absolute = (path.size() > 1 && path[1] == L':') || (!path.empty() && path[0] == L'\\');
    if (absolute)
        return path;
    std::wstring module(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size()));
        if (length == 0)
            return path;
        if (length < module.size()) {
            module.resize(length);
            break;
        }
        module.resize(module.size() * 2);
    }
    const auto slash = module.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : module.substr(0, slash + 1) + path;
}

}  // namespace

Engine::Engine(Project project) : project_(std::move(project)), assetsPath_(resolve(project_.assetsPath())) {}

Engine::Engine(Project project, AppEntryFunction entry) : Engine(std::move(project))
{
    entry_ = entry;
}

// The library stays mapped: what it started may still refer to its code
// while the process shuts down.
Engine::~Engine() = default;

bool Engine::fail(std::string message)
{
    error_ = std::move(message);
    std::cerr << "[Engine] " << error_ << std::endl;
    return false;
}

bool Engine::run()
{
    if (running_)
        return true;
    if (!entry_) {
        const std::wstring path = resolve(project_.applicationLibraryPath());
        if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
            return fail("application library not found: " + narrow(path));
        library_ = LoadLibraryW(path.c_str());
        if (!library_)
            return fail("cannot load the application library: " + narrow(path) + " (error " +
                        std::to_string(GetLastError()) + ")");
        const std::string symbol = project_.entrypoint().empty() ? std::string(kAppEntrySymbol) : project_.entrypoint();
        FARPROC address = GetProcAddress(library_, symbol.c_str());
        if (!address)
            return fail("the application library has no entry point " + symbol);
        entry_ = reinterpret_cast<AppEntryFunction>(reinterpret_cast<void*>(address));
    }
    running_ = true;
    entry_(this);
    return true;
}

const char* Engine::argument(std::size_t index) const
{
    const auto& arguments = project_.entrypointArguments();
    return index < arguments.size() ? arguments[index].c_str() : nullptr;
}

void Engine::setSystemFontsReloadedCallback(void (*callback)(void* data), void* data)
{
    fontsReloaded_ = callback;
    fontsReloadedData_ = data;
}

PluginRegistrar* Engine::registrarForPlugin(const std::string& pluginName)
{
    auto it = registrars_.find(pluginName);
    if (it == registrars_.end()) {
        it = registrars_.emplace(pluginName, std::make_unique<PluginRegistrar>(pluginName, this, hostView_)).first;
        pluginOrder_.push_back(pluginName);
    }
    return it->second.get();
}

void Engine::setNextFrameCallback(std::function<void()> callback)
{
    nextFrame_ = std::move(callback);
}

void Engine::notifyFrameRendered()
{
    // Dropped before it runs: a callback that renders again must not re-enter.
    auto callback = std::move(nextFrame_);
    nextFrame_ = nullptr;
    if (callback)
        callback();
}

void Engine::reloadSystemFonts()
{
    ++fontReloads_;
    if (fontsReloaded_)
        fontsReloaded_(fontsReloadedData_);
}

void Engine::addTopLevelWindowProcDelegate(TopLevelWindowProcDelegate delegate)
{
    delegates_.push_back(std::move(delegate));
}

std::optional<LRESULT> Engine::handleTopLevelWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    for (const auto& delegate : delegates_) {
        if (auto result = delegate(window, message, wparam, lparam))
            return result;
    }
    return std::nullopt;
}

}  // namespace embedding
