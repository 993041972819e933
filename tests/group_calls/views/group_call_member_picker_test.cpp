// The start-group-call picker against the reference server: the online
// preselection and the video limit, the online selection over pages, the
// debounced search, the guard and the permission step, and the hand-over
// to the group call page; renders of its states in both themes and
// languages.

#include "lib/app/widgets/app_dialog.h"
#include "lib/app/widgets/components/search_field.h"
#include "lib/base/detached_task.h"
#include "lib/calls/in_call_notifier.h"
#include "lib/group_calls/active_group_call_session.h"
#include "lib/group_calls/group_call.h"
#include "lib/group_calls/views/group_call_member_picker.h"
#include "lib/group_calls/views/group_call_person_rows.h"
#include "lib/group_calls/views/group_call_screen.h"
#include "tests/group_calls/views/group_call_pickers_fixture.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace quillo::testing {
namespace {

using namespace std::chrono_literals;

// The upper bound for waits on real answers from the server. It is separate from the test clock,
// which moves by advance() alone, so raising it does not shift any debounce or permission delay.
constexpr auto kWait = std::chrono::seconds(10);

// Adds to the shared fixture a way to open the picker, to reach its rows by name and to follow its
// dialogs one after another. The tests drive two kinds of time: advance() for the app's own
// delays, and waitUntil for requests and tasks that finish on their own.
class GroupCallMemberPickerTest : public GroupCallPickersTest {
protected:
    void TearDown() override
    {
        // A running session counts as the current call, so it is disposed of before the base
        // fixture goes. Tests that create none skip this.
        if (session) {
            session->dispose();
            session.reset();
        }
        GroupCallPickersTest::TearDown();
    }

    // Opens the picker in a detached task, because that task runs on for as long as the page is
    // up. It then waits until the first page of members has arrived, so callers can check the
    // preselection at once. The group needs at least one member, or the wait runs out. Since the
    // function returns a value it can only EXPECT, so callers assert the page themselves.
    GroupCallMemberPicker* open(const QString& groupId, const QString& type, const QString& name = "Night shift")
    {
        GroupCallSelectArgs args;
        args.group = groupRecord(groupId, name);
        args.callType = type;
        startDetached(openGroupCallMemberPicker(std::move(args)), "test", "picker");
        GroupCallMemberPicker* page = nullptr;
        EXPECT_TRUE(waitUntil(
            [&] {
                page = qobject_cast<GroupCallMemberPicker*>(router->topPage());
                return page && !page->viewModel()->loading() && !page->viewModel()->members().isEmpty();
            },
            kWait));
        return page;
    }

    // Gives the names in the order of the selection, cut at the page's own limit, so a video
    // picker yields at most eight.
    static QStringList selectedNames(GroupCallMemberPicker* page)
    {
        QStringList names;
        for (const UserSummary& user : page->viewModel()->selectedUsers(page->limit()))
            names.append(user->displayName);
        return names;
    }

    // Returns null when the list has no such row. The first match wins, so seeded names have to be
    // unique within a group.
    static CandidatePersonRow* rowOf(GroupCallMemberPicker* page, const QString& name)
    {
        for (CandidatePersonRow* row : page->rows()) {
            if (row->user()->displayName == name)
                return row;
        }
        return nullptr;
    }

    static void tap(GroupCallMemberPicker* page, const QString& name)
    {
        CandidatePersonRow* row = rowOf(page, name);
        // A failed assertion here leaves tap() alone and not the test that called it; the checks
        // after the tap then fail as well.
        ASSERT_NE(row, nullptr) << name.toStdString();
        row->click();
        QCoreApplication::processEvents();
    }

    // A dialog shown since the last one this gave.
    AppDialogOverlay* dialog()
    {
        // Earlier overlays may still be children of the router, so those already handed out are
        // skipped. A call that finds a new one changes this record, which makes polling inside
        // waitUntil work: it gives null until the next dialog appears, then that dialog once.
        for (AppDialogOverlay* overlay : router->findChildren<AppDialogOverlay*>()) {
            if (!seenDialogs.contains(overlay)) {
                seenDialogs.append(overlay);
                current = overlay;
                return overlay;
            }
        }
        return nullptr;
    }
    // Searches the dialog that dialog() gave last, so dialog() must have returned one before this
    // is called.
    QPushButton* dialogButton(const char* name) const { return current->findChild<QPushButton*>(name); }

