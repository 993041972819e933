#pragma once

#include <qcorotask.h>

namespace quillo {

// The attachments and media subsystem's part of the wiring: the file
// transfer service, the chat attachment uploader and the attachment cache,
// lazy singletons.
void registerMediaServices();

// Sign-out has two places of this subsystem, each service guarded on its own:
// first of all (the roster's places 1 to 5: upload jobs, voice playback,
// video thumbnails, downloads and played voice marks, as each is built) and,
// after the other subsystems, the caches: the signed download addresses
// (signed for the account that leaves, like the chat repository's, which the
// transport clears just before) and later the attachment cache (place 15).
QCoro::Task<void> resetMediaSession();
QCoro::Task<void> clearMediaCache();

}  // namespace quillo
