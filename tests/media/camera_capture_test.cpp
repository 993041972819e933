/*
 * Exercises the capture page's controller from start to finish against fakes: a scripted camera
 * library, a hand-driven clock and lifecycle source, recorded toasts and scripted dialogs. A test
 * describes its cameras, and where needed queues scripts that make an opening fail or hang, then
 * opens a page and acts on it as a user or the system would. The controller works through
 * coroutines and queued events, so the tests drain the event loop after an action before they
 * check its result. The fixture's fakes are shared by each page a test opens, so toasts, results
 * and created cameras add up until the test clears them. The aspect test at the end stands outside
 * the fixture and builds its own small environment.
 */
#include "lib/app/app_lifecycle.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/base/app_state.h"
#include "lib/media/camera_capture_controller.h"
#include "tests/media/scripted_camera.h"
#include "tests/support/qt_printers.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"

#include <QFile>
#include <gtest/gtest.h>

namespace quillo {
namespace {

using namespace std::chrono_literals;
using testing::drainEvents;
using testing::RecordingToasts;
using testing::scriptedCamera;
using testing::ScriptedCameraLibrary;

class ScriptedDialogs : public DialogHooks {
public:
    bool answer = false;
    QList<ConfirmDialogRequest> asked;
    // Keeps the request and finishes without suspending, so a caller that awaits it goes straight
    // on with the scripted answer and a test can inspect the title and labels afterwards.
    QCoro::Task<bool> confirm(ConfirmDialogRequest request) override
    {
        asked << request;
        co_return answer;
    }
    QCoro::Task<void> inform(InfoDialogRequest) override { co_return; }
};

// The code is what tells one failure from another in these tests; the description is the same for
// each, so a different outcome can be traced to the code alone.
CameraException cameraError(const char* code)
{
    return CameraException(QString::fromUtf8(code), QStringLiteral("scripted"));
}

// The page holds plain pointers to the lifecycle source and the clock, and its finished handler
// writes into the fixture, so the page must be gone before these members are.
class CameraCaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Toast and dialog texts are compared word for word below, so the language is fixed
        // instead of being taken from the machine.
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
        // The toast controller is one instance for the whole process, so what an earlier test left
        // in it is dropped before this test's recorder is attached.
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(&toasts);
        setDialogHooks(&dialogs);
        // A new library for each test starts the list calls and the created cameras from nothing,
        // which the exact counts below depend on.
        library = std::make_shared<ScriptedCameraLibrary>();
    }
    void TearDown() override
    {
        // The page goes first, while the hooks and the presenter it may still use are in place.
        // Both point into this fixture, so they are taken back before it is destroyed.
        page.reset();
        setDialogHooks(nullptr);
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(nullptr);
    }
    // May be called several times in one test. The new controller is built before the assignment
    // destroys the old one, so the two overlap for a moment, and the old page's clean-up belongs
    // to what the test sees.
    void open()
    {
        CameraCaptureEnvironment environment;
        environment.library = library;
        environment.lifecycle = &lifecycle;
        environment.clock = &clock;
        // The lambda is no coroutine itself; it hands a pointer to a static one. The coroutine
        // frame then holds its own copy of that pointer and does not depend on the lambda object
        // staying alive.
        environment.openSystemAppSettings = [this]() -> QCoro::Task<bool> { return openSettings(&settingsOpened); };
        page = std::make_unique<CameraCaptureController>(environment);
        // Connected before start(), so a page that finishes during its opening is recorded too.
        QObject::connect(page.get(), &CameraCaptureController::finished,
                         [this](std::optional<CameraFile> file) { results << file; });
        page->start();
        drainEvents();
    }
    static QCoro::Task<bool> openSettings(int* count)
    {
        ++*count;
        co_return true;
    }
    // The camera made last, whether or not the page still holds it. After a failed opening this is
    // the disposed one, while the page's openCamera() is null.
    testing::ScriptedCameraController* camera() const { return library->last(); }
    void toVideo()
    {
        page->switchMode(CaptureMode::video);
        drainEvents();
    }
    // The first drain lets the page finish releasing its camera before the app returns; without
    // it, leaving and returning would reach the page's queued work as one step.
    void leaveAndReturn()
    {
        lifecycle.setState(AppLifecycleState::Inactive);
        lifecycle.setState(AppLifecycleState::Paused);
        drainEvents();
        lifecycle.setState(AppLifecycleState::Resumed);
        drainEvents();
    }

