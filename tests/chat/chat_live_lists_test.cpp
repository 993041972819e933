// The pure list functions behind an open chat's socket streams: the merge of
// delivered messages in every arrival order, its branches, and the changes
// to messages already listed.
#include "lib/chat/chat_incoming_merge.h"
#include "lib/chat/chat_live_updates.h"
#include "lib/models/user_summary.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

using namespace quillo;

namespace {

// These ids are shared by the payload builders, the merge calls and the expectations. A payload
// naming another conversation is ignored, so a test that should change the list has to use this
// one or leave the conversation out where the function allows that.
const QString kChat = QStringLiteral("c1");
const QString kMe = QStringLiteral("me");
const QString kPeer = QStringLiteral("peer");
// A fixed instant stands in for the clock, so the ages and stamps below give the same result on
// every run.
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000).toLocalTime();

// Text that fails to parse yields an empty object instead of an error, so a typo in a literal
// shows up only as a payload without fields.
QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Builds a listed message from the peer, one minute old. The edit runs after these defaults and
// can therefore override each of them. A send state that is not set reads as Sent, which the read
// receipt test relies on.
ChatMessage message(const QString& id, std::function<void(ChatMessage::Fields&)> edit = {})
{
    ChatMessage::Fields f;
    f.id = id;
    f.senderId = kPeer;
    f.createdAt = kNow.addSecs(-60);
    // Calling an empty std::function throws, so the default argument has to be skipped here.
    if (edit)
        edit(f);
    return ChatMessage(std::move(f));
}

// An own message still pending under its client id.
ChatMessage pending(const QString& clientId, MessageSendState state = MessageSendState::Sending)
{
    // Capturing by reference is fine because message() runs the edit before it returns. The client
    // id doubles as the list id, since a message that is still being sent has no server id yet.
    return message(clientId, [&](ChatMessage::Fields& f) {
        f.clientId = clientId;
        f.senderId = kMe;
        f.isMine = true;
        f.sendState = state;
        f.content = QStringLiteral("hi");
    });
}

// Builds a text payload as the socket would deliver it. An empty id, an empty client id or a seq
// of 0 leaves the key out altogether, so the tests exercise missing fields and not blank ones.
QJsonObject delivered(const QString& id, const QString& clientId, qint64 seq, const QString& sender = kMe)
{
    QJsonObject m{{"conversationId", kChat}, {"senderId", sender}, {"content", "hi"}, {"type", "TEXT"}};
    if (!id.isEmpty())
        m.insert(QStringLiteral("id"), id);
    if (!clientId.isEmpty())
        m.insert(QStringLiteral("clientId"), clientId);
    if (seq > 0)
        m.insert(QStringLiteral("seq"), seq);
    return m;
}

// The list is taken by value and moved on. QList shares its buffer between copies until one is
// written to, so the caller's list stays as it was and its buffer address can be compared with the
// answer's.
QList<ChatMessage> merged(QList<ChatMessage> list, const QJsonObject& payload)
{
    return mergeIncomingMessage(kChat, std::move(list), payload, kMe, kNow);
}

