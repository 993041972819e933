// The picture parts that follow real upload jobs of a signed-in client
// against the reference server on the sealed transport: the own image's
// upload overlay through every state, the album tile's labels, strip and
// taps, and the album's shake on new failures; with screenshots.
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/media/video_thumbnail_cache.h"
#include "lib/messages/load_video_thumbnail.h"
#include "lib/messages/views/image_album_bubble.h"
#include "lib/messages/views/image_message_bubble.h"
#include "lib/messages/views/image_upload_overlay.h"
#include "lib/messages/views/message_bubble.h"
#include "lib/transport/repositories/chat_repository.h"
#include "tests/media/upload_jobs.h"
#include "tests/messages/part_screenshots.h"

#include <QBuffer>
#include <QImage>

using namespace quillo;
using namespace quillo::testing;
using namespace std::chrono_literals;

namespace {

// Limit for waits on jobs that talk to the server; the waits for a picture to be decoded use
// waitUntil's own limit.
constexpr auto kLong = std::chrono::seconds(15);

// A real PNG of the given size, padded after its end to `bytes`.
QByteArray pngOf(int width, int height, qsizetype bytes = 0)
{
    // A PNG ends at its own end chunk, so the zeros behind it change the size and not the picture.
    // `bytes` is a lower bound: pngOf(300, 100, 1024) fills up to exactly 1024, while a picture
    // that is already longer stays as it is.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0x3C, 0x8D, 0xBC));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    if (data.size() < bytes)
        data.append(QByteArray(bytes - data.size(), '\0'));
    return data;
}

// Where the thumbnails were asked to come from. It stands in for libmpv's
// extraction only: the test is about the choice of the source.
class RecordingExtractor : public VideoFrameExtractor {
public:
    // Returns empty metadata at once and never calls the callback for partial results, so no video
    // is opened and the list of sources is the whole outcome.
    QCoro::Task<VideoMetadata> extract(QString source, std::function<void(VideoMetadata)>) override
    {
        sources << source;
        co_return VideoMetadata{};
    }
    QStringList sources;
};

// Messages and jobs are tied together by the client id alone. Overlays and tiles are often built
// before their job exists, to show that they pick it up once it starts.
class MediaBubbleUploadsTest : public UploadJobsTest {
protected:
    // The measurements stay 300 × 100 and do not follow the bytes, so a test with another shape
    // sets them afterwards. `size` is what the request claims: 0 gives a job with an unknown total
    // although the bytes are there.
    AttachmentSendRequest image(const QByteArray& bytes, std::optional<qint64> size = std::nullopt)
    {
        AttachmentSendRequest r = request(bytes, QStringLiteral("IMAGE"), QStringLiteral("image/png"));
        r.fileName = QStringLiteral("photo.png");
        r.width = 300;
        r.height = 100;
        r.size = size;
        return r;
    }
    // A job that is only registered, never run: its own conversation, so
    // that it holds no other job's turn.
    void enqueueIdle(AttachmentSendRequest r)
    {
        r.conversationId = QStringLiteral("idle-") + r.clientId;
        // A failed ASSERT leaves this helper only, not the test that called it.
        ASSERT_TRUE(service->enqueue(r));
    }
    // The optimistic message of an own image job.
    ChatMessage messageOf(const AttachmentSendRequest& r, MessageSendState state = MessageSendState::Sending)
    {
        // id and clientId are equal, as for a message the server has not confirmed yet. That is
        // why a recorded message id can be compared with the request's client id below.
        ChatMessage::Fields f;
        f.id = r.clientId;
        f.clientId = r.clientId;
        f.senderId = aliceId;
        f.isMine = true;
        f.type = QStringLiteral("IMAGE");
        f.sendState = state;
        f.createdAt = QDateTime::currentDateTime();
        return ChatMessage(f);
    }
    PartContext context(bool reducedMotion = false)
    {
        // The parts built on this context share one animation clock, so advancing it moves all of
        // them together.
        PartContext c;
        c.clock = animation;
        c.reducedMotion = reducedMotion;
        return c;
    }
    // Moves the manual clock in 10 ms steps until the job has sent bytes.
    void advanceUntilSent(const QString& clientId)
    {
        // Gives up after 200 steps, two seconds of the manual clock, and returns without a failure
        // of its own; the caller's check of sentBytes then reports it. The events are drained
        // after each step so that the uploader can run and arm its next timer.
        for (int i = 0; i < 200 && stateOf(clientId).sentBytes == 0; ++i) {
            clock.advance(10ms);
            drainEvents(2);
        }
    }

