// Attachments sent through the upload jobs to a second client over the
// reference server: image, file, voice and video messages arrive with their
// attachment ids, the sender's own files sit in the cache they were adopted
// into, the video's thumbnail moves to its attachment id; a slow metadata
// probe; the direct chat's video send and its limits.
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/chat/chat_detail_view_model.h"
#include "lib/media/video_thumbnail_cache.h"
#include "lib/models/direct_conversation.h"
#include "tests/media/fixture_videos.h"
#include "tests/media/media_files.h"
#include "tests/media/upload_jobs.h"
#include "tests/support/log_capture.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

using namespace quillo;
using namespace quillo::testing;
using namespace std::chrono_literals;

namespace {

// The tests fill in requests, hand them to the upload jobs of the fixture's service or to the
// direct chat on top of it, and poll the job states for the outcome. One run is followed to both
// ends, in what bob fetches and in what the sender's caches hold. The other two replace what would
// be slow or large: SilentThumbnails holds a probe's answer back while the test moves the clock,
// and being offline keeps an accepted job from reading its file. TearDown completes the held probe
// before the base class cleans up.
constexpr auto kLong = std::chrono::seconds(20);

// Gives a really encoded PNG instead of patterned bytes. It is 40 by 30 pixels, the width and
// height the image request states by hand.
QByteArray pngBytes()
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The returned function opens the file anew at each call, so a caller reads from the first byte on
// a device of its own. The path is captured by value and may outlive the caller's string. A file
// that does not open gives nullptr instead of a closed device.
std::function<std::shared_ptr<QIODevice>()> opener(const QString& path)
{
    return [path]() -> std::shared_ptr<QIODevice> {
        auto file = std::make_shared<QFile>(path);
        if (!file->open(QIODevice::ReadOnly))
            return nullptr;
        return file;
    };
}

// A metadata probe that never answers.
class SilentThumbnails : public VideoThumbnailSource {
public:
    QCoro::Task<VideoMetadata> metadata(QString, QString) override
    {
        // Counted before the first suspension, so a test can read it as soon as the call has been
        // made.
        ++asked;
        const Completer<VideoMetadata> never = pending;
        const VideoMetadata result = co_await never.future();
        co_return result;
    }
    // This source keeps no thumbnails, so there is nothing to move and the call ends at once.
    QCoro::Task<void> alias(QString, QString) override { co_return; }

    Completer<VideoMetadata> pending;
    int asked = 0;
};

class AttachmentSendTest : public UploadJobsTest {
protected:
    void TearDown() override
    {
        // A probe may still be suspended on this completer. Answering it with empty metadata lets
        // it end while the fixture's objects are still there, so this has to come before the base
        // teardown.
        silent->pending.complete(VideoMetadata{});
        UploadJobsTest::TearDown();
    }
    // Adds up the two requests that reading a stored file can show up as, the content itself and
    // the lookup of its URL. A result of 0 means that neither was made.
    int storageReads(const QString& fileId)
    {
        return requestCount(QStringLiteral("GET"), QStringLiteral("/files/") + fileId) +
               requestCount(QStringLiteral("GET"), QStringLiteral("/api/files/") + fileId + QStringLiteral("/url"));
    }

    std::shared_ptr<SilentThumbnails> silent = std::make_shared<SilentThumbnails>();
};

}  // namespace

