#pragma once

#include "lib/messages/views/painted_part.h"
#include "lib/messages/wallet_card_rules.h"
#include "lib/models/chat_message.h"

namespace quillo {

// A red packet: the orange card with its envelope emblem, the greeting, the
// state label once the packet is done for this user and the footer line; it
// follows openedRedPackets. A tap opens the packet: the own one's page
// ("/red-packets/" + id), someone else's open-and-claim dialog. Without a
// packet id it takes no taps.
class RedPacketBubble : public PaintedPart {
public:
    RedPacketBubble(ChatMessage message, bool isMine, PartContext context);
    ~RedPacketBubble() override;

    const RedPacketCard& card() const { return card_; }
    QRect cardRect() const { return cardRect_; }
    QString accessibleName() const override;

protected:
    QSize layout(int width) override;
    void paintPart(QPainter& painter) override;

private:
    void refresh();
    void open();

    ChatMessage message_;
    bool isMine_;
    RedPacketCard card_;
    int listener_ = -1;
    QRect cardRect_;
    QRect emblem_;
    QRect greeting_;
    QRect label_;
    QRect footer_;
};

// A points gift: the orange (or grey) card with the swap emblem, the amount,
// the note, the title and the state; drawn faded once claimed. A tap always
// opens the gift's detail page ("/wallet/transfer/detail" with the message
// and whether it is the user's own).
class PointsTransferBubble : public PaintedPart {
public:
    PointsTransferBubble(ChatMessage message, bool isMine, PartContext context);

    const PointsTransferCard& card() const { return card_; }
    QRect cardRect() const { return cardRect_; }
    QString accessibleName() const override;

protected:
    QSize layout(int width) override;
    void paintPart(QPainter& painter) override;

private:
    ChatMessage message_;
    bool isMine_;
    PointsTransferCard card_;
    QRect cardRect_;
    QRect emblem_;
    QRect amount_;
    QRect note_;
    QRect footer_;
};

// The extra of "/wallet/transfer/detail": the gift's message and whether it
// is the user's own.
struct PointsTransferRouteArgs {
    ChatMessage message;
    bool isMine = false;
};

}  // namespace quillo

Q_DECLARE_METATYPE(quillo::PointsTransferRouteArgs)
