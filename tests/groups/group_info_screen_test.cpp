// The group info page on the router against the reference server, the owner
// and a member each on a client of their own: who sees what, the counts, the
// notifications switch, the pinned sheet, the answers it closes with, the
// management page's "dissolve", and its renders.
#include "lib/app/widgets/bottom_sheet.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/base/completer.h"
#include "lib/contacts/views/info_views.h"
#include "lib/groups/group_member_route_args.h"
#include "lib/groups/group_settings_args.h"
#include "lib/groups/views/group_info_screen.h"
#include "lib/meetings/voice_meeting.h"
#include "lib/settings/wallpapers/conversation_wallpaper_controller.h"
#include "lib/settings/wallpapers/views/chat_background_list.h"
#include "lib/transport/repositories/chat_wallpaper_repository.h"
#include "tests/groups/group_info_fixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QTest>

using namespace quillo;
using namespace quillo::testing;

namespace {

// Holds one open page at a time: open stores the push's task in answer, and either closeWithBack
// or the test itself takes the result out of it. The other fields record the callbacks that the
// page makes to its chat.
class GroupInfoScreenTest : public GroupPagesTest {
protected:
    // The callbacks write into the fixture, so they count across all pages a test opens. A table
    // test that compares a counter per case has to reset it first, as the ways out test does with
    // historyClears.
    GroupChatInfoArgs argsFor(std::shared_ptr<GroupDetailViewModel> detail)
    {
        GroupChatInfoArgs args;
        args.detail = std::move(detail);
        args.onGroupChanged = [this](GroupConversation group) { changedNames << group->name; };
        args.onHistoryCleared = [this] { ++historyClears; };
        args.onTogglePin = [this] { ++pinToggles; };
        return args;
    }

    // Pushes the page as the chat does; `answer` gives what it closed with.
    GroupInfoScreen* open(GroupChatInfoArgs args)
    {
        // The task must be kept and not awaited here, since it finishes when the page is popped.
        // Waiting for it now would block until the timeout.
        answer.emplace(router->push(QStringLiteral("/group-chat-info"), QVariant::fromValue(std::move(args))));
        GroupInfoScreen* page = nullptr;
        // The predicate stores the page while it polls. If the page does not come in time the
        // result is null, so callers assert on it before use.
        EXPECT_TRUE(waitUntil([&] { return (page = qobject_cast<GroupInfoScreen*>(router->topPage())); }, kLong));
        return page;
    }

    // Needs a task that is still pending from open. The task is moved into runTask and the
    // optional is then emptied, so answered() is false until the next page is pushed.
    QVariant closeWithBack(GroupInfoScreen* page)
    {
        QTest::mouseClick(page->backButton(), Qt::LeftButton);
        const QVariant result = runTask(std::move(*answer), kLong);
        answer.reset();
        return result;
    }

    // Tells without waiting whether the page has closed by itself. An empty optional counts as not
    // answered.
    bool answered() const { return answer && answer->isReady(); }

