// The direct chat's info page on the real router over Alice's services
// against the reference server, offscreen at 1280 x 720: what it offers by
// relationship and account state, the friendship as Bob's client changes it,
// the switches with their sheet and toasts, the history delete, the calls
// behind the guard and the microphone, the report, the remark saved on its
// page and the shared content browser's answer.
#include "lib/app/app_localizations.h"
#include "lib/app/permissions/permission_service.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/app_dialog.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/bottom_sheet.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/mute_duration_sheet.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/calls/in_call_notifier.h"
#include "lib/calls/views/call_screen.h"
#include "lib/calls/views/calls_routes.h"
#include "lib/contacts/direct_chat_info_view_model.h"
#include "lib/contacts/friend_remark_store.h"
#include "lib/contacts/remark_name_view_model.h"
#include "lib/contacts/reports.h"
#include "lib/contacts/views/contacts_routes.h"
#include "lib/contacts/views/direct_chat_info_page.h"
#include "lib/contacts/views/info_views.h"
#include "lib/contacts/views/remark_name_page.h"
#include "lib/contacts/views/report_sheet.h"
#include "lib/transport/socket/socket_service.h"
#include "tests/app/permissions/scripted_permission_backend.h"
#include "tests/contacts/contacts_fixture.h"
#include "tests/support/screen_support.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace quillo::testing {
namespace {

// One limit for every waitUntil and runTask call below. It bounds how long a failing test hangs;
// the checks themselves don't depend on its size.
constexpr auto kLong = std::chrono::seconds(15);

// Given to PermissionService as its pause function. It completes at once whatever duration is
// asked for, so the permission flow never sleeps in real time during a test.
QCoro::Task<void> noPause(std::chrono::milliseconds)
{
    // The co_return is what makes this function a coroutine. Without it the body would return no
    // Task at all.
    co_return;
}

// Builds one entry of the friends list as the server would send it. The default remark is a JSON
// null, so friendItem("u-1", "One") has no "remark" key at all, while friendItem(bobId, "Bob",
// "Bobby") carries one.
QJsonObject friendItem(const QString& id, const QString& name, const QJsonValue& remark = QJsonValue())
{
    QJsonObject item{{"user", QJsonObject{{"id", id}, {"displayName", name}}}, {"online", false}};
    if (remark.isString())
        item.insert("remark", remark);
    return item;
}

// Wraps entries as one page of the list. The cursor is what the client is expected to send back
// for the following page, so giving two pages the same cursor imitates a server that goes round in
// circles.
QJsonObject friendsPage(const QJsonArray& items, const QJsonValue& nextCursor)
{
    return QJsonObject{{"items", items}, {"nextCursor", nextCursor}};
}

// Answers confirmations from a field instead of showing a dialog, so a test decides the user's
// choice before it clicks. Both methods finish without suspending. Dialogs drawn as
// AppDialogOverlay don't pass through here and are found with dialogButton().
class ConfirmingDialogs : public DialogHooks {
public:
    // Read at the moment a confirmation is requested, so it has to be set before the click that
    // leads to one.
    bool answer = true;
    // Grows by one title per confirmation and isn't cleared by the fixture. Tests wait on its size
    // to know that the question was asked, and a second question shows up as a second entry.
    QStringList titles;
    QCoro::Task<bool> confirm(ConfirmDialogRequest request) override
    {
        titles << request.title;
        co_return answer;
    }
    QCoro::Task<void> inform(InfoDialogRequest) override { co_return; }
};

// Hosts the real router in a shown window and keeps the pending answer of the one info page that
// is open. A test calls open(), works on the returned page, and ends either with closePage() or,
// when the page closes by itself, with answerOf(). The router hooks, dialog hooks, toast
// presenter, locator entries, theme and language are process-wide, so what SetUp installs TearDown
// has to take back.
class DirectChatInfoPageTest : public ContactsTest {
protected:
    // The base class goes first because the services registered further down belong to alice,
    // which it provides.
    void SetUp() override
    {
        ContactsTest::SetUp();
        // The expected texts are English, so the language is fixed before any page is built.
        language("en");
        window = std::make_unique<QWidget>();
        window->resize(1280, 720);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        router = new AppRouter(window.get());
        // Returning no target for every URL switches redirects off, so a pushed route is the one
        // that opens.
        router->setRedirect([](const QUrl&) { return std::optional<QString>(); });
        layout->addWidget(router);
        installContactsRoutes(*router);
        installCallsRoutes(*router);
        // Puts a page under the info page, so that popping the info page has somewhere to return
        // to.
        router->go(QStringLiteral("/chats"));
        setRouterHooks(router);
        // Clears what an earlier test left in the shared controller before the recording presenter
        // is attached, so that toasts.shown starts with this test's own toasts.
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(&toasts);
        setDialogHooks(&dialogs);
        // The test hands the page only a conversation and two callbacks; the services go into the
        // locator instead. They are Alice's own instances, so a later check on alice->remarks
        // looks at the same object that was registered.
        auto& locator = ServiceLocator::instance();
        locator.registerSingleton<ConversationRepository>(alice->conversations);
        locator.registerSingleton<FriendRemarkStore>(alice->remarks);
        locator.registerSingleton<FriendsRepository>(alice->friends);
        locator.registerSingleton<UsersRepository>(std::make_shared<UsersRepository>(alice->api));
        permissions = std::make_shared<PermissionService>(backend, &noPause);
        locator.registerSingleton<PermissionService>(permissions);
        // The window has to be shown: sheets and dialogs are picked by isVisible(), which Qt
        // reports as false for any child of a hidden window.
        window->show();
        QCoreApplication::processEvents();
    }
    // Takes things down in reverse dependence: the page closes while its router, hooks and
    // services still exist, then the global pointers are cleared, then the window goes, and the
    // base class comes last.
    void TearDown() override
    {
        closePage();
        inCallNotifier().setValue(false);
        // The hooks and the presenter point at the router and at members of this fixture. They are
        // cleared here because those objects are destroyed soon afterwards and the globals would
        // be left dangling.
        setRouterHooks(nullptr);
        setDialogHooks(nullptr);
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(nullptr);
        auto& locator = ServiceLocator::instance();
        locator.unregister<ConversationRepository>();
        locator.unregister<FriendRemarkStore>();
        locator.unregister<FriendsRepository>();
        locator.unregister<UsersRepository>();
        // This entry may be gone already: the call buttons test unregisters it after each of its
        // cases. SocketService is the opposite case, registered only by the test that follows
        // Bob's client.
        if (locator.isRegistered<PermissionService>())
            locator.unregister<PermissionService>();
        if (locator.isRegistered<SocketService>())
            locator.unregister<SocketService>();
        window.reset();
        // The row test ends in the dark theme and in Chinese, and both settings are global, so
        // they are put back for whichever test runs next.
        applyAppTheme(Brightness::Light);
        language("en");
        ContactsTest::TearDown();
    }
    static void language(const char* code)
    {
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QLatin1String(code)));
    }
    // The three flags are easy to mix up at the call: they are deleted, customer service and
    // online, in that order, so "false, false, true" is an ordinary peer who is online.
    static UserSummary peerOf(const QString& id, const QString& name, bool deleted = false,
                              bool customerService = false, bool online = false)
    {
        UserSummary::Fields f;
        f.id = id;
        f.displayName = name;
        f.deleted = deleted;
        f.isCustomerService = customerService;
        f.online = online;
        return UserSummary(f);
    }
    // Pushes the info page for a conversation and returns it once it is on top. It keeps the push
    // task in answerTask rather than awaiting it, because that task finishes only when the page is
    // popped. The result is null if the page never appeared; a function with a return value can't
    // use ASSERT, so callers check for null themselves.
    DirectChatInfoPage* open(const QString& conversationId, const UserSummary& peer,
                             std::optional<QString> relationship)
    {
        // At most one info page is open at a time. Closing the previous one first also makes sure
        // its pending task is consumed before answerTask is filled again.
        closePage();
        DirectConversation::Fields f;
        f.id = conversationId;
        f.peer = peer;
        f.relationship = std::move(relationship);
        DirectChatInfoArgs args;
        args.conversation = DirectConversation(f);
        // The callback holds its own share of the counter, so it stays valid however long the page
        // keeps it. Tests therefore reset the number inside and don't replace the pointer, or the
        // open page would go on counting in the old one.
        const std::shared_ptr<int> failed = pinFailures;
        args.onPinFailed = [failed] { ++*failed; };
        const std::shared_ptr<int> cleared = historyCleared;
        args.onHistoryCleared = [cleared] { ++*cleared; };
        answerTask.emplace(router->push(QStringLiteral("/direct-chat-info"), QVariant::fromValue(args)));
        DirectChatInfoPage* page = nullptr;
        // The cast yields null until the top page really is an info page, so the assignment serves
        // both as the condition and as the way to fetch the pointer.
        EXPECT_TRUE(waitUntil([&] { return (page = qobject_cast<DirectChatInfoPage*>(router->topPage())); }, kLong));
        settle();
        QCoreApplication::processEvents();
        return page;
    }
    // Ends the open page and throws its answer away. It does nothing when no answer is pending, so
    // open(), TearDown and the end of a loop case can all call it without checking first.
    void closePage()
    {
        if (!answerTask)
            return;
        // A finished task means the page has already left the stack. A pop then would take away
        // the page beneath it.
        if (!answerTask->isReady())
            router->pop();
        // Running the task consumes it, but the optional still holds the moved-from object, so it
        // has to be reset before the next call tests it.
        runTask(std::move(*answerTask), kLong);
        answerTask.reset();
        settle();
    }
    // For pages that close by themselves: waits for that without popping and returns the value
    // they were popped with. It needs an open() before it that hasn't been consumed yet, and it
    // leaves answerTask empty, so a later closePage() does nothing.
    QVariant answerOf()
    {
        EXPECT_TRUE(waitUntil([&] { return answerTask->isReady(); }, kLong));
        QVariant answer = runTask(std::move(*answerTask), kLong);
        answerTask.reset();
        return answer;
    }
    // Finds the sheet on screen, or null, which tests also use to prove that no sheet came up.
    // Hidden overlays are skipped because one can still be a child of the window after it has
    // closed.
    BottomSheetOverlay* openSheet() const
    {
        for (auto* sheet : window->findChildren<BottomSheetOverlay*>()) {
            if (sheet->isVisible())
                return sheet;
        }
        return nullptr;
    }
    // The count isn't reset between the cases of a loop, so looping tests compare it with a number
    // taken earlier.
    int calls(const QString& method, const QString& path) { return requestCount(method, path); }
    // Looks only inside the first visible dialog and returns null if there is none or if it has no
    // button of that object name.
    QAbstractButton* dialogButton(const char* name) const
    {
        for (auto* overlay : window->findChildren<AppDialogOverlay*>()) {
            if (overlay->isVisible())
                return overlay->findChild<QAbstractButton*>(QString::fromLatin1(name));
        }
        return nullptr;
    }
    // Counts instead of answering yes or no, so waiting for exactly 1 also fails when two dialogs
    // are stacked.
    int visibleDialogs() const
    {
        int count = 0;
        for (auto* overlay : window->findChildren<AppDialogOverlay*>())
            count += overlay->isVisible() ? 1 : 0;
        return count;
    }
    ReportSheet* reportSheet() const
    {
        for (ReportSheet* shown : window->findChildren<ReportSheet*>()) {
            if (shown->isVisible())
                return shown;
        }
        return nullptr;
    }
    // Alice's reports of users as the server kept them.
    QJsonArray reportsKept()
    {
        QJsonArray mine;
        // Asks the server through its admin call rather than through Alice's client, so the result
        // shows what really arrived. Other reporters are filtered out, and only the submitted
        // bodies are returned.
        const QJsonObject all = admin.call("GET", QStringLiteral("/__admin/reports")).toObject();
        for (const QJsonValue& entry : all.value(QLatin1String("users")).toArray()) {
            if (entry[QStringLiteral("reporterId")].toString() == aliceId)
                mine.append(entry[QStringLiteral("body")]);
        }
        return mine;
    }
    // The bare path is the one deleted to clear the history; the tests append "/mute" or "/pin" to
    // it for the two switches.
    static QString base(const QString& id) { return QStringLiteral("/api/conversations/") + id; }

    std::unique_ptr<QWidget> window;
    AppRouter* router = nullptr;
    RecordingToasts toasts;
    ConfirmingDialogs dialogs;
    // Holds a value exactly while an info page's answer is waiting to be collected: open() fills
    // it, and closePage() or answerOf() empties it.
    std::optional<QCoro::Task<QVariant>> answerTask;
    std::shared_ptr<int> pinFailures = std::make_shared<int>(0);
    std::shared_ptr<int> historyCleared = std::make_shared<int>(0);
    std::shared_ptr<ScriptedPermissionBackend> backend = std::make_shared<ScriptedPermissionBackend>();
    std::shared_ptr<PermissionService> permissions;
};

