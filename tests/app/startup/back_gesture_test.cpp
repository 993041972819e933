// The way back from every page of the wired app against the reference
// server: Escape, the mouse's back button and Alt+Left pop the page on top
// through its own back handling, do nothing on the home page, and leave the
// page alone while a dialog or a progress card covers it; both chats' bars
// lead with the back button (renders kept under test-artifacts/back).
#include "lib/app/notifications/chat_route_args.h"
#include "lib/app/route_table.h"
#include "lib/app/router_redirect.h"
#include "lib/app/startup/root_app.h"
#include "lib/app/theme/system_color_scheme.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/overlay_layer.h"
#include "lib/base/app_preferences.h"
#include "lib/base/service_locator.h"
#include "lib/contacts/direct_chat_info_args.h"
#include "lib/contacts/remark_name_view_model.h"
#include "lib/contacts/user_profile_args.h"
#include "lib/contacts/views/friend_requests_screen.h"
#include "lib/contacts/views/user_profile_page.h"
#include "lib/groups/group_chat_info_args.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/groups/group_join_requests_args.h"
#include "lib/groups/group_meeting_actions.h"
#include "lib/groups/group_member_route_args.h"
#include "lib/groups/group_settings_args.h"
#include "lib/groups/views/new_group_args.h"
#include "lib/media/views/image_viewers.h"
#include "lib/messages/views/wallet_bubbles.h"
#include "lib/models/chat_session_records.h"
#include "lib/screens/chats/chat/blocking_progress_overlay.h"
#include "lib/screens/chats/chat/conversation_top_bar.h"
#include "lib/screens/chats/chat/direct_chat_screen.h"
#include "lib/screens/chats/chat/group_chat_screen.h"
#include "lib/screens/splash/splash_screen.h"
#include "lib/settings/teen_mode/views/teen_mode_page.h"
#include "lib/settings/teen_mode/views/teen_mode_password_dialog.h"
#include "lib/settings/views/about_page.h"
#include "lib/settings/views/edit_profile_page.h"
#include "lib/settings/views/legal_document_page.h"
#include "lib/settings/views/licenses_page.h"
#include "tests/app/startup/wired_app_fixture.h"
#include "tests/transport/support/server_admin.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QSet>
#include <QTest>
#include <QUuid>

#include <functional>

namespace quillo {
namespace {

using testing::drainEvents;
using testing::runTask;
using testing::waitUntil;

QString artifactsFolder()
{
    const QString state = qEnvironmentVariable("QUILLO_TEST_STATE", QDir::tempPath());
    const QString folder = QDir::cleanPath(QDir(state).absoluteFilePath(QStringLiteral("../test-artifacts/back")));
    QDir().mkpath(folder);
    return folder;
}

// Where a key goes: the focused widget of the window (a page's field, an
// open sheet), else the page, from which an unused key travels up to the window.
QWidget* keyTarget(QWidget* page)
{
    QWidget* focus = QApplication::focusWidget();
    return focus && focus->window() == page->window() && focus->isVisible() ? focus : page;
}

// The innermost widget of the window under the middle of the page, as the
// pointer meets it (a list, a button, a sheet's barrier...).
void pressMouseBack(QWidget* page)
{
    QWidget* window = page->window();
    const QPoint middle = page->mapTo(window, page->rect().center());
    QWidget* under = window->childAt(middle);
    if (!under)
        under = window;
    QTest::mouseClick(under, Qt::BackButton, Qt::NoModifier, under->mapFrom(window, middle));
}

struct Gesture {
    const char* name;
    std::function<void(QWidget* page)> make;
};

const Gesture kGestures[] = {
    {"Escape", [](QWidget* page) { QTest::keyClick(keyTarget(page), Qt::Key_Escape); }},
    {"mouse back button", &pressMouseBack},
    {"Alt+Left", [](QWidget* page) { QTest::keyClick(keyTarget(page), Qt::Key_Left, Qt::AltModifier); }},
};

class BackGestureTest : public testing::WiredAppTest {
public:
    void SetUp() override
    {
        WiredAppTest::SetUp();
        useManualClock();
        themeModeNotifier().setValue(ThemeMode::Light);
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
        runTask(loadAppPreferences());
    }
    void TearDown() override
    {
        root.reset();
        pushes.clear();
        WiredAppTest::TearDown();
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
    }