    std::optional<QCoro::Task<QVariant>> answer;
    QStringList changedNames;
    int historyClears = 0;
    int pinToggles = 0;
};

TEST_F(GroupInfoScreenTest, WhoSeesWhatFollowsTheRolesTheLockTheCallAndTheAbilities)
{
    // The values index three arrays that must stay in this order: the expected flags of a case,
    // the flags read from the page, and the names for the failure text. PartCount sizes them, so a
    // new part goes before it.
    enum Part { Edit, AddPeople, Voice, JoinRequests, Management, Report, Dissolve, PartCount };
    struct Case {
        const char* name;
        bool owner;  // Alice's detail, else Bob's
        std::function<void(GroupConversation::Changes&)> change;
        bool shown[PartCount];
    };
    ActiveCallSummary call;
    call.id = QStringLiteral("call-1");
    call.status = QStringLiteral("ONGOING");
    GroupAbilities joiningOnly;
    joiningOnly.manageJoining = true;
    // Each row differs from a plain owner or member in one respect. The lock takes away edit, add
    // people and voice but leaves join requests, management and dissolve, while a running call
    // takes away voice alone. For a member, the joining ability adds the join requests row and
    // nothing else.
    const Case cases[] = {
        {"the owner", true, [](GroupConversation::Changes&) {}, {true, true, true, true, true, false, true}},
        {"a locked group",
         true,
         [](GroupConversation::Changes& c) { c.lockedAt = QDateTime::currentDateTimeUtc(); },
         {false, false, false, true, true, false, true}},
        {"a running call",
         true,
         [call](GroupConversation::Changes& c) { c.activeCall = call; },
         {true, true, false, true, true, false, true}},
        {"a member", false, [](GroupConversation::Changes&) {}, {false, true, false, false, false, true, false}},
        {"a member who may manage joining",
         false,
         [joiningOnly](GroupConversation::Changes& c) { c.myAbilities = joiningOnly; },
         {false, true, false, true, false, true, false}},
        {"an admin who may not",
         false,
         [](GroupConversation::Changes& c) {
             // The admin role is set together with default abilities, so the row shows that join
             // requests follow the ability and not the role: management and edit are there, join
             // requests are not, and dissolve stays with the owner.
             c.explicitMyRole = GroupRole::Admin;
             c.myAbilities = GroupAbilities();
         },
         {true, true, true, false, true, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<GroupDetailViewModel> detail = loadedDetail(c.owner ? *alice : *bob);
        // The changes are laid over the loaded group before the page opens, so the page is built
        // from the changed state. The next case starts from a newly loaded detail.
        GroupConversation::Changes changes;
        c.change(changes);
        detail->setGroup(detail->group().copyWith(changes));
        GroupInfoScreen* page = open(argsFor(detail));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->skeleton(), nullptr);
        // The edit button exists in every case and is judged by its visibility. The other parts
        // are missing altogether when they do not apply, so for them a null pointer means not
        // shown.
        const bool shown[PartCount] = {
            page->editButton()->isVisible(),    page->addPeopleTile() != nullptr, page->voiceMeetingTile() != nullptr,
            page->joinRequestsRow() != nullptr, page->managementRow() != nullptr, page->reportRow() != nullptr,
            page->dissolveRow() != nullptr,
        };
        const char* names[PartCount] = {"edit",       "add people", "voice meeting", "join requests",
                                        "management", "report",     "dissolve"};
        for (int part = 0; part < PartCount; ++part)
            EXPECT_EQ(shown[part], c.shown[part]) << names[part];
        // These three are expected in every case, whatever the role, the lock or the call.
        EXPECT_NE(page->searchTile(), nullptr);
        EXPECT_NE(page->leaveRow(), nullptr);
        EXPECT_NE(page->deleteHistoryRow(), nullptr);
        EXPECT_EQ(page->nameLabel()->text(), QStringLiteral("Team"));
        EXPECT_EQ(page->subtitleLabel()->text(), QStringLiteral("Group · 2 members"));
        EXPECT_EQ(page->memberStack()->shownCount(), 2);
        // The avatars must come in member order, Alice before Bob, because the lists are compared
        // by position.
        QStringList initials;
        for (const UserAvatar* avatar : page->memberStack()->findChildren<UserAvatar*>())
            initials << avatar->initials();
        EXPECT_EQ(initials, (QStringList{QStringLiteral("A"), QStringLiteral("B")})) << "the members' shown names";
        closeWithBack(page);
    }
}

TEST_F(GroupInfoScreenTest, BeforeTheFirstLoadOnlyTheSkeletonShowsThenTheBody)
{
    // Not loading here leaves the first load to the page, which is what this test watches.
    std::shared_ptr<GroupDetailViewModel> detail = loadedDetail(*alice, false);
    const QString detailPath = QStringLiteral("/api/conversations/") + groupId;
    // The answer is held back so that the skeleton state lasts long enough to be checked. An
    // immediate answer could bring in the body before the first expectation runs.
    hold(QStringLiteral("GET"), detailPath, 400);
    GroupInfoScreen* page = open(argsFor(detail));
    ASSERT_NE(page, nullptr);
    EXPECT_NE(page->skeleton(), nullptr);
    EXPECT_EQ(page->content(), nullptr);
    EXPECT_FALSE(page->editButton()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return page->content() != nullptr; }, kLong)) << "the page loads the detail itself";
    EXPECT_EQ(page->skeleton(), nullptr);
    EXPECT_TRUE(page->editButton()->isVisible());
    // Filled through onGroupChanged, so the load made by the page has also reached the callback
    // its chat listens on.
    EXPECT_FALSE(changedNames.isEmpty()) << "the chat follows the changes";
    closeWithBack(page);
}

