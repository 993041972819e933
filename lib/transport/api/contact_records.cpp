#include "lib/transport/api/contact_records.h"

#include "lib/models/json_reader.h"

namespace quillo {

namespace {

FriendItem friendItemFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("FriendItem"));
    FriendItem item;
    item.user = r.nested(QStringLiteral("user"), userSummaryDtoFromJson).value_or(UserSummaryDto{});
    item.online = r.truthOr(QStringLiteral("online"), false);
    item.remark = r.text(QStringLiteral("remark"));
    return item;
}

}  // namespace

FriendsPage friendsPageFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("FriendsPage"));
    return {r.objectList(QStringLiteral("items"), friendItemFromJson), r.text(QStringLiteral("nextCursor"))};
}

FriendRequest FriendRequest::fromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("FriendRequest"));
    FriendRequest request;
    request.id = r.textForm(QStringLiteral("id")).value_or(QString());
    request.status = r.text(QStringLiteral("status"));
    request.message = r.text(QStringLiteral("message"));
    request.createdAt = r.timestamp(QStringLiteral("createdAt"));
    request.respondedAt = r.timestamp(QStringLiteral("respondedAt"));
    request.sender = r.nested(QStringLiteral("sender"), userSummaryDtoFromJson);
    request.receiver = r.nested(QStringLiteral("receiver"), userSummaryDtoFromJson);
    return request;
}

QJsonObject FriendRequestBody::toJson() const
{
    return QJsonObject{{QStringLiteral("userId"), userId},
                       {QStringLiteral("message"), message ? QJsonValue(*message) : QJsonValue()}};
}

QJsonObject RemarkBody::toJson() const
{
    return QJsonObject{{QStringLiteral("remark"), remark ? QJsonValue(*remark) : QJsonValue()}};
}

RemarkUpdateResult RemarkUpdateResult::fromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("RemarkUpdateResult"));
    return {r.textForm(QStringLiteral("userId")).value_or(QString()), r.text(QStringLiteral("remark"))};
}

UserProfile UserProfile::fromJson(const QJsonObject& json)
{
    return {userSummaryDtoFromJson(json), json};
}

FoundUser FoundUser::fromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("FoundUser"));
    FoundUser user;
    user.id = r.textForm(QStringLiteral("id")).value_or(QString());
    user.nickname = r.text(QStringLiteral("nickname"));
    user.avatarUrl = r.text(QStringLiteral("avatarUrl"));
    user.bio = r.text(QStringLiteral("bio"));
    user.relationship = r.text(QStringLiteral("relationship"));
    user.remark = r.text(QStringLiteral("remark"));
    user.displayName = r.text(QStringLiteral("displayName"));
    user.deletedAt = r.timestamp(QStringLiteral("deletedAt"));
    return user;
}

CommonGroupsPage CommonGroupsPage::fromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("CommonGroupsPage"));
    CommonGroupsPage page;
    page.items = r.objectList(QStringLiteral("items"), [](const QJsonObject& item) { return item; });
    page.nextCursor = r.text(QStringLiteral("nextCursor"));
    page.total = r.integerOr(QStringLiteral("total"), 0);
    return page;
}

QString friendRequestDirectionName(FriendRequestDirection direction)
{
    return direction == FriendRequestDirection::Incoming ? QStringLiteral("incoming") : QStringLiteral("outgoing");
}

UserSummary userSummaryFromFriendItem(const FriendItem& item)
{
    const UserSummaryDto& user = item.user;
    UserSummary::Fields f;
    f.id = user.id;
    f.displayName = userSummaryDisplayName(user);
    f.remark = item.remark ? item.remark : user.remark;
    f.remarkKnown = user.hasRemark || item.remark.has_value();
    f.nickname = user.nickname;
    f.avatarUrl = user.avatarUrl.value_or(QString());
    f.online = item.online;
    f.bio = user.bio;
    f.deleted = user.deletedAt.has_value();
    f.isCustomerService = user.isCustomerService;
    f.relationship = user.relationship;
    return UserSummary(std::move(f));
}

FriendRequestEntry friendRequestEntryOf(const FriendRequest& request, FriendRequestDirection direction)
{
    const std::optional<UserSummaryDto>& party =
        direction == FriendRequestDirection::Incoming ? request.sender : request.receiver;
    FriendItem item;
    if (party) {
        item.user = *party;
        item.online = party->online;
    }
    return {request.id,        request.status,      request.message,
            request.createdAt, request.respondedAt, userSummaryFromFriendItem(item)};
}

}  // namespace quillo
