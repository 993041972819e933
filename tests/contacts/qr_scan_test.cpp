/*
 * Runs the scan screen with a scripted camera, a scripted file picker and a clock the tests move
 * by hand, against the contacts fixture's server. A frame is decoded by the scanner and its text
 * handed to the screen, which looks the user up, asks in a dialog, sends the friend request and
 * reports by toast; gallery photos and direct handleScan calls join that path further along. The
 * screen is busy while one code is handled, and the scanner is stopped while the dialog is open,
 * so tests wait for a state before checking it. Two tests need no screen: one drives QrScanner
 * alone, the other the profile parsing.
 */
#include "lib/app/toast_controller.h"
#include "lib/app/widgets/app_dialog.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/app_state.h"
#include "lib/contacts/friend_qr_payload.h"
#include "lib/contacts/my_qr_card_view_model.h"
#include "lib/contacts/qr_module_loader.h"
#include "lib/contacts/qr_scanner.h"
#include "lib/contacts/scanned_user_profile.h"
#include "lib/contacts/views/my_qr_card.h"
#include "lib/contacts/views/qr_card_view.h"
#include "lib/contacts/views/qr_scan_screen.h"
#include "lib/media/attachment_picking.h"
#include "runner/linux/gallery_channel.h"
#include "tests/contacts/contacts_fixture.h"
#include "tests/media/scripted_camera.h"
#include "tests/support/screen_support.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>

