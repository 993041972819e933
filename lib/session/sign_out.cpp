#include "lib/session/sign_out.h"

#include "lib/app/app_localizations.h"
#include "lib/app/badge/app_icon_badge.h"
#include "lib/app/badge/push_notification_service.h"
#include "lib/app/router_redirect.h"
#include "lib/app/session_flags.h"
#include "lib/app/ui_hooks.h"
#include "lib/base/bounded_wait.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/base/stack_trace.h"
#include "lib/session/tenant_endpoint_store.h"
#include "lib/transport/stores/secure_store.h"

#include <vector>

namespace quillo {
namespace {

constexpr std::chrono::milliseconds kPushCleanupLimit{1000};

QCoro::Task<void> pushAndBadgeCleanup()
{
    auto& locator = ServiceLocator::instance();
    std::vector<QCoro::Task<void>> steps;
    if (locator.isRegistered<PushNotificationService>())
        steps.push_back(locator.get<PushNotificationService>()->signOutCleanup());
    if (locator.isRegistered<AppIconBadge>())
        steps.push_back(locator.get<AppIconBadge>()->clear());
    co_await waitAllWithin(std::move(steps), kPushCleanupLimit);
}

QCoro::Task<void> localCleanup()
{
    co_await resetSessionServices();
    auto& locator = ServiceLocator::instance();
    // The secure store's wipe and the organization's clear side by side.
    std::vector<QCoro::Task<void>> wipes;
    if (locator.isRegistered<SecureStore>())
        wipes.push_back(locator.get<SecureStore>()->deleteAll());
    if (locator.isRegistered<TenantEndpointStore>())
        wipes.push_back(locator.get<TenantEndpointStore>()->clearTenant());
    co_await waitAll(std::move(wipes));
}

bool ipBlockedSignOutRunning = false;

SessionServicesReset& sessionServicesReset()
{
    static SessionServicesReset reset;
    return reset;
}

}  // namespace

void setSessionServicesReset(SessionServicesReset reset)
{
    sessionServicesReset() = std::move(reset);
}

QCoro::Task<void> resetSessionServices()
{
    const SessionServicesReset reset = sessionServicesReset();
    if (reset)
        co_await reset();
}

QCoro::Task<void> signOut()
{
    try {
        co_await pushAndBadgeCleanup();
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[SessionReset] Push cleanup could not start: %1").arg(describeError(error)) +
                 stackSuffixFor(error));
    }
    try {
        co_await localCleanup();
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[SessionReset] Local cleanup failed: %1").arg(describeError(error)) +
                 stackSuffixFor(error));
    }
    // Bounded, so a router that refuses to pop cannot hold sign-out in a loop.
    for (int i = 0; i < 1000 && routerCanPop(); ++i)
        routerPopIfPossible();
    setSignedIn(false);
    const QVariant continueToLogin = true;
    goToLocation(QString::fromLatin1(kSignedOutLocation), continueToLogin);
}

QCoro::Task<void> signOutIpBlocked()
{
    if (ipBlockedSignOutRunning)
        co_return;
    ipBlockedSignOutRunning = true;
    std::exception_ptr failure;
    try {
        if (routerHooks()) {
            const AppLocalizations texts = appTextsOf();
            InfoDialogRequest request(texts.pick("访问被拒绝", "Access denied"),
                                      texts.pick("您的网络地址已被封禁，将退出登录。",
                                                 "Your network address has been blocked. You will be signed out."),
                                      false);
            co_await showInfoDialog(std::move(request));
        }
        co_await signOut();
    } catch (...) {
        failure = std::current_exception();
    }
    ipBlockedSignOutRunning = false;
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace quillo
