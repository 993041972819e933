// The add-people page against the reference server: the places of a video
// call counted over the joined people, me and the recent invitations, the
// full call, the trim when someone joins, the search, a voice call, the
// close without a result and a late further page; renders of its states in
// both themes and languages.

#include "lib/app/widgets/components/search_field.h"
#include "lib/base/detached_task.h"
#include "lib/calls/call_repository.h"
#include "lib/group_calls/group_call.h"
#include "lib/group_calls/group_call_add_people.h"
#include "lib/group_calls/views/group_call_add_people_sheet.h"
#include "lib/group_calls/views/group_call_person_rows.h"
#include "tests/group_calls/views/group_call_pickers_fixture.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace quillo::testing {
namespace {

using namespace std::chrono_literals;

constexpr auto kWait = std::chrono::seconds(10);

// The id is taken by value, so it is copied into the coroutine and stays valid however long the
// caller takes to await it.
QCoro::Task<std::optional<QString>> idOf(QString id)
{
    co_return id;
}

class GroupCallAddPeopleTest : public GroupCallPickersTest {
protected:
    void SetUp() override
    {
        GroupCallPickersTest::SetUp();
        // The server stamps its invitations with the real time, and the page compares them with
        // this manual clock. Both have to start close together for the 45 s window to be measured
        // correctly.
        clock.setWallNow(std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::milliseconds(QDateTime::currentMSecsSinceEpoch())));
    }

    void TearDown() override
    {
        for (const auto& call : calls)
            call->dispose();
        calls.clear();
        GroupCallPickersTest::TearDown();
    }

    // A call of Alice's (offline: its record given by the test) with these
    // people joined.
    std::shared_ptr<GroupCall> callWith(const QString& type, const QStringList& joined,
                                        std::optional<QStringList> known = std::nullopt)
    {
        // There is no socket, no repository and no room service here, so no event from the server
        // changes this call. Its participants change only when a test applies a record.
        GroupCallDependencies deps;
        deps.clock = timers;
        const QString me = aliceId;
        deps.currentUserId = [me] { return idOf(me); };
        GroupCallArgs args;
        args.conversationId = QStringLiteral("conversation");
        args.title = QStringLiteral("Standup");
        args.callType = type;
        // Without a list of its own, the call knows just the people who are joined. A test that
        // lets someone join later passes them in known from the start.
        args.inviteeIds = known.value_or(joined);
        auto call = GroupCall::create(deps, args);
        calls.push_back(call);
        // The id arrives through a coroutine, so it is waited for before the record with the other
        // people is applied.
        EXPECT_TRUE(waitUntil([&] { return call->myUserId().has_value(); }, kWait));
        setJoined(*call, joined);
        return call;
    }

    static void setJoined(GroupCall& call, const QStringList& joined)
    {
        // The record names everyone who is joined and not just the newcomer, so a test that adds
        // one person passes the earlier ones again. The user of the call is not listed: the page
        // counts me separately, so 8 names here make 9 people.
        CallRecord record;
        record.id = QStringLiteral("call-1");
        for (const QString& id : joined) {
            CallParticipant entry;
            entry.userId = id;
            entry.status = QStringLiteral("JOINED");
            record.participants.append(entry);
        }
        call.applyCallRecord(record);
    }

    GroupCallAddPeopleSheet* open(const QString& groupId, const std::shared_ptr<GroupCall>& call,
                                  QHash<QString, QDateTime> invitations = {}, const QString& callId = "call-1")
    {
        // The default call id is the one setJoined puts in its records. A test that needs
        // invitations known to the server passes the id of a call created there.
        GroupCallAddPeopleArgs args;
        args.groupId = groupId;
        args.callId = callId;
        args.callTitle = call->title();
        args.callType = call->callType();
        args.pendingInvitations = std::move(invitations);
        args.call = call;
        // The task lasts as long as the page is open, so it is started detached and the page is
        // picked up from the router.
        startDetached(addPeopleToGroupCall(router->topPage(), std::move(args)), "test", "add people");
        GroupCallAddPeopleSheet* page = nullptr;
        EXPECT_TRUE(waitUntil(
            [&] {
                page = qobject_cast<GroupCallAddPeopleSheet*>(router->topPage());
                // An empty list keeps the wait going until it times out, so this helper suits only
                // groups with somebody to show. The tests of the empty and the error state change
                // the list after opening, or open the page themselves.
                return page && !page->viewModel()->loading() && !page->viewModel()->items().isEmpty();
            },
            kWait));
        return page;
    }

