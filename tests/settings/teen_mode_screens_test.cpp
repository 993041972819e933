// Teen mode's screens in the running app against the reference server: the
// password panel in its three modes (the keypad, the confirmation step, the
// failures by mode), the teen-mode page by the service's state, the gate
// that covers the whole window under a lock from the server's own budget on
// its test clock (input kept inside, sign-out, a fresh lock after an
// unlock, the toast above), the daily popup once per local day (as a dialog,
// as the overlay above the lock screen, waiting for the navigator), and
// renders at 1280 x 720 in both languages and both themes (kept under
// test-screenshots/teen_mode).
#include "lib/app/app_appearance.h"
#include "lib/app/session_flags.h"
#include "lib/app/startup/root_app.h"
#include "lib/app/theme/system_color_scheme.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/animation_clock.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/dialog_overlay.h"
#include "lib/app/widgets/toast_overlay.h"
#include "lib/base/app_preferences.h"
#include "lib/settings/teen_mode/views/teen_mode_gate.h"
#include "lib/settings/teen_mode/views/teen_mode_icons.h"
#include "lib/settings/teen_mode/views/teen_mode_intro_overlay.h"
#include "lib/settings/teen_mode/views/teen_mode_lock_screen.h"
#include "lib/settings/teen_mode/views/teen_mode_page.h"
#include "lib/settings/teen_mode/views/teen_mode_password_dialog.h"
#include "lib/transport/http/http_error.h"
#include "tests/settings/teen_mode_fixture.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTest>

namespace quillo {
namespace {

using namespace std::chrono_literals;
using testing::drainEvents;
using testing::runTask;
using testing::settled;
using Mode = TeenModePasswordDialog::Mode;

// Builds the real root window over the wired app and operates it as a user would, through clicks
// and keys on widgets found by their object names. A test first prepares the account on the
// server, then calls showRoot and signIn; the gate follows the sign-in, starts the service and
// shows what the fetched status asks for. Checks read what is visible, the order of the window's
// layers and the server's request log. Dialogs keep a detached task running until they are
// answered, so the waits state how many such tasks may remain.
QString screenshotFolder()
{
    const QString state = qEnvironmentVariable("QUILLO_TEST_STATE", QDir::tempPath());
    // The folder lies beside the state directory, not in it: with a state of /build/state the
    // pictures go to /build/test-screenshots/teen_mode.
    const QString folder =
        QDir::cleanPath(QDir(state).absoluteFilePath(QStringLiteral("../test-screenshots/teen_mode")));
    // Missing parents are created and an existing folder is accepted, so each picture can ask for
    // the folder again. The result is not looked at here; shoot() notices when a file cannot be
    // saved.
    QDir().mkpath(folder);
    return folder;
}

// Takes the first visible label of that name, as a page may keep hidden ones. The placeholder
// differs from an empty text, so a failed check tells a missing label from a blank one.
QString labelText(const QWidget* in, const char* name)
{
    for (auto* label : in->findChildren<QLabel*>(QString::fromLatin1(name))) {
        if (label->isVisible())
            return label->text();
    }
    return QStringLiteral("<none>");
}

// The request is taken by value, so the coroutine owns its copy while the dialog waits. The answer
// is dropped.
QCoro::Task<void> confirmOnce(ConfirmDialogRequest request)
{
    co_await showConfirmDialog(request);
}

// Adds the window to the signed-in app of the base fixture. No root exists until showRoot(), which
// leaves a test room to set up the account before the app first asks for its status.
class TeenModeScreensTest : public testing::TeenModeTest {
protected:
    void SetUp() override
    {
        // The base comes first: it signs the account in and sets the scope that the server's clock
        // belongs to.
        TeenModeTest::SetUp();
        // 12:00 in the organization's zone, outside the curfew; the server's
        // clock stands still until a test moves it.
        serverClockAt(QStringLiteral("2025-03-07T04:00:00Z"));
        // Set before a test builds its root. No test moves this clock.
        setAppAnimationClock(animations);
        themeModeNotifier().setValue(ThemeMode::Light);
    }
    void TearDown() override
    {
        // The window goes first, while the service and the hooks its widgets use still exist. The
        // events are drained next so that deferred deletions run before the base takes the app
        // apart.
        root.reset();
        drainEvents();
        TeenModeTest::TearDown();
        // The animation clock, theme and language are global and outlive the test, so they are put
        // back for the next one.
        setAppAnimationClock(nullptr);
        themeModeNotifier().setValue(ThemeMode::Light);
        applyAppTheme(Brightness::Light);
        // Comes after the base's TearDown, which clears the locale; set any earlier, the language
        // would be lost again.
        useLanguage("en");
    }

    void useLanguage(const char* code) { appLocaleNotifier().setValue(AppLocale::fromLanguageCode(code)); }

    void showRoot()
    {
        // The environment holds plain pointers to members of the fixture, so the root must be gone
        // before they are.
        RootAppEnvironment environment;
        environment.lifecycle = &lifecycle;
        environment.connectivity = &connectivity;
        environment.colorScheme = &scheme;
        root = std::make_unique<RootApp>(environment);
        root->resize(1280, 720);
        root->show();
        // Focus and window shortcuts work only in the active window, and the gate test depends on
        // both.
        QApplication::setActiveWindow(root->window());
        drainEvents();
    }
    void signIn()
    {
        // The gate reacts to this change by starting the service, so the root has to be shown
        // already. The wait lets the first status arrive.
        setSignedIn(true);
        // Accepts no task still running. A test whose sign-in opens the popup as a dialog calls
        // setSignedIn() itself, because that dialog keeps a task waiting.
        ASSERT_TRUE(settled());
    }
    // Teen mode on for this account before the app follows it; the day's
    // popup already seen unless asked for.
    void enableOnServer(bool popupSeen = true)
    {
        // Goes through the API client and past the service, which therefore learns of it only from
        // its first fetch after the sign-in.
        runTask(api()->enableTeenMode(TeenModePin{QStringLiteral("1234")}, std::nullopt));
        if (popupSeen)
            runTask(preferences()->setString(TeenModeService::kDailyPopupDayKey, service()->teenModeDayKey()));
    }
    std::shared_ptr<AppPreferences> preferences() { return ServiceLocator::instance().get<AppPreferences>(); }

