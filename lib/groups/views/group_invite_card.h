#pragma once

#include "lib/messages/views/painted_part.h"
#include "lib/models/group_invite.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class PaintedPicture;

// The card a chat shows for a message that is one group-invite link: the
// group's avatar and name from the invite's preview, the link, and either
// "Tap to join the group" or the chip of my pending request. A tap opens the
// group's chat for a member, else the join sheet; after the sheet the card
// loads its preview again. Cards of one code share the process's preview
// cache, so a chat full of the same invite fetches it once per 30 s.
class GroupInviteCard : public PaintedPart {
public:
    static constexpr int kWidth = 256;

    GroupInviteCard(PartContext context, QString inviteCode, QString link, bool own, std::optional<QString> senderName);
    ~GroupInviteCard() override;

    const QString& inviteCode() const { return inviteCode_; }
    // Another code loads again; the same code changes nothing.
    void setInvite(QString inviteCode, QString link);

    // The preview's name; "…" while loading; "Invalid invite link" otherwise.
    QString title() const;
    // "Tap to join the group", or the pending chip's text.
    QString footerText() const;
    bool showsPendingChip() const;
    const std::optional<GroupInvitePreview>& preview() const { return preview_; }
    bool isLoading() const { return loading_; }
    const std::optional<QString>& errorText() const { return errorText_; }

    // Reads the preview (from the cache unless forced).
    void load(bool force = false);
    // What a tap on the card does; `anchor` is the widget it landed in.
    void tap(QWidget* anchor);

    QString accessibleName() const override;
    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }

protected:
    QSize layout(int width) override;
    void paintPart(QPainter& painter) override;

private:
    class Guard;
    QString language() const;
    void changed();
    void updatePicture();
    void onJoinRequestUpdated(const QJsonObject& payload);
    void onConversationNew(const QJsonObject& payload);

    static QCoro::Task<void> runLoad(QPointer<QObject> guard, GroupInviteCard* card, QString code, QString language,
                                     QString key);
    static QCoro::Task<void> runTap(QPointer<QObject> guard, GroupInviteCard* card, QPointer<QWidget> anchor,
                                    QString code, GroupInvitePreview preview, std::optional<QString> inviterName);

    QString inviteCode_;
    QString link_;
    bool own_;
    std::optional<QString> senderName_;
    std::optional<GroupInvitePreview> preview_;
    bool loading_ = true;
    std::optional<QString> errorText_;
    std::unique_ptr<QObject> guard_;
    std::unique_ptr<PaintedPicture> picture_;
    QString pictureUrl_;
};

// Lets the message bubbles draw the card (the bubble-part registry's
// group-invite entry); the groups' install function calls it.
void registerGroupInviteCardPart();

}  // namespace quillo
