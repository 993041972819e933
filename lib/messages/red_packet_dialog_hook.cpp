/*
 * Keeps one process-wide opener callback in a function-local static and awaits it whenever a card
 * asks for the dialog.
 */
#include "lib/messages/red_packet_dialog_hook.h"

#include "lib/base/logger.h"

namespace quillo {

namespace {

RedPacketDialogOpener& dialogOpener()
{
    static RedPacketDialogOpener opener;
    return opener;
}

}  // namespace

void setRedPacketDialogOpener(RedPacketDialogOpener opener)
{
    dialogOpener() = std::move(opener);
}

QCoro::Task<void> openRedPacketDialog(QString redPacketId)
{
    // The local copy keeps the callable alive across the suspension, even if another opener is
    // installed meanwhile.
    const RedPacketDialogOpener opener = dialogOpener();
    if (!opener) {
        debugLog(QStringLiteral("[RedPacketDialogHook] no red packet dialog installed"));
        co_return;
    }
    co_await opener(redPacketId);
}

}  // namespace quillo
