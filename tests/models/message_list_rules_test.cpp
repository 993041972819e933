/*
 * Pins down how orderMessagesBySeq, mergeMessagesWithoutDuplicates and reconcileUploadJobs arrange
 * a chat's messages. Small builders turn short rows into ChatMessage lists and upload snapshots,
 * the function under test runs on them, and ids() flattens the result into a string to compare
 * with the expected order. Many tests also compare constData() pointers: copies of a QList share
 * one buffer, so an equal pointer proves that the same list came back. The reconcile tests use a
 * fixture that collects the exceptions handed to the failure callback.
 */
#include "lib/models/message_list_rules.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace quillo;

namespace {

// Fixed and in UTC, so results depend neither on the clock nor on the machine's time zone.
const QDateTime kBase = QDateTime(QDate(2024, 3, 1), QTime(10, 0), Qt::UTC);
const QString kMe = QStringLiteral("me");

// One table row for make(). Rows fill it by position, so a new field belongs at the end. The text
// fields are plain pointers and must stay valid until make() has copied them into QStrings.
struct Shape {
    const char* id;
    std::optional<qint64> seq;
    // Minutes from kBase, negative for earlier: -5 gives 09:55.
    int minute = 0;
    const char* sender = "peer";
    const char* type = "TEXT";
    MessageSendState state = MessageSendState::Sent;
    const char* clientId = nullptr;
};

// Derives isMine from the sender, so a row cannot name another user and still count as own; the
// pending-media rows rely on the two agreeing.
ChatMessage make(const Shape& s)
{
    ChatMessage::Fields f;
    f.id = QString::fromUtf8(s.id);
    f.seq = s.seq;
    f.createdAt = kBase.addSecs(60 * s.minute);
    f.senderId = QString::fromUtf8(s.sender);
    f.isMine = f.senderId == kMe;
    f.type = QString::fromUtf8(s.type);
    f.sendState = s.state;
    if (s.clientId)
        f.clientId = QString::fromUtf8(s.clientId);
    return ChatMessage(f);
}

QList<ChatMessage> list(std::initializer_list<Shape> shapes)
{
    QList<ChatMessage> messages;
    for (const Shape& s : shapes)
        messages.append(make(s));
    return messages;
}

QString ids(const QList<ChatMessage>& messages)
{
    QStringList out;
    for (const ChatMessage& m : messages)
        out.append(m->id);
    return out.join(QLatin1Char(','));
}

constexpr auto kSending = MessageSendState::Sending;
constexpr auto kFailed = MessageSendState::Failed;

struct OrderCase {
    const char* name;
    QList<ChatMessage> input;
    const char* expected;
    bool unchanged;  // no sort was needed: the very same list comes back
};

TEST(OrderMessagesBySeqTest, Table)
{
    // In the "local keeps its time slot" row s5 is from minute 0 and s4 from minute 1, yet s4
    // comes first because numbers decide; local has no number, and its minute 9 puts it after
    // both. In the "own media still sending" row vid is from minute 0 and still ends up last,
    // whereas the failed file in the next row, also from minute 0, goes by its time and stays
    // first.
    const OrderCase cases[] = {
        {"in order", list({{"a", 1}, {"b", 2}, {"c", 3}}), "a,b,c", true},
        {"one swap", list({{"a", 1, 0}, {"c", 3, 1}, {"b", 2, 2}}), "a,b,c", false},
        {"seq 0 at the head", list({{"z", 0, 5}, {"a", 1, 0}, {"b", 2, 1}}), "z,a,b", false},
        {"pending image last", list({{"a", 1}, {"b", 2}, {"img", std::nullopt, 0, "me", "IMAGE", kSending}}), "a,b,img",
         true},
        {"numbered after the pending image",
         list({{"a", 1, 0}, {"img", std::nullopt, 1, "me", "IMAGE", kSending}, {"b", 2, 2}}), "a,b,img", false},
        {"local keeps its time slot",
         list({{"s5", 5, 0}, {"local", std::nullopt, 9, "me", "TEXT", kSending}, {"s4", 4, 1}}), "s4,s5,local", false},
        {"pending text keeps its place",
         list({{"a", 1, 0}, {"local", std::nullopt, 1, "me", "TEXT", kSending}, {"b", 2, 2}}), "a,local,b", false},
        {"own media still sending stays last though older",
         list({{"vid", std::nullopt, 0, "me", "VIDEO", kSending}, {"a", 1, 1}, {"b", 2, 2}}), "a,b,vid", false},
        {"failed media is not pending", list({{"f", std::nullopt, 0, "me", "FILE", kFailed}, {"a", 1, 1}}), "f,a",
         false},
        {"another user's sending media is not pending",
         list({{"v", std::nullopt, 5, "peer", "VIDEO", kSending}, {"a", 1, 1}}), "a,v", false},
        {"single message", list({{"x", std::nullopt}}), "x", true},
    };
    for (const OrderCase& c : cases) {
        QList<ChatMessage> messages = c.input;
        // c.input still holds the old buffer while the pointers are compared, so a newly allocated
        // list cannot land on the same address and look unchanged. data() in place of constData()
        // would detach the copy before the call.
        const auto before = messages.constData();
        orderMessagesBySeq(messages);
        EXPECT_EQ(ids(messages), QString::fromUtf8(c.expected)) << c.name;
        // A list that needed sorting comes back as a new list, even when the
        // sort kept its order.
        if (c.unchanged)
            EXPECT_EQ(messages.constData(), before) << c.name;
        else
            EXPECT_NE(messages.constData(), before) << c.name;
    }
}

TEST(MergeMessagesTest, Table)
{
    // c1 can be matched by its id or by the pair of sender me and cid1. The s9 row from me hits
    // that pair and is dropped, and the result still reads c1: the merge keeps the listed message
    // instead of replacing it. Batch entries are compared with the current list, not with each
    // other, which is why n appears twice.
    const QList<ChatMessage> current = list({{"a", 1, 0}, {"c1", std::nullopt, 1, "me", "TEXT", kSending, "cid1"}});
    struct Case {
        const char* name;
        QList<ChatMessage> batch;
        const char* expected;
    } cases[] = {
        {"new message ordered in", list({{"b", 2, 2}}), "a,c1,b"},
        {"same id adds nothing", list({{"a", 1, 0}}), "a,c1"},
        {"same sender and client id adds nothing", list({{"s9", 9, 3, "me", "TEXT", MessageSendState::Sent, "cid1"}}),
         "a,c1"},
        {"same client id of another sender is new",
         list({{"s9", 9, 3, "peer", "TEXT", MessageSendState::Sent, "cid1"}}), "a,c1,s9"},
        {"batch duplicates of each other both stay", list({{"n", 5, 4}, {"n", 5, 4}}), "a,c1,n,n"},
        {"older page goes before", list({{"p1", -1, -5}}), "p1,a,c1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(mergeMessagesWithoutDuplicates(current, c.batch)), QString::fromUtf8(c.expected)) << c.name;

    const QList<ChatMessage> same = mergeMessagesWithoutDuplicates(current, {});
    EXPECT_EQ(same.constData(), current.constData());
}

TEST(MergeMessagesTest, LargeBatchUsesTheSameRules)
{
    QList<ChatMessage> current;
    QList<ChatMessage> batch;
    for (int i = 0; i < 40; ++i) {
        const std::string id = "m" + std::to_string(i);
        const std::string cid = "c" + std::to_string(i);
        current.append(make({id.c_str(), i + 1, i, "me", "TEXT", MessageSendState::Sent, cid.c_str()}));
    }
    // Forty listed (by id or by client key) and forty new ones.
    for (int i = 0; i < 40; ++i) {
        // Odd rows repeat a listed id, such as m1. Even rows have an unknown id, such as echo0,
        // and are recognised by sender me with client id c0. A merge that looked at ids alone
        // would keep those 20 rows and end with 100 messages instead of 80.
        const std::string id = (i % 2 ? "m" : "echo") + std::to_string(i);
        const std::string cid = "c" + std::to_string(i);
        batch.append(make({id.c_str(), i + 1, i, "me", "TEXT", MessageSendState::Sent, cid.c_str()}));
        const std::string fresh = "new" + std::to_string(i);
        // Fresh numbers start at 100, above the 40 of the last listed message, so new0 must
        // directly follow m39.
        batch.append(make({fresh.c_str(), 100 + i, 100 + i}));
    }
    const QList<ChatMessage> merged = mergeMessagesWithoutDuplicates(current, batch);
    ASSERT_EQ(merged.size(), 80);
    EXPECT_EQ(merged[39]->id, QStringLiteral("m39"));
    EXPECT_EQ(merged[40]->id, QStringLiteral("new0"));
}

// One upload job for the reconcile table.
AttachmentUploadSnapshot job(const char* clientId, const char* type, AttachmentUploadStatus status,
                             const char* sender = "me")
{
    AttachmentUploadSnapshot j;
    j.request.clientId = QString::fromUtf8(clientId);
    j.request.conversationId = QStringLiteral("conv");
    j.request.senderId = QString::fromUtf8(sender);
    j.request.type = QString::fromUtf8(type);
    j.request.createdAt = kBase.addSecs(3600);
    j.request.mimeType = QStringLiteral("video/mp4");
    // No size is set here, so the 321 that tests read back from fileSize() is the length of this
    // data.
    j.request.data = QByteArray(321, 'x');
    j.request.localPath = QStringLiteral("/tmp/clip.mp4");
    j.request.durationMs = 4000;
    j.request.width = 640;
    j.request.height = 360;
    j.request.text = QStringLiteral("look");
    j.state.status = status;
    return j;
}

// An upload before the server's answer: the id equals the client id, which is also what links the
// message to its job, and no number is set.
ChatMessage pendingUpload(const char* clientId, const char* type, MessageSendState state, const char* sender = "me")
{
    ChatMessage::Fields f;
    f.id = QString::fromUtf8(clientId);
    f.clientId = QString::fromUtf8(clientId);
    f.senderId = QString::fromUtf8(sender);
    f.isMine = f.senderId == kMe;
    f.type = QString::fromUtf8(type);
    f.sendState = state;
    f.createdAt = kBase.addSecs(3600);
    // Both local paths have to disappear once the upload is sent, while the unrelated key must
    // survive, so a cleanup that wiped all metadata would fail the test.
    f.setMetadata(QJsonObject{{QStringLiteral("localMediaPath"), QStringLiteral("/tmp/clip.mp4")},
                              {QStringLiteral("localAudioPath"), QStringLiteral("/tmp/a.m4a")},
                              {QStringLiteral("keep"), 1}});
    return ChatMessage(f);
}

// Runs reconcileUploadJobs as user me and records what the failure callback receives. Googletest
// builds a new fixture for each test, so failures starts empty, but it adds up over several calls
// within one test.
class ReconcileUploadJobsTest : public ::testing::Test {
protected:
    QList<ChatMessage> reconcile(const QList<ChatMessage>& messages, const QList<AttachmentUploadSnapshot>& jobs,
                                 bool addMissingVideos = false, const QString& conversationId = QStringLiteral("conv"))
    {
        return reconcileUploadJobs(
            conversationId, messages, [this](const std::exception_ptr& e) { failures.append(e); }, addMissingVideos,
            jobs, kMe);
    }
    QList<std::exception_ptr> failures;
};

TEST_F(ReconcileUploadJobsTest, EchoAlreadyListedRemovesThePendingCopy)
{
    // s1 has no client id, so its link to c1 is the job's serverMessageId. Turning c1 into the
    // server message here would list s1 twice.
    const QList<ChatMessage> messages = {make({"a", 1}), pendingUpload("c1", "IMAGE", kSending),
                                         make({"s1", 2, 61, "me", "IMAGE"})};
    AttachmentUploadSnapshot sent = job("c1", "IMAGE", AttachmentUploadStatus::Sent);
    sent.state.serverMessageId = QStringLiteral("s1");
    sent.state.serverSeq = 2;
    EXPECT_EQ(ids(reconcile(messages, {sent})), QStringLiteral("a,s1"));
}

TEST_F(ReconcileUploadJobsTest, WithoutEchoThePendingMessageBecomesTheServerOne)
{
    // The upload is from 11:00, later than m8 at 10:01, yet it must land between m5 and m8,
    // because its new number 7 takes over from the time.
    const QList<ChatMessage> messages = {make({"m5", 5, 0}), make({"m8", 8, 1}),
                                         pendingUpload("c1", "IMAGE", kSending)};
    AttachmentUploadSnapshot sent = job("c1", "IMAGE", AttachmentUploadStatus::Sent);
    sent.request.mimeType = QStringLiteral("image/png");
    sent.request.size.reset();
    sent.state.serverMessageId = QStringLiteral("s7");
    sent.state.serverSeq = 7;
    sent.state.attachmentId = QStringLiteral("f7");
    sent.state.mediaUrl = QStringLiteral("https://files/f7");
    sent.state.mentionedUserIds = QStringList{QStringLiteral("u3")};
    sent.state.mentionsAll = true;

    const QList<ChatMessage> result = reconcile(messages, {sent});
    ASSERT_EQ(ids(result), QStringLiteral("m5,s7,m8"));
    const ChatMessage& m = result[1];
    EXPECT_EQ(m->seq, 7);
    // The id becomes s7 but the client id stays, so the message can still be matched by sender and
    // client id as well as by its new id.
    EXPECT_EQ(m->clientId, QStringLiteral("c1"));
    EXPECT_EQ(m->attachmentId(), QStringLiteral("f7"));
    EXPECT_EQ(m->mediaUrl(), QStringLiteral("https://files/f7"));
    EXPECT_EQ(m->mimeType(), QStringLiteral("image/png"));
    EXPECT_EQ(m->fileSize(), 321);
    EXPECT_EQ(m->durationMs(), 4000);
    EXPECT_EQ(m->sendState, MessageSendState::Sent);
    EXPECT_EQ(m->mentionedUserIds(), QStringList{QStringLiteral("u3")});
    EXPECT_TRUE(m->mentionsAll);
    EXPECT_EQ(m->metadata(), QJsonObject({{QStringLiteral("keep"), 1}}));
    // The caller's list is never touched.
    EXPECT_EQ(ids(messages), QStringLiteral("m5,m8,c1"));
    EXPECT_EQ(messages[2]->sendState, kSending);
}

TEST_F(ReconcileUploadJobsTest, FailureCallbackRunsOnce)
{
    QList<ChatMessage> messages = {pendingUpload("c1", "FILE", kSending)};
    AttachmentUploadSnapshot failed = job("c1", "FILE", AttachmentUploadStatus::Failed);
    failed.state.error = std::make_exception_ptr(std::runtime_error("disk full"));

    // The result replaces the input, so the second pass sees the same job but a message already
    // marked Failed. That state is what keeps the callback from running again.
    messages = reconcile(messages, {failed});
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(messages[0]->sendState, kFailed);
    EXPECT_THROW(std::rethrow_exception(failures[0]), std::runtime_error);

    const QList<ChatMessage> again = reconcile(messages, {failed});
    EXPECT_EQ(failures.size(), 1);
    EXPECT_EQ(again.constData(), messages.constData());
}

TEST_F(ReconcileUploadJobsTest, AnotherUsersVideoIsNeverTouched)
{
    // The same kinds of job do change the list when the upload is from me, as the tests below
    // show, so the equal pointer proves that the sender is what decides here.
    const QList<ChatMessage> messages = {pendingUpload("c1", "VIDEO", kFailed, "peer")};
    const QList<AttachmentUploadSnapshot> jobs = {job("c1", "VIDEO", AttachmentUploadStatus::Uploading, "peer"),
                                                  job("c2", "VIDEO", AttachmentUploadStatus::Failed, "peer")};
    const QList<ChatMessage> result = reconcile(messages, jobs, true);
    EXPECT_EQ(result.constData(), messages.constData());
    EXPECT_TRUE(failures.isEmpty());
    // Without a signed-in user no video counts as own.
    const QList<ChatMessage> anonymous =
        reconcileUploadJobs(QStringLiteral("conv"), messages, {}, true,
                            {job("c3", "VIDEO", AttachmentUploadStatus::Uploading, "")}, QString());
    EXPECT_EQ(anonymous.size(), 1);
}

TEST_F(ReconcileUploadJobsTest, OwnMissingVideoIsAddedBack)
{
    const QList<ChatMessage> messages = {make({"a", 1})};
    // Unfinished and failed uploads bring their video back, with WaitingForNetwork shown as
    // Sending. A Sent job adds nothing even with the flag on, and an Uploading job adds nothing
    // with it off.
    struct Case {
        AttachmentUploadStatus status;
        bool add;
        const char* expected;
        std::optional<MessageSendState> state;
    } cases[] = {
        {AttachmentUploadStatus::Uploading, true, "a,v1", kSending},
        {AttachmentUploadStatus::WaitingForNetwork, true, "a,v1", kSending},
        {AttachmentUploadStatus::Failed, true, "a,v1", kFailed},
        {AttachmentUploadStatus::Sent, true, "a", std::nullopt},
        {AttachmentUploadStatus::Uploading, false, "a", std::nullopt},
    };
    for (const Case& c : cases) {
        const QList<ChatMessage> result = reconcile(messages, {job("v1", "VIDEO", c.status)}, c.add);
        EXPECT_EQ(ids(result), QString::fromUtf8(c.expected));
        if (!c.state)
            continue;
        // The video from 11:00 sorts behind a from 10:00, so it is the last entry. Its values come
        // from the job, since the list held no message to copy them from.
        const ChatMessage& v = result.last();
        EXPECT_EQ(v->sendState, *c.state);
        EXPECT_EQ(v->clientId, QStringLiteral("v1"));
        EXPECT_TRUE(v->isMine);
        EXPECT_EQ(v->senderId, kMe);
        EXPECT_EQ(v->content, QStringLiteral("look"));
        EXPECT_EQ(v->type, QStringLiteral("VIDEO"));
        EXPECT_EQ(v->fileSize(), 321);
        EXPECT_EQ(v->durationMs(), 4000);
        EXPECT_EQ(v->width(), 640);
        EXPECT_EQ(v->metadata(), QJsonObject({{QStringLiteral("localMediaPath"), QStringLiteral("/tmp/clip.mp4")}}));
    }
    // An image job without its message is not re-added.
    EXPECT_EQ(ids(reconcile(messages, {job("i1", "IMAGE", AttachmentUploadStatus::Uploading)}, true)),
              QStringLiteral("a"));
}

TEST_F(ReconcileUploadJobsTest, UploadingRetriesFailedAndRefreshesVideoSize)
{
    // Three outcomes in one pass: img goes from Failed back to Sending, vid is already Sending but
    // lacks the request's size and duration, and still needs no change. An image that is already
    // Sending is not given the job's width, while img receives it along with the retry.
    const QList<ChatMessage> messages = {pendingUpload("img", "IMAGE", kFailed),
                                         pendingUpload("vid", "VIDEO", kSending),
                                         pendingUpload("still", "IMAGE", kSending)};
    const QList<ChatMessage> result =
        reconcile(messages, {job("img", "IMAGE", AttachmentUploadStatus::WaitingForNetwork),
                             job("vid", "VIDEO", AttachmentUploadStatus::Uploading),
                             job("still", "IMAGE", AttachmentUploadStatus::Uploading)});
    EXPECT_EQ(result[0]->sendState, kSending);
    EXPECT_EQ(result[0]->width(), 640);
    EXPECT_EQ(result[1]->durationMs(), 4000);
    EXPECT_EQ(result[1]->height(), 360);
    // The list itself is new because img and vid changed, but an untouched message must go on
    // sharing its data instead of being rebuilt with equal values.
    EXPECT_TRUE(result[2].sharesDataWith(messages[2]));

    // Once the video carries the request's values, it is left alone.
    const QList<ChatMessage> settled = reconcile(result, {job("vid", "VIDEO", AttachmentUploadStatus::Uploading)});
    EXPECT_EQ(settled.constData(), result.constData());
}

TEST_F(ReconcileUploadJobsTest, SkipsOtherConversationsDeletedAndConfirmedMessages)
{
    // Both jobs in this conversation are Failed, so a missed check for deleted or confirmed
    // messages would show up as a new list and an entry in failures.
    ChatMessage deleted = pendingUpload("d1", "IMAGE", kSending).copyWith({.isDeleted = true});
    const QList<ChatMessage> messages = {deleted, pendingUpload("ok", "IMAGE", MessageSendState::Sent)};
    AttachmentUploadSnapshot other = job("d1", "IMAGE", AttachmentUploadStatus::Failed);
    other.request.conversationId = QStringLiteral("elsewhere");
    const QList<AttachmentUploadSnapshot> jobs = {other, job("d1", "IMAGE", AttachmentUploadStatus::Failed),
                                                  job("ok", "IMAGE", AttachmentUploadStatus::Failed)};
    EXPECT_EQ(reconcile(messages, jobs).constData(), messages.constData());
    EXPECT_EQ(reconcile(messages, jobs, true, QString()).constData(), messages.constData());
    EXPECT_TRUE(failures.isEmpty());
}

TEST(MessageListSharingTest, CopyingAHundredThousandMessagesCopiesPointers)
{
    QList<ChatMessage> messages;
    messages.reserve(100000);
    for (int i = 0; i < 100000; ++i) {
        ChatMessage::Fields f;
        f.id = QStringLiteral("m%1").arg(i);
        f.seq = i + 1;
        f.createdAt = kBase.addSecs(i);
        messages.append(ChatMessage(std::move(f)));
    }
    const QList<ChatMessage> copy = messages;  // NOLINT(performance-unnecessary-copy-initialization)
    EXPECT_EQ(copy.constData(), messages.constData());

    // A merge that makes a new list still shares every message's data.
    const QList<ChatMessage> merged = mergeMessagesWithoutDuplicates(messages, {make({"fresh", 100001, 200000})});
    ASSERT_EQ(merged.size(), 100001);
    // The step of 997 samples 101 messages, from index 0 to 99700. fresh has the highest number
    // and the latest time, so the old messages keep their index and can be compared one to one.
    for (qsizetype i = 0; i < messages.size(); i += 997)
        EXPECT_TRUE(merged[i].sharesDataWith(messages[i]));
    EXPECT_EQ(merged.last()->id, QStringLiteral("fresh"));
}

}  // namespace
