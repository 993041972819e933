// The call pages so far, offscreen at 1280 x 720: the microphone and camera
// dialogs' answers and that only their buttons close them, and the call page on its route
// showing what it was opened with until it is closed; screenshots of both in
// both themes and languages.
#include "lib/app/app_localizations.h"
#include "lib/app/widgets/app_dialog.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/app_state.h"
#include "lib/calls/views/call_screen.h"
#include "lib/calls/views/calls_routes.h"
#include "lib/calls/views/camera_permission_dialog.h"
#include "lib/calls/views/microphone_permission_dialog.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quillo {
namespace {

using testing::runTask;
using testing::waitUntil;

// Sets the app-wide locale notifier, whose value outlives a single test. That is why SetUp and
// TearDown both return it to "en": a test that ends in "zh" would otherwise hand its language on
// to the next.
void useLanguage(const char* code)
{
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(code)));
}

// Gives the theme's part of a screenshot's file name, so Dark with "zh" ends as the suffix
// "dark_zh".
QString themeName(Brightness brightness)
{
    return brightness == Brightness::Dark ? QStringLiteral("dark") : QStringLiteral("light");
}

// Each test gets a fresh window with a router filling it. Dialogs are looked up as descendants of
// that window, so one shown on another top-level widget would not be found by the helpers here.
class CallViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Locale and theme are process-wide, so both are set before any widget is built and no
        // test depends on the one run before it.
        useLanguage("en");
        applyAppTheme(Brightness::Light);
        window = std::make_unique<QWidget>();
        window->resize(1280, 720);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        router = new AppRouter(window.get());
        // An empty optional names no other place to go, so the tests reach the routes they ask
        // for.
        router->setRedirect([](const QUrl&) { return std::optional<QString>(); });
        layout->addWidget(router);
        installCallsRoutes(*router);
        // The first page lies under everything a test pushes, so closing the call page has
        // something to return to.
        router->go(QStringLiteral("/chats"));
        window->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The window owns the router, so `router` must not be used after this until SetUp assigns
        // it again. The widgets go before the language and theme are put back, so none of them has
        // to follow the change.
        window.reset();
        useLanguage("en");
        applyAppTheme(Brightness::Light);
    }
    // Returns the first visible overlay, or null when there is none. Hidden overlays are passed
    // over. Tests use the null result both to wait for a dialog to open and to check that it has
    // gone.
    AppDialogOverlay* dialog() const
    {
        for (auto* overlay : window->findChildren<AppDialogOverlay*>()) {
            if (overlay->isVisible())
                return overlay;
        }
        return nullptr;
    }
    // Looks by object name inside the visible dialog only, and gives null without a dialog or
    // without such a button. The tests use the result unchecked, so they first wait until dialog()
    // is not null.
    QAbstractButton* button(const char* name) const
    {
        AppDialogOverlay* shown = dialog();
        return shown ? shown->findChild<QAbstractButton*>(QString::fromLatin1(name)) : nullptr;
    }
    // Fills in a peer and a conversation, and passes `callType` on exactly as written, so a test
    // can try different spellings of the same type.
    static CallStartArgs sampleArgs(const QString& callType)
    {
        UserSummary::Fields peer;
        peer.id = QStringLiteral("u-bob");
        peer.displayName = QStringLiteral("Bob Stone");
        CallStartArgs args;
        args.peer = UserSummary(peer);
        args.conversationId = QStringLiteral("c-42");
        args.callType = callType;
        return args;
    }

    // Owns the whole widget tree, the router included; `router` below is only a pointer into it.
    std::unique_ptr<QWidget> window;
    AppRouter* router = nullptr;
};

