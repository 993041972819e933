// The direct chat's info page on the real router over Alice's services
// against the reference server, offscreen at 1280 x 720: what it offers by
// relationship and account state, the switches with their sheet and toasts,
// the history delete and the shared content browser's answer.
#include "lib/app/app_localizations.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/bottom_sheet.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/mute_duration_sheet.h"
#include "lib/base/service_locator.h"
#include "lib/contacts/direct_chat_info_view_model.h"
#include "lib/contacts/friend_remark_store.h"
#include "lib/contacts/views/contacts_routes.h"
#include "lib/contacts/views/direct_chat_info_page.h"
#include "lib/contacts/views/info_views.h"
#include "tests/contacts/contacts_fixture.h"
#include "tests/support/screen_support.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace quillo::testing {
namespace {

constexpr auto kLong = std::chrono::seconds(15);

class ConfirmingDialogs : public DialogHooks {
public:
    bool answer = true;
    QStringList titles;
    QCoro::Task<bool> confirm(ConfirmDialogRequest request) override
    {
        titles << request.title;
        co_return answer;
    }
    QCoro::Task<void> inform(InfoDialogRequest) override { co_return; }
};

class DirectChatInfoPageTest : public ContactsTest {
protected:
    void SetUp() override
    {
        ContactsTest::SetUp();
        language("en");
        window = std::make_unique<QWidget>();
        window->resize(1280, 720);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        router = new AppRouter(window.get());
        router->setRedirect([](const QUrl&) { return std::optional<QString>(); });
        layout->addWidget(router);
        installContactsRoutes(*router);
        router->go(QStringLiteral("/chats"));
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(&toasts);
        setDialogHooks(&dialogs);
        auto& locator = ServiceLocator::instance();
        locator.registerSingleton<ConversationRepository>(alice->conversations);
        locator.registerSingleton<FriendRemarkStore>(alice->remarks);
        locator.registerSingleton<FriendsRepository>(alice->friends);
        locator.registerSingleton<UsersRepository>(std::make_shared<UsersRepository>(alice->api));
        window->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        closePage();
        setDialogHooks(nullptr);
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(nullptr);
        auto& locator = ServiceLocator::instance();
        locator.unregister<ConversationRepository>();
        locator.unregister<FriendRemarkStore>();
        locator.unregister<FriendsRepository>();
        locator.unregister<UsersRepository>();
        window.reset();
        applyAppTheme(Brightness::Light);
        language("en");
        ContactsTest::TearDown();
    }
    static void language(const char* code)
    {
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QLatin1String(code)));
    }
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
    DirectChatInfoPage* open(const QString& conversationId, const UserSummary& peer,
                             std::optional<QString> relationship)
    {
        closePage();
        DirectConversation::Fields f;
        f.id = conversationId;
        f.peer = peer;
        f.relationship = std::move(relationship);
        DirectChatInfoArgs args;
        args.conversation = DirectConversation(f);
        const std::shared_ptr<int> failed = pinFailures;
        args.onPinFailed = [failed] { ++*failed; };
        const std::shared_ptr<int> cleared = historyCleared;
        args.onHistoryCleared = [cleared] { ++*cleared; };
        answerTask.emplace(router->push(QStringLiteral("/direct-chat-info"), QVariant::fromValue(args)));
        DirectChatInfoPage* page = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (page = qobject_cast<DirectChatInfoPage*>(router->topPage())); }, kLong));
        settle();
        QCoreApplication::processEvents();
        return page;
    }
    void closePage()
    {
        if (!answerTask)
            return;
        if (!answerTask->isReady())
            router->pop();
        runTask(std::move(*answerTask), kLong);
        answerTask.reset();
        settle();
    }
    QVariant answerOf()
    {
        EXPECT_TRUE(waitUntil([&] { return answerTask->isReady(); }, kLong));
        QVariant answer = runTask(std::move(*answerTask), kLong);
        answerTask.reset();
        return answer;
    }
    BottomSheetOverlay* openSheet() const
    {
        for (auto* sheet : window->findChildren<BottomSheetOverlay*>()) {
            if (sheet->isVisible())
                return sheet;
        }
        return nullptr;
    }
    int calls(const QString& method, const QString& path) { return requestCount(method, path); }
    static QString base(const QString& id) { return QStringLiteral("/api/conversations/") + id; }

    std::unique_ptr<QWidget> window;
    AppRouter* router = nullptr;
    RecordingToasts toasts;
    ConfirmingDialogs dialogs;
    std::optional<QCoro::Task<QVariant>> answerTask;
    std::shared_ptr<int> pinFailures = std::make_shared<int>(0);
    std::shared_ptr<int> historyCleared = std::make_shared<int>(0);
};

