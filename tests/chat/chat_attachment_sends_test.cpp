// The attachment and voice sends of both chat view models and the actions on
// their pending or failed messages, over two clients against the reference
// server with the real upload jobs: the size limits, a locked group, images
// and PDFs reaching the peer, the discard refusal, cancel-and-delete with and
// without a server id (and a job parked after its upload), and the group's
// retry and removal.
#include "lib/chat/chat_detail_view_model.h"
#include "lib/chat/group_chat_view_model.h"
#include "tests/media/upload_jobs.h"
#include "tests/support/run_task.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>

using namespace quillo;
using namespace quillo::testing;

namespace {

// Passed to each wait and each task run on its own, so a test made of several waits can last
// longer than 20 seconds in total.
constexpr auto kWait = std::chrono::seconds(20);

// Encodes a real PNG in memory, so the image test uploads bytes that agree with the size and MIME
// type it stages. The buffer writes straight into the byte array, which is why it is declared
// after it and destroyed before it.
QByteArray pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels; filling it gives the file defined content.
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Wraps a path as a factory for devices rather than as one open device. Each call opens the file
// afresh and so reads from its first byte, and a file that is gone or unreadable gives null. The
// path is captured by value because the factory is handed on and may be called after the caller's
// string has gone.
std::function<std::shared_ptr<QIODevice>()> opener(const QString& path)
{
    // The return type is spelled out because the two returns, a null pointer and a pointer to
    // QFile, would not deduce to one type.
    return [path]() -> std::shared_ptr<QIODevice> {
        auto file = std::make_shared<QFile>(path);
        if (!file->open(QIODevice::ReadOnly))
            return nullptr;
        return file;
    };
}

// A file of the app's temporary folder, where a declined send may delete it.
QString tempFile(const QString& suffix, const QByteArray& bytes)
{
    // The random name keeps the cases of a loop apart, so a later check that the file exists or is
    // gone speaks of that case's file alone.
    const QString path = localTempPath(QUuid::createUuid().toString(QUuid::WithoutBraces) + suffix);
    QFile file(path);
    // An EXPECT rather than an ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. The file is closed, and its bytes flushed, when the QFile goes out of scope
    // at the return.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// Returns the first match in list order, or nothing. It can serve as a wait condition through
// has_value(), and callers dereference the result only after such a wait has shown that the
// message arrived.
std::optional<ChatMessage> byType(const QList<ChatMessage>& messages, const QString& type)
{
    for (const ChatMessage& m : messages) {
        if (m->type == type)
            return m;
    }
    return std::nullopt;
}

// Fixture for two clients, alice and bob, who open the same conversation through separate view
// models. Sends start at alice, whose client is given the upload service; bob's view models mostly
// serve to observe what arrives. The helpers return a view model only after its loading has been
// waited for, and the fixture keeps a reference to each one until teardown.
class ChatAttachmentSendsTest : public UploadJobsTest {
protected:
    void SetUp() override
    {
        // The base setup has to come first, since the next line uses both the client and the
        // service that the base class holds.
        UploadJobsTest::SetUp();
        alice->uploads = service;
    }
    void TearDown() override
    {
        // The view models are disposed before the base teardown, while the clients they were made
        // from are still in place. The test body's own pointers are already gone by now, so the
        // list is what keeps the models alive up to this point.
        for (const auto& vm : opened)
            vm->dispose();
        opened.clear();
        UploadJobsTest::TearDown();
    }
    // Opens the fixture's shared direct conversation as seen by one client, with the other as its
    // friend. Calling it twice with the clients swapped gives both ends of the same chat.
    std::shared_ptr<ChatDetailViewModel> openDirect(ChatClient& client, ChatClient& peer, const QString& name)
    {
        auto vm = client.newDirectChat();
        DirectConversation::Fields f;
        f.id = conversationId;
        f.peer = peer.asPeer(name);
        f.relationship = QStringLiteral("FRIEND");
        vm->open(DirectConversation(f), conversationId, std::nullopt);
        // Waits for the user id as well as for the end of loading, because the tests compare
        // sender ids and ownership on the messages they create right afterwards.
        EXPECT_TRUE(waitUntil([&] { return !vm->loading() && vm->myUserId(); }, kWait));
        // Connecting the socket before returning means a message sent by the other side later in
        // the test can arrive live, without the chat being opened again.
        runTask(client.chat->ensureSocketConnected(), kWait);
        settle();
        opened << vm;
        return vm;
    }
    // Creates the group on the server with alice as owner and bob as the other member, and returns
    // its id for both clients to open.
    QString addGroup()
    {
        return world
            .addConversation(QJsonObject{{QStringLiteral("type"), QStringLiteral("GROUP")},
                                         {QStringLiteral("name"), QStringLiteral("Team")},
                                         {QStringLiteral("members"), QJsonArray{aliceId, bobId}},
                                         {QStringLiteral("owner"), aliceId}})
            .id;
    }
    // Opens a group from locally built fields. The optional edit runs before the view model is
    // constructed and touches these fields alone: the group on the server stays as addGroup() made
    // it, so a test can show one client a locked group without locking it for real.
    std::shared_ptr<GroupChatViewModel> openGroup(ChatClient& client, const QString& id,
                                                  std::function<void(GroupConversation::Fields&)> edit = {})
    {
        GroupConversation::Fields f;
        f.id = id;
        f.name = QStringLiteral("Team");
        f.myUserId = client.userId;
        // An empty std::function would throw when called, so the default argument has to be
        // skipped here.
        if (edit)
            edit(f);
        auto vm = client.newGroupChat(GroupConversation(std::move(f)));
        vm->open();
        // Pinned messages are waited for along with the history, so neither load is still running
        // when a test starts to count messages.
        EXPECT_TRUE(waitUntil([&] { return vm->pinnedLoaded() && !vm->loading(); }, kWait));
        runTask(client.chat->ensureSocketConnected(), kWait);
        settle();
        opened << vm;
        return vm;
    }
    // Counts the delete requests for one message id. For a message that was never sent the id is
    // its client id, so a count of 0 there shows that the local key did not leak into a server
    // call.
    int deletesOf(const QString& messageId)
    {
        return requestCount(QStringLiteral("DELETE"), QStringLiteral("/api/messages/") + messageId);
    }
    // The client id of the newest message, which is also the key of its upload job and of its send
    // gate. The list must not be empty and its last message must carry a client id, since both are
    // dereferenced unchecked.
    QString keyOfLast(const ChatSessionViewModel& vm) const { return *vm.messages().last()->clientId; }
    // A staged PDF handed over while offline, so that its send can be held
    // before the job starts; then uploaded and held before its send.
    QString sendHeldAfterUpload(ChatDetailViewModel& vm, const QString& name)
    {
        goOffline();
        vm.stageAttachment(QByteArray("%PDF-1.4 ") + name.toUtf8(), QStringLiteral("application/pdf"), name);
        // True here means that the file was handed over to a job, not that it was uploaded; the
        // client is still offline.
        EXPECT_TRUE(runTask(vm.sendStagedAttachment(std::nullopt), kWait));
        const QString key = keyOfLast(vm);
        EXPECT_TRUE(reaches(key, AttachmentUploadStatus::WaitingForNetwork));
        // The gate is closed while the job is still parked. Closed after going online, it would
        // race with the job, which might already have sent its message.
        sendGates.close(key);
        goOnline();
        // The sending flag marks that the upload is over and the job has moved on to its send,
        // which the gate now holds. The helper returns online with the gate closed, so the caller
        // has to open it or cancel the job.
        EXPECT_TRUE(waitUntil([&] { return stateOf(key).sending; }, kWait));
        return key;
    }

    // Holds direct and group view models through their common base, which is enough for disposing
    // them.
    QList<std::shared_ptr<ChatSessionViewModel>> opened;
};

// ---------------------------------------------------------------- sends

TEST_F(ChatAttachmentSendsTest, AStagedImageReachesThePeerAsAnImageWithItsSizeAndAPdfAsAFile)
{
    auto aliceChat = openDirect(*alice, *bob, QStringLiteral("Bob"));
    auto bobChat = openDirect(*bob, *alice, QStringLiteral("Alice"));

    // The size is passed along with the bytes; the same 40 by 30 is expected on the pending
    // message and then on the peer's copy.
    aliceChat->stageAttachment(pngBytes(40, 30), QStringLiteral("image/png"), QStringLiteral("view.png"), 40, 30);
    ASSERT_TRUE(runTask(aliceChat->sendStagedAttachment(QStringLiteral("the view")), kWait));
    EXPECT_FALSE(aliceChat->stagedAttachment().has_value()) << "cleared right after the pending message";
    const ChatMessage pending = aliceChat->messages().last();
    EXPECT_EQ(pending->type, QStringLiteral("IMAGE"));
    EXPECT_EQ(pending->sendState, MessageSendState::Sending);
    EXPECT_EQ(pending->content, QStringLiteral("the view"));
    EXPECT_EQ(pending->width(), 40);
    EXPECT_EQ(pending->height(), 30);
    // Until the server has assigned an id, a pending message uses its client id as its id. The
    // last check of this test shows the other half: once sent, the two differ.
    EXPECT_EQ(pending->id, *pending->clientId);
    EXPECT_EQ(pending->senderId, aliceId);
    EXPECT_TRUE(pending->isMine);

    ASSERT_TRUE(waitUntil([&] { return byType(bobChat->messages(), QStringLiteral("IMAGE")).has_value(); }, kWait));
    const ChatMessage image = *byType(bobChat->messages(), QStringLiteral("IMAGE"));
    EXPECT_EQ(image->width(), 40);
    EXPECT_EQ(image->height(), 30);
    EXPECT_EQ(image->content, QStringLiteral("the view"));
    EXPECT_TRUE(image->attachmentId().has_value());

    aliceChat->stageAttachment(QByteArray("%PDF-1.4 plan"), QStringLiteral("application/pdf"),
                               QStringLiteral("plan.pdf"));
    ASSERT_TRUE(runTask(aliceChat->sendStagedAttachment(std::nullopt), kWait));
    EXPECT_EQ(aliceChat->messages().last()->type, QStringLiteral("FILE"));
    // Sending without a caption gives empty content, not a text made up from the file name.
    EXPECT_EQ(aliceChat->messages().last()->content, QString());
    ASSERT_TRUE(waitUntil([&] { return byType(bobChat->messages(), QStringLiteral("FILE")).has_value(); }, kWait));
    const ChatMessage file = *byType(bobChat->messages(), QStringLiteral("FILE"));
    EXPECT_EQ(file->fileName(), QStringLiteral("plan.pdf"));
    EXPECT_EQ(file->mimeType(), QStringLiteral("application/pdf"));
    // The peer can receive the message before alice's own copy is marked as sent, so her state
    // needs a wait of its own before the id is compared.
    ASSERT_TRUE(waitUntil([&] { return aliceChat->messages().last()->sendState == MessageSendState::Sent; }, kWait));
    EXPECT_NE(aliceChat->messages().last()->id, *aliceChat->messages().last()->clientId);
}

TEST_F(ChatAttachmentSendsTest, AStagedFileIsHandedOverUpTo25MiBAndOtherwiseStaysStaged)
{
    auto chat = openDirect(*alice, *bob, QStringLiteral("Bob"));
    // Offline, so a handed-over job waits instead of uploading 25 MiB.
    goOffline();
    struct Case {
        const char* name;
        qint64 size;
        const char* mimeType;
        const char* fileName;
        bool handedOver;
    };
    // The limit is inclusive: 25 * 1024 * 1024 = 26,214,400 bytes are handed over and one byte
    // more is not. The other cases each leave out one required part: the MIME type, the name or
    // the bytes.
    const Case cases[] = {
        {"at the limit", 26'214'400, "application/octet-stream", "big.bin", true},
        {"one byte more", 26'214'401, "application/octet-stream", "big.bin", false},
        {"no MIME type", 10, "", "a.bin", false},
        {"no name", 10, "application/octet-stream", "", false},
        {"no bytes", 0, "application/octet-stream", "a.bin", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chat->stageAttachment(QByteArray(static_cast<int>(c.size), 'x'), QString::fromLatin1(c.mimeType),
                              QString::fromLatin1(c.fileName));
        // Both counts are taken anew for each case, because the accepted first case leaves its job
        // and its message behind for the rest of the loop.
        const qsizetype jobs = service->jobs().size();
        const qsizetype shown = chat->messages().size();
        EXPECT_EQ(runTask(chat->sendStagedAttachment(std::nullopt), kWait), c.handedOver);
        // A refusal keeps the file staged, while a handover clears it.
        EXPECT_EQ(chat->stagedAttachment().has_value(), !c.handedOver);
        EXPECT_EQ(chat->messages().size(), shown + (c.handedOver ? 1 : 0));
        if (c.handedOver) {
            ASSERT_TRUE(reaches(keyOfLast(*chat), AttachmentUploadStatus::WaitingForNetwork));
            // The job was created with the full size even though no byte has been uploaded yet.
            EXPECT_EQ(service->uploadStateOf(keyOfLast(*chat))->request.byteSize(), c.size);
        } else {
            EXPECT_EQ(service->jobs().size(), jobs);
        }
        // Removes what a refused case left staged. After the last case it also sets up the final
        // check, which sends with nothing staged.
        chat->clearStagedAttachment();
    }
    // With the client offline throughout, even the accepted file must not have reached the server.
    EXPECT_EQ(creates(), 0);
    // Without a staged file there is nothing to send.
    EXPECT_FALSE(runTask(chat->sendStagedAttachment(std::nullopt), kWait));
}

TEST_F(ChatAttachmentSendsTest, VoiceMessagesOf1ByteTo20MiBAreSentAndOthersRefusedAndDeleted)
{
    auto direct = openDirect(*alice, *bob, QStringLiteral("Bob"));
    auto group = openGroup(*alice, addGroup());
    goOffline();
    struct Case {
        qint64 size;
        bool sent;
    };
    // 20 * 1024 * 1024 = 20,971,520 bytes is the largest size sent, and 0 and 20,971,521 are
    // refused. The file on disk has 64 bytes in every case, so the decision rests on the size
    // passed in, and no large file has to be written.
    const Case cases[] = {{0, false}, {20'971'521, false}, {20'971'520, true}, {1, true}};
    // The checks run through the common base class, but the send is called on the concrete view
    // model, so the loop compares pointers to pick it.
    for (ChatSessionViewModel* vm :
         {static_cast<ChatSessionViewModel*>(direct.get()), static_cast<ChatSessionViewModel*>(group.get())}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << (vm == direct.get() ? "direct " : "group ") << c.size);
            const QString path = tempFile(QStringLiteral(".m4a"), patternBytes(64));
            const qsizetype shown = vm->messages().size();
            QCoro::Task<bool> sending =
                vm == direct.get()
                    ? direct->sendVoiceMessage(-40, QStringLiteral("voice_1.m4a"), opener(path), path, c.size)
                    : group->sendVoiceMessage(-40, QStringLiteral("voice_1.m4a"), opener(path), path, c.size);
            EXPECT_EQ(runTask(std::move(sending), kWait), c.sent);
            // An accepted recording is still there because its job is parked offline and has yet
            // to read it.
            EXPECT_EQ(QFile::exists(path), c.sent) << "a refused recording is deleted";
            EXPECT_EQ(vm->messages().size(), shown + (c.sent ? 1 : 0));
            if (!c.sent)
                continue;
            const ChatMessage voice = vm->messages().last();
            EXPECT_EQ(voice->type, QStringLiteral("VOICE"));
            EXPECT_EQ(voice->mimeType(), QStringLiteral("audio/mp4"));
            EXPECT_EQ(voice->fileSize(), c.size);
            // The call passes -40 as the duration.
            EXPECT_EQ(voice->durationMs(), 0) << "a negative duration becomes 0";
            EXPECT_EQ(voice->metadata()->value(QStringLiteral("localAudioPath")).toString(), path);
            // The message alone does not prove a job exists, so the request is read from the
            // service once the job is parked, and its size, type and path are compared with what
            // was passed in.
            ASSERT_TRUE(reaches(*voice->clientId, AttachmentUploadStatus::WaitingForNetwork));
            const AttachmentSendRequest request = service->uploadStateOf(*voice->clientId)->request;
            EXPECT_EQ(request.byteSize(), c.size);
            EXPECT_EQ(request.type, QStringLiteral("VOICE"));
            EXPECT_EQ(request.localPath, path);
        }
    }
    // Drops the four jobs that were accepted, two for each view model, which would otherwise still
    // be waiting for the network.
    service->resetAll();
}

TEST_F(ChatAttachmentSendsTest, AVoiceMessageReachesThePeerWithItsDuration)
{
    auto aliceChat = openDirect(*alice, *bob, QStringLiteral("Bob"));
    auto bobChat = openDirect(*bob, *alice, QStringLiteral("Alice"));
    const QByteArray bytes = patternBytes(3000);
    const QString path = tempFile(QStringLiteral(".m4a"), bytes);
    ASSERT_TRUE(runTask(
        aliceChat->sendVoiceMessage(2500, QStringLiteral("voice_2.m4a"), opener(path), path, bytes.size()), kWait));
    ASSERT_TRUE(waitUntil([&] { return byType(bobChat->messages(), QStringLiteral("VOICE")).has_value(); }, kWait));
    EXPECT_EQ((*byType(bobChat->messages(), QStringLiteral("VOICE")))->durationMs(), 2500);
    // The file is removed some time after the send, possibly later than the peer's receipt, hence
    // a wait instead of a direct check.
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(path); }, kWait)) << "the recording goes once it is sent";
}

