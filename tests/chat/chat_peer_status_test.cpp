// What the direct chat shows of its peer while an upload waits for the
// network, over two clients against the reference server with the real
// upload jobs: the peer's typing mark hides while a job waits and shows
// again once the network is back.
#include "lib/chat/chat_detail_view_model.h"
#include "tests/media/upload_jobs.h"
#include "tests/support/run_task.h"

namespace quillo::testing {
namespace {

constexpr auto kWait = std::chrono::seconds(15);

class ChatPeerStatusTest : public UploadJobsTest {
protected:
    std::shared_ptr<ChatDetailViewModel> openDirect(ChatClient& client, ChatClient& peer, const QString& name)
    {
        auto vm = client.newDirectChat();
        DirectConversation::Fields f;
        f.id = conversationId;
        f.peer = peer.asPeer(name);
        f.relationship = QStringLiteral("FRIEND");
        vm->open(DirectConversation(f), conversationId, std::nullopt);
        EXPECT_TRUE(waitUntil([&] { return !vm->loading() && vm->myUserId(); }, kWait));
        runTask(client.chat->ensureSocketConnected(), kWait);
        settle();
        return vm;
    }
};

TEST_F(ChatPeerStatusTest, ThePeersTypingHidesWhileAnUploadWaitsForTheNetwork)
{
    alice->uploads = service;
    auto aliceChat = openDirect(*alice, *bob, QStringLiteral("Bob"));
    auto bobChat = openDirect(*bob, *alice, QStringLiteral("Alice"));
    EXPECT_FALSE(aliceChat->hasUploadsWaitingForNetwork());

    bobChat->onComposerTextChanged(QStringLiteral("h"));
    ASSERT_TRUE(waitUntil([&] { return aliceChat->typingUserId() == bobId; }, kWait));
    EXPECT_TRUE(aliceChat->isTypingShown());

    goOffline();
    const QString job = start(request(patternBytes(2048)));
    ASSERT_TRUE(reaches(job, AttachmentUploadStatus::WaitingForNetwork));
    EXPECT_TRUE(aliceChat->hasUploadsWaitingForNetwork());
    EXPECT_EQ(aliceChat->typingUserId(), bobId) << "the mark is still held";
    EXPECT_FALSE(aliceChat->isTypingShown());

    goOnline();
    ASSERT_TRUE(waitUntil([&] { return !aliceChat->hasUploadsWaitingForNetwork(); }, kWait));
    EXPECT_TRUE(aliceChat->isTypingShown());
    ASSERT_TRUE(reaches(job, AttachmentUploadStatus::Sent));
    aliceChat->dispose();
    bobChat->dispose();
}

}  // namespace
}  // namespace quillo::testing
