// Leaving, dissolving and deleting a group against the reference server,
// with three clients: the repository's answers and refusals (and their
// `lang`), the view model's results with the cached state they forget, and
// the flows on a test page: the dialogs in their order, the owner's way
// through the ownership transfer, the toasts, the callbacks and the page
// closing while a request runs.
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/groups/group_exit_flows.h"
#include "lib/transport/api/chat_records.h"
#include "lib/transport/http/http_error.h"
#include "lib/transport/repositories/repository_errors.h"
#include "tests/groups/group_detail_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/screen_support.h"

#include <stdexcept>

using namespace quillo;
using namespace quillo::testing;

namespace {

// Answers the confirmations in order (false once the script is used up) and
// keeps what each asked.
class ScriptedDialogs : public DialogHooks {
public:
    QList<bool> answers;
    QList<ConfirmDialogRequest> asked;

    QStringList titles() const
    {
        QStringList out;
        for (const ConfirmDialogRequest& request : asked)
            out << request.title;
        return out;
    }
    QCoro::Task<bool> confirm(ConfirmDialogRequest request) override
    {
        // The request is recorded before it is answered. A dialog the test did not expect is
        // therefore declined, which ends the flow instead of blocking it, and still shows up in
        // titles().
        asked << request;
        const bool answer = answers.isEmpty() ? false : answers.takeFirst();
        co_return answer;
    }
    QCoro::Task<void> inform(InfoDialogRequest) override { co_return; }
};

// The page the flows run on.
struct TestPage {
    // The flows ask for this through stillShown before they touch the page. It is a plain flag, so
    // a test can close the page at any moment.
    bool shown = true;
    int left = 0;
    int historyDeleted = 0;
    // A list and not a single text, so a page closed twice would be noticed.
    QStringList closedWith;
};

// Stands in for the transfer page: hands the group to `to` through the view
// model (a real transfer on the server) and answers true, or answers
// nothing as a page left by its back button does.
struct TransferScript {
    std::optional<QString> to;
    int opened = 0;
};

// The detail is taken by value so that the coroutine frame keeps it alive across the await. The
// script is a plain pointer and must outlive the task; here it is a member of the fixture.
QCoro::Task<std::optional<bool>> runTransfer(std::shared_ptr<GroupDetailViewModel> detail, TransferScript* script)
{
    // Counted before the early return, so a page left by its back button counts as opened too.
    ++script->opened;
    if (!script->to)
        co_return std::nullopt;
    auto transferring = detail->transferOwnership(*script->to);
    // A transfer the server refuses answers false, which is different from the empty answer of a
    // page that was left.
    const bool transferred = co_await std::move(transferring);
    const std::optional<bool> answer = transferred;
    co_return answer;
}

QCoro::Task<std::optional<QString>> failingUserId()
{
    // The co_return after the throw is never reached, but it makes this function a coroutine. The
    // exception is then kept in the task and meets whoever awaits it; without it the call itself
    // would throw.
    throw std::runtime_error("keychain locked");
    co_return std::nullopt;
}

// Dialog titles as the flows show them in English. SetUp sets that language, so the tests can
// compare the texts literally and use them to tell which dialog was asked.
const char* kLeave = "Leave group";
const char* kTransferFirst = "Transfer ownership";
const char* kDissolve = "Dissolve group";
const char* kDelete = "Delete";

class GroupExitTest : public GroupDetailTest {
protected:
    void SetUp() override
    {
        GroupDetailTest::SetUp();
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
        setDialogHooks(&dialogs);
        // The toast controller is shared by the whole process, so it is emptied before and after
        // each test.
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(&toasts);
        setTransferOwnershipOpener(
            [this](std::shared_ptr<GroupDetailViewModel> detail) { return runTransfer(std::move(detail), &transfer); });
    }

    void TearDown() override
    {
        // Settling comes first, while the dialogs, the toasts and the opener are still installed,
        // so that work left running still finds them. They are removed afterwards because they
        // point into this fixture, which is destroyed after TearDown.
        settle();
        setTransferOwnershipOpener({});
        setDialogHooks(nullptr);
        ToastController::instance().setPresenter(nullptr);
        ToastController::instance().resetForTesting();
        GroupDetailTest::TearDown();
    }