TEST_F(GroupInfoScreenTest, TheCountsShowSkeletonsUntilKnownAndTheBadgeCapsAtNinetyNine)
{
    // The pairs around the limit matter most: 99 is still written out as "99", and 100 is the
    // first count to become "99+".
    const struct {
        int count;
        const char* badge;
    } badges[] = {{1, "1"}, {7, "7"}, {99, "99"}, {100, "99+"}, {2500, "99+"}};
    for (const auto& b : badges)
        EXPECT_EQ(joinRequestBadgeText(b.count), QString::fromLatin1(b.badge)) << b.count;

    std::shared_ptr<GroupDetailViewModel> detail = loadedDetail(*alice);
    GroupInfoScreen* page = open(argsFor(detail));
    ASSERT_NE(page, nullptr);
    // The join request count may already have arrived while the page was opening, so its skeleton
    // is checked just when the count is still unknown.
    if (!detail->joinRequestCountLoaded()) {
        EXPECT_NE(page->joinRequestsSkeleton(), nullptr);
        EXPECT_EQ(page->joinRequestsBadge(), nullptr);
    }
    EXPECT_NE(page->pinnedSkeleton(), nullptr) << "the pinned count is not known yet";
    const QString requestsPath = groupPath() + QStringLiteral("/join-requests");
    // A known zero is not the same as an unknown count: with total 0 both the skeleton and the
    // badge are gone, while 7 gives the badge "7" and 100 gives "99+".
    const struct {
        int total;
        const char* badge;  // none: no badge
    } cases[] = {{0, nullptr}, {7, "7"}, {100, "99+"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        // The list is empty while the total is, say, 7, so the expected badge can come from the
        // total alone and not from counting the items.
        admin.respond(scope, QStringLiteral("GET"), requestsPath, 200,
                      QJsonObject{{QStringLiteral("items"), QJsonArray()}, {QStringLiteral("total"), c.total}});
        runTask(detail->refreshJoinRequestCount(), kLong);
        QCoreApplication::processEvents();
        EXPECT_EQ(page->joinRequestsSkeleton(), nullptr);
        if (c.badge) {
            ASSERT_NE(page->joinRequestsBadge(), nullptr);
            EXPECT_EQ(page->joinRequestsBadge()->text(), QString::fromLatin1(c.badge));
        } else {
            EXPECT_EQ(page->joinRequestsBadge(), nullptr);
        }
    }
    runTask(detail->refreshPinnedCount(), kLong);
    QCoreApplication::processEvents();
    EXPECT_EQ(page->pinnedSkeleton(), nullptr);
    // The two messages seeded as pinned.
    EXPECT_EQ(page->pinnedRow()->valueLabel()->text(), QStringLiteral("2"));

    // A failed count keeps the last one.
    admin.respond(scope, QStringLiteral("GET"),
                  QStringLiteral("/api/conversations/") + groupId + QStringLiteral("/pinned-messages"), 500);
    runTask(detail->refreshPinnedCount(), kLong);
    // The refresh got a 500, yet the model must still say 2 and not fall back to zero or to
    // unknown.
    EXPECT_EQ(detail->pinnedMessageCount(), 2);
    closeWithBack(page);
}

TEST_F(GroupInfoScreenTest, NotificationsAskForHowLongAndAFailureTurnsTheSwitchBack)
{
    std::shared_ptr<GroupDetailViewModel> detail = loadedDetail(*alice);
    GroupInfoScreen* page = open(argsFor(detail));
    ASSERT_NE(page, nullptr);
    const QString mutePath = QStringLiteral("/api/conversations/") + groupId + QStringLiteral("/mute");
    // The row's value means notifications are on, so it is the opposite of the group's muted flag.
    // The test starts from on.
    ASSERT_TRUE(page->notificationsRow()->value());

    // Off, then the sheet dismissed: still on, nothing sent.
    page->notificationsRow()->switchButton()->click();
    QWidget* sheet = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (sheet = window->findChild<QWidget*>(QStringLiteral("muteDurationSheet"))); }, kLong));
    // Closing the sheet without a choice is the cancel path. The switch has been clicked by then,
    // so its value has to return to on.
    closeBottomSheet(sheet);
    ASSERT_TRUE(waitGone(QStringLiteral("muteDurationSheet")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->notificationsRow()->value());
    EXPECT_FALSE(detail->group()->muted);
    // Looks at requests of any method on the mute path, so neither a mute nor an unmute may have
    // gone out.
    EXPECT_TRUE(admin.requestsTo(scope, mutePath).isEmpty());

    // Off for eight hours.
    page->notificationsRow()->switchButton()->click();
    QAbstractButton* eightHours = nullptr;
    // The sheet's entries are found by object name, made of "muteDuration" and the number of the
    // enum value.
    const QString entry = QStringLiteral("muteDuration%1").arg(static_cast<int>(MuteDuration::EightHours));
    ASSERT_TRUE(waitUntil([&] { return (eightHours = window->findChild<QAbstractButton*>(entry)); }, kLong));
    eightHours->click();
    // The log shows that the request arrived, not that the page has handled the answer. settle
    // follows so that the model and the switch are checked after that.
    ASSERT_TRUE(waitUntil([&] { return logged(QStringLiteral("PUT"), mutePath).size() == 1; }, kLong));
    settle();
    const QJsonObject muted = logged(QStringLiteral("PUT"), mutePath).first().toObject();
    EXPECT_EQ(muted.value(QStringLiteral("body")).toObject().value(QStringLiteral("duration")).toString(),
              QStringLiteral("EIGHT_HOURS"));
    EXPECT_TRUE(detail->group()->muted);
    EXPECT_FALSE(page->notificationsRow()->value());

    // On again, refused: back off, with the error toast.
    admin.respond(scope, QStringLiteral("DELETE"), mutePath, 500,
                  QJsonObject{{QStringLiteral("message"), QStringLiteral("Mute service unavailable")}});
    // Emptied so that the comparison below sees the toast of the refused request and no earlier
    // one.
    toasts.shown.clear();
    page->notificationsRow()->switchButton()->click();
    ASSERT_TRUE(waitUntil([&] { return logged(QStringLiteral("DELETE"), mutePath).size() == 1; }, kLong));
    ASSERT_TRUE(waitUntil([&] { return !toasts.shown.isEmpty(); }, kLong));
    QCoreApplication::processEvents();
    // The refused DELETE leaves the group muted, and the switch must agree with it: muted true
    // goes with value false.
    EXPECT_TRUE(detail->group()->muted);
    EXPECT_FALSE(page->notificationsRow()->value());
    EXPECT_EQ(toasts.shown, QStringList{QStringLiteral("Mute service unavailable")});

    // Only Alice's side changed: Bob's record of the group is not muted.
    std::shared_ptr<GroupDetailViewModel> bobs = loadedDetail(*bob);
    // Read through Bob's own client and a new load, so the answer comes from the server's record
    // for him and not from Alice's model.
    EXPECT_FALSE(bobs->group()->muted);
    closeWithBack(page);
}

