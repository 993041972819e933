#include "lib/transport/repositories/contact_repositories.h"

#include "lib/models/conversation_mappers.h"
#include "lib/transport/api/api_client.h"

namespace quillo {

FriendRemarkSource::~FriendRemarkSource() = default;

FriendRemarkSink::~FriendRemarkSink() = default;

FriendsRepository::FriendsRepository(std::shared_ptr<ApiClient> api, std::shared_ptr<FriendRemarkSink> remarks)
    : api_(std::move(api)), remarks_(std::move(remarks))
{
}

QCoro::Task<FriendsPageResult> FriendsRepository::listFriends(std::optional<QString> cursor)
{
    const std::optional<qint64> limit = 50;
    auto call = api_->listFriends(std::nullopt, cursor, limit);
    const FriendsPage page = co_await std::move(call);
    auto sync = syncRemarks(page.items);
    co_await std::move(sync);
    FriendsPageResult result;
    result.nextCursor = page.nextCursor;
    for (const FriendItem& item : page.items)
        result.friends.append(userSummaryFromFriendItem(item));
    co_return result;
}

QCoro::Task<void> FriendsRepository::syncRemarks(QList<FriendItem> items)
{
    QMap<QString, std::optional<QString>> remarks;
    for (const FriendItem& item : items) {
        const QString id = item.user.id.trimmed();
        if (!id.isEmpty())
            remarks.insert(id, item.remark);
    }
    if (!remarks_)
        co_return;
    auto merge = remarks_->mergeRemarks(remarks);
    co_await std::move(merge);
}

QCoro::Task<QList<FriendRequestEntry>> FriendsRepository::listRequests(FriendRequestDirection direction)
{
    const std::optional<QString> name = friendRequestDirectionName(direction);
    auto call = api_->listFriendRequests(name);
    const QList<FriendRequest> requests = co_await std::move(call);
    QList<FriendRequestEntry> entries;
    for (const FriendRequest& request : requests)
        entries.append(friendRequestEntryOf(request, direction));
    co_return entries;
}

QCoro::Task<FriendRequest> FriendsRepository::acceptRequest(QString requestId)
{
    auto call = api_->acceptFriendRequest(requestId);
    co_return co_await std::move(call);
}

QCoro::Task<void> FriendsRepository::declineRequest(QString requestId)
{
    auto call = api_->declineFriendRequest(requestId);
    co_await std::move(call);
}

QCoro::Task<void> FriendsRepository::removeFriend(QString userId)
{
    auto call = api_->removeFriend(userId);
    co_await std::move(call);
}

BlockRepository::BlockRepository(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QCoro::Task<void> BlockRepository::block(QString userId)
{
    auto call = api_->blockUser(userId);
    co_await std::move(call);
}

QCoro::Task<void> BlockRepository::unblock(QString userId)
{
    auto call = api_->unblockUser(userId);
    co_await std::move(call);
}

UsersRepository::UsersRepository(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QCoro::Task<UserProfile> UsersRepository::getUser(QString userId)
{
    auto call = api_->getUser(userId);
    co_return co_await std::move(call);
}

QCoro::Task<CommonGroupsResult> UsersRepository::listCommonGroups(QString userId, std::optional<QString> cursor,
                                                                  std::optional<qint64> limit)
{
    auto call = api_->listCommonGroups(userId, cursor, limit);
    const CommonGroupsPage page = co_await std::move(call);
    CommonGroupsResult result;
    result.nextCursor = page.nextCursor;
    result.total = page.total;
    for (const QJsonObject& item : page.items) {
        const ConversationSummaryDto dto = conversationSummaryDtoFromJson(item);
        if (dto.type.toUpper() == QLatin1String("GROUP"))
            result.groups.append(groupConversationFromDto(dto));
    }
    co_return result;
}

}  // namespace quillo
