#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

namespace embedding {

class Engine;

// Gets the first pick of the host's top-level window messages; a result ends
// the message's handling.
using TopLevelWindowProcDelegate =
    std::function<std::optional<LRESULT>(HWND window, UINT message, WPARAM wparam, LPARAM lparam)>;

// What one native plugin receives when it is registered.
class PluginRegistrar {
public:
    PluginRegistrar(std::string pluginName, Engine* engine, HWND view);

    const std::string& pluginName() const { return pluginName_; }
    HWND view() const { return view_; }

    void registerTopLevelWindowProcDelegate(TopLevelWindowProcDelegate delegate);

    // A plugin's registration function reports here that it ran, so the host's
    // registrations can be checked without the plugin libraries.
    void markPluginRegistered() { ++registrationCount_; }
    int registrationCount() const { return registrationCount_; }

private:
    std::string pluginName_;
    Engine* engine_;
    HWND view_;
    int registrationCount_ = 0;
};

// Every plugin library exports one function of this shape.
using PluginRegisterFunction = void (*)(PluginRegistrar* registrar);

}  // namespace embedding