// The args carry no request to follow here: the page flips its own pinned state and calls
// onTogglePin once, so one pass of the event loop is enough before the checks.
TEST_F(GroupInfoScreenTest, PinToTopIsThePagesOwnAndTellsTheChat)
{
    std::shared_ptr<GroupDetailViewModel> detail = loadedDetail(*alice);
    GroupInfoScreen* page = open(argsFor(detail));
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->pinned());
    page->pinRow()->switchButton()->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->pinned());
    EXPECT_TRUE(page->pinRow()->value());
    EXPECT_EQ(pinToggles, 1);
    closeWithBack(page);
}

TEST_F(GroupInfoScreenTest, ThePinnedSheetRefreshesTheCountFirstThenClosesWithTheTappedId)
{
    struct Case {
        const char* name;
        bool tapsRow;
        bool closes;
    };
    // Both cases refresh the count after the sheet closes. Only the tapped row also closes the
    // page, with the message id as its result.
    const Case cases[] = {{"closed without a row", false, false}, {"a tapped row", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<GroupDetailViewModel> detail = loadedDetail(*bob);
        GroupChatInfoArgs args = argsFor(detail);
        // Stands in for the sheet. The callback holds a copy of the completer, and completing the
        // one out here must resolve the future the page waits on, so the test decides when the
        // sheet closes.
        Completer<std::optional<QString>> sheet;
        int sheetsShown = 0;
        args.openPinnedSheet = [&sheetsShown, sheet]() {
            ++sheetsShown;
            return sheet.future();
        };
        GroupInfoScreen* page = open(std::move(args));
        ASSERT_NE(page, nullptr);
        // The second click falls while the first sheet is still open, because the completer has
        // not been completed, and must not open another.
        QTest::mouseClick(page->pinnedRow(), Qt::LeftButton);
        QTest::mouseClick(page->pinnedRow(), Qt::LeftButton);
        EXPECT_EQ(sheetsShown, 1) << "one sheet at a time";
        const QString pinnedPath = QStringLiteral("/api/conversations/") + groupId + QStringLiteral("/pinned-messages");
        // A baseline, since opening the page may itself have asked for the pinned list. Below,
        // exactly one request more is expected.
        const int listsBefore = requestCount(QStringLiteral("GET"), pinnedPath);
        std::optional<QString> tapped;
        if (c.tapsRow)
            tapped = messageIds.value(2);
        // The count must be in before the page closes.
        std::optional<int> countWhenClosed;
        // Reads the count at the moment the page stops being the top one. Checking it after the
        // close could not tell a refresh that came first from one that came later. The slot refers
        // to locals of this loop pass, so it is disconnected before the pass ends.
        const QMetaObject::Connection watch =
            QObject::connect(router, &AppRouter::topPageChanged, page, [&](QWidget*, QWidget* previous) {
                if (previous == page)
                    countWhenClosed = detail->pinnedMessageCount();
            });
        // An empty optional stands for a sheet closed without a tap.
        sheet.complete(tapped);
        ASSERT_TRUE(
            waitUntil([&] { return requestCount(QStringLiteral("GET"), pinnedPath) == listsBefore + 1; }, kLong));
        settle();
        QCoreApplication::processEvents();
        EXPECT_EQ(detail->pinnedMessageCount(), 2);
        QObject::disconnect(watch);
        // An assertion and not an expectation, because the branches below depend on it: one moves
        // out a finished task, the other needs the page still open to press its back button.
        ASSERT_EQ(answered(), c.closes);
        if (c.closes) {
            // A value of 2 proves the order. Had the page closed before the refresh was in, the
            // optional would hold an older count, or nothing if the count was still unknown.
            EXPECT_EQ(countWhenClosed, 2);
            EXPECT_EQ(runTask(std::move(*answer)), QVariant(messageIds.value(2)));
            answer.reset();
        } else {
            EXPECT_EQ(page->pinnedRow()->valueLabel()->text(), QStringLiteral("2"));
            EXPECT_FALSE(closeWithBack(page).isValid());
        }
    }
}

TEST_F(GroupInfoScreenTest, ItClosesWithSearchOrNothing)
{
    const struct {
        const char* name;
        bool search;
        QVariant result;
    } cases[] = {{"back", false, QVariant()}, {"search", true, QVariant(QStringLiteral("search"))}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GroupInfoScreen* page = open(argsFor(loadedDetail(*bob)));
        ASSERT_NE(page, nullptr);
        // Search closes the page by itself, so the task is awaited directly. Calling closeWithBack
        // here would click on a page that has already been popped.
        if (c.search) {
            QTest::mouseClick(page->searchTile(), Qt::LeftButton);
            EXPECT_EQ(runTask(std::move(*answer), kLong), c.result);
            answer.reset();
        } else {
            EXPECT_EQ(closeWithBack(page), c.result);
        }
    }
}

TEST_F(GroupInfoScreenTest, GroupManagementAnsweringDissolveAsksToDissolveAnyOtherAnswerNothing)
{
    const struct {
        const char* name;
        QVariant settingsAnswer;
        bool asks;
    } cases[] = {
        {"dissolve", QVariant(QString::fromLatin1(kGroupSettingsAnswerDissolve)), true},
        {"another text", QVariant(QStringLiteral("saved")), false},
        {"nothing", QVariant(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        confirmations.titles.clear();
        // Refusing keeps the group alive, so each case can load it again, and keeps the page open
        // for the check at the end of the pass.
        confirmations.answer = false;
        GroupInfoScreen* page = open(argsFor(loadedDetail(*alice)));
        ASSERT_NE(page, nullptr);
        ASSERT_NE(page->managementRow(), nullptr);
        QTest::mouseClick(page->managementRow(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return router->topRouteName() == QStringLiteral("group-settings"); }, kLong));
        // Popping with a value plays the part of the settings page: the info page gets
        // c.settingsAnswer as if the user had chosen it there.
        router->pop(c.settingsAnswer);
        ASSERT_TRUE(waitUntil([&] { return router->topPage() == page; }, kLong));
        settle();
        QCoreApplication::processEvents();
        EXPECT_EQ(confirmations.titles.size(), c.asks ? 1 : 0);
        EXPECT_EQ(router->topPage(), page) << "a refused confirmation keeps the page";
        closeWithBack(page);
    }
}

TEST_F(GroupInfoScreenTest, VoiceMeetingJoinsTheOngoingMeetingOrOpensTheStartPage)
{
    // Without a meeting: the start page; closed without a controller, nothing follows.
    std::shared_ptr<GroupDetailViewModel> detail = loadedDetail(*alice);
    GroupInfoScreen* page = open(argsFor(detail));
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->voiceMeetingTile(), nullptr);
    QTest::mouseClick(page->voiceMeetingTile(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return router->topRouteName() == QStringLiteral("start-voice-meeting"); }, kLong));
    // Popped without a value, so the info page gets no meeting controller from the start page and
    // must do nothing further, not even show a toast.
    router->pop();
    ASSERT_TRUE(waitUntil([&] { return router->topPage() == page; }, kLong));
    settle();
    EXPECT_TRUE(toasts.shown.isEmpty());
    closeWithBack(page);

    // An ongoing meeting: the tile is busy until the join answers.
    const QJsonObject seeded =
        admin
            .call("POST", QStringLiteral("/__admin/calls-meetings/seed"),
                  QJsonObject{{QStringLiteral("meetings"),
                               QJsonArray{QJsonObject{{QStringLiteral("conversationId"), groupId},
                                                      {QStringLiteral("status"), QStringLiteral("ONGOING")}}}}})
            .toObject();
    // The seed call answers with the ids of the meetings it made. The join path needs that id, so
    // it can be built just after seeding.
    const QString meetingId = seeded.value(QStringLiteral("meetings")).toArray().first().toString();
    const QString joinPath = QStringLiteral("/api/meetings/") + meetingId + QStringLiteral("/join");
    struct Case {
        const char* name;
        int status;
        QJsonObject body;
        QString toast;
    };
    // A successful answer that does not let Alice in yet: the status under "me" is REQUESTED, so
    // the page reports the wait instead of opening a room.
    const QJsonObject waiting{
        {QStringLiteral("meeting"),
         QJsonObject{{QStringLiteral("id"), meetingId},
                     {QStringLiteral("conversationId"), groupId},
                     {QStringLiteral("status"), QStringLiteral("ONGOING")},
                     {QStringLiteral("joinMode"), QStringLiteral("APPROVAL")},
                     {QStringLiteral("speakMode"), QStringLiteral("FREE")},
                     {QStringLiteral("me"), QJsonObject{{QStringLiteral("status"), QStringLiteral("REQUESTED")}}}}}};
    const Case cases[] = {
        {"waiting for approval", 200, waiting, QStringLiteral("Join request sent, waiting for admin approval")},
        {"refused", 500, QJsonObject{{QStringLiteral("message"), QStringLiteral("Meeting service unavailable")}},
         QStringLiteral("Meeting service unavailable")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toasts.shown.clear();
        // Loaded anew in each case, as the first detail of this test was read before the meeting
        // existed and would send the tap to the start page.
        std::shared_ptr<GroupDetailViewModel> joining = loadedDetail(*alice);
        ASSERT_TRUE(joining->group()->activeMeeting.has_value());
        GroupInfoScreen* screen = open(argsFor(joining));
        ASSERT_NE(screen, nullptr);
        // Holding the join answer back keeps the page busy long enough to check the busy state and
        // to try a second tap in it.
        hold(QStringLiteral("POST"), joinPath, 300, c.status, c.body);
        QTest::mouseClick(screen->voiceMeetingTile(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return screen->meetingBusy(); }, kLong));
        EXPECT_TRUE(screen->voiceMeetingTile()->loading());
        // Calls the handler itself, so the page's own guard is tested and not merely the tile's
        // disabled look. The call has to return without sending a second join.
        runTask(screen->onVoiceMeetingPressed(), kLong);  // a tap while busy does nothing
        ASSERT_TRUE(waitUntil([&] { return !screen->meetingBusy(); }, kLong));
        // The count runs over both cases: &c - cases is the index of the case, so the first
        // expects 1 and the second 2. A join sent by the tap while busy would make it one higher.
        EXPECT_EQ(requestCount(QStringLiteral("POST"), joinPath), 1 + static_cast<int>(&c - cases));
        EXPECT_FALSE(screen->voiceMeetingTile()->loading());
        EXPECT_EQ(toasts.shown, QStringList{c.toast});
        EXPECT_EQ(router->topPage(), screen);
        closeWithBack(screen);
    }
}

