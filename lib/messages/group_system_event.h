#pragma once

#include "lib/app/app_localizations.h"
#include "lib/models/chat_message.h"
#include "lib/models/group_conversation.h"
#include "lib/models/user_summary.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace quillo {

// What a group chat shows for a system message before its ordinary item:
// the voice meeting card, the event row with its names in bold, an empty
// item, or nothing of its own (none: the ordinary item).
struct GroupSystemEvent {
    enum class Kind { MeetingCard, EventRow, Empty };
    Kind kind = Kind::Empty;
    // EventRow: the sentence, the names to bold, whether it is a points pill.
    QString text;
    QStringList names;
    bool isTransfer = false;
    // MeetingCard: the starter, when one can be named.
    std::optional<UserSummary> starter;
};
std::optional<GroupSystemEvent> groupSystemEventOf(const ChatMessage& message, const GroupConversation& group,
                                                   const AppLocalizations& texts);

// The meeting's starter: the first member user with the id of `startedBy`
// (else the sender's id); without one, a summary made from `startedBy` when
// it is a map; else none.
std::optional<UserSummary> meetingStarterOf(const ChatMessage& message, const GroupConversation& group,
                                            const AppLocalizations& texts);

// Where a group event row's text is bold: every occurrence of a name, the
// non-empty names taken once each and the longest first; from the start,
// the earliest occurrence wins (at one place the longer name), and the
// search goes on after it. Spans as (start, length) in UTF-16 units.
QList<std::pair<qsizetype, qsizetype>> boldNameSpans(const QString& text, const QStringList& names);

}  // namespace quillo