TEST(IncomingMergeTest, EveryArrivalOrderEndsWithOneSentMessageWithTheServerIdAndSeq)
{
    struct Case {
        const char* name;
        // The run is deferred so that it happens inside the loop's trace scope. A failed
        // expectation within a case is then reported under that case's name.
        std::function<QList<ChatMessage>()> run;
        MessageSendState expected;
    };
    // The copy carries both the server id and the client id, so the echo matches it either way.
    // The state varies because an echo must not pull a message that is already Delivered or Seen
    // back to Sent.
    const auto restReplied = [](MessageSendState state) {
        // The send's REST answer already gave the pending copy its id and seq.
        return message(QStringLiteral("s1"), [state](ChatMessage::Fields& f) {
            f.clientId = QStringLiteral("k1");
            f.senderId = kMe;
            f.isMine = true;
            f.seq = 1;
            f.sendState = state;
        });
    };
    const Case cases[] = {
        {"REST reply first", [&] { return merged({restReplied(MessageSendState::Sent)}, delivered("s1", "k1", 1)); },
         MessageSendState::Sent},
        {"echo first", [] { return merged({pending("k1")}, delivered("s1", "k1", 1)); }, MessageSendState::Sent},
        {"incoming then new",
         [] {
             // The early announcement has neither id nor seq. The preview therefore lists the
             // message under k1 with no seq, and the later delivery has to find it by client id
             // and replace the id with s1.
             QJsonObject early = delivered({}, "k1", 0, kPeer);
             QList<ChatMessage> list = appendIncomingPreview(kChat, {}, early, kMe, kNow);
             EXPECT_EQ(list.size(), 1);
             EXPECT_EQ(list.first()->id, QStringLiteral("k1"));
             EXPECT_FALSE(list.first()->seq);
             return merged(list, delivered("s1", "k1", 1, kPeer));
         },
         MessageSendState::Sent},
        {"id match and client match on two messages",
         [&] {
             // One message matches only by server id and the other only by client id. The payload
             // names both, so the two entries must collapse into one that has id s1, client id k1
             // and state Sent.
             const ChatMessage byId = message(QStringLiteral("s1"), [](ChatMessage::Fields& f) {
                 f.senderId = kMe;
                 f.isMine = true;
                 f.seq = 1;
             });
             return merged({byId, pending("k1")}, delivered("s1", "k1", 1));
         },
         MessageSendState::Sent},
        {"REST failure then echo",
         [] { return merged({pending("k1", MessageSendState::Failed)}, delivered("s1", "k1", 1)); },
         MessageSendState::Sent},
        {"seen stays seen", [&] { return merged({restReplied(MessageSendState::Seen)}, delivered("s1", "k1", 1)); },
         MessageSendState::Seen},
        {"delivered stays delivered",
         [&] { return merged({restReplied(MessageSendState::Delivered)}, delivered("s1", "k1", 1)); },
         MessageSendState::Delivered},
        {"wrapped echo",
         [] {
             // The client id sits beside the nested message, not inside it. Unless the merge reads
             // it from the outer object, it cannot link s1 to the pending k1, and the list would
             // end with two messages.
             return merged({pending("k1")}, QJsonObject{{"message", delivered("s1", {}, 1)}, {"clientId", "k1"}});
         },
         MessageSendState::Sent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<ChatMessage> list = c.run();
        // This must be an ASSERT, because first() on an empty list is undefined and the checks
        // below would still run after a failed EXPECT.
        ASSERT_EQ(list.size(), 1);
        EXPECT_EQ(list.first()->id, QStringLiteral("s1"));
        EXPECT_EQ(list.first()->seq, 1);
        EXPECT_EQ(list.first()->clientId, QStringLiteral("k1"));
        EXPECT_EQ(list.first()->sendState, c.expected);
    }
}

TEST(IncomingMergeTest, UnusablePayloadsReturnTheSameList)
{
    // The id x matters: the last payload repeats it to show that a money message already in the
    // list is not added again.
    const QList<ChatMessage> list{message(QStringLiteral("x"))};
    const QJsonObject cases[] = {
        delivered("s1", {}, 1, kPeer),                                              // chat branch without client id
        QJsonObject{{"conversationId", "other"}, {"id", "s1"}, {"clientId", "k"}},  // another chat
        json(R"({"conversationId":"c1","id":"s2","clientId":"k","seq":"x"})"),      // unreadable
        json(R"({"conversationId":"c1","type":"SYSTEM","content":"joined"})"),      // system without id
        json(R"({"conversationId":"c1","type":"TRANSFER","id":"x"})"),              // money id already present
    };
    for (const QJsonObject& payload : cases) {
        SCOPED_TRACE(QJsonDocument(payload).toJson(QJsonDocument::Compact).toStdString());
        const QList<ChatMessage> answer = merged(list, payload);
        // Comparing buffer addresses is stricter than comparing contents. Equal addresses show
        // that the list was handed back without being copied or rebuilt, so a caller can detect
        // "nothing changed" cheaply.
        EXPECT_EQ(answer.constData(), list.constData());
    }
}

TEST(IncomingMergeTest, SystemAndMoneyMessagesAreAppendedOncePerId)
{
    QList<ChatMessage> list;
    // The streak arrives as the string "4" and must still be read as the number 4. There is no
    // senderId, so ownership can come only from actorId in the metadata.
    const QJsonObject checkIn = json(R"({"conversationId":"c1","id":"y1","type":"SYSTEM","seq":2,
        "createdAt":"2027-01-01T00:00:00Z","metadata":{"kind":"checkin","streak":"4","actorId":"me"}})");
    list = merged(list, checkIn);
    list = merged(list, checkIn);
    ASSERT_EQ(list.size(), 1);
    EXPECT_TRUE(list.first()->isCheckIn);
    EXPECT_EQ(list.first()->checkInStreak(), 4);
    EXPECT_TRUE(list.first()->isMine) << "the actor is the sender of a system message";
    EXPECT_EQ(list.first()->createdAt, QDateTime::fromString("2027-01-01T00:00:00Z", Qt::ISODate).toLocalTime());

    // The type name serves as the id, which keeps the two money messages distinct. Both have seq 1
    // and the check-in has seq 2, so the list goes from y1 to TRANSFER, y1 and then to TRANSFER,
    // RED_PACKET, y1: the tie keeps arrival order.
    for (const char* type : {"TRANSFER", "RED_PACKET"}) {
        QJsonObject money{{"conversationId", kChat},
                          {"id", QString::fromLatin1(type)},
                          {"type", type},
                          {"senderId", kPeer},
                          {"seq", 1}};
        // The inner call adds the message and the outer one must add nothing, which gives three
        // entries after both types and not five.
        list = merged(merged(list, money), money);
    }
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list.at(0)->type, QStringLiteral("TRANSFER")) << "re-ordered by seq";
    EXPECT_EQ(list.at(1)->type, QStringLiteral("RED_PACKET"));
    EXPECT_FALSE(list.at(0)->isMine);
}

