// Hold-to-record on the direct chat page over a live chat of two clients
// against the reference server, with the real upload jobs, offscreen at
// 1280 x 720 on the manual clock: the press with its permission steps and
// conditions, the start that gives up after an early release, the cancel
// area, the durations and sizes the stop sends or refuses, the size check's
// stop, minimising and closing the chat, a recording on the real recorder
// and the overlay's screenshots.
#include "lib/app/app_lifecycle.h"
#include "lib/app/app_localizations.h"
#include "lib/app/multimedia/multimedia_module.h"
#include "lib/app/permissions/permission_service.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/detached_task.h"
#include "lib/chat/chat_detail_view_model.h"
#include "lib/chat/voice_recording_state.h"
#include "lib/media/attachment_picking.h"
#include "lib/media/views/voice_recording_overlay.h"
#include "lib/media/views/voice_recording_overlay_layout.h"
#include "lib/media/voice_recorder.h"
#include "lib/screens/chats/chat/chat_composer.h"
#include "lib/screens/chats/chat/direct_chat_screen.h"
#include "lib/screens/chats/chat/hold_to_record_button.h"
#include "lib/screens/chats/chat/mention_text_controller.h"
#include "lib/screens/chats/chat/voice_recording_controller.h"
#include "tests/app/permissions/scripted_permission_backend.h"
#include "tests/media/upload_jobs.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QVBoxLayout>

using namespace quillo;
using namespace quillo::testing;
using namespace std::chrono_literals;

namespace {

// Ceiling for the waits on the server, the sockets and the recorder. The tests wait on a condition
// rather than sleep, so it bounds a failing run and does not slow a passing one.
constexpr auto kLong = std::chrono::seconds(20);

// What the scripted microphone does, shared with the test after the
// recorder took it.
struct RecorderScript {
    bool holdStart = false;            // the start answers only when the test says so
    QString startError;                // a start that fails
    // Null and empty differ here: QByteArray() makes start() write no file at all, while
    // QByteArray("") creates a file of 0 bytes.
    QByteArray bytesAtStart = "head";  // written when the start is asked; null writes no file
    QByteArray bytesAtStop = "tail";   // appended by the stop
    QString stopError;                 // a stop that fails (after finishing the file)

    // The path of the latest start. It stays set after the stop, so a test can check that the file
    // is gone, but the next start overwrites it, so tests copy it first.
    QString path;
    ModuleAudioRecorder::Format format;
    int starts = 0;
    int stops = 0;
    bool recording = false;
    // Set from the moment a start is asked until answerStart() runs. Tests with holdStart wait for
    // it to become non-empty.
    ModuleAudioRecorder::Done pendingStart;

    // Ends a start with success or with startError. A second call finds no callback and reports
    // nothing, though it sets the recording flag again.
    void answerStart()
    {
        ModuleAudioRecorder::Done done = std::move(pendingStart);
        // Cleared before the callback runs, so a start made from inside the callback could store
        // its own callback without losing it.
        pendingStart = nullptr;
        // Set before the callback, so isRecording() already gives the right answer to whoever asks
        // from within it.
        recording = startError.isEmpty();
        if (done)
            done(startError);
    }
};

// A microphone whose answers the test writes in advance: it writes real
// files where the recorder is told to.
class ScriptedAudioRecorder final : public ModuleAudioRecorder {
public:
    // The script is shared, not owned: the recorder goes away with its services while the test
    // still reads the counters and may still answer a held start.
    explicit ScriptedAudioRecorder(std::shared_ptr<RecorderScript> script) : script_(std::move(script)) {}
    void start(const QString& path, Format format, Done started) override
    {
        script_->path = path;
        script_->format = format;
        ++script_->starts;
        // The file is written before the start is answered, so a start that is held back or that
        // fails also leaves a file on disk for the controller to delete.
        if (!script_->bytesAtStart.isNull()) {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(script_->bytesAtStart);
        }
        // Stored even when the answer follows at once, so that both ways go through answerStart().
        // With holdStart false the callback runs inside start() itself.
        script_->pendingStart = std::move(started);
        if (!script_->holdStart)
            script_->answerStart();
    }
    void stop(Stopped stopped) override
    {
        ++script_->stops;
        script_->recording = false;
        QFile file(script_->path);
        // Append also creates a missing file, so a recording that had no file while running still
        // ends as a 4-byte one with the default "tail".
        if (file.open(QIODevice::Append))
            file.write(script_->bytesAtStop);
        // Closed before the callback, so the bytes are flushed and the receiver reads the final
        // size.
        file.close();
        // The path is handed over even with an error, because a failed stop leaves a finished file
        // behind too.
        stopped(script_->path, script_->stopError);
    }
    bool isRecording() const override { return script_->recording; }

private:
    std::shared_ptr<RecorderScript> script_;
};

// Stands in for the permission service's pause and ends at once, whatever length is asked, so the
// permission steps cost no real time.
QCoro::Task<void> noPause(std::chrono::milliseconds)
{
    co_return;
}

class VoiceRecordingTest : public UploadJobsTest {
protected:
    void SetUp() override
    {
        // The base goes first, since the next line already uses its client and its upload service.
        UploadJobsTest::SetUp();
        alice->uploads = service;
        // The tests compare toasts with their English texts, so the language is fixed here rather
        // than taken from the machine or from an earlier test.
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
        applyAppTheme(Brightness::Light);
        // Granted is the default, so a press records straight away. Tests about permissions change
        // the status after this.
        backend->setStatus(Permission::Microphone, PermissionStatus::Granted);
        permissions = std::make_shared<PermissionService>(backend, &noPause);
        window = std::make_unique<QWidget>();
        window->resize(1280, 720);
        layout = new QVBoxLayout(window.get());
        // Without margins the page fills the whole window, which the screenshots and the overlay
        // positions build on.
        layout->setContentsMargins(0, 0, 0, 0);
        // The controller is a singleton that keeps a pointer to this fixture's member, so
        // TearDown() has to take it away again before the fixture is destroyed.
        ToastController::instance().setPresenter(&toasts);
        window->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // A test that ends early can leave a start unanswered. It is answered while the page still
        // exists, so its cleanup can run in the settle() below.
        if (script->pendingStart)
            script->answerStart();
        // The QPointer is null when the test closed the page itself, and deleting null does
        // nothing.
        delete page.data();
        // Closing a page can still have a recording to stop and a file to delete, so that work
        // finishes before the toasts, the window and the files go.
        settle();
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(nullptr);
        window.reset();
        for (const QString& path : std::as_const(made)) {
            // Most of these files are already gone. Removing a missing one just returns false,
            // which is ignored here.
            if (!path.isEmpty())
                QFile::remove(path);
        }
        UploadJobsTest::TearDown();
    }

