/*
 * Builds the inputs of a group message's options menu and carries out the group's own share of the
 * actions. optionsInputs reads the group once, decides from ownership, lock and sending right
 * which callbacks to set, and leaves the others empty. The callbacks run later, so those that call
 * back into this object hold a guarded pointer to it. Deleting and forwarding start as tasks of
 * this object, and forwardSenderName and noteSender supply names and the sender id for a forward.
 */
#include "lib/screens/chats/chat/group_chat_message_actions.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/base/clock.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/chat/chat_forwarding.h"
#include "lib/chat/chat_message_actions.h"
#include "lib/chat/group_chat_view_model.h"
#include "lib/chat/group_member_for_message.h"
#include "lib/media/attachment_download_service.h"
#include "lib/models/user_summary.h"
#include "lib/screens/chats/chat/blocking_progress_overlay.h"
#include "lib/screens/chats/chat/message_list_view.h"
#include "lib/screens/chats/chat/reactions_model.h"
#include "lib/screens/chats/chat/reactions_sheet.h"
#include "lib/transport/repositories/chat_repository.h"

#include <QApplication>
#include <QClipboard>
#include <QUuid>

#include <chrono>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("GroupChatMessageActions");

QDateTime appWallNow()
{
    // The clock's value is taken as time since the epoch, and parts of a millisecond are cut off:
    // 90 s gives 90000, which is 00:01:30 UTC on 1 January 1970.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(appClock().wallNow());
    return QDateTime::fromMSecsSinceEpoch(ms.count());
}

// The parameters are taken by value so that the coroutine's frame owns them while the request
// runs. What togglePin returns is dropped.
QCoro::Task<void> togglePinQuietly(std::shared_ptr<GroupChatViewModel> viewModel, ChatMessage message)
{
    auto pinning = viewModel->togglePin(message);
    co_await std::move(pinning);
}

}  // namespace

bool groupCanEdit(const ChatMessage& message, const std::optional<QString>& signedInUserId, const QDateTime& now)
{
    // An unknown or empty user id does not match any sender, so a message with an empty senderId
    // is not taken for the user's own.
    const bool mine = signedInUserId && !signedInUserId->isEmpty() && message->senderId == *signedInUserId;
    return editableAt(message, mine, now);
}

namespace {

// Copies from the host instead of moving: the base class is initialised before host_, and the
// constructor still has to move the whole host into that member afterwards.
MessageActionsSetup sharedSetup(const GroupChatMessageActionsHost& host)
{
    MessageActionsSetup shared;
    shared.viewModel = host.viewModel;
    shared.chatRepository = host.chatRepository;
    shared.directRows = host.directRows;
    shared.groupRows = host.groupRows;
    shared.onForwarded = host.onForwarded;
    shared.list = host.list;
    return shared;
}

}  // namespace

GroupChatMessageActions::GroupChatMessageActions(QWidget* page, GroupChatMessageActionsHost host)
    : MessageActions(page, sharedSetup(host), kTag), host_(std::move(host))
{
    setObjectName(QStringLiteral("groupChatMessageActions"));
}

GroupChatMessageActions::~GroupChatMessageActions() = default;

QString GroupChatMessageActions::copiedText()
{
    return appTextsOf().pick("已复制到剪贴板", "Copied to clipboard");
}

bool GroupChatMessageActions::mine(const ChatMessage& message) const
{
    const std::optional<QString> me = host_.signedInUserId ? host_.signedInUserId() : std::nullopt;
    // The same test as in groupCanEdit; optionsInputs offers deletion by it.
    return me && !me->isEmpty() && message->senderId == *me;
}

bool GroupChatMessageActions::canEdit(const ChatMessage& message) const
{
    const std::optional<QString> me = host_.signedInUserId ? host_.signedInUserId() : std::nullopt;
    // The host's time, if given, replaces the app clock, and groupCanEdit judges the message at
    // that moment.
    const QDateTime now = host_.now ? host_.now() : appWallNow();
    return groupCanEdit(message, me, now);
}

