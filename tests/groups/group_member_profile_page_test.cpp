// The member profile page on the router against the reference server: who
// sees which buttons and cards, the values (mute state from the ban's end,
// the override after an action, the tapped record of a member gone
// elsewhere, "Not available"), the calls (a refused microphone, the video
// call's conversation, a call started meanwhile, a failed open), Message,
// the administrative actions with their toasts, and renders in both
// languages.
#include "lib/app/notifications/chat_route_args.h"
#include "lib/app/permissions/permission_service.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/base/service_locator.h"
#include "lib/calls/in_call_notifier.h"
#include "lib/calls/views/call_screen.h"
#include "lib/contacts/common_groups.h"
#include "lib/contacts/reports.h"
#include "lib/contacts/views/report_sheet.h"
#include "lib/groups/views/group_member_profile_page.h"
#include "lib/models/chat_session_records.h"
#include "lib/transport/repositories/contact_repositories.h"
#include "lib/transport/repositories/direct_conversation_cache.h"
#include "tests/app/permissions/scripted_permission_backend.h"
#include "tests/groups/group_exit_pages_fixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace quillo;
using namespace quillo::testing;

namespace {

// The permission service's pauses between its polls, skipped.
QCoro::Task<void> noPause(std::chrono::milliseconds)
{
    // Returning at once makes this a coroutine that finishes without waiting, so the service polls
    // again without delay.
    co_return;
}

// Opens the profile page as a chosen side, with the services the page looks up in the locator
// belonging to that side's client. The direct chat and the common groups list are replaced by
// recorders, so the tests see what would have been opened.
class GroupMemberProfilePageTest : public GroupExitPagesTest {
protected:
    void SetUp() override
    {
        // The base class goes first, because the world and the router used below are set up there.
        GroupExitPagesTest::SetUp();
        adaId = world.addUsers({QStringLiteral("Ada")}).value(0);
        outsiderId = world.addUsers({QStringLiteral("Zed")}).value(0);
        backend = std::make_shared<ScriptedPermissionBackend>();
        // The direct chat is another subsystem's page: this one records what
        // it was opened with.
        router->setPageBuilder(QStringLiteral("chat-detail"), [this](const RouteMatch& match) -> QWidget* {
            openedChats << match.extra.value<DirectChatRouteArgs>();
            return new QWidget();
        });
        router->setPageBuilder(QStringLiteral("common-groups"), [this](const RouteMatch& match) -> QWidget* {
            commonGroupsOf << match.extra.value<UserSummary>()->id;
            return new QWidget();
        });
    }

    // Undoes the process-wide state before the base class removes the clients. The order matters,
    // because the locator would otherwise go on holding repositories built on clients that are
    // gone.
    void TearDown() override
    {
        // Reset here as well as in the test that sets it: a failed ASSERT leaves that test early,
        // and the next test would then start with a call running.
        inCallNotifier().setValue(false);
        // Before the clients go: the registered services are theirs.
        ServiceLocator& locator = ServiceLocator::instance();
        locator.unregister<UsersRepository>();
        locator.unregister<ConversationRepository>();
        locator.unregister<DirectConversationCache>();
        locator.unregister<PermissionService>();
        GroupExitPagesTest::TearDown();
    }

    // Olive owns it, Adam and Ada are admins, Mia is a member.
    QString addCrew()
    {
        QJsonObject seed{{QStringLiteral("type"), QStringLiteral("GROUP")},
                         {QStringLiteral("name"), QStringLiteral("Crew")},
                         {QStringLiteral("members"), QJsonArray{ownerId, adminId, adaId, memberId}},
                         {QStringLiteral("owner"), ownerId},
                         {QStringLiteral("admins"), QJsonArray{adminId, adaId}}};
        return world.addConversation(seed).id;
    }

    // The services of the viewing client, as the app registers them.
    void registerServicesOf(int side)
    {
        ServiceLocator& locator = ServiceLocator::instance();
        ChatClient& client = *sides[side].client;
        locator.registerSingleton<UsersRepository>(std::make_shared<UsersRepository>(client.api));
        locator.registerSingleton<ConversationRepository>(client.conversations);
        locator.registerSingleton<DirectConversationCache>(client.cache);
        // The permission answers come from the scripted backend, which the tests change between
        // clicks through their own pointer to it.
        locator.registerSingleton<PermissionService>(std::make_shared<PermissionService>(backend, &noPause));
    }

