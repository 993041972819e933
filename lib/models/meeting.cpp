#include "lib/models/meeting.h"

#include "lib/models/json_reader.h"

namespace quillo {
namespace {

std::optional<QString> upperText(const JsonReader& r, const QString& key)
{
    const std::optional<QString> text = r.text(key);
    if (!text)
        return std::nullopt;
    return text->toUpper();
}

MeetingSelfState selfStateFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("MeetingSelfState"));
    MeetingSelfState state;
    state.status = upperText(r, QStringLiteral("status"));
    state.canSpeak = r.truthOr(QStringLiteral("canSpeak"), false);
    state.handRaised = r.truthOr(QStringLiteral("handRaised"), false);
    return state;
}

MeetingQueue queueFromJson(const QJsonObject& json)
{
    return {meetingLenientCount(json.value(QStringLiteral("joinRequests"))),
            meetingLenientCount(json.value(QStringLiteral("raisedHands")))};
}

}  // namespace

QString meetingJoinModeWire(MeetingJoinMode mode)
{
    return mode == MeetingJoinMode::approval ? QStringLiteral("APPROVAL") : QStringLiteral("FREE");
}

QString meetingSpeakModeWire(MeetingSpeakMode mode)
{
    return mode == MeetingSpeakMode::request ? QStringLiteral("REQUEST") : QStringLiteral("FREE");
}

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
    return ok ? parsed : 0;
}

MeetingSelfState MeetingSelfState::copyWith(const Changes& changes) const
{
    MeetingSelfState copy = *this;
    if (changes.status)
        copy.status = changes.status->toUpper();
    if (changes.canSpeak)
        copy.canSpeak = *changes.canSpeak;
    if (changes.handRaised)
        copy.handRaised = *changes.handRaised;
    return copy;
}

QJsonObject MeetingSelfState::toJson() const
{
    QJsonObject json{{QStringLiteral("canSpeak"), canSpeak}, {QStringLiteral("handRaised"), handRaised}};
    json.insert(QStringLiteral("status"), status ? QJsonValue(*status) : QJsonValue(QJsonValue::Null));
    return json;
}

QJsonObject MeetingQueue::toJson() const
{
    return QJsonObject{{QStringLiteral("joinRequests"), joinRequests}, {QStringLiteral("raisedHands"), raisedHands}};
}

bool Meeting::isOngoing() const
{
    return status && status->toUpper() == QLatin1String("ONGOING");
}

bool Meeting::isApprovalJoin() const
{
    return joinMode && joinMode->toUpper() == QLatin1String("APPROVAL");
}

Meeting Meeting::copyWith(const Changes& changes) const
{
    Meeting copy = *this;
    if (changes.me) {
        copy.me = *changes.me;
        copy.json.insert(QStringLiteral("me"), copy.me.toJson());
    }
    if (changes.queue) {
        copy.queue = changes.queue;
        copy.json.insert(QStringLiteral("queue"), copy.queue->toJson());
    }
    if (changes.speakMode) {
        copy.speakMode = changes.speakMode;
        copy.json.insert(QStringLiteral("speakMode"), *changes.speakMode);
    }
    return copy;
}

Meeting Meeting::fromJson(const QJsonObject& json)
{
    return parseMeeting(json);
}

Meeting parseMeeting(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("Meeting"));
    r.requireObjectElements(QStringLiteral("participants"));
    Meeting meeting;
    meeting.id = r.textForm(QStringLiteral("id")).value_or(QString());
    meeting.conversationId = r.textForm(QStringLiteral("conversationId"));
    meeting.messageId = r.textForm(QStringLiteral("messageId"));
    meeting.status = r.text(QStringLiteral("status"));
    meeting.speakMode = r.text(QStringLiteral("speakMode"));
    meeting.joinMode = r.text(QStringLiteral("joinMode"));
    if (const std::optional<MeetingSelfState> me = r.nested(QStringLiteral("me"), selfStateFromJson))
        meeting.me = *me;
    meeting.queue = r.nested(QStringLiteral("queue"), queueFromJson);
    meeting.json = json;
    return meeting;
}

}  // namespace quillo