    TeenModeGate* gate() const { return root->teenModeGate(); }
    QWidget* top() const { return root->router()->topPage(); }
    // Null when the page on top is of another type, so callers assert the result before using it.
    template <typename T> T* topAs() const { return qobject_cast<T*>(top()); }

    // Pushes the panel directly instead of through the page's toggle, so a mode can be tried even
    // when the page would not offer it, such as setting a password while the feature is off.
    TeenModePasswordDialog* pushPanel(Mode mode)
    {
        auto* panel = new TeenModePasswordDialog(mode);
        auto closed = root->router()->pushPage(panel);
        drainEvents();
        return panel;
    }
    // Returns null when some other page ended up on top.
    TeenModePage* openPage()
    {
        openTeenModePage();
        drainEvents();
        return topAs<TeenModePage>();
    }
    // Clicks one key per digit. The fourth digit of an entry takes effect within this call, so
    // what follows it in the same string meets the state after that step.
    static void press(QWidget* panel, const QString& digits)
    {
        for (const QChar digit : digits) {
            auto* key = panel->findChild<QPushButton*>(QStringLiteral("teenModeKey") + digit);
            // An assertion in a helper leaves only the helper; the test itself goes on with its
            // next line.
            ASSERT_TRUE(key);
            QTest::mouseClick(key, Qt::LeftButton);
        }
    }
    QList<DialogOverlay*> shownDialogs() const
    {
        QList<DialogOverlay*> shown;
        for (auto* dialog : root->window()->findChildren<DialogOverlay*>()) {
            if (dialog->isVisible())
                shown << dialog;
        }
        return shown;
    }
    // With no dialog or several, the text names their number, such as "<2 dialogs>", so a failed
    // comparison shows what was on the screen.
    QString onlyDialogTitle() const
    {
        const auto shown = shownDialogs();
        return shown.size() == 1 ? labelText(shown[0], "dialogTitle")
                                 : QStringLiteral("<%1 dialogs>").arg(shown.size());
    }
    // A dialog came up and the step that opened it waits on it (the request
    // log of the server is written once its answer has gone out).
    bool dialogShown()
    {
        // Asks for exactly one dialog and one task, so a second dialog opened by the same failure
        // makes it return false.
        return testing::waitUntil([&] { return shownDialogs().size() == 1 && runningDetachedTasks() == 1; }) &&
               settled(1);
    }
    // Answers each dialog with false, as if it had been refused, and waits for the steps that were
    // held up by it. Afterwards no detached task may be left.
    void closeDialogs()
    {
        for (auto* dialog : shownDialogs())
            dialog->finish(false);
        ASSERT_TRUE(settled());
    }
    QString toastText() const
    {
        for (auto* pill : root->window()->findChildren<ToastPill*>()) {
            if (pill->isVisible())
                return pill->text();
        }
        return QStringLiteral("<none>");
    }
    // The widget's position among its window's layers, higher is nearer the eye.
    int layerOf(QWidget* widget) const { return root->window()->children().indexOf(widget); }

    // 12:00 in the organization's zone with a budget of one minute, teen mode
    // turned on through the service; a minute on both clocks spends it.
    void lockBySpendingBudget(int stillRunning = 0)
    {
        // The budget has to be set before enabling, so that the first status already carries 60
        // seconds and the heartbeat is timed by them.
        configureTeenMode({{"dailyMinutes", 1}});
        runTask(service()->enable(QStringLiteral("1234")));
        ASSERT_FALSE(service()->lockReason());
        // The server's minute passes first; the heartbeat that the app's clock then releases finds
        // the budget spent.
        advanceServer(60);
        // The fixture's advance() would not do here: it insists that nothing is left running,
        // while a test may hold a dialog open. Such a test passes the number of waiting tasks as
        // stillRunning.
        clock->advance(60s);
        ASSERT_TRUE(settled(stillRunning));
        ASSERT_EQ(service()->lockReason(), TeenModeLockReason::dailyLimit);
    }

    void shoot(const QString& name)
    {
        // Pending layout and paint events are handled first, so the picture shows the state just
        // set.
        drainEvents();
        // The name carries language and theme, for example page_off_en_light.png, so the passes of
        // the render test do not overwrite each other.
        const QString file =
            QStringLiteral("%1/%2_%3_%4.png")
                .arg(screenshotFolder(), name, isChinese() ? QStringLiteral("zh") : QStringLiteral("en"),
                     AppAppearance::isDark() ? QStringLiteral("dark") : QStringLiteral("light"));
        EXPECT_TRUE(root->window()->grab().save(file)) << file.toStdString();
    }

