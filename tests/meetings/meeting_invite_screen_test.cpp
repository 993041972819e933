// The invite members page pushed on a router over real meeting controllers
// against the reference server, offscreen at 1280 x 720 on the manual clock:
// the member row rule, the members who were in the room kept out (also when
// searched), the search that waits for the last keystroke and trims its
// query, an older search's answer dropped, the 50-pick limit, a page without
// rows but with a cursor, the invite and its count (0 included), a failed
// load and a failed invite, closing while things run; screenshots in both
// themes and both languages. Live: Alice, heard in the test SFU's room
// (inside the test network namespace), invites Bob, whose conversation list
// shows her invitation.
#include "lib/app/app_localizations.h"
#include "lib/app/toast_controller.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/animation_clock.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/search_field.h"
#include "lib/base/clock.h"
#include "lib/base/service_locator.h"
#include "lib/calls/in_call_notifier.h"
#include "lib/calls/native_call_bridges.h"
#include "lib/calls/sfu/sfu_room.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/meetings/meeting_media.h"
#include "lib/meetings/meeting_repository.h"
#include "lib/meetings/meetings_registration.h"
#include "lib/meetings/views/meeting_invitation_banner.h"
#include "lib/meetings/views/meeting_invite_screen.h"
#include "lib/meetings/voice_meeting.h"
#include "lib/screens/chats/chat_list/chat_list_screen.h"
#include "lib/screens/chats/chat_list/meeting_invitation_join.h"
#include "lib/settings/wallpapers/chat_wallpaper_cache.h"
#include "lib/transport/api/group_records.h"
#include "lib/transport/repositories/contact_repositories.h"
#include "lib/transport/repositories/direct_conversation_cache.h"
#include "lib/transport/repositories/group_repository.h"
#include "tests/chat/chat_clients.h"
#include "tests/meetings/live_meeting_fixture.h"
#include "tests/support/netns/test_network_namespace.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"

#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace quillo;
using namespace quillo::testing;

namespace {

using namespace std::chrono_literals;
// Drives the invite page through real widgets and a real server connection, with time split in
// two: the search delay runs on the manual clock the tests advance, while answers arrive in real
// time and are awaited for up to this limit. Opening the page gives a task that ends when the page
// goes away, with the server's count after an invite and nullopt after a plain close. The tests
// therefore act on the page first and run that task last. What the server received is read back
// from its request log, so a request too many fails a test as well.
constexpr auto kLong = 20s;
using Area = MeetingInviteScreen::Area;

// Sets the process-wide locale, which open pages follow without being rebuilt. The value outlives
// a test, so whoever changes it puts English back before the next text check.
void useLanguage(const char* code)
{
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(code)));
}

QString themeName(Brightness brightness)
{
    return brightness == Brightness::Dark ? QStringLiteral("dark") : QStringLiteral("light");
}

// Lists the shown names in row order, so comparing with it checks order and content at once. A
// deleted account's name is translated, which ties the result to the current language.
QStringList namesOf(const MeetingInviteScreen& page)
{
    QStringList names;
    for (const MeetingInviteRow* row : page.rows())
        names << row->shownName();
    return names;
}

// ------------------------------------------------------------ the row rule

