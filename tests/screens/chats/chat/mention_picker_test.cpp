// The group composer's mention picker over a live group on the reference
// server: the member source's debounce, late answers, paging without the
// signed-in user or repeats, failures with Retry, and the painted panel
// (everyone row, dimmed rows at the mention limit, status rows, its height
// rule and screenshots in both themes and languages).
#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/app_state.h"
#include "lib/screens/chats/chat/mention_member_list.h"
#include "lib/screens/chats/chat/mention_picker_view.h"
#include "lib/transport/repositories/group_repository.h"
#include "tests/chat/chat_clients.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"

#include <QJsonArray>
#include <QListView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace quillo;
using namespace quillo::testing;
using namespace std::chrono_literals;

namespace {

// An upper limit for waiting on the server, not a pause: the waits end as soon as their condition
// holds.
constexpr auto kWait = std::chrono::seconds(15);

// Quiet times run on the fixture's `clock`, which moves when a test advances it, while answers
// come from the server in real time. A test calls addGroup before makeList, because the list is
// built with the group id. Rules added through `admin` change what the server answers for one
// scope.
class MentionPickerTest : public TwoClientChatTest {
protected:
    void SetUp() override
    {
        // Has to run first, since the repository below is built from Alice's api, http client and
        // store.
        TwoClientChatTest::SetUp();
        groups = std::make_shared<GroupRepository>(alice->api, alice->http, alice->store);
        // Language and theme belong to the whole application and some tests change them, so each
        // test starts again from English and light.
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
        applyAppTheme(Brightness::Light);
    }
    void TearDown() override
    {
        // A test may end before it has made a list. Disposing comes first, then settle() lets
        // answers still under way arrive while the object exists, and only then is it deleted. The
        // base class goes last, because the list works through its clients.
        if (list)
            list->dispose();
        settle();
        delete list;
        TwoClientChatTest::TearDown();
    }
    // A group of Alice (owner), Bob and the given members.
    QString addGroup(const QStringList& others)
    {
        // Alice and Bob are added to the given members, so a group made with 24 others has 26.
        QJsonArray members{aliceId, bobId};
        for (const QString& id : others)
            members.append(id);
        groupId = world
                      .addConversation(QJsonObject{{QStringLiteral("type"), QStringLiteral("GROUP")},
                                                   {QStringLiteral("name"), QStringLiteral("Team")},
                                                   {QStringLiteral("members"), members},
                                                   {QStringLiteral("owner"), aliceId}})
                      .id;
        return groupId;
    }
    MentionMemberList* makeList()
    {
        const QString me = aliceId;
        // The list has no parent, so the fixture owns it and TearDown deletes it. The id is
        // captured by value, and the list gets the test clock instead of real time.
        list = new MentionMemberList(
            groupId, groups, [me] { return me; }, &clock);
        return list;
    }
    QString membersPath() const { return QStringLiteral("/api/groups/") + groupId + QStringLiteral("/members"); }
    // The member requests as the server saw them: their `q` and `cursor`.
    QList<QPair<QString, QString>> memberQueries()
    {
        QList<QPair<QString, QString>> result;
        for (const QJsonValue& request : admin.requestsTo(scope, membersPath())) {
            const QJsonObject query = request.toObject().value(QStringLiteral("query")).toObject();
            // A parameter that the request did not carry reads as an empty string here.
            result.append(
                {query.value(QStringLiteral("q")).toString(), query.value(QStringLiteral("cursor")).toString()});
        }
        return result;
    }
    QStringList memberIds() const
    {
        QStringList ids;
        for (const UserSummary& member : list->members())
            ids.append(member->id);
        return ids;
    }
    void waitIdle()
    {
        // The list counts as loading during the quiet time too. After a non-empty query the clock
        // has to be advanced before this call, or it waits until the limit and fails. The
        // assertion leaves this helper, not the test that called it.
        ASSERT_TRUE(waitUntil([&] { return !list->loading() && !list->loadingMore(); }, kWait));
        settle();
    }
    QStringList addNamed(const QString& prefix, int count)
    {
        QStringList names;
        // Numbers are padded to two digits, as in "Abby 00" and "Abby 01", so that names sort in
        // the order in which they were made.
        for (int i = 0; i < count; ++i)
            names.append(QStringLiteral("%1 %2").arg(prefix).arg(i, 2, 10, QLatin1Char('0')));
        return world.addUsers(names);
    }