TEST_F(GroupInfoScreenTest, AddPeopleAddsTheChosenUsersAndToastsTheOutcome)
{
    // Carol is made known to the server but is not in the seeded group, so adding her is a real
    // change.
    const QString carolId = world.addUsers({QStringLiteral("Carol")}).first();
    UserSummary::Fields carol;
    carol.id = carolId;
    carol.displayName = QStringLiteral("Carol");
    struct Case {
        const char* name;
        QList<UserSummary> chosen;
        std::optional<int> refusal;
        QStringList toasts;
        // The number of POSTs logged since the test began, not in this case alone: 0 after nobody,
        // 1 after the refusal, 2 after the success.
        int posts;
    };
    const QString membersPath = groupPath() + QStringLiteral("/members");
    // The order matters because the counts add up and because a successful add changes the group.
    // The last case sets no scripted answer and relies on the refusal having been used up by the
    // request before it.
    const Case cases[] = {
        {"nobody chosen", {}, std::nullopt, {}, 0},
        {"refused", {UserSummary(carol)}, 500, {QStringLiteral("Members could not be added")}, 1},
        {"added", {UserSummary(carol)}, std::nullopt, {QStringLiteral("Members added")}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toasts.shown.clear();
        std::shared_ptr<GroupDetailViewModel> detail = loadedDetail(*alice);
        // The page keeps working on the same detail while the member picker lies over it, so the
        // add begins once the picker has been popped.
        GroupInfoScreen* page = open(argsFor(detail));
        ASSERT_NE(page, nullptr);
        ASSERT_NE(page->addPeopleTile(), nullptr);
        if (c.refusal)
            admin.respond(scope, QStringLiteral("POST"), membersPath, *c.refusal,
                          QJsonObject{{QStringLiteral("message"), QStringLiteral("Members could not be added")}});
        QTest::mouseClick(page->addPeopleTile(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return router->topRouteName() == QStringLiteral("group-add-members"); }, kLong));
        // Stands in for a choice made in the picker. An empty list is a valid answer too, and must
        // lead to no request and no toast.
        ChosenMembers chosen;
        chosen.users = c.chosen;
        router->pop(QVariant::fromValue(chosen));
        ASSERT_TRUE(waitUntil([&] { return router->topPage() == page; }, kLong));
        settle();
        QCoreApplication::processEvents();
        EXPECT_EQ(toasts.shown, c.toasts);
        EXPECT_EQ(logged(QStringLiteral("POST"), membersPath).size(), c.posts);
        closeWithBack(page);
    }
    // Alice, Bob and Carol. The refused attempt added nobody, and the new load shows that the
    // server kept the successful one.
    EXPECT_EQ(loadedDetail(*alice)->group()->memberUsers.size(), 3);
}