    static CandidatePersonRow* rowOf(GroupCallAddPeopleSheet* page, const QString& name)
    {
        // Rows are made anew when the page is rebuilt, so the tests look a row up by name each
        // time and do not keep the pointer. A name that is not among the candidates gives nullptr.
        for (CandidatePersonRow* row : page->candidateRows()) {
            if (row->user()->displayName == name)
                return row;
        }
        return nullptr;
    }

    QDateTime wallNow() const
    {
        // The clock counts in finer units than QDateTime, so the time is cut to whole
        // milliseconds, in UTC.
        return QDateTime::fromMSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::milliseconds>(clock.wallNow()).count(), Qt::UTC);
    }

    std::vector<std::shared_ptr<GroupCall>> calls;
};

TEST_F(GroupCallAddPeopleTest, AVideoCallOfEightAndMeIsFull)
{
    const QStringList inCall = seedMembers("Joined", QList<bool>(8, true));
    const QStringList outside = seedMembers("Outside", {true, false});
    const QString groupId = addGroup("Crew", inCall + outside);
    auto call = callWith("VIDEO", inCall);
    GroupCallAddPeopleSheet* page = open(groupId, call);
    ASSERT_NE(page, nullptr);
    // Eight joined and me make 9, which is the limit of a video call.
    EXPECT_EQ(page->occupiedCount(), 9);
    EXPECT_TRUE(page->isFull());
    EXPECT_EQ(page->titleLabel()->text(), "Add people");
    EXPECT_EQ(page->countLabel()->text(), "9 people in the call · 9/9");
    EXPECT_TRUE(page->fullNotice()->isVisibleTo(page));
    EXPECT_FALSE(page->searchField()->isVisibleTo(page)) << "the notice instead of the search";
    EXPECT_EQ(page->fullNotice()->text(), "The call is full with 9 people; you can't add anyone now.");
    // Only the end of the text is compared, because other text comes before it in the label.
    EXPECT_TRUE(page->infoLabel()->text().endsWith(
        "Video calls support up to 9 people. You can invite someone after a participant leaves."));
    EXPECT_EQ(page->inviteButton()->text(), "Call is full");
    EXPECT_FALSE(page->inviteButton()->isEnabled());
    ASSERT_FALSE(page->candidateRows().isEmpty());
    for (CandidatePersonRow* row : page->candidateRows())
        EXPECT_FALSE(row->isEnabled()) << row->user()->displayName.toStdString();
    // The rows are disabled, so the handler is called directly to reach its own check of the
    // limit: it shows the message and selects nothing.
    page->onCandidateTap(outside.first());
    EXPECT_EQ(toasts.shown, QStringList({"Video call supports up to 9 people"}));
    EXPECT_TRUE(page->viewModel()->selected().isEmpty());
    EXPECT_EQ(page->statusPill()->text(), "Standup · 00:00");
    // A tick of the call's duration keeps the list as it is.
    CandidatePersonRow* first = page->candidateRows().first();
    call->notifyIfActive();
    // A rebuild that was only queued would run here. The pointer compared next is then the same
    // only if the rows were really kept.
    QCoreApplication::processEvents();
    EXPECT_EQ(page->candidateRows().first(), first);
    EXPECT_EQ(page->countLabel()->text(), "9 people in the call · 9/9");
    const QUrlQuery query = memberQueries(groupId).last();
    // The server is asked to leave out the people of this call, so a page of 20 is not used up by
    // members who could not be invited. With no search text the q parameter is absent, not empty.
    EXPECT_EQ(query.queryItemValue("notInCall"), "call-1");
    EXPECT_EQ(query.queryItemValue("limit"), "20");
    EXPECT_FALSE(query.hasQueryItem("q"));
    EXPECT_EQ(memberRequestHeaders(groupId, "lang").last(), "en");
}

