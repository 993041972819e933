#include "lib/groups/views/groups_routes.h"

#include "lib/app/widgets/app_router.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/groups/views/group_chat_info_page.h"
#include "lib/groups/views/group_invite_card.h"
#include "lib/groups/views/transfer_ownership_page.h"

#include <QPointer>

namespace quillo {
namespace {

QCoro::Task<std::optional<bool>> pushTransferPage(QPointer<AppRouter> router,
                                                  std::shared_ptr<GroupDetailViewModel> detail)
{
    if (!router)
        co_return std::nullopt;
    auto* page = new TransferOwnershipPage(std::move(detail));
    QCoro::Task<QVariant> closed = router->pushPage(page);
    const QVariant value = co_await std::move(closed);
    if (value.typeId() != QMetaType::Bool)
        co_return std::nullopt;
    co_return value.toBool();
}

}  // namespace

void installGroupsRoutes(AppRouter& router)
{
    QPointer<AppRouter> target(&router);
    setTransferOwnershipOpener(
        [target](std::shared_ptr<GroupDetailViewModel> detail) { return pushTransferPage(target, std::move(detail)); });
    registerGroupInviteCardPart();
    router.setPageBuilder(QStringLiteral("group-chat-info"), [](const RouteMatch& match) -> QWidget* {
        return new GroupChatInfoPage(match.extra.value<GroupChatInfoArgs>());
    });
}

}  // namespace quillo
