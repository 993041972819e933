// The two file cards with two signed-in clients, each with a session of its
// own, against the reference server on the sealed transport: Alice's upload
// card follows her real upload jobs (progress, the network wait, an offline
// failure, the sent file), Bob's download card his real download service and
// attachment cache (the download on demand, its progress held half-way by
// the server, cancel, the saved file's Open and Share, a file gone from the
// disk, a storage failure). Renders of the cards in both languages and themes.
#include "lib/app/toast_controller.h"
#include "lib/base/detached_task.h"
#include "lib/media/attachment_download_service.h"
#include "lib/media/downloads_folder_saver.h"
#include "lib/media/file_opener.h"
#include "lib/messages/views/file_bubbles.h"
#include "tests/media/upload_jobs.h"
#include "tests/support/screen_support.h"

#include <QFile>
#include <QImage>
#include <QPainter>

using namespace quillo;
using namespace quillo::testing;
using namespace std::chrono_literals;

namespace {

// Limit for waits that hang on the server or on a running job. The one wait on the manual clock
// alone, for the offline hint to clear, keeps waitUntil's own limit.
constexpr auto kLong = std::chrono::seconds(15);
// 3 × 1024 × 1024 bytes, which a card prints as "3.0 MB". kHalf is exactly half of it, so the
// texts "1.5 MB" and "50%" and the ring value 0.5 come out without rounding.
constexpr qint64 kThreeMb = 3145728;
constexpr qint64 kHalf = 1572864;

// The clock is shared with the caller, so advancing it moves the animations of the parts built on
// this context. Reduced motion is off unless asked for, because the blink and the badge's pop are
// tested here.
PartContext cardContext(bool chinese, bool dark, std::shared_ptr<AnimationClock> clock, bool reducedMotion = false)
{
    PartContext c;
    c.texts = chinese ? AppLocalizations::chinese() : AppLocalizations::english();
    c.brightness = dark ? Brightness::Dark : Brightness::Light;
    c.clock = std::move(clock);
    c.reducedMotion = reducedMotion;
    return c;
}

// Alice's upload that stops half-way until the test lets it go on: it
// reports half of the bytes, waits, then uploads for real.
class HalfwayUploader : public MessageAttachmentUploader {
public:
    using MessageAttachmentUploader::MessageAttachmentUploader;
    // With holdHalfway set, a 3145728-byte request reports 1572864 bytes and then suspends on the
    // gate. The real upload gets an empty progress callback, so its own reports cannot move the
    // card away from the half. The full size is reported once it has returned, and an upload that
    // throws skips that last report.
    QCoro::Task<UploadedAttachment> upload(std::shared_ptr<HttpCancelToken> cancelToken, HttpProgress onProgress,
                                           AttachmentSendRequest request) override
    {
        // Read before the request is moved into the real upload, since the size is needed again
        // for the report after it.
        const qint64 size = request.byteSize();
        if (holdHalfway) {
            onProgress(size / 2, size);
            // A copy held in the coroutine's frame, so the wait does not go back to the member
            // while it is suspended.
            const Completer<void> gate = go;
            co_await gate.future();
        }
        auto running = MessageAttachmentUploader::upload(cancelToken, {}, std::move(request));
        UploadedAttachment uploaded = co_await std::move(running);
        onProgress(size, size);
        co_return uploaded;
    }

    // Read once when an upload starts. Clearing it lets later uploads through but does not wake
    // one that already waits; that takes go.complete().
    bool holdHalfway = false;
    Completer<void> go;
};

// The renders of the cards: one column per language and theme, each state
// added as it happens.
class CardRenders {
public:
    using Maker = std::function<std::unique_ptr<PaintedPart>(PartContext)>;

