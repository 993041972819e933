/*
 * The bare co_return makes each operation a coroutine, so callers can await it although there is
 * nothing to do.
 */
#include "lib/app/badge/push_notification_service.h"

namespace quillo {

QCoro::Task<void> PushNotificationService::initialize()
{
    co_return;
}

QCoro::Task<void> PushNotificationService::initializeVoip()
{
    co_return;
}

QCoro::Task<void> PushNotificationService::writeBadge(int)
{
    co_return;
}

QCoro::Task<void> PushNotificationService::signOutCleanup()
{
    co_return;
}

}  // namespace quillo