    std::shared_ptr<GroupRepository> groups;
    QString groupId;
    // Turns null when the list is deleted, and is null until makeList runs.
    QPointer<MentionMemberList> list;
};

// ---------------------------------------------------------------- source

TEST_F(MentionPickerTest, QuickTypingAsksOnceForTheLastQueryAfterThreeHundredMilliseconds)
{
    addGroup(addNamed(QStringLiteral("Abby"), 3));
    makeList();
    list->setQuery(QStringLiteral("a"));
    EXPECT_TRUE(list->active());
    EXPECT_TRUE(list->loading()) << "open and loading at once, before the request";
    // The second query arrives at 200 ms and starts the quiet time again. At 499 ms nothing may
    // have been sent, although the first query is long past 300 ms; the next millisecond completes
    // 300 for the second.
    clock.advance(200ms);
    list->setQuery(QStringLiteral(" ab "));
    EXPECT_EQ(list->query(), QStringLiteral("ab"));
    clock.advance(299ms);
    // Gives a request sent too early the chance to go out, so that the empty result below means
    // something.
    QCoreApplication::processEvents();
    EXPECT_TRUE(memberQueries().isEmpty()) << "still within the quiet time";
    clock.advance(1ms);
    waitIdle();
    ASSERT_EQ(memberQueries().size(), 1);
    EXPECT_EQ(memberQueries().at(0).first, QStringLiteral("ab"));
    EXPECT_EQ(list->members().size(), 3);
    EXPECT_EQ(list->total(), 3);

    // The same query again changes nothing; the bare "@" asks at once.
    QSignalSpy changes(list.data(), &MentionMemberList::changed);
    list->setQuery(QStringLiteral("ab"));
    EXPECT_EQ(changes.count(), 0);
    // An empty query is the bare "@" and has no quiet time, so the clock is not advanced before
    // waiting.
    list->setQuery(QString());
    EXPECT_FALSE(list->debouncing());
    waitIdle();
    ASSERT_EQ(memberQueries().size(), 2);
    EXPECT_EQ(memberQueries().at(1).first, QString()) << "no q for the empty query";
    EXPECT_EQ(list->members().size(), 4) << "Bob and the three, never Alice herself";
    EXPECT_FALSE(memberIds().contains(aliceId));
}

// Covers two ways an answer can become outdated: a newer query replaces its own, or the picker is
// closed. Neither may fill the list or switch loading back on.
TEST_F(MentionPickerTest, ALateAnswerOfAnEarlierQueryOrAfterTheCloseIsDropped)
{
    addGroup(addNamed(QStringLiteral("Abby"), 2) + addNamed(QStringLiteral("Cleo"), 2));
    makeList();
    // The answers to "abby" come late; the list has moved on meanwhile.
    admin.addRule(scope, QJsonObject{{"method", "GET"},
                                     {"path", membersPath()},
                                     {"query", QJsonObject{{"q", "abby"}}},
                                     {"delayMs", 600},
                                     {"times", -1}});
    list->setQuery(QStringLiteral("abby"));
    clock.advance(300ms);
    ASSERT_TRUE(list->loading()) << "the first page is asked for";
    list->setQuery(QStringLiteral("cleo"));
    clock.advance(300ms);
    settle();  // both answers are in, the held one last
    ASSERT_EQ(memberQueries().size(), 2);
    ASSERT_EQ(list->members().size(), 2);
    // Both prefixes match two members, so the count above would be the same with the wrong answer
    // in place. The name tells them apart.
    EXPECT_TRUE(list->members().at(0)->displayName.startsWith(QStringLiteral("Cleo")));
    EXPECT_FALSE(list->loading());

    // Closed while a page is in flight: empty, inactive, and it stays so.
    list->setQuery(QStringLiteral("abby"));
    clock.advance(300ms);
    ASSERT_TRUE(list->loading());
    // No value closes the list, whereas an empty string opens it on all members. The two must not
    // be mixed up.
    list->setQuery(std::nullopt);
    EXPECT_FALSE(list->active());
    EXPECT_FALSE(list->loading());
    settle();
    // The third request had already reached the server. Closing drops its answer; it does not undo
    // the request.
    EXPECT_EQ(memberQueries().size(), 3);
    EXPECT_TRUE(list->members().isEmpty());
    EXPECT_FALSE(list->active());
    EXPECT_FALSE(list->loading());
}

TEST_F(MentionPickerTest, PagesNeverListTheSignedInUserNorOneMemberTwice)
{
    const QStringList others = addNamed(QStringLiteral("Member"), 24);
    addGroup(others);
    makeList();
    list->setQuery(QString());
    waitIdle();
    // 26 members, 20 a page: the first page holds Alice, who is left out.
    EXPECT_EQ(list->members().size(), 19);
    // The total is the server's count and includes Alice, so it is one higher than the number of
    // members the list can show.
    EXPECT_EQ(list->total(), 26);
    ASSERT_TRUE(list->nextCursor().has_value());
    EXPECT_FALSE(memberIds().contains(aliceId));

    // A next page that repeats members of the first and names Alice again.
    const QJsonObject repeat{{"id", groupId + ":" + others.at(0)},
                             {"userId", others.at(0)},
                             {"role", "MEMBER"},
                             {"user", QJsonObject{{"id", others.at(0)}, {"displayName", "Member 00"}}}};
    const QJsonObject self{{"userId", aliceId}, {"user", QJsonObject{{"id", aliceId}, {"displayName", "Alice"}}}};
    // The last of the 24, who did not fit on the first page, so this is a new entry for the list.
    const QJsonObject fresh{{"userId", others.at(23)},
                            {"user", QJsonObject{{"id", others.at(23)}, {"displayName", "Member 23"}}}};
    // Matching on the cursor replaces the answer for the next page alone. The page holds a known
    // member, Alice, and one new member twice, with a total of 0 and no further cursor.
    admin.addRule(
        scope,
        QJsonObject{{"method", "GET"},
                    {"path", membersPath()},
                    {"query", QJsonObject{{"cursor", *list->nextCursor()}}},
                    {"respond", QJsonObject{{"status", 200},
                                            {"body", QJsonObject{{"items", QJsonArray{repeat, self, fresh, fresh}},
                                                                 {"total", 0},
                                                                 {"nextCursor", QJsonValue()}}}}}});
    runTask(list->loadMoreIfNeeded(), kWait);
    // Of the four records one is already listed, one is the signed-in user and one repeats the
    // record before it, so 19 grows to 20.
    EXPECT_EQ(list->members().size(), 20) << "only Member 23 is new";
    EXPECT_EQ(memberIds().count(others.at(0)), 1);
    EXPECT_EQ(memberIds().last(), others.at(23));
    EXPECT_EQ(list->total(), 26) << "a page without a total keeps the last one";
    EXPECT_FALSE(list->nextCursor().has_value());
    // Nothing left: no further request.
    const int asked = static_cast<int>(memberQueries().size());
    // Without a cursor the call finishes without asking, so it can be made freely, for example on
    // each scroll.
    runTask(list->loadMoreIfNeeded(), kWait);
    EXPECT_EQ(memberQueries().size(), asked);
}

TEST_F(MentionPickerTest, AFailedNextPageKeepsMembersAndCursorAndRetryAsksForTheSamePage)
{
    addGroup(addNamed(QStringLiteral("Member"), 24));
    makeList();
    list->setQuery(QString());
    waitIdle();
    const std::optional<QString> cursor = list->nextCursor();
    ASSERT_TRUE(cursor.has_value());
    // Added after the first page has arrived, so it hits the next one. It answers a single
    // request, which is why the Retry further down gets the real page.
    admin.addRule(
        scope, QJsonObject{{"method", "GET"},
                           {"path", membersPath()},
                           {"respond",
                            QJsonObject{{"status", 500}, {"body", QJsonObject{{"message", "members are resting"}}}}}});
    runTask(list->loadMoreIfNeeded(), kWait);
    ASSERT_TRUE(list->error().has_value());
    EXPECT_EQ(list->members().size(), 19);
    // The cursor must survive the failure. If it were cleared, Retry would have nothing to
    // continue from and the rest of the group could not be reached.
    EXPECT_EQ(list->nextCursor(), cursor);

    // The panel shows the members with the compact error row and its Retry.
    MentionPickerConfig config;
    // The view is created after the failure and must show the list's present state without waiting
    // for a signal.
    MentionPickerView view(list, config);
    view.resize(400, 280);
    view.show();
    const int footer = view.rowOf(QStringLiteral("footer-error"));
    ASSERT_EQ(footer, view.rowCount() - 1);
    EXPECT_EQ(view.row(footer).height, 56);
    // The server's own message becomes the title. The first-page test sends a code without a
    // message and gets the general text instead.
    EXPECT_EQ(view.row(footer).title, QStringLiteral("members are resting"));
    view.activateRow(footer);
    waitIdle();
    EXPECT_FALSE(list->error().has_value());
    // All 26 members less Alice: the 19 kept from the first page and six from the second.
    EXPECT_EQ(list->members().size(), 25);
    const auto queries = memberQueries();
    ASSERT_EQ(queries.size(), 3);
    EXPECT_EQ(queries.at(1).second, *cursor);
    EXPECT_EQ(queries.at(2).second, *cursor) << "Retry asks for the very same page";
}

TEST_F(MentionPickerTest, AFailedFirstPageShowsTheErrorRowAndItsRetryStartsAgain)
{
    addGroup({});
    makeList();
    // Must be in place before the query is set, because an empty query sends its request at once.
    admin.addRule(
        scope, QJsonObject{{"method", "GET"},
                           {"path", membersPath()},
                           {"respond", QJsonObject{{"status", 500}, {"body", QJsonObject{{"code", "ODD_FAILURE"}}}}}});
    MentionPickerConfig config;
    MentionPickerView view(list, config);
    view.resize(400, 280);
    view.show();
    list->setQuery(QString());
    // With no members yet, loading takes up the whole panel as a single spinner row. An error or
    // an empty result does the same later, so the row count stays at one.
    ASSERT_EQ(view.rowCount(), 1);
    EXPECT_TRUE(view.row(0).spinner) << "a spinner while the first page loads";
    waitIdle();
    ASSERT_TRUE(list->error().has_value());
    EXPECT_TRUE(list->members().isEmpty());
    ASSERT_EQ(view.rowOf(QStringLiteral("error")), 0);
    EXPECT_EQ(view.row(0).height, 72);
    EXPECT_EQ(view.row(0).title, QStringLiteral("Couldn't load group members."));
    EXPECT_FALSE(view.retryRect(0).isEmpty());
    // Retry is a child widget lying over the row, so the click goes to whatever sits at the middle
    // of its rectangle and not to the list.
    QWidget* retry = view.childAt(view.retryRect(0).center());
    ASSERT_NE(retry, nullptr);
    QTest::mouseClick(retry, Qt::LeftButton);
    waitIdle();
    EXPECT_FALSE(list->error().has_value());
    ASSERT_EQ(view.rowCount(), 1) << "Bob alone";
    EXPECT_EQ(view.row(0).key, QStringLiteral("mention-row-") + bobId);

    // A query without matches.
    list->setQuery(QStringLiteral("zzzz"));
    clock.advance(300ms);
    waitIdle();
    ASSERT_EQ(view.rowCount(), 1);
    EXPECT_EQ(view.row(0).title, QStringLiteral("No results found"));
    // The language changes without a new query, and the row must follow at once. A title stored
    // when the answer came in would stay English.
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("zh")));
    EXPECT_EQ(view.row(0).title, QStringLiteral("未找到结果"));
}

