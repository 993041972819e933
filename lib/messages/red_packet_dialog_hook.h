#pragma once

#include <QString>
#include <qcorotask.h>

#include <functional>

namespace quillo {

// How a red-packet card opens someone else's packet: the wallet views
// install the open-and-claim dialog with their routes, so that the message
// views include no wallet screen. The opener completes when the dialog
// closes.
using RedPacketDialogOpener = std::function<QCoro::Task<void>(QString redPacketId)>;
void setRedPacketDialogOpener(RedPacketDialogOpener opener);
// Nothing without an installed dialog (logged).
QCoro::Task<void> openRedPacketDialog(QString redPacketId);

}  // namespace quillo
