/*
 * Follows a message from the server's JSON to the ChatMessage that the app works with. The JSON is
 * first read into a MessageDto, where a value of the wrong kind can fail the whole read, and
 * chatMessageFromDto then picks the sender, media, reply and times from it. The later tests skip
 * the JSON and fill ChatMessage::Fields by hand, to show that the constructor applies its rules
 * for any builder. They also check that copyWith makes new data while a plain copy shares it.
 */
#include "lib/models/chat_message.h"
#include "lib/models/json_reader.h"
#include "lib/models/message_dto.h"
#include "tests/models/json_text.h"

#include <gtest/gtest.h>

using namespace quillo;
using quillo::testing::jsonObject;

namespace {

// Runs both steps, the read and the conversion. With the default empty ownUserId no message counts
// as mine. The avatar comes from outside the JSON and becomes the sender's, unless the sender is
// deleted.
ChatMessage fromJson(const char* text, const QString& ownUserId = QString(),
                     const std::optional<QString>& avatar = std::nullopt)
{
    return chatMessageFromDto(messageDtoFromJson(jsonObject(text)), ownUserId, avatar);
}

// Only JsonFormatError counts as a failed read. Any other exception leaves this function and fails
// the test, so a different kind of fault cannot pass for the expected one.
bool readFails(const char* text)
{
    try {
        (void)messageDtoFromJson(jsonObject(text));
        return false;
    } catch (const JsonFormatError&) {
        return true;
    }
}

TEST(MessageDtoTest, BareObjectReadsAsEmptyTextMessageNow)
{
    // A message without createdAt gets the current time, which cannot be known exactly. The clock
    // is therefore read before and after, and the value must lie between the two.
    const QDateTime before = QDateTime::currentDateTime();
    const ChatMessage m = fromJson(R"({"id": "m1", "type": null, "content": null})");
    EXPECT_EQ(m->id, QStringLiteral("m1"));
    EXPECT_EQ(m->type, QStringLiteral("TEXT"));
    EXPECT_EQ(m->content, QString());
    EXPECT_GE(m->createdAt, before);
    EXPECT_LE(m->createdAt, QDateTime::currentDateTime());
    EXPECT_EQ(m->sendState, MessageSendState::Sent);
    EXPECT_FALSE(m->isMine);
    // The clientId stands in when there is no id, and with neither the id is empty rather than a
    // failure.
    EXPECT_EQ(fromJson(R"({"clientId": "c9"})")->id, QStringLiteral("c9"));
    EXPECT_EQ(fromJson("{}")->id, QString());
}

struct MessageFailCase {
    const char* name;
    const char* json;
    bool fails;
};

// GoogleTest finds this by the argument's type, so it has to stay in the same namespace as
// MessageFailCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const MessageFailCase& c, std::ostream* out)
{
    *out << c.name;
}

class MessageReadFailTest : public ::testing::TestWithParam<MessageFailCase> {};

TEST_P(MessageReadFailTest, WholeReadFailsOnAWrongKind)
{
    EXPECT_EQ(readFails(GetParam().json), GetParam().fails) << GetParam().name;
}

// A field with a strict kind fails the whole message, even deep inside a reply or when its value
// is otherwise ignored. An attachment or a reactions value of the wrong kind is let through, but
// once reactions is a list, each entry must be an object. The fields mentionsAll and pinnedAt
// accept any value.
const MessageFailCase kMessageFailCases[] = {
    {"numeric content", R"({"content": 5})", true},
    {"duration as number with fraction", R"({"durationMs": 1500.9})", false},
    {"duration as text", R"({"durationMs": "1500"})", true},
    {"seq as text", R"({"seq": "3"})", true},
    {"nested attachment size as text", R"({"attachment": {"size": "10"}})", true},
    {"attachment not an object", R"({"attachment": "file"})", false},
    {"reply sender with numeric nickname", R"({"replyTo": {"sender": {"nickname": 1}}})", true},
    {"reaction that is no object", R"({"reactions": [{"emoji": "x", "count": 1}, "y"]})", true},
    {"reactions not a list", R"({"reactions": {"emoji": "x"}})", false},
    {"ignored tenantId still a text", R"({"tenantId": 1})", true},
    {"ignored hasLink still a truth", R"({"hasLink": "yes"})", true},
    {"ignored pinnedAt any value", R"({"pinnedAt": 12})", false},
    {"ignored reply senderId still a text", R"({"replyTo": {"senderId": 3}})", true},
    {"external media ignored provider still a text", R"({"externalMedia": {"provider": 1}})", true},
    {"mentionsAll of another kind", R"({"mentionsAll": "true"})", false},
    {"sender isCustomerService as text", R"({"sender": {"isCustomerService": "no"}})", true},
};

// Makes one test for each entry of the array; without it the TEST_P body above would have no cases
// to run.
INSTANTIATE_TEST_SUITE_P(Kinds, MessageReadFailTest, ::testing::ValuesIn(kMessageFailCases));

TEST(MessageDtoTest, NumbersMentionsAndStrictTruth)
{
    const MessageDto dto = messageDtoFromJson(jsonObject(R"({
        "durationMs": 1500.9, "mentionsAll": "true",
        "mentionedUserIds": [" a ", "a", null, "", "b"]})"));
    // The fraction is cut off, not rounded, which would give 1501. The text "true" is not taken
    // for a truth value. Mentioned ids are trimmed before duplicates are dropped, so " a " and "a"
    // become one entry, and null and empty ones vanish.
    EXPECT_EQ(dto.durationMs, 1500);
    EXPECT_FALSE(dto.mentionsAll);
    EXPECT_EQ(dto.mentionedUserIds, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(messageDtoFromJson(jsonObject(R"({"mentionsAll": true})")).mentionsAll);
}

TEST(MessageDtoTest, ServerMetadataNeverCarriesLocalPaths)
{
    const MessageDto dto = messageDtoFromJson(jsonObject(R"({"metadata": {
        "localMediaPath": "/home/u/.ssh/id_rsa", "localAudioPath": "/etc/passwd", "kind": "call"}})"));
    // The optional is checked before it is read. Only the two local path keys are removed and the
    // rest of the metadata stays, so a local path found there later did not come from the server's
    // JSON.
    ASSERT_TRUE(dto.metadata.has_value());
    EXPECT_EQ(dto.metadata->keys(), QStringList{QStringLiteral("kind")});
}

TEST(ChatMessageFromDtoTest, SenderIdChain)
{
    // An empty senderId passes the choice on to sender.id, but a sender.id that is present ends
    // the search even when empty, as the third row shows. The metadata's actorId is used only when
    // there is no sender.id at all, and a number such as 42 becomes text.
    struct Case {
        const char* json;
        const char* expected;
    } cases[] = {
        {R"({"senderId": "u1", "sender": {"id": "u2"}, "metadata": {"actorId": "u3"}})", "u1"},
        {R"({"senderId": "", "sender": {"id": "u2"}, "metadata": {"actorId": "u3"}})", "u2"},
        {R"({"senderId": "", "sender": {"id": ""}, "metadata": {"actorId": "u7"}})", ""},
        {R"({"senderId": "", "metadata": {"actorId": "u7"}})", "u7"},
        {R"({"sender": {"nickname": "n"}, "metadata": {"actorId": 42}})", "42"},
        {R"({"metadata": {"actorId": ""}})", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fromJson(c.json)->senderId, QString::fromUtf8(c.expected)) << c.json;

    EXPECT_TRUE(fromJson(R"({"senderId": "me"})", QStringLiteral("me"))->isMine);
    EXPECT_FALSE(fromJson(R"({"senderId": "me"})", QString())->isMine);
    // Both ids are empty here and so equal, yet the message is not mine: an unknown own id must
    // not claim messages without a sender.
    EXPECT_FALSE(fromJson(R"({"senderId": ""})", QString())->isMine);
}

TEST(ChatMessageFromDtoTest, StickerFieldsOnlyForStickersAndGifs)
{
    // This is a fragment without outer braces. The loop splices it behind each type, so the four
    // messages differ in nothing but their type.
    const char* media = R"("externalMedia": {"url": "https://m/x.webp", "previewUrl": "https://m/p.webp",
                           "title": "wave", "width": 120, "height": 80})";
    for (const char* type : {"STICKER", "GIF", "TEXT", "IMAGE"}) {
        const std::string json = std::string(R"({"type": ")") + type + R"(", )" + media + "}";
        const ChatMessage m = fromJson(json.c_str());
        // The type is wrapped in std::string because comparing two const char pointers with ==
        // would compare addresses, not letters.
        const bool sticker = std::string(type) == "STICKER" || std::string(type) == "GIF";
        EXPECT_EQ(m->mediaUrl(), QStringLiteral("https://m/x.webp")) << type;
        EXPECT_EQ(m->width(), 120) << type;
        EXPECT_EQ(m->height(), 80) << type;
        EXPECT_EQ(m->stickerUrl().has_value(), sticker) << type;
        EXPECT_EQ(m->stickerPreviewUrl().has_value(), sticker) << type;
        EXPECT_EQ(m->stickerTitle().has_value(), sticker) << type;
        if (sticker) {
            EXPECT_EQ(*m->stickerUrl(), QStringLiteral("https://m/x.webp"));
            EXPECT_EQ(*m->stickerPreviewUrl(), QStringLiteral("https://m/p.webp"));
            EXPECT_EQ(*m->stickerTitle(), QStringLiteral("wave"));
        }
    }
}

TEST(ChatMessageFromDtoTest, AttachmentSizeWinsOverMediaSize)
{
    // Width and height fall back one by one, not as a pair. The attachment has a width, so 640
    // wins over 10, but no height, so 20 comes from the external media.
    const ChatMessage m = fromJson(R"({"type": "IMAGE",
        "attachment": {"id": "f1", "width": 640, "mimeType": "image/png", "size": 2048, "originalName": "a.png"},
        "externalMedia": {"width": 10, "height": 20}})");
    EXPECT_EQ(m->attachmentId(), QStringLiteral("f1"));
    EXPECT_EQ(m->width(), 640);
    EXPECT_EQ(m->height(), 20);
    EXPECT_EQ(m->mimeType(), QStringLiteral("image/png"));
    EXPECT_EQ(m->fileSize(), 2048);
    EXPECT_EQ(m->fileName(), QStringLiteral("a.png"));
}

