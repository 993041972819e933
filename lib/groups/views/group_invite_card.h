#pragma once

#include "lib/messages/views/painted_part.h"

#include <QString>

#include <optional>

namespace quillo {

// The card a chat shows for a message that is one group-invite link: the
// invitation's title, the link and an "Open" button that goes to the invite's
// page ("/g/" and the code), where the group is looked up and joined. A
// stand-in until the groups land: it shows what the message carries and
// looks nothing up itself.
class GroupInviteCard : public PaintedPart {
public:
    static constexpr int kWidth = 240;

    GroupInviteCard(PartContext context, QString inviteCode, QString link, bool own, std::optional<QString> senderName);

    const QString& inviteCode() const { return inviteCode_; }
    QString title() const;

    QString accessibleName() const override;

protected:
    QSize layout(int width) override;
    void paintPart(QPainter& painter) override;

private:
    QString inviteCode_;
    QString link_;
    bool own_;
    std::optional<QString> senderName_;
    QRect buttonRect_;
};

// Lets the message bubbles draw the card (the bubble-part registry's
// group-invite entry); the groups' install function calls it.
void registerGroupInviteCardPart();

}  // namespace quillo