// members() holds the result of the current query, while loadedMembers() gathers what all queries
// have brought. A member seen again keeps the earlier place.
TEST_F(MentionPickerTest, LoadedMembersKeepTheirFirstPlaceAcrossQueries)
{
    const QStringList abby = addNamed(QStringLiteral("Abby"), 2);
    const QStringList cleo = addNamed(QStringLiteral("Cleo"), 2);
    addGroup(abby + cleo);
    makeList();
    list->setQuery(QStringLiteral("cleo"));
    clock.advance(300ms);
    waitIdle();
    list->setQuery(QString());
    waitIdle();
    QStringList loaded;
    for (const UserSummary& member : list->loadedMembers())
        loaded.append(member->id);
    // The Cleos were loaded first and stay at 0 and 1. The empty query then adds Bob and the two
    // Abbys behind them, which makes five.
    EXPECT_EQ(loaded.mid(0, 2), cleo);
    EXPECT_EQ(loaded.size(), 5) << "Bob, the Abbys and the Cleos once each";
    EXPECT_FALSE(loaded.contains(aliceId));
}

// The id is taken from the record's userId, trimmed, or else from the nested user; the record's
// own "id" is not a user id. For the name the remark beats the display name, and the nickname
// stands in when that is missing. A deleted account loses remark, name and avatar.
TEST(MentionCandidate, ARecordBecomesTheMemberThePickerLists)
{
    struct Case {
        const char* what;
        QJsonObject record;
        QString id;
        QString name;  // userDisplayName in English
        bool deleted;
    };
    const QList<Case> cases{
        {"the record's user id wins",
         QJsonObject{{"id", "g:1"}, {"userId", " u1 "}, {"user", QJsonObject{{"id", "x"}, {"displayName", " Ann "}}}},
         "u1", "Ann", false},
        {"else the user's id; the nickname stands in",
         QJsonObject{{"user", QJsonObject{{"id", "u2"}, {"nickname", "nick"}}}}, "u2", "nick", false},
        {"neither name", QJsonObject{{"userId", "u3"}, {"user", QJsonObject{{"id", "u3"}}}}, "u3", "Unknown", false},
        {"the remark names it",
         QJsonObject{{"userId", "u4"}, {"remark", "Boss"}, {"user", QJsonObject{{"displayName", "Bo"}}}}, "u4", "Boss",
         false},
        {"a deleted account",
         QJsonObject{
             {"userId", "u5"},
             {"remark", "Old"},
             {"user",
              QJsonObject{{"displayName", "Gone"}, {"avatarUrl", "/a.png"}, {"deletedAt", "2026-01-01T00:00:00Z"}}}},
         "u5", "Deleted account", true},
    };
    for (const Case& c : cases) {
        // Each record takes the path of a server answer: it is parsed first and turned into a
        // member afterwards.
        const GroupMember member = mentionCandidateFromMember(groupMemberDtoFromJson(c.record));
        EXPECT_EQ(member.user->id, c.id) << c.what;
        EXPECT_EQ(userDisplayName(member.user, TextLanguage::English), c.name) << c.what;
        EXPECT_EQ(member.user->deleted, c.deleted) << c.what;
        // None of the records says anything about presence, so a candidate starts as offline.
        EXPECT_FALSE(member.user->online) << c.what;
        if (c.deleted) {
            EXPECT_TRUE(member.user->avatarUrl.isEmpty()) << c.what;
        }
    }
}