TEST_F(DirectChatInfoPageTest, TheHandleIsLowerCasedWithoutWhitespace)
{
    UserSummary::Fields remarked;
    remarked.id = QStringLiteral("u1");
    remarked.displayName = QStringLiteral("Zoe");
    remarked.remark = QStringLiteral("Zed Q");
    // The remark is preferred to the display name: "Zed Q" loses its space and its capitals and
    // gives "zedq", while "Zoe" plays no part.
    EXPECT_EQ(DirectChatInfoPage::handleOf(UserSummary(remarked)), QStringLiteral("zedq"));
    EXPECT_EQ(DirectChatInfoPage::handleOf(peerOf("u2", QStringLiteral("Ann  Lee"))), QStringLiteral("annlee"));
    UserSummary::Fields nick;
    nick.id = QStringLiteral("u3");
    nick.displayName = QStringLiteral("Display");
    // Covers whitespace at both ends and a tab in the middle: " Nick\tName " becomes "nickname".
    // It also shows the nickname being preferred to "Display".
    nick.nickname = QStringLiteral(" Nick\tName ");
    EXPECT_EQ(DirectChatInfoPage::handleOf(UserSummary(nick)), QStringLiteral("nickname"));
}

// What the page offers by relationship and account state, rendered in both
// themes and languages.
TEST_F(DirectChatInfoPageTest, ThePageOffersRowsByRelationship)
{
    const QString id = addDirectConversation();
    // Each flag is the expected presence or state of one part of the page, and handle is the full
    // English text under the name.
    struct Case {
        const char* name;
        UserSummary peer;
        std::optional<QString> relationship;
        bool remarkRow;
        bool deleteFriend;
        bool calls;
        QString handle;
    };
    // Two rows are easy to get wrong. A deleted friend can still be removed, but has no remark
    // row, no calls and a sentence in place of the handle. Customer service is the reverse: it
    // keeps the remark row and the calls even as a FRIEND but can't be deleted. Only the first
    // peer is online.
    const Case cases[] = {
        {"friend", peerOf(bobId, QStringLiteral("Bob Stone"), false, false, true), QStringLiteral("FRIEND"), true, true,
         true, QStringLiteral("@bobstone")},
        {"deleted_friend", peerOf(bobId, QString(), true), QStringLiteral("FRIEND"), false, true, false,
         QStringLiteral("This account has been deleted")},
        {"stranger", peerOf(bobId, QStringLiteral("Bob Stone")), QStringLiteral("NONE"), false, false, true,
         QStringLiteral("@bobstone")},
        {"no_relationship", peerOf(bobId, QStringLiteral("Bob Stone")), std::nullopt, false, false, true,
         QStringLiteral("@bobstone")},
        {"customer_service", peerOf(bobId, QStringLiteral("Help Desk"), false, true), QStringLiteral("FRIEND"), true,
         false, true, QStringLiteral("@helpdesk")},
    };
    // The friends list stays empty for every request of this test, so a lookup can't find Bob and
    // add friend rows to the case without a relationship.
    answer("GET", "/api/friends", 200, QJsonObject{{"items", QJsonArray{}}}, -1);
    const QString folder = screenshotFolder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Five cases in two themes and two languages give 20 pages and as many screenshots.
        for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
            for (const char* code : {"en", "zh"}) {
                // Theme and language are set before the page opens, so it is built with them from
                // the start.
                applyAppTheme(brightness);
                language(code);
                DirectChatInfoPage* page = open(id, c.peer, c.relationship);
                ASSERT_NE(page, nullptr);
                // Runs a load to its end here, so the rows are compared after a lookup has had its
                // say and not halfway through one.
                runTask(page->viewModel()->load(), kLong);
                QCoreApplication::processEvents();
                EXPECT_EQ(page->remarkRow() != nullptr, c.remarkRow);
                EXPECT_EQ(page->deleteFriendButton() != nullptr, c.deleteFriend);
                EXPECT_EQ(page->voiceCallButton()->actionEnabled(), c.calls);
                EXPECT_EQ(page->videoCallButton()->actionEnabled(), c.calls);
                // A disabled call button stays visible but dimmed, so the opacity is checked along
                // with the enabled state.
                EXPECT_DOUBLE_EQ(page->voiceCallButton()->shownOpacity(), c.calls ? 1.0 : 0.45);
                EXPECT_TRUE(page->searchButton()->actionEnabled());
                // The expected strings exist only in English. The Chinese rounds still check which
                // rows are present, the colours and the size.
                if (QLatin1String(code) == QLatin1String("en")) {
                    EXPECT_EQ(page->handleLabel()->text(), c.handle);
                    EXPECT_EQ(page->onlineLabel() != nullptr, c.peer->online && !c.peer->deleted);
                    if (c.remarkRow) {
                        EXPECT_EQ(page->remarkRow()->valueLabel()->text(), QStringLiteral("Not set"));
                    }
                }
                if (page->deleteFriendButton()) {
                    // The colour is read from the label's palette, which shows that the warning
                    // red follows the theme and isn't one fixed value.
                    const QColor red = page->deleteFriendButton()->label()->palette().color(QPalette::WindowText);
                    EXPECT_EQ(red,
                              brightness == Brightness::Dark ? QColor(0xFF, 0x6B, 0x6B) : QColor(0xFA, 0x51, 0x51));
                }
                const QString name =
                    QStringLiteral("direct_chat_info_%1_%2_%3.png")
                        .arg(QString::fromLatin1(c.name),
                             brightness == Brightness::Dark ? QStringLiteral("dark") : QStringLiteral("light"),
                             QString::fromLatin1(code));
                ASSERT_TRUE(window->grab().save(QDir(folder).filePath(name)));
                // A layout whose minimum size exceeds the window makes Qt enlarge it, so an
                // unchanged size shows that the content still fits.
                EXPECT_EQ(window->size(), QSize(1280, 720));
            }
        }
    }
}