    std::shared_ptr<ManualAnimationClock> animation = std::make_shared<ManualAnimationClock>();
};

TEST_F(MediaBubbleUploadsTest, TheOverlayFollowsItsJobAndDecodesThePictureOnce)
{
    // 0 of 0: an unknown total spins the ring and shows no percent.
    const AttachmentSendRequest unknown = image(pngOf(300, 100), 0);
    // Registered before the overlay is built and never run, so the state stays at 0 of 0 for the
    // whole test.
    enqueueIdle(unknown);
    ImageUploadOverlay spinning(context(), messageOf(unknown), service);
    ASSERT_FALSE(spinning.isEmpty());
    // The picture's own ratio would be 3.0; it is capped at 1.8. The tall picture further down is
    // held at the other end: 100 ÷ 300 is raised to 0.6.
    EXPECT_DOUBLE_EQ(spinning.ratio(), 1.8) << "a 300 × 100 picture";
    // The width 234 divided by 1.8 gives the height 130, and 6 more are added below the ratio.
    EXPECT_EQ(spinning.measure(400), QSize(234, 130 + 6));
    ASSERT_TRUE(spinning.ring());
    EXPECT_TRUE(spinning.ring()->isSpinning());
    EXPECT_EQ(spinning.percentText(), QString());
    EXPECT_DOUBLE_EQ(spinning.dimOpacity(), 0.32);
    // Has to be checked before the first wait, since the result arrives through the event loop.
    EXPECT_TRUE(spinning.decoding()) << "decoded on a worker, not in the part's build";
    ASSERT_TRUE(waitUntil([&] { return spinning.decodedPicture(); }));
    EXPECT_FALSE(spinning.decoding());
    EXPECT_EQ(spinning.pictureSize(), QSize(300, 100));
    // The part built again when its row comes back takes the job's picture at once.
    ImageUploadOverlay rebuilt(context(), messageOf(unknown), service);
    // No wait before this check: the overlay must have the picture from its constructor, and the
    // count shows that it was not decoded a second time.
    EXPECT_TRUE(rebuilt.decodedPicture());
    EXPECT_EQ(rebuilt.decodeCount(), 1);

    // 512 of 1024 while uploading: the ring at half, "50%".
    // Reports every 10 ms of the clock, published every 100 ms: the first
    // publish after the start carries the ninth of eighteen steps.
    uploader->pacedSteps = 18;
    // Padded to 1024 bytes so that nine of eighteen steps are exactly 1024 × 9 ÷ 18 = 512.
    const AttachmentSendRequest half = image(pngOf(300, 100, 1024));
    // Closed before the job starts. The message then cannot go out by itself, and the job stays in
    // its sending phase until the gate is opened.
    sendGates.close(half.clientId);
    ImageUploadOverlay progress(context(), messageOf(half), service);
    EXPECT_TRUE(progress.isEmpty()) << "no job yet";
    EXPECT_EQ(progress.measure(400), QSize(0, 0));
    start(half);
    // The job needs turns of the event loop before it arms its first timer. Advancing the manual
    // clock earlier would move time that nothing is waiting for.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingCount() > 0; }, kLong));
    advanceUntilSent(half.clientId);
    ASSERT_EQ(stateOf(half.clientId).sentBytes, 512);
    ASSERT_EQ(stateOf(half.clientId).totalBytes, 1024);
    progress.measure(400);
    EXPECT_EQ(progress.percentText(), QStringLiteral("50%"));
    ASSERT_TRUE(progress.ring());
    EXPECT_EQ(progress.ring()->progress(), 0.5);
    EXPECT_FALSE(progress.ring()->isDimmed());
    EXPECT_EQ(progress.decodeCount(), 1) << "progress never decodes the picture again";
    // Steps through the second half of the upload. The loop cannot miss the sending phase because
    // the closed gate keeps the job there.
    while (!stateOf(half.clientId).sending) {
        clock.advance(10ms);
        drainEvents(2);
    }
    EXPECT_EQ(progress.decodeCount(), 1);
    sendGates.open(half.clientId);
    ASSERT_TRUE(reaches(half.clientId, AttachmentUploadStatus::Sent));
    // Back to uploads without pacing, or the later jobs would wait for clock steps that nobody
    // makes. It comes after Sent so that the paced job is not disturbed.
    uploader->pacedSteps = 0;

    // Waiting for the network: dimmed ring, no percent, cancel still offered.
    goOffline();
    AttachmentSendRequest parked = image(pngOf(100, 300));
    // The request has to agree with the tall picture, as image() fills in 300 × 100.
    parked.width = 100;
    parked.height = 300;
    ImageUploadOverlay waiting(context(), messageOf(parked), service);
    // Started offline, so the job parks before its upload and the overlay, built before it, has to
    // take up the new state.
    start(parked);
    ASSERT_TRUE(reaches(parked.clientId, AttachmentUploadStatus::WaitingForNetwork));
    waiting.measure(400);
    EXPECT_DOUBLE_EQ(waiting.ratio(), 0.6);
    ASSERT_TRUE(waiting.ring());
    EXPECT_TRUE(waiting.ring()->isDimmed());
    EXPECT_DOUBLE_EQ(waiting.dimOpacity(), 0.32);
    EXPECT_EQ(waiting.percentText(), QString());
    const HitArea* cancel = waiting.areaByKey(QStringLiteral("upload-progress-cancel"));
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->accessibleName, QStringLiteral("Cancel image upload"));
    EXPECT_FALSE(waiting.retryButton());
    // No wait follows: the tap must remove the job at once, and an overlay without a job is empty.
    ASSERT_TRUE(waiting.tapAt(cancel->rect.center()));
    EXPECT_FALSE(service->uploadStateOf(parked.clientId)) << "cancelled before its upload";
    EXPECT_TRUE(waiting.isEmpty());
    goOnline();