TEST(ChatMessageFromDtoTest, ReactionFilter)
{
    // Five entries go in and two come out, in their order. A count of 0 drops the entry even if it
    // is mine, and so does a missing emoji or a missing count. The count 1.7 is cut to 1, and a
    // missing "mine" reads as false.
    const ChatMessage m = fromJson(R"({"reactions": [
        {"emoji": "👍", "count": 0, "mine": true},
        {"count": 2},
        {"emoji": "❤️", "count": 2},
        {"emoji": "😂", "count": 1.7, "mine": true},
        {"emoji": "🔥"}]})");
    ASSERT_EQ(m->reactions().size(), 2);
    EXPECT_EQ(m->reactions()[0], (ReactionSummary{QStringLiteral("❤️"), 2, false}));
    EXPECT_EQ(m->reactions()[1], (ReactionSummary{QStringLiteral("😂"), 1, true}));
}

TEST(ChatMessageFromDtoTest, DeletedSenderRules)
{
    // Deletion hides the name from the JSON and also the avatar handed in from outside, so a
    // caller cannot bring a deleted sender's picture back by supplying one.
    const ChatMessage deleted =
        fromJson(R"({"sender": {"id": "u1", "displayName": "Ann", "deletedAt": "2024-01-01T00:00:00Z"}})", QString(),
                 QStringLiteral("https://a/u1.png"));
    EXPECT_TRUE(deleted->senderDeleted);
    EXPECT_FALSE(deleted->senderName.has_value());
    EXPECT_FALSE(deleted->senderAvatarUrl.has_value());

    // Present but no date still counts as absent: the sender is not deleted.
    const ChatMessage notADate = fromJson(R"({"sender": {"id": "u1", "displayName": " Ann ", "deletedAt": "soon"}})",
                                          QString(), QStringLiteral("https://a/u1.png"));
    EXPECT_FALSE(notADate->senderDeleted);
    EXPECT_EQ(notADate->senderName, QStringLiteral("Ann"));
    EXPECT_EQ(notADate->senderAvatarUrl, QStringLiteral("https://a/u1.png"));

    // A displayName of spaces alone counts as missing and lets the nickname in, trimmed. When
    // nothing usable remains the name is absent, not empty.
    const ChatMessage nickname = fromJson(R"({"sender": {"displayName": "  ", "nickname": " li "}})");
    EXPECT_EQ(nickname->senderName, QStringLiteral("li"));
    EXPECT_FALSE(fromJson(R"({"sender": {"displayName": " "}})")->senderName.has_value());

    // A date without a time is enough to mark the replied-to sender as deleted. That hides only
    // the name: the quoted content and the file details from the attachment and the external media
    // stay.
    const ChatMessage reply = fromJson(R"({"replyTo": {"id": "r1", "type": "IMAGE", "content": "pic",
        "durationMs": 3000,
        "attachment": {"id": "f2", "mimeType": "image/jpeg", "size": 9, "width": 3, "height": 4,
                       "originalName": "p.jpg"},
        "externalMedia": {"url": "https://m/r.gif"},
        "sender": {"displayName": "Bo", "deletedAt": "2024-01-01"}}})");
    EXPECT_TRUE(reply->replySenderDeleted);
    EXPECT_FALSE(reply->replySenderName().has_value());
    EXPECT_EQ(reply->replyToId(), QStringLiteral("r1"));
    EXPECT_EQ(reply->replyType(), QStringLiteral("IMAGE"));
    EXPECT_EQ(reply->replyContent(), QStringLiteral("pic"));
    EXPECT_EQ(reply->replyMediaUrl(), QStringLiteral("https://m/r.gif"));
    EXPECT_EQ(reply->replyAttachmentId(), QStringLiteral("f2"));
    EXPECT_EQ(reply->replyMimeType(), QStringLiteral("image/jpeg"));
    EXPECT_EQ(reply->replyFileSize(), 9);
    EXPECT_EQ(reply->replyWidth(), 3);
    EXPECT_EQ(reply->replyHeight(), 4);
    EXPECT_EQ(reply->replyDurationMs(), 3000);
    EXPECT_EQ(reply->replyFileName(), QStringLiteral("p.jpg"));

    // The replied-to name is taken as written: not trimmed, not tested.
    EXPECT_EQ(fromJson(R"({"replyTo": {"sender": {"displayName": "", "nickname": "n"}}})")->replySenderName(),
              QString(""));
    // The nickname is reached only when displayName is missing. In the check above the empty
    // displayName was present and so counted as the name.
    EXPECT_EQ(fromJson(R"({"replyTo": {"sender": {"nickname": " n "}}})")->replySenderName(), QStringLiteral(" n "));
}

