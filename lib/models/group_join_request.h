#pragma once

#include "lib/models/group_invite.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace quillo {

// The user behind a join request. Immutable: a change makes a copy.
struct GroupJoinRequestUser {
    QString id;
    QString displayName;
    std::optional<QString> nickname;
    std::optional<QString> avatarUrl;
    std::optional<QDateTime> deletedAt;
    bool isCustomerService = false;

    // The trimmed display name, else the trimmed nickname, else the id.
    QString name() const;
    GroupJoinRequestUser withAvatarUrl(std::optional<QString> url) const;

    bool operator==(const GroupJoinRequestUser&) const = default;
};
// Texts keep their text form; `isCustomerService` is true only for true.
GroupJoinRequestUser groupJoinRequestUserFromJson(const QJsonObject& json);

// One request to join a group, as its managers review it.
struct GroupJoinRequest {
    QString id;
    QString conversationId;
    GroupJoinRequestStatus status = GroupJoinRequestStatus::Pending;
    GroupJoinRequestUser user;
    QDateTime createdAt;
    std::optional<QDateTime> reviewedAt;

    GroupJoinRequest withUser(GroupJoinRequestUser replacement) const;

    bool operator==(const GroupJoinRequest&) const = default;
};
// `status` pending when missing or unknown; `user` read only from an object;
// `createdAt` the app clock's wall time when missing or unreadable.
GroupJoinRequest groupJoinRequestFromJson(const QJsonObject& json);

// One page of a group's pending requests.
struct GroupJoinRequestPage {
    QList<GroupJoinRequest> items;
    qint64 total = 0;  // the server's count of pending requests
    std::optional<QString> nextCursor;

    bool operator==(const GroupJoinRequestPage&) const = default;
};
// "items" not a list reads as empty; an element that is not an object, or a
// "total" that is not a number, throws JsonFormatError.
GroupJoinRequestPage groupJoinRequestPageFromJson(const QJsonObject& json);

// What approving or rejecting one request came to.
struct JoinRequestReviewResult {
    bool ok = false;
    std::optional<QString> message;  // the server's reason for a refusal

    bool operator==(const JoinRequestReviewResult&) const = default;
};

}  // namespace quillo
