/*
 * Answers look-ups of direct conversations from memory and fills that memory from two kinds of
 * request: opening a chat with a peer, and completing a conversation known by its id. The maps sit
 * in a shared state object which running requests hold too, so they can finish after the cache
 * object is gone. Each request notes the generation at its start and compares it before storing,
 * which is how clear() cuts off older requests without cancelling them.
 */
#include "lib/transport/repositories/direct_conversation_cache.h"

#include "lib/base/app_state.h"
#include "lib/base/completer.h"
#include "lib/base/detached_task.h"
#include "lib/models/conversation_mappers.h"
#include "lib/models/text_helpers.h"
#include "lib/transport/repositories/contact_repositories.h"
#include "lib/transport/repositories/conversation_repository.h"
#include "lib/transport/repositories/current_user_source.h"
#include "lib/transport/repositories/repository_errors.h"

#include <QHash>

namespace quillo {

struct DirectConversationCache::State {
    QHash<QString, DirectConversation> byId;
    QHash<QString, QString> peerToConversation;
    QHash<QString, Completer<ResolvedDirectConversation>> inFlight;
    // Raised by clear(); a request started under an older value stores nothing.
    quint64 generation = 0;

    // A conversation without an id is ignored, and one without a peer id is found by its own id
    // only. Storing an id again replaces the earlier entry.
    void put(const DirectConversation& conversation)
    {
        if (conversation->id.isEmpty())
            return;
        byId.insert(conversation->id, conversation);
        if (!conversation->peer->id.isEmpty())
            peerToConversation.insert(conversation->peer->id, conversation->id);
    }
};

namespace {

// Runs detached from the callers, so it takes everything it needs by value and reports only
// through the completer.
QCoro::Task<void> runOpenRequest(std::shared_ptr<DirectConversationCache::State> state,
                                 std::shared_ptr<ConversationRepository> conversations,
                                 std::shared_ptr<CurrentUserSource> currentUser, UserSummary peer, quint64 generation,
                                 Completer<ResolvedDirectConversation> completer)
{
    // The result or the error is collected first and delivered once at the end, so that the
    // bookkeeping below runs in both cases.
    std::optional<ResolvedDirectConversation> resolved;
    std::exception_ptr error;
    try {
        auto open = conversations->openDirect(peer->id);
        const ConversationDto detail = co_await std::move(open);
        auto who = currentUser->currentUserId();
        const QString ownUserId = co_await std::move(who);
        resolved = ResolvedDirectConversation{
            directConversationFromDetail(detail, ownUserId, peer, textLanguageOf(appLocaleNotifier().value())), detail};
    } catch (...) {
        error = std::current_exception();
    }
    // After a clear() the in-flight entry for this peer may belong to a newer request. One started
    // under generation 3 that finds 4 must neither remove that entry nor store its result.
    if (state->generation == generation) {
        state->inFlight.remove(peer->id);
        if (resolved)
            state->put(resolved->conversation);
    }
    // Completing comes last, so a caller that resumes at once already finds the conversation
    // cached and the request gone. After a failure the entry is gone too, and the next open starts
    // a new request.
    if (error)
        completer.completeError(error);
    else
        completer.complete(*resolved);
}

// The peer as the summary's member describes it. A member without a name
// keeps an empty one, so that userDisplayName gives its usual fallback.
UserSummary peerFromMember(const ConversationMemberDto& member, const FriendRemarkSource* remarks)
{
    const UserBriefDto user = member.user.value_or(UserBriefDto{});
    UserSummary::Fields f;
    f.id = member.userId.value_or(QString());
    // The display name wins, then the nickname, and a blank display name counts as missing.
    f.displayName = nonEmptyTrimmed(user.displayName).value_or(nonEmptyTrimmed(user.nickname).value_or(QString()));
    // The server's remark takes precedence, and the store is asked only when the member carries
    // none.
    std::optional<QString> remark = nonEmptyTrimmed(member.remark);
    if (!remark && remarks)
        remark = remarks->remarkOf(f.id);
    f.remark = remark;
    // Finding no remark leaves it marked as not known, rather than as known to be empty.
    f.remarkKnown = remark.has_value();
    f.nickname = user.nickname;
    f.avatarUrl = user.avatarUrl.value_or(QString());
    f.bio = user.bio;
    f.online = false;
    f.deleted = user.deletedAt.has_value();
    f.isCustomerService = user.isCustomerService;
    return UserSummary(std::move(f));
}

}  // namespace

DirectConversationCache::DirectConversationCache(std::shared_ptr<ConversationRepository> conversations,
                                                 std::shared_ptr<CurrentUserSource> currentUser,
                                                 std::shared_ptr<FriendRemarkSource> remarks)
    : state_(std::make_shared<State>()), conversations_(std::move(conversations)), currentUser_(std::move(currentUser)),
      remarks_(std::move(remarks))
{
}

DirectConversationCache::~DirectConversationCache() = default;

void DirectConversationCache::put(const DirectConversation& conversation)
{
    state_->put(conversation);
}

std::optional<DirectConversation> DirectConversationCache::byPeer(const std::optional<QString>& peerUserId) const
{
    if (!peerUserId || peerUserId->isEmpty())
        return std::nullopt;
    // The peer index holds only ids, so a conversation replaced in byId is seen through both
    // look-ups.
    const auto id = state_->peerToConversation.constFind(*peerUserId);
    if (id == state_->peerToConversation.constEnd())
        return std::nullopt;
    return byConversationId(*id);
}

std::optional<DirectConversation> DirectConversationCache::byConversationId(const QString& conversationId) const
{
    const auto found = state_->byId.constFind(conversationId);
    if (found == state_->byId.constEnd())
        return std::nullopt;
    return *found;
}

// Sends no request and does not store the new conversation, so a later call for the same uncached
// peer builds another one.
DirectConversation DirectConversationCache::forPeer(const UserSummary& peer) const
{
    if (auto cached = byPeer(peer->id))
        return *cached;
    return newDirectConversationWith(peer);
}

QCoro::Task<ResolvedDirectConversation> DirectConversationCache::openWithPeer(UserSummary peer)
{
    // Everything up to the first suspension runs at once, so the cache look-up,
    // the in-flight look-up and the insertion are one step.
    const QString peerId = peer->id;
    // Thrown inside a coroutine, this reaches the caller when the task is awaited, not at the call
    // itself.
    if (peerId.isEmpty())
        throw ArgumentError(QStringLiteral("peer.id"), peerId, QStringLiteral("Must not be empty"));
    if (auto cached = byPeer(peerId))
        co_return ResolvedDirectConversation{*cached, std::nullopt};
    Completer<ResolvedDirectConversation> pending;
    const auto running = state_->inFlight.constFind(peerId);
    if (running != state_->inFlight.constEnd()) {
        // Joins the running request by copying its completer. This relies on copies sharing one
        // result, as does handing the completer to the detached task.
        pending = *running;
    } else {
        // Inserted before the request starts. Were it to finish without suspending, an entry added
        // afterwards would never be removed, and later callers would join a finished request.
        state_->inFlight.insert(peerId, pending);
        startDetached(runOpenRequest(state_, conversations_, currentUser_, peer, state_->generation, pending),
                      QStringLiteral("DirectConversationCache"), QStringLiteral("open direct conversation"));
    }
    auto waiting = pending.future();
    co_return co_await std::move(waiting);
}

QCoro::Task<std::optional<DirectConversation>> DirectConversationCache::fetchForConversation(QString conversationId)
{
    // Copies: the cache may be cleared while this waits.
    const std::shared_ptr<State> state = state_;
    const std::shared_ptr<FriendRemarkSource> remarks = remarks_;
    const std::shared_ptr<ConversationRepository> conversations = conversations_;
    const std::shared_ptr<CurrentUserSource> currentUser = currentUser_;
    // Noted before the first wait, so a clear() while the remarks are still loading also keeps the
    // result out of the cache.
    const quint64 generation = state->generation;
    try {
        // The peer's remark is read synchronously further down, so the store must be loaded by
        // then. A failure here also ends in none.
        if (remarks) {
            auto loading = remarks->ensureLoaded();
            co_await std::move(loading);
        }
        // A cached entry without a peer (a chat opened by id alone) is what
        // the caller is trying to complete, so it does not answer.
        const auto cached = state->byId.constFind(conversationId);
        if (cached != state->byId.constEnd() && !(*cached)->peer->id.isEmpty())
            co_return *cached;
        auto fetch = conversations->fetchSummary(conversationId);
        const ConversationDetailDto summary = co_await std::move(fetch);
        auto who = currentUser->currentUserId();
        const QString ownUserId = co_await std::move(who);
        // With members u1 and u2, own id u1 gives index 1 and own id u2 gives 0. A negative index
        // means an empty member list, and then nothing is cached.
        const int peerIndex = peerMemberIndex(summary.members, ownUserId);
        if (peerIndex < 0)
            co_return std::nullopt;
        DirectConversation::Fields f;
        f.id = summary.id;
        f.peer = peerFromMember(summary.members.at(peerIndex), remarks.get());
        DirectConversation conversation(std::move(f));
        // The caller gets the conversation even when a clear() has made it too old to store.
        if (state->generation == generation)
            state->put(conversation);
        co_return conversation;
    } catch (...) {
        co_return std::nullopt;
    }
}

// Dropping the in-flight entries does not strand their callers, because each running request holds
// its own copy of the completer. It does make the next open for the same peer start a request of
// its own.
void DirectConversationCache::clear()
{
    ++state_->generation;
    state_->byId.clear();
    state_->peerToConversation.clear();
    state_->inFlight.clear();
}

// Counts the registered entries, so it is 0 right after clear() even while older requests are
// still finishing.
int DirectConversationCache::requestsInFlight() const
{
    return static_cast<int>(state_->inFlight.size());
}

}  // namespace quillo
