/*
 * Stores a plugin's registration values; view() turns null once the widget is destroyed.
 */
#include "embedding/plugin_registrar.h"

namespace embedding {

PluginRegistrar::PluginRegistrar(QString pluginName, BinaryMessenger* messenger, QWidget* view)
    : pluginName_(std::move(pluginName)), messenger_(messenger), view_(view)
{
}

}  // namespace embedding