    // The maker is called four times, because a part takes its language and theme from the context
    // it is built with. i / 2 chooses the language and i % 2 the theme: 0 is English light, 1
    // English dark, 2 Chinese light, 3 Chinese dark.
    void add(const Maker& make, bool own, std::shared_ptr<AnimationClock> clock)
    {
        for (int i = 0; i < 4; ++i) {
            const bool chinese = i / 2 == 1;
            const bool dark = i % 2 == 1;
            // Still pictures: the animations at their ends.
            std::unique_ptr<PaintedPart> part = make(cardContext(chinese, dark, clock, true));
            const QSize size = part->measure(260);
            // The bubble starts at (8, 4) and is 16 larger than the card each way, so the card
            // sits at (16, 12) with 8 of padding. A card of the full 260 gives a bubble from 8 to
            // 284, inside the 300. The 24 added to the height is the padding of 16 and a margin of
            // 4 above and below.
            QImage image(300, size.height() + 24, QImage::Format_ARGB32_Premultiplied);
            image.fill(dark ? QColor(0x0B, 0x12, 0x20) : QColor(0xF2, 0xF4, 0xF7));
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            // The bubble the card sits in.
            painter.setBrush(own ? QColor(0x17, 0x7E, 0xFE) : (dark ? QColor(0x1E, 0x29, 0x3B) : QColor(Qt::white)));
            painter.drawRoundedRect(QRect(8, 4, size.width() + 16, size.height() + 16), 16, 16);
            part->paint(painter, QPoint(16, 12), 260);
            // Ended before the append, so that the list takes a finished picture and no painter is
            // still active on the image.
            painter.end();
            columns_[i].append(image);
        }
    }

    // Each column becomes one sheet with its pictures below each other in the order they were
    // added. The heights are summed first because the image has to be created at its final size.
    void save(const QString& name) const
    {
        for (int i = 0; i < 4; ++i) {
            int height = 0;
            for (const QImage& image : columns_[i])
                height += image.height();
            // A column without pictures sums to 0, and a QImage of height 0 is null and could be
            // neither painted nor saved. One transparent row keeps it valid.
            QImage sheet(300, std::max(1, height), QImage::Format_ARGB32_Premultiplied);
            sheet.fill(Qt::transparent);
            QPainter painter(&sheet);
            int y = 0;
            for (const QImage& image : columns_[i]) {
                painter.drawImage(0, y, image);
                y += image.height();
            }
            painter.end();
            const QString file = QStringLiteral("/%1_%2_%3.png")
                                     .arg(name, i / 2 == 1 ? QStringLiteral("zh") : QStringLiteral("en"),
                                          i % 2 == 1 ? QStringLiteral("dark") : QStringLiteral("light"));
            // The name is built from the same index rule as in add(): i = 3 of
            // "messages_file_upload" is saved as messages_file_upload_zh_dark.png. A sheet that
            // cannot be written is reported and the loop goes on to the others.
            EXPECT_TRUE(sheet.save(screenshotFolder() + file)) << file.toStdString();
        }
    }

private:
    // The index means language and theme as add() decodes it; save() must decode it the same way
    // or the sheets get the wrong names.
    QList<QImage> columns_[4];
};

// Two manual clocks run side by side: `clock` drives the timers of the upload jobs, `frames` the
// animations of the cards. Alice's jobs are ready after SetUp; Bob's services exist only once a
// test has called startBobsDownloads().
class FileCardsTest : public UploadJobsTest {
protected:
    void SetUp() override
    {
        // The base comes first, since the uploader, the jobs and their options below are built
        // from what it provides.
        UploadJobsTest::SetUp();
        ASSERT_TRUE(bobFolder.isValid());
        halfway = std::make_shared<HalfwayUploader>(uploads);
        AttachmentUploadOptions options;
        options.connectivity = probe;
        // The callback holds the cache itself and not the fixture, so the cache stays alive for as
        // long as the jobs keep their options.
        const std::shared_ptr<AttachmentCache> adoptInto = cache;
        options.adoptUpload = [adoptInto](AttachmentSendRequest request, UploadedAttachment uploaded) {
            return adoptInto->adoptUpload(std::move(request), std::move(uploaded));
        };
        // The offline hint of a failed job is timed on this clock, which is why the test clears it
        // by advancing `clock` and not `frames`.
        options.clock = &clock;
        jobs = std::make_shared<AttachmentUpload>(halfway, sender, options);
        goOnline();
        // The controller is one object for the whole process. Its state is cleared before the
        // recorder goes in, so toasts of an earlier test are not counted in this one.
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(&toasts);
        // Files and folders that would be handed to the system are recorded, and true reports
        // success to the caller. The callback captures the fixture, so TearDown has to put the
        // previous opener back before the fixture is gone.
        previousOpener = setSystemUrlOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
    }

