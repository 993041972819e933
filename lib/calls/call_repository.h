#pragma once

#include "lib/models/call_records.h"
#include "lib/transport/api/call_meeting_records.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class ApiClient;
class Clock;

// The one facade over the call endpoints, shared by one-to-one calls, group
// calls and the incoming-call path. Every request sends the language "en",
// whatever the interface language; the client's errors reach the caller
// unchanged.
class CallRepository {
public:
    explicit CallRepository(std::shared_ptr<ApiClient> api);
    virtual ~CallRepository();

    // A one-to-one call passes no invitees, and then no `inviteeIds` is sent.
    QCoro::Task<CallJoinResponse> createCall(QString conversationId, QString callType,
                                             std::optional<QStringList> inviteeIds = std::nullopt);
    QCoro::Task<CallJoinResponse> joinCall(QString callId);
    // Without a duration (the call never connected) the body is {}.
    QCoro::Task<void> leave(QString callId, std::optional<qint64> durationSec = std::nullopt);
    QCoro::Task<CallRecord> getCall(QString callId);
    QCoro::Task<CallConnectedEvent> markConnected(QString callId);
    QCoro::Task<QList<IceServerConfig>> getIceServers(QString language = QStringLiteral("en"));
    // The decline of an incoming call.
    QCoro::Task<void> rejectCall(QString callId);
    // The group calls' invitation of more people.
    QCoro::Task<CallRecord> inviteToCall(QString callId, QStringList userIds);

private:
    std::shared_ptr<ApiClient> api_;
};

// Whether a failure is the HTTP client's connection, send or receive time-out.
bool isCallRequestTimeout(std::exception_ptr error);

// Runs the request; when it fails with a time-out, logs
// "[VoiceCall] " + name + " timed out, retrying once" and runs it once more.
// Any other failure, and the second one, reach the caller.
template <typename T> QCoro::Task<T> retryOnceOnTimeout(std::function<QCoro::Task<T>()> request, QString name);
extern template QCoro::Task<CallJoinResponse> retryOnceOnTimeout(std::function<QCoro::Task<CallJoinResponse>()>,
                                                                 QString);
extern template QCoro::Task<CallRecord> retryOnceOnTimeout(std::function<QCoro::Task<CallRecord>()>, QString);
extern template QCoro::Task<QList<IceServerConfig>>
    retryOnceOnTimeout(std::function<QCoro::Task<QList<IceServerConfig>>()>, QString);
QCoro::Task<void> retryOnceOnTimeout(std::function<QCoro::Task<void>()> request, QString name);

// Up to 4 leaves of the call, each through retryOnceOnTimeout ("leaveCall"),
// with the duration given here each time. A failed attempt logs
// "[VoiceCall] leave failed (attempt " + n + "): " + error and waits 500 ms,
// 1 s, then 2 s on the clock; after the fourth it gives up silently. Never
// throws.
QCoro::Task<void> leaveCallWithRetries(std::shared_ptr<CallRepository> calls, std::shared_ptr<Clock> clock,
                                       QString callId, std::optional<qint64> durationSec);

}  // namespace quillo
