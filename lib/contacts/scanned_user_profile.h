#pragma once

#include "lib/models/user_summary.h"
#include "lib/transport/api/contact_records.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace quillo {

// The fields of the users endpoint's answer the scan screen reads. Every text
// key (and `bio`, not kept) is text or null, `online` a truth value; another
// kind fails the read (JsonFormatError). `deletedAt` is read leniently.
struct ScannedUserProfile {
    QString id;
    std::optional<QString> nickname;
    std::optional<QString> avatarUrl;
    std::optional<QString> displayName;
    std::optional<QString> remark;
    std::optional<QString> relationship;
    bool online = false;
    std::optional<QDateTime> deletedAt;
};
ScannedUserProfile userProfileFromJson(const QJsonObject& json);
ScannedUserProfile userProfileFromJson(const UserProfile& profile);

// The user as the scan screen shows them: the trimmed display name, else the
// trimmed nickname, else the id (a deleted account: no name); the avatar
// made absolute on `apiBaseUrl`, "" without one.
UserSummary userSummaryFromScannedProfile(const ScannedUserProfile& profile, const QString& apiBaseUrl);

// Whether a refused friend request says the two are already friends: the
// body's `message` when it is a map, else the body, lower-cased, contains
// "already friends".
bool isAlreadyFriendsError(const QJsonValue& body);

}  // namespace quillo
