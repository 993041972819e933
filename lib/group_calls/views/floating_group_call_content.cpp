/*
 * Builds a snapshot of the session's call for a compact display. The first active speaker who is
 * another participant gives the title and picture, with the call, the first participant and the
 * group as fallbacks; the remaining values are copied from the call.
 */
#include "lib/group_calls/views/floating_group_call_content.h"

#include "lib/group_calls/active_group_call_session.h"
#include "lib/group_calls/group_call.h"

namespace quillo {

FloatingGroupCallContent floatingGroupCallContent(const ActiveGroupCallSession& session)
{
    FloatingGroupCallContent content;
    const std::shared_ptr<GroupCall>& call = session.call();
    // Without a call the content keeps its defaults, and the session's group is not read.
    if (!call)
        return content;
    const QList<UserSummary>& participants = call->participants();
    const std::optional<QString>& myId = call->myUserId();
    std::optional<UserSummary> speaker;
    // The order of the speakers decides; the user's own id and ids missing from the participants
    // are passed over.
    for (const QString& id : call->activeSpeakers()) {
        if (myId && id == *myId)
            continue;
        const auto found = std::find_if(participants.begin(), participants.end(),
                                        [&id](const UserSummary& user) { return user->id == id; });
        if (found != participants.end()) {
            speaker = *found;
            break;
        }
    }
    const QString speakerName = speaker ? userDisplayName(*speaker) : QString();
    content.title = speakerName.isEmpty() ? call->title() : speakerName;
    // Title and picture fall back separately: a speaker without a picture still gives the title
    // while the first participant's picture is shown.
    if (speaker && !(*speaker)->avatarUrl.isEmpty())
        content.avatarUrl = (*speaker)->avatarUrl;
    else if (!participants.isEmpty() && !participants.first()->avatarUrl.isEmpty())
        content.avatarUrl = participants.first()->avatarUrl;
    else
        content.avatarUrl = session.group()->avatarUrl;
    content.participantCount = int(participants.size());
    content.connectedAt = call->localConnectedAt();
    content.muted = call->muted();
    content.speakerOn = call->speakerOn();
    return content;
}

}  // namespace quillo
