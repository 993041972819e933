// The sentences of system events in both languages, the plain-event test,
// the points formatter and the names a group event row makes bold.
#include "lib/messages/group_system_event.h"
#include "lib/messages/system_event_text.h"
#include "lib/models/message_kinds.h"
#include "lib/wallet/points_amount.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <limits>

namespace quillo {
namespace {

// Both languages are shared by all tests here. expectTexts reads each row through both, so a row
// fails when either translation drifts.
const AppLocalizations kEn = AppLocalizations::english();
const AppLocalizations kZh = AppLocalizations::chinese();

// Turns a JSON literal into the metadata object of a test message. A broken literal is reported
// with its text, but as a non-fatal failure, because GoogleTest's ASSERT macros cannot be used in
// a function that returns a value. The run then goes on with the empty object that QJsonDocument
// gives back.
QJsonObject json(const char* text)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    EXPECT_TRUE(document.isObject()) << text;
    return document.object();
}

// Describes who sent a test message. The defaults are a living sender "Sam" with id s1 who is not
// me, so a row names only what differs. Each setter changes this object and returns it, which
// allows chains such as SenderOptions().deleted().mine() inside a braced list; the result is
// copied into the row before the temporary goes away.
struct SenderOptions {
    QString senderId = QStringLiteral("s1");
    std::optional<QString> senderName = QStringLiteral("Sam");
    bool senderDeleted = false;
    bool isMine = false;
    QString type = QStringLiteral("SYSTEM");
    QString content;