TEST_F(ChatAttachmentSendsTest, TheGroupTakesVideosUpTo200MiBAndALockedOrClosedGroupDeclinesEverySend)
{
    const QString id = addGroup();
    auto open = openGroup(*alice, id);
    goOffline();
    struct VideoCase {
        qint64 size;
        const char* mimeType;
        bool accepted;
    };
    // 200 * 1024 * 1024 = 209,715,200 bytes is accepted and one byte more is declined, as are an
    // empty video and a MIME type that is not a video's. As with the recordings, the real file is
    // tiny and the passed size decides.
    const VideoCase videos[] = {
        {209'715'200, "video/mp4", true},
        {209'715'201, "video/mp4", false},
        {0, "video/mp4", false},
        {10, "image/png", false},
    };
    for (const VideoCase& c : videos) {
        SCOPED_TRACE(::testing::Message() << c.mimeType << " " << c.size);
        const QString path = tempFile(QStringLiteral(".mp4"), patternBytes(10));
        const qsizetype jobs = service->jobs().size();
        EXPECT_EQ(runTask(open->sendVideo(QString::fromLatin1(c.mimeType), QStringLiteral("v.mp4"), true, opener(path),
                                          path, c.size),
                          kWait),
                  c.accepted);
        if (c.accepted) {
            // The job list is polled because the new job need not be listed at the moment the send
            // returns.
            ASSERT_TRUE(waitUntil([&] { return service->jobs().size() == jobs + 1; }, kWait));
            EXPECT_EQ(service->jobs().last().request.type, QStringLiteral("VIDEO"));
            EXPECT_EQ(service->jobs().last().request.byteSize(), c.size);
            EXPECT_EQ(service->jobs().last().request.conversationId, id);
        } else {
            EXPECT_FALSE(QFile::exists(path)) << "a declined video is deleted";
        }
    }
    // The accepted video is still queued. It has to go before the second half, which expects the
    // job list to be empty.
    service->resetAll();

    struct Closed {
        const char* name;
        std::function<void(GroupConversation::Fields&)> edit;
    };
    // Two separate reasons to decline: a lock time, and a group where only admins may send while
    // alice is shown as a plain member. The role is set explicitly because she owns this group on
    // the server.
    const Closed closed[] = {
        {"locked", [](GroupConversation::Fields& f) { f.lockedAt = QDateTime::currentDateTime(); }},
        {"admins only",
         [](GroupConversation::Fields& f) {
             f.settings.sendMessages = GroupPermission::Admins;
             f.explicitMyRole = GroupRole::Member;
         }},
    };
    for (const Closed& c : closed) {
        SCOPED_TRACE(c.name);
        auto vm = openGroup(*alice, id, c.edit);
        vm->stageAttachment(QByteArray("%PDF"), QStringLiteral("application/pdf"), QStringLiteral("a.pdf"));
        EXPECT_FALSE(runTask(vm->sendAttachment(std::nullopt, false, {}, std::nullopt, std::nullopt), kWait));
        // The refusals differ in what they leave behind: a staged attachment stays so that the
        // user keeps it, while the files of a declined video or recording are deleted, as checked
        // below.
        EXPECT_TRUE(vm->stagedAttachment().has_value());
        const QString video = tempFile(QStringLiteral(".mp4"), patternBytes(10));
        EXPECT_FALSE(
            runTask(vm->sendVideo(QStringLiteral("video/mp4"), QStringLiteral("v.mp4"), true, opener(video), video, 10),
                    kWait));
        EXPECT_FALSE(QFile::exists(video));
        const QString voice = tempFile(QStringLiteral(".m4a"), patternBytes(10));
        EXPECT_FALSE(
            runTask(vm->sendVoiceMessage(1000, QStringLiteral("voice_3.m4a"), opener(voice), voice, 10), kWait));
        EXPECT_FALSE(QFile::exists(voice));
        EXPECT_TRUE(vm->messages().isEmpty());
        EXPECT_TRUE(service->jobs().isEmpty());
    }
}

