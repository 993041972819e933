/*
 * Drives one group's chat: it opens the session, sends text, and folds the server's answers and
 * live events into the messages, the pinned messages and the search hits. open() fills the list
 * from the group record, then starts the background loads. sendMessage() adds a pending row under
 * a fresh client id, and applySentMessage() or markSendFailed() later finds the row by that id.
 * The coroutines that use members after a wait copy alive_ first and test the copy on resuming.
 */
#include "lib/chat/group_chat_view_model.h"

#include "lib/chat/chat_live_updates.h"
#include "lib/chat/chat_message_lists.h"
#include "lib/models/json_reader.h"
#include "lib/transport/repositories/chat_repository.h"

#include <QTimer>

#include <algorithm>

namespace quillo {

// conversationId_ is read from group_, not from the moved-from parameter. This relies on group_
// being declared before conversationId_ in the class, since members are initialised in declaration
// order.
GroupChatViewModel::GroupChatViewModel(GroupConversation group, ChatSessionServices services)
    : ChatSessionViewModel(std::move(services)), group_(std::move(group)), conversationId_(group_->id)
{
}

GroupChatViewModel::~GroupChatViewModel() = default;

// The view model's own id wins over the group record's. An empty id counts as missing in both
// places, so a caller that gets a value never has to test it for emptiness.
std::optional<QString> GroupChatViewModel::ownUserId() const
{
    if (myUserId_ && !myUserId_->isEmpty())
        return myUserId_;
    if (group_->myUserId && !group_->myUserId->isEmpty())
        return group_->myUserId;
    return std::nullopt;
}

void GroupChatViewModel::open()
{
    // The record's last messages replace whatever the list held, so a reopened chat starts again
    // from them and drops the pages gathered before.
    messages_ = group_->lastMessages;
    markReadPending_ = true;
    historyMode_ = false;
    unseenWhileInHistory_ = 0;
    // The message streams' handlers come with the live updates.
    resubscribe();
    rebuildMessages();
    if (firstOpen_) {
        // The screen is still being built; its listeners hear it next turn.
        const Alive alive = alive_;
        // A zero timer fires once control is back in the event loop. The lambda holds its own
        // handle on the alive flag and tests it before it touches the object.
        QTimer::singleShot(0, this, [this, alive] {
            if (*alive)
                notifyIfActive();
        });
    } else {
        notifyIfActive();
    }
    firstOpen_ = false;
    // open() waits for none of these four tasks, so they may finish in any order. Until an own id
    // is stored, ownUserId() falls back to the group record's.
    startInBackground(resolveMyUserId(), QStringLiteral("resolveMyUserId"));
    startInBackground(services_.chatRepository->ensureSocketConnected(), QStringLiteral("ensureSocketConnected"));
    startInBackground(loadMessages(), QStringLiteral("loadMessages"));
    startInBackground(loadPinnedMessages(), QStringLiteral("loadPinnedMessages"));
}

QCoro::Task<void> GroupChatViewModel::loadPinnedMessages()
{
    auto loading = pinnedLoad_.run([this] { return fetchPinned(); });
    co_await std::move(loading);
}

// Fetches the pinned list and swaps it in whole. On failure the earlier list and pinnedLoaded_
// stay as they were, and the error is only logged.
QCoro::Task<void> GroupChatViewModel::fetchPinned()
{
    const Alive alive = alive_;
    try {
        auto listing = services_.chatRepository->listPinned(conversationId_);
        const QList<ChatMessage> pinned = co_await std::move(listing);
        // The flag comes first because isDisposed() itself reads the object, which may be gone
        // after the wait.
        if (!*alive || isDisposed())
            co_return;
        pinnedMessages_ = pinned;
        pinnedLoaded_ = true;
        notifyIfActive();
    } catch (...) {
        if (*alive)
            logFailure(QStringLiteral("loadPinnedMessages"), std::current_exception());
    }
}

void GroupChatViewModel::onMessageEdited(const QJsonObject& payload)
{
    // One clock reading serves all three lists, so copies of the same message can't be given
    // different times.
    const QDateTime now = localNow();
    // The loaded messages' copy is found through their positions; the pinned
    // messages and the search hits are short lists.
    const MessagePositions* positions = messages_.positions();
    const MessageChange change = messageEditedChange(conversationId_, messages_, payload, now, positions);
    const QList<ChatMessage> pinned = applyMessageEdited(conversationId_, pinnedMessages_, payload, now);
    const QList<ChatMessage> hits = applyMessageEdited(conversationId_, searchResults_, payload, now);
    // Qt lists share their storage until one is written, so a result that is still the untouched
    // input has the same data pointer. This finds "no change" without comparing messages.
    const bool changed = change.at >= 0 || pinned.constData() != pinnedMessages_.constData() ||
                         hits.constData() != searchResults_.constData();
    if (!changed)
        return;
    if (change.at >= 0)
        messages_.replaceAt(change.at, change.message);
    pinnedMessages_ = pinned;
    searchResults_ = hits;
    notifyIfActive();
}

void GroupChatViewModel::onPinEvent(const QJsonObject& payload)
{
    // A missing or unreadable field becomes an empty string. An empty message id ends the event
    // here, before it could match a row.
    const QString messageId = jsonTextForm(payload.value(QLatin1String("messageId"))).value_or(QString());
    if (jsonTextForm(payload.value(QLatin1String("conversationId"))).value_or(QString()) != conversationId_ ||
        messageId.isEmpty())
        return;
    const auto hasId = [&messageId](const ChatMessage& message) { return message->id == messageId; };
    const bool alreadyPinned = std::any_of(pinnedMessages_.cbegin(), pinnedMessages_.cend(), hasId);
    // Only a JSON true pins; false, a missing field or a value of another type takes the unpin
    // branch.
    if (payload.value(QLatin1String("pinned")) == QJsonValue(true)) {
        const auto found = std::find_if(messages_.cbegin(), messages_.cend(), hasId);
        // The event carries no message to show, so one that is neither loaded nor pinned has to
        // come from the server.
        if (found == messages_.cend() && !alreadyPinned) {
            startInBackground(loadPinnedMessages(), QStringLiteral("loadPinnedMessages"));
            return;
        }
        // A repeated pin event ends here, so no message is listed twice. Past this point `found`
        // is a real row: the two returns together cover the case where it is the list's end.
        if (alreadyPinned)
            return;
        // The newest pin goes to the front: with B and C pinned, an event for A gives A, B, C.
        QList<ChatMessage> pinned;
        pinned.reserve(pinnedMessages_.size() + 1);
        pinned.append(*found);
        pinned.append(pinnedMessages_);
        pinnedMessages_ = pinned;
    } else {
        if (!alreadyPinned)
            return;
        QList<ChatMessage> pinned = pinnedMessages_;
        pinned.removeIf(hasId);
        pinnedMessages_ = pinned;
    }
    pinnedLoaded_ = true;
    notifyIfActive();
}

void GroupChatViewModel::onTypingSentWhileDisconnected(const QString& conversationId)
{
    startInBackground(typingAfterReconnect(conversationId), QStringLiteral("typing after reconnect"));
}

// The id is taken by value because the coroutine outlives the call that passed it by reference. If
// the connection throws, the typing mark is not sent.
QCoro::Task<void> GroupChatViewModel::typingAfterReconnect(QString conversationId)
{
    const Alive alive = alive_;
    const std::shared_ptr<ChatRepository> repository = services_.chatRepository;
    auto connecting = repository->ensureSocketConnected();
    co_await std::move(connecting);
    if (!*alive || isDisposed())
        co_return;
    repository->sendTyping(conversationId, true);
}

// Turns the pending row into the sent message in place, so it keeps its position in the list. If
// no row has the client id any more, the answer is dropped without a notification.
void GroupChatViewModel::applySentMessage(const QString& clientId, const ChatMessage& sent)
{
    const MessagePositions* positions = messages_.positions();
    const int at = indexOfClientId(messages_, clientId, positions);
    if (at < 0)
        return;
    const ChatMessage& message = messages_.at(at);
    ChatMessage::Changes changes;
    // An answer without an id must not wipe the one the row already has.
    changes.id = sent->id.isEmpty() ? message->id : sent->id;
    changes.sendState = MessageSendState::Sent;
    changes.content = sent->content;
    changes.editedAt = sent->editedAt();
    changes.metadata = sent->metadata();
    changes.mentionedUserIds = sent->mentionedUserIds();
    changes.mentionsAll = sent->mentionsAll;
    messages_.replaceAt(at, message.copyWith(changes));
    notifyIfActive();
}

// Changes only the send state, so the row stays in the list with its text and mentions.
void GroupChatViewModel::markSendFailed(const QString& clientId)
{
    const MessagePositions* positions = messages_.positions();
    const int at = indexOfClientId(messages_, clientId, positions);
    if (at < 0)
        return;
    ChatMessage::Changes changes;
    changes.sendState = MessageSendState::Failed;
    messages_.replaceAt(at, messages_.at(at).copyWith(changes));
    notifyIfActive();
}

QCoro::Task<bool> GroupChatViewModel::sendMessage(bool mentionAll, QStringList mentionUserIds,
                                                  std::optional<ChatMessage> replyTo,
                                                  std::optional<QString> replySenderName, QString text)
{
    const Alive alive = alive_;
    const QString trimmed = text.trimmed();
    const std::optional<QString> senderId = ownUserId();
    // Blank text or an unknown user is declined before anything changes: no row, no typing signal,
    // and lastError_ keeps its value.
    if (trimmed.isEmpty() || !senderId)
        co_return false;
    lastError_.reset();
    services_.chatRepository->sendTyping(conversationId_, false);
    // This id ties the pending row, the request and the later result together; all three must use
    // the same one.
    const QString clientId = newClientId();
    const QStringList mentions = normalizeIdList(mentionUserIds);
    ChatMessage pending = pendingTextMessage(clientId, trimmed, replyTo, replySenderName);
    ChatMessage::Changes withMentions;
    withMentions.mentionedUserIds = mentions;
    withMentions.mentionsAll = mentionAll;
    // The row is added before the request starts, so it shows at once and applySentMessage() has
    // something to find.
    messages_.append(pending.copyWith(withMentions));
    notifyIfActive();

    std::optional<QString> replyToId;
    if (replyTo)
        replyToId = (*replyTo)->id;
    ChatSendOptions options;
    options.mentionUserIds = mentions;
    options.mentionAll = mentionAll;
    try {
        auto sending =
            services_.chatRepository->sendMessage(clientId, trimmed, conversationId_, replyToId, *senderId, options);
        const ChatMessage sent = co_await std::move(sending);
        // The message did go out, so the answer is true even though there is no list left to
        // update.
        if (!*alive)
            co_return true;
        applySentMessage(clientId, sent);
        co_return true;
    } catch (...) {
        if (!*alive)
            co_return false;
        // Stored before markSendFailed() notifies, so listeners that react to the failed row can
        // already read the error.
        lastError_ = toApiError(std::current_exception());
        logFailure(QStringLiteral("sendMessage"), std::current_exception());
    }
    markSendFailed(clientId);
    co_return false;
}

// Only the group record is replaced; conversationId_ keeps the value from construction, so a newer
// record can't redirect sends or event matching.
void GroupChatViewModel::applyGroupRecord(const GroupConversation& detail)
{
    group_ = group_.copyWith(groupDetailChanges(detail));
    notifyIfActive();
}

void GroupChatViewModel::clearLocalMessages()
{
    messages_.clear();
    pinnedMessages_.clear();
    pinnedLoaded_ = false;
    hasMoreOlder_ = true;
    historyMode_ = true;
    lastMarkedReadId_.reset();
    notifyIfActive();
}

}  // namespace quillo