    void TearDown() override
    {
        // A test that stopped early may have left an upload suspended on the gate. Releasing it
        // first lets that coroutine finish while the objects it uses still exist, and settle()
        // then runs what is left before the opener and the presenter are taken away.
        halfway->go.complete();
        jobs->resetAll();
        // Null in a test that never started Bob's services.
        if (bobCache)
            runTask(bobCache->clear());
        settle();
        setSystemUrlOpener(previousOpener);
        ToastController::instance().setPresenter(nullptr);
        ToastController::instance().resetForTesting();
        // The jobs use the base's sender, probe and clock, so this reference is dropped before the
        // base takes its parts down.
        jobs.reset();
        UploadJobsTest::TearDown();
    }

    // Bob's own upload service, cache and download service, his Downloads
    // and Documents in a temporary folder.
    void startBobsDownloads()
    {
        // The services are built in order of need: the upload service and the endpoints first, the
        // cache over both, then the download service over the cache. The folder callbacks read
        // bobFolder when they are called, so the files stay inside the temporary folder.
        DownloadsFolderOptions folders;
        folders.downloadsFolder = [this] { return bobFolder.path() + QStringLiteral("/Downloads"); };
        folders.documentsFolder = [this] { return bobFolder.path() + QStringLiteral("/Documents"); };
        UploadServiceOptions uploadOptions;
        uploadOptions.downloadsSaver = std::make_shared<DownloadsFolderSaver>(folders);
        bobUploads = std::make_shared<UploadService>(bob->api, bob->http, uploadOptions);
        bobEndpoints = std::make_shared<TenantEndpointStore>(bob->store, bob->http, bob->sessions,
                                                             referenceDirectoryUrl().toString());
        AttachmentCacheOptions cacheOptions;
        // A folder of his own, so what Alice's jobs adopt into `cache` does not count as
        // downloaded for Bob and his first tap has to fetch the bytes.
        cacheOptions.supportFolder = [this] { return bobFolder.path() + QStringLiteral("/support/"); };
        bobCache = std::make_shared<AttachmentCache>(bobUploads, bob->store, bobEndpoints, cacheOptions);
        // Run to its end here, so the cache is ready before the download service is built over it.
        runTask(bobCache->ensureReady());
        AttachmentDownloadServiceOptions serviceOptions;
        serviceOptions.documentsFolder = [this] { return bobFolder.path() + QStringLiteral("/Documents"); };
        bobDownloads = std::make_shared<AttachmentDownloadService>(bobUploads, bobCache, serviceOptions);
    }

    // Alice's file as her chat shows it while it goes out.
    ChatMessage ownFile(const AttachmentSendRequest& request, MessageSendState state = MessageSendState::Sending)
    {
        ChatMessage::Fields f;
        // The client id serves as the message id too, and it is the key under which the jobs are
        // looked up. No size is set on the message: a size on the card comes from the job, which
        // is why it disappears once the job is cancelled.
        f.id = request.clientId;
        f.clientId = request.clientId;
        f.type = QStringLiteral("FILE");
        f.senderId = aliceId;
        f.isMine = true;
        f.setFileName(request.fileName);
        f.sendState = state;
        return ChatMessage(f);
    }

    AttachmentSendRequest fileRequest(qint64 size, const QString& name)
    {
        // patternBytes() takes an int; the sizes used here, 3145728 at most, fit.
        AttachmentSendRequest r = request(patternBytes(static_cast<int>(size)));
        r.fileName = name;
        r.mimeType = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
        return r;
    }

    // Returns as soon as the job is started, not when it is done, so a card can be watched while
    // the job runs. Follow it with jobReaches() or a wait on the card.
    QString startJob(const AttachmentSendRequest& r)
    {
        const auto job = jobs->enqueue(r);
        EXPECT_TRUE(job);
        startDetached(jobs->runJob(job), QStringLiteral("Test"), QStringLiteral("run job"));
        return r.clientId;
    }

