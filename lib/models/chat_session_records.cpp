/*
 * Reduces the composer's mention spans to what a send carries, and builds gift recipients from
 * user summaries, the peer form starting from the friend form.
 */
#include "lib/models/chat_session_records.h"

#include "lib/models/json_reader.h"

namespace quillo {

QStringList mentionUserIdsOf(const QList<MentionSpan>& spans)
{
    QStringList ids;
    for (const MentionSpan& span : spans) {
        if (span.userId)
            ids.append(*span.userId);
    }
    return normalizeIdList(ids);
}

bool mentionsAllOf(const QList<MentionSpan>& spans)
{
    for (const MentionSpan& span : spans) {
        if (span.all)
            return true;
    }
    return false;
}

GiftTarget giftTargetOfFriend(const UserSummary& user)
{
    GiftTarget target;
    target.userId = user->id;
    target.displayName = userDisplayName(user);
    target.avatarUrl = user->avatarUrl;
    return target;
}

GiftTarget giftTargetOfPeer(const UserSummary& peer, const QString& conversationId)
{
    GiftTarget target = giftTargetOfFriend(peer);
    // Set even for an empty id, so such a target never equals the friend one, whose optional stays
    // unset.
    target.conversationId = conversationId;
    return target;
}

}  // namespace quillo