    SenderOptions& id(const char* value)
    {
        senderId = QString::fromUtf8(value);
        return *this;
    }
    SenderOptions& name(const char* value)
    {
        senderName = QString::fromUtf8(value);
        return *this;
    }
    SenderOptions& deleted()
    {
        senderDeleted = true;
        return *this;
    }
    SenderOptions& mine()
    {
        isMine = true;
        return *this;
    }
    SenderOptions& ofType(QString value)
    {
        type = std::move(value);
        return *this;
    }
    SenderOptions& saying(const char* value)
    {
        content = QString::fromUtf8(value);
        return *this;
    }
};

// Builds the message under test. Metadata of nullopt and an empty object are two different inputs:
// the first is a message without metadata, the second has metadata but no kind, and
// isPlainSystemMessage answers them differently. With senderDeleted set, the ChatMessage
// constructor drops senderName, so a deleted sender has no "Sam" left to show.
ChatMessage systemMessage(const std::optional<QJsonObject>& metadata, const SenderOptions& options = {})
{
    ChatMessage::Fields f;
    f.id = QStringLiteral("m1");
    f.type = options.type;
    f.senderId = options.senderId;
    f.senderName = options.senderName;
    f.senderDeleted = options.senderDeleted;
    f.isMine = options.isMine;
    f.content = options.content;
    f.setMetadata(metadata);
    return ChatMessage(f);
}

// Makes a user from UTF-8 literals. The deleted flag is off unless given, so the members of the
// group below are all living accounts.
UserSummary user(const char* id, const char* name, bool deleted = false)
{
    UserSummary::Fields f;
    f.id = QString::fromUtf8(id);
    f.displayName = QString::fromUtf8(name);
    f.deleted = deleted;
    return UserSummary(f);
}

// A group where I am "me", with members Ann (a1), Bo (b1) and Cy (c1).
GroupConversation group(std::optional<QString> myId = QStringLiteral("me"))
{
    // Only the ids matter for finding someone: a1 in an event finds Ann here, while ids such as x9
    // or z1 are strangers. The name "Me Myself" should not turn up in a sentence that knows my id,
    // since "you" takes its place.
    GroupConversation::Fields f;
    f.id = QStringLiteral("g1");
    f.myUserId = myId;
    // The order of this list is part of what ChoosesTheItem expects: the bold names of members
    // follow it, whatever the order of the event's targetIds. Both memberUsers and members are
    // filled from the same users so that the two lists agree.
    for (const UserSummary& u : {user("me", "Me Myself"), user("a1", "Ann"), user("b1", "Bo"), user("c1", "Cy")}) {
        f.memberUsers.append(u);
        GroupMember member;
        member.user = u;
        f.members.append(member);
    }
    return GroupConversation(f);
}

// One event and its sentence in each language. The fields with defaults come last so that short
// rows can leave them off; a row that sets the sender must therefore write withGroup before it,
// even when it is false.
struct TextCase {
    const char* name;
    const char* metadata;
    const char* english;
    const char* chinese;
    bool withGroup = false;
    SenderOptions sender = SenderOptions();
};

// Runs each row in English and Chinese against one shared group. The row's name is printed on
// failure, since all rows fail at the same two lines.
void expectTexts(const std::vector<TextCase>& cases)
{
    const GroupConversation g = group();
    for (const TextCase& c : cases) {
        const ChatMessage message = systemMessage(json(c.metadata), c.sender);
        // A null group takes away both the member names and my own id, so the text can then use
        // only what the event and the message's sender carry. Rows that repeat an event with and
        // without the group show this difference.
        const GroupConversation* withGroup = c.withGroup ? &g : nullptr;
        EXPECT_EQ(systemEventText(message, kEn, withGroup), QString::fromUtf8(c.english)) << c.name;
        EXPECT_EQ(systemEventText(message, kZh, withGroup), QString::fromUtf8(c.chinese)) << c.name;
    }
}

TEST(SystemEventText, PinEvents)
{
    // The limit is 60 code points, tested from both sides. One Chinese character plus 60 letters
    // is 61, so the result keeps that character and 59 letters and ends in an ellipsis (0x2026).
    // Exactly 60 letters pass whole, with no ellipsis.
    const QString sixty = QString(60, QLatin1Char('x'));
    const QString sixtyOne = QStringLiteral("字") + sixty;
    const QJsonObject cut{{"kind", "pin"}, {"pinned", true}, {"actorName", "Ann"}, {"snippet", sixtyOne}};
    EXPECT_EQ(systemEventText(systemMessage(cut), kEn),
              QStringLiteral("Ann pinned a message: 字") + QString(59, QLatin1Char('x')) + QChar(0x2026))
        << "61 code points keep their first 60";
    const QJsonObject whole{{"kind", "pin"}, {"pinned", true}, {"actorName", "Ann"}, {"snippet", sixty}};
    EXPECT_EQ(systemEventText(systemMessage(whole), kEn), QStringLiteral("Ann pinned a message: ") + sixty);
    // This emoji takes two UTF-16 units, so 61 of them are 122 in QString's own count. A cut at 60
    // units would keep just 30 emoji, where the test wants 60.
    const QString emoji = QString::fromUtf8("😀").repeated(61);
    const QJsonObject pairs{{"kind", "pin"}, {"pinned", true}, {"actorName", "Ann"}, {"snippet", emoji}};
    EXPECT_EQ(systemEventText(systemMessage(pairs), kEn),
              QStringLiteral("Ann pinned a message: ") + QString::fromUtf8("😀").repeated(60) + QChar(0x2026))
        << "counted in code points, not UTF-16 units";

    // Runs of spaces, tabs and line breaks fold to one space and the ends are trimmed. Either
    // "pinned": true or the action "pinned" makes it a pin; with neither it reads as unpinned. A
    // snippetType stands in for a missing snippet if it is a known one. The sender's deletion
    // passes to the actor only when the ids agree: actorId s1 is the deleted sender and loses the
    // name Sam, while a1 stays Ann.
    expectTexts({
        {"pinned with a folded snippet",
         R"({"kind":"pin","pinned":true,"actorName":"Ann","snippet":"  a \n\n b\t c  "})",
         "Ann pinned a message: a b c", "Ann 置顶了一条消息：a b c"},
        {"the action says pinned", R"({"kind":"pin","action":"pinned","actor":{"id":"a1","displayName":"Ann"}})",
         "Ann pinned a message", "Ann 置顶了一条消息"},
        {"unpinned with a snippet", R"({"kind":"pin","pinned":false,"actorName":"Ann","snippet":"hi"})",
         "Ann unpinned a message: hi", "Ann 取消置顶了一条消息：hi"},
        {"unpinned without one", R"({"kind":"pin","actorName":"Ann"})", "Ann unpinned a message",
         "Ann 取消置顶了一条消息"},
        {"the kind of a picture", R"({"kind":"pin","pinned":true,"actorName":"Ann","snippetType":"IMAGE"})",
         "Ann pinned a message: Photo", "Ann 置顶了一条消息：图片"},
        {"a GIF reads GIF in both", R"({"kind":"pin","pinned":true,"actorName":"Ann","snippetType":"GIF"})",
         "Ann pinned a message: GIF", "Ann 置顶了一条消息：GIF"},
        {"an unknown kind is no snippet", R"({"kind":"pin","pinned":true,"actorName":"Ann","snippetType":"VOICE"})",
         "Ann pinned a message", "Ann 置顶了一条消息"},
        {"a deleted actor map",
         R"({"kind":"pin","pinned":true,"actor":{"id":"a1","displayName":"Ann","deletedAt":"2024-01-01T00:00:00Z"}})",
         "Deleted account pinned a message", "已注销用户 置顶了一条消息"},
        {"no name at all", R"({"kind":"pin","pinned":true,"actorId":"a1"})", "Someone pinned a message",
         "某人 置顶了一条消息"},
        {"the deleted sender pinned it", R"({"kind":"pin","pinned":true,"actorId":"s1","actorName":"Sam"})",
         "Deleted account pinned a message", "已注销用户 置顶了一条消息", false, SenderOptions().deleted()},
        {"a deleted sender does not make another actor deleted",
         R"({"kind":"pin","pinned":true,"actorId":"a1","actorName":"Ann"})", "Ann pinned a message",
         "Ann 置顶了一条消息", false, SenderOptions().deleted()},
    });
}

TEST(SystemEventText, RedPacketAndMeetingEvents)
{
    // The claimer is tied to the message's sender. When the sender's id is the group's myUserId
    // the claimer reads "You", and when the sender is deleted the claimer reads as a deleted
    // account, although the event says Bo in both cases. A claimer given as plain text instead of
    // an object has no name and becomes Someone. A present but empty packet sender name stays
    // empty here, whereas the meeting's starter name is trimmed and a blank one becomes Someone.
    expectTexts({
        {"claimed by someone", R"({"kind":"redPacket","sender":{"displayName":"Ann"},"claimer":{"displayName":"Bo"}})",
         "Bo claimed Ann's red packet", "Bo领取了Ann的红包"},
        {"I sent the event, in a group",
         R"({"kind":"redPacket","sender":{"displayName":"Ann"},"claimer":{"displayName":"Bo"}})",
         "You claimed Ann's red packet", "你领取了Ann的红包", true, SenderOptions().id("me")},
        {"without a group no one is you",
         R"({"kind":"redPacket","sender":{"displayName":"Ann"},"claimer":{"displayName":"Bo"}})",
         "Bo claimed Ann's red packet", "Bo领取了Ann的红包", false, SenderOptions().id("me")},
        {"an empty name is kept, a missing one is Someone",
         R"({"kind":"redPacket","sender":{"displayName":""},"claimer":"Bo"})", "Someone claimed 's red packet",
         "某人领取了的红包"},
        {"the claimer of a deleted sender",
         R"({"kind":"redPacket","sender":{"displayName":"Ann"},"claimer":{"displayName":"Bo"}})",
         "Deleted account claimed Ann's red packet", "已注销用户领取了Ann的红包", false, SenderOptions().deleted()},
        {"a deleted packet sender",
         R"({"kind":"redPacket","sender":{"displayName":"Ann","deletedAt":"x"},"claimer":{"displayName":"Bo"}})",
         "Bo claimed Deleted account's red packet", "Bo领取了已注销用户的红包"},
        {"a meeting", R"({"kind":"meeting","startedBy":{"id":"a1","displayName":"  Ann  "}})",
         "Ann started a voice meeting", "Ann发起了语音会议"},
        {"a meeting without a starter name", R"({"kind":"meeting","startedBy":{"id":"a1","displayName":" "}})",
         "Someone started a voice meeting", "某人发起了语音会议"},
    });
}

TEST(SystemEventText, CheckInEvents)
{
    // A time with an offset is shown in UTC: 10:07 at +08:00 is 02:07. A time without a zone is
    // shown as written, so 23:59:30 gives 23:59. A missing or unreadable time leaves an empty
    // place in the sentence, which is why two spaces stand before the dot, and a missing streak
    // counts as 0. Without a group the actor can still be named when actorId equals the sender's
    // id, here s1 and Sam.
    expectTexts({
        {"one day, in UTC", R"({"kind":"checkin","actorId":"a1","checkedInAt":"2024-03-05T10:07:00+08:00","streak":1})",
         "Ann checked in at 02:07 · 1-day streak", "Ann 于 02:07 签到 · 连续 1 天", true},
        {"the text's own time without a zone",
         R"({"kind":"checkin","actorId":"a1","checkedInAt":"2024-03-05T23:59:30","streak":12})",
         "Ann checked in at 23:59 · 12-day streak", "Ann 于 23:59 签到 · 连续 12 天", true},
        {"no streak and no time", R"({"kind":"checkin","actorId":"a1"})", "Ann checked in at  · 0-day streak",
         "Ann 于  签到 · 连续 0 天", true},
        {"an invalid time", R"({"kind":"checkin","actorId":"a1","checkedInAt":"yesterday","streak":2})",
         "Ann checked in at  · 2-day streak", "Ann 于  签到 · 连续 2 天", true},
        {"the sender names the actor without a group",
         R"({"kind":"checkin","actorId":"s1","checkedInAt":"2024-03-05T08:00:00Z","streak":3})",
         "Sam checked in at 08:00 · 3-day streak", "Sam 于 08:00 签到 · 连续 3 天"},
    });
}

TEST(SystemEventText, GroupEvents)
{
    // Ids become names through the event's own entries first, then the group's members, then
    // Someone; my own id becomes you. Up to three targets are written out, and four turn into the
    // first two and a count, 4 - 2 = 2 others, so the unknown x9 is counted without needing a
    // name. For z1 the entry with an empty name is passed over and the later " Zed " is used,
    // trimmed. An approval that targets me ignores the approver, and an unknown action falls back
    // to the info sentence.
    expectTexts({
        {"joined by link", R"({"kind":"group","action":"joined_by_link","actorId":"a1"})",
         "Ann joined the group via an invite link", "Ann 通过邀请链接加入了群聊", true},
        {"created by me", R"({"kind":"group","action":"created","actorId":"me"})", "You created the group",
         "你创建了群组", true},
        {"created by me, seen without a group", R"({"kind":"group","action":"created","actorId":"me"})",
         "Someone created the group", "某人 创建了群组"},
        {"one target", R"({"kind":"group","action":"members_added","actorId":"a1","targetIds":["b1"]})",
         "Ann added Bo to the group", "Ann 将 Bo 加入了群组", true},
        {"two targets", R"({"kind":"group","action":"members_added","actorId":"a1","targetIds":["b1","c1"]})",
         "Ann added Bo and Cy to the group", "Ann 将 Bo 和 Cy 加入了群组", true},
        {"three targets, one of them me",
         R"({"kind":"group","action":"members_added","actorId":"a1","targetIds":["b1","me","c1"]})",
         "Ann added Bo, you and Cy to the group", "Ann 将 Bo、你 和 Cy 加入了群组", true},
        {"four targets by me",
         R"({"kind":"group","action":"members_added","actorId":"me","targetIds":["a1","b1","c1","x9"]})",
         "You added Ann, Bo and 2 others to the group", "你 将 Ann、Bo 和 另外 2 人 加入了群组", true},
        {"no targets", R"({"kind":"group","action":"members_added","actorId":"a1"})", "Ann added Someone to the group",
         "Ann 将 某人 加入了群组", true},
        {"targets named by the event",
         R"({"kind":"group","action":"members_added","actorId":"a1","targetIds":["z1","z2"],"targets":[{"id":"z1","displayName":""},{"id":"z1","displayName":" Zed "},{"id":"z2","displayName":"Zoe","deletedAt":"x"}]})",
         "Ann added Zed and Deleted account to the group", "Ann 将 Zed 和 已注销用户 加入了群组", true},
        {"join approved for me, whoever approved",
         R"({"kind":"group","action":"join_approved","actorId":"b1","targetIds":["me"]})",
         "Your join request was approved. You joined the group", "群主已同意你的入群申请，你已加入群聊", true},
        {"join approved for another", R"({"kind":"group","action":"join_approved","actorId":"a1","targetIds":["b1"]})",
         "Ann approved Bo's request to join the group", "Ann同意了Bo的入群申请", true},
        {"removed", R"({"kind":"group","action":"member_removed","actorId":"a1","targetIds":["b1"]})", "Ann removed Bo",
         "Ann 移除了 Bo", true},
        {"left", R"({"kind":"group","action":"member_left","actorId":"b1"})", "Bo left the group", "Bo 退出了群组",
         true},
        {"made admin, lower case",
         R"({"kind":"group","action":"role_changed","actorId":"a1","targetIds":["b1"],"role":"admin"})",
         "Ann made Bo an admin", "Ann 将 Bo 设为管理员", true},
        {"removed as admin",
         R"({"kind":"group","action":"role_changed","actorId":"a1","targetIds":["me"],"role":"MEMBER"})",
         "Ann removed you as admin", "Ann 取消了 你 的管理员", true},
        {"ownership", R"({"kind":"group","action":"owner_transferred","actorId":"a1","targetIds":["c1"]})",
         "Ann transferred ownership to Cy", "Ann 将群主转让给 Cy", true},
        {"renamed", R"({"kind":"group","action":"info_updated","actorId":"a1","name":"Hikers"})",
         "Ann renamed the group to Hikers", "Ann 将群名改为 Hikers", true},
        {"info without a name", R"({"kind":"group","action":"info_updated","actorId":"a1"})",
         "Ann updated the group info", "Ann 更新了群信息", true},
        {"settings", R"({"kind":"group","action":"settings_updated","actorId":"a1"})", "Ann updated the group settings",
         "Ann 更新了群设置", true},
        {"an unknown action", R"({"kind":"group","action":"archived","actorId":"a1"})", "Ann updated the group info",
         "Ann 更新了群信息", true},
        {"a deleted actor map wins over the members",
         R"({"kind":"group","action":"member_left","actorId":"a1","actor":{"id":"a1","deletedAt":"x"}})",
         "Deleted account left the group", "已注销用户 退出了群组", true},
    });
}

TEST(SystemEventText, PointsTransferEvents)
{
    // The %1 is filled by QString::arg, so one event serves each action. It must stay the only
    // percent placeholder in the text, or arg would have others to consider.
    const char* base = R"({"kind":"transfer","action":"%1","amount":1500,
        "sender":{"id":"me","displayName":"Me Myself"},"recipient":{"id":"a1","displayName":"Ann"}})";
    const auto metadata = [&](const char* action) { return QString::fromUtf8(base).arg(QLatin1String(action)); };
    // Here myId goes straight to pointsTransferEventText rather than through a group, so that the
    // same event can be read as its sender (me), its recipient (a1), an onlooker (zz) or with no
    // id known.
    struct Case {
        const char* action;
        std::optional<QString> myId;
        bool isMine;
        const char* english;
        const char* chinese;
    };
    // A known id decides the side and isMine is then not used: the refund read as "me" says
    // "returned to you" although isMine is false. An id that is neither the sender's nor the
    // recipient's gets the neutral sentence. The amount 1500 is shown grouped, as 1,500, and only
    // in the refund to the sender.
    const std::vector<Case> cases = {
        {"accepted", QStringLiteral("me"), false, "Ann claimed your points", "Ann 已领取积分"},
        {"accepted", QStringLiteral("a1"), false, "You claimed points gifted by Me Myself",
         "你已领取 Me Myself 转赠的积分"},
        {"accepted", QStringLiteral("zz"), false, "Ann claimed the points", "Ann 已领取积分"},
        {"declined", QStringLiteral("me"), false, "Ann returned your points", "Ann 已退回你转赠的积分"},
        {"declined", QStringLiteral("a1"), false, "You returned the points gifted by Me Myself",
         "你已退回 Me Myself 转赠的积分"},
        {"declined", QStringLiteral("zz"), false, "Ann returned the points", "Ann 已退回积分"},
        {"refunded", QStringLiteral("me"), false, "Not claimed in time · 1,500 points returned to you",
         "超时未领取 · 1,500 积分已退回给你"},
        {"refunded", QStringLiteral("a1"), false, "The points gifted by Me Myself expired",
         "Me Myself 转赠的积分已过期"},
        {"refunded", QStringLiteral("zz"), false, "The points gift expired", "积分转赠已过期"},
        // Without an id: refunded is mine exactly when the message is; the others the other way round.
        {"refunded", std::nullopt, true, "Not claimed in time · 1,500 points returned to you",
         "超时未领取 · 1,500 积分已退回给你"},
        {"refunded", std::nullopt, false, "The points gifted by Me Myself expired", "Me Myself 转赠的积分已过期"},
        {"accepted", std::nullopt, false, "Ann claimed your points", "Ann 已领取积分"},
        {"accepted", std::nullopt, true, "You claimed points gifted by Me Myself", "你已领取 Me Myself 转赠的积分"},
    };
    for (const Case& c : cases) {
        // The bytes from toUtf8() are a temporary that lives to the end of this full expression,
        // by which time json has parsed them. Keeping the constData() pointer in a variable of its
        // own would leave it dangling.
        const ChatMessage message = systemMessage(json(metadata(c.action).toUtf8().constData()),
                                                  c.isMine ? SenderOptions().mine() : SenderOptions());
        const std::string label = std::string(c.action) + " as " + c.myId.value_or("none").toStdString();
        EXPECT_EQ(pointsTransferEventText(message, kEn, c.myId), QString::fromUtf8(c.english)) << label;
        EXPECT_EQ(pointsTransferEventText(message, kZh, c.myId), QString::fromUtf8(c.chinese)) << label;
    }
    // An action without a sentence gives no text at all, rather than falling back to a general
    // sentence as group events do.
    EXPECT_FALSE(
        pointsTransferEventText(systemMessage(json(metadata("sent").toUtf8().constData())), kEn, std::nullopt));

    // Without an amount the refund drops the number and the word for points, leaving two spaces
    // after the dot in English and one in Chinese. In the second row the group supplies my id,
    // which matches the recipient. In the last row the sender entry has no id to tell it apart
    // from the message's deleted sender, so its name Sam gives way to Deleted account.
    expectTexts({
        {"refunded without an amount", R"({"kind":"transfer","action":"refunded","sender":{"id":"s1"}})",
         "Not claimed in time ·  returned to you", "超时未领取 · 已退回给你", false, SenderOptions().mine()},
        {"the group gives my id",
         R"({"kind":"transfer","action":"accepted","sender":{"id":"a1","displayName":"Ann"},"recipient":{"id":"me","displayName":""}})",
         "You claimed points gifted by Ann", "你已领取 Ann 转赠的积分", true, SenderOptions().mine()},
        {"a deleted sender without an id in the entry",
         R"({"kind":"transfer","action":"accepted","sender":{"displayName":"Sam"},"recipient":{"id":"a1","displayName":"Ann"}})",
         "You claimed points gifted by Deleted account", "你已领取 已注销用户 转赠的积分", false,
         SenderOptions().deleted().mine()},
    });
}

