#pragma once

#include "lib/models/meeting_records.h"
#include "lib/transport/http/api_error.h"

#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace quillo {

class ApiClient;

// A start refused because the group already has a meeting or a call running
// (HTTP 409 with the code MEETING_RUNNING or CALL_RUNNING): the server's
// error and the running meeting's id (none when the answer named none).
class MeetingAlreadyRunningError : public std::exception, public ApiErrorCarrier {
public:
    MeetingAlreadyRunningError(ApiError error, std::optional<QString> meetingId);
    const char* what() const noexcept override { return what_.c_str(); }
    std::optional<ApiError> apiError() const override { return error_; }
    const ApiError& error() const { return error_; }
    const std::optional<QString>& meetingId() const { return meetingId_; }

private:
    ApiError error_;
    std::optional<QString> meetingId_;
    std::string what_;
};

// The voice meetings' REST calls, one per meeting endpoint; it keeps no
// state. None sends a language of its own (the pipeline supplies the
// interface's). Failures reach the caller unchanged and nothing is retried,
// but for start's already-running refusal.
class MeetingRepository {
public:
    // The participants list's page size unless the caller asks for another.
    static constexpr qint64 kDefaultParticipantLimit = 50;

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
    // GET /api/meetings/{id}/participants. `list` is a review queue's wire
    // text ("HANDS", "REQUESTS") or "JOINED"; the cursor, the previous page's
    // nextCursor, only after the first page.
    QCoro::Task<MeetingParticipantPage> listParticipants(QString meetingId, QString list,
                                                         std::optional<QString> cursor = std::nullopt,
                                                         qint64 limit = kDefaultParticipantLimit);
    // POST /api/meetings/{id}/invite: the users the server invited.
    QCoro::Task<QStringList> invite(QString meetingId, QStringList userIds);
    // POST /api/meetings/{id}/mic: my microphone may open.
    QCoro::Task<void> setMic(QString meetingId);
    // PUT /api/meetings/{id}/hand.
    QCoro::Task<Meeting> setHand(QString meetingId, bool raised);
    // POST /api/meetings/{id}/join-requests/{userId}.
    QCoro::Task<void> reviewJoinRequest(bool approve, QString meetingId, QString userId);
    // POST /api/meetings/{id}/hands/{userId}.
    QCoro::Task<void> reviewHand(bool approve, QString meetingId, QString userId);
    // DELETE /api/meetings/{id}/participants/{userId}.
    QCoro::Task<void> removeParticipant(QString meetingId, QString userId);
    // POST /api/meetings/{id}/participants/{userId}/invite-to-speak.
    QCoro::Task<void> inviteToSpeak(QString meetingId, QString userId);
    // POST /api/meetings/{id}/participants/{userId}/mute.
    QCoro::Task<void> muteParticipant(QString meetingId, QString userId);
    // POST /api/meetings/{id}/end.
    QCoro::Task<void> end(QString meetingId);
    // POST /api/meetings/{id}/mute-all.
    QCoro::Task<Meeting> muteAll(QString meetingId);
    // PATCH /api/meetings/{id}/settings with the modes given.
    QCoro::Task<Meeting> updateSettings(QString meetingId, std::optional<MeetingJoinMode> joinMode,
                                        std::optional<MeetingSpeakMode> speakMode);

private:
    std::shared_ptr<ApiClient> api_;
};

}  // namespace quillo