TEST(MeetingInviteRowRule, TheIdTheNameAndADeletedAccount)
{
    useLanguage("en");
    struct Case {
        const char* what;
        GroupMemberDto member;
        QString id;
        QString shown;
        bool deleted;
    };
    // An absent value and a blank one are separate inputs here: nullopt leaves the field unset,
    // while " " or "" is set but holds no usable name. The cases need both.
    const auto userOf = [](std::optional<QString> id, std::optional<QString> displayName,
                           std::optional<QString> nickname) {
        UserBriefDto user;
        user.id = std::move(id);
        user.displayName = std::move(displayName);
        user.nickname = std::move(nickname);
        // The user built here has a picture, so the deleted case can show that it is taken away
        // and the others that it is kept.
        user.avatarUrl = QStringLiteral("https://files.example/a.png");
        return user;
    };
    const auto memberOf = [](std::optional<QString> id, std::optional<QString> userId, std::optional<UserBriefDto> user,
                             std::optional<QString> remark = std::nullopt) {
        GroupMemberDto member;
        member.id = std::move(id);
        member.userId = std::move(userId);
        member.user = std::move(user);
        member.remark = std::move(remark);
        return member;
    };
    UserBriefDto gone = userOf("u9", "Gone", "gone");
    // The time itself does not matter; having one is what marks the account as deleted.
    gone.deletedAt = QDateTime::currentDateTimeUtc();
    // The first case gives three different ids, "u1", "x1" and "g:u1", so getting "u1" proves the
    // order of choice. Its name " Ann " must come out as "Ann", which shows the trimming. The
    // deleted case carries a remark on purpose, because a remark would otherwise win over the
    // other names.
    const QList<Case> cases = {
        {"the member's user id first", memberOf("g:u1", "u1", userOf("x1", " Ann ", "ann")), "u1", "Ann", false},
        {"else the user's id", memberOf("g:u2", std::nullopt, userOf("u2", "Ben", std::nullopt)), "u2", "Ben", false},
        {"else the member's own id", memberOf("g:u3", std::nullopt, userOf(std::nullopt, "Cy", std::nullopt)), "g:u3",
         "Cy", false},
        {"else empty", memberOf(std::nullopt, std::nullopt, std::nullopt), "", "", false},
        {"a blank display name gives the nickname", memberOf("g:u4", "u4", userOf("u4", "   ", "  dee  ")), "u4", "dee",
         false},
        {"no name at all gives the id", memberOf("g:u5", "u5", userOf("u5", " ", "")), "u5", "u5", false},
        {"the remark goes first", memberOf("g:u6", "u6", userOf("u6", "Eve", "eve"), "Sis"), "u6", "Sis", false},
        {"a deleted account", memberOf("g:u9", "u9", gone, "Old friend"), "u9", "Deleted account", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const UserSummary row = MeetingInviteScreen::rowOf(c.member);
        EXPECT_EQ(row->id, c.id);
        EXPECT_EQ(row->deleted, c.deleted);
        // The name falls back to the id in the end, so the case without an id has nothing to show
        // and its name is not compared.
        if (!c.id.isEmpty()) {
            EXPECT_EQ(userDisplayName(row, TextLanguage::English), c.shown);
        }
        // The personal fields must be emptied in the row itself, not just hidden by the name text,
        // so that no other reader of the summary can show them.
        if (c.deleted) {
            EXPECT_TRUE(row->displayName.isEmpty());
            EXPECT_FALSE(row->remark.has_value());
            EXPECT_FALSE(row->nickname.has_value());
            EXPECT_TRUE(row->avatarUrl.isEmpty());
        } else if (c.member.user) {
            EXPECT_EQ(row->avatarUrl, QStringLiteral("https://files.example/a.png"));
        }
    }
}

// ------------------------------------------------------------ the page

class MeetingInviteScreenTest : public TwoClientChatTest {
protected:
    // The base class goes first, since the clients, the server world and the clock used below come
    // from it. The window is shown last, with the router, the toast recorder and the repository
    // already in place.
    void SetUp() override
    {
        TwoClientChatTest::SetUp();
        // The deleter does nothing because the clock belongs to the fixture; a normal shared
        // pointer would try to delete an object it does not own.
        setAppClock(std::shared_ptr<Clock>(&clock, [](Clock*) {}));
        useLanguage("en");
        applyAppTheme(Brightness::Light);
        const QStringList more = world.addUsers({"Carol", "Dan"});
        carolId = more.value(0);
        danId = more.value(1);
        // These two cover names the plain users do not: a blank display name, which must be shown
        // as the trimmed nickname "nicky", and a deleted account. The ids come back in the order
        // the users were given.
        const QJsonArray seeded =
            world
                .seed(QJsonObject{{"users", QJsonArray{QJsonObject{{"displayName", "  "}, {"nickname", "  nicky  "}},
                                                       QJsonObject{{"displayName", "Erin"}, {"deleted", true}}}}})
                .value("users")
                .toArray();
        nickId = seeded.at(0).toString();
        deletedId = seeded.at(1).toString();
        window = std::make_unique<QWidget>();
        window->resize(1280, 720);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        router = new AppRouter(window.get());
        // No address is redirected, so the router stays where a test puts it.
        router->setRedirect([](const QUrl&) { return std::optional<QString>(); });
        layout->addWidget(router);
        router->go(QStringLiteral("/chats"));
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(&toasts);
        // The page opened through openMeetingInvite is handed no repository, unlike the one the
        // live test constructs itself, so Alice's is registered here for the locator.
        ServiceLocator::instance().registerSingleton<GroupRepository>(
            std::make_shared<GroupRepository>(alice->api, alice->http, alice->store));
        window->show();
    }
    // Takes things down from the user of an object to the object: pages first, then the
    // controllers they invite through, then the third client and the window, and the base class
    // with its clients near the end.
    void TearDown() override
    {
        while (router->canPop())
            router->pop();
        // Widgets released with deleteLater would otherwise wait for an event loop. They are
        // deleted here, while the controllers and repositories they refer to still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
        for (const auto& controller : controllers)
            runTask(controller->close(), kLong);
        controllers.clear();
        settle();
        carol.reset();
        ServiceLocator::instance().unregister<GroupRepository>();
        ToastController::instance().resetForTesting();
        // The recorder is a member of this fixture, so the process-wide toast controller must let
        // go of it before the fixture is destroyed.
        ToastController::instance().setPresenter(nullptr);
        window.reset();
        inCallNotifier().setValue(false);
        useLanguage("en");
        applyAppTheme(Brightness::Light);
        TwoClientChatTest::TearDown();
        // Cleared after the base class has finished, so its teardown still sees the manual clock,
        // but before the fixture that owns the clock goes away.
        setAppClock(nullptr);
    }

    // The order of the members matters: the page lists them as the server returns them, and the
    // tests compare whole lists of names.
    QString addGroup(const QJsonArray& members)
    {
        return world
            .addConversation({{"type", "GROUP"}, {"name", "Book club"}, {"members", members}, {"owner", aliceId}})
            .id;
    }
    // Six members in a fixed order. Without Alice five rows remain, and without Alice and Bob
    // four: Carol, Dan, nicky and the deleted account.
    QString addGroup() { return addGroup(QJsonArray{aliceId, bobId, carolId, danId, nickId, deletedId}); }
    // Puts a meeting straight into the server's state, without a client starting it, and returns
    // the new meeting's id. The card id is built from the group's id, so two groups do not share
    // one.
    QString addMeeting(const QString& groupId)
    {
        const QJsonObject meeting{{"conversationId", groupId}, {"joinMode", "FREE"}, {"messageId", "card-" + groupId}};
        return admin.call("POST", "/__admin/calls-meetings/seed", QJsonObject{{"meetings", QJsonArray{meeting}}})
            .toObject()
            .value("meetings")
            .toArray()
            .first()
            .toString();
    }
    GroupConversation groupFor(const QString& userId, const QString& groupId) const
    {
        return meetingGroup(aliceId, userId, groupId);
    }
    // A joined controller without media: the invite goes over REST alone.
    std::shared_ptr<VoiceMeeting> joined(ChatClient& client, const QString& groupId, const QString& meetingId)
    {
        // The join is a real request, so the server counts this client as a participant. The
        // temporary repository lives until the end of the statement, and runTask finishes the join
        // within it.
        MeetingJoinResponse answer = runTask(MeetingRepository(client.api).join(meetingId), kLong);
        // Without connection details and with null in place of media, the controller has no room
        // to connect to.
        answer.connection.reset();
        auto controller = std::make_shared<VoiceMeeting>(
            groupFor(client.userId, groupId), nullptr, VoiceMeeting::MeetingChanged(), VoiceMeeting::MeetingClosed(),
            std::make_shared<MeetingRepository>(client.api), std::move(answer), nullptr, &clock);
        // The fixture keeps a reference so that TearDown can close the controller. This lets a
        // test ignore the return value, as the tests do when Bob joins just to be in the room.
        controllers.push_back(controller);
        return controller;
    }
    // Waits until the top page is an invite page and returns it. On a timeout it records a failure
    // and returns null, so callers assert on the result before using it.
    MeetingInviteScreen* topPage()
    {
        MeetingInviteScreen* page = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (page = qobject_cast<MeetingInviteScreen*>(router->topPage())) != nullptr; },
                              kLong));
        return page;
    }
    // A finished load ends in rows or in the empty text, and both count here. A failed load does
    // not, so it shows up as a timeout.
    bool listed(MeetingInviteScreen* page)
    {
        return waitUntil([&] { return page->area() == Area::list || page->area() == Area::empty; }, kLong);
    }
    // Scrolls the target into view with no extra margin, lets the scroll take effect, then clicks
    // its centre. The zero margin matters in a paged list, where scrolling further than needed
    // could uncover the spinner row and start a load.
    static void click(MeetingInviteScreen* page, QWidget* target)
    {
        page->scrollArea()->ensureWidgetVisible(target, 0, 0);
        QCoreApplication::processEvents();
        QTest::mouseClick(target, Qt::LeftButton);
    }
    QString membersPath(const QString& groupId) const { return "/api/groups/" + groupId + "/members"; }
    // Returns the queries in the order the server logged them, which is the order of the answers
    // and not of sending: a delayed request stands behind a later one that was answered sooner.
    QList<QJsonObject> memberQueries(const QString& groupId)
    {
        QList<QJsonObject> queries;
        for (const QJsonValue& entry : admin.requestsTo(scope, membersPath(groupId)))
            queries << entry.toObject().value("query").toObject();
        return queries;
    }
    // Sends one key at a time and moves the clock 100 ms after each, the last one included. After
    // typing "Ca" the search is therefore already 100 ms into its 300 ms wait, and 200 ms more
    // start it.
    void type(MeetingInviteScreen* page, const QString& text)
    {
        for (const QChar c : text) {
            QTest::keyClicks(page->searchField()->lineEdit(), QString(c));
            clock.advance(100ms);
        }
    }
    // Saves four pictures for a name, for example "meeting_invite_list_dark_zh.png", by switching
    // the open window between themes and languages. It ends in English and the light theme, which
    // the text checks after it rely on.
    void shoot(const QString& name)
    {
        const QString folder = screenshotFolder();
        for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
            for (const char* language : {"en", "zh"}) {
                applyAppTheme(brightness);
                useLanguage(language);
                QCoreApplication::processEvents();
                const QString file =
                    QStringLiteral("%1_%2_%3.png").arg(name, themeName(brightness), QString::fromLatin1(language));
                EXPECT_TRUE(window->grab().save(QDir(folder).filePath(file)));
            }
        }
        useLanguage("en");
        applyAppTheme(Brightness::Light);
        QCoreApplication::processEvents();
    }

    QString carolId;
    QString danId;
    QString nickId;
    QString deletedId;
    // Owns the router through the widget tree, which is why the router below is a plain pointer
    // and is not deleted separately.
    std::unique_ptr<QWidget> window;
    AppRouter* router = nullptr;
    RecordingToasts toasts;
    std::vector<std::shared_ptr<VoiceMeeting>> controllers;
    // Stays null except where a test needs a third signed-in client.
    std::unique_ptr<ChatClient> carol;
};

