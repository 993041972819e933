/*
 * Carries friend, block and user calls to ApiClient and maps several of the answers to summaries,
 * request entries or group lists. The friend lists, the customer service list and setRemark also
 * collect remarks by user id and pass them through mergeRemarks to the sink, and they wait for
 * that before they return. The block and user classes hold nothing but the API client, so they
 * have no local state to update after a call.
 */
#include "lib/transport/repositories/contact_repositories.h"

#include "lib/models/conversation_mappers.h"
#include "lib/transport/api/api_client.h"
#include "lib/transport/api/media_urls.h"
#include "lib/transport/http/http_client.h"

namespace quillo {

FriendRemarkSource::~FriendRemarkSource() = default;

FriendRemarkSink::~FriendRemarkSink() = default;

FriendsRepository::FriendsRepository(std::shared_ptr<ApiClient> api, std::shared_ptr<FriendRemarkSink> remarks,
                                     std::shared_ptr<HttpClient> http)
    : api_(std::move(api)), remarks_(std::move(remarks)), http_(std::move(http))
{
}

// The HTTP client's own base URL wins; currentApiBaseUrl serves only when no client was given.
// Callers ask after their awaits, so a list is built with the address in force at that point.
QString FriendsRepository::apiBaseUrl() const
{
    if (http_)
        return http_->baseUrl();
    return currentApiBaseUrl();
}

QCoro::Task<FriendsPageResult> FriendsRepository::listFriends(std::optional<QString> cursor)
{
    const std::optional<qint64> limit = 50;
    auto call = api_->listFriends(std::nullopt, cursor, limit);
    const FriendsPage page = co_await std::move(call);
    auto sync = syncRemarks(page.items);
    co_await std::move(sync);
    const QString base = apiBaseUrl();
    FriendsPageResult result;
    result.nextCursor = page.nextCursor;
    for (const FriendItem& item : page.items)
        result.friends.append(userSummaryFromFriendItem(item, base));
    co_return result;
}

QCoro::Task<QList<UserSummary>> FriendsRepository::allFriends()
{
    auto call = api_->listFriends(std::nullopt, std::nullopt, std::nullopt);
    const FriendsPage page = co_await std::move(call);
    auto sync = syncRemarks(page.items);
    co_await std::move(sync);
    const QString base = apiBaseUrl();
    QList<UserSummary> friends;
    friends.reserve(page.items.size());
    for (const FriendItem& item : page.items)
        friends.append(userSummaryFromFriendItem(item, base));
    co_return friends;
}

// Hands back the raw page instead of summaries, but still merges its remarks first, like the other
// friend lists.
QCoro::Task<FriendsPage> FriendsRepository::fetchFriendsPage(std::optional<QString> cursor, std::optional<qint64> limit,
                                                             std::optional<QString> searchText)
{
    auto call = api_->listFriends(searchText, cursor, limit);
    FriendsPage page = co_await std::move(call);
    auto sync = syncRemarks(page.items);
    co_await std::move(sync);
    co_return page;
}

QCoro::Task<QList<UserSummary>> FriendsRepository::customerServiceContacts()
{
    auto call = api_->getCustomerService();
    const QList<UserSummaryDto> users = co_await std::move(call);
    // Keyed by trimmed id; blank ids are skipped, and if an id occurs twice the later remark
    // replaces the earlier one. A user without a remark is still entered, with no value, so the
    // sink is told of that too.
    QMap<QString, std::optional<QString>> remarks;
    for (const UserSummaryDto& user : users) {
        const QString id = user.id.trimmed();
        if (!id.isEmpty())
            remarks.insert(id, user.remark);
    }
    auto merge = mergeRemarks(remarks);
    co_await std::move(merge);
    const QString base = apiBaseUrl();
    QList<UserSummary> contacts;
    contacts.reserve(users.size());
    // Runs over the server's list, not the map, so its order stays and a user with a blank id is
    // still listed.
    for (const UserSummaryDto& user : users)
        contacts.append(userSummaryFromFriend(user, user.online, user.remark, true, base));
    co_return contacts;
}

QCoro::Task<void> FriendsRepository::syncRemarks(QList<FriendItem> items)
{
    QMap<QString, std::optional<QString>> remarks;
    for (const FriendItem& item : items) {
        const QString id = item.user.id.trimmed();
        if (!id.isEmpty())
            remarks.insert(id, item.remark);
    }
    auto merge = mergeRemarks(remarks);
    co_await std::move(merge);
}

QCoro::Task<void> FriendsRepository::mergeRemarks(QMap<QString, std::optional<QString>> remarks)
{
    // A null sink is allowed, and an empty map makes no call, so callers need not test for either.
    // Errors from the sink are not caught and reach the caller of the list.
    if (!remarks_ || remarks.isEmpty())
        co_return;
    auto merge = remarks_->mergeRemarks(remarks);
    co_await std::move(merge);
}

QCoro::Task<QList<FriendRequestEntry>> FriendsRepository::listRequests(FriendRequestDirection direction)
{
    // The direction is used twice: by name to select the requests, and again below to build each
    // entry.
    const std::optional<QString> name = friendRequestDirectionName(direction);
    auto call = api_->listFriendRequests(name);
    const QList<FriendRequest> requests = co_await std::move(call);
    const QString base = apiBaseUrl();
    QList<FriendRequestEntry> entries;
    for (const FriendRequest& request : requests)
        entries.append(friendRequestEntryOf(request, direction, base));
    co_return entries;
}

QCoro::Task<FriendRequest> FriendsRepository::sendFriendRequest(QString userId)
{
    auto call = api_->sendFriendRequest(friendRequestBody(userId));
    co_return co_await std::move(call);
}

QCoro::Task<void> FriendsRepository::cancelRequest(QString requestId)
{
    auto call = api_->cancelFriendRequest(requestId);
    co_await std::move(call);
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

QCoro::Task<RemarkUpdateResult> FriendsRepository::setRemark(QString userId, std::optional<QString> remark)
{
    // "  Ann " is sent as "Ann"; none, an empty text or blanks alone leave body.remark untouched.
    RemarkBody body;
    if (remark && !remark->trimmed().isEmpty())
        body.remark = remark->trimmed();
    auto call = api_->setFriendRemark(userId, body);
    const RemarkUpdateResult result = co_await std::move(call);
    QMap<QString, std::optional<QString>> stored;
    // What the server answers is merged, not what was asked for. Without a user id the map stays
    // empty and mergeRemarks does nothing.
    if (!result.userId.isEmpty())
        stored.insert(result.userId, result.remark);
    auto storing = mergeRemarks(stored);
    co_await std::move(storing);
    co_return result;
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
        // toUpper lets "group" match as well. Items of another type are dropped, while total and
        // nextCursor stay as the server gave them: 20 items with 2 of another type give 18 groups,
        // so the list's length does not tell whether more pages follow.
        if (dto.type.toUpper() == QLatin1String("GROUP"))
            result.groups.append(groupConversationFromDto(dto));
    }
    co_return result;
}

QCoro::Task<void> UsersRepository::reportUser(QString description, QString reason, QString targetUserId)
{
    // The API call takes the target first, while this method takes it last; all three are strings,
    // so a mix-up would still compile.
    auto call = api_->reportUser(targetUserId, description, reason);
    co_await std::move(call);
}

}  // namespace quillo
