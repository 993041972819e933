// What a group detail changes and pages, against the reference server: the
// optimistic settings saver (two quick changes in one save, the rollback of
// a refused one, the invite link loaded after join-by-link was turned on),
// the invite link itself, and the members pages with the debounced search
// on the manual clock.
#include "lib/app/invite_link.h"
#include "tests/groups/group_detail_fixture.h"

#include <QRegularExpression>
#include <QSignalSpy>

using namespace quillo;
using namespace quillo::testing;

namespace {

constexpr auto kLong = kGroupWait;

// The paths below serve two uses, planting or holding an answer and counting the requests that
// were sent, so both must name exactly the same endpoint.
class GroupDetailEditingTest : public GroupDetailTest {
protected:
    QString settingsPath(const QString& id) const { return QStringLiteral("/api/groups/%1/settings").arg(id); }
    QString invitePath(const QString& id) const { return QStringLiteral("/api/groups/%1/invite-link").arg(id); }
    QString membersPath(const QString& id) const { return QStringLiteral("/api/groups/%1/members").arg(id); }

    // A loaded detail of `side`.
    std::shared_ptr<GroupDetailViewModel> loadedDetail(int side, const QString& id)
    {
        auto detail = liveDetailOf(side, id);
        runTask(detail->ensureLoaded(), kLong);
        settle();
        // An EXPECT records the failure but still returns the detail, so the test goes on with one
        // that is not loaded.
        EXPECT_TRUE(detail->isLoaded());
        return detail;
    }
};

TEST_F(GroupDetailEditingTest, TwoQuickChangesWhileTheFirstSaveIsSlowGoTogetherInTheSecond)
{
    const QString id = addGroup();
    auto detail = loadedDetail(1, id);
    // Keeps the first save running for 500 ms, long enough for the second change and a refresh to
    // happen meanwhile.
    hold("PATCH", settingsPath(id), 500);
    GroupSettings::Changes first;
    // A change carries just the fields that are set. The first touches sendMessages and the second
    // autoCheckin, so neither repeats the other.
    first.sendMessages = GroupPermission::Admins;
    GroupSettings::Changes second;
    second.autoCheckin = false;
    auto saving = detail->changeSetting(first);
    EXPECT_EQ(detail->group()->settings.sendMessages, GroupPermission::Admins) << "shown at once";
    auto savingToo = detail->changeSetting(second);
    // The second change is laid over the first one and does not start again from the last saved
    // settings.
    EXPECT_EQ(detail->group()->settings.sendMessages, GroupPermission::Admins);
    EXPECT_FALSE(detail->group()->settings.autoCheckin);
    // A refresh while the save runs does not bring the old settings back.
    runTask(detail->refresh(), kLong);
    // The refresh brings the server's settings, which lack both changes while the save is held;
    // the pending changes are laid over them again.
    EXPECT_EQ(detail->group()->settings.sendMessages, GroupPermission::Admins);
    EXPECT_FALSE(detail->group()->settings.autoCheckin);

    EXPECT_TRUE(runTask(std::move(saving), kLong)) << "superseded counts as saved";
    EXPECT_TRUE(runTask(std::move(savingToo), kLong));
    settle();
    const QList<QJsonObject> patches = requestsOf("PATCH", settingsPath(id));
    // One request for the first change and one for all that gathered while it ran.
    ASSERT_EQ(patches.size(), 2);
    const QJsonObject body = patches.last().value(QStringLiteral("body")).toObject();
    // The second request repeats the first change along with the new one, so the last save alone
    // carries the complete wish.
    EXPECT_EQ(body.value(QStringLiteral("sendMessagesPermission")).toString(), QStringLiteral("ADMINS"));
    EXPECT_EQ(body.value(QStringLiteral("autoCheckin")), QJsonValue(false));
    EXPECT_EQ(detail->group()->settings.sendMessages, GroupPermission::Admins);
    EXPECT_FALSE(detail->group()->settings.autoCheckin);
    EXPECT_EQ(detail->lastError(), std::nullopt);

    // The other admin's fresh detail agrees with what was saved.
    auto owner = loadedDetail(0, id);
    // Read by another side through its own requests, so it shows what the server stored and not
    // what this client assumed.
    EXPECT_EQ(owner->group()->settings, detail->group()->settings);
}

TEST_F(GroupDetailEditingTest, ARefusedChangeRollsBackToTheCommittedSettingsAndKeepsTheError)
{
    const QString id = addGroup();
    // Side 2 is a plain member, whose change the server refuses with 403.
    auto detail = loadedDetail(2, id);
    // A copy taken before the change, to compare the whole settings after the rollback and not
    // just the one field.
    const GroupSettings committed = detail->group()->settings;
    QList<bool> joinByLinkShown;
    // Records the value at each change signal. The final state alone could not tell a rollback
    // from a change that was never shown.
    QObject::connect(detail.get(), &ViewModelBase::changed,
                     [&] { joinByLinkShown << detail->group()->settings.joinByLink; });
    GroupSettings::Changes change;
    change.joinByLink = true;
    EXPECT_FALSE(runTask(detail->changeSetting(change), kLong));
    EXPECT_EQ(joinByLinkShown, (QList<bool>{true, false})) << "shown, then rolled back";
    EXPECT_EQ(detail->group()->settings, committed);
    ASSERT_TRUE(detail->lastError().has_value());
    EXPECT_EQ(detail->lastError()->statusCode(), 403);
    EXPECT_EQ(detail->lastError()->code(), QStringLiteral("FORBIDDEN"));
    settle();
    // The link is loaded only after a save that went through, so a refused switch must not ask for
    // it.
    EXPECT_TRUE(requestsOf("GET", invitePath(id)).isEmpty());
}

TEST_F(GroupDetailEditingTest, AnAnswerTheAppCannotReadRollsBackWithNoErrorForTheScreens)
{
    // Only a server's error is kept for the screens: the reader's own words
    // would otherwise reach the toast instead of the fallback text.
    const QString id = addGroup();
    auto detail = loadedDetail(0, id);
    const GroupSettings committed = detail->group()->settings;
    // The status is 200, but the id is a list and the settings are a number, so the request
    // succeeds and reading the answer fails.
    admin.respond(scope, QStringLiteral("PATCH"), settingsPath(id), 200,
                  QJsonObject{{QStringLiteral("id"), QJsonArray{1}}, {QStringLiteral("settings"), 7}});
    GroupSettings::Changes change;
    // The opposite of the current value, so there is a real change to save and to roll back.
    change.joinByLink = !committed.joinByLink;
    EXPECT_FALSE(runTask(detail->changeSetting(change), kLong));
    EXPECT_EQ(detail->group()->settings, committed);
    EXPECT_FALSE(detail->lastError().has_value());
    // An unreadable answer is not tried again.
    EXPECT_EQ(requestsOf("PATCH", settingsPath(id)).size(), 1);
    settle();
}

TEST_F(GroupDetailEditingTest, TurningJoinByLinkOnLoadsTheLinkOnceUnlessItWasTurnedOffAgain)
{
    struct Case {
        const char* name;
        QList<bool> switches;  // joinByLink values asked one right after the other
        int linkRequests;
    };
    // In the second case joinByLink is off again by the time saving ends, so the link is not
    // wanted any more. In the third it was not switched on at all.
    const Case cases[] = {
        {"on", {true}, 1},
        {"on and off before the answer", {true, false}, 0},
        {"off while already off", {false}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = addGroup();
        auto detail = loadedDetail(0, id);
        // The first save is held for 300 ms so that the second switch comes before its answer.
        hold("PATCH", settingsPath(id), 300);
        // The tasks are kept so that all changes are started before the first is awaited; awaiting
        // each in the loop would save them one by one.
        std::vector<QCoro::Task<bool>> saves;
        for (const bool on : c.switches) {
            GroupSettings::Changes change;
            change.joinByLink = on;
            saves.push_back(detail->changeSetting(change));
        }
        for (auto& save : saves)
            EXPECT_TRUE(runTask(std::move(save), kLong));
        // The link is fetched after the save has reported success, so the saves being done is not
        // enough to count its request.
        settle();
        EXPECT_EQ(requestsOf("GET", invitePath(id)).size(), c.linkRequests);
        EXPECT_EQ(detail->group()->settings.joinByLink, c.switches.last());
        EXPECT_EQ(detail->inviteLink().has_value(), c.linkRequests == 1);
        if (detail->inviteLink()) {
            const QString url = detail->inviteLink()->url;
            EXPECT_TRUE(
                QRegularExpression(QStringLiteral("^https://veskchat\\.com/g/[A-Z0-9]{8}$")).match(url).hasMatch())
                << url.toStdString();
            // The parser must give back the code that ends the link, its last 8 characters.
            EXPECT_EQ(parseInviteLink(QUrl(url)), url.right(8));
            // The link request also carries the app's language in a header.
            const QJsonObject sent = requestsOf("GET", invitePath(id)).first();
            EXPECT_EQ(sent.value(QStringLiteral("headers")).toObject().value(QStringLiteral("lang")).toString(),
                      QStringLiteral("en"));
        }
    }
}

TEST_F(GroupDetailEditingTest, TheInviteLinkOrNoneOnAnyFailure)
{
    const QString id = addGroup(QJsonObject{{QStringLiteral("joinByLink"), true}});
    struct Case {
        const char* name;
        int side;
        std::optional<int> failWith;
        bool linked;
    };
    // The first two cases must yield one shared link. The last is the owner again, so there the
    // failure and not the role is what leaves the link out.
    const Case cases[] = {
        {"owner", 0, std::nullopt, true},
        {"admin, the same link", 1, std::nullopt, true},
        {"a member may not share", 2, std::nullopt, false},
        {"a server failure", 0, 500, false},
    };
    QString firstUrl;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new detail for each case, so a link loaded earlier cannot pass for this one's.
        auto detail = liveDetailOf(c.side, id);
        if (c.failWith)
            admin.respond(scope, QStringLiteral("GET"), invitePath(id), *c.failWith,
                          QJsonObject{{QStringLiteral("code"), QStringLiteral("BROKEN")}});
        QSignalSpy changes(detail.get(), &ViewModelBase::changed);
        runTask(detail->loadInviteLink(), kLong);
        // Listeners are told once whether or not a link came, so a screen can stop waiting after a
        // failure too.
        EXPECT_EQ(changes.count(), 1);
        EXPECT_EQ(detail->inviteLink().has_value(), c.linked);
        if (!detail->inviteLink())
            continue;
        // The first link found becomes the measure: asking again, even as another admin, must
        // return it and not make a new one.
        if (firstUrl.isEmpty())
            firstUrl = detail->inviteLink()->url;
        EXPECT_EQ(detail->inviteLink()->url, firstUrl);
    }
}

TEST_F(GroupDetailEditingTest, ASearchTypedInThreeKeystrokesAsksOnceFromTheFirstPage)
{
    const QString annId = world.addUsers({QStringLiteral("Anna")}).value(0);
    const QString id =
        world
            .addConversation(QJsonObject{{QStringLiteral("type"), QStringLiteral("GROUP")},
                                         {QStringLiteral("name"), QStringLiteral("Crew")},
                                         {QStringLiteral("members"), QJsonArray{ownerId, adminId, memberId, annId}},
                                         {QStringLiteral("owner"), ownerId}})
            .id;
    auto detail = liveDetailOf(0, id);
    runTask(detail->loadMembersPage(), kLong);
    ASSERT_EQ(detail->group()->members.size(), 4);
    ASSERT_EQ(requestsOf("GET", membersPath(id)).size(), 1);

    QSignalSpy changes(detail.get(), &ViewModelBase::changed);
    // The texts carry blanks on purpose: they are trimmed before they are stored, compared or
    // sent.
    detail->setMemberSearch(QStringLiteral(" a"));
    clock.advance(std::chrono::milliseconds(100));
    detail->setMemberSearch(QStringLiteral(" an"));
    clock.advance(std::chrono::milliseconds(100));
    detail->setMemberSearch(QStringLiteral(" ann "));
    EXPECT_EQ(detail->memberSearchText(), QStringLiteral("ann"));
    EXPECT_EQ(changes.count(), 3);
    detail->setMemberSearch(QStringLiteral("ann"));
    EXPECT_EQ(changes.count(), 3) << "the same trimmed text changes nothing";
    // Keystrokes at 0, 100 and 200 ms: each restarts the 350 ms wait, so the request is due at 550
    // ms. This stops at 549 ms.
    clock.advance(std::chrono::milliseconds(349));
    EXPECT_FALSE(detail->isLoadingMembers());
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(detail->isLoadingMembers()) << "350 ms after the last keystroke";
    // The manual clock only starts the request; its answer comes from the server in real time and
    // has to be waited for.
    ASSERT_TRUE(waitUntil([&] { return !detail->isLoadingMembers(); }, kLong));

    const QList<QJsonObject> pages = requestsOf("GET", membersPath(id));
    // The page loaded at the start and one search, so the two shorter texts were not sent.
    ASSERT_EQ(pages.size(), 2);
    const QJsonObject query = pages.last().value(QStringLiteral("query")).toObject();
    EXPECT_EQ(query.value(QStringLiteral("q")).toString(), QStringLiteral("ann"));
    // A cursor would continue the old unfiltered list, so a new search has to start without one.
    EXPECT_FALSE(query.contains(QStringLiteral("cursor")));
    EXPECT_EQ(query.value(QStringLiteral("limit")).toString(), QStringLiteral("20"));
    // The found page replaces the four members shown before and is not added to them.
    ASSERT_EQ(detail->group()->members.size(), 1);
    EXPECT_EQ(detail->group()->members.first().user->id, annId);
    EXPECT_EQ(detail->memberCount(), 1) << "the page's total";
    EXPECT_FALSE(detail->membersHaveMore());
}

TEST_F(GroupDetailEditingTest, APageWithMyEntrySetsMyRoleAndACallWhileOneLoadsSendsNothing)
{
    const QString id = addGroup();
    struct Case {
        const char* name;
        std::optional<QString> me;
        std::optional<GroupRole> roleAfter;
    };
    const Case cases[] = {
        {"my id known", adminId, GroupRole::Admin},
        {"my id unknown", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from the real row and changes just my id, so the two cases differ in nothing
        // else.
        GroupConversation::Fields f = row(id).fields();
        f.myUserId = c.me;
        auto detail = liveDetailOf(1, id, GroupConversation(f));
        runTask(detail->loadMembersPage(), kLong);
        // My role is found by looking for my id among the page's members. Without an id there is
        // no entry to match and the role stays unset.
        EXPECT_EQ(detail->group()->explicitMyRole, c.roleAfter);
        EXPECT_EQ(detail->group()->members.size(), 3);
        EXPECT_EQ(detail->group()->memberUsers.size(), 3);
        EXPECT_TRUE(detail->membersFromPaging());
        EXPECT_EQ(detail->memberCount(), 3);
    }

    auto detail = liveDetailOf(0, id);
    // The cases above already asked for this path, so only the difference counts.
    const qsizetype before = requestsOf("GET", membersPath(id)).size();
    hold("GET", membersPath(id), 400);
    auto loading = detail->loadMembersPage();
    EXPECT_TRUE(detail->isLoadingMembers());
    auto refused = detail->loadMembersPage(true);
    // The refused call is finished as soon as it returns, with nothing left to wait for. This
    // holds for the next page as well as for a fresh first page.
    EXPECT_TRUE(refused.isReady()) << "nothing while a page loads";
    auto refusedToo = detail->loadMembersPage();
    EXPECT_TRUE(refusedToo.isReady());
    runTask(std::move(loading), kLong);
    // Three calls, one request.
    EXPECT_EQ(requestsOf("GET", membersPath(id)).size(), before + 1);
    EXPECT_FALSE(detail->isLoadingMembers());
    EXPECT_FALSE(detail->isLoadingMoreMembers());

    // A failed page keeps the list and clears the flags.
    admin.respond(scope, QStringLiteral("GET"), membersPath(id), 500,
                  QJsonObject{{QStringLiteral("code"), QStringLiteral("BROKEN")}});
    // Asks for a further page and gets the planted 500; the three members loaded before have to
    // stay.
    runTask(detail->loadMembersPage(true), kLong);
    EXPECT_EQ(detail->group()->members.size(), 3);
    EXPECT_FALSE(detail->isLoadingMembers());
}

}  // namespace
