#include "lib/transport/repositories/message_search_repository.h"

#include "lib/models/conversation_mappers.h"
#include "lib/transport/api/api_client.h"
#include "lib/transport/api/media_urls.h"

namespace quillo {

UserSummary userSummaryFromFoundUser(const FoundUser& user)
{
    UserSummary::Fields fields;
    fields.id = user.id;
    fields.deleted = user.deletedAt.has_value();
    fields.relationship = user.relationship;
    fields.remarkKnown = user.remark.has_value();
    if (!fields.deleted) {
        const QString displayName = user.displayName.value_or(QString()).trimmed();
        const QString nickname = user.nickname.value_or(QString()).trimmed();
        fields.displayName = !displayName.isEmpty() ? displayName
                             : !nickname.isEmpty()  ? nickname
                                                    : QStringLiteral("Unknown");
        fields.remark = user.remark;
        fields.nickname = user.nickname;
        fields.avatarUrl = absoluteMediaUrl(user.avatarUrl);
        fields.bio = user.bio;
    }
    return UserSummary(std::move(fields));
}

MessageSearchRepository::MessageSearchRepository(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QCoro::Task<MessageSearchResult> MessageSearchRepository::searchMessages(QString conversationId, QString query,
                                                                         std::optional<QString> before)
{
    auto call = api_->searchMessages(query, conversationId, before);
    const MessageSearchPageDto page = co_await std::move(call);
    MessageSearchResult result;
    result.nextCursor = page.nextCursor;
    result.hits.reserve(page.items.size());
    for (const MessageSearchItemDto& item : page.items)
        result.hits.append(messageSearchHitFromDto(item));
    co_return result;
}

QCoro::Task<QList<UserSummary>> MessageSearchRepository::findUsers(QString query)
{
    auto call = api_->findUsers(query);
    const QList<FoundUser> found = co_await std::move(call);
    QList<UserSummary> users;
    users.reserve(found.size());
    for (const FoundUser& user : found)
        users.append(userSummaryFromFoundUser(user));
    co_return users;
}

UserSummary userFromSearchHit(const SearchUserHit& hit)
{
    FoundUser user;
    user.id = hit.id;
    user.nickname = hit.nickname;
    user.displayName = hit.displayName;
    user.avatarUrl = hit.avatarUrl;
    user.bio = hit.bio;
    user.remark = hit.remark;
    user.deletedAt = hit.deletedAt;
    return userSummaryFromFoundUser(user);
}

QCoro::Task<SearchResults> MessageSearchRepository::searchEverything(QString query)
{
    auto call = api_->search(query);
    const SearchResponse response = co_await std::move(call);
    SearchResults results;
    for (const ConversationSummaryDto& chat : response.chats) {
        if (chat.type.toUpper() == QLatin1String("GROUP"))
            results.groupConversations.append(groupConversationFromDto(chat));
        else
            results.directConversations.append(directConversationFromDto(chat));
    }
    for (const SearchUserHit& user : response.users)
        results.users.append(userFromSearchHit(user));
    if (response.messages) {
        for (const MessageSearchItemDto& item : response.messages->items)
            results.messages.append(messageSearchHitFromDto(item));
    }
    co_return results;
}

}  // namespace quillo