    QList<AppDialogOverlay*> seenDialogs;
    AppDialogOverlay* current = nullptr;

    std::shared_ptr<ActiveGroupCallSession> session;
};

TEST_F(GroupCallMemberPickerTest, AVideoCallPreselectsTheOnlineMembersAndKeepsTheFirstEight)
{
    // Twelve seeded members and Alice make 13, which fits in one page of 20, so a single request
    // is expected below. All twelve are online, four more than a video call has room for.
    const QStringList ids = seedMembers("Online", QList<bool>(12, true));
    const QString groupId = addGroup("Night shift", ids);
    GroupCallMemberPicker* page = open(groupId, "VIDEO");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->titleLabel()->text(), "Group call");
    EXPECT_EQ(page->subtitleLabel()->text(), "Night shift · Select people to call");
    EXPECT_EQ(page->memberCountLabel()->text(), "13 members") << "the loaded members, Alice among them";
    EXPECT_EQ(page->viewModel()->selectedIds().size(), 8) << "trimmed at once";
    EXPECT_EQ(selectedNames(page), QStringList({"Online 01", "Online 02", "Online 03", "Online 04", "Online 05",
                                                "Online 06", "Online 07", "Online 08"}));
    EXPECT_EQ(page->selectedCountLabel()->text(), "8/8 selected · Limit reached");
    EXPECT_EQ(page->startButton()->text(), "Start video call");
    EXPECT_TRUE(page->startButton()->isEnabled());
    EXPECT_EQ(page->avatarStack()->avatarCount(), 3);
    // Three avatars are drawn and the other five of the eight picked become the number.
    EXPECT_EQ(page->avatarStack()->moreText(), "+5");
    EXPECT_FALSE(rowOf(page, "Online 09")->isEnabled()) << "nobody more fits";
    EXPECT_DOUBLE_EQ(rowOf(page, "Online 09")->opacity(), 0.45);
    // A picked row stays enabled at the limit, otherwise nobody could be dropped to make room.
    EXPECT_TRUE(rowOf(page, "Online 08")->isEnabled());

    const QList<QUrlQuery> queries = memberQueries(groupId);
    ASSERT_EQ(queries.size(), 1);
    EXPECT_EQ(queries.first().queryItemValue("limit"), "20");
    EXPECT_FALSE(queries.first().hasQueryItem("q"));
    // The preselection reads the online state from the members already loaded; it does not ask the
    // server for a filtered list.
    EXPECT_FALSE(queries.first().hasQueryItem("online"));
    EXPECT_FALSE(queries.first().hasQueryItem("notInCall"));
    EXPECT_EQ(memberRequestHeaders(groupId, "lang"), QStringList({"en"}));
}

TEST_F(GroupCallMemberPickerTest, TheEighthPickShowsTheLimitAndDisablesTheRestUntilOneIsDropped)
{
    // With everyone offline the preselection finds nobody, so the count starts at 0 and comes from
    // the taps alone.
    const QStringList ids = seedMembers("Offline", QList<bool>(10, false));
    GroupCallMemberPicker* page = open(addGroup("Crew", ids), "VIDEO");
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->viewModel()->selectedIds().isEmpty()) << "nobody online";
    EXPECT_FALSE(page->startButton()->isEnabled());
    EXPECT_EQ(page->selectedCountLabel()->text(), "0/8 selected");
    for (int i = 1; i <= 7; ++i)
        tap(page, QStringLiteral("Offline %1").arg(i, 2, 10, QChar('0')));
    EXPECT_TRUE(toasts.shown.isEmpty());
    EXPECT_EQ(page->selectedCountLabel()->text(), "7/8 selected");
    // The toast comes with the pick that fills the last place, not first with the one that goes
    // too far: eight members and the caller make nine.
    tap(page, "Offline 08");
    EXPECT_EQ(toasts.shown, QStringList({"Video calls support up to 9 people including you; select up to 8 members."}));
    EXPECT_FALSE(rowOf(page, "Offline 09")->isEnabled());
    EXPECT_FALSE(rowOf(page, "Offline 10")->isEnabled());
    // The row is disabled by now, so the page's handler is called directly to reach the refusal
    // behind it.
    page->onMemberTap(rowOf(page, "Offline 09")->user()->id);
    EXPECT_EQ(page->viewModel()->selectedIds().size(), 8) << "a ninth is refused";
    EXPECT_EQ(toasts.shown.size(), 2) << "with the same toast";

    tap(page, "Offline 03");
    EXPECT_TRUE(rowOf(page, "Offline 09")->isEnabled()) << "a place is free again";
    EXPECT_EQ(page->selectedCountLabel()->text(), "7/8 selected");
}