TEST_F(DirectChatInfoPageTest, TheHandleIsLowerCasedWithoutWhitespace)
{
    UserSummary::Fields remarked;
    remarked.id = QStringLiteral("u1");
    remarked.displayName = QStringLiteral("Zoe");
    remarked.remark = QStringLiteral("Zed Q");
    EXPECT_EQ(DirectChatInfoPage::handleOf(UserSummary(remarked)), QStringLiteral("zedq"));
    EXPECT_EQ(DirectChatInfoPage::handleOf(peerOf("u2", QStringLiteral("Ann  Lee"))), QStringLiteral("annlee"));
    UserSummary::Fields nick;
    nick.id = QStringLiteral("u3");
    nick.displayName = QStringLiteral("Display");
    nick.nickname = QStringLiteral(" Nick\tName ");
    EXPECT_EQ(DirectChatInfoPage::handleOf(UserSummary(nick)), QStringLiteral("nickname"));
}

// What the page offers by relationship and account state, rendered in both
// themes and languages.
TEST_F(DirectChatInfoPageTest, ThePageOffersRowsByRelationship)
{
    const QString id = addDirectConversation();
    struct Case {
        const char* name;
        UserSummary peer;
        std::optional<QString> relationship;
        bool remarkRow;
        bool deleteFriend;
        bool calls;
        QString handle;
    };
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
    answer("GET", "/api/friends", 200, QJsonObject{{"items", QJsonArray{}}}, -1);
    const QString folder = screenshotFolder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
            for (const char* code : {"en", "zh"}) {
                applyAppTheme(brightness);
                language(code);
                DirectChatInfoPage* page = open(id, c.peer, c.relationship);
                ASSERT_NE(page, nullptr);
                runTask(page->viewModel()->load(), kLong);
                QCoreApplication::processEvents();
                EXPECT_EQ(page->remarkRow() != nullptr, c.remarkRow);
                EXPECT_EQ(page->deleteFriendButton() != nullptr, c.deleteFriend);
                EXPECT_EQ(page->voiceCallButton()->actionEnabled(), c.calls);
                EXPECT_EQ(page->videoCallButton()->actionEnabled(), c.calls);
                EXPECT_DOUBLE_EQ(page->voiceCallButton()->shownOpacity(), c.calls ? 1.0 : 0.45);
                EXPECT_TRUE(page->searchButton()->actionEnabled());
                if (QLatin1String(code) == QLatin1String("en")) {
                    EXPECT_EQ(page->handleLabel()->text(), c.handle);
                    EXPECT_EQ(page->onlineLabel() != nullptr, c.peer->online && !c.peer->deleted);
                    if (c.remarkRow) {
                        EXPECT_EQ(page->remarkRow()->valueLabel()->text(), QStringLiteral("Not set"));
                    }
                }
                if (page->deleteFriendButton()) {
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
    QTest::mouseClick(page->notificationsRow()->switchButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return openSheet() != nullptr; }, kLong));
    openSheet()->close(QVariant());
    ASSERT_TRUE(waitUntil([&] { return page->notificationsRow()->value(); }, kLong));
    settle();
    EXPECT_EQ(calls("PUT", base(id) + "/mute"), 0);

    QTest::mouseClick(page->notificationsRow()->switchButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return openSheet() != nullptr; }, kLong));
    openSheet()
        ->findChild<QAbstractButton*>(QStringLiteral("muteDuration%1").arg(static_cast<int>(MuteDuration::Forever)))
        ->click();
    ASSERT_TRUE(waitUntil([&] { return calls("PUT", base(id) + "/mute") == 1; }, kLong));
    EXPECT_EQ(requestsTo(base(id) + "/mute").last().toObject().value("body").toObject().value("duration"), "FOREVER");
    ASSERT_TRUE(waitUntil([&] { return !page->viewModel()->notificationsOn(); }, kLong));
    settle();
    EXPECT_FALSE(page->notificationsRow()->value());

    QTest::mouseClick(page->notificationsRow()->switchButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return calls("DELETE", base(id) + "/mute") == 1; }, kLong));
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
    answer("PUT", base(id) + "/pin", 409, QJsonObject{{"code", "PIN_LIMIT"}, {"message", "Too many pinned chats"}});
    QTest::mouseClick(page->pinRow()->switchButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !toasts.shown.isEmpty(); }, kLong));
    EXPECT_EQ(toasts.shown, QStringList{"Too many pinned chats"});
    EXPECT_EQ(*pinFailures, 1);
    EXPECT_FALSE(page->pinRow()->value());
    EXPECT_FALSE(page->viewModel()->pinned());
}

