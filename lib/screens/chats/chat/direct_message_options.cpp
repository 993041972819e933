/*
 * Builds the inputs of the options overlay for one message. The entries computed from the message
 * and the chat decide which callbacks are filled in, and a callback left empty means the action is
 * not available. Screen actions are wrapped with a copy of the message, while file and pin actions
 * start detached tasks of their own.
 */
#include "lib/screens/chats/chat/direct_message_options.h"

#include "lib/screens/chats/chat/message_actions.h"

#include "lib/base/detached_task.h"
#include "lib/chat/chat_detail_view_model.h"
#include "lib/media/attachment_download_service.h"
#include "lib/screens/chats/chat/message_options_layout.h"

namespace quillo {

namespace {

const QString kTag = QStringLiteral("DirectChatScreen");

// A screen action bound to the message; none when the screen gave none.
std::function<void()> bound(const std::function<void(const ChatMessage&)>& action, const ChatMessage& message)
{
    // An empty result keeps a missing action testable as missing; wrapping it anyway would give a
    // callable that throws std::bad_function_call when run.
    if (!action)
        return {};
    return [action, message] { action(message); };
}

// The pin toggle shows nothing either way; its answer only replaces the
// chat's pinned list.
QCoro::Task<void> togglePinQuietly(std::shared_ptr<ChatDetailViewModel> chat, ChatMessage message)
{
    // The coroutine owns its shared pointer and message by value, so both outlive the caller's
    // callback while the toggle is awaited.
    auto pinning = chat->togglePin(message);
    co_await std::move(pinning);
}

}  // namespace

MessageOptionsInputs directMessageOptionsInputs(const ChatMessage& message,
                                                const std::shared_ptr<ChatDetailViewModel>& chat, const QRect& rowRect,
                                                const DirectMessageScreenActions& screen, QPointer<QObject> context)
{
    MessageOptionsInputs inputs;
    inputs.message = message;
    inputs.rowRect = rowRect;
    // Without a chat only the message and its row are set, and no action is bound.
    if (!chat)
        return inputs;
    // The entries are worked out once here, so the pinned and edit states are those at the time of
    // this call.
    const MessageOptionEntries entries = directMessageOptionEntries(message, *chat);
    inputs.myUserId = chat->myUserId();
    inputs.isMine = entries.isMine;
    inputs.isPinned = entries.isPinned;
    inputs.canPin = entries.pin;
    inputs.canReact = true;

    // The actions run after the overlay has closed, while the chat stays open;
    // a chat that has gone by then takes nothing.
    const std::weak_ptr<ChatDetailViewModel> weak = chat;
    inputs.onReact = reactThroughChat(chat, message, kTag);
    inputs.onCopy = bound(screen.copyMessageText, message);
    // Copy gets an empty callable instead of none, so it can be invoked even when the screen gave
    // no copy action; the other screen actions stay empty in that case.
    if (!inputs.onCopy)
        inputs.onCopy = [] {};
    if (entries.reply)
        inputs.onReply = bound(screen.reply, message);
    if (entries.forward)
        inputs.onForward = bound(screen.forwardMessage, message);
    if (entries.download) {
        inputs.onDownload = [message] {
            startDetached(saveMessageAttachment(message), kTag, QStringLiteral("saveMessageAttachment"));
        };
    }
    if (entries.open) {
        inputs.onOpen = [message, context] {
            startDetached(openFileFromBubble(message, context), kTag, QStringLiteral("openFileFromBubble"));
        };
    }
    if (entries.pin) {
        inputs.onTogglePin = [weak, message] {
            // Locking turns the weak reference into an owner, which is then handed to the task so
            // the chat lives until the toggle ends.
            const std::shared_ptr<ChatDetailViewModel> vm = weak.lock();
            if (!vm)
                return;
            startDetached(togglePinQuietly(vm, message), kTag, QStringLiteral("togglePin"));
        };
    }
    if (entries.edit)
        inputs.onEdit = bound(screen.beginEdit, message);
    if (entries.remove)
        inputs.onDelete = bound(screen.confirmDeleteMessage, message);
    return inputs;
}

}  // namespace quillo