    std::shared_ptr<ManualAnimationClock> animations = std::make_shared<ManualAnimationClock>();
    ScriptedConnectivity connectivity;
    // A light grey palette is given, so the system's scheme does not depend on the desktop the
    // test runs on.
    SystemColorScheme scheme{QPalette(QColor(0xF0F0F0))};
    // Declared last and so destroyed first, before the members its environment points to.
    std::unique_ptr<RootApp> root;
};

// ---- The password panel ----

TEST_F(TeenModeScreensTest, FailuresMapToTheirTextsByMode)
{
    const AppLocalizations en = AppLocalizations::english();
    const QString incorrect = QStringLiteral("Incorrect password");
    const QString notAllowed = QStringLiteral("Action not allowed");
    const QString fallback = QStringLiteral("Could not complete this action. Please try again.");
    // A case without a status means that no answer came at all. A case without a title expects no
    // text from the panel.
    struct Case {
        Mode mode;
        std::optional<int> status;
        QJsonValue body;
        std::optional<QString> title;
        QString message;
    };
    const QJsonObject withMessage{{"message", "Refused here"}};
    // A 403 counts as a wrong password only when turning off or unlocking, and then the server's
    // message is ignored. When setting, a 403 with a message yields nothing, since the HTTP
    // pipeline shows that one itself. Elsewhere the server's message is used if it is a string
    // with visible characters: two spaces or the number 7 lead to the fallback.
    const Case cases[] = {
        {Mode::TurnOff, 403, QJsonObject{}, incorrect, "The password you entered is incorrect. Please try again."},
        {Mode::Unlock, 403, withMessage, incorrect, "The password you entered is incorrect. Please try again."},
        {Mode::Set, 403, withMessage, std::nullopt, {}},
        {Mode::Set, 403, QJsonObject{}, notAllowed, fallback},
        {Mode::Set, 403, QJsonObject{{"message", "  "}}, notAllowed, fallback},
        {Mode::Unlock, 429, QJsonObject{{"message", "Slow down"}}, notAllowed, "Slow down"},
        {Mode::TurnOff, 500, QJsonValue(), notAllowed, fallback},
        {Mode::TurnOff, 400, QJsonObject{{"message", 7}}, notAllowed, fallback},
        {Mode::Unlock, std::nullopt, QJsonValue(), notAllowed, fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("mode %1 status %2").arg(int(c.mode)).arg(c.status.value_or(0)).toStdString());
        // The kind has to match the case: a response is attached only when there is a status,
        // otherwise the error stands for a failed connection.
        HttpError error(c.status ? HttpFailureKind::BadResponse : HttpFailureKind::ConnectionError);
        if (c.status)
            error.withResponse(*c.status, {}, c.body, {});
        const auto text = TeenModePasswordDialog::errorTextFor(c.mode, std::make_exception_ptr(error), en);
        // Must stop the test on a difference, as the lines below read the expected title whenever
        // a text came.
        ASSERT_EQ(text.has_value(), c.title.has_value());
        if (text) {
            EXPECT_EQ(text->title, *c.title);
            EXPECT_EQ(text->message, c.message);
        }
    }
    // An exception that is not an HTTP error gets the fallback as well, here with the Chinese
    // texts.
    const auto other = TeenModePasswordDialog::errorTextFor(
        Mode::Set, std::make_exception_ptr(std::runtime_error("boom")), AppLocalizations::chinese());
    ASSERT_TRUE(other);
    EXPECT_EQ(other->title, QStringLiteral("无法执行此操作"));
    EXPECT_EQ(other->message, QStringLiteral("操作失败，请稍后重试。"));
}

TEST_F(TeenModeScreensTest, SetModeSendsOneEnableForTwoEqualEntriesAndNothingForDifferentOnes)
{
    showRoot();
    signIn();
    TeenModePage* page = openPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(labelText(page, "teenModeState"), QStringLiteral("Off"));
    // The toggle picks the mode by the state: from "Off" it opens the panel for setting a
    // password, from "On" the one for turning off.
    QTest::mouseClick(page->findChild<QPushButton*>("teenModeToggle"), Qt::LeftButton);
    auto* panel = topAs<TeenModePasswordDialog>();
    ASSERT_TRUE(panel);
    ASSERT_EQ(panel->mode(), Mode::Set);
    EXPECT_EQ(labelText(panel, "teenModePasswordTitle"), QStringLiteral("Set a teen mode password"));

    // Different entries: the dialog, no request, back to the first step once it is closed.
    press(panel, QStringLiteral("1234"));
    EXPECT_TRUE(panel->confirming());
    EXPECT_EQ(labelText(panel, "teenModePasswordTitle"), QStringLiteral("Confirm your password"));
    // The second entry is compared in the panel itself, so a mismatch never becomes a request.
    press(panel, QStringLiteral("1243"));
    ASSERT_TRUE(dialogShown()) << "the step waits on the dialog";
    EXPECT_EQ(onlyDialogTitle(), QStringLiteral("Passwords do not match"));
    EXPECT_TRUE(panel->confirming()) << "until the dialog is closed";
    closeDialogs();
    EXPECT_FALSE(panel->confirming());
    EXPECT_EQ(labelText(panel, "teenModePasswordTitle"), QStringLiteral("Set a teen mode password"));
    EXPECT_EQ(requestsTo("/api/me/teen-mode/enable"), 0);

    // Equal entries, the second from the keyboard: one enable with that PIN.
    press(panel, QStringLiteral("2580"));
    // The keys give 2, 25, 259, then 25 after the backspace and 258 at the end: one digit short,
    // so nothing is submitted yet.
    for (const Qt::Key key : {Qt::Key_2, Qt::Key_5, Qt::Key_9, Qt::Key_Backspace, Qt::Key_8})
        QTest::keyClick(panel, key);
    EXPECT_EQ(panel->entered(), QStringLiteral("258"));
    QTest::keyClick(panel, Qt::Key_0);
    // Read before any event is handled: the panel is busy from the fourth digit on, not from the
    // moment the request leaves.
    EXPECT_TRUE(panel->busy());
    ASSERT_TRUE(settled());
    // Waits for at least one entry in the log and counts afterwards, so that a second request
    // would be reported as a wrong number.
    ASSERT_TRUE(testing::waitUntil([&] { return requestsTo("/api/me/teen-mode/enable") > 0; }));
    const QJsonArray enables = admin.requestsTo(scope, QStringLiteral("/api/me/teen-mode/enable"));
    ASSERT_EQ(enables.size(), 1);
    EXPECT_EQ(enables[0].toObject()["body"].toObject()["pin"].toString(), QStringLiteral("2580"));
    EXPECT_TRUE(service()->isActive());
    EXPECT_EQ(toastText(), QStringLiteral("Teen mode turned on"));
    // Compares pointers: it is the page opened at the start, not a new one on top of it.
    EXPECT_EQ(top(), page) << "the panel closed itself";
    EXPECT_EQ(labelText(page, "teenModeState"), QStringLiteral("On"));
    EXPECT_EQ(page->findChild<QPushButton*>("teenModeToggle")->text(), QStringLiteral("Turn off teen mode"));

    // Turn off with the same PIN, from the page.
    QTest::mouseClick(page->findChild<QPushButton*>("teenModeToggle"), Qt::LeftButton);
    // The first panel has closed, so the variable must be set anew before it is used.
    panel = topAs<TeenModePasswordDialog>();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->mode(), Mode::TurnOff);
    // Turning off takes a single entry; there is no confirmation step as there is when setting.
    press(panel, QStringLiteral("2580"));
    ASSERT_TRUE(settled());
    EXPECT_FALSE(service()->status()->enabled);
    EXPECT_EQ(toastText(), QStringLiteral("Teen mode turned off"));
    EXPECT_EQ(top(), page);
}

TEST_F(TeenModeScreensTest, KeysAreIgnoredWithFourDigitsAndWhileARequestRuns)
{
    // The mode must be on at the server before the sign-in, and the popup marked as seen, or its
    // dialog would be in the way of the checks.
    enableOnServer();
    showRoot();
    signIn();
    auto* panel = pushPanel(Mode::TurnOff);
    press(panel, QStringLiteral("123"));
    EXPECT_EQ(panel->entered(), QStringLiteral("123"));
    // Removes the 3 from 123. The two digits that follow make 1239, a wrong PIN, which is the one
    // looked for in the request below.
    panel->deleteDigit();
    press(panel, QStringLiteral("39"));
    // The fourth digit submitted: the entry is cleared and a request runs.
    EXPECT_TRUE(panel->busy());
    EXPECT_EQ(panel->entered(), QString());
    EXPECT_TRUE(panel->findChild<QWidget*>("teenModePasswordProgress")->isVisible());
    // Each way in is tried while the request runs: the keypad, the keyboard, the delete action and
    // a direct submit. None may change the entry or send something, not even the right PIN.
    press(panel, QStringLiteral("12345"));
    QTest::keyClick(panel, Qt::Key_7);
    panel->deleteDigit();
    panel->submit(QStringLiteral("1234"));
    EXPECT_EQ(panel->entered(), QString());
    ASSERT_TRUE(dialogShown());
    ASSERT_TRUE(testing::waitUntil([&] { return requestsTo("/api/me/teen-mode/disable") > 0; }));
    EXPECT_EQ(requestsTo("/api/me/teen-mode/disable"), 1) << "one request, for the first four digits";
    EXPECT_EQ(admin.requestsTo(scope, QStringLiteral("/api/me/teen-mode/disable"))[0]
                  .toObject()["body"]
                  .toObject()["pin"]
                  .toString(),
              QStringLiteral("1239"));
    EXPECT_EQ(onlyDialogTitle(), QStringLiteral("Incorrect password"));
    EXPECT_EQ(labelText(shownDialogs()[0], "dialogMessage"),
              QStringLiteral("The password you entered is incorrect. Please try again."));
    // The panel's step covers the dialog too, so keys stay without effect until the user has
    // answered it.
    EXPECT_TRUE(panel->busy()) << "until the dialog is closed";
    closeDialogs();
    EXPECT_FALSE(panel->busy());
    EXPECT_TRUE(service()->status()->enabled) << "a refused PIN changes nothing";
    EXPECT_EQ(top(), panel) << "the panel stays";

    // Four digits in place (the fifth ignored) once a request no longer runs.
    panel->enterDigit(QStringLiteral("x"));
    EXPECT_EQ(panel->entered(), QString()) << "only digits";
}

TEST_F(TeenModeScreensTest, RefusalsWithoutAPasswordCheckShowTheServersMessageOrTheFallback)
{
    enableOnServer();
    showRoot();
    signIn();
    // Five wrong PINs pause the checks: the sixth answer is the server's 429.
    for (int attempt = 0; attempt < 5; ++attempt) {
        try {
            // Sent through the API client, so the five failures open no dialogs and leave the
            // panel untouched.
            runTask(api()->disableTeenMode(TeenModePin{QStringLiteral("0000")}, std::nullopt));
        } catch (const HttpError& error) {
            EXPECT_EQ(error.statusCode(), 403);
        }
    }
    auto* panel = pushPanel(Mode::TurnOff);
    // The PIN is the right one, so the refusal comes from the pause. Its 429 is not read as a
    // wrong password: the server's own message is shown.
    press(panel, QStringLiteral("1234"));
    ASSERT_TRUE(dialogShown());
    EXPECT_EQ(onlyDialogTitle(), QStringLiteral("Action not allowed"));
    EXPECT_EQ(labelText(shownDialogs()[0], "dialogMessage"),
              QStringLiteral("Too many wrong passwords. Try again in 5 minutes."));
    closeDialogs();

    // A canned answer is needed: the server's clock stands still, so the pause does not run out
    // and the server itself would go on answering 429. The empty body has no message, which leads
    // to the fallback.
    admin.respond(scope, QStringLiteral("POST"), QStringLiteral("/api/me/teen-mode/disable"), 500, QJsonObject{});
    press(panel, QStringLiteral("1234"));
    ASSERT_TRUE(dialogShown());
    EXPECT_EQ(onlyDialogTitle(), QStringLiteral("Action not allowed"));
    EXPECT_EQ(labelText(shownDialogs()[0], "dialogMessage"),
              QStringLiteral("Could not complete this action. Please try again."));
    closeDialogs();
    EXPECT_TRUE(service()->status()->enabled);
}

TEST_F(TeenModeScreensTest, SetModeRefusalWithAMessageShowsOnlyThePipelinesDialog)
{
    // Done before the sign-in, so the app never sees the feature as available.
    configureTeenMode({{"featureEnabled", false}});
    showRoot();
    signIn();
    auto* panel = pushPanel(Mode::Set);
    press(panel, QStringLiteral("1234"));
    press(panel, QStringLiteral("1234"));
    // One dialog and one waiting task, while the panel is not busy: the panel is not the one that
    // opened it. Had it shown its own text as well, there would be two.
    ASSERT_TRUE(dialogShown()) << "the one waiting is the pipeline's";
    EXPECT_EQ(onlyDialogTitle(), QStringLiteral("Action not allowed"));
    EXPECT_EQ(labelText(shownDialogs()[0], "dialogMessage"),
              QStringLiteral("Teen mode is not available for this account"));
    EXPECT_FALSE(panel->busy());
    EXPECT_TRUE(panel->confirming()) << "the step stays as it was";
    // The digits are cleared although the step stays.
    EXPECT_EQ(panel->entered(), QString());
    EXPECT_EQ(top(), panel);
    EXPECT_TRUE(isSignedIn());
    closeDialogs();
}

// ---- The page ----

TEST_F(TeenModeScreensTest, PageTextsFollowTheStatus)
{
    // A status with nothing set carries the limits itself: 40 minutes, and 22:00 to 06:00.
    const TeenModeStatus defaults;
    EXPECT_EQ(TeenModePage::limitTexts(AppLocalizations::english(), defaults),
              (QStringList{"Daily use is limited to 40 minutes", "Unavailable from 22:00 to 06:00",
                           "Restricts sending and accepting friend requests",
                           "Restricts voice and video calls with strangers"}));
    EXPECT_EQ(TeenModePage::limitTexts(AppLocalizations::chinese(), defaults),
              (QStringList{"每日使用时长限制为 40 分钟", "22:00–06:00 禁止使用", "限制添加和接受好友请求",
                           "限制与陌生人进行语音或视频通话"}));
    struct Case {
        qint64 dailyMinutes;
        qint64 usedSeconds;
        const char* text;
        double fraction;
    };
    // Minutes are rounded up, so 60 seconds read as 1 and 61 as 2, while the bar uses the exact
    // seconds: 61 of 2400. Use beyond the budget, 600 seconds of 60, stops at a full bar though
    // the text says 10 of 1. A budget of zero or less gives an empty bar instead of a division by
    // it.
    const Case cases[] = {
        {40, 0, "Used 0 of 40 minutes", 0.0},          {40, 60, "Used 1 of 40 minutes", 60.0 / 2400},
        {40, 61, "Used 2 of 40 minutes", 61.0 / 2400}, {1, 600, "Used 10 of 1 minutes", 1.0},
        {0, 30, "Used 1 of 0 minutes", 0.0},           {-5, 30, "Used 1 of -5 minutes", 0.0},
    };
    for (const Case& c : cases) {
        TeenModeStatus status;
        status.dailyMinutes = c.dailyMinutes;
        status.usedSeconds = c.usedSeconds;
        EXPECT_EQ(TeenModePage::usageText(AppLocalizations::english(), status), QString::fromLatin1(c.text));
        EXPECT_DOUBLE_EQ(TeenModePage::usageFraction(status), c.fraction) << c.text;
    }
}

TEST_F(TeenModeScreensTest, PageShowsTodaysUseFromTheServer)
{
    enableOnServer();
    // Set before the sign-in, so the first status brings it: 61 seconds, shown as 2 minutes.
    configureTeenMode({{"usedSeconds", 61}});
    showRoot();
    signIn();
    TeenModePage* page = openPage();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->view(), TeenModePage::View::Column);
    EXPECT_EQ(labelText(page, "teenModeState"), QStringLiteral("On"));
    EXPECT_EQ(labelText(page, "teenModeLimit0"), QStringLiteral("Daily use is limited to 40 minutes"));
    EXPECT_EQ(labelText(page, "teenModeLimit1"), QStringLiteral("Unavailable from 22:00 to 06:00"));
    EXPECT_EQ(labelText(page, "teenModeUsage"), QStringLiteral("Used 2 of 40 minutes"));
    EXPECT_DOUBLE_EQ(page->findChild<TeenModeUsageBar*>()->fraction(), 61.0 / 2400);
    // The open page takes the new language at once; no event is handled and nothing is fetched in
    // between.
    useLanguage("zh");
    EXPECT_EQ(labelText(page, "teenModeUsage"), QStringLiteral("已使用 2 / 40 分钟"));
    EXPECT_EQ(labelText(page, "teenModeState"), QStringLiteral("已开启"));
}