// The server gives its own messages (a gift, a red packet, a notice) a client
// id and may announce them early: in either order of "message:incoming" and
// "message:new" the chat holds one card, with the server id and seq, and the
// status updates reach it.
TEST(IncomingMergeTest, AnnouncedSystemAndMoneyMessagesEndAsOneMessage)
{
    for (const char* type : {"SYSTEM", "TRANSFER", "RED_PACKET"}) {
        SCOPED_TRACE(type);
        // The same payload is used for the announcement and for the delivery, so the outcome
        // depends only on which function sees it first.
        QJsonObject announced{{"conversationId", kChat},
                              {"id", "m9"},
                              {"clientId", "transfer-t9"},
                              {"type", type},
                              {"senderId", kPeer},
                              {"seq", 9},
                              {"metadata", QJsonObject{{"status", "PENDING"}}}};
        const QList<ChatMessage> earlier{message(QStringLiteral("m1"), [](ChatMessage::Fields& f) { f.seq = 1; })};
        // The preview lists the message under its client id even though the payload already holds
        // m9. The merge must then recognise transfer-t9 and switch the entry to the server id.
        const QList<ChatMessage> early = appendIncomingPreview(kChat, earlier, announced, kMe, kNow);
        ASSERT_EQ(early.size(), 2);
        ASSERT_EQ(early.last()->id, QStringLiteral("transfer-t9"));
        // The first list is announcement then delivery, the second delivery then announcement. In
        // the second, the late preview must find the finished message by its ids and neither
        // append a copy nor put the client id back as the list id.
        for (const QList<ChatMessage>& list :
             {merged(early, announced),
              appendIncomingPreview(kChat, merged(earlier, announced), announced, kMe, kNow)}) {
            ASSERT_EQ(list.size(), 2);
            EXPECT_EQ(list.last()->id, QStringLiteral("m9"));
            EXPECT_EQ(list.last()->seq, 9);
            EXPECT_EQ(list.last()->clientId, QStringLiteral("transfer-t9"));
            EXPECT_EQ(list.last()->type, QString::fromLatin1(type));
        }
    }
    QJsonObject gift{{"conversationId", kChat},
                     {"id", "m9"},
                     {"clientId", "transfer-t9"},
                     {"type", "TRANSFER"},
                     {"senderId", kPeer},
                     {"seq", 9},
                     {"metadata", QJsonObject{{"status", "PENDING"}}}};
    // The status update below looks the message up by m9. If the merge had left transfer-t9 as the
    // id, the update would find nothing and the status would stay PENDING.
    const QList<ChatMessage> list = merged(appendIncomingPreview(kChat, {}, gift, kMe, kNow), gift);
    const QJsonObject claimed{{"conversationId", kChat}, {"messageId", "m9"}, {"status", "ACCEPTED"}};
    const QList<ChatMessage> after = applyTransferStatus(kChat, list, claimed);
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after.first()->metadata()->value(QStringLiteral("status")).toString(), QStringLiteral("ACCEPTED"));
}

