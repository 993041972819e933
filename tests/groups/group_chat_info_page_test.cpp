// The group chat's info page on the router with an owner and a member, each
// on a client of their own against the reference server: its answers, the
// pinned sheet and the pinned count after it, leaving the group, and its
// renders in both languages and themes.
#include "lib/app/app_localizations.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/completer.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/groups/views/group_chat_info_page.h"
#include "lib/groups/views/groups_routes.h"
#include "lib/transport/repositories/group_repository.h"
#include "tests/chat/chat_clients.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"

#include <QAbstractButton>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace quillo;
using namespace quillo::testing;

namespace {

// Clicks through the info page and checks what it hands back to whoever pushed it. argsFor() loads
// a client's detail and builds the arguments, and open() pushes the page and keeps the pending
// result in answer. The members detail and answer hold one page's state at a time, so a round ends
// by awaiting the answer, resetting it and disposing of the detail before the next page opens.
// kLong bounds the waits that go through the server or the router.
constexpr auto kLong = std::chrono::seconds(15);

// Completes without suspending, for a refresh callback that only has to be counted.
QCoro::Task<void> readyTask()
{
    co_return;
}

class GroupChatInfoPageTest : public TwoClientChatTest {
protected:
    void SetUp() override
    {
        TwoClientChatTest::SetUp();
        // Locale and theme are application-wide, and the tests compare English label texts, so
        // both are set before any page is built.
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
        applyAppTheme(Brightness::Light);
        window = std::make_unique<QWidget>();
        window->resize(1280, 720);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        router = new AppRouter(window.get());
        // Never redirects, so a push lands on the route it names.
        router->setRedirect([](const QUrl&) { return std::optional<QString>(); });
        layout->addWidget(router);
        installGroupsRoutes(*router);
        router->go(QStringLiteral("/chats"));
        setRouterHooks(router);
        // The controller is a shared instance, so it is reset before this test's recorder is
        // attached.
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(&toasts);
        window->show();
        QCoreApplication::processEvents();

        // Messages 0 and 2 of the three are pinned, which is where the expected count of 2 and the
        // tapped id messageIds.value(2) come from.
        QJsonObject pinnedOne = says(aliceId, QStringLiteral("rules"));
        pinnedOne.insert(QStringLiteral("pinned"), true);
        QJsonObject pinnedTwo = says(bobId, QStringLiteral("dates"));
        pinnedTwo.insert(QStringLiteral("pinned"), true);
        const auto seeded = world.addConversation(QJsonObject{
            {QStringLiteral("type"), QStringLiteral("GROUP")},
            {QStringLiteral("name"), QStringLiteral("Crew")},
            {QStringLiteral("members"), QJsonArray{aliceId, bobId}},
            {QStringLiteral("owner"), aliceId},
            {QStringLiteral("messages"), QJsonArray{pinnedOne, says(bobId, QStringLiteral("hi")), pinnedTwo}}});
        groupId = seeded.id;
        messageIds = seeded.messageIds;
    }

    void TearDown() override
    {
        // Null when a test stopped before argsFor() ran.
        if (detail)
            detail->dispose();
        setRouterHooks(nullptr);
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(nullptr);
        // The window owns the router, so this deletes it too; the hooks had to let go of it
        // before.
        window.reset();
        TwoClientChatTest::TearDown();
    }

    // The detail of `client`, loaded from the server.
    std::shared_ptr<GroupDetailViewModel> loadedDetail(ChatClient& client)
    {
        // Only the id is filled in; refresh() brings the name, the members and the rest from the
        // server before a page sees the model.
        GroupConversation::Fields f;
        f.id = groupId;
        auto groups = std::make_shared<GroupRepository>(client.api, client.http, client.store);
        auto loaded = std::make_shared<GroupDetailViewModel>(GroupConversation(f), groups, nullptr);
        runTask(loaded->refresh(), kLong);
        return loaded;
    }

    GroupChatInfoArgs argsFor(ChatClient& client)
    {
        // Replaces the previous round's detail, which the test must have disposed of by then.
        detail = loadedDetail(client);
        GroupChatInfoArgs args;
        args.detail = detail;
        args.chats = client.chat;
        args.conversations = client.conversations;
        args.onHistoryCleared = [this] { ++historyClears; };
        return args;
    }

