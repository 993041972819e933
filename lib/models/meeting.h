#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace quillo {

// How a voice meeting is joined and how its members speak; the wire texts
// are FREE or APPROVAL, FREE or REQUEST.
enum class MeetingJoinMode { free, approval };
enum class MeetingSpeakMode { free, request };
QString meetingJoinModeWire(MeetingJoinMode mode);
QString meetingSpeakModeWire(MeetingSpeakMode mode);

// A count the meeting side sends either as a number or as a text: a number
// gives its integer part, a text of an integer that integer, anything else 0.
qint64 meetingLenientCount(const QJsonValue& value);

// The signed-in user's own state in a meeting. `status` is upper-cased:
// REQUESTED, APPROVED, JOINED, LEFT, REJECTED or REMOVED (none when the
// server gave none).
struct MeetingSelfState {
    std::optional<QString> status;
    bool canSpeak = false;
    bool handRaised = false;

    struct Changes {
        std::optional<QString> status;
        std::optional<bool> canSpeak;
        std::optional<bool> handRaised;
    };
    MeetingSelfState copyWith(const Changes& changes) const;
    bool is(const char* wireStatus) const { return status && *status == QLatin1String(wireStatus); }
    QJsonObject toJson() const;
    bool operator==(const MeetingSelfState&) const = default;
};

// The counts of a meeting's two review queues.
struct MeetingQueue {
    qint64 joinRequests = 0;
    qint64 raisedHands = 0;
    QJsonObject toJson() const;
    bool operator==(const MeetingQueue&) const = default;
};

// A voice meeting as the meeting endpoints and the socket give it. The typed
// fields are what the app reads; `json` is the server's object, kept current
// by copyWith for the parts it replaces, and read by the meeting views for
// the rest (participants, counts, times).
struct Meeting {
    QString id;
    std::optional<QString> conversationId;
    std::optional<QString> messageId;
    std::optional<QString> status;
    std::optional<QString> speakMode;
    std::optional<QString> joinMode;
    MeetingSelfState me;
    std::optional<MeetingQueue> queue;
    QJsonObject json;

    // The status is ONGOING (in any case).
    bool isOngoing() const;
    bool isApprovalJoin() const;

    // Each given part replaced, in the typed fields and in `json`.
    struct Changes {
        std::optional<MeetingSelfState> me;
        std::optional<MeetingQueue> queue;
        std::optional<QString> speakMode;
    };
    Meeting copyWith(const Changes& changes) const;

    static Meeting fromJson(const QJsonObject& json);
    bool operator==(const Meeting&) const = default;
};

// Reads a meeting under the records' shared rule (absent and null are none,
// a wrong kind throws JsonFormatError); the ids take any kind as text, the
// queue's counts are lenient.
Meeting parseMeeting(const QJsonObject& json);

}  // namespace quillo