TEST_F(GroupInfoScreenTest, TheWaysOutConfirmFirstThenTellTheChatAndCloseWithLeave)
{
    struct Case {
        const char* name;
        bool confirm;
        bool deleteHistory;  // else leave
        QVariant result;
        int historyClears;
        int lefts;
    };
    // The unconfirmed case comes first and must leave Bob in the group, since the next case loads
    // his detail again. Deleting the history reports both a cleared history and a departure, hence
    // 1 and 1, and closes with "leave".
    const Case cases[] = {
        {"leave, not confirmed", false, false, QVariant(), 0, 0},
        {"delete history", true, true, QVariant(QStringLiteral("leave")), 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        confirmations.answer = c.confirm;
        confirmations.titles.clear();
        // Counted in the fixture across pages, so it starts again for each case. lefts is local
        // and starts at zero by itself.
        historyClears = 0;
        int lefts = 0;
        GroupChatInfoArgs args = argsFor(loadedDetail(*bob));
        args.onLeft = [&lefts] { ++lefts; };
        GroupInfoScreen* page = open(std::move(args));
        ASSERT_NE(page, nullptr);
        // The casts give both branches of the conditional the same pointer type, whichever row is
        // chosen.
        QTest::mouseClick(c.deleteHistory ? static_cast<QWidget*>(page->deleteHistoryRow())
                                          : static_cast<QWidget*>(page->leaveRow()),
                          Qt::LeftButton);
        // Waits for the question in both cases, so the unconfirmed one cannot pass merely because
        // the click had no effect.
        ASSERT_TRUE(waitUntil([&] { return !confirmations.titles.isEmpty(); }, kLong));
        settle();
        QCoreApplication::processEvents();
        // A valid result means that the page closes by itself and its task can be taken. Otherwise
        // the page must still be open, and pressing back has to give an invalid QVariant.
        if (c.result.isValid()) {
            ASSERT_TRUE(waitUntil([&] { return answered(); }, kLong));
            EXPECT_EQ(runTask(std::move(*answer)), c.result);
            answer.reset();
        } else {
            EXPECT_FALSE(answered());
            EXPECT_FALSE(closeWithBack(page).isValid());
        }
        EXPECT_EQ(historyClears, c.historyClears);
        EXPECT_EQ(lefts, c.lefts);
    }
}

TEST_F(GroupInfoScreenTest, JoinRequestsRefreshTheCountWhenThePageComesBack)
{
    std::shared_ptr<GroupDetailViewModel> detail = loadedDetail(*alice);
    GroupInfoScreen* page = open(argsFor(detail));
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->joinRequestsRow(), nullptr);
    const QString requestsPath = groupPath() + QStringLiteral("/join-requests");
    QTest::mouseClick(page->joinRequestsRow(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return router->topRouteName() == QStringLiteral("group-join-requests"); }, kLong));
    // Taken while the requests page is on top, so that what follows measures the refresh caused by
    // coming back and not the loads made earlier.
    const int listsBefore = requestCount(QStringLiteral("GET"), requestsPath);
    // Set before the pop, because the refresh starts when the page returns. The total of 3 differs
    // from the seeded group's real state, so a badge of "3" must come from this answer.
    admin.respond(scope, QStringLiteral("GET"), requestsPath, 200,
                  QJsonObject{{QStringLiteral("items"), QJsonArray()}, {QStringLiteral("total"), 3}});
    router->pop();
    ASSERT_TRUE(waitUntil([&] { return requestCount(QStringLiteral("GET"), requestsPath) == listsBefore + 1; }, kLong));
    settle();
    QCoreApplication::processEvents();
    ASSERT_NE(page->joinRequestsBadge(), nullptr);
    EXPECT_EQ(page->joinRequestsBadge()->text(), QStringLiteral("3"));
    closeWithBack(page);
}