TEST_F(ChatAttachmentSendsTest, AGroupAttachmentCarriesItsMentionsAndReplyToThePeer)
{
    const QString id = addGroup();
    auto aliceChat = openGroup(*alice, id);
    auto bobChat = openGroup(*bob, id);
    // Bob's message is the one that alice will reply to. She has to receive it first, since the
    // reply takes its id and text from her own copy.
    ASSERT_TRUE(
        runTask(bobChat->sendMessage(false, {}, std::nullopt, std::nullopt, QStringLiteral("send the plan")), kWait));
    ASSERT_TRUE(waitUntil([&] { return aliceChat->messages().size() == 1; }, kWait));
    const ChatMessage asked = aliceChat->messages().first();

    aliceChat->stageAttachment(QByteArray("%PDF-1.4 plan"), QStringLiteral("application/pdf"),
                               QStringLiteral("plan.pdf"));
    // The mentions hold bob twice and one blank entry; the pending message must list him once, so
    // [bob, bob, " "] becomes [bob].
    ASSERT_TRUE(runTask(aliceChat->sendAttachment(QStringLiteral("here"), false, {bobId, bobId, QStringLiteral(" ")},
                                                  asked, QStringLiteral("Bob")),
                        kWait));
    const ChatMessage pending = aliceChat->messages().last();
    EXPECT_EQ(pending->type, QStringLiteral("FILE"));
    EXPECT_EQ(pending->mentionedUserIds(), QStringList{bobId});
    EXPECT_EQ(pending->replyToId(), asked->id);
    EXPECT_EQ(pending->replySenderName(), QStringLiteral("Bob"));
    // The quoted text comes from the message replied to, while the sender's name is the one passed
    // to the call.
    EXPECT_EQ(pending->replyContent(), QStringLiteral("send the plan"));
    EXPECT_FALSE(aliceChat->stagedAttachment().has_value());

    ASSERT_TRUE(waitUntil([&] { return byType(bobChat->messages(), QStringLiteral("FILE")).has_value(); }, kWait));
    const ChatMessage received = *byType(bobChat->messages(), QStringLiteral("FILE"));
    EXPECT_EQ(received->content, QStringLiteral("here"));
    EXPECT_EQ(received->mentionedUserIds(), QStringList{bobId});
    EXPECT_EQ(received->replyToId(), asked->id);
}

