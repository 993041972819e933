/*
 * Decides how a group chat shows a system message and gathers what that form needs. The message
 * kind is checked first: a meeting leads to the starter lookup, other events to a sentence plus
 * the names of the people concerned. Those names come from the group's members and then from the
 * message's own target entries. boldNameSpans is a separate step that finds such names in the
 * finished sentence.
 */
#include "lib/messages/group_system_event.h"

#include "lib/chat/group_member_for_message.h"
#include "lib/messages/system_event_text.h"
#include "lib/models/json_reader.h"
#include "lib/models/message_kinds.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>

namespace quillo {

namespace {

TextLanguage languageOf(const AppLocalizations& texts)
{
    return texts.isChinese() ? TextLanguage::Chinese : TextLanguage::English;
}

QJsonValue metaValue(const ChatMessage& message, const char* key)
{
    // Undefined turns into an empty object or array when converted, so the callers need no
    // separate check for missing metadata.
    if (!message->metadata())
        return QJsonValue(QJsonValue::Undefined);
    return message->metadata()->value(QLatin1String(key));
}

QString textIn(const QJsonObject& object, const char* key)
{
    return jsonTextForm(object.value(QLatin1String(key))).value_or(QString());
}

}  // namespace

std::optional<UserSummary> meetingStarterOf(const ChatMessage& message, const GroupConversation& group,
                                            const AppLocalizations& texts)
{
    const QJsonValue startedBy = metaValue(message, "startedBy");
    const QJsonObject map = startedBy.toObject();
    // An object without an id gives an empty id here and does not fall back to the sender.
    const QString id = startedBy.isObject() ? textIn(map, "id") : message->senderId;
    for (const UserSummary& user : group->memberUsers) {
        if (user->id == id)
            return user;
    }
    // Without a startedBy object there is nothing to build a summary from, so an unmatched sender
    // id ends the search.
    if (!startedBy.isObject())
        return std::nullopt;
    QString name = textIn(map, "displayName").trimmed();
    if (name.isEmpty()) {
        // A blank name in the metadata is replaced by that of the group member found for this
        // message, and failing that by the "Someone" text.
        if (const std::optional<GroupMember> member = groupMemberForMessage(group, message))
            name = userDisplayName(member->user, languageOf(texts));
    }
    if (name.isEmpty())
        name = texts.pick("某人", "Someone");
    UserSummary::Fields fields;
    fields.id = id;
    fields.displayName = name;
    fields.avatarUrl = textIn(map, "avatarUrl");
    return UserSummary(fields);
}

std::optional<GroupSystemEvent> groupSystemEventOf(const ChatMessage& message, const GroupConversation& group,
                                                   const AppLocalizations& texts)
{
    // No value means the message takes its ordinary item. That differs from the Empty event
    // returned further down, which is a result of its own.
    if (isCallRecordMessage(message) || !isPlainSystemMessage(message))
        return std::nullopt;
    const QString kind = jsonTextForm(metaValue(message, "kind")).value_or(QString());
    GroupSystemEvent event;
    if (kind == QLatin1String("meeting")) {
        event.kind = GroupSystemEvent::Kind::MeetingCard;
        event.starter = meetingStarterOf(message, group, texts);
        return event;
    }
    const std::optional<QString> text = systemEventText(message, texts, &group);
    // The event still has its default kind, Empty, at this point.
    if (!text || text->isEmpty())
        return event;
    event.kind = GroupSystemEvent::Kind::EventRow;
    event.text = *text;
    event.isTransfer = kind == QLatin1String("transfer");

    // Holds the ids already dealt with. It starts with targetIds, whose members are added in the
    // group's member order under their current display names.
    QSet<QString> ids;
    for (const QJsonValue& id : metaValue(message, "targetIds").toArray()) {
        if (const std::optional<QString> text = jsonTextForm(id))
            ids.insert(*text);
    }
    for (const UserSummary& user : group->memberUsers) {
        if (ids.contains(user->id))
            event.names.append(userDisplayName(user, languageOf(texts)));
    }
    for (const QJsonValue& entry : metaValue(message, "targets").toArray()) {
        if (!entry.isObject())
            continue;
        const QString id = textIn(entry.toObject(), "id");
        // Skips a person whose id is already in the set, so that the same target is not named
        // twice.
        if (ids.contains(id))
            continue;
        ids.insert(id);
        const QString name = textIn(entry.toObject(), "displayName").trimmed();
        if (!name.isEmpty())
            event.names.append(name);
    }
    return event;
}

QList<std::pair<qsizetype, qsizetype>> boldNameSpans(const QString& text, const QStringList& names)
{
    QStringList unique;
    // An empty name has to be left out: it would match at every position with length 0, and the
    // loop below would not move forward.
    for (const QString& name : names) {
        if (!name.isEmpty() && !unique.contains(name))
            unique.append(name);
    }
    std::stable_sort(unique.begin(), unique.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QList<std::pair<qsizetype, qsizetype>> spans;
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype best = -1;
        qsizetype bestLength = 0;
        for (const QString& name : unique) {
            // With the names "Ann" and "Anna", the text "Anna met Ann" gives (0, 4) and then (9,
            // 3): both names match at 0, but "Anna" was tried first and an equal position does not
            // replace it.
            const qsizetype at = text.indexOf(name, from);
            // Longest first, so at one place the first found is the longer.
            if (at >= 0 && (best < 0 || at < best)) {
                best = at;
                bestLength = name.size();
            }
        }
        if (best < 0)
            break;
        spans.append({best, bestLength});
        from = best + bestLength;
    }
    return spans;
}

}  // namespace quillo