namespace quillo::testing {
namespace {

using namespace std::chrono_literals;
constexpr auto kLong = std::chrono::seconds(15);
const QString kRequests = QStringLiteral("/api/friends/requests");
const QString kSent = QStringLiteral("Friend request sent");
const QString kNotTorvi = QStringLiteral("This isn't a Torvi QR code");

// The gallery: the next path it gives, or a cancel; it can be held open.
class ScriptedPicker : public FilePicker {
public:
    // Read when the pick ends, after the gate, so a test can still change it while a pick is held
    // open. Without a value the pick counts as cancelled.
    std::optional<QString> next;
    int picks = 0;
    bool hold = false;
    Completer<void> gate;
    QCoro::Task<std::optional<PickedFile>> pickFile(QList<FilePickerTypeGroup> groups) override
    {
        // Counted on entry, so cancelled and held picks count too.
        ++picks;
        // value(0) gives an empty group when the list is empty, where indexing would be invalid.
        lastExtensions = groups.value(0).extensions;
        if (hold) {
            QCoro::Task<void> waiting = gate.future();
            co_await std::move(waiting);
        }
        if (!next)
            co_return std::nullopt;
        co_return PickedFile{QFileInfo(*next).fileName(), *next, QFileInfo(*next).size()};
    }
    QStringList lastExtensions;
};

// A camera frame of the app's size, grey, with the code of `text` in it.
QImage frameWith(const QString& text)
{
    QImage frame(1280, 720, QImage::Format_RGB32);
    frame.fill(QColor(0x60, 0x60, 0x60));
    // An empty text leaves the frame plain grey, which serves as a picture without a code.
    if (!text.isEmpty()) {
        // The view is painted right away, so the module must be open first or the frame would
        // carry a card without its code.
        runTask(qrModuleLoader().open());
        QrCardView view(text, 240);
        QPainter painter(&frame);
        // Centres the 240 pixel view across the frame: (1280 - 240) / 2 = 520. It ends at 170 +
        // 240 = 410, inside the height of 720.
        painter.translate(520, 170);
        view.render(&painter);
    }
    return frame;
}

// Fixture around one QrScanScreen. The camera library, the picker and the clock belong to the
// fixture and are lent to each screen that open() builds, so a test can set them up before opening
// and look at them after the screen is closed.
class QrScanTest : public ContactsTest {
protected:
    void SetUp() override
    {
        ContactsTest::SetUp();
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(&toasts);
        useLanguage("en");
        // The front camera is listed first, so picking the back one has to go by lens direction
        // and not by position.
        cameras->cameras = {scriptedCamera("front", CameraLensDirection::front),
                            scriptedCamera("back", CameraLensDirection::back)};
    }
    void TearDown() override
    {
        // Closes the screen first, then lets outstanding replies and events run out while the
        // presenter and the fixture still exist. In the other order, late work could reach objects
        // already taken down.
        screen.reset();
        settle();
        drainEvents();
        ToastController::instance().setPresenter(nullptr);
        ToastController::instance().resetForTesting();
        applyAppTheme(Brightness::Light);
        useLanguage("en");
        ContactsTest::TearDown();
    }
    static void useLanguage(const char* code)
    {
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QLatin1String(code)));
    }
    QrScanScreen& open()
    {
        QrScanServices services;
        services.users = std::make_shared<UsersRepository>(alice->api);
        services.friends = of(*alice).friends;
        services.store = alice->store;
        services.cameras = cameras;
        services.picker = picker;
        // Only the address is handed over: the clock has to outlive the screen, which TearDown
        // ensures by closing the screen before the fixture goes.
        services.clock = &clock;
        services.apiBaseUrl = alice->http->baseUrl();
        // The new screen is built before the assignment destroys an old one. Tests that reopen
        // therefore call screen.reset() first, so that two screens never share the camera library
        // at once.
        screen = std::make_unique<QrScanScreen>(std::move(services));
        screen->resize(1280, 720);
        screen->show();
        // Failure ends the wait as well, so open() also returns promptly when there is no camera
        // or it cannot be opened. Tests that care which of the two happened check it themselves.
        EXPECT_TRUE(waitUntil([&] { return screen->scanner().isStarted() || screen->scanner().hasFailed(); }, kLong));
        drainEvents();
        return *screen;
    }
    ScriptedCameraController* camera() const { return cameras->last(); }
    // Sends a frame and waits until its decode came back.
    void show(const QImage& frame)
    {
        // A fatal assertion here leaves only this helper; the calling test goes on with its next
        // line.
        ASSERT_TRUE(camera());
        camera()->sendFrame(frame);
        // sendFrame marks the scanner as decoding before it returns, so this wait cannot pass too
        // early. Draining afterwards delivers the decoded text to the screen.
        ASSERT_TRUE(waitUntil([&] { return !screen->scanner().isDecoding(); }, kLong));
        drainEvents();
    }
    // Looks for a visible overlay only, so one that is hidden but still a child of the screen does
    // not count as open. Returns null when there is none.
    AppDialogOverlay* dialog() const
    {
        for (auto* overlay : screen->findChildren<AppDialogOverlay*>()) {
            if (overlay->isVisible())
                return overlay;
        }
        return nullptr;
    }
    // Clicks a named button of the open dialog. A missing dialog or button gives false instead of
    // a null access, so callers can assert on the result.
    bool press(const char* button)
    {
        AppDialogOverlay* open = dialog();
        if (!open)
            return false;
        auto* target = open->findChild<QPushButton*>(QLatin1String(button));
        if (!target)
            return false;
        target->click();
        drainEvents();
        return true;
    }
    // The two marker texts tell a missing dialog from a dialog without that label, which makes a
    // failed comparison readable.
    QString dialogText(const char* name) const
    {
        AppDialogOverlay* open = dialog();
        if (!open)
            return QStringLiteral("<no dialog>");
        auto* label = open->findChild<QLabel*>(QLatin1String(name));
        return label ? label->text() : QStringLiteral("<none>");
    }
    bool waitIdle()
    {
        return waitUntil([&] { return !screen->busy(); }, kLong);
    }
    // Reading the request list uses the same route, so the POST entries are counted on their own.
    // Each comparison adds 1 or 0.
    int sentRequests()
    {
        int count = 0;
        for (const QJsonValue& entry : requestsTo(kRequests))
            count += entry.toObject().value(QStringLiteral("method")).toString() == QStringLiteral("POST");
        return count;
    }
    // Counts requests to exactly this user's path. With an empty id that is the bare
    // "/api/users/", which shows whether a lookup was made for an empty id.
    int userLookups(const QString& id) { return requestsTo(QStringLiteral("/api/users/") + id).size(); }
    // Asks through Bob's own account, so the answer shows what the server stored and not what
    // Alice's side believes it sent.
    QStringList incomingOfBob()
    {
        QStringList senders;
        for (const FriendRequestEntry& entry :
             runTask(of(*bob).friends->listRequests(FriendRequestDirection::Incoming), kLong))
            senders << entry.user->id;
        return senders;
    }
    void save(const char* name) { screen->grab().save(QDir(screenshotFolder()).filePath(QString::fromLatin1(name))); }

    RecordingToasts toasts;
    std::shared_ptr<ScriptedCameraLibrary> cameras = std::make_shared<ScriptedCameraLibrary>();
    std::shared_ptr<ScriptedPicker> picker = std::make_shared<ScriptedPicker>();
    std::unique_ptr<QrScanScreen> screen;
};

