#include "lib/wallet/views/wallet_routes.h"

#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/route_placeholder_page.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/messages/red_packet_dialog_hook.h"
#include "lib/messages/views/wallet_bubbles.h"
#include "lib/wallet/red_packet_view_model.h"
#include "lib/wallet/views/claim_points_page.h"
#include "lib/wallet/views/gift_points_page.h"
#include "lib/wallet/views/gift_sent_page.h"
#include "lib/wallet/views/points_history_page.h"
#include "lib/wallet/views/red_packet_page.h"
#include "lib/wallet/views/red_packet_records_page.h"
#include "lib/wallet/views/select_gift_friend_page.h"
#include "lib/wallet/views/select_gift_member_page.h"
#include "lib/wallet/views/send_red_packet_page.h"
#include "lib/wallet/views/wallet_home_page.h"

#include <QPointer>

namespace quillo {
namespace {

// Someone else's red packet from a chat card: the open-and-claim dialog with
// a new view model for the id, its load started with the content and not
// awaited.
QCoro::Task<void> openOthersRedPacket(QPointer<AppRouter> router, QString redPacketId)
{
    if (!router)
        co_return;
    const auto viewModel = ServiceLocator::instance().get<RedPacketViewModel>(redPacketId);
    startDetached(viewModel->load(), QStringLiteral("RedPacketPage"), QStringLiteral("load"));
    QCoro::Task<void> closing = showRedPacketDialog(router.data(), viewModel);
    co_await std::move(closing);
}

}  // namespace

void installWalletRoutes(AppRouter& router)
{
    router.setPageBuilder(QStringLiteral("wallet"), [](const RouteMatch&) -> QWidget* { return new WalletHomePage(); });
    router.setPageBuilder(QStringLiteral("wallet-bills"),
                          [](const RouteMatch&) -> QWidget* { return new PointsHistoryPage(); });
    router.setPageBuilder(QStringLiteral("red-packet"), [](const RouteMatch& match) -> QWidget* {
        return new RedPacketRecordsPage(match.pathParameter(QStringLiteral("id")));
    });
    // The chats hand their SendRedPacketArgs as the extra; without one the
    // form cannot be built and the router's stand-in page shows instead.
    router.setPageBuilder(QStringLiteral("red-packet-send"), [](const RouteMatch& match) -> QWidget* {
        if (!match.extra.canConvert<SendRedPacketArgs>())
            return new RoutePlaceholderPage(match.name(), match.location.toString());
        return new SendRedPacketPage(match.extra.value<SendRedPacketArgs>());
    });
    router.setPageBuilder(QStringLiteral("wallet-transfer"),
                          [](const RouteMatch&) -> QWidget* { return new SelectGiftFriendPage(); });
    // The group chat hands its GroupConversation, the chats and the pickers
    // a GiftTarget; another extra shows the router's stand-in page.
    router.setPageBuilder(QStringLiteral("wallet-transfer-group"), [](const RouteMatch& match) -> QWidget* {
        if (!match.extra.canConvert<GroupConversation>())
            return new RoutePlaceholderPage(match.name(), match.location.toString());
        return new SelectGiftMemberPage(match.extra.value<GroupConversation>());
    });
    router.setPageBuilder(QStringLiteral("wallet-transfer-amount"), [](const RouteMatch& match) -> QWidget* {
        if (!match.extra.canConvert<GiftTarget>())
            return new RoutePlaceholderPage(match.name(), match.location.toString());
        return new GiftPointsPage(match.extra.value<GiftTarget>());
    });
    router.setPageBuilder(QStringLiteral("wallet-transfer-sent"),
                          [](const RouteMatch&) -> QWidget* { return new GiftSentPage(); });
    // The transfer bubble hands the gift's message and whether it is the
    // user's own.
    router.setPageBuilder(QStringLiteral("wallet-transfer-detail"), [](const RouteMatch& match) -> QWidget* {
        if (!match.extra.canConvert<PointsTransferRouteArgs>())
            return new RoutePlaceholderPage(match.name(), match.location.toString());
        const auto args = match.extra.value<PointsTransferRouteArgs>();
        return new ClaimPointsPage(args.message, args.isMine);
    });
    QPointer<AppRouter> target(&router);
    setRedPacketDialogOpener(
        [target](QString redPacketId) { return openOthersRedPacket(target, std::move(redPacketId)); });
}

}  // namespace quillo