TEST(SystemEventText, NothingToSay)
{
    // The result is an absent value, not an empty string, and the message's raw content is not
    // used in its place. A caller has to handle the absence itself.
    EXPECT_FALSE(systemEventText(systemMessage(std::nullopt, SenderOptions().saying("raw")), kEn)) << "no metadata";
    EXPECT_FALSE(systemEventText(systemMessage(QJsonObject{}), kEn)) << "no kind";
    EXPECT_FALSE(systemEventText(systemMessage(json(R"({"kind":"call","status":"MISSED"})")), kEn));
    // The kind is compared with its case, so "Pin" is unknown although "pin" with the same field
    // makes a sentence.
    EXPECT_FALSE(systemEventText(systemMessage(json(R"({"kind":"Pin","pinned":true})")), kEn)) << "kinds are exact";
}

TEST(SystemEventText, PlainSystemMessages)
{
    struct Case {
        const char* name;
        std::optional<QJsonObject> metadata;
        QString type;
        bool plain;
    };
    // Plain does not mean that a sentence exists: empty metadata is plain, yet systemEventText has
    // nothing to say for it. Missing metadata is not plain, and the type must be SYSTEM whatever
    // the kind says.
    const std::vector<Case> cases = {
        {"a group event", json(R"({"kind":"group"})"), "SYSTEM", true},
        {"no kind", QJsonObject{}, "SYSTEM", true},
        {"a check-in", json(R"({"kind":"checkin"})"), "SYSTEM", false},
        {"a call", json(R"({"kind":"call"})"), "SYSTEM", false},
        {"no metadata", std::nullopt, "SYSTEM", false},
        {"not a system message", json(R"({"kind":"group"})"), "TEXT", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isPlainSystemMessage(systemMessage(c.metadata, SenderOptions().ofType(c.type))), c.plain) << c.name;
}

TEST(FormatPointsAmount, GroupsDigitsByThree)
{
    // The edges are where a comma could go wrong: 999 and -999 take none, and 100000 must not get
    // one in front of its first digit. The smallest qint64 has no positive counterpart in the
    // type, so its digits cannot be had by negating the amount, which would overflow.
    const std::vector<std::pair<qint64, const char*>> cases = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {-1500, "-1,500"},
        {1234567, "1,234,567"},
        {-999, "-999"},
        {100000, "100,000"},
        {std::numeric_limits<qint64>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const auto& [amount, text] : cases)
        EXPECT_EQ(formatPointsAmount(amount), QLatin1String(text)) << amount;
}

TEST(SystemEventText, IsTheConversationListsPreview)
{
    // The preview gets its sentence from the function passed in, so the conversation list and the
    // chat speak alike. No group is given here; Sam is found because actorId s1 is also the
    // sender's id.
    const ChatMessage message =
        systemMessage(json(R"({"kind":"group","action":"member_left","actorId":"s1"})"), SenderOptions().name("Sam"));
    const MessagePreviewLine line = previewLineOf(message, TextLanguage::Chinese, systemEventTextFn());
    EXPECT_EQ(line.text, QStringLiteral("Sam 退出了群组"));
}

TEST(GroupSystemEvent, ChoosesTheItem)
{
    const GroupConversation g = group();
    // An absent result means that the message is no group system event item. That differs from
    // Kind::Empty below, which is an item whose event has no sentence.
    EXPECT_FALSE(groupSystemEventOf(systemMessage(json(R"({"kind":"call"})")), g, kEn)) << "a call record";
    EXPECT_FALSE(groupSystemEventOf(systemMessage(json(R"({"kind":"checkin"})")), g, kEn)) << "a check-in";
    EXPECT_FALSE(groupSystemEventOf(systemMessage(std::nullopt), g, kEn)) << "no metadata";

    const auto empty = groupSystemEventOf(systemMessage(QJsonObject{}), g, kEn);
    // This must stop the test, because reading through an empty optional on the next line would be
    // undefined behaviour. The later ASSERT_TRUE checks guard their reads in the same way.
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->kind, GroupSystemEvent::Kind::Empty) << "a plain event without a sentence";

    // The text and the list of names are worked out separately. In the text b1 is Bobby, from the
    // event's entry, c1 has no entry and falls back to the member Cy, and t1 is Tia, trimmed. The
    // names take members by their group name, so b1 gives Bo. Ula is added because u1 is missing
    // from targetIds, while Tia is left out, being listed by id but not a member.
    const auto row = groupSystemEventOf(
        systemMessage(json(R"({"kind":"group","action":"members_added","actorId":"a1","targetIds":["c1","b1","t1"],
            "targets":[{"id":"b1","displayName":"Bobby"},{"id":"t1","displayName":" Tia "},{"id":"u1","displayName":"Ula"}]})")),
        g, kEn);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->kind, GroupSystemEvent::Kind::EventRow);
    EXPECT_EQ(row->text, QStringLiteral("Ann added Cy, Bobby and Tia to the group")) << "the event's names first";
    EXPECT_EQ(row->names, (QStringList{"Bo", "Cy", "Ula"}))
        << "the members among the targets in the group's order, then the names of targets not listed by id";
    EXPECT_FALSE(row->isTransfer);

    // A points transfer goes through the same function but is marked by isTransfer, which tells it
    // apart from the ordinary row above.
    const auto pill = groupSystemEventOf(
        systemMessage(json(R"({"kind":"transfer","action":"accepted","recipient":{"id":"a1","displayName":"Ann"}})")),
        g, kEn);
    ASSERT_TRUE(pill);
    EXPECT_TRUE(pill->isTransfer);
}