TEST_F(QrScanTest, AFriendsCodeAsksAndSendsTheRequestAndCancelSendsNothing)
{
    open();
    ASSERT_TRUE(camera());
    EXPECT_EQ(camera()->description().id, QStringLiteral("back")) << "the back camera";
    show(frameWith(friendQrPayload(bobId)));
    // The dialog comes only after the user lookup has been answered, so the end of the decode
    // alone is not enough to wait for.
    ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }, kLong));
    EXPECT_FALSE(screen->scanner().isStarted()) << "stopped while the dialog is open";
    EXPECT_EQ(dialogText("appDialogMessage"), QStringLiteral("Add Bob as a friend?"));
    save("qr_scan_confirmation_en.png");
    ASSERT_TRUE(press("qrScanAdd"));
    ASSERT_TRUE(waitIdle());
    settle();
    EXPECT_EQ(toasts.shown, QStringList{kSent});
    EXPECT_EQ(incomingOfBob(), QStringList{aliceId});
    EXPECT_TRUE(waitUntil([&] { return screen->scanner().isStarted(); }, kLong)) << "restarted";

    // The same code after the guard, then Cancel: nothing sent, camera back on.
    clock.advance(2s);
    toasts.shown.clear();
    // One request has already gone out above, so the check after Cancel compares with this count
    // and not with zero.
    const int sent = sentRequests();
    show(frameWith(friendQrPayload(bobId)));
    ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }, kLong));
    ASSERT_TRUE(press("qrScanCancel"));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(sentRequests(), sent);
    EXPECT_TRUE(toasts.shown.isEmpty());
    EXPECT_TRUE(waitUntil([&] { return screen->scanner().isStarted(); }, kLong));
}

TEST_F(QrScanTest, EachOutcomeOfAScannedTextEndsInItsToastOrDialog)
{
    const QString unknown = QStringLiteral("6650ffffffffffffffffffff");
    open();
    struct Case {
        const char* what;
        QString text;
        // Sets up server replies just before the scan; an empty function means the server's
        // ordinary answer is used.
        std::function<void()> arrange;
        QString toast;        // expected toast, or empty
        bool alreadyFriends;  // expected dialog
        bool confirm;         // answer "Add" in the confirmation
    };
    const QString path = QStringLiteral("/api/users/") + bobId;
    // The relationship is compared without regard to case, so "friend" leads to the dialog. A 409
    // is split by its message: one containing "already friends" in any case opens that dialog,
    // while another 409, such as a pending request, ends like a success with the sent toast. For a
    // failed lookup the server's own message is shown. Only the two 409 cases get as far as the
    // confirmation, hence confirm is set there alone.
    const Case cases[] = {
        {"foreign", QStringLiteral("https://add-friend/AbC9"), {}, kNotTorvi, false, false},
        {"own code", friendQrPayload(aliceId), {}, QStringLiteral("This is your own QR code"), false, false},
        {"empty id",
         QStringLiteral("torvi://add-friend//AbC9"),
         {},
         QStringLiteral("Could not send friend request. Please try again."),
         false,
         false},
        {"unknown", friendQrPayload(unknown), {}, QStringLiteral("User not found"), false, false},
        {"server error", friendQrPayload(bobId),
         [&] {
             answer("GET", path, 500, QJsonObject{{"message", "Lookups are paused"}});
         },
         QStringLiteral("Lookups are paused"), false, false},
        {"friend in lower case", friendQrPayload(bobId),
         [&] {
             answer("GET", path, 200,
                    QJsonObject{{"id", bobId}, {"nickname", "bob"}, {"relationship", "friend"}, {"online", true}});
         },
         QString(), true, false},
        {"409 already friends", friendQrPayload(bobId),
         [&] {
             answer("POST", kRequests, 409, QJsonObject{{"message", "You are Already Friends"}});
         },
         QString(), true, true},
        {"409 other", friendQrPayload(bobId),
         [&] {
             answer("POST", kRequests, 409, QJsonObject{{"message", "Request already pending"}});
         },
         kSent, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.arrange)
            c.arrange();
        toasts.shown.clear();
        // Taken before each scan, so requests made by the fixture or by earlier cases do not
        // matter.
        const int lookups = userLookups(aliceId) + userLookups(QString());
        // Enters behind the camera and the repeat guard, so Bob's code can be handled in several
        // cases in a row without moving the clock. The task is kept because it cannot end before
        // the dialogs below are answered.
        auto handling = screen->handleScan(c.text);
        if (c.confirm) {
            ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }, kLong));
            ASSERT_TRUE(press("qrScanAdd"));
        }
        if (c.alreadyFriends) {
            // Waits for the title and not just for a dialog: in the 409 case the confirmation was
            // open a moment ago, and its presence alone would satisfy a weaker wait.
            ASSERT_TRUE(waitUntil([&] { return dialogText("qrScanDialogTitle") == "Already friends"; }, kLong));
            EXPECT_EQ(dialogText("appDialogMessage"), QStringLiteral("You are already friends"));
            ASSERT_TRUE(press("qrScanOk"));
        }
        // Safe to wait for only now that the dialogs are answered; run earlier, the task would sit
        // there until the time limit.
        runTask(std::move(handling), kLong);
        drainEvents();
        EXPECT_EQ(dialog(), nullptr);
        if (c.toast.isEmpty())
            EXPECT_TRUE(toasts.shown.isEmpty()) << toasts.shown.join('|').toStdString();
        else
            EXPECT_EQ(toasts.shown, QStringList{c.toast});
        EXPECT_EQ(userLookups(aliceId) + userLookups(QString()), lookups) << "no lookup of the own or the empty id";
        EXPECT_TRUE(waitUntil([&] { return screen->scanner().isStarted(); }, kLong)) << "the camera runs again";
    }
}