TEST(ChatMessageFromDtoTest, NullForwardOriginIsNoForward)
{
    // The value decides, not the presence of the key: null means no forward, while an empty object
    // or a plain text already means one.
    EXPECT_FALSE(fromJson(R"({"metadata": {"forwardedFrom": null}})")->forwarded);
    EXPECT_FALSE(fromJson(R"({"metadata": {}})")->forwarded);
    EXPECT_TRUE(fromJson(R"({"metadata": {"forwardedFrom": {}}})")->forwarded);
    EXPECT_TRUE(fromJson(R"({"metadata": {"forwardedFrom": "m0"}})").isForwarded());
}

TEST(ChatMessageFromDtoTest, TimesAreLocal)
{
    // The zone and the moment are checked apart, because comparing two QDateTime values looks only
    // at the moment. Comparing in UTC keeps the test independent of the machine's zone: 08:00 at
    // +02:00 is 06:00.
    const ChatMessage m = fromJson(R"({"createdAt": "2024-05-06T07:08:09Z", "editedAt": "2024-05-06T08:00:00+02:00"})");
    EXPECT_EQ(m->createdAt.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(m->createdAt.toUTC(), QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC));
    ASSERT_TRUE(m->editedAt().has_value());
    EXPECT_EQ(m->editedAt()->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(m->editedAt()->toUTC(), QDateTime(QDate(2024, 5, 6), QTime(6, 0), Qt::UTC));
}

TEST(ChatMessageTest, ConstructorAppliesInvariantsForEveryBuilder)
{
    // The fields contradict each other on purpose, with names next to deleted flags and a UTC
    // time. The constructor has to settle this itself, since code that fills Fields by hand does
    // not pass through the JSON conversion.
    ChatMessage::Fields f;
    f.id = QStringLiteral("m");
    f.senderName = QStringLiteral("Ann");
    f.senderAvatarUrl = QStringLiteral("a.png");
    f.setReplySenderName(QStringLiteral("Bo"));
    f.senderDeleted = true;
    f.replySenderDeleted = true;
    f.createdAt = QDateTime(QDate(2024, 1, 1), QTime(12, 0), Qt::UTC);
    const ChatMessage m(f);
    EXPECT_FALSE(m->senderName.has_value());
    EXPECT_FALSE(m->senderAvatarUrl.has_value());
    EXPECT_FALSE(m->replySenderName().has_value());
    EXPECT_EQ(m->createdAt.timeSpec(), Qt::LocalTime);
}

TEST(ChatMessageTest, CopyWithKeepsWhatIsNotGivenAndCarriesFixedFields)
{
    ChatMessage::Fields f;
    f.id = QStringLiteral("c1");
    f.clientId = QStringLiteral("c1");
    f.senderId = QStringLiteral("u1");
    f.senderName = QStringLiteral("Ann");
    f.senderAvatarUrl = QStringLiteral("a.png");
    f.content = QStringLiteral("hello");
    f.createdAt = QDateTime(QDate(2024, 1, 1), QTime(12, 0), Qt::UTC);
    f.isCheckIn = true;
    f.setCheckInStreak(4);
    f.sendState = MessageSendState::Sending;
    const ChatMessage original(f);

    const ChatMessage same = original.copyWith({});
    EXPECT_EQ(same, original);
    // Equal content is not enough here: even a copy with no changes owns a new block, unlike the
    // plain copy in CopiesShareOneBlockOfData.
    EXPECT_FALSE(same.sharesDataWith(original));

    ChatMessage::Changes failed;
    failed.sendState = MessageSendState::Failed;
    // The expected value starts from the full original and changes one field, so any other field
    // that copyWith lost or altered would show up in the comparison.
    ChatMessage::Fields expected = original.fields();
    expected.sendState = MessageSendState::Failed;
    EXPECT_EQ(original.copyWith(failed).fields(), expected);

    // The change sets only the flag and the content. The name and avatar disappear because the
    // copy goes by the constructor's rules too, while the sender id, the time and the check-in
    // fields carry over.
    ChatMessage::Changes deleted;
    deleted.senderDeleted = true;
    deleted.content = QStringLiteral("gone");
    const ChatMessage blanked = original.copyWith(deleted);
    EXPECT_FALSE(blanked->senderName.has_value());
    EXPECT_FALSE(blanked->senderAvatarUrl.has_value());
    EXPECT_EQ(blanked->content, QStringLiteral("gone"));
    EXPECT_EQ(blanked->senderId, QStringLiteral("u1"));
    EXPECT_EQ(blanked->createdAt, original->createdAt);
    EXPECT_TRUE(blanked->isCheckIn);
    EXPECT_EQ(blanked->checkInStreak(), 4);
}

TEST(ChatMessageTest, CopyTurnsForwardOriginIntoTheFlag)
{
    ChatMessage::Fields f;
    // Metadata set by hand leaves the forwarded flag false, so code that reads the flag alone
    // would miss this forward; isForwarded also sees the origin in the metadata. Copying sets the
    // flag, and an explicit false in the changes wins over the origin.
    f.setMetadata(QJsonObject{{QStringLiteral("forwardedFrom"), QStringLiteral("m0")}});
    const ChatMessage m(f);
    EXPECT_FALSE(m->forwarded);
    EXPECT_TRUE(m.isForwarded());
    EXPECT_TRUE(m.copyWith({})->forwarded);
    ChatMessage::Changes notForwarded;
    notForwarded.forwarded = false;
    EXPECT_FALSE(m.copyWith(notForwarded)->forwarded);
}

TEST(ChatMessageTest, CopiesShareOneBlockOfData)
{
    ChatMessage::Fields f;
    f.id = QStringLiteral("m1");
    f.content = QString(1000, QLatin1Char('x'));
    const ChatMessage a(f);
    // This has to be a real copy and not a reference, which would make the sharing checks below
    // pass without testing anything. The linter's advice is switched off for that reason.
    const ChatMessage b = a;  // NOLINT(performance-unnecessary-copy-initialization)
    EXPECT_TRUE(b.sharesDataWith(a));
    EXPECT_EQ(&b.fields(), &a.fields());
    // A handle is the pointer and the few keys the list rules scan.
    EXPECT_LE(sizeof(ChatMessage), 5 * sizeof(void*));
}

TEST(ChatMessageTest, SendStateNames)
{
    // The names are compared as exact lower-case text.
    EXPECT_EQ(messageSendStateName(MessageSendState::Sending), QStringLiteral("sending"));
    EXPECT_EQ(messageSendStateName(MessageSendState::Seen), QStringLiteral("seen"));
    EXPECT_EQ(messageSendStateName(MessageSendState::Failed), QStringLiteral("failed"));
}

}  // namespace
