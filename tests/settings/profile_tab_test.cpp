// The profile tab in the running app against the reference server: the first
// showing's load of the profile and the wallet, the header's name rule and
// skeleton, the error line over a kept profile, the points card by the
// wallet's state, the settings entries and their pages, the teen-mode row
// that comes and goes without a gap, the profile another screen saves, the
// QR button and "Log out". Renders at 1280 x 720 in both languages and both
// themes are kept under test-screenshots/profile_tab.
#include "lib/app/router_redirect.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/error_state_view.h"
#include "lib/app/widgets/components/loading_skeleton.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/base/detached_task.h"
#include "lib/screens/home/home_shell_page.h"
#include "lib/session/tenant_endpoint_store.h"
#include "lib/settings/profile_view_model.h"
#include "lib/settings/teen_mode/teen_mode_service.h"
#include "lib/settings/teen_mode/views/teen_mode_page.h"
#include "lib/settings/views/about_page.h"
#include "lib/settings/views/appearance_page.h"
#include "lib/settings/views/language_page.h"
#include "lib/settings/views/notification_settings_page.h"
#include "lib/settings/views/points_card.h"
#include "lib/settings/views/privacy_settings_page.h"
#include "lib/settings/views/profile_header_card.h"
#include "lib/settings/views/profile_tab.h"
#include "lib/settings/views/settings_home_section.h"
#include "lib/wallet/wallet_store.h"
#include "tests/screens/running_app_fixture.h"

#include <QJsonArray>
#include <QPushButton>
#include <QTest>

namespace quillo {
namespace {

using testing::drainEvents;
using testing::runTask;
using testing::settled;
using testing::waitUntil;
using Entry = SettingsHomeSection::Entry;

// Shared ground for the tab's tests. SetUp opens an account on the server, but the app itself
// holds no session until signInToChats stores one. A test therefore seeds the server first, signs
// in, then calls openTab; a hold or failure meant for the tab's own load is set between the last
// two, so that nothing sent while signing in uses it up.
class ProfileTabTest : public testing::RunningAppTest {
protected:
    ProfileTabTest() : RunningAppTest(QStringLiteral("profile_tab")) {}

    void SetUp() override
    {
        // The base set-up comes first because the lines below already use the server connection it
        // brings.
        RunningAppTest::SetUp();
        wireToServer();
        // This session exists on the server only. The user's id is known from here on, so a
        // profile can be seeded before the app has started.
        account = admin.createSession();
        userId = account.value("user").toObject().value("id").toString();
    }
    void TearDown() override
    {
        // Holds and failures set by a test are kept on the server under this scope, so they are
        // lifted here. The base tear-down goes last, as both calls still need the admin connection
        // and the scope.
        admin.call("POST", QStringLiteral("/__admin/me/clear"), QJsonObject{{"scope", scope}});
        admin.call("POST", QStringLiteral("/__admin/wallet/clear"), QJsonObject{{"scope", scope}});
        RunningAppTest::TearDown();
    }

    // The signed-in app on its home screen, the wallet `on` or off.
    void signInToChats(bool wallet = true, qint64 balance = 12500)
    {
        // The seed is sent before the app signs in, so the first wallet answer already carries the
        // balance and the feature flag.
        QJsonObject seed{{"userId", userId}, {"balance", balance}};
        seed.insert("features", QJsonObject{{"wallet", wallet}});
        admin.call("POST", QStringLiteral("/__admin/wallet"), seed);
        // Teen mode not offered to the account unless a test says otherwise.
        admin.call("POST", QStringLiteral("/__admin/teen-mode"),
                   QJsonObject{{"userId", userId}, {"scope", scope}, {"featureEnabled", false}});
        // The same wallet flag is given a second time, as a feature of the user. Both places must
        // agree, or the app would be told two different things about the wallet.
        admin.seedChat(
            QJsonObject{{"userFeatures",
                         QJsonArray{QJsonObject{{"userId", userId}, {"features", QJsonObject{{"wallet", wallet}}}}}}});
        // The organization and the session values are all stored before showRoot, so the app
        // starts as one already signed in and goes to the chats without a login form.
        runTask(ServiceLocator::instance().get<TenantEndpointStore>()->saveOrganization(admin.urlText(),
                                                                                        QStringLiteral("acme")));
        store(session_key::kAccessToken, account.value("accessToken").toString());
        store(session_key::kRefreshToken, account.value("refreshToken").toString());
        store(session_key::kDeviceId, account.value("deviceId").toString());
        store(session_key::kUserId, userId);
        showRoot();
        // A failed assertion here returns from this helper only; the test body goes on with its
        // next line.
        ASSERT_TRUE(waitUntil([&] { return root->router()->currentLocation() == QStringLiteral("/chats"); },
                              std::chrono::seconds(15)));
        // The work begun by the home screen ends here, so request counts taken by a test
        // afterwards do not move because of it.
        ASSERT_TRUE(settled());
    }