TEST_F(QrScanTest, ARepeatedCodeWaitsTwoSecondsAndFramesWhileBusyAreIgnored)
{
    open();
    // The clock stands still unless a test moves it, so these two scans fall on the same instant.
    // The next falls at 1999 ms and is still ignored; the one at 2000 ms counts, so the limit
    // itself is included. The ignored scan at 1999 ms did not start the two seconds anew, or the
    // last one would be ignored too.
    show(frameWith(QStringLiteral("hello")));
    show(frameWith(QStringLiteral("hello")));
    EXPECT_EQ(toasts.shown, QStringList{kNotTorvi}) << "once within 2 s";
    clock.advance(1999ms);
    show(frameWith(QStringLiteral("hello")));
    EXPECT_EQ(toasts.shown.size(), 1);
    clock.advance(1ms);
    show(frameWith(QStringLiteral("hello")));
    EXPECT_EQ(toasts.shown.size(), 2) << "again after 2 s";

    // While Bob's code is handled (its lookup held), every frame is ignored.
    hold("GET", QStringLiteral("/api/users/") + bobId, 1500);
    toasts.shown.clear();
    show(frameWith(friendQrPayload(bobId)));
    ASSERT_TRUE(screen->busy());
    // A text not seen before, so the repeat guard cannot be what silences it; only the busy state
    // can. Handled normally, it would raise the toast for foreign codes.
    show(frameWith(QStringLiteral("other text")));
    EXPECT_TRUE(toasts.shown.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }, kLong));
    ASSERT_TRUE(press("qrScanCancel"));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(userLookups(bobId), 1);
}

