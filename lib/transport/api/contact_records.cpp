/*
 * Reads the answers of the friends, friend request, remark and user endpoints into plain records,
 * builds the bodies sent the other way, and turns users into the UserSummary that lists show.
 * Readers go through a JsonReader carrying the record's name and hand nested objects to another
 * reader function. Friend items and friend requests both end in userSummaryFromFriend, so the
 * rules for name, remark and avatar sit in one place. The overloads without a base URL look up the
 * current one at the time of the call and pass it on.
 */
#include "lib/transport/api/contact_records.h"

#include "lib/models/json_reader.h"
#include "lib/models/timestamp.h"
#include "lib/transport/api/media_urls.h"

namespace quillo {

namespace {

FriendItem friendItemFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("FriendItem"));
    FriendItem item;
    // An item without a user is kept with a default user, so the list keeps its place for it.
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
    // textForm turns an id of another kind, such as a number, into text. An absent id becomes an
    // empty text, so an empty id here means the answer had none.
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
    // A default QJsonValue is null, so the key is present even without a message. A message that
    // is set but empty goes out as a text, not as null.
    return QJsonObject{{QStringLiteral("userId"), userId},
                       {QStringLiteral("message"), message ? QJsonValue(*message) : QJsonValue()}};
}

OrderedJsonObject FriendRequestBody::toOrderedJson() const
{
    // QJsonObject keeps its keys sorted, which would put `message` before `userId`; the insertion
    // order here is what fixes the order on the wire.
    OrderedJsonObject json;
    json.insert(QStringLiteral("userId"), userId);
    json.insert(QStringLiteral("message"), message ? QJsonValue(*message) : QJsonValue());
    return json;
}

FriendRequestBody friendRequestBody(const QString& userId)
{
    // The optional is set and holds an empty text, so toJson writes an empty string; std::nullopt
    // here would send null instead.
    return {userId, QString()};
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
    // The whole object is kept beside the parsed user; QJsonObject shares its data, so this copy
    // is cheap.
    return {userSummaryDtoFromJson(json), json};
}

FoundUser FoundUser::fromJson(const QJsonObject& json)
{
    // Strict: a user without a text id, or with a deletion time that is no
    // date, fails the read (and with it the whole lookup) rather than
    // showing a row the user could not act on.
    const JsonReader r(json, QStringLiteral("FoundUser"));
    FoundUser user;
    // Read with text, not textForm, so a numeric id throws here as a wrong kind, while an absent
    // one comes back as none and is caught by the check below.
    const std::optional<QString> id = r.text(QStringLiteral("id"));
    if (!id)
        throw JsonFormatError(QStringLiteral("FoundUser.id"), QStringLiteral("missing"));
    user.id = *id;
    user.nickname = r.text(QStringLiteral("nickname"));
    user.avatarUrl = r.text(QStringLiteral("avatarUrl"));
    user.bio = r.text(QStringLiteral("bio"));
    user.relationship = r.text(QStringLiteral("relationship"));
    user.remark = r.text(QStringLiteral("remark"));
    user.displayName = r.text(QStringLiteral("displayName"));
    const std::optional<QString> deletedAt = r.text(QStringLiteral("deletedAt"));
    // Three cases: no `deletedAt` leaves the user as not deleted, a readable date is stored, and a
    // text such as "abc" throws. Without the inner check, "abc" would leave the field empty and a
    // deleted user would pass for a live one.
    if (deletedAt) {
        user.deletedAt = parseTimestampOrNull(*deletedAt);
        if (!user.deletedAt)
            throw JsonFormatError(QStringLiteral("FoundUser.deletedAt"), QStringLiteral("not a date"));
    }
    return user;
}

CommonGroupsPage CommonGroupsPage::fromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("CommonGroupsPage"));
    CommonGroupsPage page;
    // The groups stay raw objects: the lambda hands back what it gets, so no field of a group is
    // checked here.
    page.items = r.objectList(QStringLiteral("items"), [](const QJsonObject& item) { return item; });
    page.nextCursor = r.text(QStringLiteral("nextCursor"));
    page.total = r.integerOr(QStringLiteral("total"), 0);
    return page;
}

QString friendRequestDirectionName(FriendRequestDirection direction)
{
    // Whatever is not Incoming reads as "outgoing", so a value added to the enum needs its own
    // case here.
    return direction == FriendRequestDirection::Incoming ? QStringLiteral("incoming") : QStringLiteral("outgoing");
}

QString friendDisplayNameOf(const UserSummaryDto& user)
{
    // Trimming comes before the emptiness test, so a name made of blanks counts as none: display
    // name "  " with nickname " Ann " gives "Ann".
    const QString displayName = user.displayName.value_or(QString()).trimmed();
    if (!displayName.isEmpty())
        return displayName;
    const QString nickname = user.nickname.value_or(QString()).trimmed();
    if (!nickname.isEmpty())
        return nickname;
    return QStringLiteral("Unknown");
}

UserSummary userSummaryFromFriend(const UserSummaryDto& user, bool online, const std::optional<QString>& remark,
                                  std::optional<bool> isCustomerService, const QString& apiBaseUrl)
{
    UserSummary::Fields f;
    f.displayName = friendDisplayNameOf(user);
    f.id = user.id;
    f.nickname = user.nickname;
    // A given remark wins even when it is an empty text, since the test is on the optional.
    // remarkKnown keeps "there is no remark" apart from "the answer did not say", so it must be
    // set together with the remark in both branches.
    if (remark) {
        f.remark = remark;
        f.remarkKnown = true;
    } else {
        f.remark = user.remark;
        f.remarkKnown = user.hasRemark || user.remark.has_value();
    }
    f.avatarUrl = absoluteAvatarUrl(user.avatarUrl, apiBaseUrl).value_or(QString());
    f.bio = user.bio;
    f.online = online;
    // The presence of a deletion time is what counts; the time itself is not compared with the
    // clock.
    f.deleted = user.deletedAt.has_value();
    f.isCustomerService = isCustomerService.value_or(user.isCustomerService);
    return UserSummary(std::move(f));
}

UserSummary userSummaryFromFriendItem(const FriendItem& item, const QString& apiBaseUrl)
{
    return userSummaryFromFriend(item.user, item.online, item.remark, std::nullopt, apiBaseUrl);
}

UserSummary userSummaryFromFriendItem(const FriendItem& item)
{
    return userSummaryFromFriendItem(item, currentApiBaseUrl());
}

FriendRequestEntry friendRequestEntryOf(const FriendRequest& request, FriendRequestDirection direction,
                                        const QString& apiBaseUrl)
{
    // Both choices are members of `request`, so this binds a reference without copying; it must
    // not outlive `request`.
    const std::optional<UserSummaryDto>& party =
        direction == FriendRequestDirection::Incoming ? request.sender : request.receiver;
    FriendItem item;
    // A request whose other party is missing still gives an entry, built from a default user.
    if (party) {
        item.user = *party;
        // userSummaryFromFriend takes the online flag from its argument and not from the user, so
        // it has to be copied into the item; without this line the party would show as offline.
        item.online = party->online;
    }
    return {request.id,        request.status,      request.message,
            request.createdAt, request.respondedAt, userSummaryFromFriendItem(item, apiBaseUrl)};
}

FriendRequestEntry friendRequestEntryOf(const FriendRequest& request, FriendRequestDirection direction)
{
    return friendRequestEntryOf(request, direction, currentApiBaseUrl());
}

}  // namespace quillo
