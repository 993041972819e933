/*
 * Signs the user out and holds the hook through which start-up installs the reset of the account's
 * services. signOut runs in stages: the push and badge clean-up with a time limit, the services
 * reset, the wipes of the secure store and the organization, then the router. The stages catch
 * their own errors so that a failing one does not keep the next from running. confirmSignOut and
 * signOutIpBlocked put a dialog in front of the same signOut.
 */
#include "lib/session/sign_out.h"

#include "lib/app/app_appearance.h"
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

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>

#include <vector>

namespace quillo {
namespace {

// Keeps a slow or unreachable push service from holding up sign-out for more than a second.
constexpr std::chrono::milliseconds kPushCleanupLimit{1000};

// Both steps are optional and are started before the wait, so they share the one limit instead of
// having one each. An exception from here is caught in signOut.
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

// Needs a non-null exception pointer, since it is rethrown to get at the typed error. A
// std::exception adds its stack suffix to the line; anything else is logged without one.
void logLocalCleanupFailure(std::exception_ptr failure)
{
    QString line = QStringLiteral("[SessionReset] Local cleanup failed: %1").arg(describeError(failure));
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        line += stackSuffixFor(error);
    } catch (...) {
    }
    debugLog(line);
}

// Waits for a wipe that was started; its failure is logged.
QCoro::Task<void> finishWipe(QCoro::Task<void> wipe)
{
    // Catches every kind of exception, so that localCleanup's loop goes on to the next wipe when
    // one fails.
    std::exception_ptr failure;
    try {
        co_await std::move(wipe);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logLocalCleanupFailure(failure);
}

// The secure store's wipe (every key: the session, the organization, the
// install id) and the organization's clear, started side by side. Both run
// whatever the roster did, so that no token of the account stays behind.
QCoro::Task<void> localCleanup()
{
    // The services are reset first and awaited, so the wipes begin after the awaited resets have
    // ended. This call logs its own failures and doesn't throw them.
    co_await resetSessionServices();
    auto& locator = ServiceLocator::instance();
    // Both pointers are declared outside the try blocks so that the services stay alive until
    // their wipes have been awaited below.
    std::shared_ptr<SecureStore> store;
    std::shared_ptr<TenantEndpointStore> endpoints;
    std::vector<QCoro::Task<void>> wipes;
    // The two lookups have separate try blocks: if the secure store cannot be fetched or its wipe
    // cannot start, the organization is still cleared.
    try {
        if (locator.isRegistered<SecureStore>()) {
            store = locator.get<SecureStore>();
            wipes.push_back(store->deleteAll());
        }
    } catch (...) {
        logLocalCleanupFailure(std::current_exception());
    }
    try {
        if (locator.isRegistered<TenantEndpointStore>()) {
            endpoints = locator.get<TenantEndpointStore>();
            wipes.push_back(endpoints->clearTenant());
        }
    } catch (...) {
        logLocalCleanupFailure(std::current_exception());
    }
    // The wipes are already running at this point, so awaiting them one after the other doesn't
    // put them in sequence.
    for (auto& wipe : wipes)
        co_await finishWipe(std::move(wipe));
}

// A door with an arrow leaving it, in the colour of destructive actions.
QIcon logOutIcon()
{
    QIcon icon;
    // Draws the icon at two sizes, so that a high-density screen can use the larger pixmap instead
    // of scaling up the small one.
    for (const int side : {28, 56}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // The shapes below use a 24 by 24 grid. At side 28 a unit is about 1.17 pixels, so the
        // arrow's tip at (20, 12) lands near (23.3, 14); at side 56 it lands near (46.7, 28). The
        // pen's width of 2 scales along with it.
        const qreal unit = side / 24.0;
        painter.scale(unit, unit);
        QPen pen(currentShellColors().destructive, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        // The door is an open bracket: its right side is left out so that the arrow's shaft can
        // pass through.
        QPainterPath door;
        door.moveTo(10, 4);
        door.lineTo(5, 4);
        door.lineTo(5, 20);
        door.lineTo(10, 20);
        painter.drawPath(door);
        painter.drawLine(QPointF(10, 12), QPointF(20, 12));
        QPainterPath head;
        head.moveTo(16, 8);
        head.lineTo(20, 12);
        head.lineTo(16, 16);
        painter.drawPath(head);
        // Painting has to end before the pixmap is handed to the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// Shared by the whole process and not locked, so signOutIpBlocked must be called from one thread.
bool ipBlockedSignOutRunning = false;

// A function-local static is built on first use, so the hook can be installed regardless of the
// order in which other static objects are initialized.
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
    // Works on a copy: if another reset is installed during the await, the function object whose
    // coroutine is running, along with its captures, stays alive.
    const SessionServicesReset reset = sessionServicesReset();
    if (!reset)
        co_return;
    // Each place guards itself; this catches what falls between them.
    std::exception_ptr failure;
    try {
        auto running = reset();
        co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        debugLog(QStringLiteral("[SessionReset] Session services reset failed: %1").arg(describeError(failure)));
}

QCoro::Task<void> signOut()
{
    // Has its own try block, so that a push clean-up that throws doesn't skip the wipe of the
    // stored session.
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
    // The flag changes after the stack is popped and before the navigation, so the new location is
    // already opened as signed out.
    setSignedIn(false);
    const QVariant continueToLogin = true;
    goToLocation(QString::fromLatin1(kSignedOutLocation), continueToLogin);
}

QCoro::Task<void> confirmSignOut(QObject* screen)
{
    // The screen can be destroyed while the dialog is open. QPointer then turns null, where a raw
    // pointer would dangle.
    const QPointer<QObject> caller(screen);
    const AppLocalizations texts = appTextsOf();
    ConfirmDialogRequest request(texts.pick("退出登录", "Log out"),
                                 texts.pick("退出后需要重新验证手机号才能登录。",
                                            "You'll need to verify your phone number again to sign back in."),
                                 texts.pick("退出登录", "Log out"));
    request.destructive = true;
    request.icon = logOutIcon();
    const bool confirmed = co_await showConfirmDialog(std::move(request));
    // A null `screen` also ends here: the dialog is shown, but even a confirmed answer doesn't
    // sign out.
    if (!confirmed || !caller)
        co_return;
    co_await signOut();
}

QCoro::Task<void> signOutIpBlocked()
{
    if (ipBlockedSignOutRunning)
        co_return;
    // Set before the first await, so a notice that arrives while the dialog is open finds the run
    // in progress.
    ipBlockedSignOutRunning = true;
    std::exception_ptr failure;
    try {
        // With no router hooks installed the dialog is left out and sign-out starts at once.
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
    // Reached on success and on failure alike, because the exception was held above. Rethrowing
    // without this step would leave the flag set, and later notices would be ignored until the
    // process restarts.
    ipBlockedSignOutRunning = false;
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace quillo
