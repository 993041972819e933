/*
 * Runs one chat session: it keeps the window of messages current from server pages, socket events
 * and upload jobs, reports what was read and tells the other side about typing. Events arrive
 * through the handlers that resubscribe connects, pages through the loading coroutines; both
 * change `messages_` and then notify. `historyMode_` marks a window away from the newest messages,
 * where new ones are counted instead of added. A coroutine copies `alive_` before its first wait
 * and tests the copy before it touches a member again, since the view model may be destroyed
 * meanwhile.
 */
#include "lib/chat/chat_session_view_model.h"

#include "lib/app/badge/app_icon_badge.h"
#include "lib/app/chat_media_hooks.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/chat/chat_incoming_merge.h"
#include "lib/chat/chat_live_updates.h"
#include "lib/chat/chat_message_lists.h"
#include "lib/models/json_reader.h"
#include "lib/models/message_list_rules.h"
#include "lib/transport/repositories/chat_repository.h"

#include <QUuid>

#include <algorithm>

namespace quillo {

ChatSessionViewModel::ChatSessionViewModel(ChatSessionServices services) : services_(std::move(services))
{
    // localNow and the typing code use the clock without a null test, so it has to be set here.
    if (!services_.clock)
        services_.clock = &appClock();
}

// Suspended coroutines and the typing timer hold their own copy of the flag, so they can still
// read it after the members are gone.
ChatSessionViewModel::~ChatSessionViewModel()
{
    *alive_ = false;
    for (const QMetaObject::Connection& subscription : subscriptions_)
        QObject::disconnect(subscription);
}

void ChatSessionViewModel::logFailure(const QString& operation, const std::exception_ptr& error) const
{
    debugLog(QStringLiteral("[%1] %2 failed: %3").arg(logTag(), operation, describeError(error)));
}

void ChatSessionViewModel::startInBackground(QCoro::Task<void> task, const QString& what) const
{
    startDetached(std::move(task), logTag(), what);
}

QString ChatSessionViewModel::newClientId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QDateTime ChatSessionViewModel::localNow() const
{
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(services_.clock->now());
    // The manual clock of the tests starts at 0; the wall clock is then the better "now".
    if (sinceEpoch.count() < 1'000'000'000'000)
        return QDateTime::currentDateTime();
    return QDateTime::fromMSecsSinceEpoch(sinceEpoch.count()).toLocalTime();
}

// Connects the session to its event sources. It may be called again: the old connections go first,
// or each event would be handled twice.
void ChatSessionViewModel::resubscribe()
{
    for (const QMetaObject::Connection& subscription : subscriptions_)
        QObject::disconnect(subscription);
    subscriptions_.clear();
    // Forgets an earlier outage, so the next `connected` does not start a reload by itself.
    socketWasDown_ = false;
    subscriptions_.append(
        services_.chatRepository->listen(&SocketService::connectionStateStream, this,
                                         [this](SocketConnectionState state) { onConnectionState(state); }));
    if (services_.attachmentUpload)
        subscriptions_.append(QObject::connect(services_.attachmentUpload.get(), &AttachmentUploadJobs::jobsChanged,
                                               this, [this] { rebuildMessages(); }));
    // Ties a socket stream to a handler of this class. The inner lambda copies `handler`, as it is
    // called long after `follow` is gone.
    const auto follow = [this](void (SocketService::*stream)(const QJsonObject&),
                               void (ChatSessionViewModel::*handler)(const QJsonObject&)) {
        subscriptions_.append(services_.chatRepository->listen(
            stream, this, [this, handler](const QJsonObject& payload) { (this->*handler)(payload); }));
    };
    follow(&SocketService::messageNewStream, &ChatSessionViewModel::onMessageNew);
    follow(&SocketService::messageIncomingStream, &ChatSessionViewModel::onMessageIncoming);
    follow(&SocketService::messageEditedStream, &ChatSessionViewModel::onMessageEdited);
    follow(&SocketService::messageDeletedStream, &ChatSessionViewModel::onMessageDeleted);
    follow(&SocketService::messageReactionStream, &ChatSessionViewModel::onReaction);
    follow(&SocketService::messagePinnedStream, &ChatSessionViewModel::onPinEvent);
    follow(&SocketService::typingStream, &ChatSessionViewModel::onTyping);
    follow(&SocketService::transferUpdatedStream, &ChatSessionViewModel::onTransferUpdated);
    follow(&SocketService::redPacketUpdatedStream, &ChatSessionViewModel::onRedPacketUpdated);
    subscribeOwnStreams();
}

bool ChatSessionViewModel::storeIfChanged(const QList<ChatMessage>& updated)
{
    // Relies on the update functions returning the very same list when nothing changed. A rebuilt
    // list counts as changed even if its content is equal.
    if (updated.constData() == messages_.constData() && updated.size() == messages_.size())
        return false;
    messages_ = updated;
    notifyIfActive();
    return true;
}

bool ChatSessionViewModel::storeIfChanged(const MessageChange& change)
{
    if (change.at < 0)
        return false;
    // Replaces one entry, so a single edit does not need a new list.
    messages_.replaceAt(change.at, change.message);
    notifyIfActive();
    return true;
}

bool ChatSessionViewModel::storeIfChanged(const std::vector<MessageChange>& changes)
{
    if (changes.empty())
        return false;
    // Replacing moves no other entry, so the remaining places stay right while the changes are
    // applied. Listeners are told once, after the last one.
    for (const MessageChange& change : changes)
        messages_.replaceAt(change.at, change.message);
    notifyIfActive();
    return true;
}

void ChatSessionViewModel::markReadUpToLast()
{
    if (!messages_.isEmpty())
        startInBackground(markRead(messages_.last()), QStringLiteral("markRead"));
}

void ChatSessionViewModel::onMessageNew(const QJsonObject& payload)
{
    const QString conversationId = activeConversationId();
    if (conversationId.isEmpty())
        return;
    const QJsonObject message = deliveredMessageOf(payload);
    // In history mode the new message is not added: it would stand right behind older ones, with
    // the messages between them left out. It is only counted, and only if it has an id, belongs to
    // this chat and is not the user's own.
    if (historyMode_) {
        const QString sender = jsonTextForm(message.value(QLatin1String("senderId"))).value_or(QString());
        if (deliveredConversationIdOf(payload) == conversationId && message.contains(QLatin1String("id")) &&
            sender != myUserId_.value_or(QString())) {
            ++unseenWhileInHistory_;
            notifyIfActive();
        }
        return;
    }
    // The only reference goes into the merge, so its copy copies no handles.
    messages_.mergeIncoming(conversationId, payload, ownUserId().value_or(QString()), localNow());
    const QJsonValue wrapped = payload.value(QLatin1String("message"));
    // A message from the person marked as typing ends the mark at once, without waiting for the
    // timer.
    if (wrapped.isObject() && typingUserId_ &&
        wrapped.toObject().value(QLatin1String("senderId")).toString() == *typingUserId_)
        clearTyping();
    notifyIfActive();
    markReadUpToLast();
}

void ChatSessionViewModel::onMessageIncoming(const QJsonObject& payload)
{
    const QString conversationId = activeConversationId();
    if (conversationId.isEmpty() || historyMode_)
        return;
    // The size tells whether the preview was added. If it was not, there is nothing to show or to
    // mark as read.
    const qsizetype before = messages_.size();
    messages_.appendPreview(conversationId, payload, ownUserId().value_or(QString()), localNow());
    if (messages_.size() == before)
        return;
    if (typingUserId_ && payload.value(QLatin1String("senderId")).toString() == *typingUserId_)
        clearTyping();
    notifyIfActive();
    markReadUpToLast();
}

void ChatSessionViewModel::onMessageEdited(const QJsonObject& payload)
{
    const QString conversationId = activeConversationId();
    if (conversationId.isEmpty())
        return;
    // The positions describe the list as it is now. They are used up in computing the change,
    // before storeIfChanged alters the list.
    const MessagePositions* positions = messages_.positions();
    storeIfChanged(messageEditedChange(conversationId, messages_, payload, localNow(), positions));
}

void ChatSessionViewModel::onMessageDeleted(const QJsonObject& payload)
{
    const MessagePositions* positions = messages_.positions();
    storeIfChanged(messageDeletedChange(activeConversationId(), messages_, payload, positions));
}

void ChatSessionViewModel::onReaction(const QJsonObject& payload)
{
    const MessagePositions* positions = messages_.positions();
    storeIfChanged(
        reactionsChange(activeConversationId(), messages_, payload, myUserId_.value_or(QString()), positions));
}

void ChatSessionViewModel::onTransferUpdated(const QJsonObject& payload)
{
    const MessagePositions* positions = messages_.positions();
    storeIfChanged(transferStatusChanges(activeConversationId(), messages_, payload, positions));
}

void ChatSessionViewModel::onRedPacketUpdated(const QJsonObject& payload)
{
    const MessagePositions* positions = messages_.positions();
    storeIfChanged(redPacketStatusChanges(activeConversationId(), messages_, payload, positions));
}

void ChatSessionViewModel::onTyping(const QJsonObject& payload)
{
    const QString conversationId = activeConversationId();
    const QJsonValue user = payload.value(QLatin1String("userId"));
    // Ignores events of other chats, events without a text user id, and the user's own typing.
    if (conversationId.isEmpty() || payload.value(QLatin1String("conversationId")).toString() != conversationId ||
        !user.isString() || user.toString() == myUserId_.value_or(QString()))
        return;
    // Only a JSON true sets the mark; a missing value or the text "true" goes to the other branch.
    if (payload.value(QLatin1String("isTyping")) == QJsonValue(true)) {
        typingUserId_ = user.toString();
        // Each typing event starts the time anew, so the mark lasts kTypingMarkDuration from the
        // latest event, not from the first.
        typingTimer_.reset();
        typingTimer_ = services_.clock->start(kTypingMarkDuration, [this, alive = alive_] {
            // The fired timer is left to the next mark: it may not free itself here.
            if (!*alive)
                return;
            typingUserId_.reset();
            notifyIfActive();
        });
    } else {
        clearTyping();
    }
    notifyIfActive();
}

void ChatSessionViewModel::clearTyping()
{
    typingTimer_.reset();
    typingUserId_.reset();
}

void ChatSessionViewModel::onUploadFailed(const std::exception_ptr& error)
{
    lastUploadError_ = error;
    // The counter moves even when the same error comes twice, which the stored error alone would
    // not show.
    ++uploadFailureCount_;
}

// Brings the window in line with the current upload jobs. It runs when the jobs change and again
// after the window has returned to the newest messages.
void ChatSessionViewModel::rebuildMessages()
{
    QList<AttachmentUploadSnapshot> jobs;
    if (services_.attachmentUpload)
        jobs = services_.attachmentUpload->jobs();
    // Passes on whether the window is at the newest messages, so callers that leave history mode
    // have to clear `historyMode_` first.
    const QList<ChatMessage> rebuilt = reconcileUploadJobs(
        activeConversationId(), messages_, [this](const std::exception_ptr& error) { onUploadFailed(error); },
        !historyMode_, jobs, ownUserId().value_or(QString()));
    // A shared buffer means the jobs changed nothing in the list, so listeners are not disturbed.
    if (rebuilt.isSharedWith(messages_))
        return;
    messages_ = rebuilt;
    notifyIfActive();
}

void ChatSessionViewModel::onConnectionState(SocketConnectionState state)
{
    if (state == SocketConnectionState::connected) {
        // Only a return after an outage reloads, to fetch what was missed. `connecting` leaves the
        // flag alone, so disconnected, connecting, connected still ends in a reload.
        if (socketWasDown_ && !isDisposed())
            startInBackground(reload(), QStringLiteral("reload"));
        socketWasDown_ = false;
    } else if (state != SocketConnectionState::connecting) {
        socketWasDown_ = true;
    }
}

QCoro::Task<void> ChatSessionViewModel::reload()
{
    const Alive alive = alive_;
    // A load already running fetches the same latest page.
    if (loading_)
        co_return;
    auto latest = loadMessages();
    co_await std::move(latest);
    if (!*alive || isDisposed())
        co_return;
    auto pinned = loadPinnedForReload();
    co_await std::move(pinned);
}

// Merges the latest page into the window and marks its newest message as read. Failures are logged
// and not thrown, so the loading flag is cleared below in that case too.
QCoro::Task<void> ChatSessionViewModel::loadMessages()
{
    const Alive alive = alive_;
    const QString conversationId = activeConversationId();
    if (conversationId.isEmpty())
        co_return;
    loading_ = true;
    notifyIfActive();
    try {
        auto fetch = services_.chatRepository->fetchMessages(conversationId, pageSize());
        const QList<ChatMessage> page = co_await std::move(fetch);
        if (!*alive)
            co_return;
        // After dispose the page is dropped, but the flag is still cleared.
        if (!isDisposed()) {
            messages_.mergeLatest(page);
            historyMode_ = false;
            if (!messages_.isEmpty()) {
                const ChatMessage newest = messages_.last();
                auto marking = markRead(newest);
                // The mark is awaited, so `loading_` stays set until the server has answered it.
                co_await std::move(marking);
                if (!*alive)
                    co_return;
            }
        }
    } catch (...) {
        if (!*alive)
            co_return;
        logFailure(QStringLiteral("loadMessages"), std::current_exception());
    }
    loading_ = false;
    notifyIfActive();
}

// The read rules: nothing twice for one message; for an own message only
// while no mark has reached the server since the chat opened, and then the
// newest message of the other side is reported; a failure forgets the mark
// so that the next call tries again.
QCoro::Task<void> ChatSessionViewModel::markRead(ChatMessage message)
{
    const Alive alive = alive_;
    const QString conversationId = activeConversationId();
    if (conversationId.isEmpty() || message->id.isEmpty() || lastMarkedReadId_ == message->id)
        co_return;
    ChatMessage toReport = message;
    if (message->isMine) {
        // Once a mark has reached the server, an own message is just remembered and costs no
        // request.
        if (!markReadPending_) {
            lastMarkedReadId_ = message->id;
            co_return;
        }
        std::optional<ChatMessage> othersNewest;
        // Searches from the end for the newest message of the other side. One without an id is
        // passed over, as it could not be reported.
        for (auto it = messages_.crbegin(); it != messages_.crend(); ++it) {
            if (!(*it)->isMine && !(*it)->id.isEmpty()) {
                othersNewest = *it;
                break;
            }
        }
        if (!othersNewest) {
            lastMarkedReadId_ = message->id;
            // Nobody else has written, so there is nothing to report and the wait for a first mark
            // ends.
            markReadPending_ = false;
            co_return;
        }
        toReport = *othersNewest;
    }
    // Stored before the request, so a second call during the wait stops at the top. It is the id
    // of the message passed in, not of the reported one: with own "m9" newest and "m7" the other
    // side's last, "m7" is reported and "m9" remembered.
    lastMarkedReadId_ = message->id;
    try {
        auto marking = services_.chatRepository->markRead(conversationId, toReport->id);
        co_await std::move(marking);
        if (!*alive)
            co_return;
        markReadPending_ = false;
        // The badge is optional, and its refresh runs apart so that the caller does not wait for
        // it.
        if (services_.appIconBadge)
            startInBackground(services_.appIconBadge->refresh(), QStringLiteral("badge refresh"));
    } catch (...) {
        if (!*alive)
            co_return;
        lastMarkedReadId_.reset();
        logFailure(QStringLiteral("markRead"), std::current_exception());
    }
}

// Returns how many messages the server sent, or 0 when nothing was asked or nothing is left.
// Unlike loadNewerMessages, it passes a failure on to the caller.
QCoro::Task<int> ChatSessionViewModel::loadOlderMessages()
{
    const Alive alive = alive_;
    const QString conversationId = activeConversationId();
    if (conversationId.isEmpty() || loadingOlder_ || !hasMoreOlder_ || messages_.isEmpty())
        co_return 0;
    loadingOlder_ = true;
    notifyIfActive();
    int count = 0;
    // The error is kept until the flag is cleared and listeners are told; thrown earlier, it would
    // leave `loadingOlder_` set and block later calls.
    std::exception_ptr error;
    try {
        const std::optional<QString> before = messages_.first()->id;
        auto fetch = services_.chatRepository->fetchMessages(conversationId, pageSize(), before);
        const QList<ChatMessage> page = co_await std::move(fetch);
        if (*alive && !isDisposed()) {
            // Only an empty page ends the paging. A page shorter than asked for leaves
            // `hasMoreOlder_` set, and the next request finds the end.
            if (page.isEmpty())
                hasMoreOlder_ = false;
            else
                messages_.mergePage(page);
        }
        count = static_cast<int>(page.size());
    } catch (...) {
        error = std::current_exception();
    }
    if (*alive) {
        loadingOlder_ = false;
        notifyIfActive();
    }
    if (error)
        std::rethrow_exception(error);
    co_return count;
}

QCoro::Task<void> ChatSessionViewModel::loadNewerMessages()
{
    const Alive alive = alive_;
    const QString conversationId = activeConversationId();
    // Outside history mode the window already reaches the newest messages, and live events keep it
    // current.
    if (conversationId.isEmpty() || loadingNewer_ || !historyMode_ || messages_.isEmpty())
        co_return;
    loadingNewer_ = true;
    notifyIfActive();
    try {
        const std::optional<QString> after = messages_.last()->id;
        auto fetch = services_.chatRepository->fetchMessages(conversationId, pageSize(), std::nullopt, after);
        const QList<ChatMessage> page = co_await std::move(fetch);
        if (!*alive)
            co_return;
        if (!isDisposed()) {
            // An empty page means the window has caught up. History mode has to end before
            // rebuildMessages, which passes that state on.
            if (page.isEmpty()) {
                historyMode_ = false;
                rebuildMessages();
            } else {
                messages_.mergePage(page);
            }
            if (marksReadAfterNewerPages() && !messages_.isEmpty()) {
                const ChatMessage newest = messages_.last();
                auto marking = markRead(newest);
                co_await std::move(marking);
                if (!*alive)
                    co_return;
            }
        }
    } catch (...) {
        if (!*alive)
            co_return;
        logFailure(QStringLiteral("loadNewerMessages"), std::current_exception());
    }
    loadingNewer_ = false;
    notifyIfActive();
}

QCoro::Task<bool> ChatSessionViewModel::loadLatestPage()
{
    const Alive alive = alive_;
    const QString conversationId = activeConversationId();
    if (conversationId.isEmpty())
        co_return false;
    lastError_.reset();
    try {
        auto fetch = services_.chatRepository->fetchMessages(conversationId, kLatestPageReturnSize);
        const QList<ChatMessage> page = co_await std::move(fetch);
        if (!*alive || isDisposed() || page.isEmpty())
            co_return false;
        // Replaces the window instead of merging, so no gap is left between an old stretch of
        // history and the newest messages. An empty page returned above and left the window as it
        // was.
        messages_ = page;
        unseenWhileInHistory_ = 0;
        historyMode_ = false;
        // The new window has a new oldest message, so an end found earlier no longer holds.
        hasMoreOlder_ = true;
        rebuildMessages();
        notifyIfActive();
        co_return true;
    } catch (...) {
        if (!*alive)
            co_return false;
        lastError_ = toApiError(std::current_exception());
        logFailure(QStringLiteral("loadLatestPage"), std::current_exception());
    }
    co_return false;
}

// Replaces the window with a page around one message and enters history mode. It does not notify
// on success; jumpToMessageIfAbsent does so for its callers.
QCoro::Task<bool> ChatSessionViewModel::jumpToMessage(QString messageId, StillWanted stillWanted)
{
    const Alive alive = alive_;
    const QString conversationId = activeConversationId();
    if (conversationId.isEmpty() || messageId.isEmpty())
        co_return false;
    try {
        const std::optional<QString> around = messageId;
        auto fetch =
            services_.chatRepository->fetchMessages(conversationId, kJumpPageSize, std::nullopt, std::nullopt, around);
        const QList<ChatMessage> page = co_await std::move(fetch);
        if (!*alive || isDisposed())
            co_return false;
        const bool holdsTarget =
            std::any_of(page.begin(), page.end(), [&](const ChatMessage& m) { return m->id == messageId; });
        // A page without the wanted message leaves the window as it was.
        if (!holdsTarget)
            co_return false;
        // Asked after the wait and just before the window is replaced, so a jump given up
        // meanwhile changes nothing.
        if (stillWanted && !stillWanted())
            co_return false;
        messages_ = page;
        hasMoreOlder_ = true;
        historyMode_ = true;
        co_return true;
    } catch (...) {
        if (!*alive)
            co_return false;
        logFailure(QStringLiteral("jumpToMessage"), std::current_exception());
    }
    co_return false;
}

QCoro::Task<bool> ChatSessionViewModel::jumpToMessageIfAbsent(QString messageId, StillWanted stillWanted)
{
    if (hasMessage(messageId))
        co_return true;
    const Alive alive = alive_;
    auto jump = jumpToMessage(messageId, std::move(stillWanted));
    const bool jumped = co_await std::move(jump);
    // `jumped` is a local and can be returned either way; only the notification needs the view
    // model.
    if (jumped && *alive)
        notifyIfActive();
    co_return jumped;
}

bool ChatSessionViewModel::hasMessage(const QString& messageId) const
{
    return std::any_of(messages_.begin(), messages_.end(), [&](const ChatMessage& m) { return m->id == messageId; });
}

void ChatSessionViewModel::onComposerTextChanged(const QString& text)
{
    const QString conversationId = activeConversationId();
    if (conversationId.isEmpty())
        return;
    // A blank text reports the end of typing at once, without the interval that limits the reports
    // below.
    if (text.trimmed().isEmpty()) {
        services_.chatRepository->sendTyping(conversationId, false);
        return;
    }
    const std::chrono::microseconds now = services_.clock->now();
    // At most one report goes out per kTypingInterval, however fast the text changes.
    if (lastTypingSentAt_ && now - *lastTypingSentAt_ < kTypingInterval)
        return;
    lastTypingSentAt_ = now;
    // Read before the send, so it tells the state the report was sent in.
    const bool connected = services_.chatRepository->isSocketConnected();
    services_.chatRepository->sendTyping(conversationId, true);
    if (!connected)
        onTypingSentWhileDisconnected(conversationId);
}

void ChatSessionViewModel::onTypingSentWhileDisconnected(const QString&) {}

ChatMessage ChatSessionViewModel::pendingTextMessage(const QString& clientId, const QString& text,
                                                     const std::optional<ChatMessage>& replyTo,
                                                     const std::optional<QString>& replySenderName) const
{
    ChatMessage::Fields f;
    // The client id serves as the id until the server's id is known. sendStateChange later finds
    // the message by its client id and puts the server's id in.
    f.id = clientId;
    f.clientId = clientId;
    f.isMine = true;
    f.senderId = ownUserId().value_or(QString());
    f.createdAt = localNow();
    f.content = text;
    f.sendState = MessageSendState::Sending;
    // The quoted message's fields are copied in, so the quote can be shown before the server has
    // answered.
    if (replyTo) {
        const ChatMessage& replied = *replyTo;
        f.setReplyToId(replied->id);
        f.setReplySenderName(replySenderName);
        f.setReplyContent(replied->content);
        f.setReplyType(replied->type);
        f.setReplyMediaUrl(replied->mediaUrl());
        f.setReplyAttachmentId(replied->attachmentId());
        f.setReplyMimeType(replied->mimeType());
        f.setReplyFileSize(replied->fileSize());
        f.setReplyWidth(replied->width());
        f.setReplyHeight(replied->height());
        f.setReplyDurationMs(replied->durationMs());
        f.setReplyFileName(replied->fileName());
    }
    return ChatMessage(std::move(f));
}

// Ends the session while the object may live on. `alive_` stays true here, so the loading
// coroutines also test isDisposed before they change the window. A second call does nothing.
void ChatSessionViewModel::dispose()
{
    if (isDisposed())
        return;
    for (const QMetaObject::Connection& subscription : subscriptions_)
        QObject::disconnect(subscription);
    subscriptions_.clear();
    // Stops the timer too, so it cannot fire after the end.
    clearTyping();
    const QString conversationId = activeConversationId();
    if (!conversationId.isEmpty())
        services_.chatRepository->sendTyping(conversationId, false);
    ViewModelBase::dispose();
}

}  // namespace quillo
