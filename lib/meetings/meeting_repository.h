#pragma once

#include "lib/transport/api/call_meeting_records.h"
#include "lib/transport/http/api_error.h"

#include <QString>
#include <qcorotask.h>

#include <exception>
#include <memory>
#include <string>

namespace quillo {

class ApiClient;

// A start refused because the group already has a meeting or a call running
// (HTTP 409 with the code MEETING_RUNNING or CALL_RUNNING): the server's
// error and the running meeting's id ("" when the answer named none).
class MeetingAlreadyRunningError : public std::exception, public ApiErrorCarrier {
public:
    MeetingAlreadyRunningError(ApiError error, QString meetingId);
    const char* what() const noexcept override { return what_.c_str(); }
    std::optional<ApiError> apiError() const override { return error_; }
    const ApiError& error() const { return error_; }
    const QString& meetingId() const { return meetingId_; }

private:
    ApiError error_;
    QString meetingId_;
    std::string what_;
};

// The voice meetings' REST calls that a group's detail and its meeting
// controller use. Failures reach the caller unchanged, but for start's
// already-running refusal.
class MeetingRepository {
public:
    explicit MeetingRepository(std::shared_ptr<ApiClient> api);

    // POST /api/meetings: a new meeting of the group, joined at once. Throws
    // MeetingAlreadyRunningError for the already-running refusal.
    QCoro::Task<MeetingJoinResponse> start(QString conversationId, MeetingJoinMode joinMode,
                                           MeetingSpeakMode speakMode);
    // GET /api/meetings/{id}.
    QCoro::Task<Meeting> get(QString meetingId);
    // POST /api/meetings/{id}/join: the meeting and its connection, or no
    // connection when I am not admitted yet.
    QCoro::Task<MeetingJoinResponse> join(QString meetingId);
    // POST /api/meetings/{id}/leave.
    QCoro::Task<void> leave(QString meetingId);

private:
    std::shared_ptr<ApiClient> api_;
};

}  // namespace quillo
