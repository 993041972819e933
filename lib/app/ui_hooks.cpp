/*
 * Lets logic code navigate and open dialogs without knowing the shell's widgets. Two process-wide
 * slots hold the registered router and dialogs, and the free functions forward to whatever is
 * registered at the time of the call. With an empty slot they do nothing or give a neutral answer,
 * so callers need no check of their own.
 */
#include "lib/app/ui_hooks.h"

#include "lib/app/router_redirect.h"

namespace quillo {
namespace {

// Returned by reference, so the setter and the getter share this one pointer.
RouterHooks*& routerSlot()
{
    static RouterHooks* hooks = nullptr;
    return hooks;
}

DialogHooks*& dialogSlot()
{
    static DialogHooks* hooks = nullptr;
    return hooks;
}

// Stands in for a push without a router: the awaiting caller goes on with an invalid QVariant.
QCoro::Task<QVariant> noResult()
{
    co_return QVariant();
}

QCoro::Task<bool> notConfirmed()
{
    co_return false;
}

QCoro::Task<void> nothingShown()
{
    co_return;
}

}  // namespace

RouterHooks::~RouterHooks() = default;

bool RouterHooks::removePage(QObject*)
{
    return false;
}

QObject* RouterHooks::currentPage() const
{
    return nullptr;
}

DialogHooks::~DialogHooks() = default;

// The pointer is not owned: a replaced router is not deleted, and null unregisters.
void setRouterHooks(RouterHooks* hooks)
{
    routerSlot() = hooks;
}

RouterHooks* routerHooks()
{
    return routerSlot();
}

void goToChats()
{
    goToLocation(QString::fromLatin1(kChatsPath));
}

void goToLocation(const QString& location, const QVariant& extra)
{
    if (auto* hooks = routerHooks())
        hooks->go(location, extra);
}

QCoro::Task<QVariant> pushRoute(const QString& location, const QVariant& extra)
{
    if (auto* hooks = routerHooks())
        return hooks->push(location, extra);
    return noResult();
}

bool routerCanPop()
{
    auto* hooks = routerHooks();
    return hooks && hooks->canPop();
}

// A null page gives false before the router is asked.
bool routerRemovePage(QObject* page)
{
    auto* hooks = routerHooks();
    return hooks && page && hooks->removePage(page);
}

// Checks canPop() first, so the call is harmless on the last page.
void routerPopIfPossible(const QVariant& result)
{
    auto* hooks = routerHooks();
    if (hooks && hooks->canPop())
        hooks->pop(result);
}

void refreshRouter()
{
    if (auto* hooks = routerHooks())
        hooks->refresh();
}

QString currentRouterLocation()
{
    auto* hooks = routerHooks();
    return hooks ? hooks->currentLocation() : QString();
}

void setDialogHooks(DialogHooks* hooks)
{
    dialogSlot() = hooks;
}

DialogHooks* dialogHooks()
{
    return dialogSlot();
}

QCoro::Task<bool> showConfirmDialog(ConfirmDialogRequest request)
{
    if (auto* hooks = dialogHooks())
        return hooks->confirm(std::move(request));
    return notConfirmed();
}

QCoro::Task<void> showInfoDialog(InfoDialogRequest request)
{
    if (auto* hooks = dialogHooks())
        return hooks->inform(std::move(request));
    return nothingShown();
}

}  // namespace quillo