// Every round runs on the same window and must leave no dialog behind, or the wait at the start of
// the next round would be satisfied by the old overlay. The answer is read from the task that the
// dialog function returns: false for the cancel button, true for the settings button.
TEST_F(CallViewsTest, TheMicrophoneDialogAnswersByItsButtonsOnly)
{
    struct Case {
        const char* language;
        const char* button;
        bool answer;
        const char* title;
        const char* message;
        const char* cancel;
        const char* settings;
    };
    // Both buttons in both languages: the texts depend on the language alone, the answer on the
    // button alone.
    const Case cases[] = {
        {"en", "microphoneDialogCancel", false, "Microphone access is required for voice calls",
         "Microphone access is off. Enable it in system settings to make voice calls.", "Cancel", "Open settings"},
        {"en", "microphoneDialogSettings", true, "Microphone access is required for voice calls",
         "Microphone access is off. Enable it in system settings to make voice calls.", "Cancel", "Open settings"},
        {"zh", "microphoneDialogCancel", false, "语音通话需要麦克风权限",
         "麦克风权限未开启，请在系统设置中开启后重试。", "取消", "去设置"},
        {"zh", "microphoneDialogSettings", true, "语音通话需要麦克风权限",
         "麦克风权限未开启，请在系统设置中开启后重试。", "取消", "去设置"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.button);
        // The language is chosen before the dialog is asked for, so the texts compared below are
        // those it opens with.
        useLanguage(c.language);
        auto asking = showMicrophonePermissionDialog(router);
        // Opening is waited for instead of assumed, and a failure ends the test here because the
        // lines below dereference the overlay and its children.
        ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }));
        AppDialogOverlay* shown = dialog();
        EXPECT_EQ(shown->findChild<QLabel*>(QStringLiteral("microphoneDialogTitle"))->text(),
                  QString::fromUtf8(c.title));
        EXPECT_EQ(shown->findChild<QLabel*>(QStringLiteral("appDialogMessage"))->text(), QString::fromUtf8(c.message));
        EXPECT_EQ(button("microphoneDialogCancel")->text(), QString::fromUtf8(c.cancel));
        EXPECT_EQ(button("microphoneDialogSettings")->text(), QString::fromUtf8(c.settings));

        // Neither a click beside the card nor Escape closes it.
        QTest::mouseClick(shown, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::keyClick(shown, Qt::Key_Escape);
        // Lets anything the click or the key may have queued run first; without this a dialog
        // about to close could still look open to the two checks below.
        QCoreApplication::processEvents();
        EXPECT_FALSE(asking.isReady());
        EXPECT_EQ(dialog(), shown);

        // The button is looked up afresh by the name in the row, so one loop body covers both
        // answers.
        QTest::mouseClick(button(c.button), Qt::LeftButton);
        EXPECT_EQ(runTask(std::move(asking)), c.answer);
        // Qt does not deliver deferred deletions in a plain processEvents call made outside an
        // event loop, so they are sent by hand. A closed overlay that still waits for deletion
        // could otherwise be found by dialog().
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(dialog(), nullptr);
    }
}

// Goes through the same steps as the microphone test, then adds the case in which nobody answers
// because the window is destroyed under the open dialog.
TEST_F(CallViewsTest, TheCameraDialogAnswersByItsButtonsOnly)
{
    struct Case {
        const char* language;
        const char* button;
        bool answer;
        const char* title;
        const char* message;
        const char* cancel;
        const char* settings;
    };
    // English covers both answers; Chinese needs only one row, since the texts do not depend on
    // which button is pressed.
    const Case cases[] = {
        {"en", "cameraDialogCancel", false, "Camera and microphone access is required",
         "Enable camera and microphone access in system settings to make video calls.", "Cancel", "Open settings"},
        {"en", "cameraDialogSettings", true, "Camera and microphone access is required",
         "Enable camera and microphone access in system settings to make video calls.", "Cancel", "Open settings"},
        {"zh", "cameraDialogSettings", true, "视频通话需要相机和麦克风权限",
         "请在系统设置中开启相机和麦克风权限后再进行视频通话。", "取消", "去设置"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.button);
        useLanguage(c.language);
        auto asking = showCameraPermissionDialog(router);
        ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }));
        AppDialogOverlay* shown = dialog();
        EXPECT_EQ(shown->findChild<QLabel*>(QStringLiteral("cameraDialogTitle"))->text(), QString::fromUtf8(c.title));
        EXPECT_EQ(shown->findChild<QLabel*>(QStringLiteral("appDialogMessage"))->text(), QString::fromUtf8(c.message));
        EXPECT_EQ(button("cameraDialogCancel")->text(), QString::fromUtf8(c.cancel));
        EXPECT_EQ(button("cameraDialogSettings")->text(), QString::fromUtf8(c.settings));
        QTest::mouseClick(shown, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::keyClick(shown, Qt::Key_Escape);
        // As in the microphone test, queued work has to run before the task can be said to be
        // still open.
        QCoreApplication::processEvents();
        EXPECT_FALSE(asking.isReady());
        QTest::mouseClick(button(c.button), Qt::LeftButton);
        EXPECT_EQ(runTask(std::move(asking)), c.answer);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(dialog(), nullptr);
    }

    // No choice: the dialog goes with its window.
    auto asking = showCameraPermissionDialog(router);
    // The dialog must really be up before the window goes, otherwise the lines below would test a
    // request that never reached the screen.
    ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }));
    // Destroys the router and the overlay while `asking` is still pending.
    window.reset();
    // The task outlives its widgets and must still finish; no answer counts as false, the same as
    // cancel.
    EXPECT_FALSE(runTask(std::move(asking)));
    // Builds a new window and router so that the fixture's members are valid again; TearDown then
    // destroys this second window in the usual way.
    SetUp();
}