    // Signed in with a peer, a direct chat with them and a group of mine on
    // the server; or signed out, on the company-code landing page.
    void start(bool signedIn)
    {
        if (signedIn) {
            const QJsonObject account = admin.createSession(QJsonObject{{"displayName", "Me"}});
            me = account.value("user").toObject().value("id").toString();
            store(session_key::kAccessToken, account.value("accessToken").toString());
            store(session_key::kRefreshToken, account.value("refreshToken").toString());
            store(session_key::kDeviceId, account.value("deviceId").toString());
            store(session_key::kUserId, me);
            seedWorld();
        }
        wire(testing::testWiringOptions(admin.urlText()));
        privacyConsentNotifier().setValue(true);
        RootAppEnvironment environment;
        environment.lifecycle = &lifecycle;
        environment.connectivity = &connectivity;
        environment.colorScheme = &scheme;
        root = std::make_unique<RootApp>(environment);
        root->resize(1280, 720);
        root->show();
        ASSERT_TRUE(waitUntil([&] { return root->findChild<SplashScreen*>() != nullptr; }));
        clock->advance(SplashScreen::kMinimumShown);
        home = signedIn ? QStringLiteral("/chats") : QString::fromLatin1(kSignedOutLocation);
        ASSERT_TRUE(waitUntil([&] { return router()->currentLocation() == home; }, std::chrono::seconds(10)))
            << router()->currentLocation().toStdString();
        ASSERT_TRUE(testing::settled());
    }

    void seedWorld()
    {
        UserSummary::Fields peerFields;
        peerFields.id = QStringLiteral("peer-") + QUuid::createUuid().toString(QUuid::Id128);
        peerFields.displayName = QStringLiteral("Ada");
        peer = UserSummary(peerFields);
        const QJsonObject world{
            {"users", QJsonArray{QJsonObject{{"id", peer->id}, {"displayName", "Ada"}}}},
            {"conversations",
             QJsonArray{QJsonObject{{"type", "DIRECT"},
                                    {"members", QJsonArray{me, peer->id}},
                                    {"messages", QJsonArray{QJsonObject{{"sender", peer->id}, {"content", "hi"}}}}},
                        QJsonObject{{"type", "GROUP"},
                                    {"name", "Team"},
                                    {"members", QJsonArray{me, peer->id}},
                                    {"owner", me},
                                    // No check-in dialog over the chat as it opens.
                                    {"settings", QJsonObject{{"autoCheckin", false}}},
                                    {"messages", QJsonArray{QJsonObject{{"sender", me}, {"content", "yo"}}}}}}}};
        const QJsonArray made = admin.seedChat(world).value("conversations").toArray();
        DirectConversation::Fields direct;
        direct.id = made[0].toObject().value("id").toString();
        direct.peer = peer;
        direct.relationship = QStringLiteral("FRIEND");
        directRow = DirectConversation(direct);
        GroupConversation::Fields group;
        group.id = made[1].toObject().value("id").toString();
        group.name = QStringLiteral("Team");
        group.ownerId = me;
        group.myUserId = me;
        group.memberCount = 2;
        group.settings.autoCheckin = false;
        UserSummary::Fields mine;
        mine.id = me;
        mine.displayName = QStringLiteral("Me");
        group.members = {GroupMember{UserSummary(mine), GroupRole::Owner}, GroupMember{peer, GroupRole::Member}};
        groupRow = GroupConversation(group);
    }

    AppRouter* router() const { return root->router(); }
    // Pushes end when their page goes; the test holds them till then.
    void keep(QCoro::Task<QVariant> pushed) { pushes.push_back(std::move(pushed)); }
    std::shared_ptr<GroupDetailViewModel> groupDetail() const
    {
        return ServiceLocator::instance().get<GroupDetailViewModel>(groupRow);
    }
    QVariant directChat() const
    {
        DirectChatRouteArgs args;
        args.conversation = directRow;
        return QVariant::fromValue(args);
    }
    QVariant groupChat() const
    {
        GroupChatRouteArgs args;
        args.group = groupRow;
        return QVariant::fromValue(args);
    }