TEST_F(GroupCallMemberPickerTest, SelectOnlineMembersPagesThroughThemAllWithoutSpinning)
{
    // Five of the 55 are offline, which leaves 50 to find. The indexes count from 0, so 2 and 9
    // are the third and the tenth member.
    QList<bool> online(55, true);
    for (int i : {2, 9, 21, 33, 47})
        online[i] = false;
    const QStringList ids = seedMembers("Member", online);
    const QString groupId = addGroup("Town", ids);
    GroupCallMemberPicker* page = open(groupId, "AUDIO");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->startButton()->text(), "Start call");
    // The first page of 20 holds Alice and 19 seeded members. Indexes 2 and 9 among them are
    // offline, and 19 - 2 gives 17.
    EXPECT_EQ(page->viewModel()->selectedIds().size(), 17) << "the online ones of the first page";
    EXPECT_EQ(page->selectedCountLabel()->text(), "17 members");

    // A further page of the unfiltered list is still on its way.
    admin.addRule(scope, QJsonObject{{"method", "GET"},
                                     {"path", "/api/groups/" + groupId + "/members"},
                                     {"query", QJsonObject{{"cursor", "20"}}},
                                     {"delayMs", 600},
                                     {"times", 1}});
    // The task is left running on purpose: the rule holds its answer back for 600 ms, so the click
    // below lands while an unfiltered page is still under way. That late answer must not mix its
    // members into the filtered list.
    startDetached(page->viewModel()->loadMore(), "test", "loadMore");
    ASSERT_TRUE(page->viewModel()->loadingMore());
    page->selectOnlineButton()->click();
    ASSERT_TRUE(waitUntil(
        [&] {
            // Being idle is not enough, as the model may be idle between two pages. The wait
            // therefore also asks that no page is left and that the list holds exactly the 50
            // online members.
            const GroupCallSelect& model = *page->viewModel();
            return model.onlineOnly() && !model.loading() && !model.loadingMore() && !model.hasMore() &&
                   model.members().size() == 50;
        },
        kWait));
    // The count falls to one only when loadMore and the selection have both ended. A loop still
    // waiting for the late page, or asking for pages past the last, would keep it higher.
    ASSERT_TRUE(waitUntil([] { return runningDetachedTasks() == 1; }, kWait)) << "only the picker's push runs on";
    EXPECT_EQ(page->viewModel()->selectedIds().size(), 50) << "every online member";
    EXPECT_EQ(page->selectedCountLabel()->text(), "50 members");
    EXPECT_EQ(page->memberCountLabel()->text(), "50 members");
    int filtered = 0;
    // Fifty online members in pages of 20 come as 20, 20 and 10, so three requests carry the
    // filter. With the first page and the delayed one that makes five in all.
    for (const QUrlQuery& query : memberQueries(groupId))
        filtered += query.queryItemValue("online") == QLatin1String("true") ? 1 : 0;
    EXPECT_EQ(filtered, 3) << "three pages of online members, none asked twice";
    EXPECT_EQ(memberQueries(groupId).size(), 5) << "the first page, the late page, three filtered pages";
    EXPECT_TRUE(toasts.shown.isEmpty()) << "no limit in a voice call";
}