TEST_F(MeetingInviteScreenTest, TheMembersOutsideTheRoomInBothLanguagesAndThemes)
{
    const QString groupId = addGroup();
    const QString meetingId = addMeeting(groupId);
    auto owner = joined(*alice, groupId, meetingId);
    joined(*bob, groupId, meetingId);
    // The answer is held back for 600 ms so that the loading state can be seen; a quick answer
    // could replace it before the checks run.
    hold("GET", membersPath(groupId), 600);
    // The excluded ids are fixed by the caller at this moment. The page is not expected to follow
    // later joins, which the second half of the test relies on.
    auto opened = openMeetingInvite(router, owner, {aliceId, bobId});
    MeetingInviteScreen* page = topPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->size(), QSize(1280, 720));
    EXPECT_EQ(page->inviteButton()->height(), 52);
    EXPECT_EQ(page->searchField()->height(), 40);
    EXPECT_EQ(page->area(), Area::loading);
    EXPECT_TRUE(page->loading());
    EXPECT_TRUE(page->loadingSpinner()->isVisible());
    shoot("meeting_invite_loading");
    ASSERT_TRUE(listed(page));

    const QList<QJsonObject> queries = memberQueries(groupId);
    ASSERT_EQ(queries.size(), 1);
    // Comparing the whole object, and not just the limit, also fails on a parameter that should
    // not be there, such as an empty q.
    EXPECT_EQ(queries.first(), (QJsonObject{{"limit", "50"}})) << "no q, no cursor";
    EXPECT_EQ(namesOf(*page), (QStringList{"Carol", "Dan", "nicky", "Deleted account"}))
        << "the room's participants at opening are left out";
    const MeetingInviteRow* erin = page->rowFor(deletedId);
    ASSERT_NE(erin, nullptr);
    EXPECT_TRUE(erin->user()->deleted);
    EXPECT_EQ(page->moreRow(), nullptr);
    EXPECT_FALSE(page->inviteHasAction());
    EXPECT_FALSE(page->inviteButton()->isEnabled());
    EXPECT_FALSE(page->clearButton()->isVisible());

    struct Texts {
        const char* language;
        QString title, hint, section, note, button;
    };
    for (const Texts& t : {Texts{"en", "Invite members to the meeting", "Search group members",
                                 "Group members · Not in the meeting", "Group member", "Invite (0)"},
                           Texts{"zh", "邀请成员入会", "搜索群成员", "群成员 · 未在会议中", "群成员", "邀请 (0)"}}) {
        SCOPED_TRACE(t.language);
        // The open page is switched in place, so this also proves that the labels, the hint and
        // the existing rows are rewritten and not just set once at construction.
        useLanguage(t.language);
        QCoreApplication::processEvents();
        EXPECT_EQ(page->titleLabel()->text(), t.title);
        EXPECT_EQ(page->searchField()->lineEdit()->placeholderText(), t.hint);
        EXPECT_EQ(page->sectionLabel()->text(), t.section);
        ASSERT_FALSE(page->rows().isEmpty());
        EXPECT_EQ(page->rows().first()->noteText(), t.note);
        EXPECT_EQ(page->inviteButton()->text(), t.button);
    }
    // Still in Chinese from the last pass of the loop: the name of a deleted account is translated
    // as well.
    EXPECT_EQ(page->rowFor(deletedId)->shownName(), QStringLiteral("已注销用户"));
    useLanguage("en");
    QCoreApplication::processEvents();
    click(page, page->rowFor(carolId));
    EXPECT_TRUE(page->rowFor(carolId)->isSelected());
    EXPECT_EQ(page->inviteButton()->text(), "Invite (1)");
    EXPECT_TRUE(page->inviteButton()->isEnabled());
    shoot("meeting_invite_list");

    // Bob, in the room at opening, stays out when searched; Carol, who joins
    // after the page opened, is still listed.
    carol = std::make_unique<ChatClient>(admin, scope, carolId, &clock);
    runTask(MeetingRepository(carol->api).join(meetingId), kLong);
    type(page, "Bob");
    clock.advance(300ms);
    // The log holds one entry for the opening and one for "Bob", though three keys were typed: the
    // 100 ms between them is shorter than the wait, so each key starts the wait again.
    ASSERT_TRUE(waitUntil([&] { return memberQueries(groupId).size() == 2; }, kLong));
    ASSERT_TRUE(listed(page));
    EXPECT_EQ(memberQueries(groupId).last().value("q").toString(), "Bob");
    EXPECT_EQ(page->area(), Area::empty);
    EXPECT_EQ(page->emptyLabel()->text(), "No results found");
    EXPECT_TRUE(page->clearButton()->isVisible());
    shoot("meeting_invite_empty");
    // No time passes on the manual clock between these keys, so the emptied field starts no
    // request of its own. The next entry in the log, the third, is therefore the search for Carol.
    QTest::keyClick(page->searchField()->lineEdit(), Qt::Key_Backspace);
    QTest::keyClick(page->searchField()->lineEdit(), Qt::Key_Backspace);
    QTest::keyClick(page->searchField()->lineEdit(), Qt::Key_Backspace);
    type(page, "Carol");
    clock.advance(300ms);
    ASSERT_TRUE(waitUntil([&] { return memberQueries(groupId).size() == 3; }, kLong));
    ASSERT_TRUE(waitUntil([&] { return page->rows().size() == 1; }, kLong));
    EXPECT_EQ(namesOf(*page), QStringList{"Carol"}) << "joined after the page opened";
    QTest::mouseClick(page->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(page->query().isEmpty());
    EXPECT_TRUE(page->searchField()->text().isEmpty());
    // Clearing empties the field and the query at once but goes through the same wait as typing,
    // so the full list comes back after another 300 ms.
    EXPECT_TRUE(page->searchPending());
    clock.advance(300ms);
    ASSERT_TRUE(waitUntil([&] { return memberQueries(groupId).size() == 4; }, kLong));
    ASSERT_TRUE(waitUntil([&] { return page->rows().size() == 4; }, kLong));
    // The selection is kept by user id, apart from the row widgets. Carol's row went away and was
    // built anew, and it must show its mark again.
    EXPECT_EQ(page->selected(), QStringList{carolId}) << "the selection outlives the searches";
    EXPECT_TRUE(page->rowFor(carolId)->isSelected());
    // The page has to leave the router before the task is run, because the task ends with the
    // page.
    router->pop();
    EXPECT_EQ(runTask(std::move(opened), kLong), std::nullopt) << "closed without inviting";
}

