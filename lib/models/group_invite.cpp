/*
 * Reads the server's answers about group invites: the preview shown before joining, the own join
 * request and the outcome of a join. Unknown request statuses are softened to pending, but an
 * unknown join outcome throws. The preview keeps the waiting state twice, as a flag and as the
 * request's status, and its methods and parser have to take both into account.
 */
#include "lib/models/group_invite.h"

#include "lib/models/json_reader.h"

namespace quillo {

std::optional<GroupJoinRequestStatus> parseGroupJoinRequestStatus(const QJsonValue& value)
{
    const std::optional<QString> text = jsonTextForm(value);
    if (!text)
        return std::nullopt;
    // Upper-casing first makes the match ignore case: "pending" and "Pending" both give Pending.
    const QString upper = text->toUpper();
    if (upper == QLatin1String("PENDING"))
        return GroupJoinRequestStatus::Pending;
    if (upper == QLatin1String("APPROVED"))
        return GroupJoinRequestStatus::Approved;
    if (upper == QLatin1String("REJECTED"))
        return GroupJoinRequestStatus::Rejected;
    return std::nullopt;
}

QString groupJoinRequestStatusText(GroupJoinRequestStatus status)
{
    switch (status) {
    case GroupJoinRequestStatus::Pending: return QStringLiteral("GroupJoinRequestStatus.pending");
    case GroupJoinRequestStatus::Approved: return QStringLiteral("GroupJoinRequestStatus.approved");
    case GroupJoinRequestStatus::Rejected: return QStringLiteral("GroupJoinRequestStatus.rejected");
    }
    // Reached only by a value outside the three enumerators.
    return {};
}

GroupInviteRequest groupInviteRequestFromJson(const QJsonObject& json)
{
    GroupInviteRequest request;
    request.status =
        parseGroupJoinRequestStatus(json.value(QStringLiteral("status"))).value_or(GroupJoinRequestStatus::Pending);
    return request;
}

bool GroupInvitePreview::pending() const
{
    // Either source is enough, so a copy that only sets requestPending to false still waits while
    // myRequest is Pending. To end the wait, change both.
    return requestPending || (myRequest && myRequest->status == GroupJoinRequestStatus::Pending);
}

bool GroupInvitePreview::declined() const
{
    // Looks only at the request, so with the flag set and a rejected request both pending and
    // declined are true.
    return myRequest && myRequest->status == GroupJoinRequestStatus::Rejected;
}

// avatarUrl and myRequest are doubly optional: the outer level says whether to change, the inner
// one is the new value. Passing std::optional<QString>() for the avatar empties it, while
// assigning std::nullopt leaves it as it was.
GroupInvitePreview GroupInvitePreview::copyWith(const Changes& changes) const
{
    GroupInvitePreview copy = *this;
    if (changes.requestPending)
        copy.requestPending = *changes.requestPending;
    if (changes.avatarUrl)
        copy.avatarUrl = *changes.avatarUrl;
    if (changes.myRequest)
        copy.myRequest = *changes.myRequest;
    return copy;
}

GroupInvitePreview groupInvitePreviewFromJson(const QJsonObject& json)
{
    const JsonReader read(json, QStringLiteral("GroupInvitePreview"));
    GroupInvitePreview preview;
    preview.conversationId = read.textForm(QStringLiteral("conversationId")).value_or(QString());
    preview.name = read.textForm(QStringLiteral("name")).value_or(QString());
    preview.description = read.textForm(QStringLiteral("description"));
    preview.avatarUrl = read.textForm(QStringLiteral("avatarUrl"));
    preview.memberCount = read.integerOr(QStringLiteral("memberCount"), 0);
    preview.full = read.strictTruth(QStringLiteral("full"));
    // A missing value, null or the string "false" all leave approval required.
    preview.joinApproval = read.value(QStringLiteral("joinApproval")) != QJsonValue(false);
    preview.isMember = read.strictTruth(QStringLiteral("isMember"));
    const QJsonValue mine = read.value(QStringLiteral("myRequest"));
    if (mine.isObject())
        preview.myRequest = groupInviteRequestFromJson(mine.toObject());
    // Must follow the reading of myRequest, which can raise the flag: requestPending false with a
    // request of status "PENDING" gives true. So does a request object without a status, since
    // that parses as Pending.
    preview.requestPending = read.strictTruth(QStringLiteral("requestPending")) ||
                             (preview.myRequest && preview.myRequest->status == GroupJoinRequestStatus::Pending);
    preview.expiresAt = read.timestamp(QStringLiteral("expiresAt"));
    return preview;
}

GroupInviteJoinResult groupInviteJoinResultFromJson(const QJsonObject& json)
{
    GroupInviteJoinResult result;
    result.outcome = jsonTextForm(json.value(QStringLiteral("outcome"))).value_or(QString()).toUpper();
    // A missing outcome has become an empty string by now and throws as well.
    if (result.outcome != QLatin1String("JOINED") && result.outcome != QLatin1String("ALREADY_MEMBER") &&
        result.outcome != QLatin1String("REQUESTED"))
        throw GroupInviteFormatError(QStringLiteral("Unknown group invite join outcome"));
    const QJsonValue conversation = json.value(QStringLiteral("conversation"));
    // Once "conversation" is an object, the top-level "conversationId" is not consulted, even if
    // the object has no id.
    if (conversation.isObject())
        result.conversationId = jsonTextForm(conversation.toObject().value(QStringLiteral("id")));
    else
        result.conversationId = jsonTextForm(json.value(QStringLiteral("conversationId")));
    const QJsonValue request = json.value(QStringLiteral("request"));
    if (request.isObject())
        result.request = groupInviteRequestFromJson(request.toObject());
    return result;
}

bool isJoinedOutcome(const GroupInviteJoinResult& result)
{
    // Compares exact capitals, relying on the parser having upper-cased the outcome.
    return result.outcome == QLatin1String("JOINED") || result.outcome == QLatin1String("ALREADY_MEMBER");
}

}  // namespace quillo