TEST(GroupSystemEvent, NamesTheMeetingStarter)
{
    const GroupConversation g = group();
    // Checks that the event is a meeting card and hands back its starter. The failure is non-fatal
    // because the lambda returns a value, so the return line tests the event again before reading
    // from it.
    const auto starterOf = [&](const char* metadata, const SenderOptions& sender = {}) {
        const auto event = groupSystemEventOf(systemMessage(json(metadata), sender), g, kEn);
        EXPECT_TRUE(event && event->kind == GroupSystemEvent::Kind::MeetingCard) << metadata;
        return event ? event->starter : std::nullopt;
    };
    // The starter is looked for in steps: a member with the id from startedBy, then a user made
    // from the startedBy entry itself, then a member with the message sender's id.
    const auto member = starterOf(R"({"kind":"meeting","startedBy":{"id":"b1","displayName":"Old name"}})");
    ASSERT_TRUE(member);
    EXPECT_EQ(member->fields().displayName, QStringLiteral("Bo")) << "the member wins over the event's name";

    // x1 is not a member, so the user is built from the entry, with the name trimmed and the
    // avatar address taken over as it stands.
    const auto made =
        starterOf(R"({"kind":"meeting","startedBy":{"id":"x1","displayName":" Xu ","avatarUrl":"/a.png"}})");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->fields().id, QStringLiteral("x1"));
    EXPECT_EQ(made->fields().displayName, QStringLiteral("Xu"));
    EXPECT_EQ(made->fields().avatarUrl, QStringLiteral("/a.png"));
    EXPECT_FALSE(made->fields().deleted);

    // An id alone is enough to make a starter; the missing name is filled with the word from the
    // language passed in, here English.
    const auto unnamed = starterOf(R"({"kind":"meeting","startedBy":{"id":"x1"}})");
    ASSERT_TRUE(unnamed);
    EXPECT_EQ(unnamed->fields().displayName, QStringLiteral("Someone"));

    const auto bySender = starterOf(R"({"kind":"meeting"})", SenderOptions().id("c1"));
    ASSERT_TRUE(bySender);
    EXPECT_EQ(bySender->fields().displayName, QStringLiteral("Cy")) << "the sender's id without startedBy";
    // The sender's name Sam is set on this message, but it is not used to make up a user: without
    // an entry or a matching member the starter stays absent.
    EXPECT_FALSE(starterOf(R"({"kind":"meeting"})", SenderOptions().id("nobody"))) << "no member, no map: no starter";
}