TEST(IncomingMergeTest, ARefreshClearsReactionsKeepsTheReplyAndDropsLocalPaths)
{
    const ChatMessage old = message(QStringLiteral("k1"), [](ChatMessage::Fields& f) {
        f.clientId = QStringLiteral("k1");
        f.senderId = kMe;
        f.isMine = true;
        f.sendState = MessageSendState::Sending;
        f.setReactions({{QStringLiteral("👍"), 1, true}});
        f.setReplyToId(QStringLiteral("r0"));
        f.setReplyContent(QStringLiteral("earlier"));
        f.mentionsAll = true;
        f.setMetadata(QJsonObject{{"localMediaPath", "/tmp/a.png"}, {"keep", 1}});
    });
    // The payload has no reactions, reply, mentions or metadata. Reactions and the mention flag
    // follow the payload and are reset, while the reply fields and the remaining metadata survive
    // from the old copy. Only localMediaPath is removed, as it describes the pending upload on
    // this device.
    const QList<ChatMessage> list = merged({old}, delivered("s1", "k1", 3));
    ASSERT_EQ(list.size(), 1);
    EXPECT_TRUE(list.first()->reactions().isEmpty());
    EXPECT_EQ(list.first()->replyToId(), QStringLiteral("r0"));
    EXPECT_EQ(list.first()->replyContent(), QStringLiteral("earlier"));
    EXPECT_FALSE(list.first()->mentionsAll);
    EXPECT_EQ(list.first()->metadata(), (QJsonObject{{"keep", 1}}));

    // Paths in the server's own metadata never reach a message, in any branch.
    for (const char* type : {"TEXT", "SYSTEM", "TRANSFER"}) {
        SCOPED_TRACE(type);
        // Each type gets its own id, and the list starts empty, so the message is created from the
        // payload alone and no earlier metadata can mix in.
        QJsonObject payload = delivered(QStringLiteral("n-") + type, "k2", 4, kPeer);
        payload.insert(QStringLiteral("type"), type);
        payload.insert(QStringLiteral("metadata"), QJsonObject{{"localAudioPath", "/etc/x"}, {"localMediaPath", "/y"}});
        const QList<ChatMessage> withNew = merged({}, payload);
        ASSERT_EQ(withNew.size(), 1);
        EXPECT_EQ(withNew.first()->metadata(), QJsonObject());
    }
}