TEST_F(TeenModeScreensTest, PageSaysUnavailableWithRetryOnlyWhenNoStatusCame)
{
    // A failed first fetch: the text and "Retry", which fetches again.
    answerStatus(QJsonObject{{"message", "down"}}, 500);
    showRoot();
    signIn();
    TeenModePage* page = openPage();
    ASSERT_TRUE(page);
    // The view for a missing status, which differs from that of a status saying the feature is
    // off: only the first can be cured by asking again.
    EXPECT_EQ(page->view(), TeenModePage::View::UnavailableWithRetry);
    EXPECT_EQ(labelText(page, "teenModeUnavailable"), QStringLiteral("Teen mode is currently unavailable"));
    auto* retry = page->findChild<QPushButton*>("teenModeRetry");
    ASSERT_TRUE(retry->isVisible());
    EXPECT_EQ(retry->text(), QStringLiteral("Retry"));
    // The canned failure was set up for one request, so this second fetch reaches the server's
    // real status.
    QTest::mouseClick(retry, Qt::LeftButton);
    // Checked before any event runs, as the answer would already replace the indicator.
    EXPECT_EQ(page->view(), TeenModePage::View::Loading) << "the progress indicator while it runs";
    ASSERT_TRUE(settled());
    EXPECT_EQ(page->view(), TeenModePage::View::Column);

    // A status without the feature: the text alone.
    configureTeenMode({{"featureEnabled", false}});
    // The open page follows the service, so a fetch made elsewhere changes its view too.
    runTask(service()->refreshStatus());
    EXPECT_EQ(page->view(), TeenModePage::View::Unavailable);
    EXPECT_EQ(labelText(page, "teenModeUnavailable"), QStringLiteral("Teen mode is currently unavailable"));
    EXPECT_FALSE(retry->isVisible());
}

