/*
 * Marks a meeting's message as ended in the group chat's shown and pinned lists. One function
 * builds a list with the changed metadata, and the view model method runs it on both lists, stores
 * those that changed and notifies once. The two are tied by the shared buffer: a list without a
 * match comes back sharing its data with the input, so comparing data pointers tells whether
 * anything changed.
 */
#include "lib/chat/chat_meeting_end.h"

#include "lib/chat/group_chat_view_model.h"

namespace quillo {

QList<ChatMessage> withMeetingEnded(const QList<ChatMessage>& messages, const QString& messageId,
                                    std::optional<qint64> durationSec, std::optional<qint64> participantCount)
{
    if (messageId.isEmpty())
        return messages;
    QList<ChatMessage> updated = messages;
    bool matched = false;
    for (ChatMessage& message : updated) {
        if (message->id != messageId)
            continue;
        QJsonObject metadata = message->metadata().value_or(QJsonObject());
        metadata.insert(QStringLiteral("status"), QStringLiteral("ENDED"));
        // A missing value inserts nothing, so a number already in the metadata stays.
        if (durationSec)
            metadata.insert(QStringLiteral("durationSec"), static_cast<double>(*durationSec));
        if (participantCount)
            metadata.insert(QStringLiteral("participantCount"), static_cast<double>(*participantCount));
        ChatMessage::Changes changes;
        changes.metadata = metadata;
        message = message.copyWith(changes);
        matched = true;
    }
    // The loop above has already detached `updated` from the input, even without a match. Only the
    // input itself still has the buffer that markMeetingEnded compares.
    if (!matched)
        return messages;
    return updated;
}

void GroupChatViewModel::markMeetingEnded(const QString& messageId, std::optional<qint64> durationSec,
                                          std::optional<qint64> participantCount)
{
    const QList<ChatMessage> shown = withMeetingEnded(messages_, messageId, durationSec, participantCount);
    const QList<ChatMessage> pinned = withMeetingEnded(pinnedMessages_, messageId, durationSec, participantCount);
    const bool shownChanged = shown.constData() != messages_.constData();
    const bool pinnedChanged = pinned.constData() != pinnedMessages_.constData();
    if (!shownChanged && !pinnedChanged)
        return;
    if (shownChanged)
        messages_ = shown;
    if (pinnedChanged)
        pinnedMessages_ = pinned;
    notifyIfActive();
}

}  // namespace quillo