    std::optional<GroupMember> memberOf(const GroupDetailViewModel& detail, const QString& userId)
    {
        for (const GroupMember& member : detail.group()->members) {
            if (member.user->id == userId)
                return member;
        }
        return std::nullopt;
    }

    // Pushes the page as a tap on a member row would, with the viewer's detail and the member's
    // record. A record passed as `tapped` takes precedence over the list, which is how someone no
    // longer in the group can be opened.
    GroupMemberProfilePage* open(int side, const QString& id, const QString& userId,
                                 std::optional<GroupMember> tapped = std::nullopt)
    {
        registerServicesOf(side);
        auto detail = detailFor(side, id);
        // The record is looked up in the loaded members, so the page has to be there before the
        // search.
        runTask(detail->loadMembersPage(true), kGroupWait);
        GroupMemberProfileArgs args;
        args.detail = detail;
        if (tapped)
            args.member = *tapped;
        else if (const auto member = memberOf(*detail, userId))
            args.member = *member;
        // Catches a person who was neither passed nor found; the page would otherwise be opened
        // for an empty record and fail later in a less obvious way.
        EXPECT_EQ(args.member.user->id, userId);
        auto* page = push<GroupMemberProfilePage>(QStringLiteral("/group-member-profile"), QVariant::fromValue(args));
        // The page asks for the common groups when it opens, and the rows are read after that
        // answer has come in.
        settle();
        QCoreApplication::processEvents();
        return page;
    }

    QString commonGroupsPath(const QString& userId) const
    {
        return QStringLiteral("/api/users/") + userId + QStringLiteral("/common-groups");
    }
    // The number of direct conversation requests the server has logged so far. It adds up over the
    // steps of a test, so each expectation includes the earlier opens.
    int directOpens() { return static_cast<int>(requestsOf("POST", "/api/conversations/direct").size()); }

    // The open app dialog's button by its name, once shown.
    // (A closed dialog may linger hidden until its deletion runs.)
    QAbstractButton* dialogButton(const QString& name)
    {
        QAbstractButton* shown = nullptr;
        waitUntil(
            [&] {
                for (QAbstractButton* button : window->findChildren<QAbstractButton*>(name)) {
                    if (button->isVisible())
                        shown = button;
                }
                return shown != nullptr;
            },
            kGroupWait);
        return shown;
    }

    // Until the microphone dialog has gone from the window.
    void waitForNoDialog()
    {
        EXPECT_TRUE(waitUntil(
            [&] {
                for (QAbstractButton* button :
                     window->findChildren<QAbstractButton*>(QStringLiteral("microphoneDialogCancel"))) {
                    if (button->isVisible())
                        return false;
                }
                return true;
            },
            kGroupWait));
    }

    // A record without a ban flag. The mute state then rests on the end time a test adds, or is
    // "Not muted" when it adds none.
    static GroupMember outsider(const QString& id, bool deleted)
    {
        UserSummary::Fields fields;
        fields.id = id;
        fields.displayName = QStringLiteral("Zed");
        fields.deleted = deleted;
        GroupMember member;
        member.user = UserSummary(fields);
        return member;
    }