// Turning notifications off asks for the duration: dismissed, the switch
// stays on and nothing is sent; "Until I turn it off" sends FOREVER;
// turning them on sends the unmute without a sheet.
TEST_F(DirectChatInfoPageTest, TheNotificationsSwitchAsksForTheDurationOnlyWhenMuting)
{
    const QString id = addDirectConversation();
    DirectChatInfoPage* page = open(id, peerOf(bobId, "Bob"), QStringLiteral("FRIEND"));
    ASSERT_NE(page, nullptr);
    // Notifications start on, so this first press is the one that mutes.
    QTest::mouseClick(page->notificationsRow()->switchButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return openSheet() != nullptr; }, kLong));
    openSheet()->close(QVariant());
    // The switch has to be back on after the dismissal. The settle that follows gives a stray
    // request time to arrive before the count is compared with zero.
    ASSERT_TRUE(waitUntil([&] { return page->notificationsRow()->value(); }, kLong));
    settle();
    EXPECT_EQ(calls("PUT", base(id) + "/mute"), 0);

    QTest::mouseClick(page->notificationsRow()->switchButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return openSheet() != nullptr; }, kLong));
    // The buttons are named after the number of their MuteDuration value, so the test presses the
    // right one whatever its label or position.
    openSheet()
        ->findChild<QAbstractButton*>(QStringLiteral("muteDuration%1").arg(static_cast<int>(MuteDuration::Forever)))
        ->click();
    ASSERT_TRUE(waitUntil([&] { return calls("PUT", base(id) + "/mute") == 1; }, kLong));
    EXPECT_EQ(requestsTo(base(id) + "/mute").last().toObject().value("body").toObject().value("duration"), "FOREVER");
    // The request reaches the server before the reply reaches the view model, so seeing the PUT
    // isn't enough and the model's state is waited for as well.
    ASSERT_TRUE(waitUntil([&] { return !page->viewModel()->notificationsOn(); }, kLong));
    settle();
    EXPECT_FALSE(page->notificationsRow()->value());

    QTest::mouseClick(page->notificationsRow()->switchButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return calls("DELETE", base(id) + "/mute") == 1; }, kLong));
    // Checked once the unmute has already been sent, so no sheet can have stood between the press
    // and the request.
    EXPECT_EQ(openSheet(), nullptr);
    settle();
    EXPECT_TRUE(toasts.shown.isEmpty());
}