    RecordingToasts toasts;
    ScriptedDialogs dialogs;
    ScriptedLifecycleSource lifecycle;
    // Time stands still until a test advances it, so recording lengths can be compared exactly.
    ManualClock clock;
    int settingsOpened = 0;
    std::shared_ptr<ScriptedCameraLibrary> library;
    std::unique_ptr<CameraCaptureController> page;
    // An entry without a value means the page closed with no file; an empty list means no page has
    // finished since the last clear.
    QList<std::optional<CameraFile>> results;
};

TEST_F(CameraCaptureTest, NoCameraIsUnavailableAndRetryListsThemAgain)
{
    open();
    // The library starts with no cameras. That is a failure of its own kind, and the page must not
    // be left initialising.
    EXPECT_EQ(page->failure(), CameraFailure::unavailable);
    EXPECT_FALSE(page->initialising());
    EXPECT_EQ(library->listCalls, 1);
    library->cameras = {scriptedCamera("front", CameraLensDirection::front)};
    page->retry();
    drainEvents();
    EXPECT_EQ(library->listCalls, 2);
    EXPECT_FALSE(page->failure());
    EXPECT_TRUE(page->ready());
    // A single camera leaves nothing to flip to. It also shows that a front camera is accepted
    // when it is the one there is.
    EXPECT_FALSE(page->flipShown());
    // The list is kept once it holds cameras.
    page->retry();
    drainEvents();
    EXPECT_EQ(library->listCalls, 2);
}

TEST_F(CameraCaptureTest, TheFirstBackCameraOpensAndFlipGoesRound)
{
    library->cameras = {scriptedCamera("front", CameraLensDirection::front),
                        scriptedCamera("back", CameraLensDirection::back),
                        scriptedCamera("usb", CameraLensDirection::external)};
    open();
    ASSERT_TRUE(page->ready());
    // The front camera is listed first, so index 1 shows that the choice goes by lens direction
    // and not by position.
    EXPECT_EQ(page->cameraIndex(), 1);
    EXPECT_EQ(camera()->description().id, QStringLiteral("back"));
    EXPECT_FALSE(camera()->audioEnabled());
    // The whole list is compared, so this also checks that opening sets the flash exactly once.
    EXPECT_EQ(camera()->flashModes, QList<CameraFlashMode>{CameraFlashMode::automatic});
    EXPECT_TRUE(page->flipShown());
    QStringList order;
    // Starting at index 1 of three, the flips go to 2, wrap to 0 and come back to 1, which gives
    // usb, front, back.
    for (int i = 0; i < 3; ++i) {
        testing::ScriptedCameraController* before = camera();
        page->flip();
        drainEvents();
        // The old camera is read after it was replaced, so the library has to keep the controllers
        // it made alive beyond their disposal.
        EXPECT_TRUE(before->disposed);
        order << camera()->description().id;
    }
    EXPECT_EQ(order, (QStringList{"usb", "front", "back"}));

    // Without a back camera the first one opens.
    library->cameras = {scriptedCamera("a", CameraLensDirection::front),
                        scriptedCamera("b", CameraLensDirection::external)};
    open();
    EXPECT_EQ(page->cameraIndex(), 0);
}

TEST_F(CameraCaptureTest, TheFirstSwitchToVideoReopensWithTheMicrophoneOnce)
{
    library->cameras = {scriptedCamera("back", CameraLensDirection::back)};
    open();
    testing::ScriptedCameraController* photoCamera = camera();
    bool sawOpening = false;
    // toVideo() drains until the reopening is over, so the initialising state in between can be
    // seen just by listening to the change signal.
    QObject::connect(page.get(), &CameraCaptureController::changed, [&] {
        if (page->initialising())
            sawOpening = true;
    });
    toVideo();
    EXPECT_TRUE(sawOpening);
    EXPECT_TRUE(photoCamera->disposed);
    // One camera for photos without sound and one that replaced it with the microphone.
    EXPECT_EQ(library->created.size(), 2);
    EXPECT_TRUE(camera()->audioEnabled());
    EXPECT_EQ(page->mode(), CaptureMode::video);
    EXPECT_TRUE(page->ready());
    EXPECT_EQ(camera()->flashModes.last(), CameraFlashMode::off);
    page->switchMode(CaptureMode::photo);
    drainEvents();
    page->switchMode(CaptureMode::video);
    drainEvents();
    page->switchMode(CaptureMode::video);
    drainEvents();
    // Going to photo, back to video and to video once more made no camera: the one with the
    // microphone also serves photo mode, and choosing the current mode reopens nothing.
    EXPECT_EQ(library->created.size(), 2);
    EXPECT_EQ(page->mode(), CaptureMode::video);
}