    // Each call makes a new recorder over the same script, so counters and answers carry on when a
    // test opens a second page.
    DirectChatScreenServices services()
    {
        DirectChatScreenServices s;
        // A raw pointer is enough because TearDown() deletes the page before the base tears down
        // the clients.
        ChatClient* own = alice.get();
        s.newViewModel = [own] { return own->newDirectChat(); };
        s.chatRepository = alice->chat;
        s.lifecycle = &lifecycle;
        s.clock = &clock;
        s.permissions = permissions;
        s.recorder = std::make_shared<VoiceRecorder>(std::make_unique<ScriptedAudioRecorder>(script));
        return s;
    }
    // Alice's page on the conversation with Bob, loaded.
    void openPage(DirectChatScreenServices s = {})
    {
        // An empty newViewModel marks the default argument. A test that wants other services
        // starts from services() and changes single fields.
        if (!s.newViewModel)
            s = services();
        DirectConversation::Fields f;
        f.id = conversationId;
        f.relationship = QStringLiteral("FRIEND");
        f.peer = bob->asPeer(QStringLiteral("Bob"));
        DirectChatRouteArgs args;
        args.conversation = DirectConversation(f);
        args.conversationId = conversationId;
        // The window is the page's parent and the QPointer only watches it, so it turns null as
        // soon as a test deletes the page.
        page = new DirectChatScreen(std::move(args), std::move(s), window.get());
        layout->addWidget(page);
        page->show();
        // Waits for the history and for the own user id. An ASSERT here leaves only openPage(),
        // not the test that called it.
        ASSERT_TRUE(waitUntil(
            [&] { return !page->viewModel()->loading() && page->viewModel()->myUserId().has_value(); }, kLong));
        settle();
    }
    std::shared_ptr<ChatDetailViewModel> openBobs()
    {
        auto vm = bob->newDirectChat();
        DirectConversation::Fields f;
        f.id = conversationId;
        f.peer = alice->asPeer(QStringLiteral("Alice"));
        vm->open(DirectConversation(f), conversationId, std::nullopt);
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_TRUE(waitUntil([&] { return !vm->loading() && vm->myUserId(); }, kLong));
        // Both sockets are up before the test goes on, so a message sent later can reach Bob's
        // open chat live. The caller has to keep the returned view model for as long as it watches
        // it.
        runTask(bob->chat->ensureSocketConnected(), kLong);
        runTask(alice->chat->ensureSocketConnected(), kLong);
        settle();
        return vm;
    }

    // Goes through the page, so this and the helpers built on it, idle() and expectNothingSent()
    // included, may be used only while a page is open.
    VoiceRecordingController& control() const { return *page->recording(); }
    VoiceRecordingState& state() const { return control().state(); }
    HoldToRecordButton* button() const { return page->composer()->holdButton(); }
    QPoint centre() const { return button()->rect().center(); }