    // Shows the page on top and gives its start-up requests their answers
    // (some pages keep work running as long as they live).
    QWidget* show(const std::function<void()>& push)
    {
        push();
        drainEvents();
        testing::settled(0, std::chrono::milliseconds(500));
        QWidget* top = router()->topPage();
        if (top)
            top->activateWindow();
        return top;
    }
    bool isHome() const { return router()->depth() == 1 && router()->currentLocation() == home; }

    // Every gesture on a fresh copy of the page: it goes, and home stays. A
    // page that opens a sheet at once leaves with the sheet: Escape and a
    // press outside close it (Alt+Left is nothing to a sheet, which stays
    // until Escape).
    void expectEveryGesturePops(const std::string& what, const std::function<void()>& push, bool opensSheet = false)
    {
        for (const Gesture& gesture : kGestures) {
            SCOPED_TRACE(what + " / " + gesture.name);
            QPointer<QWidget> page = show(push);
            ASSERT_TRUE(page);
            ASSERT_EQ(router()->depth(), 2);
            EXPECT_EQ(modalOverlayShownOver(root.get()), opensSheet);
            gesture.make(page);
            drainEvents();
            if (opensSheet && gesture.name == std::string("Alt+Left")) {
                EXPECT_EQ(router()->topPage(), page);
                EXPECT_TRUE(modalOverlayShownOver(root.get()));
                QTest::keyClick(keyTarget(page), Qt::Key_Escape);
                drainEvents();
            }
            EXPECT_TRUE(isHome()) << router()->currentLocation().toStdString() << " depth " << router()->depth()
                                  << (modalOverlayShownOver(root.get()) ? " under an overlay" : "") << " focus "
                                  << (QApplication::focusWidget()
                                          ? QApplication::focusWidget()->metaObject()->className()
                                          : "none");
            for (int left = 5; left > 0 && modalOverlayShownOver(root.get()); --left) {
                QTest::keyClick(keyTarget(router()->topPage()), Qt::Key_Escape);
                drainEvents();
            }
            if (!isHome())
                router()->go(home);
            drainEvents();
            EXPECT_TRUE(page.isNull() || !page->isVisible());
        }
    }

    // A route of the table with its extra, and the route that ends up on top
    // when the redirect moves it.
    struct RouteRow {
        const char* name;
        std::function<QVariant(BackGestureTest&)> extra;
        const char* shownAs = nullptr;
        QHash<QString, QString> parameters = {};
        bool opensSheet = false;
        // Where the page sends the app at once, instead of staying.
        const char* leavesFor = nullptr;
        // The button of the dialog the page opens at once, which no gesture
        // closes: the gestures leave the page under it, the button takes
        // both away.
        const char* closedBy = nullptr;
    };

    void expectEveryRoutePops(const std::vector<RouteRow>& rows)
    {
        for (const RouteRow& row : rows) {
            const std::optional<QString> location = namedLocation(QString::fromLatin1(row.name), row.parameters);
            ASSERT_TRUE(location) << row.name;
            const QVariant extra = row.extra ? row.extra(*this) : QVariant();
            const QString shown = QString::fromLatin1(row.shownAs ? row.shownAs : row.name);
            if (row.leavesFor) {
                keep(router()->push(*location, extra));
                drainEvents();
                EXPECT_EQ(router()->locations(), QStringList{QString::fromLatin1(row.leavesFor)}) << row.name;
                router()->go(home);
                drainEvents();
                continue;
            }
            if (row.closedBy) {
                expectOnlyItsDialogCloses(row.name, location.value(), extra, row.closedBy);
                continue;
            }
            expectEveryGesturePops(
                row.name,
                [&] {
                    keep(router()->push(*location, extra));
                    EXPECT_EQ(router()->topRouteName(), shown) << row.name;
                },
                row.opensSheet);
        }
    }