TEST_F(MeetingInviteScreenTest, ASearchWaitsForTheLastKeystrokeAndAnOlderAnswerIsDropped)
{
    const QString groupId = addGroup();
    const QString meetingId = addMeeting(groupId);
    auto owner = joined(*alice, groupId, meetingId);
    auto opened = openMeetingInvite(router, owner, {aliceId});
    MeetingInviteScreen* page = topPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(listed(page));
    // The generation counts loads that have been started, and the opening load is the first. It
    // goes up before an answer arrives, which makes the exact moment of a search visible without
    // waiting for the server.
    ASSERT_EQ(page->generation(), 1);

    // Two letters 100 ms apart: nothing until 300 ms after the second.
    type(page, "Ca");
    EXPECT_EQ(page->query(), "Ca");
    // Typing left 100 ms on the clock after the last key, so this step reaches 250 ms and the next
    // one exactly 300 ms.
    clock.advance(150ms);
    EXPECT_EQ(page->generation(), 1) << "250 ms after the last keystroke";
    clock.advance(50ms);
    EXPECT_EQ(page->generation(), 2);
    settle();
    QList<QJsonObject> queries = memberQueries(groupId);
    ASSERT_EQ(queries.size(), 2) << "one request for both letters";
    EXPECT_EQ(queries.last(), (QJsonObject{{"q", "Ca"}, {"limit", "50"}}));
    EXPECT_EQ(namesOf(*page), QStringList{"Carol"});

    // Blanks only: no q at all.
    page->searchField()->setText("   ");
    clock.advance(300ms);
    settle();
    queries = memberQueries(groupId);
    ASSERT_EQ(queries.size(), 3);
    EXPECT_EQ(queries.last(), (QJsonObject{{"limit", "50"}}));
    // The blanks are trimmed away and the query is left out, so the whole group is listed: six
    // members without Alice.
    EXPECT_EQ(page->rows().size(), 5);

    // A search answered after a newer one is dropped, whatever it holds.
    admin.addRule(scope, QJsonObject{{"method", "GET"},
                                     {"path", membersPath(groupId)},
                                     {"query", QJsonObject{{"q", "Carol"}}},
                                     {"delayMs", 1200}});
    page->searchField()->setText("Carol");
    clock.advance(300ms);
    page->searchField()->setText(" Dan ");
    clock.advance(300ms);
    ASSERT_TRUE(waitUntil([&] { return namesOf(*page) == QStringList{"Dan"}; }, kLong));
    // Waits for the late answer too. Without this the check on the rows could pass simply because
    // Carol's answer had not arrived yet.
    settle();
    queries = memberQueries(groupId);
    ASSERT_EQ(queries.size(), 5);
    EXPECT_EQ(queries.at(3).value("q").toString(), "Dan") << "trimmed, and answered first";
    EXPECT_EQ(queries.at(4).value("q").toString(), "Carol") << "answered last";
    EXPECT_EQ(namesOf(*page), QStringList{"Dan"});
    EXPECT_FALSE(page->loading());
    router->pop();
    EXPECT_EQ(runTask(std::move(opened), kLong), std::nullopt);
}

