#include "lib/groups/views/groups_routes.h"

#include "lib/app/widgets/app_router.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/groups/views/add_members_page.h"
#include "lib/groups/views/check_in_success_dialog.h"
#include "lib/groups/views/group_chat_info_page.h"
#include "lib/groups/views/group_invite_card.h"
#include "lib/groups/views/group_invite_route_page.h"
#include "lib/groups/views/group_members_screen.h"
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
    CheckInSuccessDialog::install();
    router.setPageBuilder(QStringLiteral("join-group-by-link"), [](const RouteMatch& match) -> QWidget* {
        return new GroupInviteRoutePage(match.pathParameter(QStringLiteral("code")));
    });
    router.setPageBuilder(QStringLiteral("group-chat-info"), [](const RouteMatch& match) -> QWidget* {
        return new GroupChatInfoPage(match.extra.value<GroupChatInfoArgs>());
    });
    router.setPageBuilder(QStringLiteral("group-members"), [](const RouteMatch& match) -> QWidget* {
        return new GroupMembersScreen(match.extra.value<GroupMembersArgs>().detail);
    });
    router.setPageBuilder(QStringLiteral("group-add-members"), [](const RouteMatch& match) -> QWidget* {
        return new AddMembersPage(match.extra.value<AddMembersArgs>().group);
    });
    router.setPageBuilder(QStringLiteral("group-member-profile"), [](const RouteMatch& match) -> QWidget* {
        return new GroupMemberProfilePlaceholder(match.extra.value<GroupMemberProfileArgs>());
    });
}

}  // namespace quillo
