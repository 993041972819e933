// The notifications and privacy pages in the running app against the
// reference server: the settings load and its retry, switches that move at
// once and coalesce into the latest group, the rollback with one toast when
// the newest save is refused, the refused save a newer toggle overtook, the
// push switch that disables nothing, a page left while its save runs, and
// the calls and background section over a scripted capability list. Renders
// at 1280 x 720 in both languages and themes are kept under
// test-screenshots/settings_pages.
#include "lib/app/toast_controller.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/session/tenant_endpoint_store.h"
#include "lib/settings/account_repository.h"
#include "lib/settings/system_permissions.h"
#include "lib/settings/views/call_permissions_page.h"
#include "lib/settings/views/notification_settings_page.h"
#include "lib/settings/views/privacy_settings_page.h"
#include "tests/screens/running_app_fixture.h"
#include "tests/support/log_capture.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

namespace quillo {
namespace {

using testing::drainEvents;
using testing::runTask;
using testing::settled;
using testing::waitUntil;

// The platform's capabilities as a test scripts them; requests answer `grant`.
class ScriptedCapabilitySource : public SystemCapabilitySource {
public:
    // What the next capabilities() call answers. A test reassigns it between loads to play a
    // change made in the system settings.
    QList<SystemCapability> list;
    // Starts as false, so a request is refused unless a test sets it.
    bool grant = false;
    // Keys in the order they were asked for, including refused ones.
    QStringList requested;

    QCoro::Task<QList<SystemCapability>> capabilities() override
    {
        // The answer is a copy taken when the body runs, so reassigning `list` later shows up at
        // the next load and not in one already answered.
        const QList<SystemCapability> answer = list;
        co_return answer;
    }
    QCoro::Task<bool> request(QString key) override
    {
        // The key is noted before the answer is given, and `list` is left alone: even a granted
        // request changes what capabilities() reports only when the test edits `list` itself.
        requested << key;
        const bool answer = grant;
        co_return answer;
    }
};

// The fields of the notifications group in the order the page shows its rows, so an index works
// for both: rows()[1] is messageNotifications and rows()[5] is sound.
const QStringList kNotificationKeys = {
    "pushEnabled", "messageNotifications", "groupNotifications", "callNotifications", "showMessagePreview", "sound",
    "vibrate"};

// Signs in a fresh account and drives the settings pages while scripting the server's answers. The
// usual order is signInToChats(), settingsMode() if the load itself is to fail, open(),
// waitLoaded(), then settingsMode() for saves. Scripted behaviour and request counts are kept per
// `scope`, which goes along with each settings call to the admin side.
class SettingsPagesTest : public testing::RunningAppTest {
protected:
    SettingsPagesTest() : RunningAppTest(QStringLiteral("settings_pages")) {}

    void SetUp() override
    {
        // The base comes first; the session is then created anew for each test, so the settings
        // start from the server's defaults and not from what another test saved.
        RunningAppTest::SetUp();
        wireToServer();
        account = admin.createSession();
        userId = account.value("user").toObject().value("id").toString();
    }
    void TearDown() override
    {
        // Drops the scripted holds and failures of this scope while the fixture is still up, so
        // that none outlives the test.
        admin.call("POST", QStringLiteral("/__admin/me/settings-clear"), QJsonObject{{"scope", scope}});
        RunningAppTest::TearDown();
    }

    // Reaches the chats screen from stored session values instead of filling in a login form. It
    // returns void because the ASSERT macros need that, so a failure in here ends this helper and
    // is recorded for the test.
    void signInToChats()
    {
        admin.call("POST", QStringLiteral("/__admin/teen-mode"),
                   QJsonObject{{"userId", userId}, {"scope", scope}, {"featureEnabled", false}});
        // The endpoint and the session values below have to be stored before showRoot(), since the
        // root is expected to find them and go to /chats by itself.
        runTask(ServiceLocator::instance().get<TenantEndpointStore>()->saveOrganization(admin.urlText(),
                                                                                        QStringLiteral("acme")));
        store(session_key::kAccessToken, account.value("accessToken").toString());
        store(session_key::kRefreshToken, account.value("refreshToken").toString());
        store(session_key::kDeviceId, account.value("deviceId").toString());
        store(session_key::kUserId, userId);
        showRoot();
        ASSERT_TRUE(waitUntil([&] { return root->router()->currentLocation() == QStringLiteral("/chats"); },
                              std::chrono::seconds(15)));
        ASSERT_TRUE(settled());
    }