    // Failed: the darker layer and the retry button only.
    failSends(1, 400, QStringLiteral("BAD_REQUEST"));
    const AttachmentSendRequest refused = image(pngOf(300, 100));
    // The network is back by now, so this job reaches the server and takes the one refusal
    // prepared for it.
    ImageUploadOverlay failed(context(), messageOf(refused), service);
    start(refused);
    ASSERT_TRUE(reaches(refused.clientId, AttachmentUploadStatus::Failed));
    failed.measure(400);
    EXPECT_DOUBLE_EQ(failed.dimOpacity(), 0.45);
    EXPECT_FALSE(failed.ring());
    EXPECT_FALSE(failed.areaByKey(QStringLiteral("upload-progress-cancel")));
    ASSERT_TRUE(failed.retryButton());
    EXPECT_EQ(failed.retryButton()->label(), QStringLiteral("Retry upload"));

    // The first overlay can still be drawn here because its job was only registered and has not
    // moved on.
    savePartScreenshot(QStringLiteral("image_upload_overlay_states"), Brightness::Light,
                       {{&spinning, 300, QColor()}, {&progress, 300, QColor()}, {&failed, 300, QColor()}});

    // Bytes that are no picture: the broken-image box under the same overlays.
    const AttachmentSendRequest broken = image(QByteArray("not an image"), 0);
    enqueueIdle(broken);
    ImageUploadOverlay undecodable(context(), messageOf(broken), service);
    EXPECT_FALSE(undecodable.isEmpty());
    // Waits for the end of the decoding and not for a picture, which never comes for these bytes.
    ASSERT_TRUE(waitUntil([&] { return !undecodable.decoding(); }));
    EXPECT_FALSE(undecodable.decodedPicture());