// Adds a group too large for one page of 50. With Alice first there are 56 members: page one holds
// Alice and members 01 to 49, page two members 50 to 55.
class MeetingInvitePagingTest : public MeetingInviteScreenTest {
protected:
    // Alice and 55 members after her, in the server's order.
    QString addBigGroup()
    {
        QStringList names;
        // The number is padded to two digits, so the first name is "Member 01" and the last
        // "Member 55".
        for (int i = 1; i <= 55; ++i)
            names << QStringLiteral("Member %1").arg(i, 2, 10, QLatin1Char('0'));
        QJsonArray members{aliceId};
        for (const QString& id : world.addUsers(names)) {
            members.append(id);
            memberIds << id;
        }
        return addGroup(members);
    }
    // Counts from 0 while the names count from 1: index 0 is "Member 01" and index 49 is "Member
    // 50", the first member of the second page.
    QStringList memberIds;
};

TEST_F(MeetingInvitePagingTest, FiftyPicksAtMostAndTheSpinnerRowLoadsTheNextPage)
{
    const QString groupId = addBigGroup();
    const QString meetingId = addMeeting(groupId);
    auto owner = joined(*alice, groupId, meetingId);
    auto opened = openMeetingInvite(router, owner, {aliceId});
    MeetingInviteScreen* page = topPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(listed(page));
    ASSERT_EQ(page->rows().size(), 49) << "the first 50 without Alice";
    ASSERT_NE(page->moreRow(), nullptr);
    EXPECT_EQ(page->nextCursor(), std::optional<QString>("50"));
    // Gives layout and painting a chance to start a load before the next line claims that none was
    // started.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(page->generation(), 1) << "the spinner row below the fold loads nothing";

    for (MeetingInviteRow* row : page->rows())
        click(page, row);
    EXPECT_EQ(page->selected().size(), 49);
    EXPECT_EQ(page->selected(), memberIds.mid(0, 49)) << "in the order of selection";

    // Scrolled to the bottom, the spinner row is drawn and the next page loads.
    QScrollBar* bar = page->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    // The 49 rows of the first page and the 6 of the second. Reaching 55 shows that the new rows
    // were added and did not replace the old ones.
    ASSERT_TRUE(waitUntil([&] { return page->rows().size() == 55; }, kLong));
    EXPECT_EQ(page->moreRow(), nullptr);
    EXPECT_EQ(page->generation(), 2);
    const QList<QJsonObject> queries = memberQueries(groupId);
    ASSERT_EQ(queries.size(), 2);
    EXPECT_EQ(queries.last(), (QJsonObject{{"cursor", "50"}, {"limit", "50"}}));
    EXPECT_EQ(page->selected().size(), 49) << "kept across the page load";
    EXPECT_TRUE(page->rows().first()->isSelected());

    // The 50th pick fills the selection: the other rows do nothing.
    MeetingInviteRow* fiftieth = page->rowFor(memberIds.at(49));
    MeetingInviteRow* other = page->rowFor(memberIds.at(50));
    ASSERT_NE(fiftieth, nullptr);
    ASSERT_NE(other, nullptr);
    click(page, fiftieth);
    ASSERT_EQ(page->selected().size(), 50);
    EXPECT_FALSE(other->tappable());
    // At the limit a picked row must stay tappable, or the user could not take a pick back.
    EXPECT_TRUE(fiftieth->tappable());
    click(page, other);
    EXPECT_EQ(page->selected().size(), 50);
    EXPECT_FALSE(other->isSelected());
    EXPECT_FALSE(page->selected().contains(memberIds.at(50)));
    EXPECT_EQ(page->inviteButton()->text(), "Invite (50)");
    bar->setValue(bar->maximum());
    shoot("meeting_invite_50_selected");

    // Taking one away makes the others selectable again.
    click(page, page->rowFor(memberIds.at(0)));
    EXPECT_EQ(page->selected().size(), 49);
    EXPECT_TRUE(other->tappable());
    click(page, other);
    EXPECT_TRUE(other->isSelected());
    EXPECT_EQ(page->selected().size(), 50);
    // A new pick goes to the end of the selection and does not take the place of the one removed,
    // and the order decides how the ids are sent.
    EXPECT_EQ(page->selected().last(), memberIds.at(50));
    router->pop();
    EXPECT_EQ(runTask(std::move(opened), kLong), std::nullopt);
}