    // The status is polled, so ask for one that lasts, such as Sent, Failed or WaitingForNetwork;
    // a short one can pass between two looks. A job that no longer exists counts as not there yet
    // and ends in a timeout.
    bool jobReaches(const QString& clientId, AttachmentUploadStatus status)
    {
        return waitUntil(
            [&] {
                const auto snapshot = jobs->uploadStateOf(clientId);
                return snapshot && snapshot->state.status == status;
            },
            kLong);
    }

    // Declared before Bob's services, so it is destroyed after them: the folder is removed once
    // the fixture has let go of his cache and downloads.
    QTemporaryDir bobFolder;
    std::shared_ptr<HalfwayUploader> halfway;
    std::shared_ptr<AttachmentUpload> jobs;
    std::shared_ptr<UploadService> bobUploads;
    std::shared_ptr<TenantEndpointStore> bobEndpoints;
    std::shared_ptr<AttachmentCache> bobCache;
    std::shared_ptr<AttachmentDownloadService> bobDownloads;
    // Stands still until a test advances it, so opacities and scales can be compared at exact
    // moments.
    std::shared_ptr<ManualAnimationClock> frames = std::make_shared<ManualAnimationClock>();
    RecordingToasts toasts;
    QList<QUrl> opened;
    SystemUrlOpener previousOpener;
    CardRenders renders;
};

TEST_F(FileCardsTest, AlicesUploadCardFollowsHerJobs)
{
    // Half-way: 1.5 MB of 3.0 MB, the ring at half, the close control.
    halfway->holdHalfway = true;
    // holdHalfway has to be set before the job starts, as the uploader looks at it only then.
    const AttachmentSendRequest big = fileRequest(kThreeMb, QStringLiteral("report.xlsx"));
    startJob(big);
    FileUploadBubble uploading(ownFile(big), jobs, cardContext(false, false, frames));
    ASSERT_TRUE(waitUntil([&] { return uploading.statusLine() == QStringLiteral("1.5 MB of 3.0 MB"); }, kLong))
        << uploading.statusLine().toStdString();
    // The ring moves to a new value over time. Without advancing the clock it would still be on
    // its way to 0.5.
    frames->advance(200);
    EXPECT_DOUBLE_EQ(uploading.ringValue(), 0.5);
    uploading.measure(260);
    // The areas are looked up after a measure, which lays out the controls for the present state.
    const HitArea* cancel = uploading.areaByKey(QStringLiteral("cancelUpload"));
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->tooltip, QStringLiteral("Cancel upload"));
    // Drawn while the upload is still held. The maker captures by reference, which is fine because
    // add() calls it before it returns.
    renders.add([&](PartContext c) { return std::make_unique<FileUploadBubble>(ownFile(big), jobs, c); }, true, frames);
    halfway->holdHalfway = false;
    halfway->go.complete();
    // The big upload must be through before the network goes, or it would be caught by the outage
    // along with the next job.
    ASSERT_TRUE(jobReaches(big.clientId, AttachmentUploadStatus::Sent));

    // Waiting for the network: the status line blinks every 450 ms.
    goOffline();
    // Started after the network has gone, so the job parks before it has sent anything.
    const AttachmentSendRequest parked = fileRequest(1000, QStringLiteral("notes.txt"));
    startJob(parked);
    ASSERT_TRUE(jobReaches(parked.clientId, AttachmentUploadStatus::WaitingForNetwork));
    FileUploadBubble waiting(ownFile(parked), jobs, cardContext(false, false, frames));
    EXPECT_EQ(waiting.statusLine(), QStringLiteral("Waiting for network…"));
    ASSERT_TRUE(waiting.blinking());
    EXPECT_TRUE(waiting.blinkOn());
    EXPECT_DOUBLE_EQ(waiting.statusOpacity(), 1.0);
    // The steps add up to two blink periods: the flip at 450, half of the 200 ms change at 550,
    // its end at 650, and 250 more reach 900 for the flip back.
    frames->advance(450);
    EXPECT_FALSE(waiting.blinkOn()) << "the first flip after 450 ms";
    frames->advance(100);
    EXPECT_GT(waiting.statusOpacity(), 0.65) << "the change takes 200 ms";
    EXPECT_LT(waiting.statusOpacity(), 1.0);
    frames->advance(100);
    EXPECT_DOUBLE_EQ(waiting.statusOpacity(), 0.65);
    frames->advance(250);
    EXPECT_TRUE(waiting.blinkOn()) << "and back 450 ms later";
    waiting.measure(260);
    EXPECT_TRUE(waiting.areaByKey(QStringLiteral("cancelUpload"))) << "cancel stays while it waits";
    renders.add([&](PartContext c) { return std::make_unique<FileUploadBubble>(ownFile(parked), jobs, c); }, true,
                frames);
    // Built on the same clock and the same parked job as `waiting`, so the context's reduced
    // motion alone makes the difference.
    FileUploadBubble still(ownFile(parked), jobs, cardContext(false, false, frames, true));
    EXPECT_FALSE(still.blinking()) << "with reduced motion it does not blink at first display";