    // A photo larger than the bubble is kept at no more than the bubble's size.
    const AttachmentSendRequest photo = image(pngOf(4000, 3000), 0);
    enqueueIdle(photo);
    ImageUploadOverlay large(context(), messageOf(photo), service);
    ASSERT_TRUE(waitUntil([&] { return large.decodedPicture(); }));
    // Scaled by 0.117, the same both ways: 4000 becomes 468 and 3000 becomes 351. The width is
    // twice the 234 of the bubble, and the 4 ÷ 3 shape is the picture's own, not the 300 × 100 of
    // the request.
    EXPECT_EQ(large.pictureSize(), QSize(468, 351));
    // No job may stay held at a gate when the fixture is taken down.
    sendGates.openAll();
}

TEST_F(MediaBubbleUploadsTest, AlbumTilesShowTheirJobAndRetryWhereThePictureCannotOpen)
{
    QStringList retried;
    QList<QStringList> opened;
    // Retry and open are given and cancel is left out on purpose of the checks below: the cancel
    // button is shown all the same, but it has no action.
    AlbumTileActions actions;
    actions.onRetry = [&](const ChatMessage& m) { retried << m->id; };
    actions.onOpen = [&](const QStringList& urls, int) { opened << urls; };

    const AttachmentSendRequest unknown = image(pngOf(300, 100), 0);
    enqueueIdle(unknown);
    // The arguments after the service are the album's messages, whether this is its only image,
    // and the actions.
    ImageMessageBubble uploading(context(), messageOf(unknown), service, {}, false, actions);
    uploading.measure(120);
    EXPECT_EQ(uploading.status(), ImageTileStatus::Uploading);
    EXPECT_EQ(uploading.cornerLabel(), QString()) << "an empty pill";
    // With a total of 0 there is no share to show, so the ring's value stays 0.0.
    EXPECT_EQ(uploading.ringValue(), 0.0) << "spinning";
    EXPECT_DOUBLE_EQ(uploading.dimOpacity(), 0.28);
    ASSERT_TRUE(uploading.cancelButton());
    EXPECT_FALSE(uploading.cancelButton()->hasAction()) << "no cancel action given";
    // A tile that is uploading has neither an address to open nor a failure to retry, so a tap
    // beside the button is not taken.
    EXPECT_FALSE(uploading.tapAt(QPoint(10, 10)));

    goOffline();
    const AttachmentSendRequest parked = image(pngOf(300, 100));
    ImageMessageBubble waiting(context(), messageOf(parked), service, {}, false, actions);
    start(parked);
    ASSERT_TRUE(reaches(parked.clientId, AttachmentUploadStatus::WaitingForNetwork));
    waiting.measure(120);
    EXPECT_EQ(waiting.cornerLabel(), QStringLiteral("Waiting…"));
    EXPECT_DOUBLE_EQ(waiting.dimOpacity(), 0.45);
    // Cancelled while still offline. Otherwise the parked job would go out with the network back
    // and could take the one refusal meant for the next job.
    service->cancel(parked.clientId);
    goOnline();

    // A failure, retried while offline: the retry button, the strip, and a
    // tap on the tile retries.
    failSends(1, 400, QStringLiteral("BAD_REQUEST"));
    const AttachmentSendRequest refused = image(pngOf(300, 100));
    // The message says Failed from the start, and it is the only one in the list, so the tile is
    // built as the album's single image.
    const ChatMessage refusedMessage = messageOf(refused, MessageSendState::Failed);
    ImageMessageBubble failed(context(), refusedMessage, service, {refusedMessage}, true, actions);
    start(refused);
    ASSERT_TRUE(reaches(refused.clientId, AttachmentUploadStatus::Failed));
    goOffline();
    // Offline, the retry does not restart the job: it stays Failed and gains the hint of no
    // connection. runTask() returns when that is done, so the tile can be measured right away.
    runTask(service->retry(refused.clientId));
    failed.measure(200);
    EXPECT_EQ(failed.status(), ImageTileStatus::Failed);
    EXPECT_TRUE(failed.showsNoConnection());
    ASSERT_TRUE(failed.retryButton());
    // The message carries no measurements, although the request does, so 200 wide gives 200 × 3 ÷
    // 4 = 150.
    EXPECT_EQ(failed.size(), QSize(200, 150)) << "the only image keeps its ratio (4 ÷ 3 without a size)";
    EXPECT_FALSE(failed.isOpenable());
    // The point lies away from the retry button, so it is the tile itself that calls onRetry, with
    // the message whose id is the client id.
    ASSERT_TRUE(failed.tapAt(QPoint(10, 10)));
    EXPECT_EQ(retried, QStringList{refused.clientId});
    savePartScreenshot(QStringLiteral("image_album_tiles"), Brightness::Dark,
                       {{&uploading, 120, QColor()}, {&waiting, 120, QColor()}, {&failed, 200, QColor()}});
    clock.advance(2600ms);
    failed.measure(200);
    EXPECT_FALSE(failed.showsNoConnection()) << "the hint clears after 2.6 s";

    // A sent tile with an address opens the viewer's list.
    ChatMessage::Fields f = messageOf(refused, MessageSendState::Sent).fields();
    // Without a client id the message is no longer tied to the failed job, and the attachment id
    // gives it the address checked below.
    f.clientId.reset();
    f.setAttachmentId(QStringLiteral("file-1"));
    const ChatMessage sent(f);
    // A tile of a sent image works without an upload service.
    ImageMessageBubble openable(context(), sent, nullptr, {sent}, false, actions);
    openable.measure(120);
    EXPECT_TRUE(openable.isOpenable());
    ASSERT_TRUE(openable.tapAt(QPoint(60, 60)));
    EXPECT_EQ(opened, QList<QStringList>{{QStringLiteral("/api/files/file-1")}});
}