    void press()
    {
        QTest::mousePress(button(), Qt::LeftButton, {}, centre());
        // Runs the permission steps and the start to their end, so with a start that is not held
        // the recording is already running when press() returns.
        settle();
        // The path is empty until some start has happened. A press that records nothing adds the
        // previous path again, which does no harm.
        if (!script->path.isEmpty())
            made << script->path;
    }
    void release(QPoint at = QPoint(-1, -1))
    {
        // (-1, -1) stands for "no position given" and becomes the centre of the button, so that
        // exact point cannot be asked for.
        if (at == QPoint(-1, -1))
            at = centre();
        QTest::mouseRelease(button(), Qt::LeftButton, {}, at);
        settle();
    }
    // The middle of the overlay's cancel button in the hold button's own
    // coordinates: the finger is still on the button's grab there.
    QPoint overCancel() const
    {
        // There is an overlay only while recording, so this must not be called in the idle state.
        VoiceRecordingOverlay* overlay = control().overlay();
        // The layout takes the armed state as input, so the rectangle may differ once the pointer
        // is over it. Tests call this again after crossing instead of keeping an old point.
        const QRectF rect = voiceRecordingOverlayLayout(state().overCancel, QSizeF(overlay->size())).cancelRect();
        return button()->mapFromGlobal(overlay->mapToGlobal(rect.center()).toPoint());
    }
    void type(const QString& text)
    {
        // Sets the text with the caret at its end directly, with no key events, so it also works
        // while the composer shows another button.
        page->textController()->setValue(ComposerValue::withCaret(text, text.size()));
        QCoreApplication::processEvents();
    }
    // Time on the manual clock while the recorder records.
    void recordFor(std::chrono::milliseconds length)
    {
        // Only the manual clock moves, so a recording of 24 hours takes no real waiting, and the
        // time and size tickers see exactly this length.
        clock.advance(length);
        QCoreApplication::processEvents();
    }
    // Keeps the order of the view model's list. Tests take last() as the newest message.
    QList<ChatMessage> voiceMessages(const std::shared_ptr<ChatDetailViewModel>& vm) const
    {
        QList<ChatMessage> found;
        for (const ChatMessage& m : vm->messages()) {
            if (m->type == QStringLiteral("VOICE"))
                found << m;
        }
        return found;
    }
    // Every trace has to be gone at once: the flags, the path, both tickers and the overlay. As
    // pressed counts too, a held button can keep this false.
    bool idle() const
    {
        return !state().pressed && !state().starting && !state().recording && !state().stopping && !state().filePath &&
               !state().elapsedTicker && !state().sizeTicker && !control().overlay();
    }
    // Nothing was uploaded or sent and no pending message appeared.
    void expectNothingSent()
    {
        // These counters run over the whole test, so this fits only tests that send nothing from
        // start to end.
        EXPECT_EQ(creates(), 0);
        EXPECT_EQ(sends(), 0);
        EXPECT_TRUE(voiceMessages(page->viewModel()).isEmpty());
    }
    void save(const QString& name)
    {
        window->grab().save(screenshotFolder() + QStringLiteral("/voice_recording_") + name + QStringLiteral(".png"));
    }

    std::shared_ptr<RecorderScript> script = std::make_shared<RecorderScript>();
    std::shared_ptr<ScriptedPermissionBackend> backend = std::make_shared<ScriptedPermissionBackend>();
    std::shared_ptr<PermissionService> permissions;
    std::unique_ptr<QWidget> window;
    QVBoxLayout* layout = nullptr;
    QPointer<DirectChatScreen> page;
    RecordingToasts toasts;
    ScriptedLifecycleSource lifecycle;
    // Paths of all files the tests had made, removed in TearDown() in case a test fails before the
    // controller deletes them.
    QStringList made;
};

}  // namespace

// ---------------------------------------------------------------- the main path