TEST_F(GroupInfoScreenTest, TheCheckInTileChecksInOnceAndThenSaysSo)
{
    std::shared_ptr<GroupDetailViewModel> detail = loadedDetail(*alice);
    // With the status known before the page opens, the tile is there from the start and no
    // skeleton stands in its place.
    runTask(detail->loadCheckInStatus(), kLong);
    GroupInfoScreen* page = open(argsFor(detail));
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->checkInTile(), nullptr);
    EXPECT_EQ(page->checkInSkeleton(), nullptr);
    EXPECT_EQ(page->checkInTile()->label()->text(), QStringLiteral("Check-in"));
    EXPECT_TRUE(page->checkInTile()->actionEnabled());
    const QString checkInPath = groupPath() + QStringLiteral("/checkins");
    QTest::mouseClick(page->checkInTile(), Qt::LeftButton);
    // Waits on the model and not on the tile, then lets the events run, so the label is read after
    // the page has heard of the change.
    ASSERT_TRUE(waitUntil([&] { return detail->checkedInToday(); }, kLong));
    settle();
    QCoreApplication::processEvents();
    EXPECT_EQ(page->checkInTile()->label()->text(), QStringLiteral("Checked in today"));
    EXPECT_FALSE(page->checkInTile()->actionEnabled());
    // The tile is disabled by now. Clicking it again and letting the work settle gives a wrong
    // second request time to reach the log before it is counted.
    QTest::mouseClick(page->checkInTile(), Qt::LeftButton);
    settle();
    EXPECT_EQ(logged(QStringLiteral("POST"), checkInPath).size(), 1) << "a disabled tile checks in no more";
    closeWithBack(page);
}

TEST_F(GroupInfoScreenTest, TheBackgroundRowLoadsTheLibraryAndAFailedLoadIsAskedAgainAtTheNextOpening)
{
    const QString libraryPath = QStringLiteral("/api/chat-wallpapers");
    admin.call("POST", QStringLiteral("/__admin/chat/wallpapers"),
               QJsonObject{{QStringLiteral("scope"), scope},
                           {QStringLiteral("items"),
                            QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("w-blue")},
                                                   {QStringLiteral("url"), QStringLiteral("/api/files/w-blue")},
                                                   {QStringLiteral("width"), 1080},
                                                   {QStringLiteral("height"), 1920}}}}});
    // Shared by both openings below, so a failed status from the first is still there when the
    // page opens again. This is what makes the second opening a retry.
    const auto wallpaper = std::make_shared<ConversationWallpaperController>(
        nullptr, std::make_shared<ChatWallpaperRepository>(alice->conversations), alice->socket, nullptr);
    std::shared_ptr<GroupDetailViewModel> detail = loadedDetail(*alice);
    // Set before the page opens, since opening it starts the load of the library. It serves the
    // first load, and the second opening expects a normal answer.
    admin.respond(scope, QStringLiteral("GET"), libraryPath, 500);
    GroupChatInfoArgs args = argsFor(detail);
    args.wallpaper = wallpaper;
    // Passed as a copy, because the same args open the page a second time.
    GroupInfoScreen* page = open(args);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return wallpaper->libraryStatus() == ChatWallpaperLibraryStatus::failed; }, kLong));
    // Later changes of the detail do not ask again, so a failing load cannot loop.
    runTask(detail->refreshPinnedCount(), kLong);
    settle();
    EXPECT_EQ(requestCount(QStringLiteral("GET"), libraryPath), 1);
    closeWithBack(page);

    // A new page on the same controller: the failed library is asked for once more, which brings
    // the total to 2 and the status to ready.
    page = open(args);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return wallpaper->libraryStatus() == ChatWallpaperLibraryStatus::ready; }, kLong));
    settle();
    QCoreApplication::processEvents();
    EXPECT_EQ(requestCount(QStringLiteral("GET"), libraryPath), 2);
    ASSERT_NE(page->chatBackgroundRow(), nullptr);
    // A loaded library offers backgrounds but chooses none, so the row still names the default.
    EXPECT_EQ(page->chatBackgroundRow()->valueLabel()->text(), QStringLiteral("Default"));
    closeWithBack(page);
    // The test made this controller, so it disposes it. TearDown takes care of the view models in
    // details and does not know of this one.
    wallpaper->dispose();
}

