// The upload jobs of a signed-in client against the reference server on the
// sealed transport: the turns of one conversation, offline parking and the
// resume, retries with the offline hint, the send's one retry, the cancel
// rules by state, the sign-out reset, the progress throttle, the stand-by
// service, and attachments that reach a second client.
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/media/upload_progress.h"
#include "lib/transport/http/api_error.h"
#include "tests/media/media_files.h"
#include "tests/media/upload_jobs.h"
#include "tests/support/log_capture.h"

#include <QFile>
#include <QSignalSpy>

using namespace quillo;
using namespace quillo::testing;
using namespace std::chrono_literals;

namespace {

// The tests steer each job from outside: gates hold the upload or the send of one client id,
// failSends makes the next sends fail, goOffline and goOnline report the network, and the clock
// moves the timers. The outcome is read from the job states, the jobsChanged signal, the counters
// for created files, uploads and sends, and sender->order, which lists the attempted sends by
// client id. A gate or a failure only works if it is in place before the job reaches that step, so
// the order of the set-up lines matters.
constexpr auto kLong = std::chrono::seconds(15);

// An error that is no ApiError and an ApiError without a code both give an empty string, so a
// comparison fails with a readable value instead of a throw.
QString codeOf(const std::exception_ptr& error)
{
    const std::optional<ApiError> apiError = toApiError(error);
    return apiError ? apiError->code().value_or(QString()) : QString();
}

}  // namespace

TEST_F(UploadJobsTest, EnqueueingAClientIdTwiceGivesNoSecondJob)
{
    const AttachmentSendRequest first = request(patternBytes(100));
    QSignalSpy changes(service.get(), &AttachmentUploadJobs::jobsChanged);
    ASSERT_TRUE(service->enqueue(first));
    AttachmentSendRequest again = first;
    // Only the size differs, 7 bytes instead of 100, which lets the checks below tell which of the
    // two requests was kept.
    again.data = patternBytes(7);
    EXPECT_FALSE(service->enqueue(again));
    // Only the accepted call notifies; the refused one changes nothing and stays silent.
    EXPECT_EQ(changes.count(), 1);
    const AttachmentUploadState state = stateOf(first.clientId);
    // No body has been run yet, so this is the state that enqueue itself gives a job: Uploading,
    // with 0 of 100 bytes.
    EXPECT_EQ(state.status, AttachmentUploadStatus::Uploading);
    EXPECT_EQ(state.sentBytes, 0);
    EXPECT_EQ(state.totalBytes, 100);
    EXPECT_EQ(service->jobs().size(), 1);
    EXPECT_EQ(service->jobs().first().request.data.size(), 100);
}

TEST_F(UploadJobsTest, ASecondMessageWaitsForTheFirstSendEvenWhenItsUploadEndedFirst)
{
    const AttachmentSendRequest a = request(patternBytes(300, 1));
    const AttachmentSendRequest b = request(patternBytes(200, 2));
    // With A's upload held, B is sure to finish first. Its 200 sent bytes are its whole file, so
    // only the turn can keep it from sending.
    uploadGates.close(a.clientId);
    start(a);
    start(b);
    // B is up but A holds the turn: nothing is sent yet.
    ASSERT_TRUE(waitUntil([&] { return uploader->uploads == 2 && stateOf(b.clientId).sentBytes == 200; }, kLong));
    // Gives a send that is out of turn the chance to happen before the count is checked.
    drainEvents();
    EXPECT_EQ(sends(), 0);
    EXPECT_FALSE(stateOf(b.clientId).sending);
    uploadGates.open(a.clientId);
    ASSERT_TRUE(reaches(b.clientId, AttachmentUploadStatus::Sent));
    EXPECT_EQ(sender->order, QStringList({a.clientId, b.clientId}));
    EXPECT_EQ(stateOf(a.clientId).status, AttachmentUploadStatus::Sent);
    const auto seqA = stateOf(a.clientId).serverSeq;
    const auto seqB = stateOf(b.clientId).serverSeq;
    // The server's sequence numbers confirm the order on its side too, not just the order in which
    // the client made the calls.
    ASSERT_TRUE(seqA && seqB);
    EXPECT_LT(*seqA, *seqB);
}