    GroupExitHost host()
    {
        GroupExitHost h;
        // The callbacks point at the fixture's page and not at a copy. Assigning a new TestPage
        // resets that same object, so a host made earlier sees the reset as well.
        TestPage* p = &page;
        h.stillShown = [p] { return p->shown; };
        h.onLeft = [p] { ++p->left; };
        h.onHistoryDeleted = [p] { ++p->historyDeleted; };
        // Closing also marks the page as gone, so stillShown answers false for whatever the flow
        // does afterwards.
        h.close = [p](QString answer) {
            p->closedWith << answer;
            p->shown = false;
        };
        return h;
    }

    std::shared_ptr<GroupDetailViewModel> loaded(int side, const QString& id)
    {
        auto detail = detailOf(side, id);
        runTask(detail->refresh(), kGroupWait);
        EXPECT_TRUE(detail->isLoaded());
        return detail;
    }

    int requestCount(const char* method, const QString& path)
    {
        // Paths contain the group's id, so for a newly added group the count starts at zero.
        return static_cast<int>(requestsOf(QString::fromLatin1(method), path).size());
    }
    QString leavePath(const QString& id) const
    {
        return QStringLiteral("/api/groups/") + id + QStringLiteral("/leave");
    }
    QString groupPath(const QString& id) const { return QStringLiteral("/api/groups/") + id; }
    QString conversationPath(const QString& id) const { return QStringLiteral("/api/conversations/") + id; }

    // Who the server says is in the group: user id → role.
    QJsonObject storedMembers(const QString& id)
    {
        QJsonObject roles;
        // Read from the server's own data, so it shows what really happened there, whatever the
        // view models still hold.
        for (const QJsonValue& entry : world.stored(id).value(QStringLiteral("members")).toArray())
            roles.insert(entry[QStringLiteral("userId")].toString(), entry[QStringLiteral("role")]);
        return roles;
    }