TEST_F(MeetingInvitePagingTest, APageWithoutRowsButWithACursorLoadsTheNextOne)
{
    const QString groupId = addBigGroup();
    const QString meetingId = addMeeting(groupId);
    auto owner = joined(*alice, groupId, meetingId);
    // Everyone of the first page was in the room.
    QSet<QString> excluded{aliceId};
    for (const QString& id : memberIds.mid(0, 49))
        excluded.insert(id);
    auto opened = openMeetingInvite(router, owner, excluded);
    MeetingInviteScreen* page = topPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return page->rows().size() == 6; }, kLong));
    EXPECT_EQ(page->area(), Area::list);
    EXPECT_EQ(page->moreRow(), nullptr);
    const QList<QJsonObject> queries = memberQueries(groupId);
    ASSERT_EQ(queries.size(), 2);
    EXPECT_EQ(queries.last().value("cursor").toString(), "50");
    // The first row is the first member of the second page, so none of the excluded ones slipped
    // in.
    EXPECT_EQ(page->rows().first()->userId(), memberIds.at(49));
    router->pop();
    EXPECT_EQ(runTask(std::move(opened), kLong), std::nullopt);
}

TEST_F(MeetingInviteScreenTest, APickKeptAcrossASearchIsInvitedWithTheOtherAndTheCountComesBack)
{
    const QString groupId = addGroup();
    const QString meetingId = addMeeting(groupId);
    auto owner = joined(*alice, groupId, meetingId);
    joined(*bob, groupId, meetingId);
    auto opened = openMeetingInvite(router, owner, {aliceId, bobId});
    MeetingInviteScreen* page = topPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(listed(page));
    click(page, page->rowFor(carolId));
    type(page, "Dan");
    clock.advance(300ms);
    ASSERT_TRUE(waitUntil([&] { return namesOf(*page) == QStringList{"Dan"}; }, kLong));
    click(page, page->rowFor(danId));
    EXPECT_EQ(page->inviteButton()->text(), "Invite (2)");

    const QString invitePath = "/api/meetings/" + meetingId + "/invite";
    // The 800 ms keep the invite running long enough to check the busy button, press it again and
    // take the pictures.
    hold("POST", invitePath, 800);
    QTest::mouseClick(page->inviteButton(), Qt::LeftButton);
    EXPECT_TRUE(page->inviting());
    EXPECT_EQ(page->inviteButton()->text(), "Inviting...");
    EXPECT_TRUE(page->inviteSpinner()->isVisible());
    EXPECT_FALSE(page->inviteHasAction());
    // A second press while the first invite is running must do nothing; the request log further
    // down has to hold a single invite.
    QTest::mouseClick(page->inviteButton(), Qt::LeftButton);
    shoot("meeting_invite_inviting");
    EXPECT_EQ(runTask(std::move(opened), kLong), std::optional<int>(2));
    const QJsonArray sent = admin.requestsTo(scope, invitePath);
    ASSERT_EQ(sent.size(), 1) << "one invite";
    // Dan was picked while Carol's row was filtered out, yet both ids are sent, Carol first.
    EXPECT_EQ(sent.first().toObject().value("body").toObject(), (QJsonObject{{"userIds", QJsonArray{carolId, danId}}}))
        << "in the order of selection";

    // The server invites nobody who is invited already: the page closes with 0.
    auto again = openMeetingInvite(router, owner, {aliceId, bobId});
    MeetingInviteScreen* second = topPage();
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(waitUntil([&] { return second != page && second->rowFor(carolId) != nullptr; }, kLong));
    click(second, second->rowFor(carolId));
    QTest::mouseClick(second->inviteButton(), Qt::LeftButton);
    // Zero is a real result and is not the same as nullopt, which stands for a page closed without
    // an invite.
    EXPECT_EQ(runTask(std::move(again), kLong), std::optional<int>(0));
    EXPECT_TRUE(toasts.shown.isEmpty());
}

TEST_F(MeetingInviteScreenTest, AFailedLoadOffersRetryAndAFailedInviteKeepsThePage)
{
    const QString groupId = addGroup();
    const QString meetingId = addMeeting(groupId);
    auto owner = joined(*alice, groupId, meetingId);
    // Answers the first load with status 500 and a message of its own, which the page shows as it
    // is. The failure applies to one request, so Retry reaches the normal answer.
    hold("GET", membersPath(groupId), 0, 500, QJsonObject{{"code", "INTERNAL"}, {"message", "members are resting"}});
    auto opened = openMeetingInvite(router, owner, {aliceId});
    MeetingInviteScreen* page = topPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return page->area() == Area::error; }, kLong));
    EXPECT_TRUE(page->failed());
    ASSERT_TRUE(page->error().has_value());
    EXPECT_EQ(page->errorLabel()->text(), "members are resting");
    EXPECT_EQ(page->retryButton()->text(), "Retry");
    shoot("meeting_invite_error");
    useLanguage("zh");
    QCoreApplication::processEvents();
    EXPECT_EQ(page->retryButton()->text(), QStringLiteral("重试"));
    useLanguage("en");
    QTest::mouseClick(page->retryButton(), Qt::LeftButton);
    // Five rows and not four, because Alice alone is excluded here and Bob is listed.
    ASSERT_TRUE(waitUntil([&] { return page->rows().size() == 5; }, kLong));
    EXPECT_FALSE(page->failed());

    click(page, page->rowFor(carolId));
    click(page, page->rowFor(danId));
    const QString invitePath = "/api/meetings/" + meetingId + "/invite";
    hold("POST", invitePath, 0, 400, QJsonObject{{"code", "VALIDATION_ERROR"}, {"message", "not allowed to invite"}});
    QTest::mouseClick(page->inviteButton(), Qt::LeftButton);
    // The toast marks the end of the failed invite. The page must then be as it was before the
    // press, with the same picks, the same rows and a working button, so that the user can try
    // again without selecting anew.
    ASSERT_TRUE(waitUntil([&] { return !toasts.shown.isEmpty(); }, kLong));
    EXPECT_EQ(toasts.shown, QStringList{"not allowed to invite"});
    EXPECT_EQ(router->topPage(), page) << "the page stays";
    EXPECT_FALSE(page->inviting());
    EXPECT_EQ(page->selected(), (QStringList{carolId, danId}));
    EXPECT_EQ(page->rows().size(), 5);
    EXPECT_TRUE(page->inviteHasAction());
    // The controller keeps the failure as well as the page reporting it. The end of the test
    // checks that a successful invite clears it.
    ASSERT_TRUE(owner->lastError().has_value());
    EXPECT_EQ(owner->lastError()->code(), std::optional<QString>("VALIDATION_ERROR"));

    // A second failure, without a message of its own, toasts its status's text.
    hold("POST", invitePath, 0, 500, QJsonObject{});
    QTest::mouseClick(page->inviteButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return toasts.shown.size() == 2; }, kLong));
    EXPECT_EQ(toasts.shown.last(), "The server could not process the request. Please try again later.");
    EXPECT_EQ(page->selected(), (QStringList{carolId, danId}));

    // Pressed again, it invites.
    QTest::mouseClick(page->inviteButton(), Qt::LeftButton);
    EXPECT_EQ(runTask(std::move(opened), kLong), std::optional<int>(2));
    EXPECT_FALSE(owner->lastError().has_value());
}

