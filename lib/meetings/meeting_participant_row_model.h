#pragma once

#include "lib/meetings/meeting_media.h"
#include "lib/meetings/voice_meeting.h"
#include "lib/models/meeting_records.h"

#include <QString>

namespace quillo {

// What one participant row of a meeting shows, from a room participant or
// from an entry of a review queue.
struct MeetingParticipantRowModel {
    QString name;
    VoiceMeetingParticipantStatus status = VoiceMeetingParticipantStatus::listening;
    QString avatarUrl;
    bool canSpeak = false;
    // The participant's role is OWNER or ADMIN.
    bool isManager = false;
    bool isMe = false;

    // Speaking wins over a raised hand, a raised hand over an open
    // microphone. My own row's right to speak is the meeting's word on me, or
    // true for a manager, since the room learns it only later.
    static MeetingParticipantRowModel fromRoomParticipant(const MeetingRoomParticipant& participant,
                                                          const Meeting& meeting, bool iAmManager);
    // The display name, else the nickname, else the user id (trimmed).
    static MeetingParticipantRowModel fromQueueEntry(const MeetingParticipant& entry, bool raisedHand);

    bool operator==(const MeetingParticipantRowModel&) const = default;
};

}  // namespace quillo