// A refused pin rolls the switch back, runs the opener's callback and toasts
// the server's message.
TEST_F(DirectChatInfoPageTest, ARefusedPinRollsBackAndToasts)
{
    const QString id = addDirectConversation();
    DirectChatInfoPage* page = open(id, peerOf(bobId, "Bob"), QStringLiteral("FRIEND"));
    ASSERT_NE(page, nullptr);
    // Set after the page has opened and before the press, so the refusal meets the save that this
    // press causes.
    answer("PUT", base(id) + "/pin", 409, QJsonObject{{"code", "PIN_LIMIT"}, {"message", "Too many pinned chats"}});
    QTest::mouseClick(page->pinRow()->switchButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !toasts.shown.isEmpty(); }, kLong));
    EXPECT_EQ(toasts.shown, QStringList{"Too many pinned chats"});
    EXPECT_EQ(*pinFailures, 1);
    EXPECT_FALSE(page->pinRow()->value());
    EXPECT_FALSE(page->viewModel()->pinned());
}

// On, off, on while the first save is on its way: "off" never reaches the
// server, a refusal that a newer change overtook shows nothing, and only the
// outcome of the last change may toast.
TEST_F(DirectChatInfoPageTest, FastPinTogglesToastOnlyTheLastOutcome)
{
    const QString id = addDirectConversation();
    struct Case {
        const char* name;
        int refusals;  // of the next saves; -1: all
        QStringList toasts;
        bool pinnedAtEnd;
        int pinFailures;
    };
    // With one refusal, the first save fails while the switch already stands at "on" again; that
    // failure stays silent and the next save leaves the chat pinned. With every save refused, the
    // last one fails too, which gives one toast and one callback, not one per refusal. That case
    // comes last, so its standing answer can't spill into another.
    const Case cases[] = {
        {"saved while held", 0, {}, true, 0},
        {"the first refused, the newest saved", 1, {}, true, 0},
        {"every save refused", -1, {"Too many pinned chats"}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toasts.shown.clear();
        *pinFailures = 0;
        // The conversation built by open() carries no pin state, so each case starts with the
        // switch off even though an earlier case pinned the chat on the server.
        DirectChatInfoPage* page = open(id, peerOf(bobId, "Bob"), QStringLiteral("FRIEND"));
        ASSERT_NE(page, nullptr);
        const int deletes = calls("DELETE", base(id) + "/pin");
        // Holding the save keeps it unanswered while the next presses come in. The other cases
        // need no hold, because the refusal itself is what must be overtaken.
        if (c.refusals == 0)
            hold("PUT", base(id) + "/pin", 400);
        else
            answer("PUT", base(id) + "/pin", 409,
                   QJsonObject{{"code", "PIN_LIMIT"}, {"message", "Too many pinned chats"}}, c.refusals);
        // The switch has to follow every press at once, without waiting for a reply.
        for (const bool value : {true, false, true}) {
            QTest::mouseClick(page->pinRow()->switchButton(), Qt::LeftButton);
            EXPECT_EQ(page->pinRow()->value(), value);
        }
        // The pinned state alone could match too early, while a save is still running. Only when
        // no detached task is left is the outcome final.
        ASSERT_TRUE(waitUntil(
            [&] { return page->viewModel()->pinned() == c.pinnedAtEnd && runningDetachedTasks() == 0; }, kLong));
        settle();
        EXPECT_EQ(calls("DELETE", base(id) + "/pin"), deletes) << "off is never sent";
        EXPECT_EQ(toasts.shown, c.toasts);
        EXPECT_EQ(*pinFailures, c.pinFailures);
        EXPECT_EQ(page->pinRow()->value(), c.pinnedAtEnd);
        closePage();
    }
}

// Deleting the history: a LEFT outcome keeps the page with the generic
// toast; a cleared one runs the callback, toasts and closes with
// "clearHistory". A declined confirmation sends nothing.
TEST_F(DirectChatInfoPageTest, DeleteChatHistoryConfirmsThenClosesOnlyWhenCleared)
{
    // Starts with one message, so there is a history to delete.
    const QString id = addDirectConversation({says(aliceId, "hello")});
    DirectChatInfoPage* page = open(id, peerOf(bobId, "Bob"), QStringLiteral("FRIEND"));
    ASSERT_NE(page, nullptr);
    dialogs.answer = false;
    QTest::mouseClick(page->clearHistoryButton(), Qt::LeftButton);
    // No dialog is drawn, so the recorded title is the sign that the question was asked.
    ASSERT_TRUE(waitUntil([&] { return dialogs.titles.size() == 1; }, kLong));
    settle();
    EXPECT_EQ(calls("DELETE", base(id)), 0);
    EXPECT_EQ(dialogs.titles, QStringList{"Delete chat history"});

    dialogs.answer = true;
    // Replaces the server's reply for the next DELETE only. The last press of this test reaches
    // the server's own handling and gets the cleared outcome.
    answer("DELETE", base(id), 200, QJsonObject{{"outcome", "LEFT"}});
    QTest::mouseClick(page->clearHistoryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !toasts.shown.isEmpty(); }, kLong));
    EXPECT_EQ(toasts.shown, QStringList{"Something went wrong. Please try again."});
    EXPECT_EQ(router->topPage(), page);
    EXPECT_EQ(*historyCleared, 0);

    toasts.shown.clear();
    QTest::mouseClick(page->clearHistoryButton(), Qt::LeftButton);
    // answerOf() returns only after the page has closed itself, so the callback and the toast can
    // be checked straight away.
    EXPECT_EQ(answerOf().toString(), QStringLiteral("clearHistory"));
    EXPECT_EQ(*historyCleared, 1);
    EXPECT_EQ(toasts.shown, QStringList{"Chat history deleted"});
}

