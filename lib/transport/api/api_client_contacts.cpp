// The endpoint rows of friends, blocks and users.
#include "lib/transport/api/api_call_builder.h"
#include "lib/transport/api/api_client.h"

namespace quillo {

using api_call::make;
using api_call::path;
using api_call::query;
using api_call::value;

QCoro::Task<FriendsPage> HttpApiClient::listFriends(std::optional<QString> q, std::optional<QString> cursor,
                                                    std::optional<qint64> limit, std::optional<QString> lang)
{
    ApiCall built = make("GET", QStringLiteral("/api/friends"), lang);
    query(built, "q", value(q));
    query(built, "cursor", value(cursor));
    query(built, "limit", value(limit));
    co_return co_await sendForObject(built, &friendsPageFromJson);
}

QCoro::Task<QList<FriendRequest>> HttpApiClient::listFriendRequests(std::optional<QString> direction,
                                                                    std::optional<QString> lang)
{
    ApiCall built = make("GET", QStringLiteral("/api/friends/requests"), lang);
    query(built, "direction", value(direction));
    co_return co_await sendForList(built, &FriendRequest::fromJson);
}

QCoro::Task<FriendRequest> HttpApiClient::sendFriendRequest(FriendRequestBody body, std::optional<QString> lang)
{
    ApiCall built = make("POST", QStringLiteral("/api/friends/requests"), lang);
    built.orderedBody = body.toOrderedJson();
    co_return co_await sendForObject(built, &FriendRequest::fromJson);
}

QCoro::Task<FriendRequest> HttpApiClient::acceptFriendRequest(QString requestId, std::optional<QString> lang)
{
    ApiCall built = make("POST", path("/api/friends/requests/", requestId, "/accept"), lang);
    co_return co_await sendForObject(built, &FriendRequest::fromJson);
}

QCoro::Task<void> HttpApiClient::declineFriendRequest(QString requestId, std::optional<QString> lang)
{
    ApiCall built = make("POST", path("/api/friends/requests/", requestId, "/decline"), lang);
    co_await send(built);
}

QCoro::Task<void> HttpApiClient::cancelFriendRequest(QString requestId, std::optional<QString> lang)
{
    ApiCall built = make("DELETE", path("/api/friends/requests/", requestId), lang);
    co_await send(built);
}

QCoro::Task<void> HttpApiClient::removeFriend(QString userId, std::optional<QString> lang)
{
    ApiCall built = make("DELETE", path("/api/friends/", userId), lang);
    co_await send(built);
}

QCoro::Task<RemarkUpdateResult> HttpApiClient::setFriendRemark(QString userId, RemarkBody body)
{
    ApiCall built = make("PUT", path("/api/friends/", userId, "/remark"), std::nullopt, body.toJson());
    co_return co_await sendForObject(built, &RemarkUpdateResult::fromJson);
}

QCoro::Task<void> HttpApiClient::blockUser(QString userId, std::optional<QString> lang)
{
    ApiCall built = make("PUT", path("/api/blocks/", userId), lang);
    co_await send(built);
}

QCoro::Task<void> HttpApiClient::unblockUser(QString userId, std::optional<QString> lang)
{
    ApiCall built = make("DELETE", path("/api/blocks/", userId), lang);
    co_await send(built);
}

QCoro::Task<UserProfile> HttpApiClient::getUser(QString userId, std::optional<QString> lang)
{
    ApiCall built = make("GET", path("/api/users/", userId), lang);
    co_return co_await sendForObject(built, &UserProfile::fromJson);
}

QCoro::Task<QList<FoundUser>> HttpApiClient::findUsers(std::optional<QString> q, std::optional<QString> country,
                                                       std::optional<QString> lang)
{
    ApiCall built = make("GET", QStringLiteral("/api/users/find"), lang);
    query(built, "q", value(q));
    query(built, "country", value(country));
    query(built, "limit", 20);
    co_return co_await sendForList(built, &FoundUser::fromJson);
}

QCoro::Task<QList<UserSummaryDto>> HttpApiClient::getCustomerService(std::optional<QString> lang)
{
    ApiCall built = make("GET", QStringLiteral("/api/users/customer-service"), lang);
    co_return co_await sendForList(built, &userSummaryDtoFromJson);
}

QCoro::Task<CommonGroupsPage> HttpApiClient::listCommonGroups(QString userId, std::optional<QString> cursor,
                                                              std::optional<qint64> limit, std::optional<QString> lang)
{
    ApiCall built = make("GET", path("/api/users/", userId, "/common-groups"), lang);
    query(built, "cursor", value(cursor));
    query(built, "limit", value(limit));
    co_return co_await sendForObject(built, &CommonGroupsPage::fromJson);
}

namespace {

// The body of both reports: the target's key, the reason, and the trimmed
// description only when it is not empty.
QJsonObject reportBody(const char* targetKey, const QString& target, const QString& description, const QString& reason)
{
    QJsonObject body{{QLatin1String(targetKey), target}, {QStringLiteral("reason"), reason}};
    const QString trimmed = description.trimmed();
    if (!trimmed.isEmpty())
        body.insert(QStringLiteral("description"), trimmed);
    return body;
}

}  // namespace

QCoro::Task<void> HttpApiClient::reportUser(QString targetUserId, QString description, QString reason,
                                            std::optional<QString> lang)
{
    ApiCall built = make("POST", QStringLiteral("/api/reports"), lang,
                         reportBody("targetUserId", targetUserId, description, reason));
    co_await send(built);
}

QCoro::Task<void> HttpApiClient::reportGroup(QString conversationId, QString description, QString reason,
                                             std::optional<QString> lang)
{
    ApiCall built = make("POST", QStringLiteral("/api/reports/groups"), lang,
                         reportBody("conversationId", conversationId, description, reason));
    co_await send(built);
}

}  // namespace quillo
