#include "lib/app/startup/session_reset.h"

#include "lib/app/startup/app_registration.h"
#include "lib/calls/calls_registration.h"
#include "lib/contacts/contacts_registration.h"
#include "lib/groups/groups_registration.h"
#include "lib/media/media_registration.h"
#include "lib/settings/teen_mode/teen_mode_registration.h"
#include "lib/settings/wallpapers/wallpaper_registration.h"
#include "lib/transport/transport_registration.h"
#include "lib/wallet/wallet_registration.h"

namespace quillo {

// The roster's sixteen places, one line per subsystem step, in this order:
//   1 upload jobs, 2 voice playback, 3 video thumbnails, 4 downloads,
//   5 played voice marks, 6 teen mode, 7 the incoming-call handler, 8 the
//   wallet, 9 the group access cache, 10 the account's feature flags, 11 the
//   direct-conversation cache, 12 the pending chat request, 13 the socket,
//   14 the chat wallpapers, 15 the attachment cache, 16 the friend remarks.
// A subsystem that is built adds its line at its place and its fakes to the
// order test; each step guards its own services, so no failure stops the
// places after it.
QCoro::Task<void> resetSubsystemSessions()
{
    co_await resetMediaSession();      // 1-5
    resetTeenModeSession();            // 6
    co_await resetCallsSession();      // 7
    resetWalletSession();              // 8
    co_await resetGroupsSession();     // 9
    co_await resetTransportSession();  // 10, 11
    resetAppSession();                 // 12
    resetTransportConnection();        // 13
    co_await resetWallpaperSession();  // 14
    co_await clearMediaCache();        // the signed addresses, the attachment cache 15
    co_await resetContactsSession();   // 16
}

}  // namespace quillo