TEST_F(CameraCaptureTest, ARefusedMicrophoneKeepsPhotoMode)
{
    const struct {
        const char* code;
        // True where the refusal is told by a toast, false where it is told by a dialog that leads
        // to the settings.
        bool toast;
    } cases[] = {{"AudioAccessDenied", true},
                 {"AudioAccessDeniedWithoutPrompt", false},
                 {"AudioAccessRestricted", false},
                 {"SomethingElse", true}};
    library->cameras = {scriptedCamera("back", CameraLensDirection::back)};
    for (const auto& c : cases) {
        toasts.shown.clear();
        dialogs.asked.clear();
        // Agreeing to the dialog carries the test on to the settings call, which is counted below.
        dialogs.answer = true;
        settingsOpened = 0;
        library->scripts.clear();
        testing::CameraScript refused;
        refused.initFailure = cameraError(c.code);
        // Each camera made takes the next script, and a plain one is used when they run out. Here
        // the photo camera opens, the one with the microphone is refused, and the third opening,
        // back to photos, succeeds.
        library->scripts = {testing::CameraScript{}, refused};
        open();
        toVideo();
        EXPECT_EQ(page->mode(), CaptureMode::photo) << c.code;
        EXPECT_TRUE(page->ready()) << c.code;
        EXPECT_FALSE(camera()->audioEnabled()) << c.code;
        // A refused microphone is no failure of the page, because photos still work without it;
        // the failure view must stay away.
        EXPECT_FALSE(page->failure()) << c.code;
        if (QString::fromUtf8(c.code) == QLatin1String("AudioAccessDenied")) {
            EXPECT_EQ(toasts.shown,
                      QStringList{QStringLiteral(
                          "Microphone access is required to record videos. Enable it in system settings.")});
        } else if (c.toast) {
            EXPECT_EQ(toasts.shown, QStringList{QStringLiteral("Could not open the camera. Please try again.")});
        }
        // The two ways of telling the user exclude each other: a toast case asks nothing, and a
        // dialog case shows no toast.
        if (c.toast) {
            EXPECT_TRUE(dialogs.asked.isEmpty()) << c.code;
        } else {
            EXPECT_TRUE(toasts.shown.isEmpty()) << c.code;
            ASSERT_EQ(dialogs.asked.size(), 1) << c.code;
            EXPECT_EQ(dialogs.asked[0].title, QStringLiteral("Microphone access required"));
            EXPECT_EQ(dialogs.asked[0].confirmLabel, QStringLiteral("Open settings"));
            EXPECT_EQ(dialogs.asked[0].cancelLabel, QStringLiteral("Cancel"));
            EXPECT_EQ(settingsOpened, 1);
        }
    }
}

