/*
 * Fits the shared message actions to a direct chat: it passes the common part of the setup to the
 * base and keeps the page's own copy, reply and edit callbacks for the options menu. Forward and
 * delete chosen in that menu come back to this object and run as tasks. Sender names and the user
 * id of a forward's note are read from the view model.
 */
#include "lib/screens/chats/chat/direct_chat_message_actions.h"

#include "lib/app/app_localizations.h"
#include "lib/chat/chat_detail_view_model.h"
#include "lib/models/user_summary.h"

namespace quillo {
namespace {

// Moves the common fields out of `setup` but copies the view model, because the constructor still
// moves that pointer into its own member after the base is built.
MessageActionsSetup sharedSetup(DirectChatMessageActionsSetup& setup)
{
    MessageActionsSetup shared;
    shared.viewModel = setup.viewModel;
    shared.chatRepository = std::move(setup.chatRepository);
    shared.directRows = std::move(setup.directRows);
    shared.groupRows = std::move(setup.groupRows);
    shared.onForwarded = std::move(setup.onForwarded);
    shared.list = setup.list;
    return shared;
}

}  // namespace

DirectChatMessageActions::DirectChatMessageActions(QWidget* page, DirectChatMessageActionsSetup setup)
    : MessageActions(page, sharedSetup(setup), QStringLiteral("DirectChatMessageActions")),
      viewModel_(std::move(setup.viewModel))
{
    setObjectName(QStringLiteral("directChatMessageActions"));
    screen_.copyMessageText = std::move(setup.copyMessageText);
    screen_.reply = std::move(setup.reply);
    screen_.beginEdit = std::move(setup.beginEdit);
    // The guarded pointer turns a menu callback that fires after this object is destroyed into a
    // no-op.
    const QPointer<DirectChatMessageActions> self(this);
    screen_.forwardMessage = [self](const ChatMessage& m) {
        if (self)
            self->startTask(self->forwardMessage(m), QStringLiteral("forward"));
    };
    screen_.confirmDeleteMessage = [self](const ChatMessage& m) {
        if (self)
            self->startTask(self->confirmDeleteMessage(m), QStringLiteral("delete"));
    };
}

DirectChatMessageActions::~DirectChatMessageActions() = default;

MessageOptionsInputs DirectChatMessageActions::optionsInputs(const ChatMessage& message, const QRect& rowRect)
{
    return directMessageOptionsInputs(message, viewModel_, rowRect, screen_, page_.data());
}

// A known user id decides ownership by comparison: with id "u1", a message from "u1" gives "You".
// The message's own flag counts only while the id is unset or empty.
QString DirectChatMessageActions::senderNameOf(const ChatMessage& message) const
{
    const AppLocalizations texts = appTextsOf(page_);
    const std::optional<QString>& me = viewModel_->myUserId();
    const bool mine = me && !me->isEmpty() ? message->senderId == *me : message->isMine;
    if (mine)
        return texts.pick("你", "You");
    const std::optional<DirectConversation>& target = viewModel_->target();
    if (!target)
        return texts.pick("未知", "Unknown");
    return userDisplayName((*target)->peer);
}

std::function<std::optional<QString>()> DirectChatMessageActions::noteSender() const
{
    const std::weak_ptr<ChatDetailViewModel> weak = viewModel_;
    // The id is read when the closure runs, not when it is made, and the weak pointer keeps no
    // view model alive for it.
    return [weak]() -> std::optional<QString> {
        if (const std::shared_ptr<ChatDetailViewModel> viewModel = weak.lock())
            return viewModel->myUserId();
        return std::nullopt;
    };
}

}  // namespace quillo