TEST_F(GroupCallMemberPickerTest, TypingEndsThePreselectionAndTheOnlineFilterAndDebouncesTheSearch)
{
    const QStringList ids = seedMembers("Diver", {true, true, false, true});
    const QString groupId = addGroup("Reef", ids);
    GroupCallMemberPicker* page = open(groupId, "AUDIO");
    ASSERT_NE(page, nullptr);
    GroupCallSelect& model = *page->viewModel();
    EXPECT_EQ(model.selectedIds().size(), 3);
    page->selectOnlineButton()->click();
    ASSERT_TRUE(waitUntil([&] { return model.onlineOnly() && !model.loading(); }, kWait));
    // Loops over a copy, since toggle takes ids out of the selection while the loop runs. Emptying
    // it matters for the check after the search: three of the four are online, so a second
    // preselection would show up as a selection that is no longer empty.
    for (const QString& id : QStringList(model.selectedIds()))
        model.toggle(id);

    page->searchField()->setText(" Div ");
    // These three change as the text is set, before any delay has passed; only the request itself
    // waits.
    EXPECT_FALSE(model.onlineOnly()) << "the filter is off for good";
    EXPECT_TRUE(model.autoSelectionDone());
    EXPECT_EQ(model.pendingText(), "Div");
    // Counted before the clock moves, so the checks below can speak of one, two, three and four
    // searches more, whatever was asked earlier.
    const int before = int(memberQueries(groupId).size());
    advance(349ms);
    EXPECT_EQ(int(memberQueries(groupId).size()), before) << "nothing before 350 ms";
    advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return !model.loading() && int(memberQueries(groupId).size()) == before + 1; }, kWait));
    const QUrlQuery searched = memberQueries(groupId).last();
    EXPECT_EQ(searched.queryItemValue("q"), "Div") << "trimmed, its case kept";
    EXPECT_FALSE(searched.hasQueryItem("online"));
    EXPECT_TRUE(model.selectedIds().isEmpty()) << "no second preselection";

    page->searchField()->setText("Div  ");
    // The text is compared after trimming, so trailing spaces leave "Div" as it was and no timer
    // is started.
    EXPECT_EQ(clock.pendingCount(), 0) << "the same text starts no search";
    page->searchField()->setText("DIV");
    advance(350ms);
    ASSERT_TRUE(waitUntil([&] { return !model.loading() && int(memberQueries(groupId).size()) == before + 2; }, kWait));
    EXPECT_EQ(memberQueries(groupId).last().queryItemValue("q"), "DIV") << "another case is another search";

    // One letter typed and taken back within the delay: the empty query.
    page->searchField()->setText("");
    advance(350ms);
    ASSERT_TRUE(waitUntil([&] { return !model.loading() && int(memberQueries(groupId).size()) == before + 3; }, kWait));
    // The letter starts a delay at 0 ms and clearing it at 200 ms starts a new one. After 349 ms
    // more the clock stands at 549 ms, well past the letter's own 350, and still nothing has been
    // sent. The last millisecond completes the second delay. The empty search runs again although
    // the query before the letter was empty too, because the new text differs from the pending
    // "x".
    page->searchField()->setText("x");
    advance(200ms);
    page->searchField()->setText("");
    advance(349ms);
    EXPECT_EQ(int(memberQueries(groupId).size()), before + 3) << "the letter's search was cancelled";
    advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return !model.loading() && int(memberQueries(groupId).size()) == before + 4; }, kWait));
    EXPECT_FALSE(memberQueries(groupId).last().hasQueryItem("q")) << "an empty query sends no q";
    EXPECT_EQ(model.query(), "");
    // The four seeded members and Alice.
    EXPECT_EQ(model.members().size(), 5) << "the list of the empty query";
    // Looks through all requests of the test, not just the last, so a search for the letter could
    // not hide behind a later one.
    for (const QUrlQuery& query : memberQueries(groupId))
        EXPECT_NE(query.queryItemValue("q"), "x");
    for (const QString& lang : memberRequestHeaders(groupId, "lang"))
        EXPECT_EQ(lang, "en");
}

TEST_F(GroupCallMemberPickerTest, AnotherRunningCallStopsTheStartBeforeAnyPermission)
{
    const QStringList ids = seedMembers("Guard", {true, true});
    // The picker opens while no call is running, so it is the start that meets the guard, not the
    // opening.
    GroupCallMemberPicker* page = open(addGroup("Watch", ids), "VIDEO");
    ASSERT_NE(page, nullptr);
    registerGroupCallSlot();
    GroupCallArgs callArgs;
    callArgs.conversationId = QStringLiteral("elsewhere");
    session = ActiveGroupCallSession::create(QStringLiteral("AUDIO"), QStringLiteral("elsewhere"),
                                             groupRecord("elsewhere", "Elsewhere"),
                                             GroupCall::create(GroupCallDependencies(), callArgs));
    // Makes sure the session counts as a running call. Without that the start would go on to the
    // permissions, and the checks below would fail for another reason.
    ASSERT_TRUE(inCallNotifier().value());
    runTask(page->startCall());
    // Not even the status is read, so the guard comes before the whole permission step, not just
    // before the system's question.
    EXPECT_EQ(platform->readCount(Permission::Microphone), 0);
    EXPECT_EQ(platform->requestCount(Permission::Microphone), 0);
    EXPECT_EQ(router->topPage(), page) << "the picker stays";
}