TEST_F(AttachmentSendTest, ImageFileVoiceAndVideoMessagesReachTheOtherClientWithTheirAttachmentIds)
{
    QTemporaryDir videos;
    const QString video = videos.path() + QStringLiteral("/clip.mp4");
    ASSERT_TRUE(makeTestVideo(video, 320, 180, 1.0));
    const QString voice = localTempPath(QStringLiteral("voice_1.m4a"));
    writeFile(voice, patternBytes(3000, 9));
    // Built on the fixture's own cache, so the moved thumbnail can be looked up through both
    // objects at the end.
    const auto thumbnails =
        std::make_shared<VideoThumbnailCache>(cache, std::make_shared<MpvFrameExtractor>(SystemClock::shared().get()));

    AttachmentSendRequest image = request(pngBytes(), QStringLiteral("IMAGE"), QStringLiteral("image/png"));
    image.width = 40;
    image.height = 30;
    image.text = QStringLiteral("a picture");
    AttachmentSendRequest file = request(patternBytes(4096), QStringLiteral("FILE"), QStringLiteral("application/pdf"));
    // The recording has no bytes in memory. Its size is stated as 3000, the length of the file
    // written above, and the content comes from openStream.
    AttachmentSendRequest recording = request(QByteArray(), QStringLiteral("VOICE"), QStringLiteral("audio/mp4"));
    recording.size = 3000;
    recording.openStream = opener(voice);
    recording.localPath = voice;
    recording.durationMs = 1500;
    start(image);
    start(file);
    start(recording);
    VideoJobRequest clip;
    clip.clientId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    clip.conversationId = conversationId;
    clip.senderId = aliceId;
    clip.fileName = QStringLiteral("clip.mp4");
    clip.mimeType = QStringLiteral("video/mp4");
    clip.size = QFileInfo(video).size();
    clip.openStream = opener(video);
    clip.localPath = video;
    startDetached(service->startVideoJob(clip, thumbnails), QStringLiteral("Test"), QStringLiteral("video"));

    // Listed in the order the jobs were started. The check of the sending order and the list of
    // types at the end both depend on it.
    const QStringList ids{image.clientId, file.clientId, recording.clientId, clip.clientId};
    for (const QString& id : ids)
        ASSERT_TRUE(reaches(id, AttachmentUploadStatus::Sent)) << id.toStdString();
    EXPECT_EQ(sender->order, ids) << "one conversation's messages go out in order";
    // The deletion may follow the change to Sent, so it is polled for and not checked once.
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(voice); }, kLong)) << "the recording goes once it is sent";
    EXPECT_TRUE(QFile::exists(video)) << "kept: the video job was not asked to delete it";

    const auto sentVideo = service->uploadStateOf(clip.clientId);
    ASSERT_TRUE(sentVideo);
    // The clip's request was started without width, height or duration, so these values can only
    // have been filled in by the job's probe of the file.
    EXPECT_EQ(sentVideo->request.width, 320);
    EXPECT_EQ(sentVideo->request.height, 180);
    ASSERT_TRUE(sentVideo->request.durationMs);
    // The clip was made one second long; anything from 850 to 1150 ms passes.
    EXPECT_NEAR(double(*sentVideo->request.durationMs), 1000.0, 150.0);
    EXPECT_FALSE(sentVideo->request.openStream) << "nothing of the local file is kept";

    const QList<ChatMessage> received =
        runTask(bob->chat->fetchMessages(conversationId, 20, std::nullopt, std::nullopt, std::nullopt));
    QStringList types;
    for (const QString& id : ids) {
        const AttachmentUploadState state = stateOf(id);
        ASSERT_TRUE(state.attachmentId && !state.attachmentId->isEmpty());
        // Found by the server's message id, so the order of the fetched page does not matter.
        const auto found = std::find_if(received.begin(), received.end(),
                                        [&](const ChatMessage& m) { return m->id == state.serverMessageId; });
        ASSERT_NE(found, received.end()) << id.toStdString();
        EXPECT_EQ((*found)->attachmentId(), state.attachmentId);
        EXPECT_FALSE((*found)->isMine);
        types << (*found)->type;
        // The sender's own file is in its cache, never fetched back.
        EXPECT_TRUE(waitUntil([&] { return runTask(cache->entryAsync(*state.attachmentId)).has_value(); }, kLong));
        EXPECT_EQ(storageReads(*state.attachmentId), 0);
    }
    EXPECT_EQ(types, QStringList({QStringLiteral("IMAGE"), QStringLiteral("FILE"), QStringLiteral("VOICE"),
                                  QStringLiteral("VIDEO")}));

    // The video's thumbnail moved from the client id to the attachment id.
    const QString videoId = *stateOf(clip.clientId).attachmentId;
    EXPECT_TRUE(waitUntil([&] { return thumbnails->cachedThumbnail(videoId).has_value(); }, kLong));
    EXPECT_TRUE(waitUntil([&] { return runTask(cache->thumbnailOf(videoId)).has_value(); }, kLong));
    // The client id still answers with the same thumbnail, so a view that knows the message by its
    // old id keeps its picture.
    EXPECT_EQ(thumbnails->cachedThumbnail(videoId), thumbnails->cachedThumbnail(clip.clientId));
}