TEST_F(CameraCaptureTest, OpeningFailuresAndTheirViews)
{
    const struct {
        const char* code;
        CameraFailure failure;
    } cases[] = {{"CameraAccessDenied", CameraFailure::permissionDenied},
                 {"CameraAccessDeniedWithoutPrompt", CameraFailure::permissionPermanentlyDenied},
                 {"CameraAccessRestricted", CameraFailure::permissionPermanentlyDenied},
                 {"CameraError", CameraFailure::error}};
    library->cameras = {scriptedCamera("back", CameraLensDirection::back)};
    for (const auto& c : cases) {
        testing::CameraScript script;
        script.initFailure = cameraError(c.code);
        library->scripts = {script};
        open();
        EXPECT_EQ(page->failure(), c.failure) << c.code;
        // A camera that failed to initialise is given up by the page and also disposed, so nothing
        // keeps the device busy behind the failure view.
        EXPECT_FALSE(page->openCamera());
        EXPECT_TRUE(camera()->disposed);
    }
    // An error reported right after initialising is a camera error too.
    testing::CameraScript late;
    // Here initialising itself succeeds and the error follows at once, so the page has to look at
    // the camera's state and not just at a thrown exception.
    late.errorAfterInit = QStringLiteral("sensor failed");
    library->scripts = {late};
    open();
    EXPECT_EQ(page->failure(), CameraFailure::error);
    // So is one reported while it runs; the same text again changes nothing.
    open();
    ASSERT_TRUE(page->ready());
    // Read before the report, so that the check below sees one step for one error, for instance
    // from 4 to 5.
    const int generation = page->generation();
    camera()->reportError(QStringLiteral("unplugged"));
    EXPECT_EQ(page->failure(), CameraFailure::error);
    EXPECT_EQ(page->generation(), generation + 1);
    // The toasts were not cleared in this test, so this covers all the failures above: they appear
    // in the page's view and not as toasts.
    EXPECT_TRUE(toasts.shown.isEmpty());
}

TEST_F(CameraCaptureTest, FlashCyclesAndARefusalHidesTheButton)
{
    library->cameras = {scriptedCamera("back", CameraLensDirection::back)};
    open();
    EXPECT_EQ(page->effectiveFlashMode(), CameraFlashMode::automatic);
    QList<CameraFlashMode> seen;
    // Three presses from automatic go through always and off and end at automatic again, so the
    // photo setting is back where it began before the switch to video.
    for (int i = 0; i < 3; ++i) {
        page->toggleFlash();
        drainEvents();
        seen << page->photoFlashMode();
    }
    EXPECT_EQ(seen,
              (QList<CameraFlashMode>{CameraFlashMode::always, CameraFlashMode::off, CameraFlashMode::automatic}));
    toVideo();
    // Video has a flash state of its own: photo mode stands at automatic here, yet the light
    // starts off.
    EXPECT_EQ(page->effectiveFlashMode(), CameraFlashMode::off);
    page->toggleFlash();
    drainEvents();
    EXPECT_TRUE(page->torchOn());
    EXPECT_EQ(camera()->flashModes.last(), CameraFlashMode::torch);
    page->toggleFlash();
    drainEvents();
    EXPECT_FALSE(page->torchOn());
    EXPECT_TRUE(toasts.shown.isEmpty());

    // A camera that refuses the torch: the toast, then no button.
    camera()->script.refusedFlash = {CameraFlashMode::torch};
    // The torch was switched off above, so this press asks for it again and meets the refusal that
    // was just scripted on the open camera.
    page->toggleFlash();
    drainEvents();
    EXPECT_EQ(toasts.shown, QStringList{QStringLiteral("Flash is not available on this camera")});
    EXPECT_FALSE(page->flashAvailable());
    EXPECT_FALSE(page->flashShown());
    // After the refusal the last mode the camera took is off, so the failed attempt does not leave
    // the torch as its current mode.
    EXPECT_EQ(camera()->flashModes.last(), CameraFlashMode::off);

    // An opening that cannot set the flash hides it silently.
    toasts.shown.clear();
    testing::CameraScript noFlash;
    // Automatic is the mode a photo camera opens with, so the refusal comes during the opening and
    // not from a button press.
    noFlash.refusedFlash = {CameraFlashMode::automatic};
    library->scripts = {noFlash};
    open();
    EXPECT_TRUE(page->ready());
    EXPECT_FALSE(page->flashShown());
    EXPECT_TRUE(toasts.shown.isEmpty());
}