TEST_F(GroupCallAddPeopleTest, RecentInvitationsHoldAPlaceForFortyFiveSeconds)
{
    const QStringList people = seedMembers("Friend", {true, true, true, false});
    const QString groupId = addGroup("Pals", people);
    // Alice's call on the server rings two of them; 20 s pass.
    const auto repository = std::make_shared<CallRepository>(alice->api);
    // This call exists on the server, unlike the one the page is given below, so the member list
    // can report the two people as rung.
    const CallJoinResponse created =
        runTask(repository->createCall(groupId, "VIDEO", QStringList{people.at(0), people.at(1)}));
    const QDateTime rungAt = wallNow();
    // Only the wall time moves here. The invitations are 20 s old when the page opens, well inside
    // the 45 s.
    clock.setWallNow(clock.wallNow() + 20s);
    auto call = callWith("VIDEO", {});
    QHash<QString, QDateTime> invitations{{people.at(0), rungAt}, {people.at(1), rungAt}};
    GroupCallAddPeopleSheet* page = open(groupId, call, invitations, created.call.id);
    ASSERT_NE(page, nullptr);
    // Me and the two rung people make 3, which leaves 9 - 3 = 6 places.
    EXPECT_EQ(page->occupiedCount(), 3);
    EXPECT_EQ(page->remainingSlots(), 6);
    EXPECT_EQ(page->countLabel()->text(), "3 in this call");
    EXPECT_TRUE(page->infoLabel()->text().endsWith("Video calls support up to 9 people; you can invite 6 more."));
    ASSERT_EQ(page->invitedRows().size(), 2);
    EXPECT_EQ(page->invitedRows().first()->callingText(), "Calling…");
    EXPECT_EQ(page->invitedRows().first()->invitedText(),
              "Invited at " +
                  page->viewModel()->recentInvitations().value(people.at(0)).toLocalTime().toString("HH:mm"));
    EXPECT_EQ(page->candidateRows().size(), 2) << "the two not rung; Alice is in the call";
    EXPECT_EQ(page->viewModel()->serverInvitations().size(), 2) << "the server reports them rung";

    // 45 s after the server's invitation (a moment after the test's clock
    // was read) they stop counting.
    advance(26s);
    // Any change rebuilds the page.
    page->viewModel()->toggle(people.at(2));
    // The second toggle takes the selection back, so the page has been rebuilt twice and nobody is
    // selected.
    page->viewModel()->toggle(people.at(2));
    EXPECT_EQ(page->occupiedCount(), 1) << "45 s on they no longer count";
    EXPECT_TRUE(page->invitedRows().isEmpty());
    EXPECT_TRUE(page->infoLabel()->text().endsWith("you can invite 8 more."));
}

TEST_F(GroupCallAddPeopleTest, TheLastPlaceFilledAndSomeoneJoiningTrimTheLatestSelections)
{
    const QStringList inCall = seedMembers("Seat", QList<bool>(6, true));
    const QStringList outside = seedMembers("Guest", {true, true, true, true});
    const QString groupId = addGroup("Room", inCall + outside);
    // All four guests are known to the call although only the six are joined, so that one of them
    // can join further down.
    auto call = callWith("VIDEO", inCall, inCall + outside);
    GroupCallAddPeopleSheet* page = open(groupId, call);
    ASSERT_NE(page, nullptr);
    // Six joined and me make 7, so two places are left. People who are merely selected do not
    // lower this number.
    EXPECT_EQ(page->remainingSlots(), 2);
    // Guest 02 is picked before Guest 01, against the order of their names. This way the checks
    // below can tell the order of selection from the order of the list.
    rowOf(page, "Guest 02")->click();
    EXPECT_TRUE(toasts.shown.isEmpty());
    rowOf(page, "Guest 01")->click();
    // The message comes with the tap that takes the last place, not with the first tap beyond it.
    EXPECT_EQ(toasts.shown, QStringList({"Video call supports up to 9 people"})) << "the last place is filled";
    EXPECT_EQ(page->viewModel()->selected(), QStringList({outside.at(1), outside.at(0)}));
    EXPECT_FALSE(rowOf(page, "Guest 03")->isEnabled());
    EXPECT_TRUE(rowOf(page, "Guest 01")->isEnabled()) << "a selected row can still be dropped";
    EXPECT_EQ(page->inviteButton()->text(), "Invite 2 to the call");

    // Someone joins: one place left, the latest selection goes.
    setJoined(*call, inCall + QStringList{outside.at(3)});
    // Changes that are queued for the page run here, before it is read again.
    QCoreApplication::processEvents();
    // Seven joined and me make 8, so one place is left for two selected people. Guest 01 was
    // picked last and is dropped; Guest 02 keeps the place.
    EXPECT_EQ(page->remainingSlots(), 1);
    EXPECT_EQ(page->viewModel()->selected(), QStringList({outside.at(1)}));
    EXPECT_EQ(page->inviteButton()->text(), "Invite 1 to the call");

    // The result holds the summaries picked.
    const QList<UserSummary> picked = page->selectedCandidates();
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked.first()->displayName, "Guest 02");
}