// ---------------------------------------------------------------- pending actions

TEST_F(ChatAttachmentSendsTest, DiscardingIsRefusedOnceTheFileIsUpAndOtherwiseRemovesEverything)
{
    auto aliceChat = openDirect(*alice, *bob, QStringLiteral("Bob"));
    auto bobChat = openDirect(*bob, *alice, QStringLiteral("Alice"));

    // Uploaded, its send held: the discard cannot stop it and changes nothing.
    const QString held = sendHeldAfterUpload(*aliceChat, QStringLiteral("a.pdf"));
    // This copy shares its data with the view model's list. Any write to that list would detach
    // it, so the isSharedWith() check after the refused discard shows that the list was not
    // touched at all, which is stricter than comparing contents.
    const QList<ChatMessage> before = aliceChat->messages();
    EXPECT_FALSE(runTask(aliceChat->discardUpload(aliceChat->messages().last()), kWait));
    EXPECT_TRUE(aliceChat->messages().isSharedWith(before));
    EXPECT_TRUE(service->uploadStateOf(held).has_value());
    // The refused discard left the job intact: once its gate opens, it sends and the peer gets the
    // file.
    sendGates.open(held);
    ASSERT_TRUE(reaches(held, AttachmentUploadStatus::Sent));
    ASSERT_TRUE(waitUntil([&] { return byType(bobChat->messages(), QStringLiteral("FILE")).has_value(); }, kWait));

    // Waiting for the network before its upload: the job, the copy and the file go.
    goOffline();
    const QString path = tempFile(QStringLiteral(".m4a"), patternBytes(100));
    ASSERT_TRUE(
        runTask(aliceChat->sendVoiceMessage(900, QStringLiteral("voice_4.m4a"), opener(path), path, 100), kWait));
    const QString parked = keyOfLast(*aliceChat);
    ASSERT_TRUE(reaches(parked, AttachmentUploadStatus::WaitingForNetwork));
    // The first PDF has already been sent, so the count is compared with this value and not with
    // 0.
    const int sendsBefore = sends();
    EXPECT_TRUE(runTask(aliceChat->discardUpload(aliceChat->messages().last()), kWait));
    EXPECT_FALSE(service->uploadStateOf(parked).has_value());
    EXPECT_FALSE(byType(aliceChat->messages(), QStringLiteral("VOICE")).has_value());
    EXPECT_FALSE(QFile::exists(path));
    // Going online gives a job that had survived the discard its chance to send. Without this step
    // the unchanged count would prove nothing.
    goOnline();
    settle();
    EXPECT_EQ(sends(), sendsBefore);
}