    template <typename Page> Page* open()
    {
        // The page is handed to the router and goes away after a pop, so the returned pointer must
        // not be used past that point. The load may still be running on return; call waitLoaded()
        // before reading values.
        auto* page = new Page();
        auto pushed = root->router()->pushPage(page);
        (void)pushed;
        drainEvents();
        return page;
    }
    template <typename Page> bool waitLoaded(Page* page)
    {
        // Loaded means that the switches are the current body. A page showing its error view does
        // not count, so a refused load makes this return false after ten seconds.
        return waitUntil([&] { return page->currentBody() == page->sectionsView(); }, std::chrono::seconds(10));
    }

    // Scripts the server for this scope. `hold` is how many coming saves to park, `failAt` refuses
    // the save numbered `n`, and `failGet` refuses loads `times` times. `n` counts from the last
    // clear and not from this call: with one save already through, `n` 3 is the second save from
    // here. The body is taken by value, so adding the scope leaves the caller's object alone.
    void settingsMode(QJsonObject body)
    {
        body.insert(QStringLiteral("scope"), scope);
        admin.call("POST", QStringLiteral("/__admin/me/settings-mode"), body);
    }
    QJsonObject settingsRequests()
    {
        // Asked of the server anew on each call, so the helpers below can poll it for `count`,
        // `bodies` and `held`.
        return admin.call("GET", QStringLiteral("/__admin/me/settings-requests?scope=") + scope).toObject();
    }
    // Counts refused saves too, and also those a test sends through AccountRepository as a seed.
    // Clear the scope or compare with an earlier count when a seed came first.
    int patchCount() { return settingsRequests().value("count").toInt(); }
    QJsonArray patchBodies() { return settingsRequests().value("bodies").toArray(); }
    // Call this between two toggles that must overlap. Once it returns true the first save is
    // parked at the server, so the next toggle surely falls into a running save and not before it
    // was sent.
    bool waitHeld(int count)
    {
        return waitUntil([&] { return settingsRequests().value("held").toInt() >= count; }, std::chrono::seconds(10));
    }
    void release()
    {
        admin.call("POST", QStringLiteral("/__admin/me/settings-release"), QJsonObject{{"scope", scope}});
    }
    // The saves of the page are over: the saver idle and the view model quiet.
    template <typename Page> bool waitIdle(Page* page)
    {
        // The saver exists only after a successful load. The null check turns a page without one
        // into a timeout and a false result instead of a crash.
        return waitUntil(
            [&] { return page->sync().saver() && !page->sync().saver()->isRunning() && !page->viewModel()->saving(); },
            std::chrono::seconds(10));
    }
    // The switch pressed as a user presses it (click() does not depend on
    // the page's layout having settled yet).
    static void toggle(SettingsSwitchRow* row)
    {
        // Draining first lets pending rebuilds finish before the click; draining afterwards lets
        // queued reactions run before the test reads the rows.
        drainEvents();
        row->switchButton()->click();
        drainEvents();
    }
    static QList<bool> valuesOf(const QList<SettingsSwitchRow*>& rows)
    {
        QList<bool> values;
        for (const SettingsSwitchRow* row : rows)
            values << row->value();
        return values;
    }
    // Replaces the registered service, so it has to run before open() for the page's first load to
    // read the script. The test keeps its own share of `source` and can change the list while the
    // page is open.
    void useCapabilities(std::shared_ptr<ScriptedCapabilitySource> source)
    {
        ServiceLocator::instance().registerSingleton<SystemPermissions>(std::make_shared<SystemPermissions>(source));
    }
    // Compare a value read before the action with one read after it: a difference of 1 is exactly
    // one toast. The toast text alone could not tell one toast from two with the same words.
    int toastGeneration() const { return ToastController::instance().generation(); }