// The browser answering nothing leaves the page open; a message id closes
// it with that id.
TEST_F(DirectChatInfoPageTest, TheSharedContentAnswerClosesOnlyWithAMessageId)
{
    const QString id = addDirectConversation();
    DirectChatInfoPage* page = open(id, peerOf(bobId, "Bob"), QStringLiteral("FRIEND"));
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(page->sharedContentButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return router->topRouteName() == QLatin1String("shared-content"); }, kLong));
    // The variant is valid but the string in it is empty, so the page has to judge the text and
    // not merely whether an answer came.
    router->pop(QVariant(QString()));
    QCoreApplication::processEvents();
    ASSERT_TRUE(waitUntil([&] { return router->topPage() == page; }, kLong));
    // The browser was popped, not the info page, so the opener's answer must still be pending.
    EXPECT_FALSE(answerTask->isReady());
    QTest::mouseClick(page->sharedContentButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return router->topRouteName() == QLatin1String("shared-content"); }, kLong));
    router->pop(QVariant(QStringLiteral("m-42")));
    // One pop by the browser closes two pages: the id becomes the info page's own answer and
    // reaches whoever opened it.
    EXPECT_EQ(answerOf().toString(), QStringLiteral("m-42"));
}

// A deleted peer: the call buttons take no taps.
TEST_F(DirectChatInfoPageTest, ADeletedPeersCallButtonsDoNothing)
{
    const QString id = addDirectConversation();
    // The relationship is still FRIEND, so the deleted flag alone has to disable the calls.
    DirectChatInfoPage* page = open(id, peerOf(bobId, QString(), true), QStringLiteral("FRIEND"));
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(page->voiceCallButton(), Qt::LeftButton);
    QTest::mouseClick(page->videoCallButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(router->topPage(), page);
}

// The calls behind the guard and the microphone: voice asks for the
// microphone (refused: the dialog, whose "Open settings" opens the system
// settings, and no call page); video asks nothing; during a call only the
// guard's notice shows.
TEST_F(DirectChatInfoPageTest, TheCallButtonsFollowTheGuardAndTheMicrophone)
{
    const QString id = addDirectConversation();
    const QString notice = QStringLiteral("You're already on a call\nEnd it before starting a new one");
    struct Case {
        const char* name;
        bool voice;
        PermissionStatus microphone;
        bool onCall;
        const char* dialogButton;  // nullptr: no dialog
        const char* callType;      // nullptr: no call page
        int settingsOpened;
        bool asksMicrophone;
        QStringList toasts;
    };
    // The columns show the order of the checks. During a call the microphone isn't even read,
    // although it is granted. Video goes ahead with the microphone denied because it never asks. A
    // refused voice call ends in the dialog, and its two buttons differ only in whether the system
    // settings open, 0 or 1 times.
    const Case cases[] = {
        {"voice, granted", true, PermissionStatus::Granted, false, nullptr, "AUDIO", 0, true, {}},
        {"video asks nothing", false, PermissionStatus::Denied, false, nullptr, "VIDEO", 0, false, {}},
        {"voice refused, Cancel",
         true,
         PermissionStatus::Denied,
         false,
         "microphoneDialogCancel",
         nullptr,
         0,
         true,
         {}},
        {"voice refused, Open settings",
         true,
         PermissionStatus::Denied,
         false,
         "microphoneDialogSettings",
         nullptr,
         1,
         true,
         {}},
        {"voice during a call", true, PermissionStatus::Granted, true, nullptr, nullptr, 0, false, {notice}},
        {"video during a call", false, PermissionStatus::Granted, true, nullptr, nullptr, 0, false, {notice}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no toast: a notice still on screen would
        // only be extended by the next press.
        ToastController::instance().resetForTesting();
        toasts.shown.clear();
        // A new backend for each case starts its counters from zero, so settingsOpened and
        // readCount describe this case alone.
        backend = std::make_shared<ScriptedPermissionBackend>();
        backend->setStatus(Permission::Microphone, c.microphone);
        // Both the current status and the reply to a request are scripted, so a denied microphone
        // stays denied after the user has been asked.
        backend->setRequestAnswer(Permission::Microphone, c.microphone);
        permissions = std::make_shared<PermissionService>(backend, &noPause);
        // Registered before the page opens, so that this case works with its own service and not
        // the previous one.
        ServiceLocator::instance().registerSingleton<PermissionService>(permissions);
        inCallNotifier().setValue(c.onCall);
        DirectChatInfoPage* page = open(id, peerOf(bobId, "Bob"), QStringLiteral("FRIEND"));
        ASSERT_NE(page, nullptr);
        QTest::mouseClick(c.voice ? page->voiceCallButton() : page->videoCallButton(), Qt::LeftButton);
        if (c.dialogButton) {
            ASSERT_TRUE(waitUntil([&] { return visibleDialogs() == 1; }, kLong));
            QTest::mouseClick(dialogButton(c.dialogButton), Qt::LeftButton);
            // Waits until the dialog has gone, so the later check for a leftover call page comes
            // after the choice has been handled.
            ASSERT_TRUE(waitUntil([&] { return visibleDialogs() == 0; }, kLong));
        }
        if (c.callType) {
            CallScreen* call = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (call = qobject_cast<CallScreen*>(router->topPage())); }, kLong));
            EXPECT_EQ(router->topRouteName(), QStringLiteral("call"));
            EXPECT_EQ(call->args().callType, QString::fromLatin1(c.callType));
            EXPECT_EQ(call->args().conversationId, id);
            EXPECT_EQ(call->args().peer->id, bobId);
            QTest::mouseClick(call->closeButton(), Qt::LeftButton);
            // The call page has to be gone before the case ends; otherwise closePage() would pop
            // it instead of the info page.
            ASSERT_TRUE(waitUntil([&] { return router->topPage() == page; }, kLong));
        }
        settle();
        EXPECT_EQ(router->topPage(), page) << "no call page left over";
        EXPECT_EQ(visibleDialogs(), 0);
        EXPECT_EQ(backend->settingsOpened(), c.settingsOpened);
        // Only whether the status was read matters here, not how often.
        EXPECT_EQ(backend->readCount(Permission::Microphone) > 0, c.asksMicrophone);
        EXPECT_EQ(toasts.shown, c.toasts);
        closePage();
        ServiceLocator::instance().unregister<PermissionService>();
    }
}