    goOnline();
    ASSERT_TRUE(jobReaches(parked.clientId, AttachmentUploadStatus::Sent));
    EXPECT_FALSE(waiting.blinking()) << "the blink stops once the job moves on";
    // The blink may stop in its dim phase; it has to come to rest on, or the next status line
    // would stay faded.
    EXPECT_TRUE(waiting.blinkOn());

    // An offline failure, and its hint clearing after 2.6 s.
    failSends(1, 500, QStringLiteral("SEND_FAILED"));
    // One send is refused, and this job uses it up, so the budget file further down goes through.
    const AttachmentSendRequest failing = fileRequest(2000, QStringLiteral("plan.pdf"));
    startJob(failing);
    ASSERT_TRUE(jobReaches(failing.clientId, AttachmentUploadStatus::Failed));
    FileUploadBubble failed(ownFile(failing, MessageSendState::Failed), jobs, cardContext(false, false, frames));
    EXPECT_EQ(failed.statusLine(), QStringLiteral("Upload failed · Tap to retry"));
    // The network goes after the failure. The retry then finds no connection and the job stays
    // Failed with another text, where a job started offline would have become WaitingForNetwork.
    goOffline();
    failed.measure(260);
    const HitArea* resend = failed.areaByKey(QStringLiteral("resend"));
    ASSERT_TRUE(resend);
    EXPECT_EQ(resend->tooltip, QStringLiteral("Resend"));
    EXPECT_TRUE(failed.tapAt(resend->rect.center()));
    // The tap starts the retry without waiting for it, so the new text arrives some turns of the
    // event loop later.
    ASSERT_TRUE(waitUntil(
        [&] { return failed.statusLine() == QStringLiteral("No internet connection · Tap to retry"); }, kLong))
        << failed.statusLine().toStdString();
    EXPECT_EQ(failed.status(), AttachmentUploadStatus::Failed);
    renders.add(
        [&](PartContext c) {
            return std::make_unique<FileUploadBubble>(ownFile(failing, MessageSendState::Failed), jobs, c);
        },
        true, frames);
    // Past this point the hint is gone, so its picture had to be taken first.
    clock.advance(2600ms);
    EXPECT_TRUE(waitUntil([&] { return failed.statusLine() == QStringLiteral("Upload failed · Tap to retry"); }));
    goOnline();