    QString adaId;
    QString outsiderId;
    std::shared_ptr<ScriptedPermissionBackend> backend;
    QList<DirectChatRouteArgs> openedChats;
    QStringList commonGroupsOf;
};

TEST_F(GroupMemberProfilePageTest, WhoSeesWhichButtonsAndCards)
{
    const QString id = addCrew();
    struct Case {
        const char* name;
        int side;
        QString* target;
        bool buttons;
        bool setAdmin;
        bool muteAndRemove;
    };
    // "Set as admin" needs the owner as viewer and a plain member as target. Mute and Remove need
    // a viewer who ranks above the target, so an admin has them on members and the owner on admins
    // too.
    const Case cases[] = {
        {"my own member", 1, &adminId, false, false, false},
        {"an admin opening the owner", 1, &ownerId, true, false, false},
        {"an admin opening an admin", 1, &adaId, true, false, false},
        {"an admin opening a member", 1, &memberId, true, false, true},
        {"the owner opening an admin", 0, &adminId, true, false, true},
        {"the owner opening a member", 0, &memberId, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GroupMemberProfilePage* page = open(c.side, id, *c.target);
        ASSERT_NE(page, nullptr);
        // The own profile is the one row without buttons, so isMe must be the exact opposite of
        // that column.
        EXPECT_EQ(page->isMe(), !c.buttons);
        EXPECT_EQ(page->actionsRow()->isVisible(), c.buttons);
        EXPECT_EQ(page->reportCard()->isVisible(), c.buttons) << "Report goes with the buttons";
        // The card goes with its rows: it shows if at least one of them does, and disappears
        // instead of standing empty.
        EXPECT_EQ(page->administrationCard()->isVisible(), c.setAdmin || c.muteAndRemove);
        EXPECT_EQ(page->setAdminRow()->isVisible(), c.setAdmin);
        EXPECT_EQ(page->muteRow()->isVisible(), c.muteAndRemove);
        EXPECT_EQ(page->removeRow()->isVisible(), c.muteAndRemove);
        EXPECT_TRUE(page->messageButton()->isEnabled());
        EXPECT_TRUE(page->voiceCallButton()->isEnabled());
        // Takes the page off again, so the next case is opened from the same place and not on top
        // of this one.
        router->pop();
        QCoreApplication::processEvents();
    }
}

TEST_F(GroupMemberProfilePageTest, TheValuesOfTheHeaderAndTheCards)
{
    const QString id = addCrew();
    // Makes the common groups request fail for Ada alone. Her row in the table expects "Not
    // available" there, while the other values must not suffer.
    admin.respond(scope, "GET", commonGroupsPath(adaId), 500, QJsonObject{{"code", "INTERNAL"}});
    // The tapped record of someone no longer in the view model's list; the
    // server always names the ban flag, such a record may not.
    struct Tapped {
        bool deleted = false;
        std::optional<qint64> bannedForSeconds;
    };
    struct Case {
        const char* name;
        QString* target;
        std::optional<Tapped> tapped;
        const char* status;
        const char* role;
        bool joinedKnown;
        bool sharedKnown;
        const char* mute;
    };
    // The ban offsets are seconds from now. 3600 puts the end an hour ahead, so the row reads
    // "Muted"; -3600 puts it an hour back and the row reads "Not muted". The flag is absent in
    // both, so the end alone decides.
    const Case cases[] = {
        {"a member of the record", &memberId, std::nullopt, "Offline", "Member", true, true, "Not muted"},
        {"an admin of the record", &adaId, std::nullopt, "Offline", "Admin", true, false, "Not muted"},
        {"no ban flag, the ban ends later", &outsiderId, Tapped{false, 3600}, "Offline", "Member", false, true,
         "Muted"},
        {"no ban flag, the ban has ended", &outsiderId, Tapped{false, -3600}, "Offline", "Member", false, true,
         "Not muted"},
        {"a deleted account", &outsiderId, Tapped{true, std::nullopt}, "This account has been deleted", "Member", false,
         true, "Not muted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<GroupMember> tapped;
        if (c.tapped) {
            tapped = outsider(outsiderId, c.tapped->deleted);
            // Set relative to the moment of opening and an hour away, so the time the test itself
            // takes cannot move the end to the other side.
            if (c.tapped->bannedForSeconds)
                tapped->chatBannedUntil = QDateTime::currentDateTimeUtc().addSecs(*c.tapped->bannedForSeconds);
        }
        GroupMemberProfilePage* page = open(0, id, *c.target, tapped);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->statusLabel()->text(), c.status);
        EXPECT_EQ(page->roleRow()->value(), c.role);
        // The outsider's record has no joining time, and this must read as unknown and not as some
        // default date.
        EXPECT_EQ(page->joinedRow()->value() == "Not available", !c.joinedKnown)
            << page->joinedRow()->value().toStdString();
        if (c.sharedKnown) {
            EXPECT_TRUE(page->sharedGroupsRow()->value().endsWith(" common groups"))
                << page->sharedGroupsRow()->value().toStdString();
        } else {
            EXPECT_EQ(page->sharedGroupsRow()->value(), "Not available") << "a failed request is ignored";
        }
        EXPECT_EQ(page->muteRow()->value(), c.mute);
        // Calls are switched off for a deleted account, while Message stays available.
        const bool deleted = c.tapped && c.tapped->deleted;
        EXPECT_EQ(page->voiceCallButton()->isEnabled(), !deleted);
        EXPECT_EQ(page->videoCallButton()->isEnabled(), !deleted);
        EXPECT_TRUE(page->messageButton()->isEnabled());
        router->pop();
        QCoreApplication::processEvents();
    }
    // Asked once per page, one group at most.
    const QList<QJsonObject> asked = requestsOf("GET", commonGroupsPath(memberId));
    // Mia's page was opened once in the table, so a second request here would mean that the page
    // asks again on an update.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].value("query").toObject().value("limit").toString(), "1");
}

TEST_F(GroupMemberProfilePageTest, AfterUnmuteTheRowSaysNotMutedWhateverTheViewModelStillHolds)
{
    const QString id = addCrew();
    // Banned on the server before the page opens, so the first state is "Muted" and toggleMute has
    // to lift the ban.
    admin.call("POST", QStringLiteral("/__admin/groups/%1/members/%2/chat-ban").arg(id, memberId),
               QJsonObject{{"chatBanned", true}});
    GroupMemberProfilePage* page = open(0, id, memberId);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->muteRow()->value(), "Muted");
    // The scripted answer accepts the next confirmation; without one the lift would not be sent.
    dialogs.answers = {true};
    runTask(page->toggleMute(), kGroupWait);
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].title, "Unmute");
    EXPECT_EQ(dialogs.asked[0].message, "Unmute Mia in this group?");
    EXPECT_EQ(toasts.shown, QStringList{"Mia is unmuted."});
    EXPECT_EQ(page->muteRow()->value(), "Not muted");

    // The view model goes back to a record with the ban: the page keeps what
    // its own action did.
    GroupConversation::Fields fields = page->detail()->group().fields();
    for (GroupMember& member : fields.members) {
        if (member.user->id == memberId)
            member.chatBanned = true;
    }
    // The page is told of the change and redraws from it, so a row without the override would turn
    // back to "Muted" here.
    page->detail()->setGroup(GroupConversation(fields));
    QCoreApplication::processEvents();
    EXPECT_EQ(page->muteRow()->value(), "Not muted");
    EXPECT_FALSE(page->isBusy());
}