TEST_F(GroupCallMemberPickerTest, ARefusedMicrophoneAsksAgainThreeHundredMillisecondsAfterTheSettings)
{
    const QStringList ids = seedMembers("Caller", {true, true, true});
    GroupCallMemberPicker* page = open(addGroup("Choir", ids), "AUDIO");
    ASSERT_NE(page, nullptr);
    // Both are needed: the status is what a mere read gives, the answer is what a request gives.
    // With both denied the start cannot pass and ends in the dialog.
    platform->setStatus(Permission::Microphone, PermissionStatus::Denied);
    platform->setRequestAnswer(Permission::Microphone, PermissionStatus::Denied);

    // Refused again after the settings: the start ends, the page stays.
    page->startButton()->click();
    ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }, kWait));
    // Taken once the dialog is up, because the start may already have asked by then. The check is
    // for exactly one request more.
    const int asked = platform->requestCount(Permission::Microphone);
    dialogButton("microphoneDialogSettings")->click();
    ASSERT_TRUE(waitUntil([&] { return platform->settingsOpened() == 1; }, kWait));
    // The delay runs on the test clock, so stopping at 299 ms and adding 1 ms pins it to 300
    // exactly.
    advance(299ms);
    EXPECT_EQ(platform->requestCount(Permission::Microphone), asked) << "not before 300 ms";
    advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return platform->requestCount(Permission::Microphone) == asked + 1; }, kWait));
    // The one task left is the picker's push. Waiting for the start to finish matters here, as the
    // next click must begin a new start and not meet the old one.
    ASSERT_TRUE(waitUntil([] { return runningDetachedTasks() == 1; }, kWait)) << "the start has ended";
    EXPECT_EQ(router->topPage(), page);
    EXPECT_EQ(page->viewModel()->selectedIds().size(), 3) << "the selection stays";

    // Cancel ends it without the settings.
    page->startButton()->click();
    ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }, kWait));
    dialogButton("microphoneDialogCancel")->click();
    ASSERT_TRUE(waitUntil([] { return runningDetachedTasks() == 1; }, kWait)) << "the start has ended";
    // Still the one time from the first round, so cancelling opened no settings.
    EXPECT_EQ(platform->settingsOpened(), 1);
    EXPECT_EQ(router->topPage(), page);

    // A grant after the settings goes on to the call.
    page->startButton()->click();
    ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }, kWait));
    // Changed while the dialog is already open, so the first refusal stands and the request made
    // 300 ms after the settings is the one that is granted.
    platform->setRequestAnswer(Permission::Microphone, PermissionStatus::Granted);
    dialogButton("microphoneDialogSettings")->click();
    ASSERT_TRUE(waitUntil([&] { return platform->settingsOpened() == 2; }, kWait));
    advance(300ms);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<GroupCallScreen*>(router->topPage()) != nullptr; }, kWait));
}

TEST_F(GroupCallMemberPickerTest, StartingReplacesThePickerByTheCallPageWithThePickedPeople)
{
    // Nobody is online, so no preselection gets in front of the taps and the order checked below
    // is purely theirs.
    const QStringList ids = seedMembers("Pick", {false, false, false, false});
    const QString groupId = addGroup("Trio", ids);
    GroupCallMemberPicker* page = open(groupId, "VIDEO", "Trio");
    ASSERT_NE(page, nullptr);
    // Taken with the picker on top. Pushing the call page over it would give one more, while
    // replacing it leaves the number alone.
    const int depth = router->depth();
    for (const char* name : {"Pick 03", "Pick 01", "Pick 04"})
        tap(page, name);
    runTask(page->startCall());
    auto* callPage = qobject_cast<GroupCallScreen*>(router->topPage());
    ASSERT_NE(callPage, nullptr);
    EXPECT_EQ(router->depth(), depth) << "the picker's place taken, not stacked";
    const GroupCallStartArgs& args = callPage->args();
    EXPECT_EQ(args.group->id, groupId);
    EXPECT_EQ(args.conversationId, groupId);
    EXPECT_EQ(args.callType, "VIDEO");
    EXPECT_FALSE(args.callId) << "a new call";
    EXPECT_TRUE(args.permissionsGranted);
    EXPECT_FALSE(args.acceptOngoing);
    EXPECT_FALSE(args.groupNameLoader);
    EXPECT_FALSE(args.session);
    QStringList order;
    for (const UserSummary& user : args.participants)
        order.append(user->displayName);
    EXPECT_EQ(order, QStringList({"Pick 03", "Pick 01", "Pick 04"})) << "in the order picked";
    // The ids are a set and carry no order; only the participants list does. The seeded ids count
    // from 0, so "Pick 03" is ids.at(2).
    EXPECT_EQ(args.inviteeIds, QSet<QString>({ids.at(2), ids.at(0), ids.at(3)}));
    // Reading the status and requesting access both count, as either shows that the start looked
    // at the camera.
    EXPECT_EQ(platform->requestCount(Permission::Camera) + platform->readCount(Permission::Camera) > 0, true)
        << "a video call asks for the camera too";
}