// Deleting the history: a LEFT outcome keeps the page with the generic
// toast; a cleared one runs the callback, toasts and closes with
// "clearHistory". A declined confirmation sends nothing.
TEST_F(DirectChatInfoPageTest, DeleteChatHistoryConfirmsThenClosesOnlyWhenCleared)
{
    const QString id = addDirectConversation({says(aliceId, "hello")});
    DirectChatInfoPage* page = open(id, peerOf(bobId, "Bob"), QStringLiteral("FRIEND"));
    ASSERT_NE(page, nullptr);
    dialogs.answer = false;
    QTest::mouseClick(page->clearHistoryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dialogs.titles.size() == 1; }, kLong));
    settle();
    EXPECT_EQ(calls("DELETE", base(id)), 0);
    EXPECT_EQ(dialogs.titles, QStringList{"Delete chat history"});

    dialogs.answer = true;
    answer("DELETE", base(id), 200, QJsonObject{{"outcome", "LEFT"}});
    QTest::mouseClick(page->clearHistoryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !toasts.shown.isEmpty(); }, kLong));
    EXPECT_EQ(toasts.shown, QStringList{"Something went wrong. Please try again."});
    EXPECT_EQ(router->topPage(), page);
    EXPECT_EQ(*historyCleared, 0);

    toasts.shown.clear();
    QTest::mouseClick(page->clearHistoryButton(), Qt::LeftButton);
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
    router->pop(QVariant(QString()));
    QCoreApplication::processEvents();
    ASSERT_TRUE(waitUntil([&] { return router->topPage() == page; }, kLong));
    EXPECT_FALSE(answerTask->isReady());
    QTest::mouseClick(page->sharedContentButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return router->topRouteName() == QLatin1String("shared-content"); }, kLong));
    router->pop(QVariant(QStringLiteral("m-42")));
    EXPECT_EQ(answerOf().toString(), QStringLiteral("m-42"));
}

// A deleted peer: the call buttons take no taps.
TEST_F(DirectChatInfoPageTest, ADeletedPeersCallButtonsDoNothing)
{
    const QString id = addDirectConversation();
    DirectChatInfoPage* page = open(id, peerOf(bobId, QString(), true), QStringLiteral("FRIEND"));
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(page->voiceCallButton(), Qt::LeftButton);
    QTest::mouseClick(page->videoCallButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(router->topPage(), page);
}

}  // namespace
}  // namespace quillo::testing
