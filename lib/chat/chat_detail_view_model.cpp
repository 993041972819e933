/*
 * Keeps the state of one direct chat: its conversation, its peer, its messages and its pinned
 * list. open merges the passed conversation with the cached one, shows the stored messages at once
 * and starts the loads in the background; without a conversation id, ensureConversationLoaded has
 * to resolve one first. The own user id arrives later and can still change which member counts as
 * the peer. Socket events then update pins, read marks, remark and relationship, the last two by
 * replacing target_ with a changed copy. After a suspension, a coroutine must check its copy of
 * alive_ before it uses a member.
 */
#include "lib/chat/chat_detail_view_model.h"

#include "lib/app/chat_media_hooks.h"
#include "lib/app/local_temp_files.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/chat/chat_live_updates.h"
#include "lib/chat/chat_message_lists.h"
#include "lib/models/json_reader.h"
#include "lib/models/text_helpers.h"
#include "lib/models/timestamp.h"
#include "lib/transport/repositories/chat_repository.h"
#include "lib/transport/repositories/contact_repositories.h"
#include "lib/transport/repositories/direct_conversation_cache.h"

#include <algorithm>
#include <stdexcept>

namespace quillo {

namespace {

// The peer as a member of the caller's detail describes it; a member
// without a name keeps an empty one (userDisplayName's fallback shows).
UserSummary peerFromDetailMember(const MemberDto& member)
{
    // A member without user data is read as an empty one, so the fields below fall back to their
    // empty forms.
    const UserBriefDto user = member.user.value_or(UserBriefDto{});
    UserSummary::Fields f;
    f.id = member.userId.value_or(QString());
    // The display name wins over the nickname, and blank text counts as missing: "  " with
    // nickname "Bo" gives "Bo".
    f.displayName = nonEmptyTrimmed(user.displayName).value_or(nonEmptyTrimmed(user.nickname).value_or(QString()));
    f.remark = nonEmptyTrimmed(member.remark);
    // A member without a remark leaves the remark marked as unknown rather than as known to be
    // empty.
    f.remarkKnown = f.remark.has_value();
    f.nickname = user.nickname;
    f.avatarUrl = user.avatarUrl.value_or(QString());
    f.bio = user.bio;
    f.deleted = user.deletedAt.has_value();
    f.isCustomerService = user.isCustomerService;
    return UserSummary(std::move(f));
}

}  // namespace

// The base class is initialised first and gets its services from the parameter by copy; only then
// is the parameter moved into detailServices_.
ChatDetailViewModel::ChatDetailViewModel(ChatDetailServices services)
    : ChatSessionViewModel(services), detailServices_(std::move(services))
{
    // Until open, the list shows no latest page.
    historyMode_ = true;
}

ChatDetailViewModel::~ChatDetailViewModel() = default;

// Tries the id set by open or by the resolve, then the detail's id, then that of target_. The
// result can be empty for a peer without a conversation yet, so callers must check it.
QString ChatDetailViewModel::effectiveConversationId() const
{
    if (conversationId_ && !conversationId_->isEmpty())
        return *conversationId_;
    if (conversationDetail_ && !conversationDetail_->id.isEmpty())
        return conversationDetail_->id;
    if (target_)
        return (*target_)->id;
    return QString();
}

QCoro::Task<bool> ChatDetailViewModel::sendVideoAttachment(QString mimeType, QString fileName, bool deleteAfter,
                                                           std::function<std::shared_ptr<QIODevice>()> openStream,
                                                           QString localPath, qint64 size)
{
    // The job outlives the chat screen: it is the upload service's.
    const QString conversationId = effectiveConversationId();
    // A video needs a known own id. While it is unknown, startVideoJobAs refuses and deletes the
    // file if deleteAfter is set.
    const QString senderId = myUserId_.value_or(QString());
    return startVideoJobAs(!conversationId.isEmpty() && !senderId.isEmpty(), conversationId, senderId,
                           std::move(mimeType), std::move(fileName), deleteAfter, std::move(openStream),
                           std::move(localPath), size, detailServices_.videoThumbnails);
}

// Sets the whole state before it notifies, and starts the background work last, so that work finds
// the peer, the id and the list in place.
void ChatDetailViewModel::open(DirectConversation target, QString conversationId, std::optional<ConversationDto> detail)
{
    QString id = conversationId.trimmed();
    conversationDetail_ = std::move(detail);
    // resolveMyUserId returns early when an id is known. Clearing it makes the lookup run again,
    // and with it the choice of the peer from the new detail.
    myUserId_.reset();
    markReadPending_ = true;

    peerId_ = target->peer->id;
    // The first member is a provisional choice, since the own id is not known at this point and
    // that member may be the user. derivePeerFromDetail corrects it later.
    if (conversationDetail_ && !conversationDetail_->members.isEmpty())
        peerId_ = conversationDetail_->members.first().userId.value_or(QString());

    const auto& cache = detailServices_.directConversationCache;
    std::optional<DirectConversation> cached;
    if (!id.isEmpty()) {
        cached = cache->byConversationId(id);
    } else {
        // Without an id the cache is asked by peer. A hit supplies the conversation id, and the
        // resolve on the server is then not needed.
        cached = cache->byPeer(peerId_);
        id = cached ? (*cached)->id : QString();
    }
    conversationId_ = id.isEmpty() ? std::nullopt : std::optional<QString>(id);

    // The passed conversation has priority and the cache fills its gaps: peer, messages and
    // relationship are taken from the cache only where the target has none.
    DirectConversation::Changes changes;
    changes.id = id;
    if (target->peer->id.isEmpty() && cached)
        changes.peer = (*cached)->peer;
    if (target->lastMessages.isEmpty())
        changes.lastMessages = cached ? (*cached)->lastMessages : QList<ChatMessage>();
    if (!target->relationship && cached)
        changes.relationship = (*cached)->relationship;
    target_ = target.copyWith(changes);

    applyStoredRemark();
    // The stored remark was applied just before, so the cached copy carries it too.
    if (!id.isEmpty())
        cacheTarget();

    // The stored messages are shown right away, and loadMessages below brings the current ones.
    messages_ = (*target_)->lastMessages;
    historyMode_ = false;
    unseenWhileInHistory_ = 0;

    // The message and friend streams' handlers come with the live updates;
    // the connection state (the reload after a loss) and the upload jobs
    // are followed from here.
    resubscribe();
    rebuildMessages();

    resolvingConversation_ = id.isEmpty();
    // Loading is shown only when the conversation must be resolved first. With an id, the stored
    // messages stand in during the load.
    loading_ = id.isEmpty();
    conversationResolveFailed_ = false;
    notifyIfActive();

    startInBackground(resolveMyUserId(), QStringLiteral("resolveMyUserId"));
    startInBackground(services_.chatRepository->ensureSocketConnected(), QStringLiteral("ensureSocketConnected"));
    // Messages and pins cannot be requested without a conversation id. resolveDirectConversation
    // starts both loads itself once it has one.
    if (id.isEmpty()) {
        startInBackground(ensureConversationLoaded(), QStringLiteral("ensureConversationLoaded"));
        return;
    }
    // The profile is fetched only when neither the target nor the cache named the peer.
    if ((*target_)->peer->id.isEmpty())
        startInBackground(refreshPeerProfile(id), QStringLiteral("refreshPeerProfile"));
    startInBackground(loadMessages(), QStringLiteral("loadMessages"));
    startInBackground(loadPinned(), QStringLiteral("loadPinned"));
}

void ChatDetailViewModel::subscribeOwnStreams()
{
    subscriptions_.append(services_.chatRepository->listen(
        &SocketService::readPinBlockStream, this, [this](const QJsonObject& payload) { onReadOrBlock(payload); }));
    subscriptions_.append(services_.chatRepository->listen(
        &SocketService::friendEventStream, this, [this](const QJsonObject& payload) { onFriendEvent(payload); }));
    subscriptions_.append(services_.chatRepository->listen(
        &SocketService::friendRequestStream, this, [this](const QJsonObject& payload) { onFriendRequest(payload); }));
}

void ChatDetailViewModel::onPinEvent(const QJsonObject& payload)
{
    const QString conversationId = effectiveConversationId();
    // A missing message id becomes an empty string and the event is then dropped, as is one for
    // another conversation.
    const QString messageId = jsonTextForm(payload.value(QLatin1String("messageId"))).value_or(QString());
    if (conversationId.isEmpty() || messageId.isEmpty() ||
        jsonTextForm(payload.value(QLatin1String("conversationId"))).value_or(QString()) != conversationId)
        return;
    const auto hasId = [&messageId](const ChatMessage& message) { return message->id == messageId; };
    const bool alreadyPinned = std::any_of(pinnedMessages_.cbegin(), pinnedMessages_.cend(), hasId);
    // Only a JSON true pins; any other value is taken as an unpin. A repeated event for a message
    // already in that state leaves the list as it is.
    if (payload.value(QLatin1String("pinned")) == QJsonValue(true)) {
        const auto found = std::find_if(messages_.cbegin(), messages_.cend(), hasId);
        if (found != messages_.cend() && !alreadyPinned) {
            QList<ChatMessage> pinned;
            pinned.reserve(pinnedMessages_.size() + 1);
            // A new pin goes to the front: with a and b pinned, an event for c gives c, a, b.
            pinned.append(*found);
            pinned.append(pinnedMessages_);
            pinnedMessages_ = pinned;
        } else if (found == messages_.cend() && !alreadyPinned) {
            // The event carries an id and no message, so a message that is not loaded here has to
            // come from the server with the full pinned list.
            startInBackground(loadPinned(), QStringLiteral("loadPinned"));
        }
    } else if (alreadyPinned) {
        QList<ChatMessage> pinned = pinnedMessages_;
        pinned.removeIf(hasId);
        pinnedMessages_ = pinned;
    }
    notifyIfActive();
}

void ChatDetailViewModel::onReadOrBlock(const QJsonObject& payload)
{
    const QString event = payload.value(QLatin1String("event")).toString();
    if (event == QLatin1String("block:updated")) {
        if (peerId_.isEmpty() || jsonTextForm(payload.value(QLatin1String("userId"))) != peerId_ || !target_)
            return;
        // Lifting a block changes the relationship only if it was BLOCKED. A peer shown as FRIEND
        // stays one.
        if (payload.value(QLatin1String("blocked")) == QJsonValue(true))
            setPeerRelationship(QStringLiteral("BLOCKED"));
        else if ((*target_)->relationship == QLatin1String("BLOCKED"))
            setPeerRelationship(QStringLiteral("NONE"));
        return;
    }
    if (event != QLatin1String("message:read"))
        return;
    // Reads by the user's own account are ignored, because they say nothing about what the peer
    // has seen. While the own id is unknown, an event without a reader is dropped too, as two
    // empty optionals compare equal.
    const QString conversationId = effectiveConversationId();
    const std::optional<QString> reader = jsonTextForm(payload.value(QLatin1String("userId")));
    if (conversationId.isEmpty() ||
        jsonTextForm(payload.value(QLatin1String("conversationId"))).value_or(QString()) != conversationId ||
        reader == myUserId_)
        return;
    const std::optional<QDateTime> readAt =
        parseTimestampOrNull(jsonTextForm(payload.value(QLatin1String("readAt"))).value_or(QString()));
    // A read time that is missing or cannot be parsed marks nothing.
    if (!readAt)
        return;
    // The time is converted because pending messages are created in local time. Listeners are
    // notified only if the call reports a change.
    if (messages_.markSeenUpTo(readAt->toLocalTime()))
        notifyIfActive();
}

void ChatDetailViewModel::setPeerRelationship(const QString& relationship)
{
    // Setting the same relationship again does nothing, so repeated events cause no redraw.
    if (!target_ || (*target_)->relationship == relationship)
        return;
    DirectConversation::Changes changes;
    changes.relationship = relationship;
    target_ = target_->copyWith(changes);
    notifyIfActive();
}

// Writes the remark to the store and to the shown peer. target_ must be set, which onFriendEvent
// checks before calling, and the caller notifies afterwards. An absent or blank remark clears the
// old one.
void ChatDetailViewModel::setPeerRemark(const std::optional<QString>& remark)
{
    const std::optional<QString> trimmed = nonEmptyTrimmed(remark);
    if (const auto& remarks = detailServices_.friendRemarkStore)
        remarks->setRemark(peerId_, trimmed);
    UserSummary::Changes changes;
    // Clearing needs its own flag, because a change without a remark would not tell "remove it"
    // from "leave it".
    if (trimmed)
        changes.remark = *trimmed;
    else
        changes.clearRemark = true;
    DirectConversation::Changes withPeer;
    withPeer.peer = (*target_)->peer.copyWith(changes);
    target_ = target_->copyWith(withPeer);
}

void ChatDetailViewModel::onFriendEvent(const QJsonObject& payload)
{
    if (peerId_.isEmpty() || !target_)
        return;
    const QString event = payload.value(QLatin1String("event")).toString();
    const bool aboutPeer = jsonTextForm(payload.value(QLatin1String("userId"))) == peerId_;
    if (event == QLatin1String("friend:added")) {
        // This event names the new friend in a user object, not by the userId that aboutPeer was
        // read from.
        const QJsonValue user = payload.value(QLatin1String("user"));
        if (!user.isObject() || jsonTextForm(user.toObject().value(QLatin1String("id"))) != peerId_)
            return;
        setPeerRemark(jsonTextForm(payload.value(QLatin1String("remark"))));
        DirectConversation::Changes changes;
        changes.relationship = QStringLiteral("FRIEND");
        target_ = target_->copyWith(changes);
        notifyIfActive();
        // Becoming friends may open what the server held back from a stranger.
        if (!loading_) {
            // Skipped while loading_ is set; a resolve that succeeds starts both loads on its own
            // afterwards.
            startInBackground(reloadLatestAndPinned(), QStringLiteral("reload after friend:added"));
        }
    } else if (event == QLatin1String("friend:remark")) {
        if (!aboutPeer)
            return;
        setPeerRemark(jsonTextForm(payload.value(QLatin1String("remark"))));
        notifyIfActive();
    } else if (event == QLatin1String("friend:removed")) {
        if (!aboutPeer)
            return;
        setPeerRemark(std::nullopt);
        DirectConversation::Changes changes;
        changes.relationship = QStringLiteral("NONE");
        target_ = target_->copyWith(changes);
        notifyIfActive();
    } else if (event == QLatin1String("friend:request-canceled") || event == QLatin1String("friend:request-declined")) {
        const std::optional<QString>& relationship = (*target_)->relationship;
        if (relationship == QLatin1String("OUTGOING_REQUEST") || relationship == QLatin1String("INCOMING_REQUEST"))
            setPeerRelationship(QStringLiteral("NONE"));
    }
}

// Runs the two loads one after the other. The check between them is needed because the view model
// can go away during the first.
QCoro::Task<void> ChatDetailViewModel::reloadLatestAndPinned()
{
    const Alive alive = alive_;
    co_await loadMessages();
    if (!*alive || isDisposed())
        co_return;
    co_await loadPinned();
}

void ChatDetailViewModel::onFriendRequest(const QJsonObject& payload)
{
    const QJsonValue sender = payload.value(QLatin1String("sender"));
    // A request from someone other than this peer, or without a sender object, does not concern
    // this chat.
    if (peerId_.isEmpty() || !sender.isObject() ||
        jsonTextForm(sender.toObject().value(QLatin1String("id"))) != peerId_)
        return;
    setPeerRelationship(QStringLiteral("INCOMING_REQUEST"));
}

// Brings the remark store and the shown peer into line. An entry in the store wins, even a blank
// one, which clears the peer's remark. After that, a remark the peer still has is written to the
// store, so one that came with the conversation is kept there.
void ChatDetailViewModel::applyStoredRemark()
{
    const auto& remarks = detailServices_.friendRemarkStore;
    if (!target_ || !remarks)
        return;
    UserSummary peer = (*target_)->peer;
    if (remarks->hasRemarkEntry(peerId_)) {
        UserSummary::Changes changes;
        const std::optional<QString> stored = nonEmptyTrimmed(remarks->remarkOf(peerId_));
        if (stored)
            changes.remark = *stored;
        else
            changes.clearRemark = true;
        peer = peer.copyWith(changes);
        DirectConversation::Changes withPeer;
        withPeer.peer = peer;
        target_ = target_->copyWith(withPeer);
    }
    const std::optional<QString> remark = userRemarkOrNull(peer);
    if (!peer->id.isEmpty() && remark)
        remarks->setRemark(peer->id, remark);
}

void ChatDetailViewModel::onRemarksChanged()
{
    const auto& remarks = detailServices_.friendRemarkStore;
    if (isDisposed() || !target_ || !remarks || peerId_.isEmpty() || !remarks->hasRemarkEntry(peerId_))
        return;
    const std::optional<QString> stored = nonEmptyTrimmed(remarks->remarkOf(peerId_));
    // peer refers into the current target_, so the changed copy must be finished before target_ is
    // replaced below.
    const UserSummary& peer = (*target_)->peer;
    // An equal remark needs no new target_ and no notification.
    if (stored == userRemarkOrNull(peer))
        return;
    UserSummary::Changes changes;
    if (stored)
        changes.remark = *stored;
    else
        changes.clearRemark = true;
    DirectConversation::Changes withPeer;
    withPeer.peer = peer.copyWith(changes);
    target_ = target_->copyWith(withPeer);
    notifyIfActive();
}

void ChatDetailViewModel::cacheTarget()
{
    // A conversation without an id is not cached; this is the case while the resolve is still
    // pending.
    if (target_ && !(*target_)->id.isEmpty())
        detailServices_.directConversationCache->put(*target_);
}

// Replaces the provisional peer that open took from the detail, now that the own id can tell the
// two members apart. Nothing happens without a detail or when the peer was right already.
void ChatDetailViewModel::derivePeerFromDetail()
{
    if (!conversationDetail_ || conversationDetail_->members.isEmpty() || !target_)
        return;
    const QList<MemberDto>& members = conversationDetail_->members;
    const int index = peerMemberIndex(members, myUserId_.value_or(QString()));
    const QString peerId = members.at(index).userId.value_or(QString());
    if (peerId == peerId_)
        return;
    peerId_ = peerId;
    // A target that already holds the right peer keeps it, as its data may be fuller than the
    // member entry.
    if ((*target_)->peer->id != peerId) {
        DirectConversation::Changes changes;
        changes.peer = peerFromDetailMember(members.at(index));
        target_ = target_->copyWith(changes);
    }
    // Must follow the change of peerId_, because the stored remark is looked up by that id.
    applyStoredRemark();
    if (!(*target_)->id.isEmpty())
        cacheTarget();
}

// Callers that arrive during a resolve wait for the same run instead of opening the conversation
// twice. It ends normally after a failure as well, so a caller must check for a conversation
// afterwards.
QCoro::Task<void> ChatDetailViewModel::ensureConversationLoaded()
{
    std::optional<Completer<void>> running = ensureLoaded_;
    if (!running) {
        Completer<void> done;
        // Stored before the resolve starts, because that coroutine may finish at once and reset
        // ensureLoaded_. The local copy in running stays valid for the wait below.
        ensureLoaded_ = done;
        running = done;
        startInBackground(resolveDirectConversation(done), QStringLiteral("resolveDirectConversation"));
    }
    auto waiting = running->future();
    co_await std::move(waiting);
}

// Opens the conversation with the peer and then starts its loads. Each way out completes done,
// since a waiter in ensureConversationLoaded would otherwise never resume.
QCoro::Task<void> ChatDetailViewModel::resolveDirectConversation(Completer<void> done)
{
    const Alive alive = alive_;
    if (hasConversation()) {
        ensureLoaded_.reset();
        done.complete();
        co_return;
    }
    // With no peer there is nobody to open a conversation with, so this counts as failed without a
    // request.
    if (peerId_.isEmpty()) {
        resolvingConversation_ = false;
        conversationResolveFailed_ = true;
        loading_ = false;
        notifyIfActive();
        ensureLoaded_.reset();
        done.complete();
        co_return;
    }
    resolvingConversation_ = true;
    conversationResolveFailed_ = false;
    loading_ = true;
    notifyIfActive();
    std::optional<ResolvedDirectConversation> opened;
    std::exception_ptr error;
    try {
        // peerId_ may come from the detail while the target's own peer is still empty. Throwing
        // inside the try sends this case through the same failure handling as a failed request.
        if (!target_ || (*target_)->peer->id.isEmpty())
            throw std::runtime_error("No peer available for direct conversation");
        auto opening = detailServices_.directConversationCache->openWithPeer((*target_)->peer);
        opened = co_await std::move(opening);
    } catch (...) {
        error = std::current_exception();
    }
    // Only the local completer may be used here, as the members are gone with the view model.
    if (!*alive) {
        done.complete();
        co_return;
    }
    // Reset before done completes, so a caller that resumes and asks again after a failure starts
    // a new run.
    ensureLoaded_.reset();
    if (isDisposed()) {
        resolvingConversation_ = false;
        loading_ = false;
        done.complete();
        co_return;
    }
    if (opened) {
        if (opened->detail)
            conversationDetail_ = opened->detail;
        conversationId_ = opened->conversation->id;
        DirectConversation::Changes keepMessages;
        // The messages on display are kept, because the opened conversation would otherwise
        // replace them with its own.
        keepMessages.lastMessages = target_ ? (*target_)->lastMessages : QList<ChatMessage>();
        target_ = opened->conversation.copyWith(keepMessages);
        // An opened conversation without a peer id must not wipe the one already known.
        if (!opened->conversation->peer->id.isEmpty())
            peerId_ = opened->conversation->peer->id;
        cacheTarget();
        conversationResolveFailed_ = false;
        conversationResolveError_.reset();
    } else {
        logFailure(QStringLiteral("direct conversation resolve"), error);
        conversationResolveFailed_ = true;
        conversationResolveError_ = toApiError(error);
    }
    resolvingConversation_ = false;
    loading_ = false;
    notifyIfActive();
    // The loads start only if there is a conversation now. After a failure the error state set
    // above remains.
    if (hasConversation()) {
        rebuildMessages();
        startInBackground(loadMessages(), QStringLiteral("loadMessages"));
        startInBackground(loadPinned(), QStringLiteral("loadPinned"));
    }
    // Completed last, so waiters see the final id and flags. The two loads may still be running at
    // that point.
    done.complete();
}

QCoro::Task<void> ChatDetailViewModel::refreshPeerProfile(QString conversationId)
{
    const Alive alive = alive_;
    auto fetching = detailServices_.directConversationCache->fetchForConversation(conversationId);
    const std::optional<DirectConversation> fetched = co_await std::move(fetching);
    if (!*alive || isDisposed() || !fetched)
        co_return;
    DirectConversation::Changes keepMessages;
    // Messages already shown win over the fetched ones. With none shown, the fetched conversation
    // keeps its own.
    if (target_ && !(*target_)->lastMessages.isEmpty())
        keepMessages.lastMessages = (*target_)->lastMessages;
    target_ = fetched->copyWith(keepMessages);
    peerId_ = (*fetched)->peer->id;
    notifyIfActive();
}

// The peer is settled before the list is rebuilt, so the rebuild already works with the right one.
// The voice marks are loaded for this user id if there is a store for them.
void ChatDetailViewModel::adoptOwnUserId(const QString& id)
{
    derivePeerFromDetail();
    rebuildMessages();
    if (detailServices_.voicePlayedMarks)
        startInBackground(detailServices_.voicePlayedMarks->load(id), QStringLiteral("VoicePlayedMarks.load"));
}

QCoro::Task<void> ChatDetailViewModel::loadPinned()
{
    const Alive alive = alive_;
    const QString conversationId = effectiveConversationId();
    if (conversationId.isEmpty())
        co_return;
    try {
        auto listing = services_.chatRepository->listPinned(conversationId);
        const QList<ChatMessage> pinned = co_await std::move(listing);
        if (!*alive || isDisposed())
            co_return;
        // The answer replaces the whole pinned list. If the request fails, the old list stays and
        // the failure is just logged.
        pinnedMessages_ = pinned;
        notifyIfActive();
    } catch (...) {
        if (*alive)
            logFailure(QStringLiteral("loadPinned"), std::current_exception());
    }
}

void ChatDetailViewModel::setStateByClientId(const QString& clientId, MessageSendState state,
                                             const std::optional<QString>& serverId)
{
    const MessagePositions* positions = messages_.positions();
    const MessageChange change = sendStateChange(messages_, clientId, state, serverId, positions);
    // A negative position means there is no entry to change, for example when the message was
    // removed while its send was running.
    if (change.at >= 0)
        messages_.replaceAt(change.at, change.message);
    notifyIfActive();
}

// Shows the message at once as pending, sends it, then marks it sent or failed. The returned value
// tells whether the server accepted it; false also stands for blank text or a missing
// conversation, where nothing is appended.
QCoro::Task<bool> ChatDetailViewModel::sendMessage(std::optional<ChatMessage> replyTo,
                                                   std::optional<QString> replySenderName, QString text)
{
    const Alive alive = alive_;
    const QString conversationId = effectiveConversationId();
    const QString trimmed = text.trimmed();
    if (conversationId.isEmpty() || trimmed.isEmpty())
        co_return false;
    lastError_.reset();
    // Ends the typing signal now that the text is leaving.
    services_.chatRepository->sendTyping(conversationId, false);
    const QString clientId = newClientId();
    messages_.append(pendingTextMessage(clientId, trimmed, replyTo, replySenderName));
    notifyIfActive();

    std::optional<QString> replyToId;
    if (replyTo)
        replyToId = (*replyTo)->id;
    const QString senderId = myUserId_.value_or(QString());
    try {
        auto sending = services_.chatRepository->sendMessage(clientId, trimmed, conversationId, replyToId, senderId);
        const ChatMessage sent = co_await std::move(sending);
        if (!*alive)
            co_return true;
        // The answer's client id is used to find the pending entry, with the one made here as the
        // fallback, and the entry is given the server's id.
        setStateByClientId(sent->clientId.value_or(clientId), MessageSendState::Sent, sent->id);
        co_return true;
    } catch (...) {
        if (!*alive)
            co_return false;
        lastError_ = toApiError(std::current_exception());
        logFailure(QStringLiteral("send"), std::current_exception());
    }
    // The failed message stays in the list in the failed state, and lastError_ holds the reason.
    setStateByClientId(clientId, MessageSendState::Failed);
    co_return false;
}

}  // namespace quillo
