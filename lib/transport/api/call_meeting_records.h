#pragma once

#include "lib/models/call_records.h"
#include "lib/models/meeting_records.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillo {

// The request and answer records of the call endpoints (the meeting ones are
// the models' meeting_records.h). Readers follow the shared lenient rule
// (absent and null read as none, a wrong kind throws JsonFormatError). A
// call's media connection travels as the server sent it; the call subsystem
// reads it.

// A new call: `type` and `conversationId` always, `inviteeIds` only when set.
struct CreateCallRequest {
    QString type;  // "AUDIO" or "VIDEO"
    QString conversationId;
    std::optional<QStringList> inviteeIds;
    QJsonObject toJson() const;
};

// The answer of a call's create and join: `call` read from an empty object
// when it is absent or no object; `connection` as the server sent it
// (undefined when absent).
struct CallJoinResponse {
    CallRecord call;
    QJsonValue connection;
    static CallJoinResponse fromJson(const QJsonObject& json);
};

// Leaving a call: `durationSec` only when known.
struct LeaveCallRequest {
    std::optional<qint64> durationSec;
    QJsonObject toJson() const;
};

struct CallConnectedEvent {
    std::optional<QString> callId;
    std::optional<QDateTime> connectedAt;
    std::optional<QDateTime> serverTime;
    static CallConnectedEvent fromJson(const QJsonObject& json);
};

// One ICE server of the answers. Malformed parts read as empty: "urls" as a
// list of texts or one text (anything else gives none), a `username` or
// `credential` that is no text gives none.
struct IceServer {
    QStringList urls;
    std::optional<QString> username;
    std::optional<QString> credential;
    // {urls, username, credential} for a peer connection, the last two only when present.
    QJsonObject toJson() const;
};
using IceServerConfig = IceServer;
// Entries that are no object are skipped; no list gives none.
struct IceServers {
    QList<IceServer> iceServers;
};
IceServers iceServersFromJson(const QJsonObject& json);

}  // namespace quillo
