#pragma once

#include "lib/models/meeting.h"
#include "lib/models/message_dto.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillo {

// The answers and request bodies of the meeting endpoints beside the
// meeting itself. Readers are lenient like parseMeeting's.

// One user of the participants endpoint; the server's "handRaisedAt",
// "requestedAt" and "joinedAt" are accepted and not kept.
struct MeetingParticipant {
    UserBriefDto user = blankMeetingUser();
    std::optional<QString> role;  // the participant's group role
    MeetingParticipantStatus status = MeetingParticipantStatus::left;
    bool canSpeak = false;
    bool operator==(const MeetingParticipant&) const = default;
};
MeetingParticipant meetingParticipantFromJson(const QJsonObject& json);

// A page of the participants endpoint. An item that is no object fails the
// read with JsonFormatError.
struct MeetingParticipantPage {
    QList<MeetingParticipant> items;
    std::optional<QString> nextCursor;
};
MeetingParticipantPage meetingParticipantsPageFromJson(const QJsonObject& json);

// The media room the server hands out on a start or join, used as it is.
struct SfuConnectionInfo {
    QString url;
    QString roomName;
    QString token;
    bool operator==(const SfuConnectionInfo&) const = default;
};
SfuConnectionInfo sfuConnectionInfoFromJson(const QJsonObject& json);

// The answer of a start or a join: the meeting (the ended placeholder when
// the answer carried none) and the room, none when I am not admitted (no
// room can open then).
struct MeetingJoinResponse {
    Meeting meeting = endedMeetingPlaceholder();
    std::optional<SfuConnectionInfo> connection;
    static MeetingJoinResponse fromJson(const QJsonObject& json);
};
MeetingJoinResponse parseMeetingJoinResponse(const QJsonObject& json);

// The users an invite actually invited, possibly fewer than were asked.
struct MeetingInviteResult {
    QStringList invitedUserIds;
};
MeetingInviteResult meetingInviteResultFromJson(const QJsonObject& json);

// A new voice meeting of a group; all three keys always.
struct StartMeetingRequest {
    QString conversationId;
    MeetingSpeakMode speakMode = MeetingSpeakMode::free;
    MeetingJoinMode joinMode = MeetingJoinMode::free;
    QJsonObject toJson() const;
};

struct RaiseHandRequest {
    bool raised = false;
    QJsonObject toJson() const;
};

// A join request's or a raised hand's review.
struct ReviewDecision {
    bool approve = false;
    QJsonObject toJson() const;
};

// Each mode only when given.
struct MeetingSettingsUpdate {
    std::optional<MeetingSpeakMode> speakMode;
    std::optional<MeetingJoinMode> joinMode;
    QJsonObject toJson() const;
};

}  // namespace quillo