TEST(IncomingMergeTest, ReactionsCountOneWhenCountlessAndDropEmptyEmojis)
{
    QJsonObject payload = delivered("s1", "k1", 1, kPeer);
    // The json helper returns only objects, so the array is wrapped under a key and taken out
    // again.
    payload.insert(QStringLiteral("reactions"),
                   json(R"({"r":[{"emoji":"😀"},{"emoji":"","count":2},{"emoji":"👍","count":3,"mine":true}]})")
                       .value(QStringLiteral("r")));
    const QList<ChatMessage> list = merged({}, payload);
    ASSERT_EQ(list.size(), 1);
    // A missing count becomes 1 and a missing mine flag becomes false. The entry with an empty
    // emoji is dropped although its count is 2. Live reaction updates use different defaults, as
    // their own test shows.
    const QList<ReactionSummary> expected{{QStringLiteral("😀"), 1, false}, {QStringLiteral("👍"), 3, true}};
    EXPECT_EQ(list.first()->reactions(), expected);
}

TEST(IncomingMergeTest, SeqPlacesMessagesAndOwnUploadsStayLast)
{
    // An upload in progress has no seq, so its place cannot come from ordering by seq. It has to
    // stay behind numbered messages that arrive while it is being sent.
    const ChatMessage upload = message(QStringLiteral("u"), [](ChatMessage::Fields& f) {
        f.senderId = kMe;
        f.isMine = true;
        f.type = QStringLiteral("IMAGE");
        f.sendState = MessageSendState::Sending;
        f.createdAt = kNow.addSecs(-1);
    });
    const QList<ChatMessage> base{message(QStringLiteral("a"), [](auto& f) { f.seq = 1; }),
                                  message(QStringLiteral("c"), [](auto& f) { f.seq = 5; }), upload};
    // Without a seq there is nothing to order by, so the message goes to the very end, even behind
    // the upload.
    const QList<ChatMessage> noSeq = merged(base, delivered("n", "k1", 0, kPeer));
    EXPECT_EQ(noSeq.last()->id, QStringLiteral("n")) << "no seq: appended at the end";

    // Seq 3 falls between 1 and 5, so b lands between a and c, and the upload keeps the last
    // place.
    const QList<ChatMessage> lower = merged(base, delivered("b", "k2", 3, kPeer));
    QStringList order;
    for (const ChatMessage& m : lower)
        order.append(m->id);
    EXPECT_EQ(order, (QStringList{"a", "b", "c", "u"}));
}

TEST(IncomingMergeTest, AMissingSenderNameComesFromTheSendersNewestEarlierMessage)
{
    // The history runs from oldest to newest. A search from the end skips the message from "gone",
    // finds Peter in message 2 and never reaches Old in message 1.
    const QList<ChatMessage> history{
        message(QStringLiteral("1"), [](auto& f) { f.senderName = QStringLiteral("Old"); }),
        message(QStringLiteral("2"),
                [](auto& f) {
                    f.senderName = QStringLiteral("Peter");
                    f.senderAvatarUrl = QStringLiteral("https://a/p.png");
                }),
        message(QStringLiteral("3"),
                [](auto& f) {
                    f.senderId = QStringLiteral("gone");
                    f.senderDeleted = true;
                }),
    };
    const QList<ChatMessage> fromPeer = merged(history, delivered("s", "k", 0, kPeer));
    EXPECT_EQ(fromPeer.last()->senderName, QStringLiteral("Peter"));
    EXPECT_EQ(fromPeer.last()->senderAvatarUrl, QStringLiteral("https://a/p.png"));

    // A name in the payload wins over the history and is trimmed, so "  Pete " becomes "Pete" and
    // Peter is not used.
    QJsonObject named = delivered("t", "k2", 0, kPeer);
    named.insert(QStringLiteral("sender"), QJsonObject{{"displayName", "  Pete "}});
    EXPECT_EQ(merged(history, named).last()->senderName, QStringLiteral("Pete"));

    // The only earlier message from this sender is marked deleted and has no name, so the
    // deleted-account label is shown instead of an empty name.
    const QList<ChatMessage> fromGone = merged(history, delivered("u", "k3", 0, QStringLiteral("gone")));
    EXPECT_EQ(fromGone.last()->senderName, deletedAccountLabel());
}