    // Saves four images per name; "privacy" gives privacy_en_light, privacy_en_dark,
    // privacy_zh_light and privacy_zh_dark.
    void shootAll(const QString& name)
    {
        for (const char* language : {"en", "zh"}) {
            for (const ThemeMode theme : {ThemeMode::Light, ThemeMode::Dark}) {
                useLanguage(language);
                themeModeNotifier().setValue(theme);
                drainEvents();
                save(name + u'_' + QString::fromLatin1(language) +
                     (theme == ThemeMode::Dark ? QStringLiteral("_dark") : QStringLiteral("_light")));
            }
        }
        // Back to English and light, because the expectations after a call compare English texts.
        useLanguage("en");
        themeModeNotifier().setValue(ThemeMode::Light);
        drainEvents();
    }

    // The created session as the server answered it: tokens, device id and user. signInToChats()
    // copies it into the store.
    QJsonObject account;
    QString userId;
};

TEST_F(SettingsPagesTest, BothPagesShowTheirRowsInOrderInBothLanguages)
{
    signInToChats();
    auto* notifications = open<NotificationSettingsPage>();
    ASSERT_TRUE(waitLoaded(notifications));
    const QStringList enTitles = {"Push notifications",   "Messages", "Groups", "Calls",
                                  "Show message preview", "Sound",    "Vibrate"};
    const QStringList zhTitles = {"推送通知", "消息", "群组", "通话", "显示消息预览", "声音", "振动"};
    for (const auto& [language, titles, headers, pageTitle] :
         {std::tuple{"en", enTitles, QStringList{"Notify me about", "Alert style"}, QStringLiteral("Notifications")},
          std::tuple{"zh", zhTitles, QStringList{"通知我", "提醒方式"}, QStringLiteral("通知")}}) {
        // The language changes while the page is open, so the same rows and headers must take the
        // new texts without being built again by the test.
        useLanguage(language);
        drainEvents();
        QStringList shown;
        for (const SettingsSwitchRow* row : notifications->rows())
            shown << row->title();
        EXPECT_EQ(shown, titles) << language;
        // Fatal on purpose: the next lines index both headers.
        ASSERT_EQ(notifications->headers().size(), 2);
        EXPECT_EQ(notifications->headers()[0]->text(), headers[0]);
        EXPECT_EQ(notifications->headers()[1]->text(), headers[1]);
        // Without capitalising, the shown text equals the given one; the `loud` header further
        // down covers the other case.
        EXPECT_FALSE(notifications->headers()[0]->capitalise());
        EXPECT_EQ(notifications->headers()[0]->shownText(), headers[0]);
    }
    useLanguage("en");
    drainEvents();
    EXPECT_EQ(notifications->rows()[0]->subtitle(), QStringLiteral("Turn off to mute everything below"));
    EXPECT_EQ(notifications->cards().size(), 3);
    // The first of the three cards holds the push row alone, which leaves six of the seven rows to
    // the other two.
    EXPECT_EQ(notifications->cards()[0]->rows().size(), 1) << "the push switch has a card of its own";
    EXPECT_EQ(notifications->frame()->title(), QStringLiteral("Notifications"));
    for (const SettingsSwitchRow* row : notifications->rows()) {
        EXPECT_GE(row->height(), SettingsSwitchRow::kMinimumHeight);
        EXPECT_EQ(row->tileRect().size(), QSize(44, 44));
        EXPECT_TRUE(row->switchButton()->isEnabled());
        EXPECT_TRUE(row->value()) << "a fresh account has every switch on";
    }
    // Dividers between rows only, from the inset to 16 before the right edge.
    const SettingsSectionCard* notify = notifications->cards()[1];
    EXPECT_EQ(notify->cornerRadius(), 18);
    // Three rows give two lines, as a line stands between neighbours and not after the last row.
    ASSERT_EQ(notify->dividerLines().size(), 2);
    EXPECT_EQ(notify->dividerLines()[0].x1(), 72);
    EXPECT_EQ(notify->dividerLines()[0].x2(), notify->width() - 16);
    // A card outside the page, with plain widgets as rows and an inset of 0. The 16 at the right
    // edge goes too: at width 300 the line ends at 300 and not at 284.
    SettingsSectionCard flat({new QWidget(), new QWidget()}, 0);
    // The right end follows from the card's width, so the size has to be fixed before the lines
    // are read.
    flat.resize(300, 100);
    ASSERT_EQ(flat.dividerLines().size(), 1);
    EXPECT_EQ(flat.dividerLines()[0].x1(), 0);
    EXPECT_EQ(flat.dividerLines()[0].x2(), 300) << "an inset of 0 is full width";
    SettingsSectionHeader loud(QStringLiteral("About"), true);
    EXPECT_EQ(loud.shownText(), QStringLiteral("ABOUT"));
    shootAll(QStringLiteral("notifications"));

    // `notifications` must not be touched after this pop.
    root->router()->pop();
    drainEvents();
    auto* privacy = open<PrivacySettingsPage>();
    ASSERT_TRUE(waitLoaded(privacy));
    QStringList titles;
    for (const SettingsSwitchRow* row : privacy->rows())
        titles << row->title();
    EXPECT_EQ(titles,
              (QStringList{"Show online status", "Read receipts", "Searchable by phone", "Allow group invites"}));
    EXPECT_EQ(privacy->header()->text(), QStringLiteral("Privacy"));
    EXPECT_EQ(privacy->note()->text(),
              QStringLiteral("If you turn off read receipts, you won't see other people's read receipts either."));
    useLanguage("zh");
    drainEvents();
    EXPECT_EQ(privacy->note()->text(), QStringLiteral("关闭已读回执后，你也将看不到他人的已读回执。"));
    EXPECT_EQ(privacy->rows()[1]->title(), QStringLiteral("已读回执"));
    useLanguage("en");
    drainEvents();
    shootAll(QStringLiteral("privacy"));
}

TEST_F(SettingsPagesTest, QuickTogglesWhileTheFirstSaveRunsSendExactlyTwoWholeGroups)
{
    signInToChats();
    auto* page = open<NotificationSettingsPage>();
    ASSERT_TRUE(waitLoaded(page));
    // Set after the load and before the first toggle, so that the first save is the one held.
    settingsMode(QJsonObject{{"hold", 1}});
    toggle(page->rows()[1]);  // Messages
    ASSERT_TRUE(waitHeld(1));
    toggle(page->rows()[2]);  // Groups
    toggle(page->rows()[5]);  // Sound
    // Seven switches start on, and indices 1, 2 and 5 were pressed. The comparison comes before
    // release(), so no answer from the server can have moved them.
    const QList<bool> expected = {true, false, false, true, true, false, true};
    EXPECT_EQ(valuesOf(page->rows()), expected) << "the switches move at once";
    release();
    // Groups and Sound were both pressed during the held save and must share one request: three
    // presses, two saves.
    ASSERT_TRUE(waitUntil([&] { return patchCount() == 2; }, std::chrono::seconds(10)));
    ASSERT_TRUE(waitIdle(page));
    const QJsonArray bodies = patchBodies();
    ASSERT_EQ(bodies.size(), 2);
    // Each save carries the whole group and not just the changed field, and leaves the other group
    // out.
    for (const QJsonValue& body : bodies) {
        const QJsonObject group = body.toObject().value("notifications").toObject();
        EXPECT_EQ(group.keys().size(), 7);
        for (const QString& key : kNotificationKeys)
            EXPECT_TRUE(group.value(key).isBool()) << key.toStdString();
        EXPECT_FALSE(body.toObject().contains("privacy"));
    }
    // The first body was fixed when it was sent, so it knows only the Messages change; the second
    // carries all three.
    const QJsonObject first = bodies[0].toObject().value("notifications").toObject();
    const QJsonObject second = bodies[1].toObject().value("notifications").toObject();
    EXPECT_FALSE(first.value("messageNotifications").toBool());
    EXPECT_TRUE(first.value("groupNotifications").toBool());
    EXPECT_TRUE(first.value("sound").toBool());
    EXPECT_FALSE(second.value("messageNotifications").toBool());
    EXPECT_FALSE(second.value("groupNotifications").toBool());
    EXPECT_FALSE(second.value("sound").toBool());
    EXPECT_TRUE(second.value("pushEnabled").toBool());
    EXPECT_EQ(valuesOf(page->rows()), expected);
    EXPECT_FALSE(page->viewModel()->errorKey());
    // Counted again after the saver went idle, because the earlier wait ends as soon as the count
    // touches 2 and would miss a third save.
    EXPECT_EQ(patchCount(), 2) << "nothing further is sent";
}

TEST_F(SettingsPagesTest, ARefusedNewestSavePutsEverySwitchBackWithOneToast)
{
    struct Case {
        const char* name;
        // Becomes the `failAt` object once the request number is added.
        QJsonObject failure;
        // The server's own message when it sends one, otherwise the app's general text.
        QString toast;
    };
    const QList<Case> cases = {
        {"server message",
         QJsonObject{{"status", 400}, {"code", "SETTINGS_LOCKED"}, {"message", "Settings are locked"}},
         QStringLiteral("Settings are locked")},
        {"no message", QJsonObject{{"status", 500}}, QStringLiteral("Something went wrong. Please try again.")},
    };
    signInToChats();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both rounds use one account, and the first leaves two switches off. Writing the
        // defaults, which are all on, gives the second round the same start.
        UserSettingsPatch allOn;
        allOn.privacy = PrivacySettings{};
        runTask(ServiceLocator::instance().get<AccountRepository>()->updateSettings(allOn));
        // Restarts the count after the seed, so the first toggle is request 1 and `n` 3 hits the
        // intended save in both rounds.
        admin.call("POST", QStringLiteral("/__admin/me/settings-clear"), QJsonObject{{"scope", scope}});
        auto* page = open<PrivacySettingsPage>();
        ASSERT_TRUE(waitLoaded(page));
        // The first save is accepted: it becomes the value to return to.
        toggle(page->rows()[0]);
        ASSERT_TRUE(waitIdle(page));
        ASSERT_EQ(patchCount(), 1);
        ASSERT_FALSE(page->rows()[0]->value());
        QJsonObject failAt = c.failure;
        failAt.insert("n", 3);
        settingsMode(QJsonObject{{"hold", 1}, {"failAt", failAt}});
        toggle(page->rows()[1]);  // request 2, held
        ASSERT_TRUE(waitHeld(1));
        toggle(page->rows()[3]);  // waits, then is request 3 and fails
        // Read before release(), so whatever toast the answers bring falls between the two
        // readings.
        const int before = toastGeneration();
        release();
        ASSERT_TRUE(waitUntil([&] { return patchCount() == 3; }, std::chrono::seconds(10)));
        ASSERT_TRUE(waitIdle(page));
        // Request 1 turned row 0 off, request 2 row 1, and refused request 3 row 3. Only row 3
        // returns. Going back to the loaded values would give four times true, and going back to
        // the first save would leave row 1 on.
        EXPECT_EQ(valuesOf(page->rows()), (QList<bool>{false, false, true, true}))
            << "back to the last confirmed group (the held save was accepted)";
        EXPECT_EQ(toastGeneration(), before + 1) << "one toast";
        EXPECT_EQ(toastText(), c.toast);
        // The key is the same in both cases, although the toast texts differ.
        EXPECT_EQ(page->viewModel()->errorKey(), QStringLiteral("settingsUpdateError"));
        EXPECT_EQ(page->currentBody(), page->sectionsView()) << "no error body while settings are there";
        // The next round opens a new page, which loads the settings that were just reset.
        root->router()->pop();
        drainEvents();
    }
}

TEST_F(SettingsPagesTest, AFailureANewerToggleOvertookGivesNoToastAndTheNewerGroupIsSent)
{
    signInToChats();
    auto* page = open<NotificationSettingsPage>();
    ASSERT_TRUE(waitLoaded(page));
    // Hold and failure meet on the same request: save 1 waits at the server and is refused once
    // released, after the second toggle has already been made.
    settingsMode(QJsonObject{{"hold", 1}, {"failAt", QJsonObject{{"n", 1}, {"status", 400}, {"message", "No"}}}});
    toggle(page->rows()[1]);
    ASSERT_TRUE(waitHeld(1));
    toggle(page->rows()[3]);
    const int before = toastGeneration();
    release();
    ASSERT_TRUE(waitUntil([&] { return patchCount() == 2; }, std::chrono::seconds(10)));
    ASSERT_TRUE(waitIdle(page));
    EXPECT_EQ(toastGeneration(), before) << "no toast";
    EXPECT_EQ(valuesOf(page->rows()), (QList<bool>{true, false, true, false, true, true, true})) << "no rollback";
    // Messages was refused in save 1 but is off in save 2 as well, since that save sends the
    // latest whole group. The user's first change is therefore not lost.
    const QJsonObject sent = patchBodies()[1].toObject().value("notifications").toObject();
    EXPECT_FALSE(sent.value("messageNotifications").toBool());
    EXPECT_FALSE(sent.value("callNotifications").toBool());
    // Read through the repository and not from the page, to show that the server really stored
    // both changes.
    const UserSettings stored = runTask(ServiceLocator::instance().get<AccountRepository>()->fetchSettings());
    EXPECT_FALSE(stored.notifications.messageNotifications);
    EXPECT_FALSE(stored.notifications.callNotifications);
}

TEST_F(SettingsPagesTest, PushOffChangesOnlyItsOwnFieldAndDisablesNothing)
{
    signInToChats();
    UserSettingsPatch seed;
    // Sound differs from its default so that the body shows where it came from: a page that sent
    // defaults instead of the loaded values would send sound as true.
    seed.notifications = NotificationSettings{}.copyWith(NotificationSettingsChanges{.sound = false});
    runTask(ServiceLocator::instance().get<AccountRepository>()->updateSettings(seed));
    // The seed is a save too, so the count is compared with this value and not with 0.
    const int seeded = patchCount();
    auto* page = open<NotificationSettingsPage>();
    ASSERT_TRUE(waitLoaded(page));
    EXPECT_EQ(valuesOf(page->rows()), (QList<bool>{true, true, true, true, true, false, true}))
        << "the loaded document";
    toggle(page->rows()[0]);
    ASSERT_TRUE(waitIdle(page));
    EXPECT_EQ(valuesOf(page->rows()), (QList<bool>{false, true, true, true, true, false, true}));
    for (const SettingsSwitchRow* row : page->rows())
        EXPECT_TRUE(row->switchButton()->isEnabled());
    ASSERT_EQ(patchCount(), seeded + 1);
    const QJsonObject sent = patchBodies().last().toObject().value("notifications").toObject();
    EXPECT_EQ(sent.keys().size(), 7);
    // The whole object is compared, so a push switch that also turned off the fields below it
    // would fail here.
    EXPECT_EQ(sent, (QJsonObject{{"pushEnabled", false},
                                 {"messageNotifications", true},
                                 {"groupNotifications", true},
                                 {"callNotifications", true},
                                 {"showMessagePreview", true},
                                 {"sound", false},
                                 {"vibrate", true}}));
}

TEST_F(SettingsPagesTest, AFailedFirstLoadShowsTheErrorAndAGoodRetryShowsTheSwitches)
{
    signInToChats();
    UserSettingsPatch seed;
    // Row 2 gets a value other than the default, so the retry can be seen to show the server's
    // settings.
    seed.privacy = PrivacySettings{}.copyWith(PrivacySettingsChanges{.searchableByPhone = false});
    runTask(ServiceLocator::instance().get<AccountRepository>()->updateSettings(seed));
    // With `times` 1 only the first load is refused and the retry gets through. This has to stand
    // before open(), which starts that load.
    settingsMode(
        QJsonObject{{"failGet", QJsonObject{{"status", 503}, {"message", "Settings are resting"}, {"times", 1}}}});
    auto* page = open<PrivacySettingsPage>();
    ASSERT_TRUE(waitUntil([&] { return page->currentBody() == page->errorView(); }, std::chrono::seconds(10)));
    EXPECT_EQ(page->errorLabel()->text(), QStringLiteral("Settings are resting"));
    EXPECT_EQ(page->retryButton()->text(), QStringLiteral("Retry"));
    // Without a saver a toggle does nothing.
    toggle(page->rows()[0]);
    EXPECT_EQ(patchCount(), 1) << "only the seed";
    save(QStringLiteral("privacy_load_error_en_light"));
    QTest::mouseClick(page->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitLoaded(page));
    // Row 2 is off as seeded, and row 0 is on although it was pressed before the retry.
    EXPECT_EQ(valuesOf(page->rows()), (QList<bool>{true, true, false, true}));
    EXPECT_TRUE(page->sync().saver());
}

TEST_F(SettingsPagesTest, LeavingWhileASaveRunsGivesNoToastAndNoRebuildAfterwards)
{
    signInToChats();
    auto* page = open<NotificationSettingsPage>();
    ASSERT_TRUE(waitLoaded(page));
    settingsMode(QJsonObject{{"hold", 1}, {"failAt", QJsonObject{{"n", 1}, {"status", 400}, {"message", "No"}}}});
    toggle(page->rows()[4]);
    ASSERT_TRUE(waitHeld(1));
    // Turns null when the page is destroyed. From the pop on, `page` itself may dangle, so the
    // test asks the guard instead.
    QPointer<NotificationSettingsPage> guard(page);
    root->router()->pop();
    // Objects given to deleteLater() go when their DeferredDelete event is delivered. Sending
    // those events here makes sure the page is gone before the save is answered, which is the
    // order under test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    drainEvents();
    EXPECT_FALSE(guard) << "the page is gone";
    const int before = toastGeneration();
    release();
    // Nothing held means that the server let the answer go, not that the app has received it,
    // hence the rounds that follow.
    ASSERT_TRUE(waitUntil([&] { return settingsRequests().value("held").toInt() == 0; }, std::chrono::seconds(10)));
    // The refused answer arrives against the disposed view model.
    for (int round = 0; round < 20; ++round)
        drainEvents();
    EXPECT_EQ(toastGeneration(), before);
    EXPECT_EQ(patchCount(), 1);
}

TEST_F(SettingsPagesTest, OnTheDesktopTheNotificationsPageEndsWithItsLastCard)
{
    signInToChats();
    auto* page = open<NotificationSettingsPage>();
    ASSERT_TRUE(waitLoaded(page));
    // The section has a load of its own, apart from the settings. Until it is over, an empty list
    // would prove nothing, and the next line dereferences its result.
    ASSERT_TRUE(waitUntil([&] { return page->callPermissions()->loadCount() == 1; }));
    EXPECT_TRUE(page->callPermissions()->capabilities()->isEmpty());
    EXPECT_FALSE(page->callPermissions()->isVisible());
    EXPECT_EQ(page->callPermissions()->rows().size(), 0);
    int lowest = 0;
    for (QWidget* child : page->column()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Hidden children keep a geometry, so without this check the invisible section could count
        // as the lowest widget.
        if (child->isVisible())
            lowest = std::max(lowest, child->geometry().bottom());
    }
    EXPECT_EQ(lowest, page->cards().last()->geometry().bottom()) << "nothing below the last card";
    // No scripted source is registered in this test, so the request goes to the desktop's own
    // answer, a refusal.
    EXPECT_FALSE(runTask(ServiceLocator::instance().get<SystemPermissions>()->requestSystemPermission("overlay")));
}

TEST_F(SettingsPagesTest, AScriptedListShowsKnownRowsOnlyReloadsOnResumeAndToastsARefusal)
{
    auto source = std::make_shared<ScriptedCapabilitySource>();
    // One key the page has no row for and one it knows, so both the filter and the row can be
    // checked in a single load.
    source->list = {{QStringLiteral("flashlight"), false}, {QStringLiteral("overlay"), false}};
    signInToChats();
    useCapabilities(source);
    // Has to exist before open(), because the line about the unknown key is logged during the
    // first load.
    testing::LogCapture log;
    auto* page = open<NotificationSettingsPage>();
    ASSERT_TRUE(waitLoaded(page));
    CallPermissionsPage* section = page->callPermissions();
    ASSERT_TRUE(waitUntil([&] { return section->loadCount() == 1; }));
    EXPECT_EQ(section->rowKeys(), QStringList{"overlay"});
    EXPECT_TRUE(section->isVisible());
    EXPECT_EQ(section->header()->text(), QStringLiteral("Calls & background"));
    EXPECT_EQ(section->rows()[0]->title(), QStringLiteral("Show incoming calls on screen"));
    EXPECT_FALSE(section->rows()[0]->value());
    EXPECT_TRUE(log.contains(QStringLiteral("[SystemPermissions] Ignoring unknown capability flashlight")));
    useLanguage("zh");
    drainEvents();
    EXPECT_EQ(section->header()->text(), QStringLiteral("来电与后台运行"));
    useLanguage("en");
    drainEvents();
    // Brings the section into the visible part of the scroll area for the renders that follow.
    if (auto* scroll = qobject_cast<QScrollArea*>(page->sectionsView()))
        scroll->ensureWidgetVisible(section);
    shootAll(QStringLiteral("notifications_calls_section"));

    // A refused request toasts; the switch keeps what the platform reported.
    const int before = toastGeneration();
    // `grant` is still false, so this request is refused. The row must show false again, matching
    // the list, although the click flipped the switch.
    toggle(section->rows()[0]);
    ASSERT_TRUE(waitUntil([&] { return toastGeneration() == before + 1; }));
    EXPECT_EQ(toastText(), QStringLiteral("Something went wrong. Please try again."));
    EXPECT_EQ(source->requested, QStringList{"overlay"});
    EXPECT_FALSE(section->rows()[0]->value());

    // Granted in the system settings meanwhile: the resume shows it.
    source->list = {{QStringLiteral("overlay"), true}, {QStringLiteral("backgroundExecution"), false}};
    // Paused comes first so that Resumed is a real change of state. One such pair is expected to
    // cause one load, taking the count from 1 to 2.
    lifecycle.setState(AppLifecycleState::Paused);
    lifecycle.setState(AppLifecycleState::Resumed);
    ASSERT_TRUE(waitUntil([&] { return section->loadCount() == 2; }));
    // The rows follow the order of the source's list, and a row that was not there at the first
    // load is added.
    EXPECT_EQ(section->rowKeys(), (QStringList{"overlay", "backgroundExecution"}));
    EXPECT_TRUE(section->rows()[0]->value());

    // Unknown keys only: no section at all.
    source->list = {{QStringLiteral("flashlight"), true}};
    lifecycle.setState(AppLifecycleState::Paused);
    lifecycle.setState(AppLifecycleState::Resumed);
    ASSERT_TRUE(waitUntil([&] { return section->loadCount() == 3; }));
    EXPECT_TRUE(section->rows().isEmpty());
    EXPECT_FALSE(section->isVisible());
    // There is no header object when no row is left, so header() must be checked before its text
    // is read.
    EXPECT_FALSE(section->header());
}

}  // namespace
}  // namespace quillo
