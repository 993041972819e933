#pragma once

#include "lib/models/message_dto.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillo {

struct CallParticipant {
    std::optional<QString> id;
    std::optional<QString> userId;
    std::optional<QString> status;
    std::optional<QDateTime> invitedAt;
    std::optional<UserBriefDto> user;
};

// A call as the call endpoints and call events carry it.
struct CallRecord {
    QString id;
    std::optional<QString> conversationId;
    std::optional<QString> initiatorId;  // the caller
    std::optional<QString> type;         // the call's media: "AUDIO", "VIDEO"
    std::optional<QString> mode;
    std::optional<QString> status;
    std::optional<QDateTime> answeredAt;
    std::optional<QDateTime> connectedAt;
    std::optional<qint64> durationSec;
    std::optional<QDateTime> createdAt;
    QList<CallParticipant> participants;
};

// The running call of a conversation, inside conversation items and details.
struct ActiveCallSummary {
    QString id;
    QString initiatorId;
    QString type = QStringLiteral("AUDIO");
    QString status;
    std::optional<QDateTime> connectedAt;
    std::optional<qint64> participantCount;

    bool operator==(const ActiveCallSummary&) const = default;
};

CallRecord callRecordFromJson(const QJsonObject& json);
CallParticipant callParticipantFromJson(const QJsonObject& json);
ActiveCallSummary activeCallSummaryFromJson(const QJsonObject& json);

// The body that names several users: call invitations, added group members,
// meeting invitations.
struct UserIdsRequest {
    QStringList userIds;
    QJsonObject toJson() const;
};

}  // namespace quillo