// A confirmed Report goes on as a report of the peer: the sheet "Report
// user", then the server keeps the report and only then "Report
// submitted". A declined confirmation shows no sheet; a closed sheet sends
// and shows nothing.
TEST_F(DirectChatInfoPageTest, AConfirmedReportGoesThroughTheSheetToTheServer)
{
    const QString id = addDirectConversation();
    DirectChatInfoPage* page = open(id, peerOf(bobId, "Bob"), QStringLiteral("FRIEND"));
    ASSERT_NE(page, nullptr);
    // The server may already keep reports by Alice, so the test counts from here.
    const int before = static_cast<int>(reportsKept().size());

    dialogs.answer = false;
    QTest::mouseClick(page->reportButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dialogs.titles.size() == 1; }, kLong));
    settle();
    EXPECT_EQ(reportSheet(), nullptr);

    dialogs.answer = true;
    QTest::mouseClick(page->reportButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return reportSheet() != nullptr; }, kLong));
    drainEvents();
    // Two entries: the declined question from before and the confirmed one.
    EXPECT_EQ(dialogs.titles, (QStringList{"Report", "Report"}));
    ReportSheet* sheet = reportSheet();
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("reportSheetTitle"))->text(), QStringLiteral("Report user"));
    EXPECT_TRUE(toasts.shown.isEmpty());
    // Fills in the sheet as a user would, with a reason and a detail text, before pressing submit.
    sheet->selectReason(ReportReason::Harassment);
    sheet->detailsField()->setPlainText(QStringLiteral("rude"));
    sheet->submitButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !toasts.shown.isEmpty(); }, kLong));
    EXPECT_EQ(toasts.shown, QStringList{"Report submitted"});
    const QJsonArray kept = reportsKept();
    // An assertion and not an expectation, because the next lines read the last element and mean
    // nothing if no report was added.
    ASSERT_EQ(kept.size(), before + 1);
    EXPECT_EQ(kept.last().toObject().value("targetUserId").toString(), bobId);
    EXPECT_EQ(kept.last().toObject().value("reason").toString(), QStringLiteral("HARASSMENT"));

    toasts.shown.clear();
    QTest::mouseClick(page->reportButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return reportSheet() != nullptr; }, kLong));
    drainEvents();
    reportSheet()->closeButton()->click();
    settle();
    // Still one more than at the start: the second confirmation led to a sheet, but closing that
    // sheet sent nothing.
    EXPECT_EQ(reportsKept().size(), before + 1);
    EXPECT_TRUE(toasts.shown.isEmpty());
    EXPECT_EQ(router->topPage(), page);
}