// ---- The gate ----

TEST_F(TeenModeScreensTest, ALockCoversPagesAndDialogsAndKeepsInputInside)
{
    showRoot();
    signIn();
    ASSERT_TRUE(gate());
    EXPECT_FALSE(gate()->isVisible()) << "nothing to show, nothing covered";

    // A plain page with a button and a shortcut of its own gives the lock something to cover: one
    // target for the mouse and one for the keyboard.
    auto* covered = new QWidget();
    auto* button = new QPushButton(QStringLiteral("Covered"), covered);
    button->setGeometry(100, 100, 200, 60);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    int shortcuts = 0;
    auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+K")), covered);
    QObject::connect(shortcut, &QShortcut::activated, [&] { ++shortcuts; });
    auto closed = root->router()->pushPage(covered);
    drainEvents();
    // Shows that the shortcut can fire at all. Without this, its silence under the lock would
    // prove nothing.
    QTest::keyClick(button, Qt::Key_K, Qt::ControlModifier);
    ASSERT_EQ(shortcuts, 1) << "the page's shortcut works before the lock";
    // Detached because the call ends only when the dialog is answered, which does not happen in
    // this test.
    startDetached(showInfoDialog(InfoDialogRequest(QStringLiteral("Open dialog"), QStringLiteral("Under the lock"))),
                  QStringLiteral("test"), QStringLiteral("dialog"));
    drainEvents();
    ASSERT_EQ(shownDialogs().size(), 1);
    DialogOverlay* dialog = shownDialogs()[0];

    // The open dialog's task is still waiting, hence the 1.
    lockBySpendingBudget(1);
    drainEvents();
    auto* lock = gate()->lockScreen();
    ASSERT_TRUE(lock);
    EXPECT_EQ(lock->objectName(), QStringLiteral("teen-mode-lock-overlay"));
    EXPECT_TRUE(lock->isVisible());
    // Position and size together show that the lock fills the window and leaves no edge uncovered.
    EXPECT_EQ(lock->mapTo(root->window(), QPoint(0, 0)), QPoint(0, 0));
    EXPECT_EQ(lock->size(), root->window()->size());
    EXPECT_GT(layerOf(gate()), layerOf(dialog)) << "above the dialog";
    EXPECT_EQ(labelText(lock, "teenModeLockTitle"), QStringLiteral("Daily time limit reached"));
    EXPECT_EQ(lock->enterPasswordButton()->text(), QStringLiteral("Enter password"));
    shoot(QStringLiteral("gate_covers_page_and_dialog"));

    // A dialog opened under the lock stays under it.
    startDetached(showInfoDialog(InfoDialogRequest(QStringLiteral("Later"), QStringLiteral("Opened later"))),
                  QStringLiteral("test"), QStringLiteral("later dialog"));
    // Two tasks now wait, one for each dialog.
    ASSERT_TRUE(settled(2));
    for (DialogOverlay* shown : shownDialogs())
        EXPECT_GT(layerOf(gate()), layerOf(shown));

    // Mouse, keys and focus stay inside the lock screen.
    const QPoint centre = button->mapTo(root->window(), button->rect().center());
    // Asks which widget a real click at the covered button's centre would meet; it has to be the
    // lock screen or something in it.
    QWidget* hit = root->window()->childAt(centre);
    EXPECT_TRUE(hit && (hit == lock || lock->isAncestorOf(hit)));
    // QTest hands the event to the button itself, whatever lies on top of it. Being covered is not
    // enough here: the event has to be kept from it.
    QTest::mouseClick(button, Qt::LeftButton);
    auto* ok = dialog->findChild<QPushButton*>("dialogOkButton");
    QTest::mouseClick(ok, Qt::LeftButton);
    QTest::keyClick(ok, Qt::Key_Return);
    drainEvents();
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(dialog->isVisible()) << "its button was not reached";
    // Asks for focus on a widget under the lock. Once the events are handled, the focus must be
    // back inside.
    ok->setFocus();
    drainEvents();
    QWidget* focused = QApplication::focusWidget();
    EXPECT_TRUE(focused && lock->isAncestorOf(focused)) << (focused ? focused->objectName().toStdString() : "");
    // Sent to the widget that has the focus in the lock screen. The covered page belongs to the
    // same window, so its shortcut could still match the keys; the count must stay at the 1 from
    // before.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(shortcuts, 1) << "the covered page's shortcut does not fire";

    // A toast stays above the gate.
    showToast(QStringLiteral("Over the lock"));
    drainEvents();
    auto* pill = root->window()->findChild<ToastPill*>();
    ASSERT_TRUE(pill);
    EXPECT_GT(layerOf(pill), layerOf(gate()));

    // Closing the window still works.
    EXPECT_TRUE(root->window()->close());
}