// Runs one page through promotion, muting and removal in turn. Each step starts from what the step
// before left, so their order cannot be changed freely.
TEST_F(GroupMemberProfilePageTest, TheAdministrativeActionsConfirmActAndToast)
{
    const QString id = addCrew();
    GroupMemberProfilePage* page = open(0, id, memberId);
    ASSERT_NE(page, nullptr);
    const QString rolePath = QStringLiteral("/api/groups/%1/members/%2/role").arg(id, memberId);

    dialogs.answers = {false};
    runTask(page->confirmSetAdmin(), kGroupWait);
    EXPECT_TRUE(requestsOf("PUT", rolePath).isEmpty()) << "a declined confirmation sends nothing";

    // The scripted refusal serves one request: the same call made again a few lines down reaches
    // the real handler and succeeds.
    admin.respond(scope, "PUT", rolePath, 409, QJsonObject{{"code", "CONFLICT"}, {"message", "Not allowed"}});
    dialogs.answers = {true};
    runTask(page->confirmSetAdmin(), kGroupWait);
    // The toast shows the message from the server's answer, not the general failure text.
    EXPECT_EQ(toasts.shown, QStringList{"Not allowed"});
    EXPECT_EQ(page->roleRow()->value(), "Member") << "no override after a failure";

    dialogs.answers = {true};
    toasts.shown.clear();
    runTask(page->confirmSetAdmin(), kGroupWait);
    EXPECT_EQ(dialogs.asked.last().message, "Set Mia as a group admin?");
    EXPECT_FALSE(dialogs.asked.last().destructive);
    EXPECT_EQ(toasts.shown, QStringList{"Mia is now an admin."});
    EXPECT_EQ(page->roleRow()->value(), "Admin");
    EXPECT_FALSE(page->setAdminRow()->isVisible()) << "the owner cannot dismiss an admin here";
    EXPECT_TRUE(page->muteRow()->isVisible());

    dialogs.answers = {true};
    toasts.shown.clear();
    // Mia is not muted at this point, so the same toggle that lifted the ban in the test before
    // now sets one, with other texts.
    runTask(page->toggleMute(), kGroupWait);
    EXPECT_EQ(dialogs.asked.last().message, "Mute Mia in this group until unmuted?");
    EXPECT_EQ(toasts.shown, QStringList{"Mia is muted."});
    EXPECT_EQ(page->muteRow()->value(), "Muted");

    dialogs.answers = {true};
    toasts.shown.clear();
    // The removal closes the page, so from here on it is referred to through a pointer that turns
    // null if the page is deleted.
    QPointer<GroupMemberProfilePage> alive(page);
    startDetached(page->confirmRemove(), "test", "remove");
    settle();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs.asked.last().destructive);
    EXPECT_EQ(dialogs.asked.last().message, "Mia will be removed from this group.");
    EXPECT_EQ(toasts.shown, QStringList{"Mia was removed from the group."});
    EXPECT_NE(router->topPage(), alive.data()) << "the page closes after a removal";
}