TEST_F(UploadJobsTest, AFailedSendPassesTheTurnOn)
{
    const AttachmentSendRequest a = request(patternBytes(100, 1));
    const AttachmentSendRequest b = request(patternBytes(100, 2));
    // A starts first and holds the turn, so the single failure falls on its send. A 400 is not
    // tried again: a second try would have succeeded, and A would have ended as Sent.
    failSends(1, 400, QStringLiteral("BAD_REQUEST"));
    // Holds B back so that A's failure can be looked at before B sends.
    sendGates.close(b.clientId);
    start(a);
    start(b);
    ASSERT_TRUE(reaches(a.clientId, AttachmentUploadStatus::Failed));
    EXPECT_EQ(codeOf(stateOf(a.clientId).error), QStringLiteral("BAD_REQUEST"));
    sendGates.open(b.clientId);
    ASSERT_TRUE(reaches(b.clientId, AttachmentUploadStatus::Sent));
}

TEST_F(UploadJobsTest, CancellingTheTurnHolderPassesItOnAndCancellingOneBehindOnlyRemovesIt)
{
    // A parks offline after its upload, holding the turn; B and C wait behind it.
    const AttachmentSendRequest a = request(patternBytes(100, 1));
    const AttachmentSendRequest b = request(patternBytes(100, 2));
    const AttachmentSendRequest c = request(patternBytes(100, 3));
    goOnline();
    // Only A is held, so B and C finish their uploads and wait for nothing but the turn.
    uploadGates.close(a.clientId);
    start(a);
    start(b);
    start(c);
    ASSERT_TRUE(waitUntil([&] { return uploader->uploads == 3 && stateOf(c.clientId).sentBytes == 100; }, kLong));
    // The failure and the offline report both have to be in place before A's gate opens. A send
    // that fails while offline parks the job instead of failing it.
    failSends(1, 503, QStringLiteral("SERVICE_UNAVAILABLE"));
    goOffline();
    uploadGates.open(a.clientId);
    ASSERT_TRUE(reaches(a.clientId, AttachmentUploadStatus::WaitingForNetwork));
    // The sending mark stays set while the job is parked. It tells this wait from that of a job
    // whose file is not up yet.
    EXPECT_TRUE(stateOf(a.clientId).sending);
    EXPECT_EQ(stateOf(a.clientId).sentBytes, 100);

    QSignalSpy changes(service.get(), &AttachmentUploadJobs::jobsChanged);
    service->cancel(b.clientId);
    EXPECT_FALSE(service->uploadStateOf(b.clientId));
    drainEvents();
    // B did not hold the turn, so removing it must not let C go ahead.
    EXPECT_EQ(sender->order, QStringList({a.clientId}));

    // No goOnline follows, yet C is sent. The offline report does not stop a job whose file is up
    // from trying its send once the turn reaches it, and the server still answers.
    service->cancel(a.clientId);
    ASSERT_TRUE(reaches(c.clientId, AttachmentUploadStatus::Sent));
    EXPECT_EQ(sender->order, QStringList({a.clientId, c.clientId}));
    EXPECT_FALSE(service->uploadStateOf(a.clientId));
    EXPECT_EQ(service->jobs().size(), 1);
}

TEST_F(UploadJobsTest, AJobEnqueuedOfflineWaitsWithNothingSentAndUploadsWhenTheNetworkReturns)
{
    goOffline();
    const QString id = start(request(patternBytes(500)));
    ASSERT_TRUE(reaches(id, AttachmentUploadStatus::WaitingForNetwork));
    EXPECT_EQ(stateOf(id).sentBytes, 0);
    EXPECT_EQ(stateOf(id).totalBytes, 500);
    // Parked before its upload, the job does not carry the sending mark, unlike one parked at its
    // send.
    EXPECT_FALSE(stateOf(id).sending);
    drainEvents();
    EXPECT_EQ(creates(), 0);
    // The same report again is no change.
    goOffline();
    goOnline();
    ASSERT_TRUE(reaches(id, AttachmentUploadStatus::Sent));
    // One file and one message, so the repeated offline report did not make the job run twice on
    // the return.
    EXPECT_EQ(creates(), 1);
    EXPECT_EQ(sends(), 1);
}