TEST_F(ChatAttachmentSendsTest, CancelAndDeleteSendsTheServerDeleteOnlyForAServerId)
{
    auto aliceChat = openDirect(*alice, *bob, QStringLiteral("Bob"));
    auto bobChat = openDirect(*bob, *alice, QStringLiteral("Alice"));

    // Never on the server: the job and the file go, no delete request.
    goOffline();
    const QString path = tempFile(QStringLiteral(".m4a"), patternBytes(100));
    ASSERT_TRUE(
        runTask(aliceChat->sendVoiceMessage(900, QStringLiteral("voice_5.m4a"), opener(path), path, 100), kWait));
    const ChatMessage local = aliceChat->messages().last();
    ASSERT_TRUE(reaches(*local->clientId, AttachmentUploadStatus::WaitingForNetwork));
    runTask(aliceChat->cancelUploadAndDelete(local), kWait);
    EXPECT_FALSE(service->uploadStateOf(*local->clientId).has_value());
    EXPECT_TRUE(aliceChat->messages().isEmpty());
    EXPECT_FALSE(QFile::exists(path));
    // The id of this message is still its client id, which the server has never seen.
    EXPECT_EQ(deletesOf(local->id), 0);
    goOnline();

    // Sent: the server copy is deleted too, and the peer sees it deleted.
    aliceChat->stageAttachment(QByteArray("%PDF-1.4 b"), QStringLiteral("application/pdf"), QStringLiteral("b.pdf"));
    ASSERT_TRUE(runTask(aliceChat->sendStagedAttachment(std::nullopt), kWait));
    const QString key = keyOfLast(*aliceChat);
    ASSERT_TRUE(waitUntil([&] { return aliceChat->messages().last()->sendState == MessageSendState::Sent; }, kWait));
    const ChatMessage sent = aliceChat->messages().last();
    // Makes sure the message really carries a server id; otherwise the delete count below would be
    // taken for the wrong kind of id.
    ASSERT_NE(sent->id, key);
    ASSERT_TRUE(waitUntil([&] { return byType(bobChat->messages(), QStringLiteral("FILE")).has_value(); }, kWait));
    runTask(aliceChat->cancelUploadAndDelete(sent), kWait);
    EXPECT_TRUE(aliceChat->messages().isEmpty());
    EXPECT_EQ(deletesOf(sent->id), 1);
    // The two sides end differently: alice's list drops the message, while bob keeps his and marks
    // it as deleted.
    EXPECT_TRUE(waitUntil([&] { return (*byType(bobChat->messages(), QStringLiteral("FILE")))->isDeleted; }, kWait));

    // Parked for the network after its upload: the job is stopped, so the
    // deleted message is not sent when the network returns.
    const QString parkedKey = sendHeldAfterUpload(*aliceChat, QStringLiteral("c.pdf"));
    // The failure rule and the loss of the network must both be in place before the gate opens.
    // The held send then fails once with 503 and the job parks; opened earlier, the send would
    // simply succeed.
    failSends(1, 503, QStringLiteral("SERVICE_UNAVAILABLE"));
    goOffline();
    sendGates.open(parkedKey);
    ASSERT_TRUE(reaches(parkedKey, AttachmentUploadStatus::WaitingForNetwork));
    // The status is the same as for a job that waits before its upload. The sending flag is what
    // shows that this one has its upload behind it.
    ASSERT_TRUE(stateOf(parkedKey).sending);
    // Taken after the failed attempt, so that attempt is not mistaken for a send after the cancel.
    // Socket sends are counted as well, so that a message leaving by that route would be noticed
    // too.
    const int sendsBefore = sends();
    const int socketSendsBefore = alice->socketEvents(realtime, QStringLiteral("message:send"));
    runTask(aliceChat->cancelUploadAndDelete(aliceChat->messages().last()), kWait);
    EXPECT_FALSE(service->uploadStateOf(parkedKey).has_value());
    EXPECT_FALSE(byType(aliceChat->messages(), QStringLiteral("FILE")).has_value());
    goOnline();
    settle();
    EXPECT_EQ(sends(), sendsBefore);
    EXPECT_EQ(alice->socketEvents(realtime, QStringLiteral("message:send")), socketSendsBefore);
    EXPECT_EQ(deletesOf(parkedKey), 0);
}

