// The member administration of the group detail against the reference
// server, with an owner, an admin and a member on clients of their own: who
// may act on whom, the busy guard, the chat ban's wire form and its local
// state, the count after a removal, the reloads after a role change, and the
// live role change and ban between clients.
#include "lib/app/app_localizations.h"
#include "lib/groups/views/group_member_actions.h"
#include "lib/groups/views/group_members_screen.h"
#include "tests/groups/group_detail_fixture.h"
#include "tests/support/screen_support.h"

#include <QUuid>
#include <QWidget>

using namespace quillo;
using namespace quillo::testing;

namespace {

constexpr auto kLong = std::chrono::seconds(15);

using Kind = MemberAction::Kind;

AppLocalizations english()
{
    return AppLocalizations::english();
}

// A summary with just an id and a name, which is what addMembers is given here for people who have
// no client in the test.
UserSummary userWith(const QString& id, const QString& name)
{
    UserSummary::Fields f;
    f.id = id;
    f.displayName = name;
    return UserSummary(std::move(f));
}

// Keeps the order of the actions, so comparing the result with a list checks the order in the menu
// as well as its content.
QList<Kind> kindsOf(const QList<MemberAction>& actions)
{
    QList<Kind> kinds;
    for (const MemberAction& action : actions)
        kinds << action.kind;
    return kinds;
}

// Searches the members the detail has loaded, not the server. An empty result can mean that the
// person left or that the member page was never loaded, so callers that dereference it load the
// page first.
std::optional<GroupMember> memberOf(const GroupDetailViewModel& detail, const QString& userId)
{
    for (const GroupMember& member : detail.group()->members) {
        if (member.user->id == userId)
            return member;
    }
    return std::nullopt;
}

// Tries a real send as the given client. An empty result means the server took the message, which
// then stays stored and counts in later checks; a refusal comes back as status and code, with 0 or
// an empty string where the error names none.
std::optional<std::pair<int, QString>> refusalOf(ChatClient* client, const QString& id)
{
    // A fresh client id for each attempt, so a repeated "hello" is a new message and not a resend
    // of the earlier one.
    const QString clientId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    try {
        runTask(client->chat->sendMessage(clientId, QStringLiteral("hello"), id, std::nullopt, client->userId), kLong);
    } catch (...) {
        const std::optional<ApiError> error = toApiError(std::current_exception());
        // Anything that is not an API error, such as a failed wait, is passed on, so it cannot be
        // mistaken for a refusal.
        if (!error)
            throw;
        return std::make_pair(error->statusCode().value_or(0), error->code().value_or(QString()));
    }
    return std::nullopt;
}

// Sides 0, 1 and 2 are the owner, the admin and the plain member, each with a client and a detail
// of its own. What a test reads from one side's detail is that side's view of the group.
class MemberAdministrationTest : public GroupDetailTest {
protected:
    // The detail of `side` with its first member page loaded.
    std::shared_ptr<GroupDetailViewModel> loaded(int side, const QString& id)
    {
        auto detail = detailOf(side, id);
        runTask(detail->refresh(), kLong);
        runTask(detail->loadMembersPage(true), kLong);
        return detail;
    }