    void expectOnlyItsDialogCloses(const char* name, const QString& location, const QVariant& extra, const char* button)
    {
        SCOPED_TRACE(name);
        QPointer<QWidget> page = show([&] { keep(router()->push(location, extra)); });
        ASSERT_TRUE(page);
        ASSERT_TRUE(waitUntil([&] { return modalOverlayShownOver(root.get()); }));
        for (const Gesture& gesture : kGestures) {
            SCOPED_TRACE(gesture.name);
            gesture.make(page);
            drainEvents();
            EXPECT_EQ(router()->topPage(), page);
            EXPECT_TRUE(modalOverlayShownOver(root.get()));
        }
        auto* close = root->findChild<QAbstractButton*>(QString::fromLatin1(button));
        ASSERT_TRUE(close) << button;
        QTest::mouseClick(close, Qt::LeftButton);
        drainEvents();
        EXPECT_TRUE(waitUntil([&] { return isHome() && !modalOverlayShownOver(root.get()); }))
            << router()->currentLocation().toStdString() << " depth " << router()->depth();
        if (!isHome())
            router()->go(home);
        drainEvents();
    }

    void expectHomeStays()
    {
        QWidget* page = router()->topPage();
        for (const Gesture& gesture : kGestures) {
            SCOPED_TRACE(gesture.name);
            gesture.make(page);
            drainEvents();
            EXPECT_TRUE(isHome());
            EXPECT_EQ(router()->topPage(), page);
        }
    }

