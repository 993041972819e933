/*
 * Translates a list row and the list's shared inputs into the values and callbacks of a message
 * bubble, then builds the bubble from them. The callbacks capture copies of the list's functions
 * and of the message, because they run long after the row and inputs passed by reference may have
 * changed.
 */
#include "lib/screens/chats/chat/message_bubble_row.h"

#include "lib/media/views/image_viewers.h"
#include "lib/messages/views/message_bubble.h"

#include <QPointer>

namespace quillo {

MessageBubbleInputs messageBubbleInputsOf(const MessageRow& row, const MessageListInputs& inputs, QWidget* view)
{
    const ChatMessage message = row.entry.message;
    MessageBubbleInputs bubble;
    bubble.message = message;
    bubble.highlightQuery = inputs.searchText;
    // The user's own messages leave the avatar URL at its default.
    if (!message->isMine)
        bubble.senderAvatarUrl = inputs.peerAvatarUrl;
    // The avatar stands beside the newest message of a run, so a run of three shows one avatar and
    // not three.
    bubble.showAvatar = row.endsRun;
    bubble.showSenderName = false;
    bubble.currentUserId = inputs.currentUserId;
    bubble.album = row.entry.album;
    bubble.replyTargetMissing = row.quotedMissing;
    // Set only when the list supplies an action, so the bubble's callback stays empty otherwise.
    if (inputs.onOpenQuoted) {
        const auto open = inputs.onOpenQuoted;
        bubble.onReplyTap = [open, message] { return open(message); };
    }
    if (inputs.onShowReactions) {
        const auto show = inputs.onShowReactions;
        bubble.onReactionsTap = [show, message](std::optional<QString> emoji) { show(message, std::move(emoji)); };
    }
    bubble.onDeleteFailed = inputs.onDeleteFailed;
    bubble.onCancelUpload = inputs.onCancelUpload;
    // The bubble's callback may outlive the view, and the weak pointer then makes a tap do
    // nothing.
    const QPointer<QWidget> host(view);
    bubble.albumActions.onOpen = [host](const QStringList& urls, int index) {
        if (host)
            openAlbumViewer(host.data(), urls, index);
    };
    bubble.albumActions.onCancel = inputs.onCancelUpload;
    bubble.albumActions.onRetry = inputs.onRetryUpload;
    // A pin event's View jumps to the pinned message; none without its id.
    if (const std::optional<QString> pinned = pinEventTarget(message); pinned && inputs.onJumpToMessage) {
        const auto jump = inputs.onJumpToMessage;
        const QString id = *pinned;
        bubble.onSystemTap = [jump, id] { jump(id); };
    }
    return bubble;
}

std::unique_ptr<PaintedPart> messageBubbleRow(const MessageRow& row, const MessageListInputs& inputs,
                                              const PartContext& context, QWidget* view)
{
    return std::make_unique<MessageBubble>(messageBubbleInputsOf(row, inputs, view), context);
}

}  // namespace quillo