TEST_F(MediaBubbleUploadsTest, AnAlbumShakesOnceForFailuresCloseTogetherAndAgainAfterTheFlagCleared)
{
    // Two refusals, one for each job of the album.
    failSends(2, 400, QStringLiteral("BAD_REQUEST"));
    const AttachmentSendRequest a = image(pngOf(300, 100));
    const AttachmentSendRequest b = image(pngOf(300, 100));
    ImageAlbumInputs inputs;
    inputs.album = {messageOf(a), messageOf(b)};
    inputs.uploads = service;
    inputs.onDeleteFailed = [] {};
    // Both albums watch the same two jobs, so the reduced motion of the second alone explains why
    // it never starts a shake.
    ImageAlbumBubble album(context(), inputs);
    ImageAlbumBubble still(context(true), inputs);
    start(a);
    start(b);
    ASSERT_TRUE(reaches(a.clientId, AttachmentUploadStatus::Failed));
    ASSERT_TRUE(reaches(b.clientId, AttachmentUploadStatus::Failed));
    // The jobs failed at the server while online. A shake is for the hint that a retry found no
    // connection.
    EXPECT_EQ(album.shakeStarts(), 0) << "a failure without the hint";

    goOffline();
    runTask(service->retry(a.clientId));
    EXPECT_EQ(album.shakeStarts(), 1);
    EXPECT_TRUE(album.isShaking());
    // 80 of 320 ms. The offset is computed from a curve, so it is compared with a small tolerance.
    animation->advance(80);
    EXPECT_NEAR(album.shakeOffset(), 5.0, 1e-6) << "a quarter of 320 ms";
    // The hint of the first job is due to clear at 2600 ms, that of the second, set at 1000 ms, at
    // 3600 ms. The second failure therefore falls within the first hint and must not shake again.
    clock.advance(1000ms);
    runTask(service->retry(b.clientId));
    EXPECT_EQ(album.shakeStarts(), 1) << "within 2.6 s: one shake";
    // 80 and 400 ms together are past the 320 ms of one shake, so it has ended and the offset is
    // back at exactly 0.
    animation->advance(400);
    EXPECT_FALSE(album.isShaking());
    EXPECT_EQ(album.shakeOffset(), 0);

    // Reaches 3600 ms, where the later of the two hints has cleared too. With one of them still
    // set, the next failure would count as part of the same group.
    clock.advance(2600ms);
    runTask(service->retry(a.clientId));
    EXPECT_EQ(album.shakeStarts(), 2) << "after the flag cleared";
    EXPECT_EQ(still.shakeStarts(), 0) << "no shake under reduced motion";

    album.measure(320);
    EXPECT_TRUE(album.isFailed());
    ASSERT_TRUE(album.failedActions()) << "the failed-send badge beside the album";
    // Both images failed; the album goes by the first of them.
    EXPECT_EQ(album.failedKey(), a.clientId);
    EXPECT_EQ(album.grid().tileCount(), 2);
    still.measure(320);
    // The other album has just begun its second shake, so the one without motion is the steady
    // picture.
    savePartScreenshot(QStringLiteral("image_album_failed"), Brightness::Light, {{&still, 320, QColor()}});
}