TEST_F(TeenModeScreensTest, SigningOutWhileLockedRemovesTheLockAndSigningInStartsAnew)
{
    showRoot();
    signIn();
    lockBySpendingBudget();
    drainEvents();
    ASSERT_TRUE(gate()->lockScreen());
    // The checks that follow run without handling events, so lock and status have to be gone by
    // the time this call returns.
    setSignedIn(false);
    EXPECT_FALSE(gate()->lockScreen()) << "at once";
    EXPECT_FALSE(gate()->isVisible());
    EXPECT_FALSE(service()->started());
    EXPECT_FALSE(service()->status());
    ASSERT_TRUE(settled());
    // Counted only after everything has settled, so a late request cannot be taken for one of the
    // new sign-in.
    const int fetches = statusFetches();
    setSignedIn(true);
    // The gate starts the service during the call itself; the status comes later, after the wait.
    EXPECT_TRUE(gate()->serviceStarted());
    ASSERT_TRUE(settled());
    EXPECT_TRUE(service()->started());
    EXPECT_EQ(statusFetches(), fetches + 1);
    // Signing out does not refund the budget: the server's clock has not moved and the minute is
    // still spent, so the first fetch brings the lock back.
    EXPECT_EQ(service()->lockReason(), TeenModeLockReason::dailyLimit) << "the server still says so";
    ASSERT_TRUE(gate()->lockScreen());
    // It is a new lock screen, starting with its text and not with a password entry.
    EXPECT_FALSE(gate()->lockScreen()->showsPasswordEntry());
}