// The push returns a task that stays open while the page is up, so the test can tell from one
// value both that the page is still there and what it ended with.
TEST_F(CallViewsTest, TheCallRouteOpensTheCallPageAndItsEndButtonClosesIt)
{
    struct Case {
        const char* callType;
        bool video;
    };
    // The lower-case "video" row shows that the letter case of the type does not matter: it must
    // give the video layout just as "VIDEO" does.
    const Case cases[] = {{"AUDIO", false}, {"VIDEO", true}, {"video", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.callType);
        // Taken before the push and compared at the end, so the check holds whatever number of
        // pages lies below.
        const int depth = router->depth();
        auto pushing =
            router->push(QStringLiteral("/call"), QVariant::fromValue(sampleArgs(QString::fromLatin1(c.callType))));
        QCoreApplication::processEvents();
        // The cast gives null if another kind of page is on top, which the next line turns into a
        // failure before the page is used.
        auto* page = qobject_cast<CallScreen*>(router->topPage());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(router->topRouteName(), QStringLiteral("call"));
        EXPECT_EQ(page->args().peer->id, QStringLiteral("u-bob"));
        EXPECT_EQ(page->isVideo(), c.video);
        // Exactly one layout exists at a time: for "AUDIO" videoLayout() is null and voiceLayout()
        // is set, for "VIDEO" the other way round.
        EXPECT_EQ(page->videoLayout() != nullptr, c.video);
        EXPECT_EQ(page->voiceLayout() != nullptr, !c.video);
        // This process has no call services: nothing is started.
        EXPECT_EQ(page->call(), nullptr);
        QCoreApplication::processEvents();
        EXPECT_FALSE(pushing.isReady()) << "the push lasts as long as the page";
        ASSERT_NE(page->closeButton(), nullptr);
        QTest::mouseClick(page->closeButton(), Qt::LeftButton);
        const QVariant result = runTask(std::move(pushing));
        // Closing by the button hands back no value, which shows as an invalid QVariant.
        EXPECT_FALSE(result.isValid());
        EXPECT_EQ(router->depth(), depth);
    }
}

// Writes two pictures for each of four theme and language pairs, eight in all, such as
// call_screen_light_en.png. Only the saving is checked; no picture is compared with a stored one.
TEST_F(CallViewsTest, Screenshots)
{
    const QString folder = testing::screenshotFolder();
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        for (const char* language : {"en", "zh"}) {
            applyAppTheme(brightness);
            useLanguage(language);
            auto pushing =
                router->push(QStringLiteral("/call"), QVariant::fromValue(sampleArgs(QStringLiteral("AUDIO"))));
            // Lets the pushed page settle before it is grabbed.
            QCoreApplication::processEvents();
            const QString suffix = themeName(brightness) + QLatin1Char('_') + QString::fromLatin1(language);
            ASSERT_TRUE(window->grab().save(QDir(folder).filePath(QStringLiteral("call_screen_%1.png").arg(suffix))));
            // Opened over the call page, which is still up, so the second picture shows the dialog
            // on top of it.
            auto asking = showMicrophonePermissionDialog(router);
            ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }));
            ASSERT_TRUE(
                window->grab().save(QDir(folder).filePath(QStringLiteral("microphone_dialog_%1.png").arg(suffix))));
            // The dialog is answered before the page below it is popped, so neither task is left
            // open when the next round begins.
            QTest::mouseClick(button("microphoneDialogCancel"), Qt::LeftButton);
            EXPECT_FALSE(runTask(std::move(asking)));
            router->pop();
            // The pop ends the push; running its task to the end finishes this round before the
            // theme and language change.
            runTask(std::move(pushing));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

}  // namespace
}  // namespace quillo
