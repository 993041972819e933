#pragma once

#include <qcorotask.h>

namespace quillo {

// The push side of the app on this desktop: no push provider, no VoIP push
// and no icon badge exist here, so every operation completes at once and
// changes nothing.
class PushNotificationService {
public:
    // Post-consent start-up.
    QCoro::Task<void> initialize();
    // The incoming-call wake-up channel's start-up.
    QCoro::Task<void> initializeVoip();
    // Puts the number on the app icon; there is no icon badge here.
    QCoro::Task<void> writeBadge(int count);
    // Sign-out's clean-up of the push registration.
    QCoro::Task<void> signOutCleanup();
};

}  // namespace quillo