TEST_F(VoiceRecordingTest, HoldingRecordsUnderTheOverlayAndTheReleaseSendsAVoiceMessageBobReceives)
{
    auto bobs = openBobs();
    openPage();
    // Set before the press because both names come from it. The recording adds 1250 + 250 = 1500
    // ms, so the file is named by 1767225600123456 microseconds and the message by 1767225601623
    // milliseconds.
    clock.setWallNow(std::chrono::microseconds(1767225600123456));
    press();
    ASSERT_TRUE(state().recording);
    EXPECT_TRUE(state().pressed);
    // The file is named by the time in microseconds, in the chat media folder.
    EXPECT_EQ(QFileInfo(script->path).fileName(), QStringLiteral("voice_1767225600123456.m4a"));
    EXPECT_EQ(QFileInfo(script->path).absolutePath(), QFileInfo(chatMediaPath(QStringLiteral("x"))).absolutePath());
    // 64,000 bits a second are 8 bytes per millisecond, the rate the size check uses when it
    // cannot read the file.
    EXPECT_EQ(script->format.bitRate, 64000);
    EXPECT_EQ(script->format.sampleRate, 44100);
    EXPECT_EQ(script->format.channels, 1);
    // The overlay covers the whole page and counts the time.
    ASSERT_NE(control().overlay(), nullptr);
    EXPECT_EQ(control().overlay()->geometry(), page->rect());
    EXPECT_TRUE(control().overlay()->isVisible());
    recordFor(1250ms);
    // At 1250 ms the last step was at 1200 and the next comes at 1300. The text shows whole
    // seconds rounded down, so it reads 0:01.
    EXPECT_EQ(state().elapsed, 1200ms) << "the time shown moves every 100 ms";
    EXPECT_EQ(control().overlay()->timeText(), QStringLiteral("0:01"));
    recordFor(250ms);
    const QString path = script->path;
    release();

    EXPECT_TRUE(idle());
    EXPECT_TRUE(toasts.shown.isEmpty());
    const QList<ChatMessage> mine = voiceMessages(page->viewModel());
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(mine[0]->durationMs(), std::optional<qint64>(1500));
    EXPECT_EQ(mine[0]->mimeType(), std::optional<QString>(QStringLiteral("audio/mp4")));
    EXPECT_EQ(mine[0]->fileSize(), std::optional<qint64>(8)) << "head + tail";
    // The sent name is the time of sending in milliseconds.
    EXPECT_EQ(mine[0]->fileName(), std::optional<QString>(QStringLiteral("voice_1767225601623.m4a")));
    // Alice's own message is there right after the release, but Bob's copy comes through the
    // server and has to be waited for.
    ASSERT_TRUE(waitUntil([&] { return !voiceMessages(bobs).isEmpty(); }, kLong));
    const ChatMessage received = voiceMessages(bobs).first();
    EXPECT_EQ(received->durationMs(), std::optional<qint64>(1500));
    EXPECT_EQ(creates(), 1);
    EXPECT_EQ(sends(), 1);
}

// ---------------------------------------------------------------- the press

TEST_F(VoiceRecordingTest, TheFirstPressAfterAGrantRecordsNothingTheNextRecordsAndARefusalToasts)
{
    openPage();
    // Denied before; the request this press makes grants it.
    backend->scriptReads(Permission::Microphone,
                         {PermissionStatus::Denied, PermissionStatus::Denied, PermissionStatus::Granted});
    backend->setRequestAnswer(Permission::Microphone, PermissionStatus::Granted);
    press();
    EXPECT_EQ(backend->requestCount(Permission::Microphone), 1);
    // The press that had to ask for the permission ends without recording even though the answer
    // was yes. The user has to press again.
    EXPECT_EQ(script->starts, 0);
    EXPECT_TRUE(idle());
    EXPECT_TRUE(toasts.shown.isEmpty());
    release();

    press();
    EXPECT_EQ(backend->requestCount(Permission::Microphone), 1) << "granted now: nothing is asked";
    EXPECT_EQ(script->starts, 1);
    EXPECT_TRUE(state().recording);
    // Ended over the cancel area so that nothing is sent and the check at the end can cover the
    // whole test.
    release(overCancel());
    EXPECT_TRUE(idle());

    // Refused: the toast, no recording.
    backend->setStatus(Permission::Microphone, PermissionStatus::Denied);
    backend->setRequestAnswer(Permission::Microphone, PermissionStatus::PermanentlyDenied);
    press();
    EXPECT_EQ(script->starts, 1);
    EXPECT_TRUE(idle());
    EXPECT_EQ(toasts.shown, QStringList{QStringLiteral("Microphone access is required for voice calls")});
    release();
    expectNothingSent();
}