TEST_F(UploadJobsTest, AJobParkedAfterItsUploadResumesAtItsTurnWithoutUploadingAgain)
{
    const QString id = start(request(patternBytes(400)));
    // Holds the job at its send, so that the failure and the offline report can be set up while
    // its file is already up.
    sendGates.close(id);
    ASSERT_TRUE(waitUntil([&] { return stateOf(id).sending; }, kLong));
    failSends(1, 503, QStringLiteral("SERVICE_UNAVAILABLE"));
    goOffline();
    sendGates.open(id);
    ASSERT_TRUE(reaches(id, AttachmentUploadStatus::WaitingForNetwork));
    const AttachmentUploadState parked = stateOf(id);
    EXPECT_EQ(parked.sentBytes, 400);
    EXPECT_EQ(parked.totalBytes, 400);
    EXPECT_TRUE(parked.sending);
    EXPECT_FALSE(parked.error);

    // Collects the sent bytes at every change during the resume. A drop to 0 would mean that the
    // job starts its upload over.
    QList<qint64> sentWhileResuming;
    QObject::connect(service.get(), &AttachmentUploadJobs::jobsChanged, service.get(), [&] {
        if (const auto snapshot = service->uploadStateOf(id))
            sentWhileResuming << snapshot->state.sentBytes;
    });
    goOnline();
    ASSERT_TRUE(reaches(id, AttachmentUploadStatus::Sent));
    for (const qint64 sent : sentWhileResuming)
        EXPECT_EQ(sent, 400);
    EXPECT_EQ(creates(), 1);
    EXPECT_EQ(uploader->uploads, 1);
    // The failed send and the one after the resume make two, while the file was created and
    // uploaded once.
    EXPECT_EQ(sends(), 2);
}

TEST_F(UploadJobsTest, ARetryWhileOfflineShowsTheHintFor2600MsAndTwoQuickRetriesStartOneBody)
{
    const AttachmentSendRequest r = request(patternBytes(300));
    failSends(1, 400, QStringLiteral("BAD_REQUEST"));
    const QString id = start(r);
    ASSERT_TRUE(reaches(id, AttachmentUploadStatus::Failed));
    EXPECT_FALSE(stateOf(id).offlineHint);

    goOffline();
    runTask(service->retry(id));
    EXPECT_EQ(stateOf(id).status, AttachmentUploadStatus::Failed);
    EXPECT_TRUE(stateOf(id).offlineHint);
    // A retry refused for being offline does not count as an attempt.
    EXPECT_EQ(stateOf(id).attempt, 0);
    // 2599 ms and 1 ms make the 2600 ms of the hint. Its end leaves the status at Failed and only
    // clears the hint.
    clock.advance(2599ms);
    EXPECT_TRUE(stateOf(id).offlineHint);
    clock.advance(1ms);
    EXPECT_FALSE(stateOf(id).offlineHint);
    EXPECT_EQ(stateOf(id).status, AttachmentUploadStatus::Failed);

    goOnline();
    sendGates.close(id);
    // Neither call is awaited, so the second comes while the first is still held at the send gate.
    // The attempt then stands at 1; a second body would have made it 2.
    startDetached(service->retry(id), QStringLiteral("Test"), QStringLiteral("retry"));
    startDetached(service->retry(id), QStringLiteral("Test"), QStringLiteral("retry"));
    EXPECT_EQ(stateOf(id).attempt, 1);
    EXPECT_EQ(stateOf(id).status, AttachmentUploadStatus::Uploading);
    EXPECT_EQ(stateOf(id).sentBytes, 300) << "the file is up already";
    sendGates.open(id);
    ASSERT_TRUE(reaches(id, AttachmentUploadStatus::Sent));
    settle();
    // One failed send and one from the retry. A third would mean that both retries had run.
    EXPECT_EQ(sends(), 2);
    EXPECT_EQ(creates(), 1);
    EXPECT_EQ(sender->order.size(), 2);
}