    // Pushes the page as the chat does; the task gives its answer.
    GroupChatInfoPage* open(GroupChatInfoArgs args)
    {
        // The task stays pending while the page is open, and it is stored so that the test can act
        // on the page first and await the result later.
        answer.emplace(router->push(QStringLiteral("/group-chat-info"), QVariant::fromValue(std::move(args))));
        GroupChatInfoPage* page = nullptr;
        // The assignment inside the condition is intended: page stays null until the top page is
        // of this type. ASSERT_NE cannot be used in a function that returns a value, so callers
        // check for null.
        EXPECT_TRUE(waitUntil([&] { return (page = qobject_cast<GroupChatInfoPage*>(router->topPage())); }, kLong));
        return page;
    }

    // False both before a page was pushed and while one is still open.
    bool answered() const { return answer && answer->isReady(); }

    std::unique_ptr<QWidget> window;
    AppRouter* router = nullptr;
    RecordingToasts toasts;
    QString groupId;
    QStringList messageIds;
    std::shared_ptr<GroupDetailViewModel> detail;
    std::optional<QCoro::Task<QVariant>> answer;
    int historyClears = 0;
};

TEST_F(GroupChatInfoPageTest, ItClosesWithSearchAMessageIdOrNothingAndClearsWithoutClosing)
{
    enum class Action { Back, Search, MessageId, Clear };
    struct Case {
        const char* name;
        Action action;
        // An invalid QVariant means that the page closed without an answer.
        QVariant result;
    };
    const Case cases[] = {
        {"back", Action::Back, QVariant()},
        {"search", Action::Search, QVariant(QStringLiteral("search"))},
        {"message id", Action::MessageId, QVariant(QStringLiteral("m-42"))},
        {"clear", Action::Clear, QVariant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset per case, so the check at the end sees this round's clears alone.
        historyClears = 0;
        GroupChatInfoPage* page = open(argsFor(*alice));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(router->topRouteName(), QStringLiteral("group-chat-info"));
        EXPECT_EQ(page->titleLabel()->text(), QStringLiteral("Crew"));
        EXPECT_EQ(page->subtitleLabel()->text(), QStringLiteral("2 members"));
        EXPECT_FALSE(page->pinnedButton()->isEnabled()) << "no sheet handed in";
        switch (c.action) {
        case Action::Back: QTest::mouseClick(page->backButton(), Qt::LeftButton); break;
        case Action::Search: QTest::mouseClick(page->searchButton(), Qt::LeftButton); break;
        case Action::MessageId:
            EXPECT_FALSE(page->goToMessageButton()->isEnabled());
            page->messageIdField()->setText(QStringLiteral("   "));
            EXPECT_FALSE(page->goToMessageButton()->isEnabled()) << "blank is no id";
            // The blanks around the id must not reach the answer: " m-42 " has to come back as
            // "m-42".
            page->messageIdField()->setText(QStringLiteral(" m-42 "));
            QTest::mouseClick(page->goToMessageButton(), Qt::LeftButton);
            break;
        case Action::Clear:
            QTest::mouseClick(page->clearHistoryButton(), Qt::LeftButton);
            QCoreApplication::processEvents();
            EXPECT_EQ(historyClears, 1);
            EXPECT_EQ(router->topPage(), page) << "clearing keeps the page";
            // Clearing gives no answer, so the page has to be closed by hand or the wait below
            // would run into its limit.
            QTest::mouseClick(page->backButton(), Qt::LeftButton);
            break;
        }
        const QVariant result = runTask(std::move(*answer), kLong);
        // Moving the task out leaves the optional engaged, so it is emptied explicitly; otherwise
        // answered() would query a moved-from task.
        answer.reset();
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(historyClears, c.action == Action::Clear ? 1 : 0);
        detail->dispose();
    }
}

TEST_F(GroupChatInfoPageTest, ThePinnedSheetReloadsTheCountAndATappedRowClosesThePageWithItsId)
{
    struct Case {
        const char* name;
        // No value is a sheet closed without a choice, and an empty string is a choice without an
        // id. "row" is a placeholder that the loop swaps for a real message id, since ids exist
        // only after seeding.
        std::optional<QString> tapped;
        bool listFails;
        // No value means the count is unknown, as expected when the list request gets a 500.
        std::optional<int> countAfter;
        bool closes;
    };
    const Case cases[] = {
        {"closed without a row", std::nullopt, false, 2, false},
        {"an empty id", QString(), false, 2, false},
        {"a tapped row", QStringLiteral("row"), false, 2, true},
        {"the count fails to load", QStringLiteral("row"), true, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GroupChatInfoArgs args = argsFor(*bob);
        // Keeps the sheet open until the test completes it. The lambda captures a copy, which
        // shares its state with this one, so completing it here resolves the future that the page
        // is waiting on.
        Completer<std::optional<QString>> sheet;
        int sheetsShown = 0;
        args.openPinnedSheet = [&sheetsShown, sheet]() {
            ++sheetsShown;
            return sheet.future();
        };
        GroupChatInfoPage* page = open(std::move(args));
        ASSERT_NE(page, nullptr);
        // The label has no number yet, although two messages are pinned: the count is loaded after
        // the sheet closes.
        EXPECT_EQ(page->pinnedButton()->text(), QStringLiteral("Pinned messages"));
        QTest::mouseClick(page->pinnedButton(), Qt::LeftButton);
        // The first click's sheet is still pending here, so the second click must not open
        // another.
        QTest::mouseClick(page->pinnedButton(), Qt::LeftButton);
        EXPECT_EQ(sheetsShown, 1) << "one sheet at a time";
        const QString pinnedPath = QStringLiteral("/api/conversations/") + groupId + QStringLiteral("/pinned-messages");
        if (c.listFails)
            admin.respond(scope, QStringLiteral("GET"), pinnedPath, 500);
        // The cases share one server, so the wait below looks for one request more than this
        // baseline instead of a fixed total.
        const int listsBefore = requestCount(QStringLiteral("GET"), pinnedPath);
        const std::optional<QString> tapped =
            c.tapped && !c.tapped->isEmpty() ? std::optional<QString>(messageIds.value(2)) : c.tapped;
        // Resumes the page, so the failing response and the baseline have to be in place before
        // this.
        sheet.complete(tapped);
        ASSERT_TRUE(
            waitUntil([&] { return requestCount(QStringLiteral("GET"), pinnedPath) == listsBefore + 1; }, kLong));
        // The request is counted when it reaches the server, which can be before the client has
        // handled the reply; the count is checked only after that.
        settle();
        QCoreApplication::processEvents();
        EXPECT_EQ(detail->pinnedMessageCount(), c.countAfter);
        // Stops the test on a mismatch, because both branches below await or use the page on the
        // strength of this result.
        ASSERT_EQ(answered(), c.closes);
        if (c.closes) {
            // With a real row the answer is the id of the third seeded message, even when the
            // count could not be loaded.
            EXPECT_EQ(runTask(std::move(*answer)), QVariant(messageIds.value(2)));
        } else {
            EXPECT_EQ(page->pinnedButton()->text(), QStringLiteral("Pinned messages (2)"));
            QTest::mouseClick(page->backButton(), Qt::LeftButton);
            EXPECT_FALSE(runTask(std::move(*answer), kLong).isValid());
        }
        answer.reset();
        hooks.closeDialogs();
        detail->dispose();
    }
}

TEST_F(GroupChatInfoPageTest, AMemberLeavesAndThePageAnswersLeaveTheOwnerIsToldToHandOverFirst)
{
    // Shared by pointer because the callback is copied into the arguments of both pages, and the
    // copies must add to one counter.
    auto reloads = std::make_shared<int>(0);
    const auto countReload = [reloads] {
        ++*reloads;
        return readyTask();
    };
    GroupChatInfoArgs ownerArgs = argsFor(*alice);
    ownerArgs.onRefresh = countReload;
    GroupChatInfoPage* owners = open(std::move(ownerArgs));
    ASSERT_NE(owners, nullptr);
    QTest::mouseClick(owners->leaveButton(), Qt::LeftButton);
    EXPECT_FALSE(owners->leaveButton()->isEnabled()) << "one leave at a time";
    // The button coming back is the sign that the refused request has ended, so the toast can be
    // checked after it.
    ASSERT_TRUE(waitUntil([&] { return owners->leaveButton()->isEnabled(); }, kLong));
    EXPECT_EQ(router->topPage(), owners) << "the owner stays";
    // Comparing the whole list also proves that the refusal was shown just once.
    EXPECT_EQ(toasts.shown, QStringList{QStringLiteral(
                                "You are the group owner. Transfer ownership to another member before leaving.")});
    QTest::mouseClick(owners->backButton(), Qt::LeftButton);
    EXPECT_FALSE(runTask(std::move(*answer), kLong).isValid());
    answer.reset();
    detail->dispose();

    EXPECT_EQ(*reloads, 0) << "nothing changed for the list";
    GroupChatInfoArgs args = argsFor(*bob);
    args.onRefresh = countReload;
    GroupChatInfoPage* members = open(std::move(args));
    ASSERT_NE(members, nullptr);
    QTest::mouseClick(members->leaveButton(), Qt::LeftButton);
    EXPECT_EQ(runTask(std::move(*answer), kLong), QVariant(QStringLiteral("leave")));
    answer.reset();
    // The page's answer does not have to wait for the reload, so pending work is let through
    // before the counter is read.
    settle();
    EXPECT_EQ(*reloads, 1) << "the opener's list reloads";
    // Read from the server's stored conversation and not from a client's model, so it proves that
    // the leave took effect there.
    QStringList stillIn;
    for (const QJsonValue& member : world.stored(groupId).value(QStringLiteral("members")).toArray())
        stillIn << member.toObject().value(QStringLiteral("userId")).toString();
    EXPECT_EQ(stillIn, QStringList{aliceId});
}

TEST_F(GroupChatInfoPageTest, RendersInBothLanguagesAndThemes)
{
    struct Shot {
        const char* language;
        Brightness brightness;
        const char* file;
        // The expected button text shows that the page really was built in the shot's language.
        const char* search;
    };
    const Shot shots[] = {
        {"en", Brightness::Light, "group_chat_info_en_light.png", "Search chat history"},
        {"en", Brightness::Dark, "group_chat_info_en_dark.png", "Search chat history"},
        {"zh", Brightness::Light, "group_chat_info_zh_light.png", "查找聊天记录"},
        {"zh", Brightness::Dark, "group_chat_info_zh_dark.png", "查找聊天记录"},
    };
    const QString folder = screenshotFolder();
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.file);
        // Set before open(), so the page is built with this language and theme from the start.
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(shot.language)));
        applyAppTheme(shot.brightness);
        GroupChatInfoArgs args = argsFor(*alice);
        // This future never completes, which is fine because the button is not clicked. The
        // callback is there because the button is disabled without one.
        args.openPinnedSheet = [] { return Completer<std::optional<QString>>().future(); };
        // Sets the count on the model directly, so the render can include it without going through
        // a sheet.
        detail->setPinnedMessageCount(2);
        GroupChatInfoPage* page = open(std::move(args));
        ASSERT_NE(page, nullptr);
        // Decoded as UTF-8 because the Chinese texts do not fit Latin-1, unlike the language codes
        // and file names.
        EXPECT_EQ(page->searchButton()->text(), QString::fromUtf8(shot.search));
        // Lets pending layout and paint events run before the window is grabbed.
        QCoreApplication::processEvents();
        ASSERT_TRUE(window->grab().save(QDir(folder).filePath(QString::fromLatin1(shot.file))));
        QTest::mouseClick(page->backButton(), Qt::LeftButton);
        runTask(std::move(*answer), kLong);
        answer.reset();
        detail->dispose();
    }
    // Puts the shared locale and theme back for whatever runs next; if an assertion ends the test
    // early, this fixture's SetUp() sets the same values again.
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
    applyAppTheme(Brightness::Light);
}

}  // namespace
