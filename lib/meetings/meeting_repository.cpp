#include "lib/meetings/meeting_repository.h"

#include "lib/transport/api/api_client.h"

namespace quillo {

MeetingRepository::MeetingRepository(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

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

}  // namespace quillo