// ---------------------------------------------------------------- panel

TEST(MentionPickerHeight, FortyTwoPercentOfTheWindowAboveTheInsetWithinItsBounds)
{
    // The height is 42 percent of the window less the inset, kept between 56 and 280. 720 less 100
    // is 620, and 42 percent of that is 260.4, cut to 260. 400 less 300 gives 42 and is raised to
    // 56, 2000 gives 840 and is lowered to 280. An inset larger than the window also ends at 56.
    struct Case {
        int window;
        int inset;
        int height;
    };
    for (const Case& c : QList<Case>{{400, 300, 56}, {2000, 0, 280}, {500, 0, 210}, {100, 300, 56}, {720, 100, 260}})
        EXPECT_EQ(mentionPickerMaxHeight(c.window, c.inset), c.height) << c.window << " " << c.inset;
}

TEST_F(MentionPickerTest, EveryoneComesFirstForOwnersAndTheLimitDimsTheOtherMembers)
{
    const QStringList others = addNamed(QStringLiteral("Member"), 3);
    addGroup(others);
    makeList();
    QStringList chosen;
    int everyone = 0;
    QSet<QString> mentioned{others.at(0)};
    bool limitReached = false;
    MentionPickerConfig config;
    config.mayMentionEveryone = true;
    // The group really has five members, so a 7 can come from the config alone and a 5 from the
    // loaded page alone.
    config.memberCount = 7;
    config.onEveryone = [&] { ++everyone; };
    config.onMember = [&](const UserSummary& member) { chosen.append(member->id); };
    // Someone already mentioned stays selectable at the limit, as in the composer, where a
    // repeated id takes no new place.
    config.canMention = [&](const QString& id) { return mentioned.contains(id) || !limitReached; };
    MentionPickerView view(list, config);
    view.resize(400, 280);
    view.show();
    list->setQuery(QString());
    // Before the first page: the group's member count.
    ASSERT_EQ(view.row(0).key, QStringLiteral("mention-row-all"));
    EXPECT_EQ(view.row(0).title, QStringLiteral("Everyone"));
    EXPECT_EQ(view.row(0).trailing, QStringLiteral("(7)"));
    waitIdle();
    EXPECT_EQ(view.row(0).trailing, QStringLiteral("(5)")) << "then the page's total";
    ASSERT_EQ(view.rowCount(), 5);

    // With the limit reached only the members already mentioned react.
    limitReached = true;
    // The flag is a plain bool that signals nothing, so the config is handed over again before the
    // rows are read.
    view.setConfig(config);
    const int first = view.rowOf(QStringLiteral("mention-row-") + others.at(0));
    const int second = view.rowOf(QStringLiteral("mention-row-") + others.at(1));
    EXPECT_TRUE(view.row(first).enabled);
    EXPECT_FALSE(view.row(second).enabled);
    // rowRect is in the view's coordinates while the click goes to the list's viewport, so the
    // point has to be mapped. The dimmed row is clicked first; had it reacted, its id would be in
    // `chosen` too.
    QTest::mouseClick(view.list()->viewport(), Qt::LeftButton, {},
                      view.list()->viewport()->mapFrom(&view, view.rowRect(second).center()));
    QTest::mouseClick(view.list()->viewport(), Qt::LeftButton, {},
                      view.list()->viewport()->mapFrom(&view, view.rowRect(first).center()));
    QTest::mouseClick(view.list()->viewport(), Qt::LeftButton, {},
                      view.list()->viewport()->mapFrom(&view, view.rowRect(0).center()));
    EXPECT_EQ(chosen, QStringList{others.at(0)}) << "the dimmed row did not react";
    EXPECT_EQ(everyone, 1) << "everyone is always enabled";

    // A plain member sees no everyone row.
    config.mayMentionEveryone = false;
    // Taking the row away moves the members up by one, which is why tests find rows by key and not
    // by a fixed index.
    view.setConfig(config);
    EXPECT_EQ(view.rowOf(QStringLiteral("mention-row-all")), -1);
    EXPECT_EQ(view.rowCount(), 4);
}