// ---- changes to listed messages ----------------------------------------

TEST(LiveUpdatesTest, EditsFollowTheirRules)
{
    // The first message has k1 as both id and client id, and the second has s2 as id and no client
    // id. This lets one list serve lookups by either key.
    const QList<ChatMessage> list{pending(QStringLiteral("k1"), MessageSendState::Sent),
                                  message(QStringLiteral("s2"), [](auto& f) {
                                      f.content = QStringLiteral("before");
                                      f.setMentionedUserIds({QStringLiteral("u1")});
                                  })};
    // Known only by its client id.
    const QList<ChatMessage> byClient = applyMessageEdited(
        kChat, list, json(R"({"message":{"clientId":"k1","content":"edited","editedAt":"2027-01-01T00:00:00Z"}})"),
        kNow);
    EXPECT_EQ(byClient.first()->content, QStringLiteral("edited"));
    EXPECT_EQ(byClient.first()->editedAt(), QDateTime::fromString("2027-01-01T00:00:00Z", Qt::ISODate).toLocalTime());

    // Each field has its own rule when the payload leaves it out: the text is kept, the edit time
    // falls back to the time passed in, and the mentions are emptied.
    const QList<ChatMessage> bare = applyMessageEdited(kChat, list, json(R"({"messageId":"s2"})"), kNow);
    EXPECT_EQ(bare.at(1)->content, QStringLiteral("before")) << "no content keeps the text";
    EXPECT_EQ(bare.at(1)->editedAt(), kNow) << "no editedAt stamps the local clock";
    EXPECT_TRUE(bare.at(1)->mentionedUserIds().isEmpty()) << "no mentions clears them";

    // The three payloads fail for different reasons: an unknown id, another conversation, and no
    // id at all. Each must return the same buffer.
    for (const char* unchanged : {R"({"messageId":"nope"})", R"({"conversationId":"other","messageId":"s2"})", "{}"})
        EXPECT_EQ(applyMessageEdited(kChat, list, json(unchanged), kNow).constData(), list.constData()) << unchanged;
}

TEST(LiveUpdatesTest, ARepeatedOrUnknownDeleteChangesNothing)
{
    const QList<ChatMessage> list{message(QStringLiteral("s1"))};
    const QList<ChatMessage> deleted = applyMessageUpdate(kChat, list, json(R"({"messageId":"s1"})"));
    // A different buffer shows that the delete wrote to a copy. The original list still holds the
    // undeleted message and can be reused for the unknown id below.
    ASSERT_NE(deleted.constData(), list.constData());
    EXPECT_TRUE(deleted.first()->isDeleted);
    // The message stays in the list, only marked as deleted, so a second delete still finds it and
    // must notice that there is nothing left to change.
    EXPECT_EQ(applyMessageUpdate(kChat, deleted, json(R"({"messageId":"s1"})")).constData(), deleted.constData());
    EXPECT_EQ(applyMessageUpdate(kChat, list, json(R"({"messageId":"s9"})")).constData(), list.constData());
}

TEST(LiveUpdatesTest, ReactionSummariesKeepThePayloadsOrderAndTellMineFromReactedBy)
{
    const QList<ChatMessage> list{message(QStringLiteral("s1"))};
    const QList<ChatMessage> updated = applyReactionsUpdate(kChat, list, json(R"({"conversationId":"c1",
        "messageId":"s1","reactions":[{"emoji":"👍","count":2},{"count":4},{"emoji":"😀"},{"emoji":""}],
        "reactedBy":[{"userId":"me","emoji":"😀"},{"userId":"peer","emoji":"👍"}]})"),
                                                            kMe);
    // A missing count is 0 here, not 1 as in the merge. The entry without an emoji key is dropped,
    // while the one whose emoji is an empty string is kept. Mine is true only for 😀, because
    // reactedBy pairs that emoji with this user and pairs 👍 with the peer.
    const QList<ReactionSummary> expected{
        {QStringLiteral("👍"), 2, false}, {QStringLiteral("😀"), 0, true}, {QString(), 0, false}};
    EXPECT_EQ(updated.first()->reactions(), expected);
}

