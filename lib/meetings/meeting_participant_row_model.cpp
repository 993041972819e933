/*
 * Builds the row a meeting list shows from two sources, a live room participant or a review queue
 * entry, as plain conversions that keep no state.
 */
#include "lib/meetings/meeting_participant_row_model.h"

#include "lib/models/meeting.h"

namespace quillo {

MeetingParticipantRowModel MeetingParticipantRowModel::fromRoomParticipant(const MeetingRoomParticipant& participant,
                                                                           const Meeting& meeting, bool iAmManager)
{
    MeetingParticipantRowModel row;
    row.name = participant.name;
    row.avatarUrl = participant.avatarUrl;
    row.isMe = participant.isLocal;
    // The first match decides: someone who speaks with a raised hand shows as speaking, and the
    // hand appears once they fall silent.
    if (participant.isSpeaking)
        row.status = VoiceMeetingParticipantStatus::speaking;
    else if (participant.handRaised)
        row.status = VoiceMeetingParticipantStatus::handRaised;
    else if (participant.micOn)
        row.status = VoiceMeetingParticipantStatus::micOn;
    else
        row.status = VoiceMeetingParticipantStatus::listening;
    row.canSpeak = participant.isLocal ? (meeting.me.canSpeak || iAmManager) : participant.canSpeak;
    // Upper-cased first, so "owner" counts like "OWNER".
    row.isManager = isMeetingManagerRole(participant.role.toUpper());
    return row;
}

MeetingParticipantRowModel MeetingParticipantRowModel::fromQueueEntry(const MeetingParticipant& entry, bool raisedHand)
{
    MeetingParticipantRowModel row;
    // A missing name and a blank one are treated alike: display name "  " with nickname "kit"
    // gives "kit". With neither, the user id is used, or an empty name if that is missing too.
    const QString displayName = entry.user.displayName.value_or(QString()).trimmed();
    const QString nickname = entry.user.nickname.value_or(QString()).trimmed();
    if (!displayName.isEmpty())
        row.name = displayName;
    else if (!nickname.isEmpty())
        row.name = nickname;
    else
        row.name = entry.user.id.value_or(QString());
    row.avatarUrl = entry.user.avatarUrl.value_or(QString());
    // The entry does not tell its queue here, so the caller says whether it comes from the raised
    // hands.
    row.status = raisedHand ? VoiceMeetingParticipantStatus::handRaised : VoiceMeetingParticipantStatus::listening;
    row.canSpeak = entry.canSpeak;
    row.isMe = false;
    row.isManager = isMeetingManagerRole(entry.role.value_or(QString()).toUpper());
    return row;
}

}  // namespace quillo