TEST_F(AttachmentSendTest, AVideoWhoseProbeTakesLongerThan4sIsSentWithoutSizeAndDuration)
{
    QTemporaryDir videos;
    const QString video = videos.path() + QStringLiteral("/slow.mp4");
    ASSERT_TRUE(makeTestVideo(video, 320, 180, 0.5));
    VideoJobRequest clip;
    clip.clientId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    clip.conversationId = conversationId;
    clip.senderId = aliceId;
    clip.fileName = QStringLiteral("slow.mp4");
    clip.mimeType = QStringLiteral("video/mp4");
    clip.size = QFileInfo(video).size();
    clip.openStream = opener(video);
    clip.localPath = video;
    LogCapture log;
    startDetached(service->startVideoJob(clip, silent), QStringLiteral("Test"), QStringLiteral("video"));
    EXPECT_EQ(silent->asked, 1);
    // The job gives the probe 4000 ms. After 3999 ms nothing may have been uploaded; the next
    // millisecond ends the wait and the job goes on without the metadata.
    clock.advance(3999ms);
    drainEvents();
    EXPECT_EQ(uploader->uploads, 0) << "the probe still has time";
    clock.advance(1ms);
    ASSERT_TRUE(reaches(clip.clientId, AttachmentUploadStatus::Sent));
    const auto sent = service->uploadStateOf(clip.clientId);
    EXPECT_FALSE(sent->request.width);
    EXPECT_FALSE(sent->request.height);
    // An unset duration and a duration of 0 both pass here, while width and height have to be
    // unset.
    EXPECT_EQ(sent->request.durationMs.value_or(0), 0);
    EXPECT_EQ(log.startingWith(QStringLiteral("[AttachmentUpload] video metadata unavailable: ")).size(), 1);
}

TEST_F(AttachmentSendTest, TheDirectChatSendsVideosUpTo200MiBAndDeletesARefusedOne)
{
    alice->uploads = service;
    auto vm = alice->newDirectChat();
    vm->open(newDirectConversationWith(bob->asPeer(QStringLiteral("Bob"))), conversationId, std::nullopt);
    // The jobs' sender id is compared below, so the view model has to know its user before the
    // first send.
    ASSERT_TRUE(waitUntil([&] { return !vm->loading() && vm->myUserId().has_value(); }, kLong));
    settle();

    struct Case {
        const char* mimeType;
        qint64 size;
        bool accepted;
    };
    // 200 MiB is 200 * 1024 * 1024 = 209,715,200 bytes: exactly that is accepted and one byte more
    // is refused, as is a size of 0. The type is compared without regard to case, so
    // "VIDEO/QuickTime" passes, while "application/mp4" does not because it is no video type.
    const Case cases[] = {
        {"video/mp4", 209'715'200, true}, {"video/mp4", 209'715'201, false}, {"VIDEO/QuickTime", 10, true},
        {"video/mp4", 0, false},          {"image/png", 10, false},          {"application/mp4", 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mimeType << " " << c.size);
        const QString path = localTempPath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".mp4"));
        writeFile(path, patternBytes(10));
        // Offline, so an accepted job waits instead of uploading a file that is not that large.
        goOffline();
        const qsizetype before = service->jobs().size();
        const bool started = runTask(vm->sendVideoAttachment(QString::fromLatin1(c.mimeType), QStringLiteral("v.mp4"),
                                                             true, opener(path), path, c.size));
        EXPECT_EQ(started, c.accepted);
        if (c.accepted) {
            ASSERT_TRUE(waitUntil([&] { return service->jobs().size() == before + 1; }, kLong));
            const AttachmentUploadSnapshot job = service->jobs().last();
            EXPECT_EQ(job.request.type, QStringLiteral("VIDEO"));
            EXPECT_EQ(job.request.byteSize(), c.size);
            EXPECT_EQ(job.request.localPath, path);
            EXPECT_EQ(job.request.senderId, aliceId);
            // The accepted job has yet to read the file, so it must still be there.
            EXPECT_TRUE(QFile::exists(path));
            // Cancelled while still offline. Otherwise goOnline would set the job to uploading a
            // ten-byte file under its stated size.
            service->cancel(job.request.clientId);
        } else {
            EXPECT_EQ(service->jobs().size(), before);
            EXPECT_FALSE(QFile::exists(path)) << "a refused video's file is deleted";
        }
        settle();
        goOnline();
    }
}
