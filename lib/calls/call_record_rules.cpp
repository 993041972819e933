/*
 * Answers questions about call records without keeping state: who the peer is, whether a call is
 * closed or an invitation still fresh, and what name and avatar to show. Parsed records and raw
 * JSON meet in shared helpers, so both forms of findPeerUserId() apply one test. Missing fields
 * lead to an empty result, false or a placeholder name.
 */
#include "lib/calls/call_record_rules.h"

#include "lib/base/clock.h"
#include "lib/models/json_reader.h"

#include <QJsonObject>

namespace quillo {
namespace {

const QString kUnknown = QStringLiteral("Unknown");

// Compares the status exactly, so "joined" is no match here, whereas isInvitedStatus() ignores
// case.
bool isPeerCandidate(const QString& userId, const QString& status, const std::optional<QString>& myUserId)
{
    if (userId.isEmpty())
        return false;
    if (myUserId && !myUserId->isEmpty() && userId == *myUserId)
        return false;
    return status == QLatin1String("INVITED") || status == QLatin1String("JOINED");
}

bool isInvitedStatus(const std::optional<QString>& status)
{
    return status && status->toUpper() == QLatin1String("INVITED");
}

// Blank text counts as absent, but text that passes is returned untrimmed: " Ann " keeps its
// spaces.
std::optional<QString> nonEmpty(const std::optional<QString>& text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text;
}

// A deleted user keeps only the id and the deleted flag. For others the name falls from
// displayName to nickname to "Unknown": a blank displayName with nickname "ann" gives "ann".
UserSummary summaryOfUser(const UserBriefDto& user, const QString& fallbackId)
{
    UserSummary::Fields fields;
    fields.id = nonEmpty(user.id).value_or(fallbackId);
    fields.deleted = user.deletedAt.has_value();
    if (!fields.deleted) {
        fields.displayName = nonEmpty(user.displayName).value_or(nonEmpty(user.nickname).value_or(kUnknown));
        fields.avatarUrl = user.avatarUrl.value_or(QString());
    }
    return UserSummary(std::move(fields));
}

UserSummary summaryOfId(const QString& id)
{
    UserSummary::Fields fields;
    fields.id = id;
    fields.displayName = id.isEmpty() ? kUnknown : id;
    return UserSummary(std::move(fields));
}

}  // namespace

QList<QVariantMap> iceServerMaps(const QList<IceServerConfig>& servers)
{
    QList<QVariantMap> maps;
    for (const IceServerConfig& server : servers)
        maps.append(server.toJson().toVariantMap());
    return maps;
}

QList<QVariantMap> iceServersFromConnection(const QJsonValue& connection)
{
    QList<QVariantMap> servers;
    if (!connection.isObject())
        return servers;
    const QJsonValue list = connection.toObject().value(QStringLiteral("iceServers"));
    if (!list.isArray())
        return servers;
    for (const QJsonValue& entry : list.toArray()) {
        if (entry.isObject())
            servers.append(entry.toObject().toVariantMap());
    }
    return servers;
}

std::optional<QString> findPeerUserId(const QList<CallParticipant>& participants,
                                      const std::optional<QString>& myUserId)
{
    for (const CallParticipant& participant : participants) {
        const QString userId = participant.userId.value_or(QString());
        if (isPeerCandidate(userId, participant.status.value_or(QString()), myUserId))
            return userId;
    }
    return std::nullopt;
}

std::optional<QString> findPeerUserId(const QJsonArray& participants, const std::optional<QString>& myUserId)
{
    for (const QJsonValue& entry : participants) {
        if (!entry.isObject())
            continue;
        const QJsonObject participant = entry.toObject();
        const QJsonValue userId = participant.value(QStringLiteral("userId"));
        const QJsonValue status = participant.value(QStringLiteral("status"));
        // Entries with a wrong type are passed over, so one bad entry does not end the search.
        if (!userId.isString() || !status.isString())
            continue;
        if (isPeerCandidate(userId.toString(), status.toString(), myUserId))
            return userId.toString();
    }
    return std::nullopt;
}

std::optional<CallRecord> callRecordFromPayload(const QJsonValue& payload)
{
    if (!payload.isObject())
        return std::nullopt;
    QJsonObject object = payload.toObject();
    const QJsonValue nested = object.value(QStringLiteral("call"));
    if (nested.isObject())
        object = nested.toObject();
    // Only a format error means no call; another exception passes through to the caller.
    try {
        CallRecord call = callRecordFromJson(object);
        if (call.id.isEmpty())
            return std::nullopt;
        return call;
    } catch (const JsonFormatError&) {
        return std::nullopt;
    }
}

bool isClosedCallStatus(const QString& status)
{
    const QString upper = status.trimmed().toUpper();
    return upper == QLatin1String("ENDED") || upper == QLatin1String("MISSED") || upper == QLatin1String("REJECTED") ||
           upper == QLatin1String("CANCELLED");
}

// A call without a status counts as open, since the empty text matches none of the closed ones.
bool isClosedCallStatus(const CallRecord& call)
{
    return isClosedCallStatus(call.status.value_or(QString()));
}

// The first matching entry decides: when it has no invitedAt the answer is empty, even if a later
// entry has one. So an empty answer does not mean that the user is not invited; isInvited() tells
// that.
std::optional<QDateTime> invitedAtOf(const CallRecord& call, const QString& userId)
{
    for (const CallParticipant& participant : call.participants) {
        if (participant.userId == userId && isInvitedStatus(participant.status))
            return participant.invitedAt;
    }
    return std::nullopt;
}

bool isInvited(const CallRecord& call, const QString& userId)
{
    for (const CallParticipant& participant : call.participants) {
        // A participant without a userId never equals the given id, not even an empty one.
        if (participant.userId == userId && isInvitedStatus(participant.status))
            return true;
    }
    return false;
}

bool hasFreshInvite(const CallRecord& call, const CallParticipant& participant, const Clock& clock)
{
    // createdAt stands in only for a missing invitedAt; one that is present but invalid gives
    // false.
    const std::optional<QDateTime> at = participant.invitedAt ? participant.invitedAt : call.createdAt;
    if (!at || !at->isValid())
        return false;
    const auto nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(clock.wallNow()).count();
    const qint64 age = nowMs - at->toMSecsSinceEpoch();
    // An invitation at 10:00:00.000 is fresh at 10:00:44.999 (age 44999 ms) and stale at
    // 10:00:45.000. A clock behind the invitation's time gives a negative age, which passes.
    return age < std::chrono::duration_cast<std::chrono::milliseconds>(kCallInviteLifetime).count();
}

// The first pass looks for the initiator with an embedded user; an initiator listed without one
// does not count, and the second pass then takes whichever entry first carries a user.
UserSummary memberSummaryById(const CallRecord& call)
{
    const QString initiatorId = call.initiatorId.value_or(QString());
    const CallParticipant* chosen = nullptr;
    for (const CallParticipant& participant : call.participants) {
        // Without the emptiness test, a call with no initiator would match a participant whose id
        // is an empty text.
        if (participant.user && !initiatorId.isEmpty() && participant.userId == initiatorId) {
            chosen = &participant;
            break;
        }
    }
    if (!chosen) {
        for (const CallParticipant& participant : call.participants) {
            if (participant.user) {
                chosen = &participant;
                break;
            }
        }
    }
    if (chosen)
        return summaryOfUser(*chosen->user, initiatorId);
    return summaryOfId(initiatorId);
}

UserSummary participantUserSummary(const CallParticipant& participant)
{
    const QString userId = participant.userId.value_or(QString());
    if (participant.user)
        return summaryOfUser(*participant.user, userId);
    return summaryOfId(userId);
}

}  // namespace quillo