TEST(LiveUpdatesTest, MoneyStatusesChangeOnlyWhatDiffers)
{
    const auto money = [](const QString& id, const QString& type, const QJsonObject& metadata) {
        return message(id, [&](ChatMessage::Fields& f) {
            f.type = type;
            f.setMetadata(metadata);
        });
    };
    // Both red packet messages carry the same redPacketId, since one packet may be shown by
    // several messages.
    const QList<ChatMessage> list{money("t1", "TRANSFER", {{"status", "PENDING"}}),
                                  money("r1", "RED_PACKET", {{"redPacketId", "p"}, {"status", "OPEN"}}),
                                  money("r2", "RED_PACKET", {{"redPacketId", "p"}, {"status", "OPEN"}})};
    // The status is already PENDING, so the list must come back with its buffer untouched.
    EXPECT_EQ(applyTransferStatus(kChat, list, json(R"({"conversationId":"c1","messageId":"t1","status":"PENDING"})"))
                  .constData(),
              list.constData());
    const QList<ChatMessage> paid =
        applyTransferStatus(kChat, list, json(R"({"conversationId":"c1","messageId":"t1","status":"PAID"})"));
    EXPECT_EQ(paid.first()->metadata()->value("status"), QStringLiteral("PAID"));
    // A red packet update is matched by redPacketId in the metadata, not by message id, so r1 and
    // r2 both change. Only the status is replaced; the packet id has to survive or later updates
    // could not find these messages.
    const QList<ChatMessage> gone =
        applyRedPacketStatus(kChat, list, json(R"({"conversationId":"c1","redPacketId":"p","status":"EMPTY"})"));
    EXPECT_EQ(gone.at(1)->metadata()->value("status"), QStringLiteral("EMPTY"));
    EXPECT_EQ(gone.at(2)->metadata()->value("status"), QStringLiteral("EMPTY"));
    EXPECT_EQ(gone.at(2)->metadata()->value("redPacketId"), QStringLiteral("p"));
}

TEST(LiveUpdatesTest, AReadReceiptSeesOnlyOwnSentMessagesUpToItsTime)
{
    const auto own = [](const QString& id, MessageSendState state, int secondsAgo) {
        return message(id, [&](ChatMessage::Fields& f) {
            f.senderId = kMe;
            f.isMine = true;
            f.sendState = state;
            f.createdAt = kNow.addSecs(-secondsAgo);
        });
    };
    // The cutoff is ten seconds before kNow. The entries aged 30 seconds lie before it and differ
    // only in state, "later" lies after it, and "theirs" is old enough but is not an own message.
    const QList<ChatMessage> list{
        own("sent", MessageSendState::Sent, 30),     own("del", MessageSendState::Delivered, 30),
        own("failed", MessageSendState::Failed, 30), own("sending", MessageSendState::Sending, 30),
        own("later", MessageSendState::Sent, 0),     message(QStringLiteral("theirs"))};
    const QList<ChatMessage> read = applyReadReceipt(list, kNow.addSecs(-10));
    // The order follows the list above. Only Sent and Delivered move to Seen; a Failed or Sending
    // message has not reached the peer, so a receipt says nothing about it.
    const MessageSendState expected[] = {MessageSendState::Seen,    MessageSendState::Seen, MessageSendState::Failed,
                                         MessageSendState::Sending, MessageSendState::Sent, MessageSendState::Sent};
    for (int i = 0; i < list.size(); ++i)
        EXPECT_EQ(read.at(i)->sendState, expected[i]) << list.at(i)->id.toStdString();
    // Repeating the receipt finds no message left to advance, so the same buffer comes back.
    EXPECT_EQ(applyReadReceipt(read, kNow.addSecs(-10)).constData(), read.constData());
}

}  // namespace