    // Sent: the green table icon's file with its size, then the name's label
    // alone once the job is gone; the check badge pops in 220 ms.
    const AttachmentSendRequest budget = fileRequest(2097152, QStringLiteral("budget.xlsx"));
    startJob(budget);
    ASSERT_TRUE(jobReaches(budget.clientId, AttachmentUploadStatus::Sent));
    FileUploadBubble sent(ownFile(budget, MessageSendState::Sent), jobs, cardContext(false, false, frames));
    EXPECT_EQ(sent.statusLine(), QStringLiteral("XLSX · 2.0 MB"));
    // The clock has not moved since the card was built, so the pop is still at its start.
    EXPECT_LT(sent.badgeScale(), 0.5) << "the pop starts at 0.4";
    frames->advance(220);
    EXPECT_DOUBLE_EQ(sent.badgeScale(), 1.0);
    sent.measure(260);
    EXPECT_TRUE(sent.hitAreas().empty()) << "a sent card has no control";
    renders.add(
        [&](PartContext c) {
            return std::make_unique<FileUploadBubble>(ownFile(budget, MessageSendState::Sent), jobs, c);
        },
        true, frames);
    // Cancelling a job that was already sent only drops its record. The message is left with its
    // name, hence "XLSX" without "2.0 MB".
    jobs->cancel(budget.clientId);
    EXPECT_EQ(sent.statusLine(), QStringLiteral("XLSX"));
    FileUploadBubble zh(ownFile(budget, MessageSendState::Sent), jobs, cardContext(true, false, frames, true));
    EXPECT_EQ(zh.title(), QStringLiteral("budget.xlsx"));
    EXPECT_DOUBLE_EQ(zh.badgeScale(), 1.0) << "no pop with reduced motion";
    renders.save(QStringLiteral("messages_file_upload"));
}