TEST_F(QrScanTest, PhotosFromTheGallery)
{
    QTemporaryDir dir;
    // A readable picture without a code, used here for the toast and later as a photo whose
    // handling would be noticed by that toast.
    const QString blank = dir.filePath(QStringLiteral("blank.png"));
    ASSERT_TRUE(frameWith(QString()).save(blank));
    open();

    picker->next = blank;
    runTask(screen->pickFromGallery(), kLong);
    EXPECT_EQ(toasts.shown, QStringList{QStringLiteral("No QR code found in that photo")});
    EXPECT_TRUE(picker->lastExtensions.contains(QStringLiteral("png")));
    picker->next.reset();
    toasts.shown.clear();
    runTask(screen->pickFromGallery(), kLong);
    EXPECT_TRUE(toasts.shown.isEmpty()) << "nothing picked";

    // Bob's saved card, chosen from the gallery, sends the request.
    QTemporaryDir pictures;
    runner::registerGalleryChannel(embedding::BinaryMessenger::defaultMessenger(), pictures.path());
    // Built on Bob's account, so the picture saved below carries his id and not that of Alice, who
    // scans it.
    auto card = std::make_shared<MyQrCardViewModel>(of(*bob).friends, of(*bob).account);
    viewModels.push_back(card);
    runTask(card->load(), kLong);
    {
        // The card lives only inside this block. The save is run to its end there, since it needs
        // the card, and the file remains for the scan.
        MyQrCard bobsCard(card);
        bobsCard.resize(400, 480);
        bobsCard.show();
        drainEvents();
        runTask(bobsCard.save(), kLong);
    }
    // A handler belongs to the channel name, not to the object that set it, so a temporary channel
    // can clear it. This fixture's TearDown does not touch the gallery channel, so it has to
    // happen here.
    embedding::MethodChannel(QString::fromLatin1(MyQrCard::kGalleryChannel)).setMethodCallHandler({});
    const QStringList saved = QDir(pictures.path()).entryList(QDir::Files);
    ASSERT_EQ(saved.size(), 1);
    picker->next = QDir(pictures.path()).filePath(saved[0]);
    toasts.shown.clear();
    // Left unfinished on purpose: the task waits for the answer to the confirmation while a second
    // pick is tried.
    auto picking = screen->pickFromGallery();
    ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }, kLong));
    // A photo picked while that code is handled is ignored.
    const int picks = picker->picks;
    // If the second pick were let through, this photo would produce the "no code" toast and spoil
    // the toast check below.
    picker->next = blank;
    runTask(screen->pickFromGallery(), kLong);
    EXPECT_EQ(picker->picks, picks) << "no dialog opened while busy";
    ASSERT_TRUE(press("qrScanAdd"));
    runTask(std::move(picking), kLong);
    EXPECT_EQ(toasts.shown, QStringList{kSent});
    EXPECT_EQ(incomingOfBob(), QStringList{aliceId});

    // A pick that ends while a code is handled stops there.
    picker->hold = true;
    picker->next = blank;
    toasts.shown.clear();
    // Starts while the screen is idle, so it passes the busy check on entry and then waits in the
    // picker. The screen becomes busy only afterwards, which means the check has to be made again
    // once the pick ends.
    auto late = screen->pickFromGallery();
    hold("GET", QStringLiteral("/api/users/") + bobId, 800);
    // Passes the text straight in, as if a frame had been decoded. The lookup is held, so the
    // screen is busy as soon as the call returns.
    auto scan = screen->onDetect({friendQrPayload(bobId)});
    ASSERT_TRUE(screen->busy());
    // Lets the pick end while Bob's code is still being handled; the blank photo must then be
    // dropped without its toast.
    picker->gate.complete();
    runTask(std::move(late), kLong);
    EXPECT_TRUE(toasts.shown.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }, kLong));
    ASSERT_TRUE(press("qrScanCancel"));
    runTask(std::move(scan), kLong);
}

TEST_F(QrScanTest, ClosingDuringTheLookupShowsNothingAndLeavesTheCameraOff)
{
    open();
    // Held so that closing the screen falls between the lookup's start and its reply.
    hold("GET", QStringLiteral("/api/users/") + bobId, 800);
    // Opening the camera creates a controller, so an unchanged count at the end shows that it was
    // not started again.
    const int controllers = cameras->created.size();
    show(frameWith(friendQrPayload(bobId)));
    ASSERT_TRUE(screen->busy());
    // Destroys the screen while its handling of the code is suspended. The reply arrives later and
    // must not lead to a dialog, a toast or a camera restart.
    screen.reset();
    ASSERT_TRUE(waitUntil([&] { return userLookups(bobId) == 1; }, kLong));
    settle();
    drainEvents(20);
    EXPECT_TRUE(toasts.shown.isEmpty());
    EXPECT_EQ(cameras->created.size(), controllers) << "no restart";
    EXPECT_TRUE(cameras->created.last()->disposed) << "the camera was released";
}

