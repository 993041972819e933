#pragma once

#include "embedding/plugin_registrar.h"
#include "plugins/plugin_export.h"

#include <QString>

namespace quillo::secure_storage {

// Channel "quillo/secure_storage": string secrets in the desktop's Secret
// Service, never in a plain file.
//   read {key}          → the value, or null when absent
//   write {key, value}  → null
//   delete {key}        → null
//   deleteAll           → null; removes every key this plugin wrote
// Errors arrive as code "keychain_error" with the backend's message.
inline constexpr const char* kChannel = "quillo/secure_storage";

// The keychain service name entries are filed under.
QUILLO_PLUGIN_EXPORT void setServiceName(const QString& name);

QUILLO_PLUGIN_EXPORT void registerWithRegistrar(embedding::PluginRegistrar* registrar);

}  // namespace quillo::secure_storage