TEST_F(UploadJobsTest, ARetriedJobTakesTheEndOfTheLine)
{
    const AttachmentSendRequest a = request(patternBytes(100, 1));
    failSends(1, 400, QStringLiteral("BAD_REQUEST"));
    start(a);
    ASSERT_TRUE(reaches(a.clientId, AttachmentUploadStatus::Failed));
    const AttachmentSendRequest b = request(patternBytes(100, 2));
    uploadGates.close(b.clientId);
    start(b);
    // The counter also holds A's earlier upload, so 2 means that B's upload has begun.
    ASSERT_TRUE(waitUntil([&] { return uploader->uploads == 2; }, kLong));
    // The retry's task ends while A is still waiting behind B. It does not stand for the outcome
    // of the send, which has to be read from the job's state.
    runTask(service->retry(a.clientId));
    drainEvents();
    EXPECT_EQ(stateOf(a.clientId).status, AttachmentUploadStatus::Uploading);
    EXPECT_EQ(sender->order, QStringList({a.clientId})) << "B holds the turn now";
    uploadGates.open(b.clientId);
    ASSERT_TRUE(reaches(a.clientId, AttachmentUploadStatus::Sent));
    // A appears twice, once for its failed send and once for the retry, which comes after B.
    EXPECT_EQ(sender->order, QStringList({a.clientId, b.clientId, a.clientId}));
}

TEST_F(UploadJobsTest, ANetworkErrorOnTheSendWhileOnlineSendsOnceMore)
{
    struct Case {
        int failures;
        AttachmentUploadStatus outcome;
    };
    for (const Case c : {Case{1, AttachmentUploadStatus::Sent}, Case{2, AttachmentUploadStatus::Failed}}) {
        SCOPED_TRACE(c.failures);
        // The counter runs on over both cases, so each one measures the difference.
        const int before = sends();
        goOnline();
        failSends(c.failures, 503, QStringLiteral("NETWORK_ERROR"));
        const QString id = start(request(patternBytes(100)));
        ASSERT_TRUE(reaches(id, c.outcome));
        // Two sends in either case. With one failure the second send succeeds; with two failures
        // the second fails as well, and no third is made.
        EXPECT_EQ(sends() - before, 2);
        if (c.outcome == AttachmentUploadStatus::Failed) {
            EXPECT_EQ(codeOf(stateOf(id).error), QStringLiteral("NETWORK_ERROR"));
        }
        settle();
    }
}