TEST_F(CameraCaptureTest, APhotoClosesThePageWithItsFile)
{
    library->cameras = {scriptedCamera("back", CameraLensDirection::back)};
    open();
    page->shutter();
    drainEvents();
    ASSERT_EQ(results.size(), 1);
    ASSERT_TRUE(results[0]);
    EXPECT_TRUE(results[0]->name.startsWith(QStringLiteral("photo_")));
    EXPECT_TRUE(QFile::exists(results[0]->path));
    // Taking the photo ends the page: the result is delivered, the page counts as gone and the
    // camera is released, without a separate close.
    EXPECT_FALSE(page->mounted());
    EXPECT_TRUE(camera()->disposed);
    // The file is real and now belongs to whoever received the result, so the test removes it
    // itself.
    QFile::remove(results[0]->path);

    // A failed picture: a toast and the page stays.
    results.clear();
    testing::CameraScript fails;
    fails.pictureFails = true;
    library->scripts = {fails};
    open();
    page->shutter();
    drainEvents();
    EXPECT_TRUE(results.isEmpty());
    EXPECT_FALSE(page->takingPhoto());
    EXPECT_EQ(toasts.shown, QStringList{QStringLiteral("Could not take photo. Please try again.")});

    // A photo that arrives after the page went is deleted.
    open();
    // The picture stays pending until its gate is completed, which lets the page end in the middle
    // of taking it.
    camera()->holdPicture = true;
    page->shutter();
    drainEvents();
    testing::ScriptedCameraController* slow = camera();
    page->end();
    slow->pictureGate.complete();
    drainEvents();
    // One recorded file proves that the picture was really written, so its absence on disk below
    // means it was deleted and not that it was never made.
    ASSERT_EQ(slow->files.size(), 1);
    EXPECT_FALSE(QFile::exists(slow->files[0]));
    EXPECT_TRUE(results.isEmpty());
}

TEST_F(CameraCaptureTest, RecordingTimerReviewAndItsFiles)
{
    library->cameras = {scriptedCamera("back", CameraLensDirection::back)};
    open();
    toVideo();
    page->shutter();
    drainEvents();
    ASSERT_TRUE(page->recording());
    const struct {
        std::chrono::milliseconds to;
        const char* text;
    } ticks[] = {{59s, "00:59"}, {60s, "01:00"}, {3599s, "59:59"}, {3600s, "1:00:00"}, {3723s, "1:02:03"}};
    std::chrono::milliseconds at{0};
    for (const auto& t : ticks) {
        // The clock moves one second at a time, as in a real recording, so the elapsed time is
        // checked after many ticks and not after one jump. The last stop, 3723 s, is 3600 + 120 +
        // 3 and reads 1:02:03.
        while (at < t.to) {
            clock.advance(1s);
            at += 1s;
        }
        EXPECT_EQ(page->elapsed(), t.to);
        EXPECT_EQ(CameraCaptureController::formatTimer(page->elapsed()), QString::fromUtf8(t.text));
    }
    // Below an hour the timer shows two padded parts, minutes and seconds; the hour part appears
    // from 3600 s on.
    EXPECT_EQ(CameraCaptureController::formatTimer(7s), QStringLiteral("00:07"));

    // A stop that fails while the camera still records keeps the timer going.
    camera()->script.stopFails = true;
    camera()->script.stillRecordingAfterFailedStop = true;
    page->shutter();
    drainEvents();
    EXPECT_TRUE(page->recording());
    EXPECT_EQ(toasts.shown, QStringList{QStringLiteral("Could not record video. Please try again.")});
    // Time counts on from 3723 s and does not start over, so the failed stop lost nothing of the
    // recording's length.
    clock.advance(1s);
    EXPECT_EQ(page->elapsed(), 3724s);

    // The stop that works gives the review; no camera stays open.
    camera()->script.stopFails = false;
    // Taken before the stop, because the page lets go of its camera for the review and the test
    // still has to check that it was disposed.
    testing::ScriptedCameraController* recorder = camera();
    page->shutter();
    drainEvents();
    ASSERT_TRUE(page->pendingClip());
    EXPECT_EQ(page->pendingClipDuration(), 3724s);
    EXPECT_FALSE(page->openCamera());
    EXPECT_TRUE(recorder->disposed);
    const QString clip = page->pendingClip()->path;
    EXPECT_TRUE(QFile::exists(clip));

    // Re-record opens the camera in video mode again, with the microphone.
    QFile::remove(clip);
    // The task is run to its end first; the drain after it lets the reopening of the camera
    // finish.
    testing::runTask(page->reRecord());
    drainEvents();
    EXPECT_FALSE(page->pendingClip());
    EXPECT_EQ(page->mode(), CaptureMode::video);
    EXPECT_TRUE(camera()->audioEnabled());
    EXPECT_TRUE(page->ready());

    // Send returns the clip file, which stays.
    page->shutter();
    drainEvents();
    page->shutter();
    drainEvents();
    ASSERT_TRUE(page->pendingClip());
    // Copied before sending, so the comparison does not depend on what the page does with its
    // pending clip once it has finished.
    const CameraFile sent = *page->pendingClip();
    testing::runTask(page->sendClip());
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0], sent);
    EXPECT_TRUE(QFile::exists(sent.path));
    QFile::remove(sent.path);

    // A page that closes during the review deletes the pending clip.
    results.clear();
    open();
    toVideo();
    page->shutter();
    drainEvents();
    page->shutter();
    drainEvents();
    ASSERT_TRUE(page->pendingClip());
    const QString pending = page->pendingClip()->path;
    // The page is destroyed with neither a close nor a send, so the clean-up has to work from
    // destruction alone. The drain gives a deletion that goes through the event loop its turn.
    page.reset();
    drainEvents();
    EXPECT_FALSE(QFile::exists(pending));
}

