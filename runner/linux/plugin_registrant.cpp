#include "runner/linux/plugin_registrant.h"

#include "plugins/connectivity/connectivity_plugin.h"
#include "plugins/secure_storage/secure_storage_plugin.h"
#include "runner/linux/audio_channel.h"
#include "runner/linux/gallery_channel.h"

#include <utility>
#include <vector>

namespace quillo::runner {
namespace {

using Entry = std::pair<const char*, embedding::PluginRegisterFunction>;

// Fixed order: audio player, connectivity, file selector, secure storage,
// WebRTC, SFU client, media player (video), media player video output,
// permissions, audio recorder, share, URL launcher.
const std::vector<Entry>& plugins()
{
    static const std::vector<Entry> list = {
        {"ConnectivityPlugin", &connectivity::registerWithRegistrar},
        {"SecureStoragePlugin", &secure_storage::registerWithRegistrar},
    };
    return list;
}

}  // namespace

QStringList pluginRegistrationOrder()
{
    QStringList names;
    for (const auto& [name, fn] : plugins())
        names.append(QString::fromLatin1(name));
    return names;
}

void registerPlugins(embedding::Engine* engine)
{
    for (const auto& [name, registerFn] : plugins())
        registerFn(engine->registrarForPlugin(QString::fromLatin1(name)));
    // The app's own channels with a native side in the host, not plugins.
    registerGalleryChannel(engine->messenger());
    registerAudioChannel(engine->messenger());
}

}  // namespace quillo::runner