TEST_F(UploadJobsTest, TheCancelRulesGoByStatusAndSending)
{
    enum class Shape { Uploading, Sending, Waiting, ParkedAfterUpload, UploadFailed, SendFailed, Sent };
    struct Case {
        const char* name;
        Shape shape;
        bool keptByIfStale;
        bool keptUnlessActive;
    };
    // cancelIfStale keeps a job that has the sending mark or is sent. cancelUnlessActive keeps one
    // only while its message is still on the way, so a failed or sent job goes even though its
    // file is up. Both remove a job whose file is not up yet.
    const Case cases[] = {
        {"uploading", Shape::Uploading, false, false},
        {"sending its message", Shape::Sending, true, true},
        {"waiting for the network", Shape::Waiting, false, false},
        {"parked after its upload", Shape::ParkedAfterUpload, true, true},
        {"failed at its upload", Shape::UploadFailed, false, false},
        // Its file is up: it keeps the sending mark until it is retried.
        {"failed at its send", Shape::SendFailed, true, false},
        {"sent", Shape::Sent, true, false},
    };
    for (const bool unlessActive : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (unlessActive ? " / cancelUnlessActive" : " / cancelIfStale"));
            // An earlier case may have left the network reported as offline.
            goOnline();
            AttachmentSendRequest r = request(patternBytes(100));
            // Each case has a conversation of its own, so no turn is shared.
            r.conversationId = QUuid::createUuid().toString(QUuid::WithoutBraces);
            // Only this shape needs its message accepted, so it uses the real conversation. The
            // random id of the others is unknown to the server, which makes their sends fail.
            if (c.shape == Shape::Sent)
                r.conversationId = conversationId;
            const QString id = r.clientId;
            switch (c.shape) {
            case Shape::Uploading:
                uploadGates.close(id);
                start(r);
                ASSERT_TRUE(waitUntil([&] { return uploadGates.holds(id) && uploader->uploads > 0; }, kLong));
                break;
            case Shape::Sending:
                sendGates.close(id);
                start(r);
                ASSERT_TRUE(waitUntil([&] { return stateOf(id).sending; }, kLong));
                break;
            case Shape::Waiting:
                goOffline();
                start(r);
                ASSERT_TRUE(reaches(id, AttachmentUploadStatus::WaitingForNetwork));
                break;
            case Shape::ParkedAfterUpload:
                sendGates.close(id);
                start(r);
                ASSERT_TRUE(waitUntil([&] { return stateOf(id).sending; }, kLong));
                // Has to come before the gate opens. The same failing send while online would end
                // as Failed, which is the SendFailed shape.
                goOffline();
                sendGates.open(id);
                // The conversation does not exist: the send fails, and offline that parks it.
                ASSERT_TRUE(reaches(id, AttachmentUploadStatus::WaitingForNetwork));
                break;
            case Shape::UploadFailed:
                // Creating the file is the first step of the upload. Answering it with a 400 fails
                // the job before its file is up, so the sending mark is not set.
                admin.addRule(scope, QJsonObject{{QStringLiteral("method"), QStringLiteral("POST")},
                                                 {QStringLiteral("path"), QStringLiteral("/api/files")},
                                                 {QStringLiteral("respond"),
                                                  QJsonObject{{QStringLiteral("status"), 400},
                                                              {QStringLiteral("body"), QJsonObject()}}}});
                start(r);
                ASSERT_TRUE(reaches(id, AttachmentUploadStatus::Failed));
                EXPECT_FALSE(stateOf(id).sending);
                break;
            case Shape::SendFailed:
                // No gate and no rule are needed: the upload succeeds and the unknown conversation
                // refuses the message.
                start(r);
                ASSERT_TRUE(reaches(id, AttachmentUploadStatus::Failed));
                break;
            case Shape::Sent:
                start(r);
                ASSERT_TRUE(reaches(id, AttachmentUploadStatus::Sent));
                break;
            }
            if (unlessActive)
                service->cancelUnlessActive(id);
            else
                service->cancelIfStale(id);
            const bool kept = unlessActive ? c.keptUnlessActive : c.keptByIfStale;
            EXPECT_EQ(service->uploadStateOf(id).has_value(), kept);
            // Whatever still runs for it ends; a cancelled body changes nothing.
            service->cancel(id);
            // Holds the number of jobs left, not a number of signals. Sent jobs of other cases may
            // be among them, so it is compared with itself and not with 0.
            const int changesBefore = static_cast<int>(service->jobs().size());
            // Opened only after the cancel, so that a body still held at a gate goes on and finds
            // its job gone.
            uploadGates.openAll();
            sendGates.openAll();
            settle();
            EXPECT_EQ(service->jobs().size(), changesBefore);
            EXPECT_FALSE(service->uploadStateOf(id));
        }
    }
}

TEST_F(UploadJobsTest, ACancelledOrResetBodyChangesNothingAfterwards)
{
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "cancel");
        const int sendsBefore = sends();
        const QString id = start(request(patternBytes(100)));
        uploadGates.close(id);
        // Waits until the body is held inside its upload, so that the cancel or the reset hits it
        // halfway.
        ASSERT_TRUE(waitUntil([&] { return uploader->uploads > 0 && uploadGates.holds(id); }, kLong));
        if (reset)
            service->resetAll();
        else
            service->cancel(id);
        // Made after the cancel or the reset, so their own notification is not counted and any
        // signal seen here comes from the late body.
        QSignalSpy changes(service.get(), &AttachmentUploadJobs::jobsChanged);
        uploadGates.open(id);
        settle();
        drainEvents();
        EXPECT_EQ(changes.count(), 0);
        EXPECT_FALSE(service->uploadStateOf(id));
        EXPECT_EQ(sends(), sendsBefore);
        // The wait above asks for a count over 0, so the next round has to start from 0 again.
        uploader->uploads = 0;
    }
}

