/*
 * Holds one process-wide pointer to the registered hooks and supplies do-nothing defaults, so
 * transportUiHooks has an object to return even before registration.
 */
#include "lib/transport/http/transport_ui_hooks.h"

namespace quillo {

namespace {
TransportUiHooks*& registered()
{
    static TransportUiHooks* hooks = nullptr;
    return hooks;
}
}  // namespace

TransportUiHooks::~TransportUiHooks() = default;

bool TransportUiHooks::hasNavigatorContext() const
{
    return false;
}

bool TransportUiHooks::isChinese() const
{
    return false;
}

QCoro::Task<void> TransportUiHooks::showInfoDialog(QString, QString)
{
    co_return;
}

QCoro::Task<void> TransportUiHooks::resetSessionServices()
{
    co_return;
}

void TransportUiHooks::setSignedIn(bool) {}

void TransportUiHooks::goToOrganizationCode() {}

void TransportUiHooks::onTeenModeLocked(const QJsonValue&) {}

void setTransportUiHooks(TransportUiHooks* hooks)
{
    registered() = hooks;
}

TransportUiHooks& transportUiHooks()
{
    static TransportUiHooks fallback;
    // The pointer is read on each call, so a kept reference does not follow a later registration.
    // A registered object must stay alive until it is replaced or cleared.
    return registered() ? *registered() : fallback;
}

}  // namespace quillo
