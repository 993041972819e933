#pragma once

#include "lib/base/json_bytes.h"
#include "lib/models/user_summary.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace quillo {

// The records of the friends, blocks and users endpoints. Readers follow the
// shared lenient rule (absent and null read as none, a wrong kind throws
// JsonFormatError).

// One friend: the user, whether online, and the signed-in user's remark.
struct FriendItem {
    UserSummaryDto user;
    bool online = false;
    std::optional<QString> remark;
};

struct FriendsPage {
    QList<FriendItem> items;
    std::optional<QString> nextCursor;
};
FriendsPage friendsPageFromJson(const QJsonObject& json);

struct FriendRequest {
    QString id;
    std::optional<QString> status;
    std::optional<QString> message;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> respondedAt;
    std::optional<UserSummaryDto> sender;
    std::optional<UserSummaryDto> receiver;

    static FriendRequest fromJson(const QJsonObject& json);
};

// The body of a friend request: `userId` and `message` (null without one).
struct FriendRequestBody {
    QString userId;
    std::optional<QString> message;
    QJsonObject toJson() const;
    // The same, the keys in the order `userId`, `message`.
    OrderedJsonObject toOrderedJson() const;
};
// The body every new request sends: the receiver and the empty message.
FriendRequestBody friendRequestBody(const QString& userId);

// The body of a remark change: `remark` (null clears it).
struct RemarkBody {
    std::optional<QString> remark;
    QJsonObject toJson() const;
};

struct RemarkUpdateResult {
    QString userId;
    std::optional<QString> remark;
    static RemarkUpdateResult fromJson(const QJsonObject& json);
};

// Another user's profile as the users endpoint describes it; the contacts
// screens read its fields from `json`.
struct UserProfile {
    UserSummaryDto user;
    QJsonObject json;
    static UserProfile fromJson(const QJsonObject& json);
};

struct FoundUser {
    QString id;
    std::optional<QString> nickname;
    std::optional<QString> avatarUrl;
    std::optional<QString> bio;
    std::optional<QString> relationship;
    std::optional<QString> remark;
    std::optional<QString> displayName;
    std::optional<QDateTime> deletedAt;
    static FoundUser fromJson(const QJsonObject& json);
};

struct CommonGroupsPage {
    QList<QJsonObject> items;
    std::optional<QString> nextCursor;
    qint64 total = 0;
    static CommonGroupsPage fromJson(const QJsonObject& json);
};

enum class FriendRequestDirection { Incoming, Outgoing };
// "incoming" or "outgoing", the query value.
QString friendRequestDirectionName(FriendRequestDirection direction);

// A friend (or another user of the contacts' lists) as lists show a user:
// the display name trimmed, else the nickname trimmed, else "Unknown"; the
// given remark (then known), else the user's own (known when the key was
// there or it has one); the avatar made absolute on `apiBaseUrl` (an http(s)
// address kept, other schemes dropped); the given online flag; the given
// customer-service flag, else the user's; no relationship. A deleted account
// is blanked by UserSummary.
// A friend's shown name: the display name trimmed, else the nickname
// trimmed, else "Unknown".
QString friendDisplayNameOf(const UserSummaryDto& user);
UserSummary userSummaryFromFriend(const UserSummaryDto& user, bool online, const std::optional<QString>& remark,
                                  std::optional<bool> isCustomerService, const QString& apiBaseUrl);
// userSummaryFromFriend of the item's user, online flag and remark.
UserSummary userSummaryFromFriendItem(const FriendItem& item, const QString& apiBaseUrl);
// The same on the shared HTTP client's current API base URL.
UserSummary userSummaryFromFriendItem(const FriendItem& item);

// A friend request as the requests screen lists it: the other party is the
// sender of an incoming request and the receiver of an outgoing one.
struct FriendRequestEntry {
    QString id;
    std::optional<QString> status;
    std::optional<QString> message;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> respondedAt;
    UserSummary user;
};
FriendRequestEntry friendRequestEntryOf(const FriendRequest& request, FriendRequestDirection direction,
                                        const QString& apiBaseUrl);
FriendRequestEntry friendRequestEntryOf(const FriendRequest& request, FriendRequestDirection direction);

}  // namespace quillo
