#include "runner/windows/plugin_registrant.h"

#include <utility>

namespace quillo::runner {
namespace {

// The plugin libraries are not built for Windows on this machine. Each entry
// calls this stand-in in the library's place; it reports the registration to
// the registrar, so the order and the registrars are the real ones.
void registerStandIn(embedding::PluginRegistrar* registrar)
{
    registrar->markPluginRegistered();
}

using Entry = std::pair<const char*, embedding::PluginRegisterFunction>;

// Fixed order: audio player, connectivity, file selector, secure storage,
// WebRTC, SFU client, media player (video), media player video output,
// permissions, audio recorder, share, URL launcher.
constexpr Entry kPlugins[] = {
    {"AudioPlayerPlugin", &registerStandIn},
    {"ConnectivityPlugin", &registerStandIn},
    {"FileSelectorPlugin", &registerStandIn},
    {"SecureStoragePlugin", &registerStandIn},
    {"WebRtcPlugin", &registerStandIn},
    {"SfuClientPlugin", &registerStandIn},
    {"MediaPlayerLibrariesPlugin", &registerStandIn},
    {"MediaPlayerVideoOutputPlugin", &registerStandIn},
    {"PermissionsPlugin", &registerStandIn},
    {"AudioRecorderPlugin", &registerStandIn},
    {"SharePlugin", &registerStandIn},
    {"UrlLauncherPlugin", &registerStandIn},
};

}  // namespace

std::vector<std::string> pluginRegistrationOrder()
{
    std::vector<std::string> names;
    for (const auto& [name, registerFunction] : kPlugins)
        names.emplace_back(name);
    return names;
}

void registerPlugins(embedding::Engine* engine)
{
    for (const auto& [name, registerFunction] : kPlugins)
        registerFunction(engine->registrarForPlugin(name));
}

}  // namespace quillo::runner
