#pragma once

#include "lib/messages/message_bubble_rules.h"
#include "lib/messages/views/painted_part.h"
#include "lib/models/chat_message.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class AttachmentUpload;

// The three tile actions of an album, handed unchanged to every tile.
struct AlbumTileActions {
    // Opens the album viewer at the index of the list of URLs.
    std::function<void(const QStringList& urls, int index)> onOpen;
    std::function<void(const ChatMessage&)> onCancel;
    std::function<void(const ChatMessage&)> onRetry;
};

// Everything one bubble shows and does. The list fills it per row and builds
// a new bubble whenever any of it changes; the bubble never calls a view
// model itself, every tap reaches the screen through these actions.
struct MessageBubbleInputs {
    ChatMessage message;
    QString highlightQuery;
    std::optional<QString> senderName;
    std::optional<QString> senderAvatarUrl;
    bool showAvatar = false;      // the newest of its run
    bool showSenderName = false;  // the oldest of its run; the direct chat passes false
    std::optional<QString> currentUserId;
    QHash<QString, QStringList> memberNames;  // group chats; empty elsewhere
    std::optional<QList<ChatMessage>> album;  // the images sent together with this one
    // The quoted reply was tapped; the busy layer stays until the task ends.
    std::function<QCoro::Task<void>()> onReplyTap;
    bool replyTargetMissing = false;
    // A reaction chip (its emoji) or the more chip (none).
    std::function<void(std::optional<QString>)> onReactionsTap;
    std::function<void(const ChatMessage&)> onDeleteFailed;
    std::function<void(const ChatMessage&)> onCancelUpload;
    AlbumTileActions albumActions;
    std::function<void()> onSystemTap;
};

// The view of one message inside a message list: the kind's part chosen by
// chooseBubbleView, on its own side, with the avatar, name, forwarded mark,
// quote, attachment, text, chips and footer around it. A painted part: the
// list's delegate measures it for the row width (the bubble is at most
// maxBubbleWidth of it), paints it and runs its hit areas. The media kinds
// (video, voice) and the upload states follow the registered services and
// ask their owner for a new layout when one of them changes.
class MessageBubble : public PaintedPart {
public:
    MessageBubble(MessageBubbleInputs inputs, PartContext context);
    ~MessageBubble() override;

    const MessageBubbleInputs& inputs() const { return inputs_; }
    BubbleView view() const { return view_; }
    bool isOwn() const { return own_; }
    // The shown name: "Deleted account" for a deleted sender, else the given
    // name, else the message's sender name.
    const std::optional<QString>& shownName() const { return shownName_; }
    // The inner part the bubble hands the message to (the kind's view, or
    // the standard bubble's column); null before the first layout.
    PaintedPart* content() const;

    // The quote is waiting for its older messages to load.
    bool isReplyBusy() const;

    QString accessibleName() const override;
    QAccessible::Role accessibleRole() const override { return QAccessible::ListItem; }

protected:
    QSize layout(int width) override;
    void paintPart(QPainter& painter) override;

private:
    QSize layoutMedia(int width);
    QSize layoutStandard(int width);
    // The quote box's tap target with its busy layer, in bubble coordinates.
    void addReplyTarget(QRect box);

    struct Impl;
    MessageBubbleInputs inputs_;
    BubbleView view_;
    bool own_;
    std::optional<QString> shownName_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quillo
