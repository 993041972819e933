// What the group chat page reads of its state: the header's counts, the
// shown list, the signed-in user, the names it gives senders and typists,
// and the layout keys of its rows.
#include "lib/app/app_localizations.h"
#include "lib/app/window_metrics_source.h"
#include "lib/chat/group_chat_view_model.h"
#include "lib/chat/group_member_for_message.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/screens/chats/chat/chat_search.h"
#include "lib/screens/chats/chat/group_chat_mentions.h"
#include "lib/screens/chats/chat/group_chat_message_list.h"
#include "lib/screens/chats/chat/group_chat_screen.h"
#include "lib/screens/chats/chat/mention_member_list.h"
#include "lib/screens/chats/chat/mention_picker_view.h"

#include <QSet>

namespace quillo {

// A count reported by the detail model wins over the group record, even when it is 0 or differs
// from the list. With a reported 120 and 30 entries in memberUsers the result is 120; with no
// report it is 30. The fallback reads group() without a check, so the detail must hold a group by
// then.
int groupMemberCount(const GroupDetailViewModel& detail)
{
    if (const std::optional<int> count = detail.memberCount())
        return *count;
    return static_cast<int>(detail.group()->memberUsers.size());
}

// The stored onlineCount is taken as it stands, 0 included. Counting the online flags is the
// fallback, and it sees just the users held in memberUsers, so a partly filled list gives a
// smaller number.
int groupOnlineCount(const GroupConversation& group)
{
    if (group->onlineCount)
        return static_cast<int>(*group->onlineCount);
    int online = 0;
    for (const UserSummary& user : group->memberUsers) {
        if (user->online)
            ++online;
    }
    return online;
}

// ---------------------------------------------------------------- the page's values

int GroupChatScreen::bottomInset() const
{
    return pageServices_.metrics ? static_cast<int>(pageServices_.metrics->bottomInset()) : 0;
}

QList<ChatMessage> GroupChatScreen::visibleMessages() const
{
    if (!viewModel_)
        return {};
    return messageList_->visibleMessages(*viewModel_, searching());
}

// The view model's id comes first, but an empty one counts as missing and falls through to the id
// stored in the group. When neither has one the result is an empty string, which callers must
// treat as "unknown".
QString GroupChatScreen::signedInUserId() const
{
    if (viewModel_) {
        const std::optional<QString>& mine = viewModel_->myUserId();
        if (mine && !mine->isEmpty())
            return *mine;
    }
    return group()->myUserId.value_or(QString());
}

bool GroupChatScreen::isMyUserId(const QString& userId) const
{
    // Both ids must be non-empty before they are compared; otherwise an unknown sender and an
    // unknown signed-in user would match as two empty strings and the sender would be shown as
    // "You".
    if (userId.isEmpty())
        return false;
    const QString me = signedInUserId();
    return !me.isEmpty() && userId == me;
}

QString GroupChatScreen::senderDisplayName(const QString& userId) const
{
    if (isMyUserId(userId))
        return appTextsOf(this).pick("你", "You");
    // The member lookup takes a message, so a throwaway one is built with just the sender and a
    // type. It is not added to the chat. Without a matching member the name stays empty, and the
    // caller chooses what to show.
    ChatMessage::Fields placeholder;
    placeholder.senderId = userId;
    placeholder.type = QStringLiteral("TEXT");
    const std::optional<GroupMember> member = groupMemberForMessage(group(), ChatMessage(std::move(placeholder)));
    if (!member)
        return {};
    return userDisplayName(member->user);
}

// Merges three sources, and the first entry for an id wins. If members holds a and b, memberUsers
// holds b and c, and the mention list has loaded c and d, the result is a, b, c, d, with b taken
// from members and c from memberUsers. Users with an empty id are dropped, and the order of the
// sources is kept.
QList<UserSummary> GroupChatScreen::knownMembers() const
{
    QList<UserSummary> known;
    QSet<QString> seen;
    const auto add = [&](const UserSummary& user) {
        if (user->id.isEmpty() || seen.contains(user->id))
            return;
        seen.insert(user->id);
        known.append(user);
    };
    const GroupConversation record = group();
    for (const GroupMember& member : record->members)
        add(member.user);
    for (const UserSummary& user : record->memberUsers)
        add(user);
    if (mentions_ && mentions_->memberList()) {
        for (const UserSummary& user : mentions_->memberList()->loadedMembers())
            add(user);
    }
    return known;
}

// No value means nobody is typing; a typist without a known name still gives "Someone". The
// group's members are asked first, then memberUsers, then the loaded messages, and in the first
// two the first matching id settles the name.
std::optional<QString> GroupChatScreen::typingName() const
{
    if (!viewModel_ || !viewModel_->typingUserId())
        return std::nullopt;
    const QString typist = *viewModel_->typingUserId();
    const GroupConversation record = group();
    for (const GroupMember& member : record->members) {
        if (member.user->id == typist)
            return userDisplayName(member.user);
    }
    for (const UserSummary& user : record->memberUsers) {
        if (user->id == typist)
            return userDisplayName(user);
    }
    const QList<ChatMessage>& messages = viewModel_->messages();
    // Walks back from the end of the list to the typist's last usable message. A message marked
    // senderDeleted ends the search at once, even if an earlier one carries a name, while a blank
    // or whitespace name is passed over in favour of an earlier message.
    for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
        const ChatMessage& message = *it;
        if (message->senderId != typist)
            continue;
        if (message->senderDeleted)
            return deletedAccountLabel();
        const QString name = message->senderName.value_or(QString()).trimmed();
        if (!name.isEmpty())
            return name;
    }
    return appTextsOf(this).pick("某人", "Someone");
}

// Follows the same order of sources as typingName, but a match without a picture does not end the
// search. A typist whose entry in members has an empty avatarUrl can still get the one from
// memberUsers or from a message. No value means either that nobody types or that no picture was
// found.
std::optional<QString> GroupChatScreen::typingAvatarUrl() const
{
    if (!viewModel_ || !viewModel_->typingUserId())
        return std::nullopt;
    const QString typist = *viewModel_->typingUserId();
    const GroupConversation record = group();
    for (const GroupMember& member : record->members) {
        if (member.user->id == typist && !member.user->avatarUrl.isEmpty())
            return member.user->avatarUrl;
    }
    for (const UserSummary& user : record->memberUsers) {
        if (user->id == typist && !user->avatarUrl.isEmpty())
            return user->avatarUrl;
    }
    const QList<ChatMessage>& messages = viewModel_->messages();
    for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
        const ChatMessage& message = *it;
        if (message->senderId == typist && message->senderAvatarUrl && !message->senderAvatarUrl->isEmpty())
            return *message->senderAvatarUrl;
    }
    return std::nullopt;
}

}  // namespace quillo
