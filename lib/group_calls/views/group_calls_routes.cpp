/*
 * Connects the group call openers to one router: each opener runs a coroutine that builds a page,
 * pushes it and finishes when the push task completes. The overlay host is installed in the same
 * call, before the openers.
 */
#include "lib/group_calls/views/group_calls_routes.h"

#include "lib/app/widgets/app_router.h"
#include "lib/group_calls/views/floating_group_call_window.h"
#include "lib/group_calls/views/group_call_member_picker.h"
#include "lib/group_calls/views/group_call_screen.h"

#include <QPointer>

namespace quillo {
namespace {

// The router comes as a weak pointer held by value in the coroutine; when it is already destroyed,
// the task ends before a page is allocated.
QCoro::Task<void> pushPicker(QPointer<AppRouter> router, GroupCallSelectArgs args)
{
    if (!router)
        co_return;
    auto* page = new GroupCallMemberPicker(std::move(args));
    QCoro::Task<QVariant> closed = router->pushPage(page);
    co_await std::move(closed);
}

QCoro::Task<void> pushCallPage(QPointer<AppRouter> router, GroupCallStartArgs args)
{
    if (!router)
        co_return;
    auto* page = new GroupCallScreen(std::move(args));
    QCoro::Task<QVariant> closed = router->pushPage(page);
    co_await std::move(closed);
}

}  // namespace

void installGroupCallsRoutes(AppRouter& router)
{
    installGroupCallOverlayHost();
    QPointer<AppRouter> target(&router);
    setGroupCallPickerOpener([target](GroupCallSelectArgs args) { return pushPicker(target, std::move(args)); });
    setGroupCallPageOpener([target](GroupCallStartArgs args) { return pushCallPage(target, std::move(args)); });
}

}  // namespace quillo