TEST_F(GroupCallAddPeopleTest, TheSearchIsSentTrimmedAndLowerCasedOnce)
{
    const QStringList people = seedMembers("Ali", {true, false});
    const QStringList others = seedMembers("Zed", {true});
    const QString groupId = addGroup("Names", people + others);
    GroupCallAddPeopleSheet* page = open(groupId, callWith("AUDIO", {}));
    ASSERT_NE(page, nullptr);
    // Opening the page has already sent a query, so the search is measured against this count.
    const int before = int(memberQueries(groupId).size());
    page->searchField()->setText(" ALI ");
    // The model holds the text without its outer spaces and in lower case, so \" ALI \" and
    // \"Ali\" are the same query.
    EXPECT_EQ(page->viewModel()->query(), "ali");
    // Ali 01, Ali 02 and Alice contain the text, and Zed 01 does not.
    EXPECT_EQ(page->candidateRows().size(), 3) << "filtered at once (Alice too), before the server answers";
    page->searchField()->setText("Ali");
    // The first text left one timer waiting on the manual clock. The second gives the same query,
    // so there is still one timer and not two.
    EXPECT_EQ(clock.pendingCount(), 1) << "the same text again starts nothing new";
    advance(350ms);
    // Exactly one more request is expected for the two changes of the text. The wait also covers
    // loading, so the rows checked next come from the answer.
    ASSERT_TRUE(waitUntil(
        [&] { return !page->viewModel()->loading() && int(memberQueries(groupId).size()) == before + 1; }, kWait));
    EXPECT_EQ(memberQueries(groupId).last().queryItemValue("q"), "ali");
    EXPECT_EQ(page->candidateRows().size(), 3);

    page->searchField()->setText("nobody here");
    advance(350ms);
    // An empty list with a search text is reported as noContacts. Without a text, an empty answer
    // means that everybody is in the call, as the voice call's test shows.
    ASSERT_TRUE(waitUntil([&] { return page->listState() == QLatin1String("noContacts"); }, kWait));
    EXPECT_EQ(page->listMessage()->text(), "No contacts found");
}

