#include "lib/app/app_localizations.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/verified_badge.h"
#include "lib/base/detached_task.h"
#include "lib/contacts/user_profile_args.h"
#include "lib/contacts/views/common_groups_screen.h"
#include "lib/contacts/views/friend_row_menu.h"
#include "lib/contacts/views/user_profile_page.h"
#include "lib/contacts/views/user_profile_parts.h"
#include "tests/contacts/contacts_fixture.h"
#include "tests/support/screen_support.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>

#include <stdexcept>

namespace quillo::testing {
namespace {

using namespace std::chrono_literals;
// Upper limit for waiting on the common groups list to finish loading; the wait ends as soon as
// its condition holds.
constexpr auto kLong = std::chrono::seconds(15);

// Confirmations answered with `answer`; every request kept.
class ScriptedDialogs : public DialogHooks {
public:
    // Read only after the request is recorded, so a test can change it between two clicks: the
    // delete test first refuses, then accepts on the same page.
    bool answer = true;
    QList<ConfirmDialogRequest> asked;
    QCoro::Task<bool> confirm(ConfirmDialogRequest request) override
    {
        asked << request;
        co_return answer;
    }
    QCoro::Task<void> inform(InfoDialogRequest) override { co_return; }
};

// The co_return after the throw is never reached, but it makes this function a coroutine. The
// exception is therefore stored in the task and surfaces where the task is awaited, instead of
// escaping from the call itself.
QCoro::Task<bool> throwRuntimeError(UserSummary)
{
    throw std::runtime_error("no text for the user");
    co_return false;
}

// Reports failure with neither an exception nor a server call, which leaves the page with only its
// general error text to show.
QCoro::Task<bool> answerFalse(UserSummary)
{
    co_return false;
}

// Goes straight to the repository, so a refused request reaches the page as an exception and not
// as a false result. Both parameters are taken by value because the coroutine frame must own them
// while the request is suspended.
QCoro::Task<bool> blockDirectly(std::shared_ptr<BlockRepository> blocks, UserSummary user)
{
    co_await blocks->block(user->id);
    co_return true;
}

class UserProfileTest : public ContactsTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, because the users repository below is built from alice's
        // API.
        ContactsTest::SetUp();
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(&toasts);
        setDialogHooks(&dialogs);
        useLanguage("en");
        users = std::make_shared<UsersRepository>(alice->api);
        window = std::make_unique<QWidget>();
        window->resize(1280, 720);
        router = new AppRouter(window.get());
        // An empty optional means no redirect, so the router keeps each pushed page where it was
        // put.
        router->setRedirect([](const QUrl&) { return std::optional<QString>(); });
        router->resize(1280, 720);
        base = new QWidget();
        // The base page brings the depth to 1 and gives later pops something to land on.
        pushes.push_back(router->pushPage(base));
        window->show();
    }
    void TearDown() override
    {
        // Order matters here. The window goes first, taking the router and its pages with it,
        // while the dialog and toast recorders are still installed. The hooks are cleared next,
        // since they point at members of this fixture that are about to be destroyed.
        window.reset();
        pushes.clear();
        setDialogHooks(nullptr);
        ToastController::instance().setPresenter(nullptr);
        ToastController::instance().resetForTesting();
        // Tests switch theme and language freely, so both return to light and English for
        // whichever test runs next.
        applyAppTheme(Brightness::Light);
        useLanguage("en");
        ContactsTest::TearDown();
    }
    static void useLanguage(const char* code)
    {
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QLatin1String(code)));
    }
    // Builds the default user, online and named Bob Stone. The edit runs on the mutable fields
    // after the defaults and before the summary is constructed, so it can override any of them.
    UserSummary bob(std::function<void(UserSummary::Fields&)> edit = {}) const
    {
        UserSummary::Fields f;
        f.id = bobId;
        f.displayName = QStringLiteral("Bob Stone");
        f.online = true;
        if (edit)
            edit(f);
        return UserSummary(f);
    }
    // The page opened by a contacts tab over Alice's contacts view model.
    UserProfileArgs argsFor(const UserSummary& user)
    {
        UserProfileArgs args;
        args.user = user;
        args.users = users;
        // One view model backs block, delete and lastError, so the error that lastError returns
        // comes from the same object whose call has just failed.
        auto vm = newContacts(*alice);
        // Records the router depth at the moment of the callback. "message@1" proves that the
        // profile had already closed, while "message@2" would mean it was still on the stack.
        args.onMessage = [this] { events << QStringLiteral("message@%1").arg(router->depth()); };
        args.onCall = [this](const QString& type) { events << QStringLiteral("%1@%2").arg(type).arg(router->depth()); };
        args.onReport = [this] { events << QStringLiteral("report"); };
        args.onBlock = [vm](UserSummary u) { return vm->blockUser(u); };
        args.onDeleteFriend = [vm](UserSummary u) { return vm->deleteFriend(u); };
        args.lastError = [vm] { return vm->lastError(); };
        return args;
    }
    // Pushes the page and returns once its first loading is over. Events are drained before
    // settling so that the page is shown and can start its requests, and again afterwards to
    // deliver what the replies posted.
    UserProfilePage* open(UserProfileArgs args)
    {
        auto* page = new UserProfilePage(std::move(args));
        pushes.push_back(router->pushPage(page));
        drainEvents();
        settle();
        drainEvents();
        return page;
    }
    QString blockPath() const { return QStringLiteral("/api/blocks/") + bobId; }

    RecordingToasts toasts;
    ScriptedDialogs dialogs;
    std::shared_ptr<UsersRepository> users;
    std::unique_ptr<QWidget> window;
    AppRouter* router = nullptr;
    QWidget* base = nullptr;
    // Holds the task of each pushed page until TearDown, where it is cleared after the window is
    // gone.
    std::vector<QCoro::Task<QVariant>> pushes;
    QStringList events;
};

