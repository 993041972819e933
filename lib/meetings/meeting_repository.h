#pragma once

#include "lib/transport/api/call_meeting_records.h"

#include <QString>
#include <qcorotask.h>

#include <memory>

namespace quillo {

class ApiClient;

// The voice meetings' REST calls that a group's detail holds for its meeting
// entry points. Failures reach the caller unchanged.
class MeetingRepository {
public:
    explicit MeetingRepository(std::shared_ptr<ApiClient> api);

    // GET /api/meetings/{id}.
    QCoro::Task<Meeting> get(QString meetingId);
    // POST /api/meetings/{id}/join: the meeting and its connection, or no
    // connection when I am not admitted yet.
    QCoro::Task<MeetingJoinResponse> join(QString meetingId);

private:
    std::shared_ptr<ApiClient> api_;
};

}  // namespace quillo
