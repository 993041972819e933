#include "runner/windows/embedding_win32/plugin_registrar.h"

#include "runner/windows/embedding_win32/engine.h"

namespace embedding {

PluginRegistrar::PluginRegistrar(std::string pluginName, Engine* engine, HWND view)
    : pluginName_(std::move(pluginName)), engine_(engine), view_(view)
{
}

void PluginRegistrar::registerTopLevelWindowProcDelegate(TopLevelWindowProcDelegate delegate)
{
    engine_->addTopLevelWindowProcDelegate(std::move(delegate));
}

}  // namespace embedding