TEST(ProfileAvatarInitialTest, LastCjkCharacterElseFirstUpperCased)
{
    // A name ending in a CJK character yields that character, so "Ann 李" gives "李" and not "A".
    // Otherwise the first character is upper-cased after trimming, as in " émile " to "É". Blank
    // names give "?". The emoji occupies two UTF-16 units, so taking a single QChar would cut it
    // in half.
    const struct {
        const char* name;
        const char* initial;
    } cases[] = {
        {"测试用户", "户"}, {"delta", "D"},   {"", "?"},        {"  ", "?"},
        {" émile ", "É"},   {"Ann 李", "李"}, {"😀 smile", "😀"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(profileAvatarInitial(QString::fromUtf8(c.name)), QString::fromUtf8(c.initial));
    }
}

TEST_F(UserProfileTest, ALiveContactShowsItsStateAndTheButtonsCloseBeforeTheyAct)
{
    // The remark replaces the shown name, while the initial still comes from the display name:
    // "zed" is the name line, yet the avatar shows "B" for Bob Stone.
    UserProfilePage* page = open(argsFor(bob([](UserSummary::Fields& f) { f.remark = QStringLiteral("zed"); })));
    EXPECT_EQ(page->header()->initial(), QStringLiteral("B")) << "the remark never feeds the initial";
    EXPECT_EQ(page->header()->look(), UserProfileHeader::Look::Initial);
    EXPECT_TRUE(page->header()->findChild<QWidget*>(QStringLiteral("userProfileOnlineDot")));
    EXPECT_EQ(page->nameLine()->text(), QStringLiteral("zed"));
    EXPECT_FALSE(page->nameLine()->isVerified());
    EXPECT_EQ(page->statusLine()->text(), QStringLiteral("Online"));
    EXPECT_EQ(page->topBar()->titleLabel()->text(), QStringLiteral("User profile"));
    ASSERT_TRUE(page->deleteFriendRow());
    EXPECT_EQ(page->deleteFriendRow()->color(), kProfileDangerRed);
    EXPECT_FALSE(page->deleteFriendRow()->hasChevron());
    EXPECT_TRUE(page->blockRow()->hasChevron());

    struct Case {
        // A getter and not a button pointer, because each click closes its page and the next case
        // needs the button of a new one.
        QAbstractButton* (*button)(UserProfilePage*);
        const char* event;
    };
    const Case cases[] = {
        {[](UserProfilePage* p) -> QAbstractButton* { return p->messageButton(); }, "message@1"},
        {[](UserProfilePage* p) -> QAbstractButton* { return p->voiceCallButton(); }, "AUDIO@1"},
        {[](UserProfilePage* p) -> QAbstractButton* { return p->videoCallButton(); }, "VIDEO@1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        events.clear();
        // The first case uses the page already open. Opening another on top of it would make the
        // depth 3, and the callback would then log "message@2" after the close.
        UserProfilePage* shown = c.button == cases[0].button ? page : open(argsFor(bob()));
        c.button(shown)->click();
        drainEvents();
        EXPECT_EQ(events, QStringList{QString::fromLatin1(c.event)}) << "the page is gone first";
        EXPECT_EQ(router->depth(), 1);
    }
}

TEST_F(UserProfileTest, ADeletedAccountSaysSoAndOnlyMessageWorks)
{
    struct Case {
        const char* language;
        const char* status;
    };
    for (const Case& c : {Case{"en", "This account has been deleted"}, Case{"zh", "该账号已注销"}}) {
        SCOPED_TRACE(c.language);
        useLanguage(c.language);
        events.clear();
        UserProfilePage* page = open(argsFor(bob([](UserSummary::Fields& f) { f.deleted = true; })));
        EXPECT_EQ(page->statusLine()->text(), QString::fromUtf8(c.status));
        EXPECT_EQ(page->header()->look(), UserProfileHeader::Look::Deleted);
        EXPECT_FALSE(page->header()->findChild<QWidget*>(QStringLiteral("userProfileOnlineDot")));
        EXPECT_FALSE(page->voiceCallButton()->hasAction());
        EXPECT_FALSE(page->videoCallButton()->hasAction());
        // Clicking is still possible without an action, so the test clicks both and then checks
        // that nothing was logged and that the page is still at depth 2.
        page->voiceCallButton()->click();
        page->videoCallButton()->click();
        drainEvents();
        EXPECT_TRUE(events.isEmpty()) << "the call buttons are inert";
        EXPECT_EQ(router->depth(), 2);
        // The message button closes the page, which also returns the depth to 1 for the next
        // language.
        page->messageButton()->click();
        drainEvents();
        EXPECT_EQ(events, QStringList{"message@1"});
    }
}

TEST_F(UserProfileTest, ACustomerServiceAccountIsVerifiedAndCannotBeDeleted)
{
    const UserSummary agent = bob([](UserSummary::Fields& f) { f.isCustomerService = true; });
    UserProfilePage* page = open(argsFor(agent));
    EXPECT_TRUE(page->nameLine()->isVerified());
    EXPECT_FALSE(page->deleteFriendRow());
    // Two rows remain in the danger card because the delete row is not created for this kind of
    // account.
    EXPECT_EQ(page->dangerCard()->rows().size(), 2);
    QStringList keys;
    // The second argument picks the label language: true gives the Chinese labels checked below.
    // Keys do not depend on it, so the menu's contents are compared by key here.
    for (const FriendRowMenuEntry& entry : friendRowMenuEntries(agent, false))
        keys << entry.key;
    EXPECT_EQ(keys, (QStringList{"view", "block", "report"}));
    keys.clear();
    // The list is reused for labels. An ordinary user gets the fourth entry, delete, which comes
    // last and is marked destructive.
    for (const FriendRowMenuEntry& entry : friendRowMenuEntries(bob(), true))
        keys << entry.label;
    EXPECT_EQ(keys, (QStringList{"查看资料", "屏蔽", "举报", "删除好友"}));
    EXPECT_TRUE(friendRowMenuEntries(bob(), false).last().destructive);
}

TEST_F(UserProfileTest, AFailedBlockToastsTheRightTextAndTheStaysOpen)
{
    befriend(aliceId, bobId);
    const QJsonObject refusal{{"code", "BLOCK_REFUSED"}, {"message", "You can't block this user"}};
    struct Case {
        const char* what;
        bool refuse;
        std::function<QCoro::Task<bool>(UserSummary)> action;  // none: the contacts view model's
        const char* toast;
    };
    const auto blocks = of(*alice).blocks;
    // Four ways to fail, two expected texts. When the server refuses, its own message must reach
    // the toast, whether the failure comes through the view model or as an exception. With no
    // usable message, the page falls back to its general text, and the runtime error's wording
    // must not be shown.
    const Case cases[] = {
        {"the opener's ApiError", true, nullptr, "You can't block this user"},
        {"a thrown ApiError", true, [blocks](UserSummary u) { return blockDirectly(blocks, u); },
         "You can't block this user"},
        {"a thrown error without text", false, &throwRuntimeError,
         "Could not update friend request. Please try again."},
        {"false without an error", false, &answerFalse, "Could not update friend request. Please try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        toasts.shown.clear();
        // Only the refusing cases reach the server, so only they need a scripted reply.
        if (c.refuse)
            answer("PUT", blockPath(), 409, refusal);
        UserProfileArgs args = argsFor(bob());
        if (c.action)
            args.onBlock = c.action;
        UserProfilePage* page = open(args);
        page->blockRow()->click();
        settle();
        drainEvents();
        EXPECT_EQ(toasts.shown, QStringList{QString::fromUtf8(c.toast)});
        EXPECT_FALSE(page->busy());
        EXPECT_EQ(router->depth(), 2) << "the page stays open";
        // The page survives a failed block, so it is popped here; otherwise the next case would
        // open at depth 3 and fail its depth check.
        router->pop();
        drainEvents();
    }
    // Repeats the silent failure in Chinese, because the fallback text is localized whereas a
    // server message is shown as received.
    useLanguage("zh");
    toasts.shown.clear();
    UserProfileArgs args = argsFor(bob());
    args.onBlock = &answerFalse;
    open(args)->blockRow()->click();
    settle();
    EXPECT_EQ(toasts.shown, QStringList{"处理好友请求失败，请重试。"});
}

TEST_F(UserProfileTest, BlockAsksOnceWhileItRunsThenToastsAndCloses)
{
    befriend(aliceId, bobId);
    // Holding the reply keeps the request pending after events are drained, which gives the test a
    // stable moment to inspect the busy page. The later settle lets it finish.
    hold("PUT", blockPath(), 500);
    UserProfilePage* page = open(argsFor(bob()));
    page->blockRow()->click();
    drainEvents();
    ASSERT_TRUE(page->busy());
    ASSERT_EQ(dialogs.asked.size(), 1);
    const ConfirmDialogRequest& asked = dialogs.asked.first();
    EXPECT_EQ(asked.title, QStringLiteral("Block"));
    EXPECT_EQ(asked.confirmLabel, QStringLiteral("Block"));
    EXPECT_EQ(asked.message, QStringLiteral("You won't receive messages from them anymore. This can't be undone."));
    EXPECT_TRUE(asked.destructive);
    EXPECT_FALSE(page->blockRow()->isEnabled());
    EXPECT_FALSE(page->messageButton()->hasAction()) << "every action waits while busy";
    EXPECT_FALSE(page->voiceCallButton()->hasAction());

    // Calls block() directly because the disabled row would swallow a click. This checks the guard
    // inside the method itself: no second dialog now, and just one PUT in the end.
    startDetached(page->block(), QStringLiteral("test"), QStringLiteral("second block"));
    drainEvents();
    EXPECT_EQ(dialogs.asked.size(), 1) << "a second Block does nothing";
    settle();
    drainEvents();
    EXPECT_EQ(requestCount("PUT", blockPath()), 1);
    EXPECT_EQ(toasts.shown, QStringList{"Contact blocked"});
    EXPECT_EQ(router->depth(), 1);
}

TEST_F(UserProfileTest, APageClosedDuringTheActionToastsNothingAndGoesNowhere)
{
    befriend(aliceId, bobId);
    hold("PUT", blockPath(), 500);
    UserProfilePage* page = open(argsFor(bob()));
    page->blockRow()->click();
    drainEvents();
    ASSERT_TRUE(page->busy());
    router->pop();
    // Qt's deleteLater only takes effect when its event is delivered, so deferred deletes are
    // flushed by hand. The page must really be destroyed while its request is still held.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(router->findChild<UserProfilePage*>()) << "the page is gone";
    // Now the reply arrives with no page left to receive it. The request has still run once, but
    // there is no toast, and no further pop that would remove the base page.
    settle();
    drainEvents();
    EXPECT_EQ(requestCount("PUT", blockPath()), 1);
    EXPECT_TRUE(toasts.shown.isEmpty());
    EXPECT_EQ(router->depth(), 1) << "the page below stays";
    EXPECT_EQ(router->topPage(), base);
}

TEST_F(UserProfileTest, DeleteFriendAsksWithItsOwnLabelAndRemovesTheFriend)
{
    befriend(aliceId, bobId);
    const QString removePath = QStringLiteral("/api/friends/") + bobId;
    // The refusal comes first, so the same page can then show that cancelling leaves it usable for
    // a second attempt.
    dialogs.answer = false;
    UserProfilePage* page = open(argsFor(bob()));
    page->deleteFriendRow()->click();
    settle();
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].title, QStringLiteral("Delete friend"));
    EXPECT_EQ(dialogs.asked[0].confirmLabel, QStringLiteral("Delete"));
    EXPECT_EQ(dialogs.asked[0].message, QStringLiteral("They'll be removed from your friends and this conversation "
                                                       "will be deleted. This can't be undone."));
    EXPECT_EQ(requestCount("DELETE", removePath), 0) << "cancelled: nothing runs";
    EXPECT_FALSE(page->busy());

    // The language changes while the page is open. The second dialog and the toast must be in
    // Chinese, so their text has to be looked up at click time and not when the page was built.
    useLanguage("zh");
    dialogs.answer = true;
    page->deleteFriendRow()->click();
    settle();
    drainEvents();
    EXPECT_EQ(dialogs.asked[1].title, QStringLiteral("删除好友"));
    EXPECT_EQ(dialogs.asked[1].confirmLabel, QStringLiteral("删除"));
    EXPECT_EQ(requestCount("DELETE", removePath), 1);
    EXPECT_EQ(toasts.shown, QStringList{"已删除好友"});
    EXPECT_EQ(router->depth(), 1);
    // Asks the server for the friend list, so the removal is confirmed beyond the toast and the
    // request count.
    EXPECT_TRUE(runTask(of(*alice).friends->listFriends()).friends.isEmpty());
}

TEST_F(UserProfileTest, TheCommonGroupsCountAndItsPage)
{
    // Each group has both Alice and Bob as members, so all three count as common.
    for (int i = 1; i <= 3; ++i)
        world.addConversation(QJsonObject{{"type", "GROUP"},
                                          {"name", QStringLiteral("Group %1").arg(i)},
                                          {"members", QJsonArray{aliceId, bobId}},
                                          {"owner", aliceId}});
    const QString path = QStringLiteral("/api/users/") + bobId + QStringLiteral("/common-groups");
    struct Case {
        const char* language;
        bool fail;
        const char* shown;
    };
    const Case cases[] = {{"en", false, "3"}, {"zh", false, "3 个"}, {"en", true, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + (c.fail ? " failed" : ""));
        useLanguage(c.language);
        if (c.fail)
            answer("GET", path, 500, QJsonObject{{"code", "INTERNAL"}});
        UserProfilePage* page = open(argsFor(bob()));
        EXPECT_EQ(page->commonGroupsRow()->countText(), QString::fromUtf8(c.shown));
        // A failed load leaves the count empty and the text blank, which keeps an unknown count
        // distinct from a real zero.
        EXPECT_EQ(page->commonGroupsCount().has_value(), !c.fail);
        router->pop();
        drainEvents();
    }
    UserProfilePage* page = open(argsFor(bob()));
    page->commonGroupsRow()->click();
    drainEvents();
    auto* groups = qobject_cast<CommonGroupsScreen*>(router->topPage());
    ASSERT_TRUE(groups) << "pushed as a plain page";
    EXPECT_EQ(groups->userId(), bobId);
    // The groups screen loads its list after being pushed, so items are counted only once loading
    // has ended.
    ASSERT_TRUE(waitUntil([&] { return !groups->loading(); }, kLong));
    EXPECT_EQ(groups->items().size(), 3);
}

TEST_F(UserProfileTest, TheFriendRowMenuRunsTheChosenEntryWithTheUser)
{
    QStringList ran;
    FriendRowMenuActions actions;
    actions.onView = [&](const UserSummary& u) { ran << QStringLiteral("view ") + u->id; };
    actions.onBlock = [&](const UserSummary& u) { ran << QStringLiteral("block ") + u->id; };
    actions.onReport = [&](const UserSummary& u) { ran << QStringLiteral("report ") + u->id; };
    actions.onDelete = [&](const UserSummary& u) { ran << QStringLiteral("delete ") + u->id; };
    for (const char* key : {"view", "block", "report", "delete"}) {
        SCOPED_TRACE(key);
        ran.clear();
        // The menu is already current when this call returns, while the task stays pending until a
        // choice is made. The click therefore comes before runTask, which would otherwise wait for
        // a choice nobody makes.
        auto shown = showFriendRowMenu(base, bob(), QPoint(300, 200), actions);
        FriendRowMenu* menu = FriendRowMenu::current();
        ASSERT_TRUE(menu);
        EXPECT_TRUE(menu->isVisible());
        EXPECT_GE(menu->width(), FriendRowMenu::kMinWidth);
        EXPECT_EQ(menu->pos(), QPoint(300, 200)) << "at the pointer";
        menu->entryButton(QString::fromLatin1(key))->click();
        runTask(std::move(shown));
        EXPECT_EQ(ran, QStringList{QString::fromLatin1(key) + QStringLiteral(" ") + bobId});
    }
    // Dismissed, and a context gone before the choice: nothing runs.
    ran.clear();
    auto dismissed = showFriendRowMenu(base, bob(), QPoint(10, 10), actions);
    // Hiding the menu counts as dismissing it, so the pending task can finish without a chosen
    // entry.
    FriendRowMenu::current()->hide();
    runTask(std::move(dismissed));
    auto* context = new QWidget(window.get());
    auto orphaned = showFriendRowMenu(context, bob(), QPoint(10, 10), actions);
    // Destroys the widget the menu was opened for while the choice is still open. The task must
    // end by itself and must not call any action.
    delete context;
    runTask(std::move(orphaned));
    EXPECT_TRUE(ran.isEmpty());
    drainEvents();
    EXPECT_FALSE(FriendRowMenu::current());
    auto agent = showFriendRowMenu(base, bob([](UserSummary::Fields& f) { f.isCustomerService = true; }),
                                   QPoint(10, 10), actions);
    EXPECT_FALSE(FriendRowMenu::current()->entryButton(QStringLiteral("delete")));
    // Choosing nothing closes the menu and completes its task, so no menu is left open when the
    // test ends.
    FriendRowMenu::current()->choose(std::nullopt);
    runTask(std::move(agent));
}

TEST_F(UserProfileTest, RendersThePagesAndTheMenuInBothThemesAndLanguages)
{
    struct Case {
        const char* kind;  // "live", "deleted", "service"
        const char* language;
        Brightness theme;
    };
    const Case cases[] = {
        {"live", "en", Brightness::Light},   {"live", "zh", Brightness::Dark},     {"live", "en", Brightness::Dark},
        {"live", "zh", Brightness::Light},   {"deleted", "en", Brightness::Light}, {"deleted", "zh", Brightness::Dark},
        {"service", "en", Brightness::Dark}, {"service", "zh", Brightness::Light},
    };
    // Supplies the theme part of the file names, giving for example
    // user_profile_live_en_light.png. Every combination has its own name, so no image overwrites
    // another.
    const auto dark = [](Brightness b) {
        return b == Brightness::Dark ? QStringLiteral("dark") : QStringLiteral("light");
    };
    for (const Case& c : cases) {
        const QString kind = QString::fromLatin1(c.kind);
        const QString file =
            QStringLiteral("user_profile_%1_%2_%3.png").arg(kind, QLatin1String(c.language), dark(c.theme));
        SCOPED_TRACE(file.toStdString());
        // Language and theme are set before the page is built, so the whole picture is drawn with
        // them from the start.
        useLanguage(c.language);
        applyAppTheme(c.theme);
        UserSummary user = bob();
        if (kind == QLatin1String("deleted"))
            user = bob([](UserSummary::Fields& f) { f.deleted = true; });
        else if (kind == QLatin1String("service"))
            user = bob([](UserSummary::Fields& f) {
                f.displayName = QStringLiteral("客服小助手");
                f.isCustomerService = true;
                f.online = false;
            });
        UserProfilePage* page = open(argsFor(user));
        drainEvents();
        // Grabs the whole window and not just the page, so the image must match the fixture's 1280
        // by 720 size.
        const QImage image = window->grab().toImage();
        EXPECT_EQ(image.size(), QSize(1280, 720));
        EXPECT_TRUE(image.save(QDir(screenshotFolder()).filePath(file)));
        Q_UNUSED(page);
        router->pop();
        drainEvents();
    }
    for (const Case& c : {Case{"menu", "en", Brightness::Light}, Case{"menu", "zh", Brightness::Dark}}) {
        useLanguage(c.language);
        applyAppTheme(c.theme);
        // No actions are supplied because the menu is only drawn and then closed without a choice.
        auto shown = showFriendRowMenu(base, bob(), QPoint(100, 100), {});
        drainEvents();
        FriendRowMenu* menu = FriendRowMenu::current();
        ASSERT_TRUE(menu);
        // The menu is grabbed by itself, so the image is as wide as the menu and is checked
        // against its minimum width, not the window size.
        const QImage image = menu->grab().toImage();
        EXPECT_GE(image.width(), FriendRowMenu::kMinWidth);
        EXPECT_TRUE(image.save(
            QDir(screenshotFolder())
                .filePath(QStringLiteral("friend_row_menu_%1_%2.png").arg(QLatin1String(c.language), dark(c.theme)))));
        menu->choose(std::nullopt);
        runTask(std::move(shown));
    }
}

}  // namespace
}  // namespace quillo::testing
