#include "lib/meetings/meeting_repository.h"

#include "lib/transport/api/api_client.h"
#include "lib/transport/http/http_error.h"

#include <QJsonObject>

namespace quillo {
namespace {

// The body of a refusal; empty when it is no JSON object.
QJsonObject bodyOf(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const HttpError& error) {
        if (error.data().isObject())
            return error.data().toObject();
    } catch (...) {
    }
    return {};
}

}  // namespace

MeetingAlreadyRunningError::MeetingAlreadyRunningError(ApiError error, QString meetingId)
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
    request.speakMode = meetingSpeakModeWire(speakMode);
    request.joinMode = meetingJoinModeWire(joinMode);
    std::exception_ptr failure;
    try {
        auto call = api_->createMeeting(request);
        const MeetingJoinResponse answer = co_await std::move(call);
        co_return answer;
    } catch (...) {
        failure = std::current_exception();
    }
    const std::optional<ApiError> error = toApiError(failure);
    if (error && error->statusCode() == 409) {
        const QJsonObject body = bodyOf(failure);
        QString code = error->code().value_or(QString());
        if (code.isEmpty())
            code = body.value(QStringLiteral("code")).toString();
        code = code.toUpper();
        if (code == QLatin1String("MEETING_RUNNING") || code == QLatin1String("CALL_RUNNING")) {
            const QJsonValue id = body.value(QStringLiteral("meetingId"));
            QString meetingId;
            if (id.isString())
                meetingId = id.toString().trimmed();
            else if (id.isDouble())
                meetingId = QString::number(id.toInteger());
            throw MeetingAlreadyRunningError(*error, meetingId);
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

}  // namespace quillo