    // The profile tab shown, its first load and wallet refresh ended.
    ProfileTab* openTab(bool waitForLoad = true)
    {
        // Going to the route and running the waiting events shows the tab, and that showing starts
        // its first load. The answer is null when no tab is visible or the load has not ended in
        // time, so callers assert it before use. Pass false for waitForLoad when a request is held
        // on purpose: the wait could not succeed then.
        root->router()->go(QStringLiteral("/profile"));
        drainEvents();
        ProfileTab* page = tab();
        if (!page)
            return nullptr;
        if (waitForLoad && !waitLoaded(page))
            return nullptr;
        return page;
    }
    // The tab is ready when the profile load and the wallet refresh have both ended, whether well
    // or with an error. The view model is tested for null first, as the tab has none before it is
    // first shown.
    bool waitLoaded(ProfileTab* page)
    {
        const auto wallet = ServiceLocator::instance().get<WalletStore>();
        const bool done =
            waitUntil([&] { return page->viewModel() && !page->viewModel()->loading() && !wallet->loading(); },
                      std::chrono::seconds(10));
        // Events waiting behind the flags run before the caller reads any label, also when the
        // wait timed out.
        drainEvents();
        return done;
    }

    // Finds the tab that is on the screen. The home frame builds its tab before showing it, so a
    // search without the visibility test could return a hidden one; null means that no profile tab
    // is visible now.
    ProfileTab* tab() const
    {
        for (auto* page : root->window()->findChildren<ProfileTab*>()) {
            if (page->isVisible())
                return page;
        }
        return nullptr;
    }

    // Changes the signed-in user on the server and nothing in the app: a tab already open shows
    // the new fields only after another load or a broadcast. The id is inserted last, so it wins
    // over one given in the fields.
    void setProfile(const QJsonObject& fields)
    {
        QJsonObject user = fields;
        user.insert(QStringLiteral("id"), userId);
        admin.seedChat(QJsonObject{{"users", QJsonArray{user}}});
    }
    // Tells the server how to answer the profile request. The scope is added to the body here, so
    // the mode belongs to this test's requests.
    void meMode(QJsonObject body)
    {
        body.insert(QStringLiteral("scope"), scope);
        admin.call("POST", QStringLiteral("/__admin/me/mode"), body);
    }
    // The number of profile requests the server is holding back. Waiting for 1 proves that the
    // request has arrived, which the view model's loading flag alone would not. An answer without
    // the field reads as 0.
    int heldMe()
    {
        return admin.call("GET", QStringLiteral("/__admin/me/held?scope=") + scope).toObject().value("held").toInt();
    }
    void releaseMe() { admin.call("POST", QStringLiteral("/__admin/me/release"), QJsonObject{{"scope", scope}}); }
    // The mode becomes the last part of the admin address, so "fail" posts to /__admin/wallet/fail
    // and "hold" to /__admin/wallet/hold. The path in the body names the wallet request as the one
    // to treat that way.
    void walletMode(const char* mode, QJsonObject body)
    {
        body.insert(QStringLiteral("scope"), scope);
        body.insert(QStringLiteral("path"), QStringLiteral("/api/wallet"));
        admin.call("POST", QStringLiteral("/__admin/wallet/") + QString::fromLatin1(mode), body);
    }
    int heldWallet()
    {
        return admin.call("GET", QStringLiteral("/__admin/wallet/held?scope=") + scope)
            .toObject()
            .value("held")
            .toInt();
    }
    // A running total for the scope, so tests take the count before a step and compare the
    // difference after it.
    int requestsTo(const QString& path) { return static_cast<int>(admin.requestsTo(scope, path).size()); }

