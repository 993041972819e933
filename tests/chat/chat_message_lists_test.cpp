// The list rules of the chats: the latest-page merge and the state change by client id.
#include "lib/chat/chat_message_lists.h"
#include "lib/models/chat_session_records.h"

#include <gtest/gtest.h>

using namespace quillo;

namespace {

// Runs the list rules on plain messages, with no client or server. message() builds the input: the
// creation time grows by one second per seq, and a message without a seq counts as 100, so local
// messages are later than the page's, whose seq runs from 1 to 9. The merge and the state change
// are then compared by id through idsOf, and by shared storage where nothing may change. The last
// test covers the mention spans and the reaction record.
ChatMessage message(const QString& id, std::optional<qint64> seq, const QString& sender = QStringLiteral("u1"),
                    std::optional<QString> clientId = std::nullopt, MessageSendState state = MessageSendState::Sent,
                    const QString& type = QStringLiteral("TEXT"), bool mine = false)
{
    ChatMessage::Fields f;
    f.id = id;
    f.seq = seq;
    f.senderId = sender;
    f.clientId = clientId;
    f.sendState = state;
    f.type = type;
    f.isMine = mine;
    f.createdAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000 + seq.value_or(100) * 1000);
    return ChatMessage(std::move(f));
}

QStringList idsOf(const QList<ChatMessage>& messages)
{
    QStringList ids;
    for (const ChatMessage& m : messages)
        ids << m->id;
    return ids;
}

TEST(MergeLatestPageTest, ThePageWinsAndLocalOnlyMessagesStay)
{
    // A message that the server has not answered yet uses its client id as its id and has no seq.
    const ChatMessage pending = message(QStringLiteral("c-1"), std::nullopt, QStringLiteral("me"),
                                        QStringLiteral("c-1"), MessageSendState::Sending, QStringLiteral("TEXT"), true);
    const ChatMessage failed = message(QStringLiteral("c-2"), std::nullopt, QStringLiteral("me"), QStringLiteral("c-2"),
                                       MessageSendState::Failed, QStringLiteral("TEXT"), true);
    const ChatMessage uploading =
        message(QStringLiteral("c-3"), std::nullopt, QStringLiteral("me"), QStringLiteral("c-3"),
                MessageSendState::Sending, QStringLiteral("IMAGE"), true);
    // The server's copy has another id, s-9, and the only link to the pending message is the
    // client id c-1. Matching by id alone would leave both in the list.
    const ChatMessage serverCopy = message(QStringLiteral("s-9"), 9, QStringLiteral("me"), QStringLiteral("c-1"));
    struct Case {
        const char* name;
        QList<ChatMessage> local;
        QList<ChatMessage> page;
        QStringList expected;
    };
    // The second and third cases hold local messages whose client id is not on the page: they are
    // kept and stand after the page's messages.
    const QList<Case> cases = {
        {"the page's copy of a pending message replaces it",
         {message("s-1", 1), pending},
         {message("s-1", 1), serverCopy},
         {"s-1", "s-9"}},
        {"a local failed message the page lacks stays",
         {message("s-1", 1), failed},
         {message("s-1", 1), message("s-2", 2)},
         {"s-1", "s-2", "c-2"}},
        {"an own media message still sending stays last",
         {uploading},
         {message("s-4", 4), message("s-5", 5)},
         {"s-4", "s-5", "c-3"}},
        {"a page message with the same id replaces the local one",
         {message("s-1", 1, "u2")},
         {message("s-1", 1)},
         {"s-1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<ChatMessage> merged = mergeLatestPage(c.local, c.page);
        EXPECT_EQ(idsOf(merged), c.expected);
    }
    const QList<ChatMessage> local{pending};
    // The result must be the very same shared list, not an equal copy.
    EXPECT_TRUE(mergeLatestPage(local, {}).isSharedWith(local)) << "an empty page changes nothing";
}

TEST(SetStateByClientIdTest, OnlyTheOwnMessageWithThatClientIdChanges)
{
    const ChatMessage mine = message(QStringLiteral("c-1"), std::nullopt, QStringLiteral("me"), QStringLiteral("c-1"),
                                     MessageSendState::Sending, QStringLiteral("TEXT"), true);
    // Bob-like traffic from another user may carry the same client id by chance, so the client id
    // alone must not select a message; this one is not marked as mine.
    const ChatMessage theirs = message(QStringLiteral("x"), 1, QStringLiteral("u2"), QStringLiteral("c-1"));
    const QList<ChatMessage> list{theirs, mine};
    // Success swaps the temporary id for the server's: c-1 becomes s-1, and the message keeps its
    // place.
    const QList<ChatMessage> sent =
        setStateByClientId(list, QStringLiteral("c-1"), MessageSendState::Sent, QStringLiteral("s-1"));
    EXPECT_EQ(idsOf(sent), (QStringList{"x", "s-1"}));
    EXPECT_EQ(sent.at(1)->sendState, MessageSendState::Sent);
    EXPECT_TRUE(sent.at(0).sharesDataWith(theirs));
    const QList<ChatMessage> failed =
        setStateByClientId(list, QStringLiteral("c-1"), MessageSendState::Failed, QString());
    EXPECT_EQ(failed.at(1)->id, QStringLiteral("c-1")) << "an empty server id keeps the id";
    // An unknown client id gives back the same shared list without a copy.
    EXPECT_TRUE(setStateByClientId(list, QStringLiteral("other"), MessageSendState::Sent).isSharedWith(list));
}

TEST(ChatSessionRecordsTest, MentionSpansGiveTheSendsMentions)
{
    // The first two spans name the same user, one with spaces around the id, and must give a
    // single u1. The third mentions everyone and has no user id, and the blank id of the last adds
    // nobody.
    const QList<MentionSpan> spans{{0, 4, QStringLiteral(" u1 "), false},
                                   {5, 9, QStringLiteral("u1"), false},
                                   {10, 14, std::nullopt, true},
                                   {15, 18, QStringLiteral(""), false}};
    EXPECT_EQ(mentionUserIdsOf(spans), QStringList{QStringLiteral("u1")});
    EXPECT_TRUE(mentionsAllOf(spans));
    // The first two spans leave out the one that mentions everyone.
    EXPECT_FALSE(mentionsAllOf(spans.mid(0, 2)));
    // withMyReaction takes the new total, not an amount to add: 2 becomes 3, and the own mark is
    // set.
    const ReactionSummary mine = ReactionSummary{QStringLiteral("👍"), 2, false}.withMyReaction(3);
    EXPECT_EQ(mine, (ReactionSummary{QStringLiteral("👍"), 3, true}));
}

}  // namespace
