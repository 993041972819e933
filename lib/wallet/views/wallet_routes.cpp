#include "lib/wallet/views/wallet_routes.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/app_dialog.h"
#include "lib/app/widgets/app_router.h"
#include "lib/base/service_locator.h"
#include "lib/wallet/red_packet_view_model.h"
#include "lib/wallet/views/points_history_page.h"
#include "lib/wallet/views/red_packet_page.h"
#include "lib/wallet/views/wallet_home_page.h"

#include <QPointer>

namespace quillo {
namespace {

// Black at 54 %, over the whole window.
const QColor kRedPacketBarrier(0, 0, 0, 138);

QCoro::Task<void> showRedPacketDialog(QPointer<AppRouter> router, QString redPacketId)
{
    if (!router)
        co_return;
    QWidget* host = overlayHostFor(router.data());
    if (!host)
        co_return;
    const auto viewModel = ServiceLocator::instance().get<RedPacketViewModel>(redPacketId);
    const AppLocalizations texts = appTextsOf(router.data());
    AppDialogRequest request;
    request.title = new RedPacketPage(viewModel);
    request.buttons = {{texts.pick("关闭", "Close"), QVariant(), true, QStringLiteral("redPacketDialogClose")}};
    // Only the close button ends it: a stray tap beside the card must not
    // drop a packet the user is about to open.
    request.barrierDismissible = false;
    auto* dialog = new AppDialogOverlay(host, std::move(request));
    dialog->setObjectName(QStringLiteral("redPacketDialog"));
    dialog->setBarrierColor(kRedPacketBarrier);
    QCoro::Task<std::optional<QVariant>> closing = dialog->result();
    co_await std::move(closing);
    viewModel->dispose();
}

}  // namespace

void installWalletRoutes(AppRouter& router)
{
    router.setPageBuilder(QStringLiteral("wallet"), [](const RouteMatch&) -> QWidget* { return new WalletHomePage(); });
    router.setPageBuilder(QStringLiteral("wallet-bills"),
                          [](const RouteMatch&) -> QWidget* { return new PointsHistoryPage(); });
    QPointer<AppRouter> target(&router);
    setRedPacketDialogOpener(
        [target](QString redPacketId) { return showRedPacketDialog(target, std::move(redPacketId)); });
}

}  // namespace quillo
