#pragma once

#include "lib/models/direct_conversation.h"
#include "lib/models/group_conversation.h"
#include "lib/models/pages.h"
#include "lib/models/user_summary.h"

#include <QList>
#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class ApiClient;
struct FoundUser;
struct SearchUserHit;

// One user of the lookup as the lists show it: the display name trimmed,
// else the nickname trimmed, else "Unknown"; the avatar made absolute; never
// online (the lookup carries no presence); deleted when it has a deletion
// time (then blanked by UserSummary).
UserSummary userSummaryFromFoundUser(const FoundUser& user);

// One user of the combined search, by the same rule as a found user; a hit
// with a deletion time is a deleted account with every text blank.
UserSummary userFromSearchHit(const SearchUserHit& hit);

// What the combined search found: the chats split by type, the users and
// the message hits, each in the answer's order.
struct SearchResults {
    QList<DirectConversation> directConversations;
    QList<GroupConversation> groupConversations;
    QList<UserSummary> users;
    QList<MessageSearchHit> messages;
    bool isEmpty() const
    {
        return directConversations.isEmpty() && groupConversations.isEmpty() && users.isEmpty() && messages.isEmpty();
    }
};

struct MessageSearchResult {
    QList<MessageSearchHit> hits;       // in the answer's order
    std::optional<QString> nextCursor;  // none on the last page
};

// The message search inside one conversation, in pages of 20, and the
// lookup of users by phone number or account.
class MessageSearchRepository {
public:
    explicit MessageSearchRepository(std::shared_ptr<ApiClient> api);

    QCoro::Task<MessageSearchResult> searchMessages(QString conversationId, QString query,
                                                    std::optional<QString> before = std::nullopt);
    // GET /api/users/find with `q` as given (and 20 as the limit); the
    // answer in its order. One malformed user fails the whole lookup; errors
    // reach the caller.
    QCoro::Task<QList<UserSummary>> findUsers(QString query);
    // GET /api/search with the trimmed query and 10 as the limit, `lang`
    // "en"; errors reach the caller.
    QCoro::Task<SearchResults> searchEverything(QString query);

private:
    std::shared_ptr<ApiClient> api_;
};

}  // namespace quillo