TEST_F(QrScanTest, WithoutACameraTheNoticeOffersTheGalleryAndTheTorchDoesNothing)
{
    // With an empty list there is nothing to open, so the scanner ends up failed instead of
    // started.
    cameras->cameras.clear();
    open();
    EXPECT_TRUE(screen->scanner().hasFailed());
    auto* notice = screen->findChild<QWidget*>(QStringLiteral("qrScanCameraOff"));
    ASSERT_TRUE(notice && notice->isVisible());
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("qrScanCameraOffText"))->text(),
              QStringLiteral("Camera access is off. Enable it in system settings, or choose a photo instead."));
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("qrScanFrame"))->isVisible());
    auto* torch = screen->findChild<QPushButton*>(QStringLiteral("qrScanTorch"));
    // The click must change nothing: with no camera the torch state stays unavailable.
    torch->click();
    drainEvents();
    EXPECT_EQ(screen->scanner().torchState(), QrTorchState::unavailable);
    save("qr_scan_camera_off_en.png");
    // The pick is cancelled at once, so only the counter shows that the button reached the picker.
    picker->next.reset();
    screen->findChild<QPushButton*>(QStringLiteral("qrScanCameraOffGallery"))->click();
    ASSERT_TRUE(waitUntil([&] { return picker->picks == 1; }, kLong));

    // A camera that fails to open shows the same notice.
    screen.reset();
    cameras->cameras = {scriptedCamera("back", CameraLensDirection::back)};
    // Set before open(), since that is when the camera is initialised. A camera is found this time
    // but refuses to start, which must lead to the same view as having none.
    cameras->defaultScript.initFailure =
        CameraException(QStringLiteral("CameraAccessDenied"), QStringLiteral("denied"));
    open();
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("qrScanCameraOff"))->isVisible());
}

TEST_F(QrScanTest, FramesFasterThanDecodingAreDroppedAndTheTorchWaitsForTheCamera)
{
    open();
    ASSERT_TRUE(camera());
    const QImage frame = frameWith(QStringLiteral("hello"));
    // The event loop does not run between these calls, so the first decode cannot report back and
    // the other seven frames meet a busy scanner. They are dropped, not queued: the count is still
    // 1 until a new frame is sent after the decode.
    for (int i = 0; i < 8; ++i)
        camera()->sendFrame(frame);
    EXPECT_EQ(screen->scanner().framesDecoded(), 1) << "one frame at a time";
    ASSERT_TRUE(waitUntil([&] { return !screen->scanner().isDecoding(); }, kLong));
    drainEvents();
    EXPECT_EQ(toasts.shown, QStringList{kNotTorvi});
    camera()->sendFrame(frame);
    // The counter goes up when a decode begins, so it can be read before the result is back.
    EXPECT_EQ(screen->scanner().framesDecoded(), 2) << "the next frame after the decode";
    ASSERT_TRUE(waitUntil([&] { return !screen->scanner().isDecoding(); }, kLong));
    runTask(screen->scanner().toggleTorch());
    EXPECT_TRUE(camera()->flashModes.isEmpty()) << "no torch the camera layer can vouch for";
}

TEST_F(QrScanTest, AStopWhileTheCameraOpensWinsUnlessAStartFollows)
{
    // Keeps the camera in its opening step until initGate is completed, so the test decides what
    // happens in between.
    cameras->defaultScript.holdInitialize = true;
    QrScanner scanner(cameras);
    auto opening = scanner.start();
    // The stop ends although the camera is still opening. When the gate then opens, the pending
    // start has to notice the stop and release the camera instead of keeping it.
    runTask(scanner.stop());
    cameras->last()->initGate.complete();
    runTask(std::move(opening));
    EXPECT_FALSE(scanner.isStarted());
    EXPECT_TRUE(cameras->last()->disposed) << "the camera opened meanwhile is released";

    auto again = scanner.start();
    runTask(scanner.stop());
    auto restart = scanner.start();
    // Only the newest controller's gate is opened, and both pending starts still have to end. The
    // order start, stop, start counts by its last call, so the scanner finishes started.
    cameras->last()->initGate.complete();
    runTask(std::move(again));
    runTask(std::move(restart));
    EXPECT_TRUE(scanner.isStarted()) << "the start after the stop keeps it";
    runTask(scanner.dispose());
    EXPECT_TRUE(cameras->last()->disposed);
    // After dispose() a start still completes but has no effect, unlike a start after stop().
    runTask(scanner.start());
    EXPECT_FALSE(scanner.isStarted()) << "disposed for good";
}

