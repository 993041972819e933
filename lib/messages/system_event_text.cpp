#include "lib/messages/system_event_text.h"

#include "lib/models/json_reader.h"
#include "lib/models/user_summary.h"
#include "lib/wallet/points_amount.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

namespace quillo {

namespace {

TextLanguage languageOf(const AppLocalizations& texts)
{
    return texts.isChinese() ? TextLanguage::Chinese : TextLanguage::English;
}

QJsonValue metaValue(const ChatMessage& message, const char* key)
{
    // Without metadata the value reads as undefined. toObject() and toArray() turn that into empty
    // containers, so callers can chain them unchecked.
    if (!message->metadata())
        return QJsonValue(QJsonValue::Undefined);
    return message->metadata()->value(QLatin1String(key));
}

std::optional<QString> metaText(const ChatMessage& message, const char* key)
{
    return jsonTextForm(metaValue(message, key));
}

bool isSet(const QJsonValue& value)
{
    // An explicit JSON null counts as unset, so "deletedAt": null describes an account that still
    // exists.
    return !value.isNull() && !value.isUndefined();
}

std::optional<QString> textIn(const QJsonObject& object, const char* key)
{
    return jsonTextForm(object.value(QLatin1String(key)));
}

bool nonEmpty(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

// The people of one event, named by the rules every event shares.
class EventNames {
public:
    // Message, texts and group are kept by reference or pointer, so they must outlive this object;
    // the functions here create it for the length of one call.
    EventNames(const ChatMessage& message, const AppLocalizations& texts, const GroupConversation* group)
        : message_(message), texts_(texts), group_(group)
    {
        // An empty id is treated like a missing one, so myId_ is either unset or non-empty and
        // isMe() cannot match two empty ids.
        if (group && group->fields().myUserId && !group->fields().myUserId->isEmpty())
            myId_ = *group->fields().myUserId;
    }

    QString someone() const { return texts_.pick("某人", "Someone"); }
    QString deleted() const { return deletedAccountLabel(languageOf(texts_)); }
    const std::optional<QString>& myId() const { return myId_; }
    bool isMe(const std::optional<QString>& id) const { return myId_ && id && *id == *myId_; }

    // Who pinned: "actorName" comes before the actor object's displayName, and the id comes from
    // the object or, without one, from "actorId". A sign of deletion wins over any name found.
    QString pinActor() const
    {
        const QJsonValue actor = metaValue(message_, "actor");
        std::optional<QString> name = metaText(message_, "actorName");
        std::optional<QString> id;
        if (actor.isObject()) {
            const QJsonObject map = actor.toObject();
            if (!name)
                name = textIn(map, "displayName");
            id = textIn(map, "id");
        } else {
            id = metaText(message_, "actorId");
        }
        if (actor.isObject() && isSet(actor.toObject().value(QLatin1String("deletedAt"))))
            return deleted();
        // The deleted-sender flag applies to the actor only if both are the same person or the
        // actor has no id. With actor "7" and a deleted sender "9", the actor's name stays.
        if (message_->senderDeleted && (!nonEmpty(id) || *id == message_->senderId))
            return deleted();
        if (!nonEmpty(name))
            return someone();
        return *name;
    }

    QString redPacketParty(const char* key) const
    {
        const QJsonValue entry = metaValue(message_, key);
        if (entry.isObject() && isSet(entry.toObject().value(QLatin1String("deletedAt"))))
            return deleted();
        // The sender of the message is taken to be the claimer, as in redPacketText, so the flag
        // says nothing about the other party. qstrcmp compares the characters; == would compare
        // pointers.
        if (qstrcmp(key, "claimer") == 0 && message_->senderDeleted)
            return deleted();
        if (!entry.isObject())
            return someone();
        return textIn(entry.toObject(), "displayName").value_or(someone());
    }

    QString transferParty(const char* key) const
    {
        const QJsonValue entry = metaValue(message_, key);
        // A value that is not an object gives an empty map here, so the lookups below find
        // nothing.
        const QJsonObject map = entry.toObject();
        if (entry.isObject() && isSet(map.value(QLatin1String("deletedAt"))))
            return deleted();
        // Here the flag concerns the "sender" party, and only when its id is absent or equals the
        // message's senderId. A different id means that someone else sent the message, so the name
        // is kept.
        if (qstrcmp(key, "sender") == 0 && message_->senderDeleted) {
            const std::optional<QString> id = entry.isObject() ? textIn(map, "id") : std::nullopt;
            if (!id || *id == message_->senderId)
                return deleted();
        }
        if (!entry.isObject())
            return someone();
        return textIn(map, "displayName").value_or(someone());
    }

    // Finds a name for an id by trying the actor, the targets, the group's members, its
    // memberUsers and at last the message's sender. In the metadata a match marked as deleted ends
    // the search, while a match with a blank name lets it go on to the next source.
    QString party(const std::optional<QString>& id) const
    {
        if (!nonEmpty(id))
            return someone();
        const QJsonValue actor = metaValue(message_, "actor");
        // The id is known to be non-empty here, so an actor without an id compares as none and
        // cannot match.
        if (actor.isObject() && textIn(actor.toObject(), "id") == id) {
            const QJsonObject map = actor.toObject();
            if (isSet(map.value(QLatin1String("deletedAt"))))
                return deleted();
            const QString name = textIn(map, "displayName").value_or(QString()).trimmed();
            if (!name.isEmpty())
                return name;
        }
        for (const QJsonValue& entry : metaValue(message_, "targets").toArray()) {
            if (!entry.isObject() || textIn(entry.toObject(), "id") != id)
                continue;
            const QJsonObject map = entry.toObject();
            if (isSet(map.value(QLatin1String("deletedAt"))))
                return deleted();
            const QString name = textIn(map, "displayName").value_or(QString()).trimmed();
            if (!name.isEmpty())
                return name;
        }
        if (group_) {
            for (const GroupMember& member : group_->fields().members) {
                if (member.user->id != *id)
                    continue;
                const QString name = userDisplayName(member.user, languageOf(texts_));
                if (!name.isEmpty())
                    return name;
                // The first entry with this id settles this list; if it has no name, memberUsers
                // is tried next.
                break;
            }
            for (const UserSummary& user : group_->fields().memberUsers) {
                if (user->id != *id)
                    continue;
                const QString name = userDisplayName(user, languageOf(texts_));
                if (!name.isEmpty())
                    return name;
                break;
            }
        }
        const QString senderName =
            (message_->senderDeleted ? deleted() : message_->senderName.value_or(QString())).trimmed();
        // The sender's name is used only if the message has no senderId or it is the wanted id.
        // For id "5" in a message from "9" the answer is "Someone", not the name of "9".
        if (!senderName.isEmpty() && (message_->senderId.isEmpty() || message_->senderId == *id))
            return senderName;
        return someone();
    }

    // "You" needs a known own id, so without a group this gives the same name as party().
    QString target(const std::optional<QString>& id) const
    {
        if (isMe(id))
            return texts_.pick("你", "you");
        return party(id);
    }

    QStringList targetNames() const
    {
        // One entry per id, in the order of "targetIds". Unknown people become "Someone" and
        // duplicates stay, so the size of the list is the number that joined() counts with.
        QStringList names;
        const QJsonValue ids = metaValue(message_, "targetIds");
        for (const QJsonValue& id : ids.toArray())
            names.append(target(jsonTextForm(id)));
        return names;
    }

    bool targetsHoldMe() const
    {
        // Needed before the loop: two empty optionals compare equal, so an id without a text form
        // would otherwise match an unset myId_.
        if (!myId_)
            return false;
        for (const QJsonValue& id : metaValue(message_, "targetIds").toArray()) {
            if (jsonTextForm(id) == myId_)
                return true;
        }
        return false;
    }

    QString joined(const QStringList& names) const
    {
        if (names.isEmpty())
            return someone();
        if (names.size() == 1)
            return names[0];
        if (names.size() == 2)
            return names[0] + texts_.pick(" 和 ", " and ") + names[1];
        if (names.size() == 3)
            return names[0] + texts_.pick("、", ", ") + names[1] + texts_.pick(" 和 ", " and ") + names[2];
        // Four or more names show the first two and count the rest: A, B, C, D reads "A, B and 2
        // others". Three names are written out above, so the count is at least 2 and the English
        // plural fits.
        const QString others = QString::number(names.size() - 2);
        return names[0] + texts_.pick("、", ", ") + names[1] +
               texts_.pick(QStringLiteral(" 和 另外 ") + others + QStringLiteral(" 人"),
                           QStringLiteral(" and ") + others + QStringLiteral(" others"));
    }

private:
    const ChatMessage& message_;
    const AppLocalizations& texts_;
    const GroupConversation* group_;
    std::optional<QString> myId_;
};

QString truncatedToCodePoints(const QString& text, int limit)
{
    // Counting code points instead of UTF-16 units keeps the cut from splitting a surrogate pair.
    // With a limit of 60, a text of 60 stays as it is, and one of 61 becomes 60 plus the ellipsis.
    // A character made of several code points can still be cut apart.
    const QList<uint> codePoints = text.toUcs4();
    if (codePoints.size() <= limit)
        return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(codePoints.constData()), limit) + QChar(0x2026);
}

std::optional<QString> pinText(const ChatMessage& message, const AppLocalizations& texts, const EventNames& names)
{
    const QJsonValue pinnedValue = metaValue(message, "pinned");
    // Either a true boolean or the action "pinned" is enough. Anything else, including metadata
    // with neither, reads as an unpin.
    const bool pinned =
        (pinnedValue.isBool() && pinnedValue.toBool()) || metaText(message, "action") == QStringLiteral("pinned");
    const QString actor = names.pinActor();
    const QString snippet = pinEventSnippet(message, texts);
    // Without a snippet the sentence must end without the colon, hence separate wordings.
    if (snippet.isEmpty())
        return actor + (pinned ? texts.pick(" 置顶了一条消息", " pinned a message")
                               : texts.pick(" 取消置顶了一条消息", " unpinned a message"));
    return actor +
           (pinned ? texts.pick(" 置顶了一条消息：", " pinned a message: ")
                   : texts.pick(" 取消置顶了一条消息：", " unpinned a message: ")) +
           snippet;
}

QString redPacketText(const ChatMessage& message, const AppLocalizations& texts, const EventNames& names)
{
    const QString sender = names.redPacketParty("sender");
    // Compares with the message's sender, who is the claimer. Without a group myId() is unset, so
    // the reader's own claim is told in the third person.
    if (names.myId() && *names.myId() == message->senderId)
        return texts.pick(QStringLiteral("你领取了") + sender + QStringLiteral("的红包"),
                          QStringLiteral("You claimed ") + sender + QStringLiteral("'s red packet"));
    const QString claimer = names.redPacketParty("claimer");
    return texts.pick(claimer + QStringLiteral("领取了") + sender + QStringLiteral("的红包"),
                      claimer + QStringLiteral(" claimed ") + sender + QStringLiteral("'s red packet"));
}

QString meetingText(const ChatMessage& message, const AppLocalizations& texts, const EventNames& names)
{
    const QJsonValue startedBy = metaValue(message, "startedBy");
    // A missing starter, a missing name and a name of blanks all become empty here and end as
    // "Someone".
    QString starter = textIn(startedBy.toObject(), "displayName").value_or(QString()).trimmed();
    if (starter.isEmpty())
        starter = names.someone();
    return starter + texts.pick("发起了语音会议", " started a voice meeting");
}

// The hour and minute as the text gives them; with a "Z" or an offset, in UTC.
QString checkInTime(const std::optional<QString>& text)
{
    if (!text)
        return QString();
    QString iso = text->trimmed();
    // Index 10 is the place right after "yyyy-MM-dd"; a space there becomes the "T" of the ISO
    // form. The size test keeps the index within the text.
    if (iso.size() > 10 && iso[10] == QLatin1Char(' '))
        iso[10] = QLatin1Char('T');
    const QDateTime parsed = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return QString();
    // A text without a zone parses as local time and keeps its clock reading. One ending in
    // "T09:30:00+08:00" is converted and shows "01:30".
    const QTime time = parsed.timeSpec() == Qt::LocalTime ? parsed.time() : parsed.toUTC().time();
    return time.toString(QStringLiteral("HH:mm"));
}

QString checkInText(const ChatMessage& message, const AppLocalizations& texts, const EventNames& names)
{
    const QString actor = names.party(metaText(message, "actorId"));
    const QString time = checkInTime(metaText(message, "checkedInAt"));
    // A streak that is missing or cannot be read as an integer counts as 0.
    const qint64 days = readIntFlexible(metaValue(message, "streak")).value_or(0);
    const QString count = QString::number(days);
    const QString streak =
        texts.pick(QStringLiteral("连续 ") + count + QStringLiteral(" 天"),
                   days == 1 ? QStringLiteral("1-day streak") : count + QStringLiteral("-day streak"));
    return texts.pick(actor + QStringLiteral(" 于 ") + time + QStringLiteral(" 签到 · ") + streak,
                      actor + QStringLiteral(" checked in at ") + time + QStringLiteral(" · ") + streak);
}

QString groupText(const ChatMessage& message, const AppLocalizations& texts, const EventNames& names)
{
    const std::optional<QString> actorId = metaText(message, "actorId");
    const QString action = metaText(message, "action").value_or(QString());
    const QString actor = names.party(actorId);
    const QStringList targets = names.targetNames();
    // For the actions that concern one person. It comes from targetNames(), so it can be "you"; an
    // empty list gives "Someone".
    const QString first = targets.isEmpty() ? names.someone() : targets.first();
    const auto say = [&](const QString& zh, const QString& en) { return texts.pick(zh, en); };

    if (action == QLatin1String("joined_by_link"))
        return say(actor + QStringLiteral(" 通过邀请链接加入了群聊"),
                   actor + QStringLiteral(" joined the group via an invite link"));
    if (action == QLatin1String("created")) {
        if (names.isMe(actorId))
            return say(QStringLiteral("你创建了群组"), QStringLiteral("You created the group"));
        return say(actor + QStringLiteral(" 创建了群组"), actor + QStringLiteral(" created the group"));
    }
    if (action == QLatin1String("members_added")) {
        // The name from party() is never "you", so sentences that address the acting user test
        // isMe() themselves, as here and for "created".
        const QString who = names.isMe(actorId) ? say(QStringLiteral("你"), QStringLiteral("You")) : actor;
        const QString list = names.joined(targets);
        return say(who + QStringLiteral(" 将 ") + list + QStringLiteral(" 加入了群组"),
                   who + QStringLiteral(" added ") + list + QStringLiteral(" to the group"));
    }
    if (action == QLatin1String("join_approved")) {
        // The approved person gets a sentence of their own; other readers see who approved whom.
        // Without a known own id the second form is used.
        if (names.targetsHoldMe())
            return say(QStringLiteral("群主已同意你的入群申请，你已加入群聊"),
                       QStringLiteral("Your join request was approved. You joined the group"));
        return say(actor + QStringLiteral("同意了") + first + QStringLiteral("的入群申请"),
                   actor + QStringLiteral(" approved ") + first + QStringLiteral("'s request to join the group"));
    }
    if (action == QLatin1String("member_removed"))
        return say(actor + QStringLiteral(" 移除了 ") + first, actor + QStringLiteral(" removed ") + first);
    if (action == QLatin1String("member_left"))
        return say(actor + QStringLiteral(" 退出了群组"), actor + QStringLiteral(" left the group"));
    if (action == QLatin1String("role_changed")) {
        // The role is compared without regard to case, so "admin" and "ADMIN" are the same. A
        // missing role or another one reads as the loss of admin rights.
        if (metaText(message, "role").value_or(QString()).toUpper() == QLatin1String("ADMIN"))
            return say(actor + QStringLiteral(" 将 ") + first + QStringLiteral(" 设为管理员"),
                       actor + QStringLiteral(" made ") + first + QStringLiteral(" an admin"));
        return say(actor + QStringLiteral(" 取消了 ") + first + QStringLiteral(" 的管理员"),
                   actor + QStringLiteral(" removed ") + first + QStringLiteral(" as admin"));
    }
    if (action == QLatin1String("owner_transferred"))
        return say(actor + QStringLiteral(" 将群主转让给 ") + first,
                   actor + QStringLiteral(" transferred ownership to ") + first);
    if (action == QLatin1String("info_updated")) {
        const QString name = metaText(message, "name").value_or(QString());
        // Only a new name is worth a sentence of its own. Without one, control falls through to
        // the general "updated the group info" at the end.
        if (!name.isEmpty())
            return say(actor + QStringLiteral(" 将群名改为 ") + name,
                       actor + QStringLiteral(" renamed the group to ") + name);
    }
    if (action == QLatin1String("settings_updated"))
        return say(actor + QStringLiteral(" 更新了群设置"), actor + QStringLiteral(" updated the group settings"));
    // Also the answer for an unknown or missing action, so a "group" event yields a sentence in
    // every case.
    return say(actor + QStringLiteral(" 更新了群信息"), actor + QStringLiteral(" updated the group info"));
}

}  // namespace

bool isPlainSystemMessage(const ChatMessage& message)
{
    if (message->type != QLatin1String("SYSTEM") || !message->metadata())
        return false;
    const std::optional<QString> kind = metaText(message, "kind");
    // An empty optional differs from both strings, so a message without a kind passes.
    return kind != QStringLiteral("checkin") && kind != QStringLiteral("call");
}

QString pinEventSnippet(const ChatMessage& message, const AppLocalizations& texts)
{
    QString snippet = metaText(message, "snippet").value_or(QString()).trimmed();
    if (snippet.isEmpty()) {
        const QString type = metaText(message, "snippetType").value_or(QString());
        // An unknown snippetType leaves the snippet empty, and pinText then uses its wording
        // without a colon.
        if (type == QLatin1String("IMAGE"))
            snippet = texts.pick("图片", "Photo");
        else if (type == QLatin1String("FILE"))
            snippet = texts.pick("文件", "File");
        else if (type == QLatin1String("STICKER"))
            snippet = texts.pick("贴纸", "Sticker");
        else if (type == QLatin1String("GIF"))
            snippet = QStringLiteral("GIF");
    }
    // Blanks are folded before the cut, so runs of spaces or line breaks do not use up the 60 code
    // points.
    return truncatedToCodePoints(snippet.simplified(), 60);
}

std::optional<QString> pointsTransferEventText(const ChatMessage& message, const AppLocalizations& texts,
                                               const std::optional<QString>& currentUserId)
{
    const QString action = metaText(message, "action").value_or(QString());
    const bool accepted = action == QLatin1String("accepted");
    const bool declined = action == QLatin1String("declined");
    const bool refunded = action == QLatin1String("refunded");
    // From here on exactly one of the three flags is true, which lets the last block stand for
    // "refunded" without a test.
    if (!accepted && !declined && !refunded)
        return std::nullopt;

    bool isSender = false;
    bool isRecipient = false;
    if (currentUserId && !currentUserId->isEmpty()) {
        // The own id is non-empty, so a party without an id cannot match. Both flags may stay
        // false for a reader who is neither party.
        isSender = textIn(metaValue(message, "sender").toObject(), "id") == currentUserId;
        // Excluding the sender keeps the roles apart when both parties carry the same id.
        isRecipient = !isSender && textIn(metaValue(message, "recipient").toObject(), "id") == currentUserId;
    } else {
        // Without an own id the role follows from who sent the event: the recipient for an
        // accepted or declined gift, the sender for a refund. An accepted event with isMine true
        // thus makes the reader the recipient. One of the two flags is then set, so the neutral
        // sentences below need a known id.
        isSender = refunded ? message->isMine : !message->isMine;
        isRecipient = !isSender;
    }

    // No group is needed, since transferParty() reads only the metadata and the message's sender
    // fields.
    const EventNames names(message, texts, nullptr);
    const QString sender = names.transferParty("sender");
    const QString recipient = names.transferParty("recipient");
    const QJsonValue amountValue = metaValue(message, "amount");
    QString amount;
    // Only a JSON number is formatted; a string such as "50" leaves the amount empty. The amount
    // appears only in the refund sentence for the sender.
    if (amountValue.isDouble())
        amount = formatPointsAmount(readIntFlexible(amountValue).value_or(0)) + QLatin1Char(' ') +
                 texts.pick("积分", "points");

    if (accepted) {
        if (isSender)
            return texts.pick(recipient + QStringLiteral(" 已领取积分"),
                              recipient + QStringLiteral(" claimed your points"));
        if (isRecipient)
            return texts.pick(QStringLiteral("你已领取 ") + sender + QStringLiteral(" 转赠的积分"),
                              QStringLiteral("You claimed points gifted by ") + sender);
        // For a reader who is neither party: the same facts without "your" or "you".
        return texts.pick(recipient + QStringLiteral(" 已领取积分"), recipient + QStringLiteral(" claimed the points"));
    }
    if (declined) {
        if (isSender)
            return texts.pick(recipient + QStringLiteral(" 已退回你转赠的积分"),
                              recipient + QStringLiteral(" returned your points"));
        if (isRecipient)
            return texts.pick(QStringLiteral("你已退回 ") + sender + QStringLiteral(" 转赠的积分"),
                              QStringLiteral("You returned the points gifted by ") + sender);
        return texts.pick(recipient + QStringLiteral(" 已退回积分"),
                          recipient + QStringLiteral(" returned the points"));
    }
    // Only refunds get this far. The sender learns that the points came back, the recipient that
    // the gift expired.
    if (isSender)
        return texts.pick(QStringLiteral("超时未领取 · ") + amount + QStringLiteral("已退回给你"),
                          QStringLiteral("Not claimed in time · ") + amount + QStringLiteral(" returned to you"));
    if (isRecipient)
        return texts.pick(sender + QStringLiteral(" 转赠的积分已过期"),
                          QStringLiteral("The points gifted by ") + sender + QStringLiteral(" expired"));
    return texts.pick(QStringLiteral("积分转赠已过期"), QStringLiteral("The points gift expired"));
}

std::optional<QString> systemEventText(const ChatMessage& message, const AppLocalizations& texts,
                                       const GroupConversation* group)
{
    if (!message->metadata())
        return std::nullopt;
    const EventNames names(message, texts, group);
    const QString kind = metaText(message, "kind").value_or(QString());
    if (kind == QLatin1String("pin"))
        return pinText(message, texts, names);
    if (kind == QLatin1String("redPacket"))
        return redPacketText(message, texts, names);
    if (kind == QLatin1String("transfer"))
        return pointsTransferEventText(message, texts, names.myId());
    // myId() is none without a group or without an own id in it; the roles are then judged by
    // isMine.
    if (kind == QLatin1String("meeting"))
        return meetingText(message, texts, names);
    if (kind == QLatin1String("checkin"))
        return checkInText(message, texts, names);
    if (kind == QLatin1String("group"))
        return groupText(message, texts, names);
    return std::nullopt;
}

SystemEventTextFn systemEventTextFn()
{
    // The texts object is local to the call, while the sentence is returned by value and does not
    // depend on it. With no group passed, names come from the metadata and the message's sender
    // alone.
    return [](const ChatMessage& message, TextLanguage language) {
        const AppLocalizations texts =
            language == TextLanguage::Chinese ? AppLocalizations::chinese() : AppLocalizations::english();
        return systemEventText(message, texts);
    };
}

}  // namespace quillo
