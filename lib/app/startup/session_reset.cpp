#include "lib/app/startup/session_reset.h"

#include "lib/app/startup/app_registration.h"
#include "lib/calls/calls_registration.h"
#include "lib/transport/transport_registration.h"

namespace quillo {

QCoro::Task<void> resetSubsystemSessions()
{
    // Still to join, each from its own subsystem, in this order: uploads,
    // voice playback, video thumbnails, downloads and played marks first;
    // then teen mode before the incoming calls; the wallet and the group
    // access cache after them; after the transport and the shell, the chat
    // wallpapers, the attachment cache and the friend remarks.
    co_await resetCallsSession();
    co_await resetTransportSession();
    resetAppSession();
}

}  // namespace quillo
