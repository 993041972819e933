#pragma once

#include "lib/models/conversation_dto.h"
#include "lib/models/direct_conversation.h"
#include "lib/models/user_summary.h"

#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class ConversationRepository;
class CurrentUserSource;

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
    DirectConversationCache(std::shared_ptr<ConversationRepository> conversations,
                            std::shared_ptr<CurrentUserSource> currentUser);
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
    // Virtual for the sign-out roster's tests.
    virtual void clear();

    // How many peers have a request running (tests).
    int requestsInFlight() const;

    struct State;

private:
    std::shared_ptr<State> state_;
    std::shared_ptr<ConversationRepository> conversations_;
    std::shared_ptr<CurrentUserSource> currentUser_;
};

}  // namespace quillo