TEST(GroupSystemEvent, BoldsEveryOccurrenceOfTheNames)
{
    using Spans = QList<std::pair<qsizetype, qsizetype>>;
    // Each span is a start and a length, counted in QString's UTF-16 units and listed in text
    // order.
    struct Case {
        const char* name;
        QString text;
        QStringList names;
        Spans spans;
    };
    // In the first row the shorter name is listed first, yet "Ann Lee" wins at 0 with length 7; "
    // added " takes the next 7 units, so the lone Ann starts at 14. A repeated name must not give
    // the same span twice, and an empty one has no length to mark. In "AnnAnn" the search resumes
    // at 3 after the first match, so "nA", which would start at 2 inside it, is never taken.
    const std::vector<Case> cases = {
        {"the longer name wins at one place", "Ann Lee added Ann", {"Ann", "Ann Lee"}, {{0, 7}, {14, 3}}},
        {"each name once, empty ones skipped", "Bo and Bo", {"Bo", "", "Bo"}, {{0, 2}, {7, 2}}},
        {"the search goes on after a match", "AnnAnn", {"Ann", "nA"}, {{0, 3}, {3, 3}}},
        {"nothing to bold", "Someone left", {"Ann"}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(boldNameSpans(c.text, c.names), c.spans) << c.name;
}

}  // namespace
}  // namespace quillo