TEST_F(GroupCallAddPeopleTest, AVoiceCallIsNeverFullAndEveryoneInTheCallIsSaid)
{
    const QStringList inCall = seedMembers("Voice", QList<bool>(12, true));
    const QStringList outside = seedMembers("Late", {true});
    const QString groupId = addGroup("Radio", inCall + outside);
    // The type is in lower case here and in upper case in the other tests; the page has to take
    // both for a voice call.
    auto call = callWith("audio", inCall);
    GroupCallAddPeopleSheet* page = open(groupId, call);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->capacity(), 1048576);
    EXPECT_FALSE(page->isFull());
    // Twelve joined and me make 13, more than a video call could hold.
    EXPECT_EQ(page->countLabel()->text(), "13 in this call");
    EXPECT_TRUE(page->infoLabel()->text().endsWith("They'll get a call notification and can join anytime."));
    EXPECT_TRUE(page->searchField()->isVisibleTo(page));
    EXPECT_EQ(page->inviteButton()->text(), "Invite 0 to the call");
    // The button is off because nobody is selected, not because the call is full.
    EXPECT_FALSE(page->inviteButton()->isEnabled());

    // Everyone listed was rung a moment ago: they are listed as rung.
    QHash<QString, QDateTime> rung;
    for (const GroupMember& member : page->viewModel()->items())
        rung.insert(member.user->id, wallNow());
    // Every listed member gets an invitation time of this moment, so all of them move from the
    // candidates to the rung rows.
    page->viewModel()->setInvitedAt(rung);
    EXPECT_EQ(page->listState(), "list");
    // Twelve voices, one late member and Alice make 14. The state stays \"list\" although no
    // candidate is left, because the rung rows are still there to show.
    EXPECT_EQ(page->invitedRows().size(), 14);
    EXPECT_TRUE(page->candidateRows().isEmpty());

    // The server leaves nobody out of the call: everyone is in it.
    admin.addRule(scope, QJsonObject{{"method", "GET"},
                                     {"path", "/api/groups/" + groupId + "/members"},
                                     {"respond", QJsonObject{{"status", 200},
                                                             {"body", QJsonObject{{"items", QJsonArray()},
                                                                                  {"total", 0},
                                                                                  {"nextCursor", QJsonValue()}}}}},
                                     {"times", 1}});
    // The rule above answers a single request, so this refresh gets the empty list and later
    // requests go through to the server.
    startDetached(page->viewModel()->refresh(), "test", "refresh");
    ASSERT_TRUE(waitUntil([&] { return page->listState() == QLatin1String("allInCall"); }, kWait));
    EXPECT_EQ(page->listMessage()->text(), "Everyone is already in the call");
}

TEST_F(GroupCallAddPeopleTest, ClosingGivesNoResultAndInvitesNobody)
{
    const QStringList people = seedMembers("Quiet", {true, true});
    const QString groupId = addGroup("Hush", people);
    GroupCallAddPeopleSheet* page = open(groupId, callWith("VIDEO", {}));
    ASSERT_NE(page, nullptr);
    rowOf(page, "Quiet 01")->click();
    // Somebody has to be selected before the page is closed; otherwise the missing invitation
    // would show nothing.
    ASSERT_EQ(page->viewModel()->selected().size(), 1);
    page->closeButton()->click();
    // The task that opened the page also handles its result. Once it has ended, an invitation
    // would already have been sent, so the checks below cannot run too early.
    ASSERT_TRUE(waitUntil([&] { return runningDetachedTasks() == 0; }, kWait));
    EXPECT_EQ(qobject_cast<GroupCallAddPeopleSheet*>(router->topPage()), nullptr);
    EXPECT_TRUE(admin.requestsTo(scope, "/api/calls/call-1/invite").isEmpty());
    EXPECT_EQ(calls.back()->inviting(), false);
}

TEST_F(GroupCallAddPeopleTest, ALateFurtherPageAfterANewSearchIsDropped)
{
    QList<bool> online(30, true);
    // Thirty in the crowd, one more member and Alice are more than one page of 20, so there is a
    // further page to load.
    const QStringList many = seedMembers("Crowd", online);
    const QStringList named = seedMembers("Special", {true});
    const QString groupId = addGroup("Stadium", many + named);
    GroupCallAddPeopleSheet* page = open(groupId, callWith("AUDIO", {}));
    ASSERT_NE(page, nullptr);
    GroupCallAddPeople& model = *page->viewModel();
    ASSERT_TRUE(model.hasMore());
    admin.addRule(scope, QJsonObject{{"method", "GET"},
                                     {"path", "/api/groups/" + groupId + "/members"},
                                     {"query", QJsonObject{{"cursor", "20"}}},
                                     {"delayMs", 600},
                                     {"times", 1}});
    // The further page is asked for first, under the empty search. The rule holds back only the
    // request with cursor 20, so the new search can be answered before it.
    startDetached(model.loadMore(), "test", "loadMore");
    page->searchField()->setText("special");
    advance(350ms);
    // Both flags are waited for, so the late answer has come in before the list is read. With
    // loading alone the test could pass before the late page had a chance to be added.
    ASSERT_TRUE(waitUntil([&] { return !model.loading() && !model.loadingMore(); }, kWait));
    ASSERT_EQ(model.items().size(), 1) << "only the new query's members";
    EXPECT_EQ(model.items().first().user->displayName, "Special 01");
    // Dropping an outdated page is not a failure and must not put the list into its error state.
    EXPECT_FALSE(model.hasError());
}