TEST_F(ChatAttachmentSendsTest, TheGroupsRetrySendsAgainAndItsRemovalDropsEveryCopy)
{
    const QString id = addGroup();
    auto aliceChat = openGroup(*alice, id);
    auto bobChat = openGroup(*bob, id);
    // Makes the server answer the next given number of uploads with status 400. A job treats this
    // as final and fails instead of trying again by itself, which is why one failure is enough to
    // reach the failed state.
    const auto failUploads = [&](int times) {
        admin.addRule(scope,
                      QJsonObject{{QStringLiteral("method"), QStringLiteral("POST")},
                                  {QStringLiteral("path"), QStringLiteral("/api/files")},
                                  {QStringLiteral("times"), times},
                                  {QStringLiteral("respond"),
                                   QJsonObject{{QStringLiteral("status"), 400},
                                               {QStringLiteral("body"),
                                                QJsonObject{{QStringLiteral("code"), QStringLiteral("BAD")}}}}}});
    };

    failUploads(1);
    aliceChat->stageAttachment(QByteArray("%PDF-1.4 r"), QStringLiteral("application/pdf"), QStringLiteral("r.pdf"));
    ASSERT_TRUE(runTask(aliceChat->sendAttachment(std::nullopt, false, {}, std::nullopt, std::nullopt), kWait));
    const QString key = keyOfLast(*aliceChat);
    ASSERT_TRUE(waitUntil([&] { return aliceChat->messages().last()->sendState == MessageSendState::Failed; }, kWait));
    EXPECT_EQ(aliceChat->uploadFailureCount(), 1);
    aliceChat->retryUpload(aliceChat->messages().last());
    // Checked without a wait: the retry puts the message back to sending before it returns.
    EXPECT_EQ(aliceChat->messages().last()->sendState, MessageSendState::Sending);
    // The retry runs under the same key, so the existing message is updated and the list still
    // holds one entry afterwards.
    ASSERT_TRUE(reaches(key, AttachmentUploadStatus::Sent));
    ASSERT_TRUE(waitUntil([&] { return byType(bobChat->messages(), QStringLiteral("FILE")).has_value(); }, kWait));
    EXPECT_EQ(aliceChat->messages().size(), 1);

    // The first rule was used up by the first failure, so the second file needs its own.
    failUploads(1);
    aliceChat->stageAttachment(QByteArray("%PDF-1.4 s"), QStringLiteral("application/pdf"), QStringLiteral("s.pdf"));
    ASSERT_TRUE(runTask(aliceChat->sendAttachment(std::nullopt, false, {}, std::nullopt, std::nullopt), kWait));
    const QString failedKey = keyOfLast(*aliceChat);
    ASSERT_TRUE(reaches(failedKey, AttachmentUploadStatus::Failed));
    // A second copy under the same client id, as another device's echo of it would be.
    aliceChat->onMessageNew(
        QJsonObject{{QStringLiteral("message"), QJsonObject{{QStringLiteral("id"), QStringLiteral("echo-1")},
                                                            {QStringLiteral("clientId"), failedKey},
                                                            {QStringLiteral("conversationId"), id},
                                                            {QStringLiteral("senderId"), bobId},
                                                            {QStringLiteral("type"), QStringLiteral("FILE")}}}});
    // The three are the sent r.pdf, the failed s.pdf and the copy just added.
    ASSERT_EQ(aliceChat->messages().size(), 3);
    // Looked up by id because the last message may now be the added copy. Only the local one has
    // the client id as its id; the other is "echo-1".
    const ChatMessage failed = *std::find_if(aliceChat->messages().cbegin(), aliceChat->messages().cend(),
                                             [&](const ChatMessage& m) { return m->id == failedKey; });
    // Removal goes by client id and not by message id, so both copies of s.pdf disappear, from 3
    // messages to 1, and the sent r.pdf stays.
    aliceChat->removeFailedUpload(failed);
    ASSERT_EQ(aliceChat->messages().size(), 1);
    EXPECT_EQ(aliceChat->messages().first()->fileName(), QStringLiteral("r.pdf"));
    EXPECT_FALSE(service->uploadStateOf(failedKey).has_value());
}

}  // namespace
