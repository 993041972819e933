#pragma once

#include <windows.h>

#include <cstddef>

namespace embedding {

// The engine's side of the contract with the application library. The entry
// point receives it once, on the UI thread. Only plain types cross it, so the
// library and the host need not share a C++ runtime.
class AppContext {
public:
    virtual ~AppContext() = default;

    // The entry point's arguments, UTF-8.
    virtual std::size_t argumentCount() const = 0;
    virtual const char* argument(std::size_t index) const = 0;
    virtual const wchar_t* assetsPath() const = 0;
    // The view the application draws into.
    virtual HWND view() const = 0;
    // Called each time the engine has reloaded the system fonts.
    virtual void setSystemFontsReloadedCallback(void (*callback)(void* data), void* data) = 0;
};

using AppEntryFunction = void (*)(AppContext* context);

// The symbol the engine resolves in the application library.
inline constexpr const char kAppEntrySymbol[] = "quillo_app_main";

}  // namespace embedding
