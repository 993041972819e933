#pragma once

#include "lib/models/message_dto.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace quillo {

// The enumerations of voice meetings with their wire texts. Each reads back
// from the wire by an upper-cased match; no match gives the default the
// record's reader names. `toString` gives "TypeName.member".
enum class MeetingStatus { ongoing, ended };
enum class MeetingSpeakMode { free, request };
enum class MeetingJoinMode { free, approval };
enum class MeetingParticipantStatus { requested, approved, joined, left, rejected, removed };
// The review queues of the participants endpoint; it also takes "JOINED"
// for the joined participants, sent as a plain text.
enum class MeetingParticipantList { hands, requests };

QString meetingStatusWire(MeetingStatus status);
QString meetingSpeakModeWire(MeetingSpeakMode mode);
QString meetingJoinModeWire(MeetingJoinMode mode);
QString meetingParticipantStatusWire(MeetingParticipantStatus status);
QString meetingParticipantListWire(MeetingParticipantList list);
// The member whose wire text equals the upper-cased text form of `value`.
std::optional<MeetingParticipantStatus> meetingParticipantStatusOf(const QJsonValue& value);

QString toString(MeetingStatus status);
QString toString(MeetingSpeakMode mode);
QString toString(MeetingJoinMode mode);
QString toString(MeetingParticipantStatus status);
QString toString(MeetingParticipantList list);

// A count the meeting side sends either as a number or as a text: a number
// gives its integer part, a text of an integer that integer, anything else 0.
qint64 meetingLenientCount(const QJsonValue& value);

// A role text of the group's owner or an admin, in any case.
bool isMeetingManagerRole(const QString& role);

// The user a meeting names when the server sent no user object: empty id and
// display name, everything else none.
UserBriefDto blankMeetingUser();
// A user of the meeting side: an object's texts in any kind by their text
// form, its deletedAt leniently, isCustomerService only for JSON true; any
// other value gives the blank user. Never fails.
UserBriefDto meetingUserOf(const QJsonValue& value);

// The signed-in user's own state in a meeting; no status when the server
// gave none it knows.
struct MeetingSelfState {
    std::optional<MeetingParticipantStatus> status;
    bool canSpeak = false;
    bool handRaised = false;

    struct Changes {
        std::optional<MeetingParticipantStatus> status;
        std::optional<bool> canSpeak;
        std::optional<bool> handRaised;
    };
    MeetingSelfState copyWith(const Changes& changes) const;
    bool operator==(const MeetingSelfState&) const = default;
};

// The counts of a meeting's two review queues.
struct MeetingQueue {
    qint64 joinRequests = 0;
    qint64 raisedHands = 0;

    struct Changes {
        std::optional<qint64> joinRequests;
        std::optional<qint64> raisedHands;
    };
    MeetingQueue copyWith(const Changes& changes) const;
    bool operator==(const MeetingQueue&) const = default;
};

// A voice meeting as the meeting endpoints and the socket give it.
struct Meeting {
    QString id;
    QString conversationId;  // the group conversation that holds it
    QString messageId;       // the chat message that shows its card
    MeetingStatus status = MeetingStatus::ongoing;
    MeetingSpeakMode speakMode = MeetingSpeakMode::free;
    MeetingJoinMode joinMode = MeetingJoinMode::free;
    UserBriefDto startedBy = blankMeetingUser();
    QList<UserBriefDto> participants;
    std::optional<MeetingQueue> queue;
    QDateTime createdAt;  // local time; the time of reading when the server sent none
    std::optional<QDateTime> endedAt;
    qint64 participantCount = 0;
    MeetingSelfState me;

    bool isOngoing() const { return status == MeetingStatus::ongoing; }
    bool isApprovalJoin() const { return joinMode == MeetingJoinMode::approval; }
    // My status is `wanted`.
    bool meIs(MeetingParticipantStatus wanted) const { return me.status == wanted; }

    // The only parts the app changes locally: a new queue count, a new own
    // state, the speak mode forced to request after mute-all.
    struct Changes {
        std::optional<MeetingSelfState> me;
        std::optional<MeetingQueue> queue;
        std::optional<MeetingSpeakMode> speakMode;
    };
    Meeting copyWith(const Changes& changes) const;

    static Meeting fromJson(const QJsonObject& json);
    bool operator==(const Meeting&) const = default;
};

// Reads a meeting leniently: every scalar that is missing or of another kind
// gives its default (see the fields). Only a participants list with an
// element that is no object fails, with JsonFormatError.
Meeting parseMeeting(const QJsonObject& json);

// The answer of a start or a join that carried no meeting: an ended meeting
// with empty ids, created now.
Meeting endedMeetingPlaceholder();

}  // namespace quillo