void GroupChatMessageActions::copyMessageText(const ChatMessage& message) const
{
    // The message's own text only: a reply's quote stays out.
    QString text = message->content;
    // A message without text gives its file name. With neither, the clipboard stays as it is and
    // no toast appears.
    if (text.isEmpty())
        text = message->fileName().value_or(QString());
    if (text.isEmpty())
        return;
    QApplication::clipboard()->setText(text);
    showToast(copiedText());
}

MessageOptionsInputs GroupChatMessageActions::optionsInputs(const ChatMessage& message, const QRect& rowRect)
{
    MessageOptionsInputs inputs;
    inputs.message = message;
    inputs.rowRect = rowRect;
    const std::shared_ptr<GroupChatViewModel> viewModel = host_.viewModel;
    // Without a view model just the message and its row are filled in, and no callback is set.
    if (!viewModel)
        return inputs;
    // The page's record is preferred to the view model's. The one copy serves the lock, the
    // sender's name and the right to send, so these cannot disagree.
    const GroupConversation group = host_.group ? host_.group() : viewModel->group();
    const bool isLocked = group->lockedAt.has_value();
    inputs.myUserId = viewModel->myUserId();
    inputs.isMine = mine(message);
    inputs.isPinned = viewModel->isMessagePinned(message->id);
    if (const std::optional<GroupMember> member = groupMemberForMessage(group, message))
        inputs.senderName = userDisplayName(member->user);
    inputs.canPin = !isLocked;
    inputs.canReact = !isLocked;

    // The actions run after the overlay has closed; a page that has gone by
    // then takes nothing.
    const QPointer<GroupChatMessageActions> self(this);
    // The pin callback holds the view model weakly and does nothing once it is gone.
    const std::weak_ptr<GroupChatViewModel> weak = viewModel;
    inputs.onCopy = [self, message] {
        if (self)
            self->copyMessageText(message);
    };
    inputs.onReact = reactThroughChat(viewModel, message, kTag);
    // A missing id and an empty one both mean there is nothing to download. The callback does not
    // capture self, so the download can start and go on without this object.
    if (!message->attachmentId().value_or(QString()).isEmpty()) {
        inputs.onDownload = [message] {
            startDetached(saveMessageAttachment(message), kTag, QStringLiteral("saveMessageAttachment"));
        };
    }
    if (inputs.isMine) {
        inputs.onDelete = [self, message] {
            if (self)
                self->startTask(self->confirmDeleteMessage(message), QStringLiteral("delete"));
        };
    }
    // What is set above stays available in a locked group. For the user's own message with a file,
    // copy, download and delete are set there, while pin, reply, forward and edit stay empty;
    // onReact is set too, but canReact is false.
    if (isLocked)
        return inputs;
    inputs.onTogglePin = [weak, message] {
        // The task receives the locked pointer, which keeps the view model alive until the pin
        // request ends.
        if (const std::shared_ptr<GroupChatViewModel> vm = weak.lock())
            startDetached(togglePinQuietly(vm, message), kTag, QStringLiteral("togglePin"));
    };
    if (host_.reply) {
        // The lambda gets its own copy of the callback and does not reach into host_ when it runs.
        const auto reply = host_.reply;
        inputs.onReply = [self, reply, message] {
            if (self)
                reply(message);
        };
    }
    inputs.onForward = [self, message] {
        if (self)
            self->startTask(self->forwardMessage(message), QStringLiteral("forward"));
    };
    // Editing needs a page that offers it, the right to send and a message that canEdit accepts.
    // All three are asked while the inputs are built, so a message that fails one gets no edit
    // entry.
    if (host_.beginEdit && groupCanSendMessages(group) && canEdit(message)) {
        const auto edit = host_.beginEdit;
        inputs.onEdit = [self, edit, message] {
            if (self)
                edit(message);
        };
    }
    return inputs;
}

QString GroupChatMessageActions::forwardSenderName(const ChatMessage& message) const
{
    if (host_.senderDisplayName)
        return host_.senderDisplayName(message);
    return QString();
}

std::function<std::optional<QString>()> GroupChatMessageActions::noteSender() const
{
    // The id as it is when the forward starts.
    const std::optional<QString> senderId = host_.signedInUserId ? host_.signedInUserId() : std::nullopt;
    // The captured copy is returned, so a change of the signed-in user during the forward does not
    // alter the sender.
    return [senderId] { return senderId; };
}

}  // namespace quillo