TEST_F(GroupCallMemberPickerTest, RendersItsStatesInBothThemesAndLanguages)
{
    // Nine of the ten are online, so the video picker is trimmed to eight and shows its limit,
    // while the voice picker keeps all nine.
    const QStringList ids = seedMembers("Shot", {true, true, true, true, true, false, true, true, true, true});
    const QString groupId = addGroup("Studio", ids);
    // No seeded members, but Alice is still in the group, so open() finds a list that is not empty
    // and can return.
    const QString emptyGroup = addGroup("Quiet", {});
    for (const Brightness theme : {Brightness::Light, Brightness::Dark}) {
        applyAppTheme(theme);
        for (const char* language : {"en", "zh"}) {
            setLanguage(language);
            const QString suffix = QStringLiteral("_%1_%2").arg(theme == Brightness::Light ? QStringLiteral("light")
                                                                                           : QStringLiteral("dark"),
                                                                QString::fromLatin1(language));
            for (const char* type : {"VIDEO", "AUDIO"}) {
                GroupCallMemberPicker* page = open(groupId, type, "Studio");
                ASSERT_NE(page, nullptr);
                saveShot(page,
                         QStringLiteral("group_call_picker_%1").arg(QString::fromLatin1(type).toLower()) + suffix);
                // Each picker is taken off before the next opens; open() looks at the top page and
                // could otherwise take the old, already loaded one for the new.
                router->pop();
                settle();
            }
            // Loading, then the error of a failed first page.
            admin.addRule(scope, QJsonObject{{"method", "GET"},
                                             {"path", "/api/groups/" + groupId + "/members"},
                                             {"delayMs", 300},
                                             {"respond", QJsonObject{{"status", 500}}},
                                             {"times", 1}});
            // Opened by hand, since open() waits for loaded members: it would miss the loading
            // state and never see any after the failed request.
            GroupCallSelectArgs args;
            args.group = groupRecord(groupId, "Studio");
            args.callType = "AUDIO";
            startDetached(openGroupCallMemberPicker(args), "test", "picker");
            // Needs no wait, because the page is pushed before the task first pauses for the
            // server. The 300 ms delay in the rule leaves time for the loading picture.
            auto* page = qobject_cast<GroupCallMemberPicker*>(router->topPage());
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->listState(), "loading");
            saveShot(page, QStringLiteral("group_call_picker_loading") + suffix);
            ASSERT_TRUE(waitUntil([&] { return page->listState() == QLatin1String("error"); }, kWait));
            // Turning one side into a std::string compares the letters; two plain char pointers
            // would be compared by address.
            EXPECT_EQ(page->retryButton()->text(), language == std::string("en") ? "Retry" : "重试");
            saveShot(page, QStringLiteral("group_call_picker_error") + suffix);
            router->pop();
            settle();
            // No member matches the search.
            page = open(emptyGroup, "AUDIO", "Quiet");
            ASSERT_NE(page, nullptr);
            page->searchField()->setText("nobody");
            // Runs out the search delay. Without it the request for "nobody" would not be sent and
            // the list would go on showing Alice.
            advance(350ms);
            ASSERT_TRUE(waitUntil([&] { return page->listState() == QLatin1String("empty"); }, kWait));
            saveShot(page, QStringLiteral("group_call_picker_empty") + suffix);
            router->pop();
            settle();
        }
    }
}

}  // namespace
}  // namespace quillo::testing