    testing::ServerAdmin admin;
    ScriptedLifecycleSource lifecycle;
    ScriptedConnectivity connectivity;
    SystemColorScheme scheme{QPalette(QColor(0xF0F0F0))};
    std::unique_ptr<RootApp> root;
    std::vector<QCoro::Task<QVariant>> pushes;
    QString home;
    QString me;
    UserSummary peer;
    DirectConversation directRow;
    GroupConversation groupRow;
};

using RouteRow = BackGestureTest::RouteRow;

// The sign-in flow's routes, pushed over the signed-out landing page.
const std::vector<RouteRow>& signedOutRoutes()
{
    static const std::vector<RouteRow> rows = {
        {"splash", {}},
        // Once consent is given the consent page gives way to the splash.
        {"first-launch-privacy", {}, "splash"},
        {"login", {}},
        {"register", {}},
        {"forgot-password", {}},
        {"reset-password", {}},
        {"otp-verification", {}},
        {"input-code-organization", {}},
    };
    return rows;
}

// Every other route, pushed over the chat list with the extra its opener hands.
const std::vector<RouteRow>& signedInRoutes()
{
    static const std::vector<RouteRow> rows = {
        {"chats", {}},
        {"contacts", {}},
        {"profile", {}},
        {"add-friend", {}},
        {"new-group", {}},
        {"new-group-info",
         [](BackGestureTest& t) {
             return QVariant::fromValue(NewGroupInfoArgs{{t.peer}, {}, {}, {}});
         }},
        {"search-chats",
         [](BackGestureTest& t) {
             return QVariant::fromValue(SearchRouteArgs{{t.directRow}, {t.groupRow}, {}});
         }},
        {"chat-detail", [](BackGestureTest& t) { return t.directChat(); }},
        // Its join sheet opens over it at once.
        {"join-group-by-link", {}, nullptr, {{QStringLiteral("code"), QStringLiteral("ABCD2345")}}, true},
        {"group-chat", [](BackGestureTest& t) { return t.groupChat(); }},
        {"wallet", {}},
        {"wallet-bills", {}},
        {"wallet-transfer", {}},
        {"wallet-transfer-amount",
         [](BackGestureTest& t) {
             return QVariant::fromValue(
                 GiftTarget{t.peer->id, QStringLiteral("Ada"), std::nullopt, std::nullopt, t.directRow->id});
         }},
        // Without a gift just made there is nothing to show: the wallet instead.
        {"wallet-transfer-sent", {}, nullptr, {}, false, "/wallet"},
        {"wallet-transfer-detail", [](BackGestureTest&) { return QVariant::fromValue(PointsTransferRouteArgs{}); }},
        {"wallet-transfer-group", [](BackGestureTest& t) { return QVariant::fromValue(t.groupRow); }},
        {"red-packet-send",
         [](BackGestureTest& t) {
             return QVariant::fromValue(SendRedPacketArgs{t.groupRow->id, true, 2});
         }},
        {"red-packet", {}, nullptr, {{QStringLiteral("id"), QStringLiteral("rp-1")}}},
        {"direct-chat-info",
         [](BackGestureTest& t) {
             DirectChatInfoArgs args;
             args.conversation = t.directRow;
             return QVariant::fromValue(args);
         }},
        {"group-chat-info",
         [](BackGestureTest& t) {
             GroupChatInfoArgs args;
             args.detail = t.groupDetail();
             return QVariant::fromValue(args);
         }},
        {"common-groups", [](BackGestureTest& t) { return QVariant::fromValue(t.peer); }},
        {"remark-name",
         [](BackGestureTest& t) {
             return QVariant::fromValue(RemarkNameArgs{t.peer->id, {}});
         }},
        {"group-members", [](BackGestureTest& t) { return QVariant::fromValue(GroupMembersArgs{t.groupDetail()}); }},
        {"group-add-members", [](BackGestureTest& t) { return QVariant::fromValue(AddMembersArgs{t.groupRow}); }},
        {"group-member-profile",
         [](BackGestureTest& t) {
             return QVariant::fromValue(GroupMemberProfileArgs{t.groupDetail(), GroupMember{t.peer}});
         }},
        {"group-join-requests",
         [](BackGestureTest& t) {
             return QVariant::fromValue(GroupJoinRequestsArgs{t.groupRow, t.groupDetail()});
         }},
        {"group-transfer-ownership",
         [](BackGestureTest& t) { return QVariant::fromValue(GroupTransferOwnershipArgs{t.groupDetail()}); }},
        {"group-settings", [](BackGestureTest& t) { return QVariant::fromValue(GroupSettingsArgs{t.groupDetail()}); }},
        {"shared-content", [](BackGestureTest& t) { return QVariant(t.directRow->id); }},
        {"my-groups", {}},
        // This machine has no microphone: the call page asks for it at once,
        // and its dialog's Cancel closes the page.
        {"call",
         [](BackGestureTest& t) {
             CallStartArgs args;
             args.peer = t.peer;
             args.conversationId = t.directRow->id;
             return QVariant::fromValue(args);
         },
         nullptr,
         {},
         false,
         nullptr,
         "microphoneDialogCancel"},
        {"voice-meeting-room", [](BackGestureTest&) { return QVariant::fromValue(std::shared_ptr<VoiceMeeting>()); }},
        {"start-voice-meeting",
         [](BackGestureTest& t) { return QVariant::fromValue(StartVoiceMeetingArgs{t.groupDetail()}); }},
        // No call rings here: the incoming page finds its call is not the one
        // presented and takes itself down after its first frame.
        {"incoming-call", [](BackGestureTest& t) { return QVariant::fromValue(t.peer); }, nullptr, {}, false, "/chats"},
    };
    return rows;
}

TEST(BackGestureRoutes, TheTablesCoverEveryRoute)
{
    QSet<QString> covered;
    for (const auto* rows : {&signedOutRoutes(), &signedInRoutes()}) {
        for (const RouteRow& row : *rows)
            covered.insert(QString::fromLatin1(row.name));
    }
    for (const RouteSpec& route : appRoutes())
        EXPECT_TRUE(covered.contains(QString::fromLatin1(route.name))) << route.name;
    EXPECT_EQ(covered.size(), static_cast<qsizetype>(appRoutes().size()));
}

TEST_F(BackGestureTest, EverySignInRouteGoesBackToTheLandingPage)
{
    start(false);
    expectHomeStays();
    expectEveryRoutePops(signedOutRoutes());
    expectHomeStays();
}

TEST_F(BackGestureTest, EveryRouteAndEveryPushedPageGoesBackHome)
{
    start(true);
    expectHomeStays();
    expectEveryRoutePops(signedInRoutes());

    // Pages pushed from other pages without a route of their own.
    const struct {
        const char* what;
        std::function<QWidget*(BackGestureTest&)> build;
    } pages[] = {
        {"user profile",
         [](BackGestureTest& t) {
             UserProfileArgs args;
             args.user = t.peer;
             return new UserProfilePage(std::move(args));
         }},
        {"friend requests", [](BackGestureTest&) { return new FriendRequestsScreen(); }},
        {"edit profile", [](BackGestureTest&) { return new EditProfilePage(); }},
        {"about", [](BackGestureTest&) { return new AboutPage(); }},
        {"licenses", [](BackGestureTest&) { return new LicensesPage(); }},
        {"license text",
         [](BackGestureTest&) {
             return new LicenseTextPage(OpenSourceComponent{QStringLiteral("Qt"), QStringLiteral("LGPL-3.0"), {}, {}});
         }},
        {"legal document", [](BackGestureTest&) { return new LegalDocumentPage(LegalDocumentKind::terms, {}); }},
        {"teen mode", [](BackGestureTest&) { return new TeenModePage(); }},
        {"teen mode password",
         [](BackGestureTest&) { return new TeenModePasswordDialog(TeenModePasswordDialog::Mode::Set); }},
        {"album viewer",
         [](BackGestureTest&) { return new AlbumViewerPage({QStringLiteral("https://example.invalid/a.jpg")}, 0); }},
    };
    for (const auto& page : pages) {
        expectEveryGesturePops(page.what, [&] { keep(router()->pushPage(page.build(*this))); });
    }
    expectHomeStays();
}

// Where the page or what covers it answers first: the group chat's search
// closes before the page goes, and a dialog or a progress card over the
// direct chat keeps the page (Escape closes the dialog, not the page).
TEST_F(BackGestureTest, ThePageOrWhatCoversItDecidesFirst)
{
    start(true);
    const auto pushDirect = [this] { keep(router()->push(QStringLiteral("/chat-detail"), directChat())); };
    for (const Gesture& gesture : kGestures) {
        SCOPED_TRACE(gesture.name);

        // The group chat while searching: the search closes, the page stays.
        auto* group = qobject_cast<GroupChatScreen*>(
            show([this] { keep(router()->push(QStringLiteral("/group-chat"), groupChat())); }));
        ASSERT_TRUE(group);
        group->onInfoAnswer(QStringLiteral("search"));
        drainEvents();
        ASSERT_TRUE(group->searching());
        EXPECT_EQ(group->topBar()->pageBackButton(), nullptr) << "search mode keeps its own back arrow";
        gesture.make(group);
        drainEvents();
        EXPECT_FALSE(group->searching());
        EXPECT_EQ(router()->topPage(), group);
        gesture.make(group);
        drainEvents();
        EXPECT_TRUE(isHome());

        // A progress card the user waits on: nothing leaves until it goes.
        QPointer<QWidget> direct = show(pushDirect);
        ASSERT_TRUE(direct);
        BlockingProgressOverlay* progress = BlockingProgressOverlay::showOver(direct);
        ASSERT_TRUE(progress);
        EXPECT_TRUE(modalOverlayShownOver(root.get()));
        gesture.make(direct);
        drainEvents();
        EXPECT_EQ(router()->topPage(), direct);
        EXPECT_TRUE(progress->isVisible());
        progress->dismiss();
        drainEvents();
        gesture.make(direct);
        drainEvents();
        EXPECT_TRUE(isHome());

        // A dialog: Escape closes it and the page stays; the other gestures
        // leave both alone. Afterwards the page goes as usual.
        direct = show(pushDirect);
        ASSERT_TRUE(direct);
        auto answer =
            showConfirmDialog(ConfirmDialogRequest(QStringLiteral("Delete?"), QString(), QStringLiteral("Delete")));
        drainEvents();
        ASSERT_TRUE(modalOverlayShownOver(root.get()));
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus && !direct->isAncestorOf(focus)) << "the dialog holds the keyboard";
        if (QString::fromLatin1(gesture.name) == QLatin1String("Escape")) {
            QTest::keyClick(focus, Qt::Key_Escape);
            EXPECT_FALSE(runTask(std::move(answer)));
        } else {
            gesture.make(focus);
            drainEvents();
            EXPECT_TRUE(modalOverlayShownOver(root.get()));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            EXPECT_FALSE(runTask(std::move(answer)));
        }
        drainEvents();
        EXPECT_EQ(router()->topPage(), direct);
        EXPECT_FALSE(modalOverlayShownOver(root.get()));
        // The closed dialog keeps no hold on the keyboard.
        QWidget* after = QApplication::focusWidget();
        EXPECT_TRUE(!after || after->isVisible());
        gesture.make(direct);
        drainEvents();
        EXPECT_TRUE(isHome());
    }
}

// Both chats lead their normal bar with the app's back button; it pops the
// page like the back gesture.
TEST_F(BackGestureTest, BothChatBarsShowTheBackButtonThatPopsThePage)
{
    start(true);
    const struct {
        const char* name;
        const char* route;
        std::function<QVariant(BackGestureTest&)> extra;
    } chats[] = {
        {"direct", "/chat-detail", [](BackGestureTest& t) { return t.directChat(); }},
        {"group", "/group-chat", [](BackGestureTest& t) { return t.groupChat(); }},
    };
    for (const auto& chat : chats) {
        SCOPED_TRACE(chat.name);
        QPointer<QWidget> page =
            show([&] { keep(router()->push(QString::fromLatin1(chat.route), chat.extra(*this))); });
        ASSERT_TRUE(page);
        const auto topBar = [&page]() -> ConversationTopBar* {
            if (auto* direct = qobject_cast<DirectChatScreen*>(page))
                return direct->topBar();
            if (auto* group = qobject_cast<GroupChatScreen*>(page))
                return group->topBar();
            return nullptr;
        };
        ASSERT_TRUE(waitUntil([&] { return topBar() != nullptr; }));
        ConversationTopBar* bar = topBar();
        BackChevronButton* back = bar->pageBackButton();
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->isVisible());
        EXPECT_EQ(back->toolTip(), QStringLiteral("Back"));
        EXPECT_EQ(back->accessibleName(), QStringLiteral("Back"));
        EXPECT_EQ(back->size(), QSize(44, 44)) << "the size of the other pages' back button";
        const QRect area(back->mapTo(bar, QPoint(0, 0)), back->size());
        EXPECT_LT(area.left(), 16) << "at the leading end";
        EXPECT_LE(std::abs(area.center().y() - bar->height() / 2), 2) << "centred in the bar";
        const bool direct = chat.name == std::string("direct");
        QWidget* avatar = bar->findChild<QWidget*>(QString::fromLatin1(direct ? "topBarAvatar" : "topBarGroupAvatar"));
        ASSERT_TRUE(avatar);
        EXPECT_GT(avatar->mapTo(bar, QPoint(0, 0)).x(), area.right()) << "before the avatar";

        const QImage shot = bar->grab().toImage();
        shot.save(QDir(artifactsFolder()).filePath(QStringLiteral("%1_chat_bar.png").arg(chat.name)));
        const qreal scale = shot.devicePixelRatio();
        const QColor ink = themeColorsOf(bar).appBarText;
        const QColor background = themeColorsOf(bar).pageBackground;
        int inked = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor pixel = shot.pixelColor(QPoint(qRound(x * scale), qRound(y * scale)));
                if (std::abs(pixel.lightness() - ink.lightness()) < 40 &&
                    std::abs(pixel.lightness() - background.lightness()) > 80)
                    ++inked;
            }
        }
        EXPECT_GT(inked, 12) << "the chevron is drawn";
        EXPECT_EQ(shot.pixelColor(QPoint(qRound((area.left() + 2) * scale), qRound((area.top() + 2) * scale))),
                  background)
            << "around the chevron the bar shows";

        QTest::mouseClick(back, Qt::LeftButton);
        drainEvents();
        EXPECT_TRUE(isHome());
    }
}

}  // namespace
}  // namespace quillo