    QString membersPath(const QString& id) const { return QStringLiteral("/api/groups/") + id + "/members"; }
    QString memberPath(const QString& id, const QString& userId) const { return membersPath(id) + "/" + userId; }
};

// The flag decides whenever it is present, and the end time is consulted only without one. The
// last row separates this from a plain "either": flag false with an end one minute ahead is not
// muted.
TEST(MemberMutedTest, TheFlagWinsElseABanEndStillToCome)
{
    ManualClock clock;
    // A fixed time, so the result doesn't depend on the day the test runs: 24 * 365 * 50 hours are
    // 18250 days, which counted from the epoch is 20 December 2019. The two ends lie one minute to
    // either side of it.
    clock.setWallNow(std::chrono::hours(24 * 365 * 50));
    const qint64 nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(clock.wallNow()).count();
    const QDateTime future = QDateTime::fromMSecsSinceEpoch(nowMs + 60'000, Qt::UTC);
    const QDateTime past = QDateTime::fromMSecsSinceEpoch(nowMs - 60'000, Qt::UTC);
    struct Case {
        const char* name;
        std::optional<bool> flag;
        std::optional<QDateTime> until;
        bool muted;
    };
    const Case cases[] = {
        {"flag true", true, std::nullopt, true},
        {"flag true, the end past", true, past, true},
        {"no flag, the end to come", std::nullopt, future, true},
        {"no flag, the end past", std::nullopt, past, false},
        {"no flag, no end", std::nullopt, std::nullopt, false},
        {"flag false, the end to come", false, future, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GroupMember member;
        member.chatBanned = c.flag;
        member.chatBannedUntil = c.until;
        EXPECT_EQ(isMemberMuted(member, clock), c.muted);
    }
}

TEST_F(MemberAdministrationTest, WhoMayActOnWhom)
{
    const QString id = addGroup();
    auto owner = loaded(0, id);
    auto admin = loaded(1, id);
    auto member = loaded(2, id);
    // A second admin for the admin-on-admin row.
    const QString noahId = world.addUsers({QStringLiteral("Noah")}).value(0);
    // Noah joins as a plain member and is promoted in a second step, because an addition carries
    // no role.
    ASSERT_TRUE(runTask(owner->addMembers({userWith(noahId, QStringLiteral("Noah"))}), kLong));
    settle();
    ASSERT_TRUE(runTask(owner->setMemberRole(noahId, GroupRole::Admin), kLong));
    settle();
    // The admin's list was loaded before Noah came, and the "admin on another admin" row looks him
    // up in that very list. The table is built from each viewer's own detail, not from the
    // owner's.
    runTask(admin->loadMembersPage(true), kLong);
    runTask(member->loadMembersPage(true), kLong);
    struct Case {
        const char* name;
        std::shared_ptr<GroupDetailViewModel> viewer;
        QString target;
        QList<Kind> kinds;
    };
    // The owner gets three actions on anyone but itself, the first depending on the target's role.
    // An admin may only remove, and only plain members; a plain member may do nothing.
    const QList<Case> cases = {
        {"owner on a member", owner, memberId, {Kind::MakeAdmin, Kind::TransferOwnership, Kind::Remove}},
        {"owner on an admin", owner, adminId, {Kind::DismissAdmin, Kind::TransferOwnership, Kind::Remove}},
        {"owner on itself", owner, ownerId, {}},
        {"admin on a member", admin, memberId, {Kind::Remove}},
        {"admin on another admin", admin, noahId, {}},
        {"admin on the owner", admin, ownerId, {}},
        {"admin on itself", admin, adminId, {}},
        {"member on a member", member, memberId, {}},
        {"member on the admin", member, adminId, {}},
        {"member on the owner", member, ownerId, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<GroupMember> target = memberOf(*c.viewer, c.target);
        ASSERT_TRUE(target);
        EXPECT_EQ(kindsOf(memberActionsFor(*c.viewer, *target, english(), nullptr)), c.kinds);
    }
    // The labels are checked by position, which relies on the order the table above has just
    // confirmed.
    const QList<MemberAction> labels = memberActionsFor(*owner, *memberOf(*owner, memberId), english(), nullptr);
    ASSERT_EQ(labels.size(), 3);
    EXPECT_EQ(labels[0].label, QStringLiteral("Make admin"));
    EXPECT_EQ(labels[1].label, QStringLiteral("Transfer ownership"));
    EXPECT_EQ(labels[2].label, QStringLiteral("Remove from group"));
    EXPECT_FALSE(labels[0].destructive);
    EXPECT_TRUE(labels[2].destructive);
    // The target is the admin this time, so the first label is the dismissal and not the
    // promotion.
    const QList<MemberAction> chinese =
        memberActionsFor(*owner, *memberOf(*owner, adminId), AppLocalizations::chinese(), nullptr);
    ASSERT_EQ(chinese.size(), 3);
    EXPECT_EQ(chinese[0].label, QStringLiteral("取消管理员"));
    EXPECT_EQ(chinese[1].label, QStringLiteral("转让群主"));
    EXPECT_EQ(chinese[2].label, QStringLiteral("移出群组"));
}

// One operation at a time per detail: a held removal of Mia blocks the changes to Adam, although
// his row goes on offering its actions.
TEST_F(MemberAdministrationTest, WhileARemovalWaitsTheMemberIsBusyAndAnotherOperationIsRefused)
{
    const QString id = addGroup();
    auto owner = loaded(0, id);
    RecordingToasts toasts;
    ToastController::instance().resetForTesting();
    // The controller is shared by the whole process and keeps this pointer to a local object, so
    // the presenter is taken out again at the end of the test.
    ToastController::instance().setPresenter(&toasts);
    // The held answer leaves a window in which the removal is under way; the checks up to its
    // completion all happen inside that window.
    hold("DELETE", memberPath(id, memberId), 1500);
    // Samples the busy member at each change notification. The sequence shows afterwards that
    // listeners were told both of the start and of the end.
    QList<std::optional<QString>> busyAtChanges;
    QObject::connect(owner.get(), &ViewModelBase::changed, [&] { busyAtChanges << owner->busyMemberId(); });
    auto removal = owner->removeMember(memberId);
    ASSERT_TRUE(waitUntil([&] { return owner->busyMemberId().has_value(); }, kLong));
    EXPECT_EQ(owner->busyMemberId(), memberId);
    EXPECT_TRUE(memberActionsFor(*owner, *memberOf(*owner, memberId), english(), nullptr).isEmpty())
        << "the busy member offers nothing";
    EXPECT_FALSE(memberActionsFor(*owner, *memberOf(*owner, adminId), english(), nullptr).isEmpty());

    // Choosing the admin's dismissal answers false at once: no request, no
    // notification, and the failure toast with lastError as it stood (none).
    const int changesBefore = static_cast<int>(busyAtChanges.size());
    // Role, ownership and ban go through the same guard. Each returns false without a notification
    // and without touching lastError, so a listener sees no trace of the attempt.
    EXPECT_FALSE(runTask(owner->setMemberRole(adminId, GroupRole::Member), kLong));
    EXPECT_FALSE(runTask(owner->transferOwnership(adminId), kLong));
    EXPECT_FALSE(runTask(owner->setMemberChatBan(adminId, true), kLong));
    EXPECT_EQ(busyAtChanges.size(), changesBefore);
    EXPECT_EQ(owner->lastError(), std::nullopt);
    QWidget screen;
    runTask(runMemberActionFlow(&screen, owner, Kind::DismissAdmin, *memberOf(*owner, adminId)), kLong);
    EXPECT_EQ(toasts.shown, QStringList{QStringLiteral("Something went wrong. Please try again.")});
    // The request log proves that the refusals were made on the client; a refusal by the server
    // would have left an entry here.
    EXPECT_TRUE(requestsOf("PUT", memberPath(id, adminId) + "/role").isEmpty());
    EXPECT_TRUE(requestsOf("POST", QStringLiteral("/api/groups/") + id + "/transfer-ownership").isEmpty());

    EXPECT_TRUE(runTask(std::move(removal), kLong));
    EXPECT_EQ(owner->busyMemberId(), std::nullopt);
    EXPECT_FALSE(memberOf(*owner, memberId)) << "the row goes at once";
    // The first notification must already show Mia as busy and the last must show nobody. How many
    // come in between is left open.
    ASSERT_GE(busyAtChanges.size(), 2);
    EXPECT_EQ(busyAtChanges.first(), memberId);
    EXPECT_EQ(busyAtChanges.last(), std::nullopt);

    // A refused operation keeps the last failure's text for its toast.
    toasts.shown.clear();
    // Nothing is busy now, so this request does go out and the failure is the server's own. It
    // gives lastError a value for the next step to clear.
    EXPECT_FALSE(runTask(owner->removeMember(ownerId), kLong)) << "the server refuses the owner's own removal";
    ASSERT_TRUE(owner->lastError());
    EXPECT_EQ(owner->lastError()->statusCode(), 403);
    // Held again, so lastError can be read while the removal is running. Read after the end, it
    // would not show that the start had cleared it.
    hold("DELETE", memberPath(id, adminId), 1500);
    auto second = owner->removeMember(adminId);
    ASSERT_TRUE(waitUntil([&] { return owner->busyMemberId().has_value(); }, kLong));
    EXPECT_EQ(owner->lastError(), std::nullopt) << "a started operation clears the old failure";
    EXPECT_TRUE(runTask(std::move(second), kLong));
    ToastController::instance().setPresenter(nullptr);
    ToastController::instance().resetForTesting();
}

TEST_F(MemberAdministrationTest, AChatBanPutsAnEmptyObjectAndALiftDeletesWithoutABody)
{
    const QString id = addGroup();
    auto owner = loaded(0, id);
    // setMemberChatBan takes no end time, so a ban with one has to be seeded through the admin
    // route. The later checks need an end time that can be kept or cleared.
    const QString until = QDateTime::currentDateTimeUtc().addDays(2).toString(Qt::ISODateWithMs);
    admin.call("POST", QStringLiteral("/__admin/groups/") + id + "/members/" + memberId + "/chat-ban",
               QJsonObject{{QStringLiteral("chatBannedUntil"), until}});
    // The seeded ban changed the server alone; reloading the page brings its end time into the
    // owner's list.
    runTask(owner->loadMembersPage(true), kLong);
    ASSERT_TRUE(memberOf(*owner, memberId)->chatBannedUntil);

    EXPECT_TRUE(runTask(owner->setMemberChatBan(memberId, true), kLong));
    const auto puts = requestsOf("PUT", memberPath(id, memberId) + "/chat-ban");
    ASSERT_EQ(puts.size(), 1);
    // The body is an empty JSON object, not an empty body. The lift below is the opposite case and
    // must send no body.
    EXPECT_EQ(puts[0].value("bodyText").toString(), QStringLiteral("{}"));
    EXPECT_EQ(puts[0].value("headers").toObject().value("lang").toString(), QStringLiteral("en"));
    EXPECT_EQ(memberOf(*owner, memberId)->chatBanned, true);
    EXPECT_TRUE(memberOf(*owner, memberId)->chatBannedUntil) << "a ban keeps the end time";

    EXPECT_TRUE(runTask(owner->setMemberChatBan(memberId, false), kLong));
    const auto deletes = requestsOf("DELETE", memberPath(id, memberId) + "/chat-ban");
    ASSERT_EQ(deletes.size(), 1);
    EXPECT_TRUE(deletes[0].value("bodyText").toString().isEmpty());
    EXPECT_EQ(deletes[0].value("headers").toObject().value("lang").toString(), QStringLiteral("en"));
    // The flag is an optional: after a lift it is present and false, not absent. By the flag-first
    // rule this reads as not muted whatever end time a record names.
    EXPECT_EQ(memberOf(*owner, memberId)->chatBanned, false);
    EXPECT_FALSE(memberOf(*owner, memberId)->chatBannedUntil) << "a lift clears the end time";

    // The member is not banned by someone without the right; the record stays.
    auto plain = loaded(2, id);
    // Mia has no right to ban, and the 403 must leave her copy of the admin's row as it was.
    EXPECT_FALSE(runTask(plain->setMemberChatBan(adminId, true), kLong));
    ASSERT_TRUE(plain->lastError());
    EXPECT_EQ(plain->lastError()->statusCode(), 403);
    EXPECT_EQ(memberOf(*plain, adminId)->chatBanned, false);
}

TEST_F(MemberAdministrationTest, ARemovalCountsOneLessOrTheRemainingSummariesAndReloadsNoPage)
{
    const QString id = addGroup();
    struct Case {
        const char* name;
        std::optional<qint64> count;  // none: the record's count unknown
        int after;
    };
    // With a count of 10 the removal gives 9, although just three people are listed, so the count
    // is reduced and not recounted. With 0 or no count there is nothing sensible to reduce, and
    // the two summaries left of three are counted instead.
    const Case cases[] = {
        {"a known count", 10, 9},
        {"a count of 0", 0, 2},
        {"no count", std::nullopt, 2},
    };
    auto seeded = loaded(0, id);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a copy of the seeded detail's record with its own count put in.
        // The removal acts on another detail built from that copy, so the next case again finds
        // three summaries, which the assertion below confirms.
        GroupConversation::Fields fields = seeded->group().fields();
        fields.memberCount = c.count;
        auto detail = std::make_shared<GroupDetailViewModel>(GroupConversation(fields), sides[0].groups, nullptr);
        details.push_back(detail);
        ASSERT_EQ(detail->memberCount(), c.count);
        ASSERT_EQ(detail->group()->memberUsers.size(), 3);
        settle();
        const int pagesBefore = static_cast<int>(requestsOf("GET", membersPath(id)).size());
        EXPECT_TRUE(runTask(detail->removeMember(memberId), kLong));
        settle();
        EXPECT_EQ(detail->memberCount(), c.after);
        EXPECT_EQ(detail->group()->memberUsers.size(), 2);
        EXPECT_EQ(detail->group()->members.size(), 2);
        EXPECT_EQ(requestsOf("GET", membersPath(id)).size(), pagesBefore) << "no member page is reloaded";
        // The member back for the next case.
        ASSERT_TRUE(runTask(detail->addMembers({userWith(memberId, QStringLiteral("Mia"))}), kLong));
        settle();
    }
}

TEST_F(MemberAdministrationTest, ARoleChangeOrATransferTakesTheAnswerAndReloadsTheFirstPage)
{
    const QString id = addGroup();
    auto owner = loaded(0, id);
    settle();
    // The baseline after the load has settled. Each operation below must add exactly one page
    // request to it.
    int pages = static_cast<int>(requestsOf("GET", membersPath(id)).size());

    EXPECT_TRUE(runTask(owner->setMemberRole(memberId, GroupRole::Admin), kLong));
    // Read before settle, so the new role can only be relied on here if it was taken from the
    // answer to the role request itself.
    EXPECT_EQ(owner->group().roleOf(memberId), GroupRole::Admin) << "the answer is taken before the reload";
    const auto roleBodies = requestsOf("PUT", memberPath(id, memberId) + "/role");
    ASSERT_EQ(roleBodies.size(), 1);
    EXPECT_EQ(roleBodies[0].value("headers").toObject().value("lang").toString(), QStringLiteral("en"));
    settle();
    EXPECT_EQ(requestsOf("GET", membersPath(id)).size(), pages + 1);
    pages += 1;

    EXPECT_TRUE(runTask(owner->transferOwnership(adminId), kLong));
    // One answer changes two roles, the viewer's own and the new owner's, and the record must show
    // both before the page is read again.
    EXPECT_EQ(owner->group().myRole(), GroupRole::Admin) << "the old owner becomes an admin";
    EXPECT_EQ(owner->group().roleOf(adminId), GroupRole::Owner);
    settle();
    EXPECT_EQ(requestsOf("GET", membersPath(id)).size(), pages + 1);
    EXPECT_EQ(owner->busyMemberId(), std::nullopt);
}

TEST_F(MemberAdministrationTest, AnAdditionTakesTheAnswerCountsItsSummariesAndFailsQuietly)
{
    // Mia is not in the group at the start; adding her is what brings the count to 3.
    const QString id = addGroup({}, false);
    auto owner = loaded(0, id);
    int notifications = 0;
    QObject::connect(owner.get(), &ViewModelBase::changed, [&] { ++notifications; });
    EXPECT_TRUE(runTask(owner->addMembers({sides[2].client->asPeer(QStringLiteral("Mia"))}), kLong));
    EXPECT_EQ(owner->memberCount(), 3);
    EXPECT_TRUE(memberOf(*owner, memberId));
    const auto posts = requestsOf("POST", membersPath(id));
    ASSERT_EQ(posts.size(), 1);
    // The exact body, with the bare ids under userIds. The names in the summaries are not sent.
    EXPECT_EQ(posts[0].value("bodyText").toString(), QStringLiteral("{\"userIds\":[\"%1\"]}").arg(memberId));
    settle();

    auto plain = loaded(2, id);
    // Notifications from loading have to be over before the counter is connected, since the check
    // below expects exactly none.
    settle();
    int plainNotifications = 0;
    QObject::connect(plain.get(), &ViewModelBase::changed, [&] { ++plainNotifications; });
    // The group is locked after Mia's detail has loaded, so it is the server that refuses her
    // addition, with a 403.
    changeGroup(id, QJsonObject{{QStringLiteral("locked"), true}});
    EXPECT_FALSE(runTask(plain->addMembers({sides[0].client->asPeer(QStringLiteral("Olive"))}), kLong));
    ASSERT_TRUE(plain->lastError());
    EXPECT_EQ(plain->lastError()->statusCode(), 403);
    EXPECT_EQ(plainNotifications, 0) << "a failed addition notifies nobody";
    EXPECT_GT(notifications, 0);
}

TEST_F(MemberAdministrationTest, LiveTheNewAdminSeesItsRoleAndABannedMemberCannotSend)
{
    const QString id = addGroup();
    auto owner = loaded(0, id);
    connectSocket(1);
    auto bob = liveDetailOf(1, id);
    runTask(bob->ensureLoaded(), kLong);
    runTask(bob->loadMembersPage(true), kLong);
    settle();
    // As the group chat does: "conversation:updated" refreshes the detail.
    auto forwarding = sides[1].client->socket->listen(
        &SocketService::conversationUpdatedStream, bob.get(),
        [bob](const QJsonObject&) { startDetached(bob->refresh(), "test", "refresh"); });

    // The member profile first: an admin demoted to member, then made admin again.
    EXPECT_TRUE(runTask(owner->setMemberRole(adminId, GroupRole::Member), kLong));
    // The role alone is not enough to wait for: the page is loaded once the refresh that brought
    // the role has ended too.
    ASSERT_TRUE(waitUntil([&] { return bob->group().myRole() == GroupRole::Member && !bob->isRefreshing(); }, kLong));
    runTask(bob->loadMembersPage(true), kLong);
    EXPECT_TRUE(memberActionsFor(*bob, *memberOf(*bob, memberId), english(), nullptr).isEmpty());

    EXPECT_TRUE(runTask(owner->setMemberRole(adminId, GroupRole::Admin), kLong));
    ASSERT_TRUE(waitUntil([&] { return bob->group().myRole() == GroupRole::Admin && !bob->isRefreshing(); }, kLong));
    runTask(bob->loadMembersPage(true), kLong);
    EXPECT_EQ(kindsOf(memberActionsFor(*bob, *memberOf(*bob, memberId), english(), nullptr)),
              QList<Kind>{Kind::Remove});
    QObject::disconnect(forwarding);
    {
        // Bob's members page now offers him Remove on the plain member only.
        GroupMembersScreen page(bob);
        // The screen works on Bob's live detail, so its rows are read once no page load is running
        // and the pending events have been handled.
        ASSERT_TRUE(waitUntil([&] { return !bob->isLoadingMembers(); }, kLong));
        QCoreApplication::processEvents();
        std::optional<GroupMembersItem> mia;
        std::optional<GroupMembersItem> olive;
        for (const GroupMembersItem& item : page.list()->membersModel()->items()) {
            if (item.key == memberId)
                mia = item;
            if (item.key == ownerId)
                olive = item;
        }
        // Both rows must have been found; the checks after this dereference them.
        ASSERT_TRUE(mia && olive);
        EXPECT_TRUE(mia->row.hasActions);
        EXPECT_EQ(kindsOf(page.actionsFor(mia->row.member)), QList<Kind>{Kind::Remove});
        EXPECT_FALSE(olive->row.hasActions);
    }

    EXPECT_EQ(refusalOf(sides[2].client, id), std::nullopt);
    EXPECT_TRUE(runTask(owner->setMemberChatBan(memberId, true), kLong));
    // The same send that was accepted a moment ago is now refused by the server, and accepted
    // again after the lift.
    EXPECT_EQ(refusalOf(sides[2].client, id), std::make_pair(403, QStringLiteral("CHAT_BANNED")));
    EXPECT_TRUE(runTask(owner->setMemberChatBan(memberId, false), kLong));
    EXPECT_EQ(refusalOf(sides[2].client, id), std::nullopt);
    // Three sends were tried, one before the ban, one during it and one after the lift. The
    // refused one must not have been stored, which leaves 2.
    EXPECT_EQ(world.storedMessages(id).size(), 2);
}

}  // namespace
