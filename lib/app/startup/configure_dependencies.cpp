// The service roster: every subsystem registers its services, stores,
// repositories and view models here, one line each, in this order, and
// nowhere else. Services are lazy singletons that live for the process (reset
// at sign-out, never replaced); view models are factories, a new one per
// lookup for the screen that asked. Builders look their collaborators up when
// they run, so a subsystem may come before the ones it needs; only the steps
// that run at once (the secure store's migration, the organization restore)
// depend on the order: the organization restore runs before the socket and
// the repositories are registered.
#include "lib/app/startup/dependencies.h"

#include "lib/app/startup/app_registration.h"
#include "lib/app/startup/session_reset.h"
#include "lib/app/startup/wiring_options.h"
#include "lib/base/app_preferences.h"
#include "lib/base/service_locator.h"
#include "lib/calls/calls_registration.h"
#include "lib/chat/chat_registration.h"
#include "lib/contacts/contacts_registration.h"
#include "lib/group_calls/group_calls_registration.h"
#include "lib/groups/groups_registration.h"
#include "lib/media/media_registration.h"
#include "lib/meetings/meetings_registration.h"
#include "lib/screens/chats/chat_list/view_models/chat_list_registration.h"
#include "lib/screens/search/search_registration.h"
#include "lib/session/session_registration.h"
#include "lib/session/sign_out.h"
#include "lib/settings/settings_registration.h"
#include "lib/settings/teen_mode/teen_mode_registration.h"
#include "lib/settings/wallpapers/wallpaper_registration.h"
#include "lib/transport/http/http_client.h"
#include "lib/transport/transport_registration.h"
#include "lib/wallet/wallet_registration.h"
#include "quillo_build/encryption_build_config.h"

namespace quillo {

WiringOptions defaultWiringOptions()
{
    WiringOptions options;
    options.transport.directoryEndpoint = QString::fromUtf8(build_config::kDirectoryEndpoint);
    options.transport.encKeyring = QString::fromUtf8(build_config::kEncKeyring);
    options.transport.encProtocol = build_config::encryptionProtocol();
    return options;
}

QCoro::Task<void> configureDependencies()
{
    const WiringOptions options = defaultWiringOptions();
    co_await configureDependencies(options);
}

QCoro::Task<void> configureDependencies(WiringOptions options)
{
    if (ServiceLocator::instance().isRegistered<HttpClient>())
        co_return;
    const std::shared_ptr<AppPreferences> preferences = co_await loadPreferenceStore();
    setSessionServicesReset(&resetSubsystemSessions);

    co_await registerTransportClients(options.transport);
    co_await registerSessionServices(options.transport.directoryEndpoint);
    registerTransportServices();
    registerMediaServices();
    registerChatServices();
    registerContactsServices();
    registerGroupsServices();
    registerMeetingsServices();
    registerCallsServices();
    registerGroupCallsServices();
    registerSettingsServices();
    registerWallpaperServices();
    registerTeenModeServices();
    registerChatListServices();
    registerSearchServices();
    registerWalletServices();
    registerAppServices(preferences);
}

}  // namespace quillo