TEST_F(UploadJobsTest, ResetAllDeletesTheLocalFilesAndEmptiesTheJobsWithOneNotification)
{
    QStringList paths;
    for (int i = 0; i < 3; ++i) {
        const QString path = localTempPath(QStringLiteral("local-%1.bin").arg(i));
        writeFile(path, patternBytes(50, i));
        paths << path;
        AttachmentSendRequest r = request(patternBytes(50, i));
        r.localPath = path;
        // Reported once before the first start and not taken back, so all three jobs are waiting
        // when the reset comes.
        if (i == 0)
            goOffline();
        uploadGates.close(r.clientId);
        start(r);
    }
    ASSERT_TRUE(waitUntil([&] { return service->jobs().size() == 3; }, kLong));
    QSignalSpy changes(service.get(), &AttachmentUploadJobs::jobsChanged);
    service->resetAll();
    // One signal for the whole reset, not one for each of the three jobs.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(service->jobs().isEmpty());
    // The files may go after resetAll has returned, so their deletion is polled for.
    ASSERT_TRUE(waitUntil(
        [&] { return std::none_of(paths.begin(), paths.end(), [](const QString& p) { return QFile::exists(p); }); },
        kLong));
    uploadGates.openAll();
    settle();
    // Opening the gates afterwards brings no further signal and no send from the bodies that were
    // dropped.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(sends(), 0);
}

TEST_F(UploadJobsTest, ProgressReachesListenersAboutEvery100MsAndEndsAtTheTotal)
{
    uploader->pacedSteps = 50;  // one report every 10 ms for half a second
    const AttachmentSendRequest r = request(patternBytes(5000));
    // Stops the job at its send, so the sending mark that ends the loop below stays set and the
    // final byte counts can be read.
    sendGates.close(r.clientId);
    struct Published {
        std::chrono::microseconds at;
        qint64 sent;
    };
    QList<Published> published;
    // Every change of the bytes the listeners saw, with its time.
    QObject::connect(service.get(), &AttachmentUploadJobs::jobsChanged, service.get(), [&] {
        const auto snapshot = service->uploadStateOf(r.clientId);
        // Only changes during the upload count; those made once the job turns to sending would
        // blur the intervals.
        if (!snapshot || snapshot->state.status != AttachmentUploadStatus::Uploading || snapshot->state.sending)
            return;
        // A signal that leaves the byte count as it was is not a progress report and is skipped.
        if (published.isEmpty() || published.last().sent != snapshot->state.sentBytes)
            published << Published{clock.now(), snapshot->state.sentBytes};
    });
    start(r);
    // The paced upload has to have its timer set first, or the first steps of the clock would pass
    // without a report.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingCount() > 0; }, kLong));
    while (!stateOf(r.clientId).sending) {
        // Moves by the spacing of the uploader's reports, so a published value is timed to within
        // 10 ms.
        clock.advance(10ms);
        drainEvents(2);
    }
    // The first report at once, then one per 100 ms with the latest bytes,
    // the report inside the last interval at its end, and the total.
    ASSERT_GE(published.size(), 5);
    EXPECT_EQ(published.first().sent, 0);
    EXPECT_EQ(published.first().at, 0ms);
    // Leaves out the last entry, because the total is published when the upload ends and may
    // follow the one before by less than 100 ms.
    for (qsizetype i = 1; i + 1 < published.size(); ++i) {
        const auto gap = published[i].at - published[i - 1].at;
        EXPECT_GE(gap, 100ms) << "at " << i;
        // The 10 ms over the interval are one step of the clock.
        EXPECT_LE(gap, 110ms) << "at " << i;
    }
    // Half a second at 100 ms apart gives about six values, at 0, 100, 200, 300, 400 and 500 ms,
    // plus the total. Without the throttle there would be some fifty.
    EXPECT_LE(published.size(), 8);
    EXPECT_EQ(published.last().sent, 5000);
    EXPECT_EQ(stateOf(r.clientId).sentBytes, 5000);
    EXPECT_EQ(stateOf(r.clientId).totalBytes, 5000);
    sendGates.open(r.clientId);
    ASSERT_TRUE(reaches(r.clientId, AttachmentUploadStatus::Sent));
}

