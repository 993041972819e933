/*
 * Checks what a conversation row says, without painting anything: plain functions turn a
 * conversation, a language and the current time into a preview line, a call line, a time label or
 * a list of menu entries, and the tests compare the resulting text and flags. The small builders
 * below make messages, users, conversations and calls with fixed ids that the tests match against
 * each other, such as the peer "peer" and the sender "u2". Most groups of cases run in English and
 * Chinese, because word order, punctuation and plural forms differ.
 */
#include "lib/app/app_localizations.h"
#include "lib/screens/chats/chat_list/conversation_menu.h"
#include "lib/screens/chats/chat_list/conversation_tile.h"
#include "lib/screens/chats/chat_list/view_models/conversation_row_model.h"

#include <QJsonObject>
#include <gtest/gtest.h>

namespace quillo {
namespace {

// The tests only read these two, so they can share them.
const AppLocalizations kEn = AppLocalizations::english();
const AppLocalizations kZh = AppLocalizations::chinese();

// The default sender id "u2" is the id of the member in the group sender test, so a message
// without a sender name can be traced to that member. The fixed time, 09:05 on 31 December 2026,
// is what the row's time label is checked against.
ChatMessage message(const QString& type, const QString& content, bool mine = false,
                    std::optional<QString> sender = std::nullopt, bool senderDeleted = false,
                    std::optional<QJsonObject> metadata = std::nullopt, const QString& senderId = QStringLiteral("u2"))
{
    ChatMessage::Fields f;
    f.id = QStringLiteral("m1");
    f.type = type;
    f.content = content;
    f.isMine = mine;
    f.senderName = sender;
    f.senderDeleted = senderDeleted;
    f.senderId = senderId;
    f.setMetadata(std::move(metadata));
    f.createdAt = QDateTime(QDate(2026, 12, 31), QTime(9, 5));
    // A file carries a name here so that a test can tell the name from the word for its kind.
    if (type == QLatin1String("FILE"))
        f.setFileName(QStringLiteral("notes.zip"));
    return ChatMessage(f);
}

UserSummary user(const QString& id, const QString& name, bool deleted = false)
{
    UserSummary::Fields f;
    f.id = id;
    f.displayName = name;
    f.deleted = deleted;
    return UserSummary(f);
}

// The peer's id is "peer". A call started by that id comes from the other side, and one started by
// another id, such as "me", doesn't.
DirectConversation direct(std::optional<ActiveCallSummary> call = std::nullopt, qint64 unread = 0)
{
    DirectConversation::Fields f;
    f.id = QStringLiteral("d1");
    f.peer = user(QStringLiteral("peer"), QStringLiteral("Peer"));
    f.activeCall = std::move(call);
    f.unreadCount = unread;
    return DirectConversation(f);
}

// An absent participant count is kept apart from a count of 0, since calls can arrive without one.
ActiveCallSummary call(const QString& status, std::optional<qint64> participants, const QString& initiator,
                       const QString& type = QStringLiteral("AUDIO"))
{
    ActiveCallSummary c;
    c.id = QStringLiteral("call-1");
    c.status = status;
    c.participantCount = participants;
    c.initiatorId = initiator;
    c.type = type;
    return c;
}

// Each input is turned into text in both languages. The expected strings show the order of
// precedence: typing first, then the mention mark, then the sender's prefix, then the content.
TEST(ConversationPreviewLineTest, RulesInBothLanguages)
{
    const QJsonObject transferSystem{{"kind", "transfer"}};
    struct Case {
        const char* name;
        ConversationPreviewInput input;
        QString english;
        QString chinese;
    };
    ConversationPreviewInput typing;
    typing.isTyping = true;
    // A message is present on purpose, so that typing has something to win over.
    typing.message = message("TEXT", "hello");
    ConversationPreviewInput empty;
    ConversationPreviewInput transfer;
    transfer.message = message("TRANSFER", "100");
    ConversationPreviewInput transferMentioned = transfer;
    // The mark ends with a space because text normally follows it, and here nothing does. That is
    // why the expected string has a trailing space.
    transferMentioned.mentionedMe = true;
    // This transfer arrives as a system message and is known only by its metadata. Its content
    // "gift" must not reach the line.
    transferMentioned.message = message("SYSTEM", "gift", false, std::nullopt, false, transferSystem);
    ConversationPreviewInput mineMentioned;
    mineMentioned.message = message("TEXT", "see you", true);
    mineMentioned.mentionedMe = true;
    // The "You:" prefix doesn't depend on this switch; it comes from the message being mine.
    mineMentioned.showSenderName = false;
    ConversationPreviewInput sender;
    // The line break becomes a space, because the row has one line for the preview.
    sender.message = message("TEXT", "line one\nline two", false, QStringLiteral("Ann"));
    sender.showSenderName = true;
    sender.senderName = QStringLiteral("Ann");
    ConversationPreviewInput file;
    // The builder names the file notes.zip, yet the preview is expected to say only "File".
    file.message = message("FILE", "", false);
    ConversationPreviewInput photo;
    photo.message = message("IMAGE", "", true);
    const Case cases[] = {
        {"typing wins over the message", typing, "is typing...", "正在输入..."},
        {"no message", empty, "Say hi 👋", "打个招呼 👋"},
        {"a transfer leaves the line empty", transfer, "", ""},
        {"a mentioned transfer shows only the mark", transferMentioned, "Someone @me ", "有人@我 "},
        {"my own message with the mark", mineMentioned, "Someone @me You: see you", "有人@我 你：see you"},
        {"a group sender on one line", sender, "Ann: line one line two", "Ann: line one line two"},
        {"a file by its kind", file, "File", "文件"},
        {"my photo by its label", photo, "You: [Photo]", "你：[图片]"},
    };
    for (const Case& c : cases) {
        // The language is given twice: once to build the line and once to flatten it to text,
        // where the typing words, the mark and the prefix are joined. Both must be the same for a
        // consistent result.
        EXPECT_EQ(conversationPreviewLineOf(c.input, kEn).plainText(kEn), c.english) << c.name;
        EXPECT_EQ(conversationPreviewLineOf(c.input, kZh).plainText(kZh), c.chinese) << c.name;
    }
    // Typing is also a flag of its own, so it can be told apart without comparing text.
    EXPECT_TRUE(conversationPreviewLineOf(typing, kEn).typing);
    EXPECT_FALSE(conversationPreviewLineOf(sender, kEn).icon.has_value());
}

TEST(ConversationPreviewLineTest, KindsGoThroughTheSharedPreview)
{
    const ChatMessage redPacket = message("RED_PACKET", "");
    // The input is filled by position. Adding or reordering its fields changes what these values
    // set, here and in the two calls below.
    const ConversationPreviewLine packet = conversationPreviewLineOf({redPacket, false, false, false, {}, false}, kEn);
    EXPECT_EQ(packet.text, QStringLiteral("Red packet"));
    // Stops the test before the empty optional would be read.
    ASSERT_TRUE(packet.icon.has_value());
    EXPECT_EQ(*packet.icon, PreviewIcon::Gift);
    const ChatMessage callRecord =
        message("CALL", "", false, std::nullopt, false, QJsonObject{{"callType", "VIDEO"}, {"status", "ENDED"}});
    const ConversationPreviewLine callLine =
        conversationPreviewLineOf({callRecord, false, false, false, {}, false}, kZh);
    // The expected values come from the shared preview functions, so the wording can change there
    // without a change here. The test only demands that the row doesn't go its own way.
    EXPECT_EQ(callLine.text, previewLineOf(callRecord, TextLanguage::Chinese).text);
    EXPECT_EQ(callLine.icon, previewIconOf(callRecord));
    // The actor's id matches the message's sender, and the input holds no group, so the name in
    // the sentence has to come from the message.
    const ChatMessage event = message("SYSTEM", "", false, QStringLiteral("Ann"), false,
                                      QJsonObject{{"kind", "group"}, {"action", "member_left"}, {"actorId", "u2"}});
    EXPECT_EQ(conversationPreviewLineOf({event, false, false, false, {}, false}, kZh).text,
              QStringLiteral("Ann 退出了群组"))
        << "the row reads the system event's sentence";
}

TEST(ConversationPreviewLineTest, GroupSenderNames)
{
    GroupConversation::Fields f;
    f.id = QStringLiteral("g1");
    GroupMember member;
    member.user = user(QStringLiteral("u2"), QStringLiteral("Member Two"));
    f.members = {member};
    const GroupConversation group(f);
    // The sources are tried in order. A deleted sender gets the fixed label even though u2 is a
    // member with a name; then comes the name on the message, then the member with the sender's
    // id.
    EXPECT_EQ(groupSenderName(group, message("TEXT", "x", false, std::nullopt, true), kEn),
              QStringLiteral("Deleted account"));
    EXPECT_EQ(groupSenderName(group, message("TEXT", "x", false, std::nullopt, true), kZh),
              QStringLiteral("已注销用户"));
    EXPECT_EQ(groupSenderName(group, message("TEXT", "x", false, QStringLiteral("Named")), kEn),
              QStringLiteral("Named"));
    EXPECT_EQ(groupSenderName(group, message("TEXT", "x"), kEn), QStringLiteral("Member Two"))
        << "no name on the message: the member's";
    // u9 isn't a member and the message has no name, so the result is empty and no name is made
    // up.
    EXPECT_EQ(groupSenderName(group, message("TEXT", "x", false, std::nullopt, false, std::nullopt, "u9"), kEn),
              QString());

    // A deleted sender's prefix on the row.
    GroupConversation::Fields withMessage = f;
    withMessage.lastMessages = {message("TEXT", "bye", false, std::nullopt, true)};
    ConversationRow row;
    row.group = GroupConversation(withMessage);
    row.groupRow = true;
    // The current time is noon of the day the message was sent, so the time label is the hour and
    // not a date.
    const ConversationTileContent content =
        conversationTileContentOf(row, false, std::nullopt, kEn, QDateTime(QDate(2026, 12, 31), QTime(12, 0)));
    EXPECT_EQ(content.preview.plainText(kEn), QStringLiteral("Deleted account: bye"));
    EXPECT_EQ(content.time, QStringLiteral("09:05"));
}

// An ongoing call still counts as ringing while at most one participant is known: a count of 1 or
// none at all rings, 2 means it was answered. The status is compared without regard to case, and
// an empty initiator is treated as not mine.
TEST(ConversationTileTest, RingingCalls)
{
    struct Case {
        const char* name;
        std::optional<ActiveCallSummary> call;
        bool ringing;
    };
    const Case cases[] = {
        {"no call", std::nullopt, false},
        {"ringing from the peer", call("RINGING", std::nullopt, "peer"), true},
        {"ringing, nobody named", call("ringing", std::nullopt, ""), true},
        {"ongoing alone", call("ONGOING", 1, "peer"), true},
        {"ongoing without a count", call("ONGOING", std::nullopt, "peer"), true},
        {"ongoing with two", call("ONGOING", 2, "peer"), false},
        {"my own call", call("RINGING", std::nullopt, "me"), false},
        {"ended", call("ENDED", 1, "peer"), false},
    };
    for (const Case& c : cases) {
        // The function and the tile's content must agree, because the accept button follows from
        // the content.
        EXPECT_EQ(hasRingingCall(direct(c.call)), c.ringing) << c.name;
        ConversationRow row;
        row.direct = direct(c.call);
        const ConversationTileContent content =
            conversationTileContentOf(row, false, std::nullopt, kEn, QDateTime::currentDateTime());
        EXPECT_EQ(content.acceptCall, c.ringing) << c.name;
        // inCall is wider than ringing: for a direct row it follows from the call being there, so
        // the ended call and my own call set it as well.
        EXPECT_EQ(content.inCall, c.call.has_value()) << c.name;
    }
}

TEST(ConversationTileTest, CallLinesBadgesAndLocks)
{
    // Without a count, or with 0, the label falls back to the kind of call. From 1 on it counts,
    // with a singular form in English and a single form in Chinese.
    EXPECT_EQ(callParticipantsLabel(call("ONGOING", std::nullopt, "peer"), kEn), QStringLiteral("Group voice call"));
    EXPECT_EQ(callParticipantsLabel(call("ONGOING", 0, "peer", "VIDEO"), kZh), QStringLiteral("群组视频通话"));
    EXPECT_EQ(callParticipantsLabel(call("ONGOING", 1, "peer"), kEn), QStringLiteral("1 participant"));
    EXPECT_EQ(callParticipantsLabel(call("ONGOING", 3, "peer"), kEn), QStringLiteral("3 participants"));
    EXPECT_EQ(callParticipantsLabel(call("ONGOING", 3, "peer"), kZh), QStringLiteral("3 位参与者"));

    // A locked group with a call keeps its preview line and its lock mark.
    GroupConversation::Fields g;
    g.id = QStringLiteral("g1");
    g.name = QStringLiteral("Team");
    // Only whether a lock time is set matters to this test, so the current time will do.
    g.lockedAt = QDateTime::currentDateTime();
    g.activeCall = call("ONGOING", 3, "x");
    g.lastMessages = {message("TEXT", "hello", false, QStringLiteral("Ann"))};
    ConversationRow locked;
    locked.group = GroupConversation(g);
    locked.groupRow = true;
    const ConversationTileContent lockedContent =
        conversationTileContentOf(locked, false, std::nullopt, kEn, QDateTime::currentDateTime());
    // The lock wins over the call: the group has an ongoing call with 3 participants, yet the row
    // doesn't show it and keeps its message.
    EXPECT_FALSE(lockedContent.inCall);
    EXPECT_TRUE(lockedContent.locked);
    EXPECT_EQ(lockedContent.preview.plainText(kEn), QStringLiteral("Ann: hello"));

    // Unlocked: the call line with its count; an invitation adds its line.
    g.lockedAt.reset();
    // Built from the same fields with only the lock time removed, so the differences from the row
    // above come from the lock and the invitation.
    ConversationRow open;
    open.group = GroupConversation(g);
    open.groupRow = true;
    // The inviter's name is left empty, which makes the invitation line say "someone" in its
    // place.
    const MeetingInvitation invitation{QStringLiteral("g1"), QStringLiteral("m1"), QString()};
    const ConversationTileContent openContent =
        conversationTileContentOf(open, false, invitation, kZh, QDateTime::currentDateTime());
    EXPECT_TRUE(openContent.inCall);
    // The kind and the count are joined by two spaces.
    EXPECT_EQ(openContent.callLine, QStringLiteral("群组语音通话  3 位参与者"));
    EXPECT_EQ(openContent.invitationLine, QStringLiteral("语音会议进行中 · 某人邀请了你"));

    // The badge holds the full count.
    ConversationRow many;
    // 250 is large enough to reveal a cap such as 99+ in the content.
    many.direct = direct(std::nullopt, 250);
    const ConversationTileContent manyContent =
        conversationTileContentOf(many, false, std::nullopt, kEn, QDateTime::currentDateTime());
    EXPECT_TRUE(manyContent.hasUnread);
    EXPECT_EQ(QString::number(manyContent.unreadCount), QStringLiteral("250"));
    EXPECT_EQ(manyContent.preview.plainText(kEn), QStringLiteral("Say hi 👋"));
    EXPECT_EQ(manyContent.time, QString()) << "no message, no time";
}

// The label depends on the calendar day and not on the hours passed. 23:59 is only 8 hours and 31
// minutes before now, but it belongs to the day before and so gets a date.
TEST(ConversationTileTest, TimeLabels)
{
    const QDateTime now(QDate(2026, 12, 31), QTime(8, 30));
    const QDateTime today(QDate(2026, 12, 31), QTime(0, 1));
    const QDateTime yesterday(QDate(2026, 12, 30), QTime(23, 59));
    EXPECT_EQ(conversationTimeLabel(today, QStringLiteral("en"), now), QStringLiteral("00:01"));
    EXPECT_EQ(conversationTimeLabel(yesterday, QStringLiteral("en"), now), QStringLiteral("Dec 30"));
    EXPECT_EQ(conversationTimeLabel(yesterday, QStringLiteral("zh"), now), QStringLiteral("12月30日"));
    // Day and month equal today's, so comparing those alone would give "08:00". The label itself
    // leaves the year out.
    EXPECT_EQ(conversationTimeLabel(QDateTime(QDate(2025, 12, 31), QTime(8, 0)), QStringLiteral("en"), now),
              QStringLiteral("Dec 31"))
        << "the same day of another year is not today";
}

// The entries depend on the conversation's state and on which callbacks are set. Nothing here runs
// a callback; a set one is enough for its entry to appear.
TEST(ConversationMenuTest, EntriesFollowTheRow)
{
    const auto nothing = []() -> QCoro::Task<void> { co_return; };
    const auto yes = []() -> QCoro::Task<bool> { co_return true; };
    ConversationMenuActions directActions;
    // Blocking reports a result and leaving doesn't, hence the two kinds of coroutine.
    directActions.onBlock = yes;
    ConversationMenuActions groupActions;
    groupActions.onLeave = nothing;

    GroupConversation::Fields g;
    g.id = QStringLiteral("g1");
    // Unread messages are what adds the mark-as-read entry; the direct rows in the table have 0
    // and go without it.
    g.unreadCount = 2;
    const GroupConversation unreadGroup(g);
    DirectConversation::Fields flagPinned = direct().fields();
    // Only the flag is set, with no pinnedAt, so the menu must accept either as a pin.
    flagPinned.pinned = true;
    flagPinned.muted = true;

    using Kind = ConversationMenuEntryKind;
    // A case fills either the direct or the group conversation and leaves the other empty.
    struct Case {
        const char* name;
        std::optional<DirectConversation> direct;
        std::optional<GroupConversation> group;
        ConversationMenuActions actions;
        QList<Kind> kinds;
    };
    const Case cases[] = {
        {"direct without unread",
         direct(),
         std::nullopt,
         directActions,
         {Kind::Pin, Kind::Mute, Kind::Block, Kind::Delete}},
        {"direct without a block callback", direct(), std::nullopt, {}, {Kind::Pin, Kind::Mute, Kind::Delete}},
        {"group with unread",
         std::nullopt,
         unreadGroup,
         groupActions,
         {Kind::Pin, Kind::Mute, Kind::MarkRead, Kind::Leave, Kind::Delete}},
    };
    for (const Case& c : cases) {
        // The state is derived first and the entries are then built from it together with the same
        // actions. Passing different actions to the two calls would mix two menus.
        const auto entries =
            conversationMenuEntries(conversationMenuStateOf(c.direct, c.group, c.actions), c.actions, false);
        QList<Kind> kinds;
        for (const auto& entry : entries)
            kinds.append(entry.kind);
        EXPECT_EQ(kinds, c.kinds) << c.name;
        EXPECT_TRUE(entries.last().destructive) << c.name;
        // Together with the check above, this makes the delete entry the only destructive one, so
        // block and leave are not marked as such.
        EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [](const auto& e) { return e.destructive; }), 1);
    }

    // The last argument picks the language: false gives English, true Chinese.
    const auto pinned =
        conversationMenuEntries(conversationMenuStateOf(DirectConversation(flagPinned), std::nullopt, {}), {}, false);
    // The positions are fixed: pin is at 0 and mute at 1 whatever their state, and only the label
    // flips to its opposite.
    EXPECT_EQ(pinned.at(0).label, QStringLiteral("Unpin conversation")) << "a flag-only pin";
    EXPECT_EQ(pinned.at(1).label, QStringLiteral("Unmute notifications"));
    const auto chinese =
        conversationMenuEntries(conversationMenuStateOf(DirectConversation(flagPinned), std::nullopt, {}), {}, true);
    EXPECT_EQ(chinese.at(0).label, QStringLiteral("取消置顶"));
    EXPECT_EQ(chinese.last().label, QStringLiteral("删除会话"));
}

}  // namespace
}  // namespace quillo