TEST_F(GroupInfoScreenTest, APublishedMeetingOpensItsRoomOnlyWhileThePageIsTheCurrentRoute)
{
    QList<std::shared_ptr<VoiceMeeting>> opened;
    // The opener is global and writes into a local list, so it must not outlive this test.
    setVoiceMeetingRoomOpener([&opened](std::shared_ptr<VoiceMeeting> meeting) { opened << meeting; });
    // Clears the opener in a destructor, so it happens as well when an ASSERT leaves the test
    // early. Declared after opened, it is destroyed before the list that the opener refers to.
    struct OpenerReset {
        ~OpenerReset() { setVoiceMeetingRoomOpener(nullptr); }
    } reset;
    std::shared_ptr<GroupDetailViewModel> detail = loadedDetail(*alice);
    GroupInfoScreen* page = open(argsFor(detail));
    ASSERT_NE(page, nullptr);
    // Built directly, with default callbacks and an empty join response, since the test needs a
    // meeting to pass around and not one that runs on the server.
    const auto meeting = std::make_shared<VoiceMeeting>(
        detail->group(), nullptr, VoiceMeeting::MeetingChanged(), VoiceMeeting::MeetingClosed(),
        std::make_shared<MeetingRepository>(alice->api), MeetingJoinResponse());
    // Emitted by the test in place of a real join. The count is checked right after, without
    // running events, so the page must react within the signal itself.
    emit detail->meetingControllerStream(meeting);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), meeting);

    // Under the members page the info page is not the current route.
    QTest::mouseClick(page->membersRow(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return router->topRouteName() == QStringLiteral("group-members"); }, kLong));
    // The page still exists and is still connected here. The count staying at 1 shows that it
    // checks whether it is the current route before opening a room.
    emit detail->meetingControllerStream(meeting);
    EXPECT_EQ(opened.size(), 1);
    router->pop();
    ASSERT_TRUE(waitUntil([&] { return router->topPage() == page; }, kLong));
    settle();
    // The same meeting may be opened again, so the list grows to 2: being the current route
    // decides, not whether this meeting was seen before.
    emit detail->meetingControllerStream(meeting);
    EXPECT_EQ(opened.size(), 2) << "current again";
    // Lets go of the list's references to the meeting before the page closes.
    opened.clear();
    closeWithBack(page);
}

TEST_F(GroupInfoScreenTest, RendersInBothLanguagesAndThemes)
{
    struct Shot {
        const char* language;
        Brightness brightness;
        const char* file;
        const char* title;
    };
    // The search tile's text is the check that the language took effect, so it changes with the
    // language and not with the theme.
    const Shot shots[] = {
        {"en", Brightness::Light, "group_info_en_light.png", "Search"},
        {"en", Brightness::Dark, "group_info_en_dark.png", "Search"},
        {"zh", Brightness::Light, "group_info_zh_light.png", "搜索"},
        {"zh", Brightness::Dark, "group_info_zh_dark.png", "搜索"},
    };
    // Changed once on the server before the loop, since each shot loads the group afresh.
    runTask(groupsOf(*alice)->updateGroupInfo(groupId, std::nullopt, QStringLiteral("Weekly runs by the river"),
                                              std::nullopt),
            kLong);
    const QString folder = screenshotFolder();
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.file);
        // Language and theme are set before the page is made, so the whole page is built with
        // them. TearDown puts back English and the light theme for the tests that follow.
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(shot.language)));
        applyAppTheme(shot.brightness);
        std::shared_ptr<GroupDetailViewModel> detail = loadedDetail(*alice);
        // Loads the pinned count first, so the picture can show a number in that row and not its
        // skeleton.
        runTask(detail->refreshPinnedCount(), kLong);
        GroupInfoScreen* page = open(argsFor(detail));
        ASSERT_NE(page, nullptr);
        // Read as UTF-8 because the Chinese titles do not fit Latin-1, which is enough for the
        // language codes and file names.
        EXPECT_EQ(page->searchTile()->label()->text(), QString::fromUtf8(shot.title));
        QCoreApplication::processEvents();
        // Grabs the whole window after the pending events have run. A failed save ends the test,
        // so a missing picture does not go unnoticed.
        ASSERT_TRUE(window->grab().save(QDir(folder).filePath(QString::fromLatin1(shot.file))));
        closeWithBack(page);
    }
}

}  // namespace
