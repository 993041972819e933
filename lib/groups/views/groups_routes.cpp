/*
 * Connects the group pages to the router by name and supplies the function that opens the
 * ownership transfer page. A builder takes its typed arguments out of the match's extra value, or
 * the code out of the path, and makes a new page from them. The transfer goes through here twice:
 * the opener pushes a location with its arguments, and the builder for that page unpacks the same
 * struct. Whoever awaits the opener gets the closing value as a bool, or nothing.
 */
#include "lib/groups/views/groups_routes.h"

#include "lib/app/widgets/app_router.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/groups/group_settings_args.h"
#include "lib/groups/views/add_members_page.h"
#include "lib/groups/views/check_in_success_dialog.h"
#include "lib/groups/views/group_info_screen.h"
#include "lib/groups/views/group_invite_card.h"
#include "lib/groups/views/group_invite_route_page.h"
#include "lib/groups/views/group_join_requests_screen.h"
#include "lib/groups/views/group_member_profile_page.h"
#include "lib/groups/views/group_members_screen.h"
#include "lib/groups/views/group_settings_screen.h"
#include "lib/groups/views/my_groups_screen.h"
#include "lib/groups/views/new_group_info_screen.h"
#include "lib/groups/views/new_group_screen.h"
#include "lib/groups/views/transfer_ownership_page.h"

#include <QPointer>

namespace quillo {
namespace {

// Both parameters are taken by value because a coroutine keeps its own copies while suspended;
// references could outlive what they point to. The result has three states: true, false, and
// nothing when the router is gone or the page closed without a bool.
QCoro::Task<std::optional<bool>> pushTransferPage(QPointer<AppRouter> router,
                                                  std::shared_ptr<GroupDetailViewModel> detail)
{
    if (!router)
        co_return std::nullopt;
    GroupTransferOwnershipArgs args;
    args.detail = std::move(detail);
    const QString location = QStringLiteral("/group-transfer-ownership");
    // The type stored here must match the one the page's builder asks for, since QVariant hands
    // back a default-constructed struct for a type it can't convert.
    const QVariant extra = QVariant::fromValue(args);
    QCoro::Task<QVariant> closed = router->push(location, extra);
    const QVariant value = co_await std::move(closed);
    // Checks the type first because toBool() turns an empty variant into false. An empty value
    // thus gives nothing, while a stored false gives false.
    if (value.typeId() != QMetaType::Bool)
        co_return std::nullopt;
    co_return value.toBool();
}

}  // namespace

void installGroupsRoutes(AppRouter& router)
{
    // The opener is kept after this function returns, so it holds a QPointer, which turns null
    // once the router is destroyed.
    QPointer<AppRouter> target(&router);
    setTransferOwnershipOpener(
        [target](std::shared_ptr<GroupDetailViewModel> detail) { return pushTransferPage(target, std::move(detail)); });
    registerGroupInviteCardPart();
    CheckInSuccessDialog::install();
    router.setPageBuilder(QStringLiteral("join-group-by-link"), [](const RouteMatch& match) -> QWidget* {
        return new GroupInviteRoutePage(match.pathParameter(QStringLiteral("code")));
    });
    router.setPageBuilder(QStringLiteral("group-chat-info"), [](const RouteMatch& match) -> QWidget* {
        return new GroupInfoScreen(match.extra.value<GroupChatInfoArgs>());
    });
    router.setPageBuilder(QStringLiteral("group-join-requests"), [](const RouteMatch& match) -> QWidget* {
        const GroupJoinRequestsArgs args = match.extra.value<GroupJoinRequestsArgs>();
        return new GroupJoinRequestsScreen(args.group, args.detail);
    });
    router.setPageBuilder(QStringLiteral("my-groups"),
                          [](const RouteMatch&) -> QWidget* { return new MyGroupsScreen(); });
    router.setPageBuilder(QStringLiteral("group-settings"), [](const RouteMatch& match) -> QWidget* {
        return new GroupSettingsScreen(match.extra.value<GroupSettingsArgs>().detail);
    });
    router.setPageBuilder(QStringLiteral("group-members"), [](const RouteMatch& match) -> QWidget* {
        return new GroupMembersScreen(match.extra.value<GroupMembersArgs>().detail);
    });
    router.setPageBuilder(QStringLiteral("group-add-members"), [](const RouteMatch& match) -> QWidget* {
        return new AddMembersPage(match.extra.value<AddMembersArgs>().group);
    });
    router.setPageBuilder(QStringLiteral("new-group"), [](const RouteMatch& match) -> QWidget* {
        // value() alone would give default arguments when none were passed, so this test is what
        // lets the page open through its constructor without arguments.
        if (match.extra.canConvert<NewGroupArgs>())
            return new NewGroupScreen(match.extra.value<NewGroupArgs>());
        return new NewGroupScreen();
    });
    router.setPageBuilder(QStringLiteral("new-group-info"), [](const RouteMatch& match) -> QWidget* {
        return new NewGroupInfoScreen(match.extra.value<NewGroupInfoArgs>());
    });
    router.setPageBuilder(QStringLiteral("group-member-profile"), [](const RouteMatch& match) -> QWidget* {
        return new GroupMemberProfilePage(match.extra.value<GroupMemberProfileArgs>());
    });
    router.setPageBuilder(QStringLiteral("group-transfer-ownership"), [](const RouteMatch& match) -> QWidget* {
        return new TransferOwnershipPage(match.extra.value<GroupTransferOwnershipArgs>().detail);
    });
}

}  // namespace quillo