// Bob removes the friendship from his own client: the remark row and Delete
// friend go at once and the stored remark is cleared; a new "friend:added"
// brings them back with the event's remark.
TEST_F(DirectChatInfoPageTest, TheFriendshipFollowsBobsClientLive)
{
    befriend(aliceId, bobId, "Bobby");
    const QString id = addDirectConversation();
    // Both clients need a live connection: Bob's removal reaches Alice's page as an event, not
    // through a request of her own.
    connect(*alice);
    connect(*bob);
    // Registered before the page opens, so the socket is there when the page is built.
    ServiceLocator::instance().registerSingleton<SocketService>(alice->socket);
    // The peer passed to open() has no remark, so the "Bobby" seen in the header and the row can
    // come only from this store.
    alice->remarks->setRemark(bobId, QStringLiteral("Bobby"));
    DirectChatInfoPage* page = open(id, peerOf(bobId, "Bob"), QStringLiteral("FRIEND"));
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->remarkRow(), nullptr);
    EXPECT_EQ(page->remarkRow()->valueLabel()->text(), QStringLiteral("Bobby"));
    EXPECT_EQ(page->titleLabel()->text(), QStringLiteral("Bobby"));
    ASSERT_NE(page->deleteFriendButton(), nullptr);

    runTask(of(*bob).friends->removeFriend(aliceId), kLong);
    // The row is removed, not hidden, so remarkRow() is asked again each time. A pointer kept from
    // before the removal must not be used.
    ASSERT_TRUE(waitUntil([&] { return page->remarkRow() == nullptr; }, kLong));
    EXPECT_EQ(page->deleteFriendButton(), nullptr);
    EXPECT_EQ(alice->remarks->remarkOf(bobId), std::nullopt);
    // With the stored remark gone, the header falls back to the display name.
    EXPECT_EQ(page->titleLabel()->text(), QStringLiteral("Bob"));

    // The event is sent to Alice directly, without a new friendship on the server. Its remark
    // differs from the earlier "Bobby", so a value left over from before can't pass the checks
    // below.
    emitTo(aliceId, "friend:added",
           QJsonObject{{"user", QJsonObject{{"id", bobId}, {"displayName", "Bob"}}}, {"remark", "Bobster"}});
    ASSERT_TRUE(waitUntil([&] { return page->remarkRow() != nullptr; }, kLong));
    EXPECT_NE(page->deleteFriendButton(), nullptr);
    EXPECT_EQ(page->remarkRow()->valueLabel()->text(), QStringLiteral("Bobster"));
    EXPECT_EQ(page->handleLabel()->text(), QStringLiteral("@bobster"));
    EXPECT_EQ(alice->remarks->remarkOf(bobId), std::optional<QString>(QStringLiteral("Bobster")));
}