TEST_F(CameraCaptureTest, CloseWhileRecordingLeavesNoFile)
{
    library->cameras = {scriptedCamera("back", CameraLensDirection::back)};
    open();
    toVideo();
    page->shutter();
    drainEvents();
    ASSERT_TRUE(page->recording());
    testing::ScriptedCameraController* recorder = camera();
    page->closePressed();
    drainEvents();
    ASSERT_EQ(results.size(), 1);
    // Closing delivers a result without a value, so the receiver learns that the page ended and
    // that there is nothing to send.
    EXPECT_FALSE(results[0]);
    // The recorder did produce a file while closing, so the next check shows a deletion and not a
    // recording that left nothing behind.
    ASSERT_EQ(recorder->files.size(), 1);
    EXPECT_FALSE(QFile::exists(recorder->files[0]));
    EXPECT_TRUE(recorder->disposed);
}

TEST_F(CameraCaptureTest, LeavingTheAppLetsTheCameraGoAndComingBackReopensIt)
{
    library->cameras = {scriptedCamera("front", CameraLensDirection::front),
                        scriptedCamera("back", CameraLensDirection::back)};
    open();
    toVideo();
    page->flip();
    drainEvents();
    EXPECT_EQ(page->cameraIndex(), 0);
    page->shutter();
    drainEvents();
    ASSERT_TRUE(page->recording());
    testing::ScriptedCameraController* recorder = camera();
    lifecycle.setState(AppLifecycleState::Inactive);
    drainEvents();
    EXPECT_TRUE(recorder->disposed);
    EXPECT_FALSE(page->recording());
    EXPECT_TRUE(page->initialising());
    EXPECT_TRUE(page->reopenOnResume());
    // Leaving the app drops the recording without producing a clip, unlike closing the page, where
    // a file is made and then deleted.
    EXPECT_TRUE(recorder->files.isEmpty());
    lifecycle.setState(AppLifecycleState::Paused);
    drainEvents();
    // Photo, video with the microphone and the flipped camera make three. Going on from inactive
    // to paused opens nothing more.
    EXPECT_EQ(library->created.size(), 3);
    lifecycle.setState(AppLifecycleState::Resumed);
    drainEvents();
    ASSERT_EQ(library->created.size(), 4);
    // The reopening keeps the flipped camera, the microphone and the mode. Without the remembered
    // index, the back camera would have been chosen again.
    EXPECT_EQ(camera()->description().id, QStringLiteral("front"));
    EXPECT_TRUE(camera()->audioEnabled());
    EXPECT_EQ(page->mode(), CaptureMode::video);
    EXPECT_TRUE(page->ready());
    EXPECT_FALSE(page->recording());
    EXPECT_TRUE(results.isEmpty());
}

