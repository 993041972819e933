/*
 * Builds Meeting records from JSON and maps the meeting enums to wire and log texts. parseMeeting
 * drives the reading: small helpers convert each field leniently, so a missing or odd value
 * becomes a default, and only a participants list with an element that is not an object throws.
 * Status and mode texts are matched without regard to case. The copyWith methods return changed
 * copies and leave the source object as it was. Creation times that are missing come from the app
 * clock rather than the system time.
 */
#include "lib/models/meeting.h"

#include "lib/base/clock.h"
#include "lib/models/json_reader.h"
#include "lib/models/timestamp.h"

#include <chrono>

namespace quillo {
namespace {

// None becomes an empty text, which matches no wire name, so callers compare directly without a
// separate null check.
QString upperForm(const QJsonValue& value)
{
    return jsonTextForm(value).value_or(QString()).toUpper();
}

std::optional<QString> textOf(const QJsonValue& value)
{
    return jsonTextForm(value);
}

// Only the JSON literal true counts; 1 and "true" both read as false.
bool flagOf(const QJsonValue& value)
{
    return value.isBool() && value.toBool();
}

// Applies the same rule as JsonReader::timestamp, but to a value already taken out of its object,
// so it has no key or record name to report.
std::optional<QDateTime> timeOf(const QJsonValue& value)
{
    const std::optional<QString> form = jsonTextForm(value);
    if (!form)
        return std::nullopt;
    return parseTimestampOrNull(*form);
}

// The clock's reading is cut to whole milliseconds, the unit QDateTime takes, and then shown in
// local time to match the creation times parseMeeting converts.
QDateTime readingTime()
{
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(appClock().wallNow());
    return QDateTime::fromMSecsSinceEpoch(sinceEpoch.count()).toLocalTime();
}

MeetingSelfState selfStateFromJson(const QJsonObject& json)
{
    MeetingSelfState state;
    // An unknown or missing status stays none, while the two flags below fall back to false.
    state.status = meetingParticipantStatusOf(json.value(QStringLiteral("status")));
    state.canSpeak = flagOf(json.value(QStringLiteral("canSpeak")));
    state.handRaised = flagOf(json.value(QStringLiteral("handRaised")));
    return state;
}

// The braces fill MeetingQueue by position, so joinRequests must stay ahead of raisedHands in both
// the struct and this list.
MeetingQueue queueFromJson(const QJsonObject& json)
{
    return {meetingLenientCount(json.value(QStringLiteral("joinRequests"))),
            meetingLenientCount(json.value(QStringLiteral("raisedHands")))};
}

}  // namespace

QString meetingStatusWire(MeetingStatus status)
{
    return status == MeetingStatus::ended ? QStringLiteral("ENDED") : QStringLiteral("ONGOING");
}

QString meetingSpeakModeWire(MeetingSpeakMode mode)
{
    return mode == MeetingSpeakMode::request ? QStringLiteral("REQUEST") : QStringLiteral("FREE");
}

QString meetingJoinModeWire(MeetingJoinMode mode)
{
    return mode == MeetingJoinMode::approval ? QStringLiteral("APPROVAL") : QStringLiteral("FREE");
}

QString meetingParticipantStatusWire(MeetingParticipantStatus status)
{
    switch (status) {
    case MeetingParticipantStatus::requested: return QStringLiteral("REQUESTED");
    case MeetingParticipantStatus::approved: return QStringLiteral("APPROVED");
    case MeetingParticipantStatus::joined: return QStringLiteral("JOINED");
    case MeetingParticipantStatus::left: return QStringLiteral("LEFT");
    case MeetingParticipantStatus::rejected: return QStringLiteral("REJECTED");
    // Handled by the final return, which also covers a value outside the enum.
    case MeetingParticipantStatus::removed: break;
    }
    return QStringLiteral("REMOVED");
}

QString meetingParticipantListWire(MeetingParticipantList list)
{
    return list == MeetingParticipantList::requests ? QStringLiteral("REQUESTS") : QStringLiteral("HANDS");
}

// Compares against meetingParticipantStatusWire so that the spellings exist in one place. A new
// status needs an entry in this list as well as a case there, or its text will read as none. For
// example, "joined" is upper-cased to "JOINED" and matches the third entry.
std::optional<MeetingParticipantStatus> meetingParticipantStatusOf(const QJsonValue& value)
{
    const QString wire = upperForm(value);
    for (const MeetingParticipantStatus status :
         {MeetingParticipantStatus::requested, MeetingParticipantStatus::approved, MeetingParticipantStatus::joined,
          MeetingParticipantStatus::left, MeetingParticipantStatus::rejected, MeetingParticipantStatus::removed}) {
        if (wire == meetingParticipantStatusWire(status))
            return status;
    }
    return std::nullopt;
}

QString toString(MeetingStatus status)
{
    return status == MeetingStatus::ended ? QStringLiteral("MeetingStatus.ended")
                                          : QStringLiteral("MeetingStatus.ongoing");
}

QString toString(MeetingSpeakMode mode)
{
    return mode == MeetingSpeakMode::request ? QStringLiteral("MeetingSpeakMode.request")
                                             : QStringLiteral("MeetingSpeakMode.free");
}

QString toString(MeetingJoinMode mode)
{
    return mode == MeetingJoinMode::approval ? QStringLiteral("MeetingJoinMode.approval")
                                             : QStringLiteral("MeetingJoinMode.free");
}

// These texts keep the enumerator's own spelling and are distinct from the wire names, so
// meetingParticipantStatusOf does not recognise them.
QString toString(MeetingParticipantStatus status)
{
    switch (status) {
    case MeetingParticipantStatus::requested: return QStringLiteral("MeetingParticipantStatus.requested");
    case MeetingParticipantStatus::approved: return QStringLiteral("MeetingParticipantStatus.approved");
    case MeetingParticipantStatus::joined: return QStringLiteral("MeetingParticipantStatus.joined");
    case MeetingParticipantStatus::left: return QStringLiteral("MeetingParticipantStatus.left");
    case MeetingParticipantStatus::rejected: return QStringLiteral("MeetingParticipantStatus.rejected");
    case MeetingParticipantStatus::removed: break;
    }
    return QStringLiteral("MeetingParticipantStatus.removed");
}

QString toString(MeetingParticipantList list)
{
    return list == MeetingParticipantList::requests ? QStringLiteral("MeetingParticipantList.requests")
                                                    : QStringLiteral("MeetingParticipantList.hands");
}

// Gives 3 for 3.9, 7 for " 7 " and 0 for "many", null or an object. Negative numbers are passed
// through, so the result is not bounded below by zero.
qint64 meetingLenientCount(const QJsonValue& value)
{
    // Through the reader: a number beyond the 64-bit range clamps instead of
    // an undefined cast.
    if (value.isDouble())
        return readIntFlexible(value).value_or(0);
    if (!value.isString())
        return 0;
    bool ok = false;
    const qint64 parsed = value.toString().trimmed().toLongLong(&ok);
    // A text whose number does not fit 64 bits also ends here as 0, whereas an oversized JSON
    // number was clamped above.
    return ok ? parsed : 0;
}

// Accepts any letter case but does not trim, so "admin" passes and " admin" does not.
bool isMeetingManagerRole(const QString& role)
{
    const QString upper = role.toUpper();
    return upper == QLatin1String("OWNER") || upper == QLatin1String("ADMIN");
}

// Sets id and displayName to an empty text that is present, not to none. A user read from an
// object lacking those keys has none there instead, so code testing for presence sees the two
// differently.
UserBriefDto blankMeetingUser()
{
    UserBriefDto user;
    user.id = QString();
    user.displayName = QString();
    return user;
}

// Never rejects a user: a value that is not an object gives the blank one, and inside an object
// each field is converted on its own, so one odd field does not affect the others. A numeric id
// such as 42 is kept as "42".
UserBriefDto meetingUserOf(const QJsonValue& value)
{
    if (!value.isObject())
        return blankMeetingUser();
    const QJsonObject json = value.toObject();
    UserBriefDto user;
    user.id = textOf(json.value(QStringLiteral("id")));
    user.nickname = textOf(json.value(QStringLiteral("nickname")));
    user.avatarUrl = textOf(json.value(QStringLiteral("avatarUrl")));
    user.bio = textOf(json.value(QStringLiteral("bio")));
    user.displayName = textOf(json.value(QStringLiteral("displayName")));
    user.deletedAt = timeOf(json.value(QStringLiteral("deletedAt")));
    user.isCustomerService = flagOf(json.value(QStringLiteral("isCustomerService")));
    return user;
}

MeetingSelfState MeetingSelfState::copyWith(const Changes& changes) const
{
    MeetingSelfState copy = *this;
    // An unset status means no change, so this method can replace a status but not clear it.
    if (changes.status)
        copy.status = changes.status;
    if (changes.canSpeak)
        copy.canSpeak = *changes.canSpeak;
    if (changes.handRaised)
        copy.handRaised = *changes.handRaised;
    return copy;
}

// Each count is replaced, not added to; a caller that wants one more request must pass the new
// total.
MeetingQueue MeetingQueue::copyWith(const Changes& changes) const
{
    MeetingQueue copy = *this;
    if (changes.joinRequests)
        copy.joinRequests = *changes.joinRequests;
    if (changes.raisedHands)
        copy.raisedHands = *changes.raisedHands;
    return copy;
}

Meeting Meeting::copyWith(const Changes& changes) const
{
    Meeting copy = *this;
    if (changes.me)
        copy.me = *changes.me;
    // A queue that is set replaces the old one whole, both counts together. Leaving it unset keeps
    // the old queue, so it cannot be removed this way.
    if (changes.queue)
        copy.queue = changes.queue;
    if (changes.speakMode)
        copy.speakMode = *changes.speakMode;
    return copy;
}

Meeting Meeting::fromJson(const QJsonObject& json)
{
    return parseMeeting(json);
}

// Falls back field by field, so an empty object still yields an ongoing meeting with free speaking
// and joining, created now.
Meeting parseMeeting(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("Meeting"));
    Meeting meeting;
    // The list is empty when the key does not hold a list. An element that is not an object
    // throws: for a second element of 5 the path is "Meeting.participants[1]". The blank user of
    // meetingUserOf is therefore not reached from here, only from startedBy.
    meeting.participants =
        r.objectList(QStringLiteral("participants"), [](const QJsonObject& user) { return meetingUserOf(user); });
    meeting.id = textOf(json.value(QStringLiteral("id"))).value_or(QString());
    meeting.conversationId = textOf(json.value(QStringLiteral("conversationId"))).value_or(QString());
    meeting.messageId = textOf(json.value(QStringLiteral("messageId"))).value_or(QString());
    // Each of these three choices tests for one special text and sends everything else, missing
    // values included, to the other enumerator. A status of "ended" gives ended; an unfamiliar one
    // leaves the meeting ongoing.
    meeting.status = upperForm(json.value(QStringLiteral("status"))) == QLatin1String("ENDED") ? MeetingStatus::ended
                                                                                               : MeetingStatus::ongoing;
    meeting.speakMode = upperForm(json.value(QStringLiteral("speakMode"))) == QLatin1String("REQUEST")
                            ? MeetingSpeakMode::request
                            : MeetingSpeakMode::free;
    meeting.joinMode = upperForm(json.value(QStringLiteral("joinMode"))) == QLatin1String("APPROVAL")
                           ? MeetingJoinMode::approval
                           : MeetingJoinMode::free;
    meeting.startedBy = meetingUserOf(json.value(QStringLiteral("startedBy")));
    const QJsonValue queue = json.value(QStringLiteral("queue"));
    // Without an object the queue keeps its default, which keeps "no queue sent" apart from a
    // queue sent with zero counts.
    if (queue.isObject())
        meeting.queue = queueFromJson(queue.toObject());
    const std::optional<QDateTime> createdAt = timeOf(json.value(QStringLiteral("createdAt")));
    // The fallback is the moment of reading, so parsing the same JSON twice without this key can
    // give unequal times.
    meeting.createdAt = createdAt ? createdAt->toLocalTime() : readingTime();
    // Stays as the parser gives it, with no conversion to local time here and no substitute when
    // missing.
    meeting.endedAt = timeOf(json.value(QStringLiteral("endedAt")));
    // Read from its own key and not checked against the participants list, so the two may differ.
    meeting.participantCount = meetingLenientCount(json.value(QStringLiteral("participantCount")));
    const QJsonValue me = json.value(QStringLiteral("me"));
    if (me.isObject())
        meeting.me = selfStateFromJson(me.toObject());
    return meeting;
}

// Sets only the status and creation time; the remaining fields, endedAt among them, keep their
// defaults, so an ended status does not imply an end time.
Meeting endedMeetingPlaceholder()
{
    Meeting meeting;
    meeting.status = MeetingStatus::ended;
    meeting.createdAt = readingTime();
    return meeting;
}

}  // namespace quillo