TEST_F(MentionPickerTest, TheListAsksForTheNextPageNearItsEndAndShowsDeletedMembersByTheirLabel)
{
    QJsonArray users;
    // Seeded directly, because addUsers takes names and can't mark an account as deleted.
    users.append(QJsonObject{{"displayName", "Gone Member"}, {"deleted", true}});
    const QJsonArray seeded = world.seed(QJsonObject{{"users", users}}).value("users").toArray();
    const QString deletedId = seeded.at(0).toString();
    addGroup(QStringList{deletedId} + addNamed(QStringLiteral("Member"), 30));
    makeList();
    MentionPickerConfig config;
    config.maxHeight = 280;
    MentionPickerView view(list, config);
    view.resize(400, 280);
    view.show();
    list->setQuery(QString());
    waitIdle();
    EXPECT_EQ(view.height(), 280);
    const int deleted = view.rowOf(QStringLiteral("mention-row-") + deletedId);
    ASSERT_GE(deleted, 0);
    EXPECT_EQ(view.row(deleted).title, QStringLiteral("Deleted account"));
    // Taken as the starting count, so the checks below measure what scrolling adds.
    const int pages = static_cast<int>(memberQueries().size());
    QScrollBar* bar = view.list()->verticalScrollBar();
    // The scroll range exists only after the rows have been laid out. Without this wait the
    // positions below would be worked out from a maximum that is too small.
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 80; }, kWait));
    EXPECT_EQ(memberQueries().size(), pages) << "far from the end nothing more is asked";
    bar->setValue(bar->maximum() - 100);
    QCoreApplication::processEvents();
    EXPECT_EQ(memberQueries().size(), pages);
    // The next page is asked for close to the end: 100 away does nothing, 79 does. Together the
    // two steps pin the distance between them.
    bar->setValue(bar->maximum() - 79);
    const int at = bar->value();
    waitIdle();
    EXPECT_EQ(memberQueries().size(), pages + 1);
    // The group has 33 members: Alice, Bob, the deleted one and 30 others. Less Alice that makes
    // 32, so the second page completes the list.
    EXPECT_EQ(list->members().size(), 32);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), at) << "the next page is added below, the list stays where it was";
    EXPECT_GT(bar->maximum(), at);
}

