#include "lib/wallet/views/wallet_routes.h"

#include "lib/app/widgets/app_router.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/messages/red_packet_dialog_hook.h"
#include "lib/wallet/red_packet_view_model.h"
#include "lib/wallet/views/points_history_page.h"
#include "lib/wallet/views/red_packet_page.h"
#include "lib/wallet/views/red_packet_records_page.h"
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
    QPointer<AppRouter> target(&router);
    setRedPacketDialogOpener(
        [target](QString redPacketId) { return openOthersRedPacket(target, std::move(redPacketId)); });
}

}  // namespace quillo
