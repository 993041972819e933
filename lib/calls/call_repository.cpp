/*
 * Sends the call requests through the shared API client and adds the retry rules for them. The
 * repository methods only build a request and pass it on; retryOnceOnTimeout() wraps such a
 * request and repeats it after a time-out, and leaveCallWithRetries() puts up to four rounds with
 * growing pauses around that. The pauses run on the clock passed in, through waitOn().
 */
#include "lib/calls/call_repository.h"

#include "lib/base/clock.h"
#include "lib/base/completer.h"
#include "lib/base/logger.h"
#include "lib/transport/api/api_client.h"
#include "lib/transport/http/http_error.h"

#include <chrono>

namespace quillo {
namespace {

const QString kLanguage = QStringLiteral("en");

QString timedOutLine(const QString& name)
{
    return QStringLiteral("[VoiceCall] ") + name + QStringLiteral(" timed out, retrying once");
}

QCoro::Task<void> waitOn(std::shared_ptr<Clock> clock, std::chrono::milliseconds delay)
{
    Completer<void> waited;
    // The named variable keeps the timer alive in the coroutine frame until the wait is over; the
    // lambda's copy of waited settles the future awaited below.
    const std::unique_ptr<ClockTimer> timer = clock->start(delay, [waited]() mutable {
        if (!waited.isCompleted())
            waited.complete();
    });
    co_await waited.future();
}

}  // namespace

CallRepository::CallRepository(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

CallRepository::~CallRepository() = default;

// Parameters are taken by value here and in the methods below, because a coroutine may resume
// after the caller's arguments are gone.
QCoro::Task<CallJoinResponse> CallRepository::createCall(QString conversationId, QString callType,
                                                         std::optional<QStringList> inviteeIds)
{
    CreateCallRequest request{std::move(callType), std::move(conversationId), std::move(inviteeIds)};
    co_return co_await api_->startCall(std::move(request), kLanguage);
}

QCoro::Task<CallJoinResponse> CallRepository::joinCall(QString callId)
{
    co_return co_await api_->joinCall(std::move(callId), kLanguage);
}

QCoro::Task<void> CallRepository::leave(QString callId, std::optional<qint64> durationSec)
{
    LeaveCallRequest request{durationSec};
    co_await api_->leaveCall(std::move(callId), std::move(request), kLanguage);
}

QCoro::Task<CallRecord> CallRepository::getCall(QString callId)
{
    co_return co_await api_->getCall(std::move(callId), kLanguage);
}

QCoro::Task<CallConnectedEvent> CallRepository::markConnected(QString callId)
{
    co_return co_await api_->markConnected(std::move(callId), kLanguage);
}

// Unlike the other requests, this one lets the caller choose the language; "en" is only its
// default.
QCoro::Task<QList<IceServerConfig>> CallRepository::getIceServers(QString language)
{
    const IceServers servers = co_await api_->getIceServers(std::move(language));
    co_return servers.iceServers;
}

QCoro::Task<void> CallRepository::rejectCall(QString callId)
{
    co_await api_->rejectCall(std::move(callId), kLanguage);
}

QCoro::Task<CallRecord> CallRepository::inviteToCall(QString callId, QStringList userIds)
{
    UserIdsRequest body{std::move(userIds)};
    co_return co_await api_->inviteToCall(std::move(callId), std::move(body), kLanguage);
}

// Rethrowing is how the type behind an exception_ptr is read, so the pointer must not be null. An
// HttpError of another kind counts as no time-out.
bool isCallRequestTimeout(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpError& http) {
        const HttpFailureKind kind = http.kind();
        return kind == HttpFailureKind::ConnectionTimeout || kind == HttpFailureKind::SendTimeout ||
               kind == HttpFailureKind::ReceiveTimeout;
    } catch (...) {
        return false;
    }
}

// The request must be callable twice. A time-out does not tell whether the server acted, so it may
// also take effect twice.
template <typename T> QCoro::Task<T> retryOnceOnTimeout(std::function<QCoro::Task<T>()> request, QString name)
{
    std::exception_ptr first;
    try {
        co_return co_await request();
    } catch (...) {
        // The handler only stores the error, as co_await is not allowed inside a catch block.
        first = std::current_exception();
    }
    if (!isCallRequestTimeout(first))
        std::rethrow_exception(first);
    debugLog(timedOutLine(name));
    co_return co_await request();
}

// The template body is visible only here, so a further result type needs an instantiation in this
// list and an extern declaration in the header.
template QCoro::Task<CallJoinResponse> retryOnceOnTimeout(std::function<QCoro::Task<CallJoinResponse>()>, QString);
template QCoro::Task<CallRecord> retryOnceOnTimeout(std::function<QCoro::Task<CallRecord>()>, QString);
template QCoro::Task<QList<IceServerConfig>> retryOnceOnTimeout(std::function<QCoro::Task<QList<IceServerConfig>>()>,
                                                                QString);

// The same steps for requests without a result; a change to the template's logic belongs here too.
QCoro::Task<void> retryOnceOnTimeout(std::function<QCoro::Task<void>()> request, QString name)
{
    std::exception_ptr first;
    try {
        co_await request();
        co_return;
    } catch (...) {
        first = std::current_exception();
    }
    if (!isCallRequestTimeout(first))
        std::rethrow_exception(first);
    debugLog(timedOutLine(name));
    co_await request();
}

QCoro::Task<void> leaveCallWithRetries(std::shared_ptr<CallRepository> calls, std::shared_ptr<Clock> clock,
                                       QString callId, std::optional<qint64> durationSec)
{
    using std::chrono::milliseconds;
    static const milliseconds kWaits[] = {milliseconds(500), milliseconds(1000), milliseconds(2000)};
    constexpr int kAttempts = 4;
    // Each round may send two requests, so up to eight leaves can go out. Pauses follow rounds 1
    // to 3, with index attempt - 1 giving 500, 1000 and 2000 ms; the fourth failure is only
    // logged.
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        std::exception_ptr failure;
        try {
            // Captured by copy: the lambda shares ownership of the repository and may be called a
            // second time, so callId is not moved out of it.
            std::function<QCoro::Task<void>()> request = [calls, callId, durationSec] {
                return calls->leave(callId, durationSec);
            };
            const QString name = QStringLiteral("leaveCall");
            co_await retryOnceOnTimeout(std::move(request), name);
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
        debugLog(QStringLiteral("[VoiceCall] leave failed (attempt ") + QString::number(attempt) +
                 QStringLiteral("): ") + describeError(failure));
        if (attempt < kAttempts)
            co_await waitOn(clock, kWaits[attempt - 1]);
    }
}

}  // namespace quillo
