#include "lib/wallet/red_packet_view_model.h"

#include "lib/base/logger.h"

namespace quillo {

namespace {

RedPacketDialogOpener& dialogOpener()
{
    static RedPacketDialogOpener opener;
    return opener;
}

}  // namespace

RedPacketViewModel::RedPacketViewModel(QString redPacketId) : redPacketId_(std::move(redPacketId)) {}

QCoro::Task<void> RedPacketViewModel::load()
{
    ++loadCount_;
    notifyIfActive();
    co_return;
}

void setRedPacketDialogOpener(RedPacketDialogOpener opener)
{
    dialogOpener() = std::move(opener);
}

QCoro::Task<void> openRedPacketDialog(QString redPacketId)
{
    const RedPacketDialogOpener opener = dialogOpener();
    if (!opener) {
        debugLog(QStringLiteral("[RedPacketViewModel] no red packet dialog installed"));
        co_return;
    }
    co_await opener(redPacketId);
}

}  // namespace quillo