TEST_F(TeenModeScreensTest, TheRightPinUnlocksWithAToastAndTheNextLockStartsWithItsText)
{
    showRoot();
    signIn();
    lockBySpendingBudget();
    drainEvents();
    TeenModeLockScreen* lock = gate()->lockScreen();
    ASSERT_TRUE(lock);
    QTest::mouseClick(lock->enterPasswordButton(), Qt::LeftButton);
    ASSERT_TRUE(lock->showsPasswordEntry());
    TeenModePasswordDialog* entry = lock->passwordEntry();
    EXPECT_EQ(entry->mode(), Mode::Unlock);
    EXPECT_FALSE(entry->findChild<QWidget*>("appBackButton")) << "no way back";
    EXPECT_EQ(labelText(entry, "teenModePasswordTitle"), QStringLiteral("Enter password"));

    // A wrong PIN: the server's 403 without a message, the alert in place.
    press(entry, QStringLiteral("9999"));
    // No task is left waiting, as the alert is part of the entry. A dialog would have kept one and
    // failed this line.
    ASSERT_TRUE(settled());
    EXPECT_EQ(entry->alertTitle(), QStringLiteral("Incorrect password"));
    EXPECT_TRUE(entry->findChild<QWidget*>("teenModeAlert")->isVisible());
    EXPECT_EQ(labelText(entry, "teenModeAlertTitle"), QStringLiteral("Incorrect password"));
    EXPECT_TRUE(shownDialogs().isEmpty()) << "no dialog under the lock screen";
    EXPECT_TRUE(isSignedIn());
    shoot(QStringLiteral("lock_unlock_alert"));
    // The 5 key stands for the keypad: the topmost widget at its centre has to belong to the
    // alert, so a digit cannot be clicked before the alert is answered.
    auto* key = entry->findChild<QPushButton*>(QStringLiteral("teenModeKey5"));
    QWidget* hit = entry->childAt(key->mapTo(entry, key->rect().center()));
    EXPECT_TRUE(hit && entry->findChild<QWidget*>("teenModeAlert")->isAncestorOf(hit)) << "the alert covers the keypad";
    QTest::mouseClick(entry->findChild<QPushButton*>("teenModeAlertOk"), Qt::LeftButton);
    EXPECT_FALSE(entry->alertTitle());

    // The entry accepts digits again once the alert is closed, without being opened anew.
    press(entry, QStringLiteral("1234"));
    ASSERT_TRUE(settled());
    EXPECT_FALSE(service()->lockReason());
    EXPECT_FALSE(gate()->lockScreen());
    EXPECT_FALSE(gate()->isVisible());
    EXPECT_EQ(toastText(), QStringLiteral("Teen mode unlocked for today"));

    // The next organization day the budget is spent again: a new lock, with its text.
    advanceServer(24 * 3600);
    advance(60s);
    ASSERT_FALSE(service()->lockReason()) << "a gap of a day counts as no use";
    // Now the minute does count, as the heartbeat before it was only a minute ago: 60 of 60
    // seconds are spent.
    advanceServer(60);
    advance(60s);
    ASSERT_EQ(service()->lockReason(), TeenModeLockReason::dailyLimit);
    ASSERT_TRUE(gate()->lockScreen());
    // The password entry used for the last unlock must not come back with the new lock.
    EXPECT_FALSE(gate()->lockScreen()->showsPasswordEntry());
    EXPECT_EQ(labelText(gate()->lockScreen(), "teenModeLockTitle"), QStringLiteral("Daily time limit reached"));
}

// ---- The daily popup ----

TEST_F(TeenModeScreensTest, ThePopupShowsOncePerLocalDayStoredBeforeItShows)
{
    // The popup is left unseen, so it is due at the first status.
    enableOnServer(false);
    showRoot();
    const auto preferences = this->preferences();
    EXPECT_FALSE(preferences->getString(TeenModeService::kDailyPopupDayKey));
    // Not signIn(), which would fail: the popup's dialog leaves a task waiting for its answer.
    setSignedIn(true);
    ASSERT_TRUE(dialogShown()) << "the popup waits for an answer";
    ASSERT_EQ(onlyDialogTitle(), QStringLiteral("Teen mode"));
    DialogOverlay* popup = shownDialogs()[0];
    // The day is already stored while the dialog is still open. An app closed before the answer
    // therefore does not show the popup again that day.
    EXPECT_EQ(preferences->getString(TeenModeService::kDailyPopupDayKey), service()->teenModeDayKey());
    EXPECT_EQ(popup->findChild<QPushButton*>("dialogConfirmButton")->text(), QStringLiteral("Open teen mode"));
    EXPECT_EQ(popup->findChild<QPushButton*>("dialogCancelButton")->text(), QStringLiteral("Got it"));
    // A picture that is not null shows that the sign has a size and can be drawn.
    EXPECT_FALSE(popup->findChild<DialogSignView*>()->grab().isNull());
    QTest::mouseClick(popup->findChild<QPushButton*>("dialogConfirmButton"), Qt::LeftButton);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(topAs<TeenModePage>()) << "confirming opens the teen-mode page";

    // A return to the foreground and a restart, the same day: nothing more.
    toBackground();
    toForeground();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(shownDialogs().isEmpty());
    // Stands for a restart: the window goes, the service forgets its status, and a new window is
    // built. The sign-in and the stored day remain.
    root.reset();
    service()->reset();
    showRoot();
    ASSERT_TRUE(settled());
    // No sign-in change happens this time, so the new gate must have read the present state when
    // it was built.
    EXPECT_TRUE(service()->started()) << "the new gate followed the signed-in user";
    EXPECT_FALSE(service()->shouldShowDailyPopup()) << "due by the status, shown by the day stored";
    EXPECT_TRUE(shownDialogs().isEmpty());
    EXPECT_FALSE(gate()->popupScheduled());
}

TEST_F(TeenModeScreensTest, ThePopupWaitsForTheNavigatorInsteadOfBeingLost)
{
    enableOnServer(false);
    QWidget host;
    host.resize(1280, 720);
    // Not started yet, so the gate has nothing to show a popup on.
    auto* navigator = new AppRouter(&host);
    navigator->resize(host.size());
    // Declared after the host and so destroyed before it. Without a root window, dialogs go to the
    // fixture's recorder, which is why this test reads dialogs.titles.
    TeenModeGate gateOverHost(navigator, service());
    setSignedIn(true);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(service()->shouldShowDailyPopup()) << "due, and still due";
    EXPECT_FALSE(gateOverHost.popupScheduled());
    EXPECT_TRUE(dialogs.titles.isEmpty());
    // The day must not be stored for a popup nobody saw, or it would be lost until the next day.
    EXPECT_FALSE(ServiceLocator::instance().get<AppPreferences>()->getString(TeenModeService::kDailyPopupDayKey));

    navigator->start();
    // Starting the navigator is followed by a new status, which gives the gate an occasion to look
    // again.
    runTask(service()->refreshStatus());
    ASSERT_TRUE(settled());
    // The whole list is compared, so a popup shown twice would fail as well.
    EXPECT_EQ(dialogs.titles, QStringList{QStringLiteral("Teen mode")});
    EXPECT_FALSE(service()->shouldShowDailyPopup());
    EXPECT_FALSE(gateOverHost.popupScheduled());
}

