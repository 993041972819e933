#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <stdexcept>

namespace quillo {

// The review state of a request to join a group, on the wire "PENDING",
// "APPROVED", "REJECTED".
enum class GroupJoinRequestStatus { Pending, Approved, Rejected };

// None for a missing value; any other value's text form upper-cased and
// compared exactly with the three wire names, none when none matches.
std::optional<GroupJoinRequestStatus> parseGroupJoinRequestStatus(const QJsonValue& value);
// "GroupJoinRequestStatus." and the member's name ("GroupJoinRequestStatus.pending").
QString groupJoinRequestStatusText(GroupJoinRequestStatus status);

// My own join request as the invite answers report it (its id and times are
// not kept).
struct GroupInviteRequest {
    GroupJoinRequestStatus status = GroupJoinRequestStatus::Pending;

    bool operator==(const GroupInviteRequest&) const = default;
};
// `status` parsed, pending when missing or not recognised.
GroupInviteRequest groupInviteRequestFromJson(const QJsonObject& json);

// What an invite code shows before joining. Immutable: a change makes a copy.
struct GroupInvitePreview {
    QString conversationId;
    QString name;
    std::optional<QString> description;
    std::optional<QString> avatarUrl;
    qint64 memberCount = 0;
    bool full = false;
    bool joinApproval = true;
    bool isMember = false;
    bool requestPending = false;
    std::optional<GroupInviteRequest> myRequest;
    std::optional<QDateTime> expiresAt;

    // My request waits for review: the flag, or my request's status.
    bool pending() const;
    // The group's managers declined my last request.
    bool declined() const;

    struct Changes {
        std::optional<bool> requestPending;
        std::optional<std::optional<QString>> avatarUrl;
        std::optional<std::optional<GroupInviteRequest>> myRequest;
    };
    GroupInvitePreview copyWith(const Changes& changes) const;

    bool operator==(const GroupInvitePreview&) const = default;
};
// Texts keep their text form; `memberCount` must be a number (another kind
// throws JsonFormatError); `joinApproval` is false only for false;
// `myRequest` is read only from an object.
GroupInvitePreview groupInvitePreviewFromJson(const QJsonObject& json);

// The answer of a join by invite code.
struct GroupInviteJoinResult {
    QString outcome;  // "JOINED", "ALREADY_MEMBER" or "REQUESTED"
    std::optional<QString> conversationId;
    std::optional<GroupInviteRequest> request;

    bool operator==(const GroupInviteJoinResult&) const = default;
};

// An outcome word the app does not know.
class GroupInviteFormatError : public std::runtime_error {
public:
    explicit GroupInviteFormatError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The outcome upper-cased (another word throws GroupInviteFormatError
// "Unknown group invite join outcome"); the conversation id from
// "conversation"."id" when "conversation" is an object, else from
// "conversationId"; `request` only from an object.
GroupInviteJoinResult groupInviteJoinResultFromJson(const QJsonObject& json);
// JOINED or ALREADY_MEMBER.
bool isJoinedOutcome(const GroupInviteJoinResult& result);

// What the join sheet closes with after a join: the chat to open, if any.
struct GroupInviteJoinSheetResult {
    std::optional<QString> conversationId;
};

}  // namespace quillo