    // Each language in each theme, the tab shown again after the change.
    void shootAll(const QString& name)
    {
        // One name gives four pictures: "tab" is saved as tab_en_light, tab_en_dark, tab_zh_light
        // and tab_zh_dark. The events run after each change, so that the picture shows the new
        // language and theme.
        for (const char* language : {"en", "zh"}) {
            for (const ThemeMode theme : {ThemeMode::Light, ThemeMode::Dark}) {
                useLanguage(language);
                themeModeNotifier().setValue(theme);
                drainEvents();
                save(name + u'_' + QString::fromLatin1(language) +
                     (theme == ThemeMode::Dark ? QStringLiteral("_dark") : QStringLiteral("_light")));
            }
        }
        // English and the light theme are set at the end, whatever was set before the call. The
        // English texts checked after a call rely on this, and a test that wants Chinese
        // afterwards has to choose it again.
        useLanguage("en");
        themeModeNotifier().setValue(ThemeMode::Light);
        drainEvents();
    }

    // The server's answer to createSession, with the user, both tokens and the device id;
    // signInToChats copies them into the app's store.
    QJsonObject account;
    // Read out of the account once, as nearly all seeding is keyed by it.
    QString userId;
};

// Walks the tab from built but never shown to fully loaded, then through both languages and the
// theme values, all on one page object. Texts that change later without a reload prove that the
// tab follows the language and the theme by itself.
TEST_F(ProfileTabTest, TheFirstShowingLoadsTheProfileAndTheWalletAndShowsTheWholeTab)
{
    setProfile(QJsonObject{{"displayName", "Ada Lovelace"}, {"nickname", "ada"}});
    signInToChats();
    auto* home = qobject_cast<HomeShellPage*>(root->router()->topPage());
    ASSERT_TRUE(home);
    // The tab exists in the home frame before anyone opens it. Its missing view model is what
    // shows that building the tab costs no request.
    auto* early = qobject_cast<ProfileTab*>(home->tabPage(2));
    ASSERT_TRUE(early) << "the home frame takes the tab from the settings routes";
    EXPECT_FALSE(early->viewModel()) << "nothing loads before the tab first shows";
    EXPECT_LT(early->minimumSizeHint().height(), 400) << "the tab scrolls; it never makes the window taller";

    // Counted after signing in, so requests made on the way to the chats are left out. The plus
    // one below then means exactly one profile request and one wallet request for the first
    // showing; a second load by mistake would fail here.
    const int meBefore = requestsTo(QStringLiteral("/api/me"));
    const int walletBefore = requestsTo(QStringLiteral("/api/wallet"));
    ProfileTab* page = openTab();
    ASSERT_TRUE(page);
    EXPECT_EQ(requestsTo(QStringLiteral("/api/me")), meBefore + 1);
    EXPECT_EQ(requestsTo(QStringLiteral("/api/wallet")), walletBefore + 1);

    EXPECT_FALSE(page->errorLine()->isVisible());
    EXPECT_EQ(page->titleLabel()->text(), QStringLiteral("Profile"));
    EXPECT_TRUE(page->qrButton()->isVisible());
    EXPECT_TRUE(page->headerCard()->isVisible());
    EXPECT_FALSE(page->headerSkeleton()->isVisible());
    EXPECT_EQ(page->headerCard()->nameLabel()->text(), QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(page->headerCard()->handleLabel()->text(), QStringLiteral("ID: @ada"));
    EXPECT_EQ(page->headerCard()->onlineBadge()->text(), QStringLiteral("Online"));
    EXPECT_EQ(page->headerCard()->avatar()->width(), ProfileHeaderCard::kAvatarSize);
    EXPECT_TRUE(page->headerCard()->photoBadge()->isVisible());
    EXPECT_EQ(page->pointsCard()->state(), PointsCard::State::Balance);
    // The default seed of 12500, grouped by thousands.
    EXPECT_EQ(page->pointsCard()->balanceLabel()->text(), QStringLiteral("12,500"));
    EXPECT_EQ(page->logOutButton()->text(), QStringLiteral("Log out"));

    SettingsHomeSection* section = page->settingsSection();
    const QList<std::pair<Entry, QString>> titles = {
        {Entry::Notifications, "Notifications"}, {Entry::Privacy, "Privacy"}, {Entry::Appearance, "Appearance"},
        {Entry::Language, "Language"},           {Entry::About, "About"},
    };
    for (const auto& [entry, title] : titles) {
        EXPECT_TRUE(section->row(entry)->isVisible()) << title.toStdString();
        EXPECT_EQ(section->row(entry)->title(), title);
    }
    EXPECT_FALSE(section->row(Entry::TeenMode)->isVisible()) << "teen mode is not available to this account";
    EXPECT_EQ(section->row(Entry::Appearance)->value(), QStringLiteral("Light"));
    EXPECT_EQ(section->row(Entry::Language)->value(), QStringLiteral("English"));
    EXPECT_FALSE(section->row(Entry::Language)->hasDivider());
    EXPECT_TRUE(section->row(Entry::Privacy)->hasDivider());
    // This value arrives on its own, not with the profile load, so it is waited for. Its text is
    // not fixed by the test; being filled is enough, and the pictures that follow need it in
    // place.
    ASSERT_TRUE(waitUntil([&] { return !section->row(Entry::About)->value().isEmpty(); }));

    shootAll(QStringLiteral("tab"));
    // shootAll has just gone back to English, so Chinese is chosen anew for the checks below.
    useLanguage("zh");
    drainEvents();
    EXPECT_EQ(page->titleLabel()->text(), QStringLiteral("我的"));
    EXPECT_EQ(page->headerCard()->onlineBadge()->text(), QStringLiteral("在线"));
    EXPECT_EQ(page->logOutButton()->text(), QStringLiteral("退出登录"));
    EXPECT_EQ(section->row(Entry::Language)->value(), QStringLiteral("简体中文"));
    EXPECT_EQ(section->row(Entry::Account)->title(), QStringLiteral("账号"));
    // No events are run between setting the theme and reading the row: the value has to change
    // within the setValue call itself.
    themeModeNotifier().setValue(ThemeMode::Dark);
    EXPECT_EQ(section->row(Entry::Appearance)->value(), QStringLiteral("深色"));
    themeModeNotifier().setValue(ThemeMode::System);
    EXPECT_EQ(section->row(Entry::Appearance)->value(), QStringLiteral("跟随系统"));
}

// Two rules are checked together. The name is the display name unless that is blank, then the
// nickname unless that is blank too, then nothing. The handle takes the nickname as it stands,
// with no blank test. Trimming serves only to decide what is blank, and the text shown keeps its
// spaces.
TEST_F(ProfileTabTest, TheHeaderNameFallsBackToTheNicknameAndThenToNothing)
{
    // The two inputs are JSON values and not strings, so that a null can be seeded as well as an
    // empty text.
    struct Case {
        QJsonValue displayName;
        QJsonValue nickname;
        QString name;
        QString handle;
    };
    // Traced through: two spaces count as blank, so "neo" is shown. " Morpheus " is not blank and
    // keeps both its spaces. In the last row the tab character and the two spaces are both blank,
    // so the name is empty, while the handle still carries the two spaces after "ID: @".
    const Case cases[] = {
        {"  ", "neo", "neo", "ID: @neo"},
        {QJsonValue::Null, " trin ", " trin ", "ID: @ trin "},
        {" Morpheus ", "m", " Morpheus ", "ID: @m"},
        {"", QJsonValue::Null, "", "ID: @"},
        {"\t", "  ", "", "ID: @  "},
    };
    signInToChats();
    ProfileTab* page = openTab();
    ASSERT_TRUE(page);
    for (const Case& c : cases) {
        setProfile(QJsonObject{{"displayName", c.displayName}, {"nickname", c.nickname}});
        // Calling the view model's load directly reads the profile alone, without the wallet, and
        // the open tab has to take the new values on from it.
        runTask(page->viewModel()->load());
        drainEvents();
        EXPECT_EQ(page->headerCard()->nameLabel()->text(), c.name) << c.name.toStdString();
        // The label's text may be broken and cut to fit, as the long name below shows, so the
        // value handed to the card is compared as well.
        EXPECT_EQ(page->headerCard()->config().name, c.name) << "the untrimmed value is shown";
        EXPECT_EQ(page->headerCard()->handleLabel()->text(), c.handle);
    }
    // The picture is of the last row of the table: no name at all, and a handle without letters.
    save(QStringLiteral("tab_blank_names_en_light"));

    // The same rule asked of the function itself, without server or widget, including the case of
    // no profile yet, which gives an empty name.
    MyProfile profile;
    profile.displayName = QStringLiteral("   ");
    profile.nickname = QStringLiteral("x");
    EXPECT_EQ(profileHeaderName(profile), QStringLiteral("x"));
    EXPECT_EQ(profileHeaderName(std::nullopt), QString());
    // Twenty-five characters twelve times over make 300, far more than two lines of the header can
    // hold.
    const QString longName = QStringLiteral("A very long display name ").repeated(12);
    setProfile(QJsonObject{{"displayName", longName}});
    runTask(page->viewModel()->load());
    drainEvents();
    const QString shown = page->headerCard()->nameLabel()->text();
    // The label's own text carries the line break, so one break stands for two lines. A third line
    // would bring a second break.
    EXPECT_EQ(shown.count(u'\n'), 1) << "two lines at most";
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << "cut with an ellipsis";
}

// Follows the header through its states: skeleton while the first answer is held, the card after
// it, the old card under an error line when a later load fails, and the line gone after the next
// good load.
TEST_F(ProfileTabTest, TheSkeletonStandsUntilTheFirstProfileAndAFailedLoadKeepsTheOldOne)
{
    setProfile(QJsonObject{{"displayName", "Ada"}, {"nickname", "ada"}});
    signInToChats();
    // Set after signing in, so the one request to be held is the load that the tab itself starts.
    meMode(QJsonObject{{"hold", 1}});
    ProfileTab* page = openTab(false);
    ASSERT_TRUE(page);
    // Only when the server reports the request as held is the loading state sure to last through
    // the checks and the four pictures.
    ASSERT_TRUE(waitUntil([&] { return heldMe() == 1; }, std::chrono::seconds(10)));
    drainEvents();
    EXPECT_TRUE(page->headerSkeleton()->isVisible());
    EXPECT_FALSE(page->headerCard()->isVisible());
    shootAll(QStringLiteral("tab_loading"));
    releaseMe();
    ASSERT_TRUE(waitLoaded(page));
    EXPECT_FALSE(page->headerSkeleton()->isVisible());
    EXPECT_EQ(page->headerCard()->nameLabel()->text(), QStringLiteral("Ada"));

    // Pulling down after a good load, with the profile failing: the old profile under the error line.
    meMode(QJsonObject{{"fail", QJsonObject{{"status", 500}, {"code", "PROFILE_DOWN"}, {"times", -1}}}});
    // The refresh ends normally although the profile request fails. The failure is read from the
    // error line and not caught as an exception.
    runTask(page->refresh());
    drainEvents();
    EXPECT_TRUE(page->errorLine()->isVisible());
    EXPECT_EQ(page->errorLine()->text(), QStringLiteral("Unable to load your profile"))
        << "no server message, no code text: the fallback";
    EXPECT_TRUE(page->headerCard()->isVisible());
    EXPECT_EQ(page->headerCard()->nameLabel()->text(), QStringLiteral("Ada"));
    shootAll(QStringLiteral("tab_error"));

    // This takes the place of the standing failure above and covers one request only, so the
    // refresh after it gets the real profile again. The two failures also differ in content: with
    // a code alone the line shows the tab's own text, with a message it shows that message.
    meMode(QJsonObject{{"fail", QJsonObject{{"status", 503}, {"message", "Profiles are resting"}, {"times", 1}}}});
    runTask(page->refresh());
    drainEvents();
    EXPECT_EQ(page->errorLine()->text(), QStringLiteral("Profiles are resting")) << "the server's message first";
    runTask(page->refresh());
    drainEvents();
    EXPECT_FALSE(page->errorLine()->isVisible()) << "a good load clears the line";
}

// With no earlier profile to keep, a failure still ends the loading state: the skeleton goes and
// the card stands there empty. The skeleton therefore means "still loading" and not "no profile".
TEST_F(ProfileTabTest, AFailedFirstLoadShowsTheCardEmptyUnderTheErrorLine)
{
    signInToChats();
    meMode(QJsonObject{{"fail", QJsonObject{{"status", 500}, {"times", -1}}}});
    // Waiting for the load works here too, since a failed load turns the loading flag off like a
    // good one.
    ProfileTab* page = openTab();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->errorLine()->isVisible());
    EXPECT_FALSE(page->headerSkeleton()->isVisible());
    EXPECT_TRUE(page->headerCard()->isVisible());
    EXPECT_EQ(page->headerCard()->nameLabel()->text(), QString());
    // The fixed part of the handle stays even when there is no nickname to put behind it.
    EXPECT_EQ(page->headerCard()->handleLabel()->text(), QStringLiteral("ID: @"));
    // The language changes without another load, so the line must be worded again from what the
    // view model kept, not from a finished text.
    useLanguage("zh");
    drainEvents();
    EXPECT_EQ(page->errorLine()->text(), QStringLiteral("无法加载个人资料"));
}

TEST_F(ProfileTabTest, ThePointsCardFollowsTheWalletAndTakesNoSpaceWithoutOne)
{
    signInToChats(false);
    ProfileTab* page = openTab();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->pointsCard()->state(), PointsCard::State::Hidden);
    EXPECT_FALSE(page->pointsCard()->isVisible());
    // The bottom of a Qt rectangle is its last pixel row, so the difference is one more than the
    // gap. With a bottom of 99 and a section top of 118 the difference is 19 and passes, with 18
    // free rows between them; a card or a doubled spacing left in the layout would go past the
    // limit.
    const int headerBottom = page->headerCard()->geometry().bottom();
    const int sectionTop = page->settingsSection()->geometry().top();
    EXPECT_LT(sectionTop - headerBottom, 20) << "no space where the card would be";
    shootAll(QStringLiteral("tab_no_wallet"));
}

// Takes the card through three states in one run. The order matters: the failed first refresh
// leaves the app without a wallet summary, and only because of that does the held pull afterwards
// show the skeleton instead of an old balance.
TEST_F(ProfileTabTest, ThePointsCardShowsItsPlainLoadingAndBalanceStatesAndOpensTheWallet)
{
    signInToChats(true, 1000);
    // No summary and the refresh failed: "Points" alone.
    walletMode("fail", QJsonObject{{"status", 500}, {"times", -1}});
    ProfileTab* page = openTab();
    ASSERT_TRUE(page);
    // The wallet is on but nothing is known about it, so the card stays visible with its title and
    // leaves the balance out, rather than showing a zero.
    EXPECT_EQ(page->pointsCard()->state(), PointsCard::State::Plain);
    EXPECT_TRUE(page->pointsCard()->titleLabel()->isVisible());
    EXPECT_EQ(page->pointsCard()->titleLabel()->text(), QStringLiteral("Points"));
    EXPECT_FALSE(page->pointsCard()->balanceLabel()->isVisible());
    shootAll(QStringLiteral("tab_points_plain"));

    // Pulling while the wallet is held: the skeleton, and the pull ends only when both have ended.
    admin.call("POST", QStringLiteral("/__admin/wallet/clear"), QJsonObject{{"scope", scope}});
    // The clear before this lifted the standing failure, yet the seeded balance remains, as the
    // 1,000 at the end shows. The next wallet request now waits until it is released.
    walletMode("hold", QJsonObject{{"times", 1}});
    const int meBefore = requestsTo(QStringLiteral("/api/me"));
    bool pulled = false;
    // Connected before the pull begins, so that a pull finishing too early would be noticed as
    // well.
    QObject::connect(page->refreshArea(), &ErrorStateView::refreshFinished, page, [&] { pulled = true; });
    // The pull goes through the refresh area and not through the page's own refresh, because the
    // finished signal and the refreshing state checked below belong to that area.
    page->refreshArea()->refresh();
    ASSERT_TRUE(waitUntil([&] { return heldWallet() == 1; }, std::chrono::seconds(10)));
    // Both waits are needed before the checks. With the profile ended and the wallet held, a pull
    // that is still open can only be waiting for the wallet; without them it might simply not have
    // got that far.
    ASSERT_TRUE(waitUntil([&] { return !page->viewModel()->loading(); }));
    drainEvents();
    EXPECT_EQ(requestsTo(QStringLiteral("/api/me")), meBefore + 1) << "the pull reloads the profile too";
    EXPECT_FALSE(pulled) << "the wallet is still held";
    EXPECT_TRUE(page->refreshArea()->isRefreshing());
    EXPECT_EQ(page->pointsCard()->state(), PointsCard::State::Loading);
    EXPECT_TRUE(page->pointsCard()->skeleton()->isVisible());
    // A mouse click sent to the same card that opens the wallet further down, so the difference
    // lies in the card's state and not in where the click lands.
    QTest::mouseClick(page->pointsCard(), Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(root->router()->topRouteName(), QStringLiteral("profile")) << "the skeleton opens nothing";
    shootAll(QStringLiteral("tab_points_loading"));
    admin.call("POST", QStringLiteral("/__admin/wallet/release"), QJsonObject{{"scope", scope}});
    ASSERT_TRUE(waitUntil([&] { return pulled; }, std::chrono::seconds(10)));
    ASSERT_TRUE(waitLoaded(page));
    EXPECT_EQ(page->pointsCard()->state(), PointsCard::State::Balance);
    EXPECT_EQ(page->pointsCard()->balanceLabel()->text(), QStringLiteral("1,000"));

    QTest::mouseClick(page->pointsCard(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return root->router()->topRouteName() == QLatin1String("wallet"); }));
}

// Drives the row through the service's status and compares the section's height and a neighbour's
// position with those measured at the start, when the row was hidden.
TEST_F(ProfileTabTest, TheTeenModeRowComesAndGoesWithTheFeatureLeavingNoGap)
{
    signInToChats();
    ProfileTab* page = openTab();
    ASSERT_TRUE(page);
    // The same service the app uses. Applying a status to it directly changes the feature at a
    // chosen moment, with no request to wait for.
    const auto teen = ServiceLocator::instance().get<TeenModeService>();
    SettingsHomeSection* section = page->settingsSection();
    // Both measures are taken while the row is hidden. They are the figures the section has to
    // return to at the end.
    const int without = section->sizeHint().height();
    const int appearanceTop = section->row(Entry::Appearance)->geometry().top();

    TeenModeStatus status;
    status.featureEnabled = true;
    status.enabled = true;
    teen->applyStatus(status);
    drainEvents();
    EXPECT_TRUE(section->row(Entry::TeenMode)->isVisible());
    EXPECT_EQ(section->row(Entry::TeenMode)->title(), QStringLiteral("Teen mode"));
    EXPECT_EQ(section->row(Entry::TeenMode)->value(), QStringLiteral("On"));
    // The section grows by the row's own height and nothing more, so showing the row must not
    // bring extra spacing with it.
    EXPECT_EQ(section->sizeHint().height(), without + section->row(Entry::TeenMode)->height());
    shootAll(QStringLiteral("tab_teen_mode"));
    status.enabled = false;
    teen->applyStatus(status);
    drainEvents();
    EXPECT_EQ(section->row(Entry::TeenMode)->value(), QStringLiteral("Off"));

    QTest::mouseClick(section->row(Entry::TeenMode), Qt::LeftButton);
    drainEvents();
    EXPECT_TRUE(qobject_cast<TeenModePage*>(root->router()->topPage())) << "teen mode's own page";
    root->router()->pop();
    drainEvents();

    // The mode has been off since the step before and the row was still there; it is the feature
    // flag alone that takes the row away.
    status.featureEnabled = false;
    teen->applyStatus(status);
    drainEvents();
    EXPECT_FALSE(section->row(Entry::TeenMode)->isVisible());
    EXPECT_EQ(section->sizeHint().height(), without);
    // The total height could be right with the rows in other places, so the position of a row is
    // compared too.
    EXPECT_EQ(section->row(Entry::Appearance)->geometry().top(), appearanceTop) << "no gap";
}

TEST_F(ProfileTabTest, AppearanceLanguageAndAboutPushTheirPages)
{
    signInToChats();
    ProfileTab* page = openTab();
    ASSERT_TRUE(page);
    const QList<std::pair<Entry, QString>> rows = {
        {Entry::Appearance, "Appearance"},
        {Entry::Language, "Language"},
        {Entry::About, "About"},
    };
    // One tab serves for all turns of the loop, so each turn has to end with the pushed page
    // popped and the tab visible again, ready for the next click.
    for (const auto& [entry, title] : rows) {
        QTest::mouseClick(page->settingsSection()->row(entry), Qt::LeftButton);
        drainEvents();
        // The cast to the common page type comes first, because the title is read from its frame;
        // the exact type is looked at after that.
        auto* pushed = qobject_cast<SettingsScrollPage*>(root->router()->topPage());
        ASSERT_TRUE(pushed) << title.toStdString();
        EXPECT_EQ(pushed->frame()->title(), title);
        // The last branch takes whatever is neither Appearance nor Language to be About, so
        // another entry in the list above would need a branch of its own here.
        const bool rightPage = entry == Entry::Appearance ? qobject_cast<AppearancePage*>(pushed) != nullptr
                               : entry == Entry::Language ? qobject_cast<LanguagePage*>(pushed) != nullptr
                                                          : qobject_cast<AboutPage*>(pushed) != nullptr;
        EXPECT_TRUE(rightPage) << title.toStdString();
        root->router()->pop();
        drainEvents();
        EXPECT_EQ(tab(), page) << "back returns to the tab";
    }
}

TEST_F(ProfileTabTest, NotificationsAndPrivacyPushTheirSettingsPages)
{
    signInToChats();
    ProfileTab* page = openTab();
    ASSERT_TRUE(page);
    // These two are told apart by page type alone, with no title compared and no cast to the
    // common scroll page.
    for (const Entry entry : {Entry::Notifications, Entry::Privacy}) {
        QTest::mouseClick(page->settingsSection()->row(entry), Qt::LeftButton);
        drainEvents();
        QWidget* top = root->router()->topPage();
        if (entry == Entry::Notifications)
            EXPECT_TRUE(qobject_cast<NotificationSettingsPage*>(top));
        else
            EXPECT_TRUE(qobject_cast<PrivacySettingsPage*>(top));
        root->router()->pop();
        drainEvents();
        // The same object comes back and not a new tab, which is also why the pointer can be used
        // again in the next turn.
        EXPECT_EQ(tab(), page) << "back returns to the tab";
    }
}

// The tab has loaded "Before" and never asks again. A second view model learns the new name from
// the server and broadcasts it, as a screen that saved the profile would.
TEST_F(ProfileTabTest, ANameSavedOnAnotherScreenShowsAtOnceWithoutARequest)
{
    setProfile(QJsonObject{{"displayName", "Before"}});
    signInToChats();
    ProfileTab* page = openTab();
    ASSERT_TRUE(page);
    // A separate instance from the one inside the tab; loading it leaves the tab's profile alone.
    const auto editor = ServiceLocator::instance().get<ProfileViewModel>();
    setProfile(QJsonObject{{"displayName", "Saved on the editing page"}});
    runTask(editor->load());
    // Counted after the editor's own load. An equal count after the broadcast then proves that the
    // tab took the profile from the event.
    const int requests = requestsTo(QStringLiteral("/api/me"));
    editor->publishProfileUpdate();
    drainEvents();
    EXPECT_EQ(page->headerCard()->nameLabel()->text(), QStringLiteral("Saved on the editing page"));
    EXPECT_EQ(requestsTo(QStringLiteral("/api/me")), requests);
    // Ends this instance's part in the broadcast, as no screen owns it and would do so.
    editor->dispose();
}

TEST_F(ProfileTabTest, TheQrButtonShowsTheAddFriendPageAndAConfirmedLogOutSignsOut)
{
    signInToChats();
    ProfileTab* page = openTab();
    ASSERT_TRUE(page);
    QTest::mouseClick(page->qrButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return root->router()->topRouteName() == QLatin1String("add-friend"); }));
    root->router()->pop();
    drainEvents();
    // The tab has to be back on the screen before its log-out button is clicked, so a failure
    // stops the test here.
    ASSERT_EQ(tab(), page);

    QTest::mouseClick(page->logOutButton(), Qt::LeftButton);
    QPushButton* confirm = nullptr;
    // The button is looked up by object name anew in each round of the wait, as the dialog opens
    // some time after the click. The pointer stays null if it never becomes visible, and the
    // assertion then stops the test before the click on it.
    ASSERT_TRUE(waitUntil([&] {
        for (auto* button : root->window()->findChildren<QPushButton*>(QStringLiteral("dialogConfirmButton"))) {
            if (button->isVisible())
                confirm = button;
        }
        return confirm != nullptr;
    }));
    // A missing title label becomes an empty text, which fails the comparison instead of reading
    // through a null pointer.
    EXPECT_EQ(dialogLabel("dialogTitle") ? dialogLabel("dialogTitle")->text() : QString(), QStringLiteral("Log out"));
    save(QStringLiteral("tab_log_out_confirm_en_light"));
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return root->router()->currentLocation() == QString::fromLatin1(kSignedOutLocation); },
                          std::chrono::seconds(10)));
    // Work that follows the sign-out ends here, while the server and the window are still there
    // for it.
    ASSERT_TRUE(settled());
}

}  // namespace
}  // namespace quillo
