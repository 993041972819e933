#pragma once

#include "embedding/engine.h"

#include <QStringList>

namespace quillo::runner {

// The native plugins in the order they are registered with the engine.
// Plugins that are not built yet are left out of the list, not reordered.
QStringList pluginRegistrationOrder();

void registerPlugins(embedding::Engine* engine);

}  // namespace quillo::runner