TEST_F(TeenModeScreensTest, UnderALockThePopupIsTheOverlayAboveTheLockScreen)
{
    enableOnServer(false);
    // 2400 seconds are the full 40 minutes, so the first status already brings the lock, with no
    // need to move a clock.
    configureTeenMode({{"usedSeconds", 2400}});
    showRoot();
    const auto preferences = this->preferences();
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "open teen mode" : "got it");
        // Forgetting the stored day makes the popup due again, as the first pass has already shown
        // it.
        runTask(preferences->remove(TeenModeService::kDailyPopupDayKey));
        // Works here, unlike with the dialog, because the overlay keeps no task waiting.
        signIn();
        ASSERT_TRUE(gate()->lockScreen());
        ASSERT_TRUE(gate()->introOverlayVisible());
        TeenModeIntroOverlay* intro = gate()->introOverlay();
        ASSERT_TRUE(intro && intro->isVisible());
        EXPECT_TRUE(shownDialogs().isEmpty()) << "no dialog under the lock screen";
        EXPECT_EQ(preferences->getString(TeenModeService::kDailyPopupDayKey), service()->teenModeDayKey());
        // Both are children of the gate, and a later child is drawn above an earlier one.
        EXPECT_GT(gate()->children().indexOf(intro), gate()->children().indexOf(gate()->lockScreen()));
        EXPECT_EQ(labelText(intro, "teenModeIntroTitle"), QStringLiteral("Teen mode"));
        EXPECT_EQ(intro->openButton()->text(), QStringLiteral("Open teen mode"));
        EXPECT_EQ(intro->gotItButton()->text(), QStringLiteral("Got it"));
        QTest::mouseClick(open ? intro->openButton() : intro->gotItButton(), Qt::LeftButton);
        drainEvents();
        EXPECT_FALSE(gate()->introOverlay());
        ASSERT_TRUE(gate()->lockScreen());
        // "Open teen mode" leads to the lock's password entry, as the page itself would lie behind
        // the lock. "Got it" leaves the lock with its text.
        EXPECT_EQ(gate()->lockScreen()->showsPasswordEntry(), open);
        EXPECT_FALSE(gate()->openPasswordEntry()) << "set for one frame only";
        // Ends the lock and the service, so the next sign-in starts from a fresh status.
        setSignedIn(false);
        ASSERT_TRUE(settled());
    }

    // A tap on the dimmed layer closes it as well.
    runTask(preferences->remove(TeenModeService::kDailyPopupDayKey));
    signIn();
    ASSERT_TRUE(gate()->introOverlay());
    // A point near the corner, away from the buttons in the overlay.
    QTest::mouseClick(gate()->introOverlay(), Qt::LeftButton, {}, QPoint(10, 10));
    drainEvents();
    EXPECT_FALSE(gate()->introOverlay());
    EXPECT_FALSE(gate()->lockScreen()->showsPasswordEntry());
}

// ---- Renders ----

TEST_F(TeenModeScreensTest, RendersInBothLanguagesAndThemes)
{
    configureTeenMode({{"usedSeconds", 1500}});
    showRoot();
    signIn();
    const auto teen = service();
    // The statuses are varied from one the server sent, so the fields not set here keep real
    // values.
    const TeenModeStatus off = teen->status().value();
    TeenModeStatus on = off;
    on.enabled = true;
    on.usedSeconds = 1500;
    TeenModeStatus daily = on;
    daily.lockReason = TeenModeLockReason::dailyLimit;
    TeenModeStatus night = on;
    night.lockReason = TeenModeLockReason::night;

    for (const char* language : {"en", "zh"}) {
        for (const ThemeMode theme : {ThemeMode::Light, ThemeMode::Dark}) {
            // Language and theme change while the window is open; draining lets the widgets follow
            // before the pass begins.
            useLanguage(language);
            themeModeNotifier().setValue(theme);
            drainEvents();
            // Statuses are handed straight to the service here, so no budget has to be spent. The
            // app's clock stands still, so no timed heartbeat replaces them.
            teen->applyStatus(off);
            // Back to the first location, so each of the four passes opens the page from the same
            // place.
            root->router()->go(root->router()->locations().first());
            TeenModePage* page = openPage();
            ASSERT_TRUE(page);
            shoot(QStringLiteral("page_off"));
            teen->applyStatus(on);
            shoot(QStringLiteral("page_on"));
            for (const Mode mode : {Mode::Set, Mode::TurnOff}) {
                auto* panel = pushPanel(mode);
                // Two digits show a partly filled entry and stay below the four that would submit
                // it.
                press(panel, QStringLiteral("12"));
                shoot(mode == Mode::Set ? QStringLiteral("panel_set") : QStringLiteral("panel_turn_off"));
                root->router()->pop();
                drainEvents();
            }
            const QString expectedOn = isChinese() ? QStringLiteral("已开启") : QStringLiteral("On");
            // The open page must have followed the status in this language; otherwise the pictures
            // would show the wrong state.
            EXPECT_EQ(labelText(page, "teenModeState"), expectedOn);

            // Built from the popup's texts and icon directly, as the gate would show it only once
            // a day and eight pictures need it.
            ConfirmDialogRequest popup(TeenModeIntroTexts::of(appTextsOf()).title,
                                       TeenModeIntroTexts::of(appTextsOf()).message,
                                       TeenModeIntroTexts::of(appTextsOf()).confirm);
            popup.cancelLabel = TeenModeIntroTexts::of(appTextsOf()).cancel;
            popup.icon = teenModeShieldIcon(brandAccentColor());
            startDetached(confirmOnce(popup), QStringLiteral("test"), QStringLiteral("popup"));
            shoot(QStringLiteral("popup"));
            // Closed before the lock comes, and the task that waited for the answer ends with it.
            closeDialogs();

            teen->applyStatus(daily);
            shoot(QStringLiteral("lock_daily_limit"));
            teen->applyStatus(night);
            const QString nightTitle =
                isChinese() ? QStringLiteral("当前时段禁止使用") : QStringLiteral("Unavailable at this time");
            EXPECT_EQ(labelText(gate()->lockScreen(), "teenModeLockTitle"), nightTitle);
            shoot(QStringLiteral("lock_night"));
            // Made by hand as the newest child of the gate, so it lies above the lock. It is
            // deleted again before the next picture is taken.
            auto* intro = new TeenModeIntroOverlay(gate());
            intro->setGeometry(gate()->rect());
            intro->show();
            shoot(QStringLiteral("intro_overlay"));
            delete intro;
            gate()->lockScreen()->showPasswordEntry();
            // Three digits, one short of a submit, so no unlock request is sent.
            press(gate()->lockScreen()->passwordEntry(), QStringLiteral("123"));
            shoot(QStringLiteral("panel_unlock"));
            // Takes the lock away, so the next pass can reach the page again.
            teen->applyStatus(on);
            drainEvents();
        }
    }
}

}  // namespace
}  // namespace quillo