TEST_F(VoiceRecordingTest, TextInTheComposerOrEditModeBlocksThePressAndBlanksDoNot)
{
    openPage();
    // A leading blank does not free the press as long as there is other text, while a value made
    // only of blanks, tabs and line breaks counts as empty.
    const struct {
        QString text;
        bool records;
    } cases[] = {
        {QStringLiteral("hello"), false},
        {QStringLiteral(" hi"), false},
        {QStringLiteral("  \n\t "), true},
        {QString(), true},
    };
    for (const auto& c : cases) {
        type(c.text);
        // The counters never go back, so each case compares with the values from just before its
        // own press.
        const int reads = backend->readCount(Permission::Microphone);
        const int starts = script->starts;
        // The composer shows its send button over text, so the press goes
        // straight to what the microphone reports into.
        control().gestures().onHoldStart(QPointF());
        settle();
        made << script->path;
        EXPECT_EQ(state().recording, c.records) << c.text.toStdString();
        EXPECT_EQ(script->starts - starts, c.records ? 1 : 0) << c.text.toStdString();
        if (!c.records) {
            EXPECT_EQ(backend->readCount(Permission::Microphone), reads) << "blocked before the permission";
            continue;
        }
        // The gesture callbacks take global positions, while release() takes the button's own, so
        // the point is mapped back. Ending over the cancel area keeps this case from sending.
        control().gestures().onHoldEnd(QPointF(button()->mapToGlobal(overCancel())));
        settle();
    }
    EXPECT_TRUE(idle());

    // Edit mode blocks it too, whatever the text.
    type(QString());
    ChatMessage::Fields f;
    f.id = QStringLiteral("m-1");
    f.content = QStringLiteral("mine");
    f.type = QStringLiteral("TEXT");
    f.isMine = true;
    f.senderId = aliceId;
    page->beginEdit(ChatMessage(std::move(f)));
    // Emptied again after edit mode began, so that only edit mode can be what blocks the press.
    type(QString());
    const int starts = script->starts;
    control().gestures().onHoldStart(QPointF());
    settle();
    EXPECT_EQ(script->starts, starts);
    EXPECT_TRUE(idle());
    page->cancelEdit();
    expectNothingSent();
}

// ---------------------------------------------------------------- the start

TEST_F(VoiceRecordingTest, AReleaseBeforeTheRecorderRunsLeavesNoFileAndSendsNothing)
{
    openPage();
    script->holdStart = true;
    // Not press(), because the test has to stop at the moment the recorder was asked but has not
    // answered. The file is therefore noted by hand below.
    QTest::mousePress(button(), Qt::LeftButton, {}, centre());
    ASSERT_TRUE(waitUntil([&] { return static_cast<bool>(script->pendingStart); }, kLong));
    made << script->path;
    EXPECT_TRUE(state().starting);
    EXPECT_TRUE(QFileInfo::exists(script->path)) << "the microphone has begun its file";
    QTest::mouseRelease(button(), Qt::LeftButton, {}, centre());
    EXPECT_FALSE(state().pressed);
    EXPECT_TRUE(state().starting) << "the release only ends the press";

    // The microphone comes up after the finger has left. The controller has to notice that on the
    // answer, stop the recorder and delete the file.
    script->answerStart();
    settle();
    EXPECT_TRUE(idle());
    // The scripted stop appends to the file, so it can only be missing if it was deleted after the
    // stop.
    EXPECT_FALSE(QFileInfo::exists(script->path));
    EXPECT_EQ(script->stops, 1) << "the recorder that came up is stopped";
    EXPECT_TRUE(toasts.shown.isEmpty());
    expectNothingSent();
}

TEST_F(VoiceRecordingTest, ARecorderThatCannotStartToastsAndLogsUnderTheChatsTag)
{
    openPage();
    LogCapture log;
    // The scripted start writes its file before it fails, so the missing file checked below was
    // really deleted.
    script->startError = QStringLiteral("no microphone");
    press();
    // idle() is left for after the release, because it also requires the press to be over.
    EXPECT_FALSE(state().starting);
    EXPECT_FALSE(state().recording);
    EXPECT_FALSE(state().filePath);
    EXPECT_FALSE(QFileInfo::exists(script->path));
    EXPECT_EQ(toasts.shown, QStringList{QStringLiteral("Couldn't start recording")});
    EXPECT_EQ(log.startingWith(QStringLiteral("[ChatDetail] start voice recording failed: ")).size(), 1);
    release();
    EXPECT_TRUE(idle());
    expectNothingSent();
}

// ---------------------------------------------------------------- cancel

