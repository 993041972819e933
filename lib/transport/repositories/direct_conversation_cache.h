#pragma once

#include "lib/models/conversation_dto.h"
#include "lib/models/direct_conversation.h"
#include "lib/models/user_summary.h"

#include <QList>
#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class ConversationRepository;
class CurrentUserSource;
class FriendRemarkSource;

// Opening a direct chat: the conversation, and the detail the open request
// returned (none when the conversation came from the cache).
struct ResolvedDirectConversation {
    DirectConversation conversation;
    std::optional<ConversationDto> detail;
};

// The direct conversations opened since the app started, by conversation id
// and by peer, with one shared request per peer while a chat is being
// opened. Cleared at sign-out; a request that was running then finishes for
// its callers but leaves nothing in the emptied cache, so the next account
// never sees the previous one's conversations.
class DirectConversationCache {
public:
    // `remarks` completes the peers built from a summary; without it they
    // carry only the server's remark.
    DirectConversationCache(std::shared_ptr<ConversationRepository> conversations,
                            std::shared_ptr<CurrentUserSource> currentUser,
                            std::shared_ptr<FriendRemarkSource> remarks = nullptr);
    virtual ~DirectConversationCache();

    // Stores a conversation with an id under its id and its peer's id.
    void put(const DirectConversation& conversation);
    std::optional<DirectConversation> byPeer(const std::optional<QString>& peerUserId) const;
    std::optional<DirectConversation> byConversationId(const QString& conversationId) const;
    // The cached conversation with the peer, else a new unsaved one.
    DirectConversation forPeer(const UserSummary& peer) const;
    // From the cache at once; else the running request for this peer; else a
    // new request. An empty peer id fails with ArgumentError "peer.id".
    QCoro::Task<ResolvedDirectConversation> openWithPeer(UserSummary peer);
    // The direct conversation with this id, once the stored remarks are
    // loaded: the cached one with a peer, else one built from the conversation's summary
    // (the peer by peerMemberIndex) and cached. None on any failure.
    QCoro::Task<std::optional<DirectConversation>> fetchForConversation(QString conversationId);
    // Virtual for the sign-out roster's tests.
    virtual void clear();

    // How many peers have a request running (tests).
    int requestsInFlight() const;

    struct State;

private:
    std::shared_ptr<State> state_;
    std::shared_ptr<ConversationRepository> conversations_;
    std::shared_ptr<CurrentUserSource> currentUser_;
    std::shared_ptr<FriendRemarkSource> remarks_;
};

// Which member of a direct conversation is the peer: the first whose user id
// differs from the signed-in user's; when every member has that id, the
// first. -1 without members.
template <typename Member> int peerMemberIndex(const QList<Member>& members, const QString& ownUserId)
{
    for (int i = 0; i < members.size(); ++i) {
        if (members.at(i).userId.value_or(QString()) != ownUserId)
            return i;
    }
    return members.isEmpty() ? -1 : 0;
}

}  // namespace quillo