TEST_F(MeetingInviteScreenTest, APageClosedWhileThingsRunTakesNoAnswer)
{
    const QString groupId = addGroup();
    const QString meetingId = addMeeting(groupId);
    auto owner = joined(*alice, groupId, meetingId);

    // A pending search dies with the page.
    auto first = openMeetingInvite(router, owner, {aliceId});
    // A guarded pointer, because closing may delete the page while the test still holds it; it
    // then turns null instead of dangling.
    QPointer<MeetingInviteScreen> page = topPage();
    ASSERT_TRUE(page);
    ASSERT_TRUE(listed(page));
    type(page, "Da");
    ASSERT_TRUE(page->searchPending());
    QTest::keyClick(router, Qt::Key_Escape);
    EXPECT_EQ(runTask(std::move(first), kLong), std::nullopt);
    // The page may already be deleted here or still be waiting for its deletion. Both are
    // accepted, but a page that still exists must be closed and have dropped its pending search.
    if (page) {
        EXPECT_TRUE(page->isClosed());
        EXPECT_FALSE(page->searchPending());
    }
    // Far beyond the 300 ms wait, so a search that had survived the close would show up as a
    // second entry in the log.
    clock.advance(1s);
    settle();
    EXPECT_EQ(memberQueries(groupId).size(), 1);

    // A load answered after the close.
    hold("GET", membersPath(groupId), 800);
    auto second = openMeetingInvite(router, owner, {aliceId});
    page = topPage();
    ASSERT_TRUE(page);
    QTest::mouseClick(page->backButton(), Qt::LeftButton);
    EXPECT_EQ(runTask(std::move(second), kLong), std::nullopt);
    settle();
    EXPECT_EQ(memberQueries(groupId).size(), 2);

    // An invite answered after the close: no result, no toast, though it
    // went through.
    auto third = openMeetingInvite(router, owner, {aliceId});
    page = topPage();
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return page->rowFor(carolId) != nullptr; }, kLong));
    click(page, page->rowFor(carolId));
    const QString invitePath = "/api/meetings/" + meetingId + "/invite";
    // The delay lets the close overtake the answer. The server has taken the invite, but the task
    // ended with the close, so there is no count to hand back.
    hold("POST", invitePath, 800);
    QTest::mouseClick(page->inviteButton(), Qt::LeftButton);
    ASSERT_TRUE(page->inviting());
    QTest::mouseClick(page->backButton(), Qt::LeftButton);
    EXPECT_EQ(runTask(std::move(third), kLong), std::nullopt) << "closed while inviting";
    settle();
    EXPECT_EQ(admin.requestsTo(scope, invitePath).size(), 1);
    EXPECT_TRUE(toasts.shown.isEmpty());

    // A page under a newer one is not closed: its search still runs.
    auto fourth = openMeetingInvite(router, owner, {aliceId});
    page = topPage();
    ASSERT_TRUE(page);
    ASSERT_TRUE(listed(page));
    type(page, "Dan");
    auto* cover = new QWidget();
    auto covered = router->pushPage(cover);
    // The search wait runs out while the other page is on top. Being covered is not being closed,
    // so the request must go out and its rows must be there when the cover is removed.
    clock.advance(300ms);
    settle();
    EXPECT_FALSE(page->isClosed());
    EXPECT_EQ(memberQueries(groupId).last().value("q").toString(), "Dan");
    router->pop();
    runTask(std::move(covered), kLong);
    EXPECT_EQ(namesOf(*page), QStringList{"Dan"});
    router->pop();
    EXPECT_EQ(runTask(std::move(fourth), kLong), std::nullopt);
}

// ------------------------------------------------------------ live