TEST_F(MentionPickerTest, ScreenshotsInBothThemesAndLanguages)
{
    addGroup(QStringList{world.addUsers({QStringLiteral("Annabel Lee")}).value(0),
                         world.addUsers({QStringLiteral("安妮")}).value(0)});
    makeList();
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        // Set before the view is made, so that it is built and painted in this theme from the
        // start.
        applyAppTheme(brightness);
        for (const QString& language : {QStringLiteral("en"), QStringLiteral("zh")}) {
            appLocaleNotifier().setValue(AppLocale::fromLanguageCode(language));
            MentionPickerConfig config;
            config.mayMentionEveryone = true;
            config.memberCount = 4;
            MentionPickerView view(list, config);
            view.resize(400, 280);
            view.show();
            // All rounds share one list, and setting the same query again changes nothing. Closing
            // it first makes each round load afresh under its new view.
            list->setQuery(std::nullopt);
            list->setQuery(QString());
            waitIdle();
            // Lets pending layout and paint events run before the picture is taken.
            QCoreApplication::processEvents();
            // Everyone, Bob and the two added members. Checking this first keeps a half-loaded
            // panel out of the pictures.
            ASSERT_EQ(view.rowCount(), 4);
            const QString name =
                QStringLiteral("/mention_picker_%1_%2.png")
                    .arg(brightness == Brightness::Dark ? QStringLiteral("dark") : QStringLiteral("light"), language);
            // Theme and language are part of the name, so the four rounds don't overwrite each
            // other. Saving reports false when the file can't be written, which fails the test.
            EXPECT_TRUE(view.grab().save(screenshotFolder() + name));
        }
    }
}

}  // namespace