TEST_F(MediaBubbleUploadsTest, AVideoThumbnailComesFromTheBestSourceAtHand)
{
    const QJsonArray files =
        world
            .seed(QJsonObject{{QStringLiteral("files"),
                               QJsonArray{QJsonObject{{QStringLiteral("fileName"), QStringLiteral("clip.mp4")}}}}})
            .value(QStringLiteral("files"))
            .toArray();
    // The index below needs the one seeded file. It was put on the server directly, so no upload
    // of this test has left it in the cache.
    ASSERT_EQ(files.size(), 1);
    const QString fileId = files.at(0).toString();
    const auto video = [&](std::optional<QString> attachmentId, std::optional<QString> mediaUrl) {
        ChatMessage::Fields f;
        // A new id for each message: it is also the key the thumbnail is loaded under, so no case
        // can be answered by the thumbnail of an earlier one.
        f.id = QStringLiteral("v-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        f.senderId = bobId;
        f.type = QStringLiteral("VIDEO");
        f.setAttachmentId(attachmentId);
        f.setMediaUrl(mediaUrl);
        f.createdAt = QDateTime::currentDateTime();
        return ChatMessage(f);
    };
    ServiceLocator& locator = ServiceLocator::instance();
    // What the loader finds in the locator in this case; neither flag changes the thumbnail cache
    // that is passed to it.
    struct Registered {
        bool cache;
        bool chat;
    };
    struct Case {
        const char* name;
        Registered registered;
        ChatMessage message;
        // What the source starts with; empty: nothing is asked.
        QString source;
    };
    // Only the start of the address is compared, because a signed one carries more after the path.
    const QString fileUrl = admin.urlText() + QStringLiteral("/files/") + fileId;
    const std::vector<Case> cases{
        {"the cache's signed address of a file it does not hold", {true, true}, video(fileId, std::nullopt), fileUrl},
        {"the chat repository's signed address without a cache", {false, true}, video(fileId, std::nullopt), fileUrl},
        {"the external media without a cache",
         {false, true},
         video(fileId, QStringLiteral("https://cdn.test/v.mp4")),
         QStringLiteral("https://cdn.test/v.mp4")},
        {"nothing to ask without a cache, a repository or a URL",
         {false, false},
         video(fileId, std::nullopt),
         QString()},
        {"nothing for a message without a file or a URL", {true, true}, video(std::nullopt, std::nullopt), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both are taken out first, so a case sees what it registers itself and nothing left by
        // the case before it.
        locator.unregister<AttachmentCache>();
        locator.unregister<ChatRepository>();
        if (c.registered.cache)
            locator.registerSingleton<AttachmentCache>(cache);
        if (c.registered.chat)
            locator.registerSingleton<ChatRepository>(alice->chat);
        const auto extractor = std::make_shared<RecordingExtractor>();
        // Built over the attachment cache in every case. "Without a cache" means that the locator
        // has none, which is where the cases differ. The new extractor starts with an empty list,
        // so one source means one request.
        const auto thumbnails = std::make_shared<VideoThumbnailCache>(cache, extractor);
        runTask(loadVideoThumbnail(thumbnails, c.message->id, c.message), kLong);
        if (c.source.isEmpty()) {
            EXPECT_TRUE(extractor->sources.isEmpty());
        } else {
            ASSERT_EQ(extractor->sources.size(), 1);
            EXPECT_TRUE(extractor->sources.first().startsWith(c.source)) << extractor->sources.first().toStdString();
        }
    }
    // The locator lives as long as the process and would otherwise hand this test's cache and
    // repository to later tests.
    locator.unregister<AttachmentCache>();
    locator.unregister<ChatRepository>();
}

TEST_F(MediaBubbleUploadsTest, FailedOwnMediaShowsTheBadgeBesideItAndTheFooterKeepsItsState)
{
    // The inputs below name no upload service; the bubbles are given it through the locator.
    ServiceLocator::instance().registerSingleton<AttachmentUpload>(service);
    failSends(2, 400, QStringLiteral("BAD_REQUEST"));
    const AttachmentSendRequest clip = request(patternBytes(400), QStringLiteral("VIDEO"), QStringLiteral("video/mp4"));
    const AttachmentSendRequest file = request(patternBytes(400));
    start(clip);
    start(file);
    ASSERT_TRUE(reaches(clip.clientId, AttachmentUploadStatus::Failed));
    ASSERT_TRUE(reaches(file.clientId, AttachmentUploadStatus::Failed));
    const auto own = [&](const AttachmentSendRequest& r, const char* type) {
        // Starts from the optimistic image message to keep the ids and the sender, then swaps the
        // type. The name and the length of 1:05 are set for both kinds.
        ChatMessage::Fields f = messageOf(r, MessageSendState::Failed).fields();
        f.type = QString::fromLatin1(type);
        f.setFileName(r.fileName);
        f.setDurationMs(65000);
        return ChatMessage(f);
    };
    QStringList deleted;
    const auto bubbleOf = [&](const ChatMessage& message) {
        // `deleted` is declared before the bubbles, so the reference in the callback outlives
        // them. That the callback is there is what offers the badge; it is not called here.
        MessageBubbleInputs inputs;
        inputs.message = message;
        inputs.currentUserId = aliceId;
        inputs.onDeleteFailed = [&](const ChatMessage& m) { deleted << m->id; };
        return std::make_unique<MessageBubble>(inputs, context());
    };
    // A video: the badge beside the card and the footer's failed mark too.
    auto video = bubbleOf(own(clip, "VIDEO"));
    video->measure(500);
    EXPECT_TRUE(video->areaByKey(QStringLiteral("badge")));
    EXPECT_TRUE(video->areaByKey(QStringLiteral("sendState")));
    const HitArea* card = video->areaByKey(QStringLiteral("video-message-card"));
    ASSERT_TRUE(card);
    EXPECT_FALSE(card->onTap) << "a failed video has no tap of its own";
    // QRect::right() is the last column inside the rectangle, one less than its edge, so the card
    // ends exactly at the measured width of 500.
    EXPECT_EQ(card->rect.right() + 1, 500) << "on the own side";
    // A named file: the badge, and no send state in the footer.
    auto named = bubbleOf(own(file, "FILE"));
    named->measure(500);
    EXPECT_TRUE(named->areaByKey(QStringLiteral("badge")));
    // The same failed state as the video's, yet for a file the badge alone carries it.
    EXPECT_FALSE(named->areaByKey(QStringLiteral("sendState")));
    // Without a delete action the media layout offers no badge.
    MessageBubbleInputs bare;
    // The same failed video as above; the missing callback is the one difference.
    bare.message = own(clip, "VIDEO");
    bare.currentUserId = aliceId;
    MessageBubble plain(bare, context());
    plain.measure(500);
    EXPECT_FALSE(plain.areaByKey(QStringLiteral("badge")));
    savePartScreenshot(QStringLiteral("message_bubbles_failed_media"), Brightness::Light,
                       {{video.get(), 420, QColor()}, {named.get(), 420, QColor()}});
    // Taken out of the process-wide locator, so that no later test finds the jobs of this fixture.
    ServiceLocator::instance().unregister<AttachmentUpload>();
}

}  // namespace