// A record without a relationship: the friend rows appear once the lookup
// reaches the page that lists the peer, and never after a repeated cursor.
TEST_F(DirectChatInfoPageTest, TheFriendRowsAppearOnceTheLookupFindsThePeer)
{
    const QString id = addDirectConversation();
    struct Case {
        const char* name;
        QJsonArray pages;
        bool friendRows;
        int requests;
    };
    // In the first case the cursors c1 and c2 lead to the third page, which lists Bob; the lookup
    // stops there after 3 requests although c3 offers more. In the second, page two returns c1
    // again, so the lookup gives up after 2 requests and never sees the page with Bob.
    const Case cases[] = {
        {"peer on the third page",
         QJsonArray{friendsPage(QJsonArray{friendItem("u-1", "One")}, "c1"),
                    friendsPage(QJsonArray{friendItem("u-2", "Two")}, "c2"),
                    friendsPage(QJsonArray{friendItem(bobId, "Bob", "Bobby")}, "c3")},
         true, 3},
        {"a repeated cursor",
         QJsonArray{friendsPage(QJsonArray{friendItem("u-1", "One")}, "c1"),
                    friendsPage(QJsonArray{friendItem("u-2", "Two")}, "c1"),
                    friendsPage(QJsonArray{friendItem(bobId, "Bob")}, "")},
         false, 2},
    };
    // Carries the request count from one case to the next: the first case ends at 3, so the second
    // must end at 3 + 2 = 5.
    int before = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each answer serves one request, so queuing them in order plays the pages one after
        // another.
        for (const QJsonValue& friends : c.pages)
            answer("GET", "/api/friends", 200, friends);
        DirectChatInfoPage* page = open(id, peerOf(bobId, "Bob"), std::nullopt);
        ASSERT_NE(page, nullptr);
        // The page's own load looks the peer up, once.
        ASSERT_TRUE(waitUntil([&] { return calls("GET", "/api/friends") >= before + c.requests; }, kLong));
        settle();
        QCoreApplication::processEvents();
        // The wait above accepts more requests than expected; this exact comparison after settling
        // catches one too many.
        EXPECT_EQ(calls("GET", "/api/friends"), before + c.requests);
        before = calls("GET", "/api/friends");
        EXPECT_EQ(page->remarkRow() != nullptr, c.friendRows);
        EXPECT_EQ(page->deleteFriendButton() != nullptr, c.friendRows);
        if (c.friendRows) {
            EXPECT_EQ(page->remarkRow()->valueLabel()->text(), QStringLiteral("Bobby"));
        }
        closePage();
    }
}

// The remark row opens the remark name page with the current remark; a
// saved remark (the server's value) shows in the header, the handle and the
// row and is stored; a cleared one shows "Not set".
TEST_F(DirectChatInfoPageTest, ARemarkSavedOnItsPageShowsEverywhere)
{
    // The friendship has to exist on the server, because the first save and the final clearing are
    // handled by it and not by a scripted answer.
    befriend(aliceId, bobId);
    const QString id = addDirectConversation();
    const QString path = QStringLiteral("/api/friends/") + bobId + QStringLiteral("/remark");
    DirectChatInfoPage* info = open(id, peerOf(bobId, QStringLiteral("Bob Stone")), QStringLiteral("FRIEND"));
    ASSERT_NE(info, nullptr);
    ASSERT_NE(info->remarkRow(), nullptr);
    EXPECT_EQ(info->remarkRow()->valueLabel()->text(), QStringLiteral("Not set"));

    struct Case {
        const char* name;
        QString typed;
        std::optional<QString> serverAnswer;  // none: the server's own handling
        QString sent;
        QString shown;
        QString handle;
    };
    // The first case separates typed from sent: " Bob " goes out as "Bob". The second separates
    // sent from shown: "zed q" goes out, the reply says "Zed Q", and that reply is what the
    // header, the row and the store take, with "@zedq" as the handle.
    const Case cases[] = {
        {"trimmed before it is sent", QStringLiteral(" Bob "), std::nullopt, QStringLiteral("Bob"),
         QStringLiteral("Bob"), QStringLiteral("@bob")},
        {"the server's value wins", QStringLiteral("zed q"), QStringLiteral("Zed Q"), QStringLiteral("zed q"),
         QStringLiteral("Zed Q"), QStringLiteral("@zedq")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTest::mouseClick(info->remarkRow(), Qt::LeftButton);
        RemarkNamePage* page = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (page = qobject_cast<RemarkNamePage*>(router->topPage())); }, kLong));
        EXPECT_EQ(router->topRouteName(), QStringLiteral("remark-name"));
        if (c.serverAnswer) {
            answer("PUT", path, 200, QJsonObject{{"userId", bobId}, {"remark", *c.serverAnswer}});
        }
        // Selecting everything first makes the typed text replace the current remark instead of
        // being added to it.
        page->field()->selectAll();
        QTest::keyClicks(page->field(), c.typed);
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return router->topPage() == info; }, kLong));
        QCoreApplication::processEvents();
        EXPECT_EQ(requestsTo(path).last().toObject().value("body").toObject().value("remark").toString(), c.sent);
        EXPECT_EQ(alice->remarks->remarkOf(bobId), std::optional<QString>(c.shown));
        EXPECT_EQ(info->titleLabel()->text(), c.shown);
        EXPECT_EQ(info->handleLabel()->text(), c.handle);
        ASSERT_NE(info->remarkRow(), nullptr);
        EXPECT_EQ(info->remarkRow()->valueLabel()->text(), c.shown);
    }

    // Cleared on its page: the row reads "Not set" again.
    QTest::mouseClick(info->remarkRow(), Qt::LeftButton);
    RemarkNamePage* page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = qobject_cast<RemarkNamePage*>(router->topPage())); }, kLong));
    // The field starts with the remark saved by the last case, so this part depends on the order
    // of the table above.
    EXPECT_EQ(page->field()->text(), QStringLiteral("Zed Q"));
    // Clearing only empties the field; the change takes effect with the save that follows.
    page->clearAction()->trigger();
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return router->topPage() == info; }, kLong));
    QCoreApplication::processEvents();
    // A missing key would read as undefined, for which isNull() is false, so this proves that the
    // client sends an explicit null to remove the remark.
    EXPECT_TRUE(requestsTo(path).last().toObject().value("body").toObject().value("remark").isNull());
    EXPECT_EQ(alice->remarks->remarkOf(bobId), std::nullopt);
    EXPECT_EQ(info->remarkRow()->valueLabel()->text(), QStringLiteral("Not set"));
    EXPECT_EQ(info->titleLabel()->text(), QStringLiteral("Bob Stone"));
    EXPECT_EQ(info->handleLabel()->text(), QStringLiteral("@bobstone"));
    EXPECT_TRUE(toasts.shown.isEmpty());
}

}  // namespace
}  // namespace quillo::testing