TEST_F(GroupCallAddPeopleTest, RendersItsStatesInBothThemesAndLanguages)
{
    const QStringList inCall = seedMembers("Tile", QList<bool>(8, true));
    const QStringList outside = seedMembers("Pick", {true, false, true});
    const QString groupId = addGroup("Studio", inCall + outside);
    for (const Brightness theme : {Brightness::Light, Brightness::Dark}) {
        applyAppTheme(theme);
        for (const char* language : {"en", "zh"}) {
            setLanguage(language);
            // The suffix keeps the shots apart, for example _light_en and _dark_zh.
            const QString suffix = QStringLiteral("_%1_%2").arg(theme == Brightness::Light ? QStringLiteral("light")
                                                                                           : QStringLiteral("dark"),
                                                                QString::fromLatin1(language));
            struct Shot {
                const char* name;
                const char* type;
                int joined;
            };
            for (const Shot& shot :
                 {Shot{"video_full", "VIDEO", 8}, Shot{"video_open", "VIDEO", 3}, Shot{"voice", "AUDIO", 3}}) {
                auto call = callWith(shot.type, inCall.mid(0, shot.joined));
                // Pick 03 was rung 5 s ago, so each shot also has a rung row. With 3 joined, me
                // and the invitation, 5 of the 9 places are taken and somebody can still be
                // selected.
                GroupCallAddPeopleSheet* page = open(groupId, call, {{outside.at(2), wallNow().addSecs(-5)}});
                ASSERT_NE(page, nullptr);
                // In a full call the rows are disabled, so there is nothing to click.
                if (!page->isFull())
                    rowOf(page, "Pick 01")->click();
                saveShot(page, QStringLiteral("group_call_add_people_%1").arg(QString::fromLatin1(shot.name)) + suffix);
                page->close();
                // The page's task has to end before the next round, because open() would otherwise
                // take the page still on top for the new one.
                ASSERT_TRUE(waitUntil([&] { return runningDetachedTasks() == 0; }, kWait));
            }
            // Loading, then the error of a failed first page.
            admin.addRule(scope, QJsonObject{{"method", "GET"},
                                             {"path", "/api/groups/" + groupId + "/members"},
                                             {"delayMs", 300},
                                             {"respond", QJsonObject{{"status", 500}}},
                                             {"times", 1}});
            // open() waits for members to be listed, which a failed first page never brings, so
            // the page is opened by hand here.
            GroupCallAddPeopleArgs args;
            args.groupId = groupId;
            args.callId = QStringLiteral("call-1");
            args.callType = QStringLiteral("VIDEO");
            args.call = callWith("VIDEO", {});
            startDetached(addPeopleToGroupCall(router->topPage(), args), "test", "add people");
            // The page is looked up without a wait: a detached task runs up to its first
            // suspension, and the page is on the router by then. The 300 ms delay of the answer
            // leaves time for the loading shot.
            auto* page = qobject_cast<GroupCallAddPeopleSheet*>(router->topPage());
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->listState(), "loading");
            saveShot(page, QStringLiteral("group_call_add_people_loading") + suffix);
            ASSERT_TRUE(waitUntil([&] { return page->listState() == QLatin1String("error"); }, kWait));
            saveShot(page, QStringLiteral("group_call_add_people_error") + suffix);
            // Nobody matches.
            page->searchField()->setText("nobody");
            // The failing rule was used up by the first request, so this search gets a real answer
            // and the list leaves its error state.
            advance(350ms);
            ASSERT_TRUE(waitUntil([&] { return page->listState() == QLatin1String("noContacts"); }, kWait));
            saveShot(page, QStringLiteral("group_call_add_people_empty") + suffix);
            page->close();
            ASSERT_TRUE(waitUntil([&] { return runningDetachedTasks() == 0; }, kWait));
        }
    }
}

}  // namespace
}  // namespace quillo::testing