    // GoogleTest builds a new fixture for each test, but the table tests run many cases on one.
    // They have to reset these four by hand at the start of each case.
    ScriptedDialogs dialogs;
    RecordingToasts toasts;
    TestPage page;
    TransferScript transfer;
};

TEST_F(GroupExitTest, TheRepositoryReadsTheLeaveAndPassesOnEveryOtherRefusal)
{
    const QString id = addGroup();
    const QString alone = world
                              .addConversation(QJsonObject{{QStringLiteral("type"), QStringLiteral("GROUP")},
                                                           {QStringLiteral("name"), QStringLiteral("Solo")},
                                                           {QStringLiteral("members"), QJsonArray{ownerId}},
                                                           {QStringLiteral("owner"), ownerId}})
                              .id;
    GroupRepository& owner = *sides[0].groups;
    GroupRepository& member = *sides[2].groups;

    enum class Expect { OwnerMustTransfer, PassedOn };
    struct Refusal {
        const char* name;
        QJsonValue body;  // undefined: the server's own answer
        Expect expect;
    };
    // All three refusals have status 409. Only the code in the body tells the owner's case from
    // the others, and a body that is no object has none to offer, so it is passed on as a plain
    // HTTP error.
    const Refusal refusals[] = {
        {"the owner with members left", QJsonValue(QJsonValue::Undefined), Expect::OwnerMustTransfer},
        {"a 409 with another code",
         QJsonObject{{QStringLiteral("code"), QStringLiteral("GROUP_LOCKED")},
                     {QStringLiteral("message"), QStringLiteral("The group is locked")}},
         Expect::PassedOn},
        {"a 409 whose body is no JSON object", QJsonValue(QStringLiteral("Conflict")), Expect::PassedOn},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        // Without a prepared answer the request reaches the server's own rule, which refuses the
        // owner while others are still in the group.
        if (!r.body.isUndefined())
            admin.respond(scope, "POST", leavePath(id), 409, r.body);
        bool mustTransfer = false;
        std::optional<int> status;
        try {
            runTask(owner.leaveGroup(id), kGroupWait);
        } catch (const OwnerMustTransferError&) {
            mustTransfer = true;
        } catch (const HttpError& error) {
            status = error.statusCode();
        }
        EXPECT_EQ(mustTransfer, r.expect == Expect::OwnerMustTransfer);
        if (r.expect == Expect::PassedOn) {
            EXPECT_EQ(status, 409);
        }
    }

    // The returned flag says whether the leave dissolved the group: false while others remain,
    // true when the last member goes.
    EXPECT_FALSE(runTask(member.leaveGroup(id), kGroupWait)) << "a member leaves; the group stays";
    EXPECT_TRUE(runTask(owner.leaveGroup(alone), kGroupWait)) << "the last one out dissolves the group";
    EXPECT_FALSE(storedMembers(id).contains(memberId));

    bool forbidden = false;
    try {
        runTask(sides[1].groups->deleteGroup(id), kGroupWait);
    } catch (const HttpError& error) {
        forbidden = error.statusCode() == 403;
    }
    EXPECT_TRUE(forbidden) << "only the owner dissolves";
    // The admin may not dissolve the group but can still leave it by deleting the conversation.
    // The order matters: the owner's deleteGroup in the next line ends the group for everyone.
    EXPECT_EQ(runTask(sides[1].groups->deleteConversation(id), kGroupWait), DeleteConversationOutcome::Left);
    runTask(owner.deleteGroup(id), kGroupWait);

    for (const QString& path : {leavePath(id), groupPath(id), conversationPath(id)}) {
        const QList<QJsonObject> sent = requestsOf(path == leavePath(id) ? "POST" : "DELETE", path);
        // Needed because the loop after it would pass without checking anything if no request had
        // been recorded. The refused requests are in these lists too, so their language header is
        // checked as well.
        ASSERT_FALSE(sent.isEmpty()) << path.toStdString();
        for (const QJsonObject& request : sent)
            EXPECT_EQ(request.value("headers").toObject().value("lang").toString(), "en") << path.toStdString();
    }
}

TEST_F(GroupExitTest, TheViewModelAnswersEachOutcomeAndForgetsTheGroupOnlyOnSuccess)
{
    const QString id = addGroup();
    auto owner = loaded(0, id);
    auto member = loaded(2, id);
    // Written and awaited here so that the entry surely exists. The check-in entry below is made
    // up for the same reason. Both counts are asserted to be 1, which makes the later 0 proof of a
    // removal.
    runTask(member->writeAccessSnapshot(), kGroupWait);
    GroupCheckInSnapshot checkIn;
    checkIn.groupId = id;
    checkIn.today = QStringLiteral("2026-12-31");
    checkIn.timezone = QStringLiteral("UTC");
    checkIn.cachedAtUtc = QDateTime::currentDateTimeUtc();
    runTask(sides[2].cache->writeCheckIn(checkIn), kGroupWait);
    ASSERT_EQ(sides[2].cache->accessEntries(), 1);
    ASSERT_EQ(sides[2].cache->checkInEntries(), 1);
    // Lets notifications still due from loading arrive before the counter is connected.
    settle();
    const QList<GroupMember> membersBefore = member->group()->members;
    int notified = 0;
    QObject::connect(member.get(), &ViewModelBase::changed, [&] { ++notified; });

    // The refusal becomes a result of its own and leaves lastError empty, so a caller can offer
    // the transfer instead of showing an error.
    EXPECT_EQ(runTask(owner->leaveGroup(), kGroupWait), GroupLeaveResult::ownerMustTransfer);
    EXPECT_FALSE(owner->lastError()) << "the owner's refusal is no error";
    EXPECT_EQ(toString(GroupLeaveResult::ownerMustTransfer), "GroupLeaveResult.ownerMustTransfer");

    admin.respond(scope, "POST", leavePath(id), 500, QJsonObject{{"code", "INTERNAL"}, {"message", "Down"}});
    EXPECT_EQ(runTask(member->leaveGroup(), kGroupWait), GroupLeaveResult::failed);
    ASSERT_TRUE(member->lastError());
    EXPECT_EQ(member->lastError()->statusCode(), 500);
    EXPECT_EQ(sides[2].cache->accessEntries(), 1) << "a failure keeps the cached state";

    // The prepared 500 was used up by the call before, so the same call now reaches the server and
    // succeeds.
    EXPECT_EQ(runTask(member->leaveGroup(), kGroupWait), GroupLeaveResult::left);
    EXPECT_FALSE(member->lastError()) << "cleared when the next operation starts";
    EXPECT_EQ(sides[2].cache->accessEntries(), 0);
    EXPECT_EQ(sides[2].cache->checkInEntries(), 0);
    // Goes through the raw keys as well as the two counters, so an entry kept under another name
    // would be found if its key contains the group's id.
    for (const QString& key : sides[2].client->preferences->keys())
        EXPECT_FALSE(key.contains(id)) << key.toStdString();
    EXPECT_EQ(notified, 0) << "none of the three notifies";
    EXPECT_EQ(member->group()->members, membersBefore) << "the record stays as it was";

    EXPECT_FALSE(runTask(member->deleteHistory(), kGroupWait)) << "no longer a member";
    ASSERT_TRUE(member->lastError());
    // The same lost membership gives a different status here: deleting the conversation answers
    // 404, while reading the group's detail answers 403.
    EXPECT_EQ(member->lastError()->statusCode(), 404);

    auto adminDetail = loaded(1, id);
    EXPECT_FALSE(runTask(adminDetail->dissolveGroup(), kGroupWait));
    ASSERT_TRUE(adminDetail->lastError());
    EXPECT_EQ(adminDetail->lastError()->statusCode(), 403);
    EXPECT_TRUE(runTask(owner->dissolveGroup(), kGroupWait));
    EXPECT_FALSE(owner->lastError());
}

// The server already let the user go: a cache that cannot forget the group
// must not turn that into a failure the user would retry in vain.
TEST_F(GroupExitTest, AFailedCacheRemovalAfterTheServerAnsweredIsLoggedNotFailed)
{
    const QString id = addGroup();
    // A cache that cannot even tell whose entries to remove.
    auto brokenCache = std::make_shared<GroupAccessCache>(sides[2].client->preferences, &failingUserId);
    // Builds the view models by hand because they need the broken cache in place of the client's
    // own. They are put into the fixture's list so that they live as long as the others.
    auto viewModel = [&](int side) {
        auto detail = std::make_shared<GroupDetailViewModel>(row(id), sides[side].groups, brokenCache);
        details.push_back(detail);
        return detail;
    };
    LogCapture log;
    // The member goes first, then the admin, and the owner last, since dissolving the group any
    // earlier would leave the other two nothing to leave.
    auto member = viewModel(2);
    EXPECT_TRUE(runTask(member->deleteHistory(), kGroupWait));
    EXPECT_FALSE(member->lastError());
    auto adam = viewModel(1);
    EXPECT_EQ(runTask(adam->leaveGroup(), kGroupWait), GroupLeaveResult::left);
    EXPECT_FALSE(storedMembers(id).contains(memberId));
    EXPECT_FALSE(storedMembers(id).contains(adminId));
    auto owner = viewModel(0);
    EXPECT_TRUE(runTask(owner->dissolveGroup(), kGroupWait));
    EXPECT_FALSE(owner->lastError());
    // One line for each of the three operations: deleting the history, leaving and dissolving.
    EXPECT_EQ(log.startingWith("[GroupDetailViewModel] access cache remove failed: ").size(), 3)
        << log.lines().join("\n").toStdString();
}

TEST_F(GroupExitTest, LeaveFlowsTable)
{
    enum class Who { Owner, Member };
    const QString lockedText = QStringLiteral("The group is locked");
    const QJsonObject locked{{"code", "GROUP_LOCKED"}, {"message", lockedText}};
    const QJsonValue conflict(QStringLiteral("Conflict"));
    // The toast shows the message of the refusal's body. A bare JSON text has no message field, so
    // that case falls back to this general wording.
    const QString fallback = QStringLiteral("Something went wrong. Please try again.");
    struct Case {
        const char* name;
        Who who;
        QList<bool> answers;
        bool transfers;   // the transfer page hands the group to Adam, or is left by back
        int leaveStatus;  // the server's answer to the leave in place of its own; 0: its own
        QJsonValue leaveBody;
        QStringList dialogs;
        int leaveRequests;
        bool left;
        QStringList toasts;
    };
    // In the first case the first true accepts the transfer, the script hands the group to the
    // admin, and the second true confirms the leave, which sends one request. In the second the
    // transfer page answers nothing, so the flow stops without a second dialog or a request.
    const Case cases[] = {
        {"owner: transfers, leaves", Who::Owner, {true, true}, true, 0, {}, {kTransferFirst, kLeave}, 1, true, {}},
        {"owner: transfer page left", Who::Owner, {true}, false, 0, {}, {kTransferFirst}, 0, false, {}},
        {"owner: declines the transfer", Who::Owner, {false}, true, 0, {}, {kTransferFirst}, 0, false, {}},
        {"member: declines", Who::Member, {false}, false, 0, {}, {kLeave}, 0, false, {}},
        {"member: leaves", Who::Member, {true}, false, 0, {}, {kLeave}, 1, true, {}},
        {"member: 409, other code", Who::Member, {true}, false, 409, locked, {kLeave}, 1, false, {lockedText}},
        {"member: 409, no object", Who::Member, {true}, false, 409, conflict, {kLeave}, 1, false, {fallback}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = addGroup();
        const int side = c.who == Who::Owner ? 0 : 2;
        auto detail = loaded(side, id);
        dialogs.asked.clear();
        dialogs.answers = c.answers;
        toasts.shown.clear();
        page = TestPage();
        transfer = TransferScript();
        if (c.transfers)
            transfer.to = adminId;
        // Prepared only now because the path contains the new group's id.
        if (c.leaveStatus != 0)
            admin.respond(scope, "POST", leavePath(id), c.leaveStatus, c.leaveBody);

        runTask(leaveGroupPressed(detail, host()), kGroupWait);

        EXPECT_EQ(dialogs.titles(), c.dialogs);
        EXPECT_EQ(requestCount("POST", leavePath(id)), c.leaveRequests);
        EXPECT_EQ(page.left, c.left ? 1 : 0);
        // One expected flag covers the callback, the closing answer and the membership on the
        // server, so a page cannot report a leave that did not happen, or hide one that did.
        EXPECT_EQ(page.closedWith, c.left ? QStringList{"leave"} : QStringList{});
        EXPECT_EQ(toasts.shown, c.toasts) << "no toast follows a successful leave";
        const QString me = c.who == Who::Owner ? ownerId : memberId;
        EXPECT_EQ(storedMembers(id).contains(me), !c.left);
        if (!dialogs.asked.isEmpty() && dialogs.asked.first().title == kTransferFirst) {
            const ConfirmDialogRequest& first = dialogs.asked.first();
            EXPECT_EQ(first.confirmLabel, "Transfer ownership first");
            EXPECT_FALSE(first.destructive);
        }
        if (dialogs.titles().contains(kLeave)) {
            // The leave confirmation is the last dialog in each case that has it, also when the
            // transfer came before.
            const ConfirmDialogRequest& leave = dialogs.asked.last();
            EXPECT_EQ(leave.message, "You will leave this group. You can rejoin only if you receive the invite again.");
            EXPECT_TRUE(leave.destructive);
        }
    }
}

// The role changed on the server after the page read it: the server's 409
// leads into the same transfer-first dialog as the owner's own tap.
TEST_F(GroupExitTest, ANonOwnerRefusedBecauseTheServerMadeThemOwnerIsLedToTheTransfer)
{
    const QString id = addGroup();
    auto owner = loaded(0, id);
    // Loaded before the transfer on purpose: this view model goes on believing that its user is an
    // admin, so the flow starts with the plain leave dialog.
    auto adam = loaded(1, id);
    ASSERT_EQ(adam->group().myRole(), GroupRole::Admin);
    ASSERT_TRUE(runTask(owner->transferOwnership(adminId), kGroupWait));
    ASSERT_EQ(adam->group().myRole(), GroupRole::Admin) << "Adam's page has not heard of it";
    // The answers in turn: confirm the leave, which the server refuses because this user now owns
    // the group; accept the transfer; confirm the leave again. The script gives the group back to
    // its first owner in between, so the second request succeeds.
    dialogs.answers = {true, true, true};
    transfer.to = ownerId;

    runTask(leaveGroupPressed(adam, host()), kGroupWait);

    EXPECT_EQ(dialogs.titles(), (QStringList{kLeave, kTransferFirst, kLeave}));
    EXPECT_EQ(transfer.opened, 1);
    // The refusal is handled inside the flow, so the user sees the next dialog and no error.
    EXPECT_TRUE(toasts.shown.isEmpty()) << toasts.shown.join("|").toStdString();
    EXPECT_EQ(page.closedWith, QStringList{"leave"});
    EXPECT_FALSE(storedMembers(id).contains(adminId));
}

TEST_F(GroupExitTest, DissolveAndDeleteHistoryTable)
{
    enum class Flow { Dissolve, DeleteHistory };
    struct Case {
        const char* name;
        Flow flow;
        int side;
        QList<bool> answers;
        QStringList dialogs;
        int requests;  // DELETE of the group, or of its conversation
        bool closed;
        QStringList toasts;
    };
    const Case cases[] = {
        {"the owner dissolves", Flow::Dissolve, 0, {true}, {kDissolve}, 1, true, {"Group dissolved"}},
        {"a declined dissolve sends nothing", Flow::Dissolve, 0, {false}, {kDissolve}, 0, false, {}},
        // The transport shows a 403 in its own dialog: no toast repeats it.
        {"an admin's dissolve is refused", Flow::Dissolve, 1, {true}, {kDissolve}, 1, false, {}},
        {"a member deletes the history", Flow::DeleteHistory, 2, {true}, {kDelete}, 1, true, {"Chat history deleted"}},
        {"a declined delete sends nothing", Flow::DeleteHistory, 2, {false}, {kDelete}, 0, false, {}},
        // The stand-in page toasts nothing itself; the real one does.
        {"the owner transfers first and then stays", Flow::DeleteHistory, 0, {true}, {kTransferFirst}, 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = addGroup();
        auto detail = loaded(c.side, id);
        dialogs.asked.clear();
        dialogs.answers = c.answers;
        toasts.shown.clear();
        page = TestPage();
        transfer = TransferScript();
        // Taken from the expected dialogs, not from the ones shown, so a flow that skips the
        // transfer cannot also skip the checks for it. value(0) gives an empty text for an empty
        // list.
        const bool transferFirst = c.dialogs.value(0) == kTransferFirst;
        if (transferFirst)
            transfer.to = adminId;
        if (c.flow == Flow::Dissolve)
            runTask(dissolveGroupFlow(detail, host()), kGroupWait);
        else
            runTask(deleteHistoryPressed(detail, host()), kGroupWait);

        EXPECT_EQ(dialogs.titles(), c.dialogs);
        const QString path = c.flow == Flow::Dissolve ? groupPath(id) : conversationPath(id);
        // A refused dissolve still counts one request: it was sent, and the server said no. The
        // declined flows and the owner's transfer count none.
        EXPECT_EQ(requestCount("DELETE", path), c.requests);
        EXPECT_EQ(page.closedWith, c.closed ? QStringList{"leave"} : QStringList{});
        EXPECT_EQ(page.left, c.closed ? 1 : 0);
        // Leaving is reported by both flows when they succeed, the deleted history by its own flow
        // alone.
        EXPECT_EQ(page.historyDeleted, c.closed && c.flow == Flow::DeleteHistory ? 1 : 0);
        EXPECT_EQ(toasts.shown, c.toasts);
        if (transferFirst) {
            EXPECT_EQ(transfer.opened, 1);
            // The owner's way ends with the transfer: the admin now owns the group, and the
            // history is not deleted in the same go.
            EXPECT_EQ(storedMembers(id).value(adminId).toString(), "OWNER");
        }
        if (c.flow == Flow::Dissolve && c.side == 1) {
            EXPECT_TRUE(hooks.dialogTitles.contains("Action not allowed"))
                << hooks.dialogTitles.join("|").toStdString();
        }
        if (!dialogs.asked.isEmpty() && !transferFirst) {
            EXPECT_TRUE(dialogs.asked.first().destructive);
            EXPECT_EQ(dialogs.asked.first().confirmLabel,
                      c.flow == Flow::Dissolve ? "Dissolve group" : "Delete chat history");
        }
    }
}

// The page goes while the server works: the request still lands, but
// nothing is shown and no callback runs.
TEST_F(GroupExitTest, ClosingThePageWhileTheRequestRunsShowsNothing)
{
    struct Case {
        const char* name;
        const char* method;
        // A function and not a fixed text, because each case adds its group only inside the loop.
        std::function<QString(const QString&)> path;
        std::function<QCoro::Task<void>(std::shared_ptr<GroupDetailViewModel>, GroupExitHost)> flow;
        int side;
    };
    const Case cases[] = {
        {"leave", "POST", [this](const QString& id) { return leavePath(id); }, &leaveGroupPressed, 2},
        {"delete history", "DELETE", [this](const QString& id) { return conversationPath(id); }, &deleteHistoryPressed,
         2},
        {"dissolve", "DELETE", [this](const QString& id) { return groupPath(id); }, &dissolveGroupFlow, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = addGroup();
        auto detail = loaded(c.side, id);
        dialogs.asked.clear();
        dialogs.answers = {true};
        toasts.shown.clear();
        page = TestPage();
        // Holding the answer back for 300 ms opens the gap in which the page can go while the
        // request is under way.
        hold(QString::fromLatin1(c.method), c.path(id), 300);
        // Started detached because runTask would return only when the flow is over, too late to
        // close the page in the middle of it.
        startDetached(c.flow(detail, host()), "test", "flow");
        // The confirmation answered at once; the request is on its way.
        ASSERT_TRUE(waitUntil([&] { return runningDetachedTasks() > 0 && dialogs.asked.size() == 1; }, kGroupWait));
        // Set directly and not through the host's close(), so closedWith stays empty unless the
        // flow itself closes the page.
        page.shown = false;
        // Waits until the held answer has come back and the flow has ended. Without it the checks
        // below would pass simply because nothing had happened yet.
        settle();
        EXPECT_EQ(requestCount(c.method, c.path(id)), 1) << "the request went out and completed";
        EXPECT_TRUE(toasts.shown.isEmpty());
        EXPECT_EQ(page.left, 0);
        EXPECT_EQ(page.historyDeleted, 0);
        EXPECT_TRUE(page.closedWith.isEmpty());
        EXPECT_EQ(detail->isLoaded(), true);
    }
}

// Two clients: the owner dissolves and the other members hear
// "conversation:removed" for the group, as the chat list and the group chat
// already handle it.
TEST_F(GroupExitTest, DissolvingTellsTheOtherMembersLive)
{
    const QString id = addGroup();
    auto owner = loaded(0, id);
    // Connected before the dissolve, since the event is sent at that moment and a later connection
    // could miss it.
    connectSocket(2);
    QStringList removed;
    auto listening = sides[2].client->socket->listen(
        &SocketService::conversationRemovedStream, sides[2].client->socket.get(),
        [&removed](const QJsonObject& payload) { removed << payload.value("conversationId").toString(); });
    dialogs.answers = {true};

    runTask(dissolveGroupFlow(owner, host()), kGroupWait);

    // The event travels over the member's socket, apart from the owner's HTTP answer, so the end
    // of the flow does not mean that it has arrived.
    EXPECT_TRUE(waitUntil([&] { return !removed.isEmpty(); }, kGroupWait));
    // The handler writes into a local list by reference, so it is disconnected before that list
    // goes out of scope.
    QObject::disconnect(listening);
    EXPECT_EQ(removed, QStringList{id});
    EXPECT_EQ(page.closedWith, QStringList{"leave"});
    EXPECT_EQ(toasts.shown, QStringList{"Group dissolved"});
}

}  // namespace