TEST_F(GroupMemberProfilePageTest, CallsAskTheMicrophoneOpenTheConversationAndMindARunningCall)
{
    const QString id = addCrew();
    GroupMemberProfilePage* page = open(0, id, memberId);
    ASSERT_NE(page, nullptr);

    // Voice call with the microphone refused: the dialog, and no conversation.
    backend->setStatus(Permission::Microphone, PermissionStatus::PermanentlyDenied);
    backend->setRequestAnswer(Permission::Microphone, PermissionStatus::PermanentlyDenied);
    QTest::mouseClick(page->voiceCallButton(), Qt::LeftButton);
    QAbstractButton* cancel = dialogButton(QStringLiteral("microphoneDialogCancel"));
    ASSERT_NE(cancel, nullptr);
    // The page counts as busy for as long as the dialog is open, not merely while a request is
    // under way.
    EXPECT_TRUE(page->isBusy());
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("microphoneDialogTitle"))->text(),
              "Microphone access is required for voice calls");
    cancel->click();
    waitForNoDialog();
    settle();
    // The microphone is settled before the conversation is opened, so a refusal leaves no direct
    // conversation request behind.
    EXPECT_EQ(directOpens(), 0);
    EXPECT_EQ(backend->settingsOpened(), 0);
    EXPECT_FALSE(page->isBusy());
    EXPECT_EQ(router->topPage(), page);

    // The same refusal answered the other way: the settings are opened once, and the call is still
    // not made.
    QTest::mouseClick(page->voiceCallButton(), Qt::LeftButton);
    QAbstractButton* settings = dialogButton(QStringLiteral("microphoneDialogSettings"));
    ASSERT_NE(settings, nullptr);
    settings->click();
    waitForNoDialog();
    settle();
    EXPECT_EQ(backend->settingsOpened(), 1);
    EXPECT_EQ(directOpens(), 0);

    // Video call: straight to the conversation and the call page.
    QTest::mouseClick(page->videoCallButton(), Qt::LeftButton);
    CallScreen* call = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (call = qobject_cast<CallScreen*>(router->topPage())) != nullptr; }, kGroupWait));
    EXPECT_EQ(directOpens(), 1);
    EXPECT_EQ(call->args().callType, "VIDEO");
    EXPECT_EQ(call->args().peer->id, memberId);
    EXPECT_FALSE(call->args().conversationId.isEmpty());
    // No answered call id, because this call is being placed and not picked up.
    EXPECT_FALSE(call->args().answeredCallId);
    // Copied now, as the call page is gone after the pop; the last check of the test compares it
    // with the server's conversation.
    const QString callConversation = call->args().conversationId;
    EXPECT_TRUE(page->isBusy()) << "busy until the call page closes";
    router->pop();
    settle();
    EXPECT_FALSE(page->isBusy());

    // A call started while the conversation opened: nothing is pushed.
    hold("POST", "/api/conversations/direct", 300);
    QTest::mouseClick(page->videoCallButton(), Qt::LeftButton);
    inCallNotifier().setValue(true);
    settle();
    // One open from the video call that went through and one from this attempt. The request was
    // made, but no call page followed it.
    EXPECT_EQ(directOpens(), 2);
    EXPECT_EQ(router->topPage(), page);
    // A call already running: not even the conversation is opened.
    QTest::mouseClick(page->videoCallButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(directOpens(), 2);
    // Cleared, so that the failures below are reached and not stopped by the running call check.
    inCallNotifier().setValue(false);

    // A failed open: the error's text, else the fallback (an answer that is
    // no conversation has no text of its own).
    struct Failure {
        const char* name;
        int status;
        QJsonValue body;
        const char* toast;
    };
    // The first failure has a status but no message, and its text comes from the kind of error.
    // The second arrives with status 200 and fails only when it is read, so it ends in the page's
    // own fallback text.
    const Failure failures[] = {
        {"a server error", 500, QJsonValue(QJsonValue::Null),
         "The server could not process the request. Please try again later."},
        {"an unreadable answer", 200, QJsonValue(QStringLiteral("not a conversation")),
         "Failed to open conversation. Please try again."},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        admin.respond(scope, "POST", "/api/conversations/direct", f.status, f.body);
        toasts.shown.clear();
        QTest::mouseClick(page->videoCallButton(), Qt::LeftButton);
        settle();
        EXPECT_EQ(toasts.shown, QStringList{f.toast});
        EXPECT_FALSE(page->isBusy());
        EXPECT_EQ(router->topPage(), page);
    }
    // Opening the direct conversation with the same person again gives the existing one, so its id
    // can be compared with the one the call page received.
    const ConversationDto direct = runTask(sides[0].client->conversations->openDirect(memberId), kGroupWait);
    EXPECT_EQ(callConversation, direct.id) << "the call page got the conversation the server opened";
}