TEST_F(CameraCaptureTest, APermissionFailureRetriesByItselfOnReturn)
{
    library->cameras = {scriptedCamera("back", CameraLensDirection::back)};
    testing::CameraScript denied;
    denied.initFailure = cameraError("CameraAccessDeniedWithoutPrompt");
    library->scripts = {denied};
    open();
    ASSERT_EQ(page->failure(), CameraFailure::permissionPermanentlyDenied);
    page->openSettings();
    drainEvents();
    EXPECT_EQ(settingsOpened, 1);
    // The denying script was used up by the first opening, so the attempt on return gets a plain
    // camera, as if the user had granted access in the settings.
    leaveAndReturn();
    EXPECT_FALSE(page->failure());
    EXPECT_TRUE(page->ready());

    // A plain error does not retry by itself.
    testing::CameraScript broken;
    broken.initFailure = cameraError("CameraError");
    library->scripts = {broken};
    open();
    // The count is taken after the failed opening; if it is unchanged on return, no new attempt
    // was made at all.
    const int made = static_cast<int>(library->created.size());
    leaveAndReturn();
    EXPECT_EQ(page->failure(), CameraFailure::error);
    EXPECT_EQ(library->created.size(), made);
}

TEST_F(CameraCaptureTest, OpeningsWaitForTheForegroundAndLateCamerasAreReleased)
{
    library->cameras = {scriptedCamera("front", CameraLensDirection::front),
                        scriptedCamera("back", CameraLensDirection::back)};
    // Started while the app is away: nothing opens until it returns.
    lifecycle.setState(AppLifecycleState::Hidden);
    open();
    EXPECT_TRUE(page->initialising());
    EXPECT_TRUE(library->created.isEmpty());
    lifecycle.setState(AppLifecycleState::Resumed);
    drainEvents();
    ASSERT_TRUE(page->ready());

    // A flip while the next camera is still opening: the late one is released.
    testing::CameraScript slow;
    slow.holdInitialize = true;
    library->scripts = {slow};
    page->flip();
    drainEvents();
    testing::ScriptedCameraController* late = camera();
    // Shows that initialising had begun and is now held at the gate, so the camera is truly
    // halfway open when the next opening overtakes it.
    ASSERT_EQ(late->initializeCalls, 1);
    EXPECT_TRUE(page->busy());
    // Starts a newer opening while the older one hangs. The slow script is used up, so this camera
    // opens at once.
    page->retry();
    drainEvents();
    EXPECT_TRUE(page->ready());
    testing::ScriptedCameraController* newest = camera();
    EXPECT_NE(newest, late);
    // The older camera now initialises successfully, but too late: it must be disposed and must
    // not take the place of the newer one.
    late->initGate.complete();
    drainEvents();
    EXPECT_TRUE(late->disposed);
    EXPECT_FALSE(newest->disposed);
    EXPECT_EQ(page->openCamera(), newest);
    EXPECT_TRUE(page->ready());
}

TEST(CameraPreviewAspectTest, AspectByOrientation)
{
    auto library = std::make_shared<ScriptedCameraLibrary>();
    library->cameras = {scriptedCamera("back", CameraLensDirection::back)};
    // Portrait turns the preview size round, so 1920 x 1080 gives 1080 / 1920 = 0.5625, while
    // landscape divides width by height. A size with a zero side has no usable ratio and falls
    // back to 0.5625 in either orientation.
    const struct {
        QSize size;
        CameraDeviceOrientation orientation;
        double aspect;
    } cases[] = {
        {{1920, 1080}, CameraDeviceOrientation::portraitUp, 1080.0 / 1920.0},
        {{1920, 1080}, CameraDeviceOrientation::landscapeLeft, 1920.0 / 1080.0},
        {{1280, 960}, CameraDeviceOrientation::landscapeRight, 1280.0 / 960.0},
        {{0, 0}, CameraDeviceOrientation::portraitUp, 0.5625},
        {{640, 0}, CameraDeviceOrientation::landscapeLeft, 0.5625},
    };
    ScriptedLifecycleSource lifecycle;
    ManualClock clock;
    for (const auto& c : cases) {
        testing::CameraScript script;
        script.previewSize = c.size;
        script.orientation = c.orientation;
        library->scripts = {script};
        CameraCaptureEnvironment environment;
        environment.library = library;
        environment.lifecycle = &lifecycle;
        environment.clock = &clock;
        // Destroyed at the end of each round, before the lifecycle source and the clock it points
        // to, which are declared outside the loop.
        CameraCaptureController page(environment);
        page.start();
        drainEvents();
        EXPECT_DOUBLE_EQ(page.previewAspect(), c.aspect) << c.size.width() << "x" << c.size.height();
    }
}

}  // namespace
}  // namespace quillo
