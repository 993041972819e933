#pragma once

#include "embedding/plugin_registrar.h"
#include "plugins/plugin_export.h"

#include <QStringList>

namespace quillo::connectivity {

// Method channel "quillo/connectivity": "check" → list of the kinds of
// network that are up ("wifi", "ethernet", "mobile", "vpn", "other"), or
// ["none"]. Event channel "quillo/connectivity_status" sends the same list
// whenever it changes.
inline constexpr const char* kMethodChannel = "quillo/connectivity";
inline constexpr const char* kEventChannel = "quillo/connectivity_status";

// The current kinds, from the platform's network information where it has
// a backend, otherwise from the interfaces that are up.
QUILLO_PLUGIN_EXPORT QStringList currentConnectivity();

QUILLO_PLUGIN_EXPORT void registerWithRegistrar(embedding::PluginRegistrar* registrar);

}  // namespace quillo::connectivity
