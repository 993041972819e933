/*
 * Passes each voice meeting action to the API client and hands back its answer, with failures
 * going through as they are. Only start() looks into a failure, to turn a 409 about a running
 * meeting or call into an error that carries that meeting's id. Parameters are taken by value, so
 * they live in the coroutine through the wait even when the caller's own strings are gone. The
 * client is reached before the wait and not after it.
 */
#include "lib/meetings/meeting_repository.h"

#include "lib/models/json_reader.h"
#include "lib/transport/api/api_client.h"
#include "lib/transport/http/http_error.h"

#include <QJsonObject>

namespace quillo {
namespace {

// The JSON object body of an HTTP refusal with `status`; none for any other
// failure.
std::optional<QJsonObject> refusalBody(std::exception_ptr failure, int status)
{
    // Rethrowing is the way to learn the type of a stored exception. Anything but a matching
    // HttpError with an object body ends in none, and the caller still holds the original failure.
    try {
        std::rethrow_exception(failure);
    } catch (const HttpError& error) {
        if (error.statusCode() == status && error.data().isObject())
            return error.data().toObject();
    } catch (...) {
    }
    return std::nullopt;
}

}  // namespace

// Members are initialised in the order they are declared, error_ before what_, so the text may
// read error_ after the parameter was moved into it. The text is stored because what() returns a
// pointer into it.
MeetingAlreadyRunningError::MeetingAlreadyRunningError(ApiError error, std::optional<QString> meetingId)
    : error_(std::move(error)), meetingId_(std::move(meetingId)),
      what_("meeting already running: " + error_.code().value_or(QString()).toStdString())
{
}

MeetingRepository::MeetingRepository(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QCoro::Task<MeetingJoinResponse> MeetingRepository::start(QString conversationId, MeetingJoinMode joinMode,
                                                          MeetingSpeakMode speakMode)
{
    StartMeetingRequest request;
    request.conversationId = std::move(conversationId);
    request.speakMode = speakMode;
    request.joinMode = joinMode;
    // The failure is carried out of the catch block so that it can be examined below and, if it is
    // not the already-running refusal, raised again unchanged.
    std::exception_ptr failure;
    try {
        auto call = api_->createMeeting(request);
        const MeetingJoinResponse answer = co_await std::move(call);
        co_return answer;
    } catch (...) {
        failure = std::current_exception();
    }
    const std::optional<QJsonObject> body = refusalBody(failure, 409);
    // Both the 409 body and a readable API error are needed; if either is missing, the original
    // failure is raised at the end.
    const std::optional<ApiError> error = body ? toApiError(failure) : std::nullopt;
    if (error) {
        // Compared in upper case, so "meeting_running" matches too. A missing code becomes empty
        // text and matches neither name.
        const QString code = jsonTextForm(body->value(QStringLiteral("code"))).value_or(QString()).toUpper();
        if (code == QLatin1String("MEETING_RUNNING") || code == QLatin1String("CALL_RUNNING")) {
            // The id is optional even in a matching refusal: " m7 " becomes "m7", while a blank
            // one becomes none, so callers need not test for empty text.
            std::optional<QString> meetingId = jsonTextForm(body->value(QStringLiteral("meetingId")));
            if (meetingId)
                meetingId = meetingId->trimmed();
            if (meetingId && meetingId->isEmpty())
                meetingId.reset();
            throw MeetingAlreadyRunningError(*error, std::move(meetingId));
        }
    }
    std::rethrow_exception(failure);
}

QCoro::Task<Meeting> MeetingRepository::get(QString meetingId)
{
    auto call = api_->getMeeting(meetingId);
    co_return co_await std::move(call);
}

QCoro::Task<MeetingJoinResponse> MeetingRepository::join(QString meetingId)
{
    auto call = api_->joinMeeting(meetingId);
    co_return co_await std::move(call);
}

QCoro::Task<void> MeetingRepository::leave(QString meetingId)
{
    auto call = api_->leaveMeeting(meetingId);
    co_await std::move(call);
}

QCoro::Task<MeetingParticipantPage> MeetingRepository::listParticipants(QString meetingId, QString list,
                                                                        std::optional<QString> cursor, qint64 limit)
{
    // The cursor and the limit go on as given, without a range check; no cursor asks for the first
    // page.
    auto call = api_->listParticipants(meetingId, list, cursor, limit);
    co_return co_await std::move(call);
}

QCoro::Task<QStringList> MeetingRepository::invite(QString meetingId, QStringList userIds)
{
    auto call = api_->invite(meetingId, UserIdsRequest{userIds});
    const MeetingInviteResult result = co_await std::move(call);
    // The server's list is returned, not the one asked for, so the caller can see who was really
    // invited.
    co_return result.invitedUserIds;
}

// Takes no on or off value, unlike setHand; muting the local microphone goes through MeetingMedia.
QCoro::Task<void> MeetingRepository::setMic(QString meetingId)
{
    auto call = api_->setMic(meetingId);
    co_await std::move(call);
}

QCoro::Task<Meeting> MeetingRepository::setHand(QString meetingId, bool raised)
{
    auto call = api_->setHand(meetingId, RaiseHandRequest{raised});
    co_return co_await std::move(call);
}

// The decision comes first here but last in the client's call. The two ids are both strings, so
// swapping them would still compile; reviewHand has the same order.
QCoro::Task<void> MeetingRepository::reviewJoinRequest(bool approve, QString meetingId, QString userId)
{
    auto call = api_->reviewJoinRequest(meetingId, userId, ReviewDecision{approve});
    co_await std::move(call);
}

QCoro::Task<void> MeetingRepository::reviewHand(bool approve, QString meetingId, QString userId)
{
    auto call = api_->reviewHand(meetingId, userId, ReviewDecision{approve});
    co_await std::move(call);
}

QCoro::Task<void> MeetingRepository::removeParticipant(QString meetingId, QString userId)
{
    auto call = api_->removeParticipant(meetingId, userId);
    co_await std::move(call);
}

QCoro::Task<void> MeetingRepository::inviteToSpeak(QString meetingId, QString userId)
{
    auto call = api_->inviteToSpeak(meetingId, userId);
    co_await std::move(call);
}

QCoro::Task<void> MeetingRepository::muteParticipant(QString meetingId, QString userId)
{
    auto call = api_->muteParticipant(meetingId, userId);
    co_await std::move(call);
}

QCoro::Task<void> MeetingRepository::end(QString meetingId)
{
    auto call = api_->end(meetingId);
    co_await std::move(call);
}

// Returns the meeting as the server answers it, where muteParticipant returns nothing.
QCoro::Task<Meeting> MeetingRepository::muteAll(QString meetingId)
{
    auto call = api_->muteAll(meetingId);
    co_return co_await std::move(call);
}

QCoro::Task<Meeting> MeetingRepository::updateSettings(QString meetingId, std::optional<MeetingJoinMode> joinMode,
                                                       std::optional<MeetingSpeakMode> speakMode)
{
    // A mode that is not given stays none in the update, so a caller can name just the one it
    // wants to change.
    MeetingSettingsUpdate update;
    update.joinMode = joinMode;
    update.speakMode = speakMode;
    auto call = api_->updateSettings(meetingId, update);
    co_return co_await std::move(call);
}

}  // namespace quillo