TEST_F(VoiceRecordingTest, TheCancelAreaAndTheOverlaysCancelDeleteTheFileWithoutAToast)
{
    openPage();
    press();
    ASSERT_TRUE(state().recording);
    const QPoint cancel = overCancel();
    QTest::mouseMove(button(), cancel);
    EXPECT_TRUE(state().overCancel);
    EXPECT_TRUE(control().overlay()->cancelArmed());
    QTest::mouseMove(button(), centre());
    EXPECT_FALSE(state().overCancel) << "leaving the area disarms it";
    QTest::mouseMove(button(), overCancel());
    release(overCancel());
    EXPECT_TRUE(idle());
    EXPECT_FALSE(QFileInfo::exists(script->path));

    // The overlay's own cancel button throws the recording away as well.
    press();
    ASSERT_TRUE(state().recording);
    const QString second = script->path;
    auto* cancelButton = control().overlay()->findChild<QAbstractButton*>();
    ASSERT_NE(cancelButton, nullptr);
    // The mouse button is still down on the hold button here. The release further down arrives
    // with no recording left and must neither send nor toast.
    cancelButton->click();
    settle();
    EXPECT_TRUE(idle());
    EXPECT_FALSE(QFileInfo::exists(second));
    release();

    // A lost pointer cancels too.
    press();
    const QString third = script->path;
    // A move with no button pressed, while the hold button believes it is held, is how a lost
    // release shows itself.
    QMouseEvent lost(QEvent::MouseMove, QPointF(centre()), button()->mapToGlobal(QPointF(centre())), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(button(), &lost);
    settle();
    EXPECT_TRUE(idle());
    EXPECT_FALSE(QFileInfo::exists(third));

    EXPECT_TRUE(toasts.shown.isEmpty());
    expectNothingSent();
}

// ---------------------------------------------------------------- the stop

TEST_F(VoiceRecordingTest, DurationsAreClampedToOneMillisecondAndTwentyFourHours)
{
    openPage();
    // 2345 ms is sent exactly, though the time shown moves in steps of 100. 24 hours are 24 x
    // 3,600,000 = 86,400,000 ms, and five seconds more are cut back to that.
    const struct {
        std::chrono::milliseconds held;
        qint64 sent;
    } cases[] = {
        {0ms, 1}, {1ms, 1}, {2345ms, 2345}, {std::chrono::hours(24), 86400000}, {std::chrono::hours(24) + 5s, 86400000},
    };
    int count = 0;
    for (const auto& c : cases) {
        press();
        ASSERT_TRUE(state().recording);
        // The file can be read, so its real 4 bytes count. By the estimate of 8 bytes per
        // millisecond, the check would have stopped these long recordings after some 41 minutes.
        recordFor(c.held);
        ASSERT_TRUE(state().recording) << "a small readable file never reaches the size limit";
        release();
        ++count;
        const QList<ChatMessage> mine = voiceMessages(page->viewModel());
        ASSERT_EQ(mine.size(), count);
        EXPECT_EQ(mine.last()->durationMs(), std::optional<qint64>(c.sent)) << c.held.count();
    }
    EXPECT_TRUE(toasts.shown.isEmpty());
}

TEST_F(VoiceRecordingTest, EmptyOversizedOrUnfinishedFilesToastAndAreDeletedAndTheLimitItselfIsSent)
{
    openPage();
    LogCapture log;
    const qint64 limit = VoiceRecordingController::kMaxVoiceMessageBytes;
    // The final size is atStart plus stopBytes: 0, 20,971,521, 8 and 20,971,520. The third would
    // be a valid size, so only the failing stop can refuse it.
    const struct {
        const char* name;
        QByteArray atStart;
        qint64 stopBytes;
        QString stopError;
        bool sent;
    } cases[] = {
        {"empty", QByteArray(""), 0, QString(), false},
        {"one byte over", QByteArray(""), limit + 1, QString(), false},
        {"the stop fails", QByteArray("head"), 4, QStringLiteral("encoder failed"), false},
        {"exactly the limit", QByteArray(""), limit, QString(), true},
    };
    int sent = 0;
    for (const auto& c : cases) {
        toasts.shown.clear();
        script->bytesAtStart = c.atStart;
        // The large part is written only by the stop, so the size check during the recording sees
        // a tiny file and does not end it early.
        script->bytesAtStop = QByteArray(c.stopBytes, 'a');
        script->stopError = c.stopError;
        press();
        ASSERT_TRUE(state().recording) << c.name;
        const QString path = script->path;
        recordFor(300ms);
        release();
        EXPECT_TRUE(idle()) << c.name;
        if (c.sent) {
            ++sent;
            EXPECT_TRUE(toasts.shown.isEmpty()) << c.name;
        } else {
            EXPECT_EQ(toasts.shown, QStringList{QStringLiteral("Couldn't send the voice message")}) << c.name;
            EXPECT_FALSE(QFileInfo::exists(path)) << c.name;
        }
        EXPECT_EQ(voiceMessages(page->viewModel()).size(), sent) << c.name;
    }
    // Only the failing stop is logged. The empty and the oversized file are refused with the toast
    // alone.
    EXPECT_EQ(log.startingWith(QStringLiteral("[ChatDetail] stop voice recording failed: ")).size(), 1);
    // The message shows in the chat before its upload is done, so the send has to be waited for.
    ASSERT_TRUE(waitUntil([&] { return sends() == 1; }, kLong));
    EXPECT_EQ(voiceMessages(page->viewModel()).first()->fileSize(), std::optional<qint64>(limit));
}

TEST_F(VoiceRecordingTest, TheSizeCheckStopsAndSendsAMarginBelowTheLimitEstimatingUnreadableSizes)
{
    openPage();
    // The margin is 1,048,576 bytes, which puts the threshold at 20,971,520 - 1,048,576 =
    // 19,922,944.
    const qint64 threshold =
        VoiceRecordingController::kMaxVoiceMessageBytes - VoiceRecordingController::kSizeStopMargin;
    // No file while recording: 8 bytes per millisecond stand in for it. The
    // limit itself would come after 2,621,440 ms; the stop comes at the
    // first check past the margin, 2,490,368 ms.
    EXPECT_EQ(VoiceRecordingController::kMaxVoiceMessageBytes / 8, 2621440);
    EXPECT_EQ(threshold / 8, 2490368);
    // Null, not empty: with a file of 0 bytes the check would read a real size and never reach the
    // estimate.
    script->bytesAtStart = QByteArray();
    press();
    ASSERT_TRUE(state().recording);
    // 2,490,250 is a multiple of 250, so a size check falls exactly here, and 2,490,250 x 8 =
    // 19,922,000 is still under 19,922,944.
    recordFor(2490250ms);
    EXPECT_TRUE(state().recording) << "19,922,000 estimated bytes";
    // The next check estimates 2,490,500 x 8 = 19,924,000 bytes, past the threshold, so the
    // recording stops and is sent with the button still held.
    recordFor(250ms);
    settle();
    EXPECT_TRUE(idle());
    ASSERT_EQ(voiceMessages(page->viewModel()).size(), 1);
    EXPECT_EQ(voiceMessages(page->viewModel()).first()->durationMs(), std::optional<qint64>(2490500));
    // The late release must not send again. The count of two messages further down would show it.
    release();

    // A file that really grows stops at the first check past the margin and
    // is sent, still under the limit.
    script->bytesAtStart = "head";
    // Stands for what a recorder still writes while finishing. It has to fit in the margin, or a
    // file stopped in time would end over the limit.
    script->bytesAtStop = QByteArray(100000, 'z');
    press();
    ASSERT_TRUE(state().recording);
    {
        QFile file(script->path);
        // WriteOnly truncates, so the 4 bytes from the start are gone and the size is exactly one
        // byte below the threshold.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(threshold - 1, 'x'));
    }
    recordFor(250ms);
    EXPECT_TRUE(state().recording) << "one byte short of the margin";
    {
        QFile file(script->path);
        // This byte brings the file to exactly the threshold, which is already enough to stop.
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("x");
    }
    recordFor(250ms);
    settle();
    EXPECT_TRUE(idle());
    ASSERT_EQ(voiceMessages(page->viewModel()).size(), 2);
    EXPECT_EQ(voiceMessages(page->viewModel()).last()->fileSize(), std::optional<qint64>(threshold + 100000));
    release();
    EXPECT_TRUE(toasts.shown.isEmpty());
}

// ---------------------------------------------------------------- the page going away

TEST_F(VoiceRecordingTest, MinimisingTheWindowDeletesTheRecordingAndSendsNothing)
{
    WindowLifecycleSource windowLifecycle;
    DirectChatScreenServices s = services();
    s.lifecycle = &windowLifecycle;
    openPage(std::move(s));
    // Possible only because SetUp() has shown the window: before that a widget has no window
    // handle.
    windowLifecycle.setWindow(window->windowHandle());
    press();
    ASSERT_TRUE(state().recording);
    const QString path = script->path;
    window->showMinimized();
    // The window system reports the minimising later, not inside showMinimized(), so the pause has
    // to be waited for.
    ASSERT_TRUE(waitUntil([&] { return windowLifecycle.state() == AppLifecycleState::Paused; }, kLong));
    settle();
    EXPECT_TRUE(idle());
    EXPECT_FALSE(QFileInfo::exists(path));
    release();
    EXPECT_TRUE(toasts.shown.isEmpty());
    expectNothingSent();
    window->showNormal();
    QCoreApplication::processEvents();
}

TEST_F(VoiceRecordingTest, ClosingTheChatWhileRecordingOrStartingDeletesTheFileAndSendsNothing)
{
    QStringList steps;
    DirectChatScreenServices s = services();
    s.onStep = [&steps](const QString& name) { steps << name; };
    openPage(std::move(s));
    press();
    ASSERT_TRUE(state().recording);
    const QString path = script->path;
    // Steps from opening the page are dropped, so the name looked for below must come from the
    // closing.
    steps.clear();
    delete page.data();
    settle();
    EXPECT_TRUE(steps.contains(QStringLiteral("voiceRecording")));
    EXPECT_FALSE(QFileInfo::exists(path));
    // The counters are read directly, because expectNothingSent() would go through the page that
    // was just deleted.
    EXPECT_EQ(creates(), 0);
    EXPECT_EQ(sends(), 0);

    // Closed while the recorder is still starting.
    openPage();
    script->holdStart = true;
    QTest::mousePress(button(), Qt::LeftButton, {}, centre());
    ASSERT_TRUE(waitUntil([&] { return static_cast<bool>(script->pendingStart); }, kLong));
    const QString starting = script->path;
    made << starting;
    delete page.data();
    // The answer comes after the page is gone. The recorder still has to be stopped and its file
    // deleted, with no toast.
    script->answerStart();
    settle();
    EXPECT_FALSE(QFileInfo::exists(starting));
    EXPECT_EQ(creates(), 0);
    EXPECT_EQ(sends(), 0);
    EXPECT_TRUE(toasts.shown.isEmpty());
}

// ---------------------------------------------------------------- the real microphone

TEST_F(VoiceRecordingTest, TheRealRecorderRecordsAFileBobReceivesAndACancelLeavesNone)
{
    ASSERT_FALSE(qEnvironmentVariable("PULSE_SERVER").isEmpty()) << "run through ctest: it starts the audio server";
    ASSERT_TRUE(multimediaModule().hasAudioInput());
    auto bobs = openBobs();
    DirectChatScreenServices s = services();
    // Without a scripted recorder passed in, VoiceRecorder uses the real one. The script then
    // stays unused, so the path comes from the state instead.
    s.recorder = std::make_shared<VoiceRecorder>();
    openPage(std::move(s));
    // Two clocks have to move: real time, so that the microphone delivers sound, and the manual
    // clock, from which the controller takes the duration.
    const auto realFor = [&](std::chrono::milliseconds length) {
        QElapsedTimer elapsed;
        elapsed.start();
        waitUntil([&] { return elapsed.elapsed() >= length.count(); }, length + 1s);
        recordFor(length);
    };

    QTest::mousePress(button(), Qt::LeftButton, {}, centre());
    ASSERT_TRUE(waitUntil([&] { return state().recording; }, kLong));
    const QString path = *state().filePath;
    made << path;
    realFor(1500ms);
    QTest::mouseRelease(button(), Qt::LeftButton, {}, centre());
    ASSERT_TRUE(waitUntil([&] { return idle() && !voiceMessages(page->viewModel()).isEmpty(); }, kLong));
    const ChatMessage mine = voiceMessages(page->viewModel()).first();
    EXPECT_EQ(mine->durationMs(), std::optional<qint64>(1500));
    // 1500 ms at 8 bytes would be about 12,000. The bound is far lower because a real encoder does
    // not hit the rate exactly.
    EXPECT_GT(mine->fileSize().value_or(0), 4000) << "about 8 bytes per millisecond";
    ASSERT_TRUE(waitUntil([&] { return !voiceMessages(bobs).isEmpty(); }, kLong));

    QTest::mousePress(button(), Qt::LeftButton, {}, centre());
    ASSERT_TRUE(waitUntil([&] { return state().recording; }, kLong));
    const QString cancelled = *state().filePath;
    made << cancelled;
    realFor(500ms);
    const QPoint cancel = overCancel();
    QTest::mouseMove(button(), cancel);
    QTest::mouseRelease(button(), Qt::LeftButton, {}, overCancel());
    // The state can be idle while a detached task is still at work, so the file is checked only
    // after those have ended too.
    ASSERT_TRUE(waitUntil([&] { return idle() && runningDetachedTasks() == 0; }, kLong));
    EXPECT_FALSE(QFileInfo::exists(cancelled));
    EXPECT_EQ(voiceMessages(page->viewModel()).size(), 1);
    EXPECT_TRUE(toasts.shown.isEmpty());
}

// ---------------------------------------------------------------- screenshots

TEST_F(VoiceRecordingTest, TheOverlayOverThePageInBothThemesAndLanguages)
{
    openPage();
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        for (const QString& language : {QStringLiteral("en"), QStringLiteral("zh")}) {
            // Changed while the page is open, so the screenshots also show that a live page
            // follows a new theme and language.
            applyAppTheme(brightness);
            appLocaleNotifier().setValue(AppLocale::fromLanguageCode(language));
            QCoreApplication::processEvents();
            press();
            ASSERT_TRUE(state().recording);
            recordFor(75s);
            EXPECT_EQ(control().overlay()->timeText(), QStringLiteral("1:15"));
            const QString theme = brightness == Brightness::Dark ? QStringLiteral("dark") : QStringLiteral("light");
            save(QStringLiteral("overlay_") + theme + QStringLiteral("_") + language);
            QTest::mouseMove(button(), overCancel());
            EXPECT_TRUE(control().overlay()->cancelArmed());
            save(QStringLiteral("overlay_armed_") + theme + QStringLiteral("_") + language);
            // Ends each round over the cancel area, so the next one starts idle and nothing is
            // sent in the whole test.
            release(overCancel());
            EXPECT_TRUE(idle());
        }
    }
    // Theme and language are global, so they are put back for whatever runs next in this process.
    applyAppTheme(Brightness::Light);
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
    expectNothingSent();
}
