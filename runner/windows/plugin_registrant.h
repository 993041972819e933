#pragma once

#include "runner/windows/embedding_win32/engine.h"

#include <string>
#include <vector>

namespace quillo::runner {

// The native plugins in the order they are registered with the engine.
std::vector<std::string> pluginRegistrationOrder();

void registerPlugins(embedding::Engine* engine);

}  // namespace quillo::runner
