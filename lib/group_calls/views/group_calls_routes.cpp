#include "lib/group_calls/views/group_calls_routes.h"

#include "lib/app/widgets/app_router.h"
#include "lib/group_calls/views/group_call_member_picker.h"
#include "lib/group_calls/views/group_call_page.h"

#include <QPointer>

namespace quillo {
namespace {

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
    auto* page = new GroupCallPage(std::move(args));
    QCoro::Task<QVariant> closed = router->pushPage(page);
    co_await std::move(closed);
}

}  // namespace

void installGroupCallsRoutes(AppRouter& router)
{
    QPointer<AppRouter> target(&router);
    setGroupCallPickerOpener([target](GroupCallSelectArgs args) { return pushPicker(target, std::move(args)); });
    setGroupCallPageOpener([target](GroupCallStartArgs args) { return pushCallPage(target, std::move(args)); });
}

}  // namespace quillo