TEST(UploadProgressFraction, IsSentOverTotalClampedAndNoneBelowATotalOf1)
{
    struct Case {
        qint64 done;
        qint64 total;
        std::optional<double> fraction;
    };
    // A total of 0 or -1 gives none, so there is no division by it. 15 of 10 would be 1.5 and is
    // held at 1.0; -3 of 10 would be -0.3 and is held at 0.0.
    const Case cases[] = {{0, 0, std::nullopt}, {5, 0, std::nullopt}, {5, -1, std::nullopt}, {0, 10, 0.0},
                          {5, 10, 0.5},         {10, 10, 1.0},        {15, 10, 1.0},         {-3, 10, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.done << "/" << c.total);
        AttachmentUploadState upload;
        upload.sentBytes = c.done;
        upload.totalBytes = c.total;
        EXPECT_EQ(uploadProgressFraction(upload), c.fraction);
        // The same function takes the state of a download, and each row has to give the same
        // fraction for both kinds.
        AttachmentTransferState download;
        download.receivedBytes = c.done;
        download.totalBytes = c.total;
        EXPECT_EQ(uploadProgressFraction(download), c.fraction);
    }
}

TEST(AttachmentUploadStatusText, NamesTheState)
{
    // The text begins the value with a small letter, unlike the C++ enumerator, so it cannot be
    // taken from the enumerator's name as it stands.
    EXPECT_EQ(toString(AttachmentUploadStatus::Uploading), QStringLiteral("AttachmentUploadStatus.uploading"));
    EXPECT_EQ(toString(AttachmentUploadStatus::WaitingForNetwork),
              QStringLiteral("AttachmentUploadStatus.waitingForNetwork"));
    EXPECT_EQ(toString(AttachmentUploadStatus::Failed), QStringLiteral("AttachmentUploadStatus.failed"));
    EXPECT_EQ(toString(AttachmentUploadStatus::Sent), QStringLiteral("AttachmentUploadStatus.sent"));
}

TEST(StandByUploads, SendNothingAndAnswerWithALocalMessage)
{
    const auto service = uploadServiceFor();
    ASSERT_TRUE(service);
    AttachmentSendRequest r;
    r.clientId = QStringLiteral("local-1");
    r.conversationId = QStringLiteral("c");
    r.senderId = QStringLiteral("me");
    r.type = QStringLiteral("FILE");
    r.data = QByteArray("abc");
    r.text = QStringLiteral("caption");
    const auto job = service->enqueue(r);
    ASSERT_TRUE(job);
    // enqueue only records the job; the change to Sent comes from running its body.
    runTask(service->runJob(job));
    const auto snapshot = service->uploadStateOf(QStringLiteral("local-1"));
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->state.status, AttachmentUploadStatus::Sent);
    // No server hands out an id here, so the client id takes its place.
    EXPECT_EQ(snapshot->state.serverMessageId, QStringLiteral("local-1"));
    EXPECT_EQ(snapshot->state.attachmentId, QString());
    EXPECT_TRUE(snapshot->request.data.isEmpty()) << "the bytes are released once sent";
    // The size is still 3 with the bytes gone, so it cannot be read from data alone once the
    // message is sent.
    EXPECT_EQ(snapshot->request.byteSize(), 3);
    const auto next = uploadServiceFor();
    // Both services are held at this point, so two different objects cannot share an address and
    // the comparison means what it says.
    EXPECT_NE(next.get(), service.get()) << "a stand-by service is made afresh at each use";
    EXPECT_FALSE(next->uploadStateOf(QStringLiteral("local-1"))) << "nothing is kept from an earlier use";
    service->resetAll();
}
