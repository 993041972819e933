/*
 * Forwards the transport's requests for dialogs, navigation and session work to the shell's free
 * functions. The object keeps no state, so each call sees the router hooks and the service
 * registrations as they are at that moment.
 */
#include "lib/app/startup/shell_transport_hooks.h"

#include "lib/app/app_localizations.h"
#include "lib/app/router_redirect.h"
#include "lib/app/session_flags.h"
#include "lib/app/ui_hooks.h"
#include "lib/base/service_locator.h"
#include "lib/session/sign_out.h"
#include "lib/settings/teen_mode/teen_mode_service.h"

namespace quillo {

bool ShellTransportHooks::hasNavigatorContext() const
{
    return routerHooks() != nullptr;
}

bool ShellTransportHooks::isChinese() const
{
    // The namespace qualifier is required: a bare isChinese() would find this member first and
    // recurse without end.
    return quillo::isChinese();
}

QCoro::Task<void> ShellTransportHooks::showInfoDialog(QString title, QString message)
{
    InfoDialogRequest request(std::move(title), std::move(message));
    co_await quillo::showInfoDialog(std::move(request));
}

QCoro::Task<void> ShellTransportHooks::resetSessionServices()
{
    co_await quillo::resetSessionServices();
}

void ShellTransportHooks::setSignedIn(bool signedIn)
{
    quillo::setSignedIn(signedIn);
}

void ShellTransportHooks::goToOrganizationCode()
{
    goToLocation(QString::fromLatin1(kSignedOutLocation));
}

void ShellTransportHooks::onTeenModeLocked(const QJsonValue& body)
{
    auto& locator = ServiceLocator::instance();
    // Asked on every call; with no teen-mode service registered the response body is dropped.
    if (locator.isRegistered<TeenModeService>())
        locator.get<TeenModeService>()->onLockedResponse(body);
}

}  // namespace quillo