// Alice in a meeting that runs in the test SFU's room (inside the test
// network namespace), Bob at his conversation list.
class MeetingInviteLiveTest : public MeetingInviteScreenTest {
protected:
    // The namespace is checked before anything is built, so a machine without it fails with the
    // reason in words. After that the locator is switched from Alice to Bob, whose conversation
    // list is the screen under test.
    void SetUp() override
    {
        const QString problem = testNetworkNamespaceProblem();
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
        MeetingInviteScreenTest::SetUp();
        registerMeetingCallSlot();
        setAppAnimationClock(animation);
        auto& locator = ServiceLocator::instance();
        ChatClient* own = bob.get();
        // The base class registered Alice's repository, which has to go before Bob's can take its
        // place. TearDown of the base class removes whichever one is registered.
        locator.unregister<GroupRepository>();
        locator.registerSingleton<GroupRepository>(groupsOf(*bob));
        locator.registerFactory<ChatListViewModel>([this] { return newList(*bob); });
        // View models made for the list are also kept in the details, so that TearDown can dispose
        // of the ones the screen asked for as well as those made by the test.
        locator.registerFactoryParam<GroupDetailViewModel, GroupConversation>([this, own](GroupConversation group) {
            auto detail = std::make_shared<GroupDetailViewModel>(std::move(group), groupsOf(*own), nullptr);
            details.push_back(detail);
            return detail;
        });
        locator.registerSingleton<ApiClient>(bob->api);
        locator.registerSingleton<SocketService>(bob->socket);
        locator.registerSingleton<DirectConversationCache>(bob->cache);
    }
    // The screen and the pages go before the view models, and the view models before the locator
    // entries. The factories capture this fixture, so they must not stay registered after it.
    void TearDown() override
    {
        screen.reset();
        while (router->canPop())
            router->pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const auto& detail : details)
            detail->dispose();
        details.clear();
        auto& locator = ServiceLocator::instance();
        locator.unregister<ChatListViewModel>();
        locator.unregister<GroupDetailViewModel>();
        locator.unregister<ApiClient>();
        locator.unregister<SocketService>();
        locator.unregister<DirectConversationCache>();
        MeetingInviteScreenTest::TearDown();
        setAppAnimationClock(nullptr);
    }
    std::shared_ptr<GroupRepository> groupsOf(ChatClient& client)
    {
        return std::make_shared<GroupRepository>(client.api, client.http, client.store);
    }
    // Builds the list on the client's own repositories, with the friend, block and group ones made
    // fresh, and on the manual clock. It is given to the locator as a factory, so each request
    // makes a new view model.
    std::shared_ptr<ChatListViewModel> newList(ChatClient& client)
    {
        ChatListServices services;
        services.conversationRepository = client.conversations;
        services.chatRepository = client.chat;
        services.friendsRepository = std::make_shared<FriendsRepository>(client.api, client.remarks);
        services.blockRepository = std::make_shared<BlockRepository>(client.api);
        services.appIconBadge = client.badge;
        services.wallpaperCache = wallpapers;
        services.remarkStore = client.remarks;
        services.groupRepository = groupsOf(client);
        services.clock = &clock;
        return std::make_shared<ChatListViewModel>(std::move(services));
    }
    // Makes a group view model that can carry a real meeting, since its media come from the test
    // factory. It is loaded before it is returned, so the caller can start a meeting at once.
    std::shared_ptr<GroupDetailViewModel> detailOf(ChatClient& client, const QString& groupId)
    {
        auto detail = meetingGroupDetail(client, groupId, clock, [this] { return meetingTestMedia(clock, audio); });
        details.push_back(detail);
        runTask(detail->ensureLoaded(), kLong);
        return detail;
    }

    std::shared_ptr<ManualAnimationClock> animation = std::make_shared<ManualAnimationClock>();
    std::shared_ptr<ChatWallpaperCache> wallpapers = std::make_shared<ChatWallpaperCache>();
    std::shared_ptr<CallAudio> audio = std::make_shared<CallAudio>();
    std::vector<std::shared_ptr<GroupDetailViewModel>> details;
    std::unique_ptr<ChatListScreen> screen;
};

TEST_F(MeetingInviteLiveTest, TheInvitedMemberHearsOfItAndTheirListShowsTheInvitation)
{
    const QString groupId = addGroup(QJsonArray{aliceId, bobId, carolId});
    // Bob's list, signed in and listening.
    screen = std::make_unique<ChatListScreen>(0);
    screen->resize(1280, 720);
    screen->show();
    // The list must have finished its first load and the socket must be connected before Alice
    // invites, or the invitation could be missed or come in through the initial load instead.
    ASSERT_TRUE(
        waitUntil([&] { return screen->viewModel()->hasLoadedOnce() && !screen->viewModel()->isLoading(); }, kLong));
    runTask(bob->chat->ensureSocketConnected(), kLong);

    // Alice starts the meeting and is heard in the room.
    auto detail = detailOf(*alice, groupId);
    const VoiceMeetingLaunch launch =
        runTask(detail->startMeeting(MeetingJoinMode::free, MeetingSpeakMode::free), kLong);
    ASSERT_EQ(launch.status, VoiceMeetingLaunchStatus::roomReady);
    const std::shared_ptr<VoiceMeeting> meeting = launch.meeting;
    ASSERT_NE(meeting, nullptr);
    // A launch that reports the room as ready does not yet mean that the media are connected, so
    // this is awaited separately.
    ASSERT_TRUE(waitUntil([&] { return meeting->mediaConnected(); }, kLong));

    // Constructed directly with Alice's repository, because the locator holds Bob's in this test.
    // The router then hands back the bare result, a QVariant holding 1, and not an optional count.
    auto* page = new MeetingInviteScreen(meeting, {aliceId}, groupsOf(*alice));
    auto pushed = router->pushPage(page);
    ASSERT_TRUE(waitUntil([&] { return page->rowFor(bobId) != nullptr; }, kLong));
    EXPECT_EQ(namesOf(*page), (QStringList{"Bob", "Carol"}));
    click(page, page->rowFor(bobId));
    QTest::mouseClick(page->inviteButton(), Qt::LeftButton);
    const QVariant answer = runTask(std::move(pushed), kLong);
    EXPECT_EQ(answer, QVariant(1));

    ASSERT_TRUE(waitUntil(
        [&] {
            const auto held = screen->viewModel()->invitationFor(groupId);
            // The meeting id is compared too, so that just any invitation for the group does not
            // count.
            return held && held->meetingId == meeting->meetingId();
        },
        kLong));
    EXPECT_EQ(screen->viewModel()->invitationFor(groupId)->inviterName, "Alice") << "from invitedBy";
    QCoreApplication::processEvents();
    MeetingInvitationBanner* banner = screen->invitationJoin()->banner();
    ASSERT_NE(banner, nullptr);
    // The view model holding the invitation is not yet the banner being on screen, so its
    // visibility is awaited before its text is read and the picture taken.
    ASSERT_TRUE(waitUntil([&] { return banner->isVisible(); }, kLong));
    EXPECT_EQ(banner->nameLabel()->text(), "Alice · Book club");
    EXPECT_TRUE(screen->grab().save(QDir(screenshotFolder()).filePath("meeting_invite_live_banner_light_en.png")));
    // This meeting came from the view model and is not among the controllers TearDown closes, so
    // the test closes it while the clients still exist.
    runTask(meeting->close(true), kLong);
}

}  // namespace
