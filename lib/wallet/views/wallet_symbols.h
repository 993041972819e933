#pragma once

#include "lib/wallet/points_bill.h"

#include <QColor>
#include <QPainter>
#include <QRectF>

namespace quillo {

// The symbols the wallet pages draw themselves, each fitted into the square
// of the box.
enum class WalletSymbol {
    giftBox,
    opposedArrows,
    incomingArrow,
    eye,
    eyeStruck,
    receipt,
    chevronRight,
    chevronDown,
};

WalletSymbol walletSymbolOf(BillIcon icon);
void drawWalletSymbol(QPainter& painter, const QRectF& box, WalletSymbol symbol, const QColor& color);

}  // namespace quillo