TEST_F(QrScanTest, RendersInBothLanguagesAndThemes)
{
    struct Case {
        const char* language;
        Brightness brightness;
        const char* suffix;
        QString title;
    };
    const Case cases[] = {{"en", Brightness::Light, "en_light", QStringLiteral("Scan QR code")},
                          {"zh", Brightness::Dark, "zh_dark", QStringLiteral("扫描二维码")}};
    for (const Case& c : cases) {
        useLanguage(c.language);
        applyAppTheme(c.brightness);
        // Refilled on each pass, because the end of the loop body empties the list for the notice
        // picture.
        cameras->cameras = {scriptedCamera("back", CameraLensDirection::back)};
        open();
        EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("qrScanTitle"))->text(), c.title);
        show(frameWith(QStringLiteral("hello")));
        // The temporary string lives until the end of the full statement, so the pointer from
        // qPrintable stays valid for the whole save.
        save(qPrintable(QStringLiteral("qr_scan_preview_%1.png").arg(QLatin1String(c.suffix))));
        clock.advance(2s);
        show(frameWith(friendQrPayload(bobId)));
        ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }, kLong));
        save(qPrintable(QStringLiteral("qr_scan_confirmation_%1.png").arg(QLatin1String(c.suffix))));
        ASSERT_TRUE(press("qrScanCancel"));
        ASSERT_TRUE(waitIdle());
        // The old screen is closed before the list is emptied, and the next open() then finds no
        // camera and shows the notice.
        screen.reset();
        cameras->cameras.clear();
        open();
        save(qPrintable(QStringLiteral("qr_scan_camera_off_%1.png").arg(QLatin1String(c.suffix))));
        screen.reset();
    }
}

TEST(ScannedUserProfileTest, ReadsTheUsersAnswerAndBuildsTheSummary)
{
    // Mixes values that need care: a blank display name gives way to the trimmed nickname "ann", a
    // null bio is accepted, and a date that cannot be read is treated as absent instead of failing
    // the whole profile.
    const ScannedUserProfile full = userProfileFromJson(QJsonObject{{"id", "u1"},
                                                                    {"displayName", "  "},
                                                                    {"nickname", " ann "},
                                                                    {"avatarUrl", "/files/a.png"},
                                                                    {"remark", "Annie"},
                                                                    {"relationship", "FRIEND"},
                                                                    {"online", true},
                                                                    {"bio", QJsonValue()},
                                                                    {"deletedAt", "not a date"}});
    EXPECT_FALSE(full.deletedAt.has_value()) << "lenient";
    // The base address is put in front of the relative avatar path. The remark does not replace
    // displayName in the summary; it wins only in userDisplayName, which gives "Annie".
    const UserSummary user = userSummaryFromScannedProfile(full, QStringLiteral("https://api.example"));
    EXPECT_EQ(user->displayName, QStringLiteral("ann"));
    EXPECT_EQ(user->avatarUrl, QStringLiteral("https://api.example/files/a.png"));
    EXPECT_TRUE(user->online);
    EXPECT_EQ(userDisplayName(user), QStringLiteral("Annie"));
    // No name at all: the id, not "Unknown".
    const UserSummary bare = userSummaryFromScannedProfile(userProfileFromJson(QJsonObject{{"id", "u2"}}), {});
    EXPECT_EQ(bare->displayName, QStringLiteral("u2"));
    EXPECT_EQ(bare->avatarUrl, QString());
    // A readable deletion date marks the user as deleted and empties the name, even though the
    // nickname "x" was sent and would otherwise be used.
    const UserSummary gone = userSummaryFromScannedProfile(
        userProfileFromJson(QJsonObject{{"id", "u3"}, {"nickname", "x"}, {"deletedAt", "2025-01-01T00:00:00Z"}}), {});
    EXPECT_TRUE(gone->deleted);
    EXPECT_EQ(gone->displayName, QString());
    // A value of the wrong type throws, for a required id as well as for optional fields. This
    // differs from the null bio and the unreadable date above, which pass.
    for (const QJsonObject& wrong :
         {QJsonObject{{"id", 7}}, QJsonObject{{"id", "u"}, {"bio", 1}}, QJsonObject{{"id", "u"}, {"online", "yes"}}})
        EXPECT_ANY_THROW(userProfileFromJson(wrong));

    // The text may come as the message of an object or as a bare string, and case does not matter.
    // A null message, another text or a null body gives false, so such a reply is not taken for an
    // existing friendship.
    EXPECT_TRUE(isAlreadyFriendsError(QJsonObject{{"message", "You are ALREADY friends"}}));
    EXPECT_TRUE(isAlreadyFriendsError(QJsonValue(QStringLiteral("already friends"))));
    EXPECT_FALSE(isAlreadyFriendsError(QJsonObject{{"message", QJsonValue()}}));
    EXPECT_FALSE(isAlreadyFriendsError(QJsonObject{{"message", "pending"}}));
    EXPECT_FALSE(isAlreadyFriendsError(QJsonValue()));
}

}  // namespace
}  // namespace quillo::testing