TEST_F(GroupMemberProfilePageTest, MessageOpensTheDirectChatAndTheSharedGroupsRowItsList)
{
    const QString id = addCrew();
    GroupMemberProfilePage* page = open(0, id, memberId);
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(page->messageButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return openedChats.size() == 1; }, kGroupWait));
    // The chat is handed the peer and empty row lists. With no conversation request logged at this
    // point, finding the conversation is left to the chat.
    EXPECT_EQ(openedChats[0].conversation->peer->id, memberId);
    EXPECT_TRUE(openedChats[0].directRows.isEmpty());
    EXPECT_TRUE(openedChats[0].groupRows.isEmpty());
    EXPECT_EQ(directOpens(), 0) << "the chat opens its conversation itself";
    router->pop();
    QCoreApplication::processEvents();
    EXPECT_EQ(router->topPage(), page) << "the profile stays below the chat";

    // The row passes on the person and not the groups already counted; the list page asks for them
    // by that id.
    QTest::mouseClick(page->sharedGroupsRow(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return commonGroupsOf.size() == 1; }, kGroupWait));
    EXPECT_EQ(commonGroupsOf, QStringList{memberId});
}

// Report goes through the "Report user" sheet to the server, the rows held
// while it is sent.
TEST_F(GroupMemberProfilePageTest, ReportSendsAReportOfTheMember)
{
    const QString id = addCrew();
    // Mia, a plain member, reports an admin: reporting does not depend on the viewer's role.
    GroupMemberProfilePage* page = open(2, id, adminId);
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(page->reportRow(), Qt::LeftButton);
    ReportSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            // Looks for a visible sheet, so a hidden one still waiting for its deletion is not
            // picked up.
            for (ReportSheet* shown : window->findChildren<ReportSheet*>()) {
                if (shown->isVisible())
                    sheet = shown;
            }
            return sheet != nullptr;
        },
        kGroupWait));
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("reportSheetTitle"))->text(), "Report user");
    sheet->selectReason(ReportReason::Harassment);
    sheet->submitButton()->click();
    // The toast comes once the report has been answered, which makes it the sign that the server's
    // list can be read.
    ASSERT_TRUE(waitUntil([&] { return !toasts.shown.isEmpty(); }, kGroupWait));
    settle();
    EXPECT_EQ(toasts.shown, QStringList{"Report submitted"});
    EXPECT_FALSE(page->isBusy());
    EXPECT_TRUE(page->reportRow()->isEnabled());
    QJsonArray kept;
    const QJsonObject all = admin.call("GET", QStringLiteral("/__admin/reports")).toObject();
    for (const QJsonValue& entry : all.value(QLatin1String("users")).toArray()) {
        // Kept by reporter, so reports made by other users cannot change the count. The one entry
        // left must name the admin as its target.
        if (entry[QStringLiteral("reporterId")].toString() == memberId)
            kept.append(entry[QStringLiteral("body")]);
    }
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].toObject().value("targetUserId").toString(), adminId);
}

TEST_F(GroupMemberProfilePageTest, RendersInBothLanguages)
{
    const QString id = addCrew();
    for (const char* code : {"en", "zh"}) {
        SCOPED_TRACE(code);
        // Switched before the page is opened, so it is built in the language under test.
        language(code);
        GroupMemberProfilePage* page = open(0, id, memberId);
        ASSERT_NE(page, nullptr);
        const bool zh = QLatin1String(code) == QLatin1String("zh");
        EXPECT_EQ(page->page()->title(), zh ? "成员资料" : "Member profile");
        EXPECT_EQ(page->roleRow()->value(), zh ? "成员" : "Member");
        EXPECT_EQ(page->muteRow()->value(), zh ? "未禁言" : "Not muted");
        // Compares the ending alone, since the number in front of it depends on the groups the two
        // share.
        EXPECT_TRUE(page->sharedGroupsRow()->value().endsWith(zh ? " 个共同群聊" : " common groups"));
        saveRender(QStringLiteral("group_member_profile_%1.png").arg(QLatin1String(code)));
        router->pop();
        QCoreApplication::processEvents();
    }
}

}  // namespace