TEST_F(FileCardsTest, BobsDownloadCardDownloadsCancelsOpensAndShares)
{
    startBobsDownloads();
    const AttachmentSendRequest sheet = fileRequest(kThreeMb, QStringLiteral("budget.xlsx"));
    startJob(sheet);
    ASSERT_TRUE(jobReaches(sheet.clientId, AttachmentUploadStatus::Sent));
    // Both optionals are filled here, because the wait above has just seen the job as Sent.
    const QString attachmentId = *jobs->uploadStateOf(sheet.clientId)->state.attachmentId;
    const QList<ChatMessage> received =
        runTask(bob->chat->fetchMessages(conversationId, 20, std::nullopt, std::nullopt, std::nullopt));
    // The conversation may hold other messages, so Alice's is found by the attachment id her
    // upload was given.
    const auto found = std::find_if(received.begin(), received.end(),
                                    [&](const ChatMessage& m) { return m->attachmentId() == attachmentId; });
    ASSERT_NE(found, received.end());
    const ChatMessage file = *found;
    ASSERT_FALSE(file->isMine);

    auto card = std::make_unique<FileDownloadBubble>(file, false, cardContext(false, false, frames), bobDownloads);
    // New cards show the present state because it lives in bobDownloads under the attachment id.
    // The tested card is not touched, so its hit areas stay valid across a render.
    const auto render = [&] {
        renders.add([&](PartContext c) { return std::make_unique<FileDownloadBubble>(file, false, c, bobDownloads); },
                    false, frames);
    };
    EXPECT_EQ(card->statusLine(), QStringLiteral("XLSX"));
    EXPECT_EQ(card->footnote(), QStringLiteral("Tap to download"));
    card->measure(260);
    const HitArea* download = card->areaByKey(QStringLiteral("download"));
    ASSERT_TRUE(download);
    EXPECT_EQ(download->accessibleName, QStringLiteral("Download"));
    render();

    // The server sends half of the bytes and holds the rest.
    admin.addRule(scope, QJsonObject{{QStringLiteral("method"), QStringLiteral("GET")},
                                     {QStringLiteral("path"), QStringLiteral("/files/") + attachmentId},
                                     {QStringLiteral("fault"), QStringLiteral("stall")},
                                     {QStringLiteral("afterBytes"), kHalf}});
    // The rule is in place before the tap. The server stops at 1572864 of 3145728 bytes, so the
    // card rests at 50% for as long as the checks and the render take.
    EXPECT_TRUE(card->tapAt(download->rect.center()));
    ASSERT_TRUE(waitUntil([&] { return card->statusLine() == QStringLiteral("1.5 MB / 3.0 MB · 50%"); }, kLong))
        << card->statusLine().toStdString();
    EXPECT_EQ(card->footnote(), QStringLiteral("Downloading..."));
    card->measure(260);
    const HitArea* cancel = card->areaByKey(QStringLiteral("cancelDownload"));
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->accessibleName, QStringLiteral("Cancel download"));
    EXPECT_FALSE(card->areaByKey(QStringLiteral("card"))) << "no card tap while downloading";
    render();
    EXPECT_TRUE(card->tapAt(cancel->rect.center()));
    // Checked without a wait: the card must be idle as soon as the tap returns.
    EXPECT_EQ(card->state().status, AttachmentDownloadStatus::idle) << "cancel returns it to idle";
    EXPECT_EQ(card->statusLine(), QStringLiteral("XLSX"));

    // Downloaded for real: opened with the system once, then Open and Share.
    card->measure(260);
    // Looked up anew, since the card has been laid out for other states since the first download
    // button was taken.
    EXPECT_TRUE(card->tapAt(card->areaByKey(QStringLiteral("download"))->rect.center()));
    ASSERT_TRUE(waitUntil([&] { return card->showsPills(); }, kLong)) << card->statusLine().toStdString();
    EXPECT_EQ(card->statusLine(), QStringLiteral("Saved to Downloads"));
    EXPECT_FALSE(card->footnote());
    const QString path = *card->state().localPath;
    // A wait of its own, as the file is opened after the pills have appeared and not in the same
    // step.
    ASSERT_TRUE(waitUntil([&] { return opened.size() == 1; }, kLong)) << "the tap opens the file once it is there";
    EXPECT_EQ(opened.first(), QUrl::fromLocalFile(path));
    render();

    card->measure(260);
    EXPECT_TRUE(card->tapAt(card->areaByKey(QStringLiteral("open"))->rect.center()));
    ASSERT_TRUE(waitUntil([&] { return opened.size() == 2; }, kLong));
    EXPECT_EQ(opened.last(), QUrl::fromLocalFile(path));
    EXPECT_TRUE(card->tapAt(card->areaByKey(QStringLiteral("share"))->rect.center()));
    ASSERT_TRUE(waitUntil([&] { return opened.size() == 3; }, kLong));
    // For Downloads/budget.xlsx this is the Downloads folder, not the file.
    EXPECT_EQ(opened.last(), QUrl::fromLocalFile(QFileInfo(path).absolutePath()))
        << "sharing shows the file in its folder";
    EXPECT_TRUE(toasts.shown.isEmpty());

    // The file removed from the disk: Open says so and the card is idle again.
    ASSERT_TRUE(QFile::remove(path));
    // The card does not watch the disk. Its pills are still those of the saved file, and the
    // missing file is noticed when Open looks for it.
    EXPECT_TRUE(card->tapAt(card->areaByKey(QStringLiteral("open"))->rect.center()));
    ASSERT_TRUE(waitUntil([&] { return !toasts.shown.isEmpty(); }, kLong));
    EXPECT_EQ(toasts.shown, QStringList{QStringLiteral("Could not open this file")});
    EXPECT_EQ(card->state().status, AttachmentDownloadStatus::idle);
    EXPECT_EQ(card->statusLine(), QStringLiteral("XLSX"));
    EXPECT_EQ(opened.size(), 3) << "nothing was opened";

    // A storage failure of the file: its kind's text, and retry on the icon.
    const AttachmentDownloadState storageFailure = AttachmentDownloadState::failed(
        AttachmentDownloadError::storage,
        std::make_exception_ptr(
            FileSystemError(QStringLiteral("Downloads folder could not be created"), bobFolder.path())));
    // Set on the service without a download being run. The card follows the service's state
    // directly, so its text can be checked on the next line.
    bobDownloads->setState(attachmentId, storageFailure);
    EXPECT_EQ(card->statusLine(), QStringLiteral("Storage unavailable · Tap to retry"));
    card->measure(260);
    ASSERT_TRUE(card->areaByKey(QStringLiteral("retry")));
    EXPECT_FALSE(card->footnote());
    renders.add(
        [&](PartContext c) {
            auto failed = std::make_unique<FileDownloadBubble>(file, false, c, bobDownloads);
            // A new card brings the state up to date first; the failure stands for the picture.
            bobDownloads->setState(attachmentId, storageFailure);
            return failed;
        },
        false, frames);

    // Share without a saved file refreshes the state and says so.
    runTask(card->shareSavedFile());
    EXPECT_EQ(toasts.shown.last(), QStringLiteral("Could not share this file"));
    EXPECT_EQ(opened.size(), 3);
    renders.save(QStringLiteral("messages_file_download"));
}

}  // namespace
