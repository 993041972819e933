/*
 * Types into the form for sending red packets, presses its buttons and checks the inputs, costs,
 * issue texts, requests and navigation that result. open() is the usual way in: it replaces the
 * form shown before, waits until the wallet store has loaded its balance of 1000 and sets a route
 * stack with the form above the chat. Keys go in through type() and clear(), and a send is
 * followed until isSending() drops. The outcome is read from the form, the shared wallet store,
 * the recorded toasts and dialogs, and the router's stack. The last test saves screenshots.
 */
#include "lib/app/app_localizations.h"
#include "lib/app/toast_controller.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/animation_clock.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/service_locator.h"
#include "lib/chat/group_chat_view_model.h"
#include "lib/wallet/send_red_packet_view_model.h"
#include "lib/wallet/views/points_amount_input.h"
#include "lib/wallet/views/red_packet_mode_row.h"
#include "lib/wallet/views/red_packet_range_row.h"
#include "lib/wallet/views/send_red_packet_page.h"
#include "lib/wallet/views/wallet_routes.h"
#include "tests/support/screen_support.h"
#include "tests/wallet/red_packet_fixture.h"

#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace quillo::testing {
namespace {

// Used to hold the request, to script its answer and to count it, so these must keep to the same
// path.
const QString kCreate = QStringLiteral("/api/red-packets");

// Takes its arguments by value, so the coroutine's frame owns them while the push is pending;
// references could dangle once the caller moves on. It also drops what the route returns, which
// leaves startDetached() a task without a value.
QCoro::Task<void> pushAndForget(QString location, QVariant extra)
{
    co_await pushRoute(location, extra);
}

// The red-packet form offscreen at 1280 x 720 against the reference server:
// the wired app's user sends into a group of five (with Bob, Carol, Dan and
// Eve, each a client of their own) or a direct chat with Bob; toasts are
// recorded and the spinner runs on a manual animation clock.
class SendRedPacketPageTest : public RedPacketTest {
protected:
    void SetUp() override
    {
        RedPacketTest::SetUp();
        setAppAnimationClock(frames);
        ToastController::instance().setPresenter(&toasts);
        bob = &addMember(QStringLiteral("Bob"));
        carol = &addMember(QStringLiteral("Carol"));
        // The user and these four make the five members that groupArgs() states, so the two have
        // to be changed together.
        group = addGroup({bob, carol, &addMember(QStringLiteral("Dan")), &addMember(QStringLiteral("Eve"))});
        // The direct chat is seeded as JSON, and its id is read from the first conversation in the
        // answer.
        const QJsonObject seeded = admin.seedChat(
            QJsonObject{{"conversations",
                         QJsonArray{QJsonObject{{"type", "DIRECT"}, {"members", QJsonArray{userId, bob->userId}}}}}});
        direct = seeded.value("conversations").toArray().first().toObject().value("id").toString();
        seedBalance(1000);
    }
    // The form goes first, while the clock and the toast presenter are still in place. The toast
    // controller outlives the test, so its pointer to the toasts member is cleared before that
    // member is destroyed.
    void TearDown() override
    {
        page.reset();
        drainEvents();
        useLanguage("en");
        applyAppTheme(Brightness::Light);
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(nullptr);
        setAppAnimationClock(nullptr);
        RedPacketTest::TearDown();
    }
    static void useLanguage(const char* code)
    {
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QLatin1String(code)));
    }
    // A form works with the wallet that the store loads while it opens, so a test that needs other
    // values calls this before open().
    void seedBalance(qint64 balance, bool canSend = true)
    {
        seedWallet(QJsonObject{
            {"balance", balance}, {"canSendRedPackets", canSend}, {"features", QJsonObject{{"wallet", true}}}});
    }
    // Five members allow four packets, since the sender cannot claim. The direct chat passes no
    // member count, and its form is fixed at one packet.
    SendRedPacketArgs groupArgs() const { return SendRedPacketArgs{group, true, 5}; }
    SendRedPacketArgs directArgs() const { return SendRedPacketArgs{direct, false, std::nullopt}; }
    // The form shown as the top page over the chat, its refresh ended.
    SendRedPacketPage& open(const SendRedPacketArgs& args)
    {
        // The assignment destroys the form shown before, so a reference from an earlier open()
        // dangles after this line.
        page = std::make_unique<SendRedPacketPage>(args);
        page->resize(1280, 720);
        page->show();
        // A successful send pops the upper entry, so the tests can tell from the stack whether the
        // form was closed.
        router.stack = QStringList{QStringLiteral("/chats"), QStringLiteral("/red-packets/send")};
        // The form checks costs against the balance in the store. Typing before the load has ended
        // could be judged by an older balance.
        EXPECT_TRUE(waitUntil([] { return !ServiceLocator::instance().get<WalletStore>()->loading(); },
                              std::chrono::seconds(10)));
        EXPECT_TRUE(settled());
        drainEvents();
        return *page;
    }
    // Sends the keys one by one at the cursor without clearing the field, so input rules run after
    // each key and a later call adds to the text: 3 and then 0 attempts 30.
    static void type(QLineEdit* input, const QString& text)
    {
        input->setFocus();
        QTest::keyClicks(input, text);
    }
    // Selects and deletes as a user would. That counts as an edit and emits textEdited, which
    // setText() does not.
    static void clear(QLineEdit* input)
    {
        input->selectAll();
        QTest::keyClick(input, Qt::Key_Backspace);
    }
    void save(const QString& file)
    {
        const QImage image = page->grab().toImage();
        EXPECT_EQ(image.size(), QSize(1280, 720));
        EXPECT_TRUE(image.save(QDir(screenshotFolder()).filePath(file)));
    }
    int creates() { return requestsTo(kCreate); }

    std::shared_ptr<ManualAnimationClock> frames = std::make_shared<ManualAnimationClock>();
    RecordingToasts toasts;
    std::unique_ptr<SendRedPacketPage> page;
    ChatClient* bob = nullptr;
    ChatClient* carol = nullptr;
    QString group;
    QString direct;
};

TEST_F(SendRedPacketPageTest, ADirectChatFixesTheCountAtOneAndAGroupOffersItsLimitWithTheNote)
{
    struct Case {
        const char* language;
        const char* hint;
        const char* note;
        const char* unit;
        const char* title;
    };
    const Case cases[] = {
        {"en", "Up to 4", "This group has 5 members. You can't claim your own packet, so up to 4 packets.", "",
         "Red packet"},
        {"zh", "最多 4 个", "本群共 5 人，发送者不能领取自己的红包，最多 4 个红包", "个", "红包"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        useLanguage(c.language);
        SendRedPacketPage& form = open(directArgs());
        // A direct chat has nothing to edit, so countInput() is null and a fixed label takes its
        // place; in the group it is the other way round.
        EXPECT_FALSE(form.countInput());
        ASSERT_TRUE(form.fixedCount());
        EXPECT_EQ(form.fixedCount()->text(), QStringLiteral("1"));
        EXPECT_FALSE(form.groupNote()->isVisible());
        EXPECT_EQ(form.viewModel().maxCount(), 1);

        SendRedPacketPage& groupForm = open(groupArgs());
        ASSERT_TRUE(groupForm.countInput());
        EXPECT_FALSE(groupForm.fixedCount());
        EXPECT_EQ(groupForm.countInput()->placeholderText(), QString::fromUtf8(c.hint));
        EXPECT_TRUE(groupForm.countInput()->text().isEmpty()) << "empty while the count is 1";
        EXPECT_TRUE(groupForm.groupNote()->isVisible());
        EXPECT_EQ(groupForm.groupNote()->text(), QString::fromUtf8(c.note));
        auto* unit = groupForm.findChild<QLabel*>(QStringLiteral("redPacketCountUnit"));
        // An empty unit, as in English, means that the label must be hidden: the first character
        // is then the terminating zero.
        EXPECT_EQ(unit->isVisible(), *c.unit != 0);
        EXPECT_EQ(unit->text(), QString::fromUtf8(c.unit));
        EXPECT_EQ(groupForm.frame()->title(), QString::fromUtf8(c.title));
        for (const char* identity : {"count", "amount", "range", "greeting"})
            EXPECT_TRUE(groupForm.findChild<QWidget*>(QLatin1String(identity))) << identity;
    }
}

TEST_F(SendRedPacketPageTest, TheCountInputTakesDigitsUpToTheLimitAndRefusesMore)
{
    SendRedPacketPage& form = open(groupArgs());
    QLineEdit* count = form.countInput();
    // The letter is refused by itself, and the digit typed after it is still taken.
    type(count, QStringLiteral("a3"));
    EXPECT_EQ(count->text(), QStringLiteral("3"));
    EXPECT_EQ(form.viewModel().count(), 3);
    type(count, QStringLiteral("0"));
    EXPECT_EQ(count->text(), QStringLiteral("3")) << "30 is over the limit: the edit is refused";
    clear(count);
    // 9 is over the limit of 4 on its own, so the field stays empty.
    type(count, QStringLiteral("9"));
    EXPECT_EQ(count->text(), QString());
    type(count, QStringLiteral("4"));
    EXPECT_EQ(form.viewModel().count(), 4);
    // An emptied field counts as 0, unlike the untouched field of a new form, which is also empty
    // but stands for 1.
    clear(count);
    EXPECT_EQ(form.viewModel().count(), 0);
    // The amount is within the balance, which leaves the count as the reason for the disabled
    // button.
    type(form.amountInput(), QStringLiteral("100"));
    EXPECT_FALSE(form.sendButton()->isEnabled()) << "a cleared count cannot be sent";
    EXPECT_FALSE(form.issueLine()->isVisible());
}

TEST_F(SendRedPacketPageTest, AmountsGroupTheirDigitsAndTheCostFollows)
{
    SendRedPacketPage& form = open(groupArgs());
    struct Case {
        QLineEdit* input;
        const char* typed;
        const char* shown;
    };
    // 1,234,567 is far above the balance and is still accepted: a cost that is too high disables
    // sending but does not refuse the edit, unlike a count over the limit.
    const Case cases[] = {
        {form.amountInput(), "1234567", "1,234,567"},
        {form.amountInput(), "007", "7"},
        {form.amountInput(), "12a3", "123"},
        {form.rangeRow()->minInput(), "0012", "12"},
        {form.rangeRow()->maxInput(), "5000", "5,000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Three rows use the same input and type() adds to what is there, so the field is emptied
        // first.
        clear(c.input);
        type(c.input, QString::fromLatin1(c.typed));
        EXPECT_EQ(c.input->text(), QString::fromLatin1(c.shown));
        // Added commas and dropped zeros change the text under the cursor. It must still stand at
        // the end, or the next digit would land in the middle.
        EXPECT_EQ(c.input->cursorPosition(), c.input->text().size());
    }
    EXPECT_EQ(form.viewModel().amountText(), QStringLiteral("123"));
    // In a lucky draw the amount is the total, so the cost equals the last amount typed, 12a3 read
    // as 123.
    EXPECT_EQ(form.costLabel()->text(), QStringLiteral("123"));
    EXPECT_EQ(form.rangeRow()->minInput()->width(), RedPacketRangeRow::kInputWidth);
    EXPECT_EQ(form.rangeRow()->maxInput()->accessibleName(), QStringLiteral("Max points each"));
    EXPECT_EQ(form.rangeRow()->minInput()->accessibleName(), QStringLiteral("Min points each"));

    // An equal split costs the count times the amount each.
    form.modeRow()->link()->click();
    clear(form.amountInput());
    type(form.amountInput(), QStringLiteral("250"));
    // 4 * 250 = 1000 is exactly the balance, which is still enough to send.
    type(form.countInput(), QStringLiteral("4"));
    EXPECT_EQ(form.costLabel()->text(), QStringLiteral("1,000"));
    EXPECT_TRUE(form.sendButton()->isEnabled());
    // Added to the 250 already there: 4 * 2501 = 10,004, above the balance.
    type(form.amountInput(), QStringLiteral("1"));
    EXPECT_EQ(form.costLabel()->text(), QStringLiteral("10,004"));
    EXPECT_EQ(form.issueLine()->text(), QStringLiteral("Not enough points"));
    EXPECT_FALSE(form.sendButton()->isEnabled());
}

TEST_F(SendRedPacketPageTest, TheIssueLineShowsTheFirstIssueInBothLanguages)
{
    // bound appears in the texts of maxTooLow and minTooHigh; the other messages do not show it,
    // so its value there makes no difference.
    struct Case {
        RedPacketIssue issue;
        qint64 count;
        qint64 bound;
        const char* en;
        const char* zh;
    };
    const Case cases[] = {
        {RedPacketIssue::ofKind(RedPacketIssue::insufficient), 1, 0, "Not enough points", "积分不足"},
        {RedPacketIssue::ofKind(RedPacketIssue::tooSmall), 5, 0, "Not enough points for this many packets",
         "积分太少，无法分给这么多红包"},
        {RedPacketIssue::ofRange(RangeProblem::minAboveMax), 3, 20, "Min can't be higher than max",
         "最小值不能大于最大值"},
        {RedPacketIssue::ofRange(RangeProblem::maxTooLow), 3, 34, "With 3 packet(s), max must be at least 34 points",
         "3 个红包时，最大值至少为 34 积分"},
        {RedPacketIssue::ofRange(RangeProblem::minTooHigh), 3, 3333,
         "With 3 packet(s), min can be at most 3,333 points", "3 个红包时，最小值最多为 3,333 积分"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.en);
        // The strings of each language are passed in directly, so this part needs neither a page
        // nor a change of the current language.
        EXPECT_EQ(redPacketIssueText(AppLocalizations::english(), c.issue, c.count, c.bound), QString::fromUtf8(c.en));
        EXPECT_EQ(redPacketIssueText(AppLocalizations::chinese(), c.issue, c.count, c.bound), QString::fromUtf8(c.zh));
    }

    // On the page: the first issue as it is typed, in red, and gone once fixed.
    const std::pair<const char*, const char*> languages[] = {{"en", "With 3 packet(s), max must be at least 34 points"},
                                                             {"zh", "3 个红包时，最大值至少为 34 积分"}};
    for (const auto& [language, text] : languages) {
        SCOPED_TRACE(language);
        useLanguage(language);
        SendRedPacketPage& form = open(groupArgs());
        EXPECT_FALSE(form.issueLine()->isVisible()) << "no amount, no issue";
        type(form.countInput(), QStringLiteral("3"));
        type(form.amountInput(), QStringLiteral("100"));
        // Three shares of at most 30 give 90, short of 100. The limit named is 34, because 3 * 33
        // = 99 still falls short and 3 * 34 = 102 does not.
        type(form.rangeRow()->maxInput(), QStringLiteral("30"));
        EXPECT_TRUE(form.issueLine()->isVisible());
        EXPECT_EQ(form.issueLine()->text(), QString::fromUtf8(text));
        // Compared with the theme's own error colour, so the check follows the palette in use.
        EXPECT_EQ(form.issueLine()->palette().color(QPalette::WindowText), themeColorsOf(&form).error);
        EXPECT_FALSE(form.sendButton()->isEnabled());
        // Added to the 30 already there, which makes 300.
        type(form.rangeRow()->maxInput(), QStringLiteral("0"));
        EXPECT_FALSE(form.issueLine()->isVisible()) << "max 300 reaches the total";
        EXPECT_TRUE(form.sendButton()->isEnabled());
    }
}

TEST_F(SendRedPacketPageTest, TheRangeInputsKeepTheirTextsAcrossAnEqualSplit)
{
    SendRedPacketPage& form = open(groupArgs());
    type(form.countInput(), QStringLiteral("3"));
    type(form.amountInput(), QStringLiteral("100"));
    type(form.rangeRow()->minInput(), QStringLiteral("50"));
    // The maximum of 10 lies below the minimum of 50. The issue this raises has to vanish with the
    // equal split and come back with the lucky draw.
    type(form.rangeRow()->maxInput(), QStringLiteral("10"));
    EXPECT_EQ(form.viewModel().rangeIssue(), RangeProblem::minAboveMax);
    EXPECT_TRUE(form.luckyBadge()->isVisible());
    EXPECT_EQ(form.amountLabel()->text(), QStringLiteral("Total points"));

    form.modeRow()->link()->click();
    EXPECT_FALSE(form.viewModel().lucky());
    EXPECT_FALSE(form.rangeRow()->isVisible());
    EXPECT_FALSE(form.luckyBadge()->isVisible());
    EXPECT_EQ(form.amountLabel()->text(), QStringLiteral("Points each"));
    EXPECT_EQ(form.modeRow()->link()->text(), QStringLiteral("Change to lucky draw"));
    EXPECT_EQ(form.modeRow()->description()->text(), QStringLiteral("Everyone gets the same number of points."));
    EXPECT_FALSE(form.viewModel().rangeIssue()) << "an equal split has no range";
    EXPECT_EQ(form.amountInput()->text(), QStringLiteral("100")) << "the amount stays, now per packet";
    // 3 * 100: the same text now means points per packet, so the cost triples.
    EXPECT_EQ(form.costLabel()->text(), QStringLiteral("300"));

    form.modeRow()->link()->click();
    EXPECT_TRUE(form.rangeRow()->isVisible());
    EXPECT_EQ(form.modeRow()->link()->text(), QStringLiteral("Change to equal split"));
    EXPECT_EQ(form.rangeRow()->minInput()->text(), QStringLiteral("50"));
    EXPECT_EQ(form.rangeRow()->maxInput()->text(), QStringLiteral("10"));
    // The view model is compared with the inputs as well; if the two drifted apart, the range sent
    // would not be the one on screen.
    EXPECT_EQ(form.viewModel().minText(), form.rangeRow()->minInput()->text());
    EXPECT_EQ(form.viewModel().maxText(), form.rangeRow()->maxInput()->text());
    EXPECT_EQ(form.viewModel().rangeIssue(), RangeProblem::minAboveMax);
    EXPECT_EQ(form.issueLine()->text(), QStringLiteral("Min can't be higher than max"));
}

TEST_F(SendRedPacketPageTest, ASendDebitsAtOnceClosesTheFormAndTakesOneTapAtATime)
{
    SendRedPacketPage& form = open(groupArgs());
    // The count is left empty, so this is one packet of 500.
    type(form.amountInput(), QStringLiteral("500"));
    type(form.greetingInput(), QString(120, QLatin1Char('x')));
    EXPECT_EQ(form.greetingInput()->text().size(), SendRedPacketPage::kGreetingLimit);
    // While the answer is held back the form stays in its sending state, so the spinner and the
    // disabled button can be checked without racing the server.
    holdWallet(kCreate);
    QTest::mouseClick(form.sendButton(), Qt::LeftButton);
    ASSERT_TRUE(waitHeld(1));
    EXPECT_TRUE(form.isSending());
    EXPECT_TRUE(form.sendButton()->isBusy());
    EXPECT_TRUE(form.sendButton()->spinner()->isVisible());
    EXPECT_FALSE(form.sendButton()->isEnabled());
    // A second tap, even straight through send(), starts nothing.
    form.send();
    form.sendButton()->click();
    releaseWallet();
    ASSERT_TRUE(waitUntil([&] { return !form.isSending(); }, std::chrono::seconds(10)));
    EXPECT_EQ(creates(), 1);
    // 1000 - 500, read from the shared store and not from the form.
    EXPECT_EQ(walletStore()->summary()->balance, 500);
    EXPECT_EQ(router.stack, QStringList{QStringLiteral("/chats")}) << "back to the chat";
    EXPECT_TRUE(toasts.shown.isEmpty());
}

TEST_F(SendRedPacketPageTest, ARefusalToastsTheServersMessageAndKeepsEveryInput)
{
    SendRedPacketPage& form = open(groupArgs());
    // The balance changes on the server after the form has read it.
    adjustPoints(QStringLiteral("ADMIN_DEBIT"), 900);
    type(form.countInput(), QStringLiteral("2"));
    // 500 is within the 1000 that the form has read, although the server has only 100 left. The
    // button is therefore enabled, and the refusal comes from the server.
    type(form.amountInput(), QStringLiteral("500"));
    type(form.rangeRow()->minInput(), QStringLiteral("100"));
    type(form.greetingInput(), QStringLiteral("Cheers"));
    form.sendButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !form.isSending(); }, std::chrono::seconds(10)));
    EXPECT_EQ(toasts.shown, QStringList{QStringLiteral("Not enough points")});
    EXPECT_EQ(router.stack.size(), 2) << "the form stays";
    EXPECT_EQ(form.countInput()->text(), QStringLiteral("2"));
    EXPECT_EQ(form.amountInput()->text(), QStringLiteral("500"));
    EXPECT_EQ(form.rangeRow()->minInput()->text(), QStringLiteral("100"));
    EXPECT_EQ(form.greetingInput()->text(), QStringLiteral("Cheers"));
    // The refused send leaves the held balance as it was when the form opened.
    EXPECT_EQ(walletStore()->summary()->balance, 1000);
    EXPECT_TRUE(form.sendButton()->isEnabled()) << "the user can send again";
    EXPECT_FALSE(form.sendButton()->isBusy());
}

TEST_F(SendRedPacketPageTest, AForbiddenSendShowsOnlyTheTransportsDialog)
{
    // Seeded before open(), so the form loads a wallet that may not send. The button still works,
    // and it is the server that refuses.
    seedBalance(1000, false);
    SendRedPacketPage& form = open(directArgs());
    type(form.amountInput(), QStringLiteral("10"));
    form.sendButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !form.isSending(); }, std::chrono::seconds(10)));
    EXPECT_TRUE(dialogs.titles.contains(QStringLiteral("Action not allowed")))
        << dialogs.titles.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(dialogs.messages.contains(QStringLiteral("You can't send red packets")));
    // The dialog has already told the user, so a toast would repeat it.
    EXPECT_TRUE(toasts.shown.isEmpty()) << toasts.shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(router.stack.size(), 2);
    EXPECT_TRUE(router.goes.isEmpty()) << "a 403 with a message does not sign out";
}

TEST_F(SendRedPacketPageTest, AFailureWithoutAMessageToastsTheFallback)
{
    const std::pair<const char*, const char*> languages[] = {{"en", "Couldn't send the red packet. Try again."},
                                                             {"zh", "红包发送失败，请重试。"}};
    for (const auto& [language, text] : languages) {
        SCOPED_TRACE(language);
        useLanguage(language);
        // Both languages run in one test and share the recorder; without this the second
        // comparison would also see the first toast.
        toasts.shown.clear();
        SendRedPacketPage& form = open(directArgs());
        type(form.amountInput(), QStringLiteral("10"));
        // Answers 201 with a text where the count should be a number, so the request succeeds but
        // its body cannot be read.
        admin.addRule(scope,
                      QJsonObject{{"method", "POST"},
                                  {"path", kCreate},
                                  {"respond", QJsonObject{{"status", 201}, {"body", QJsonObject{{"count", "many"}}}}}});
        form.sendButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !form.isSending(); }, std::chrono::seconds(10)));
        // An answer that cannot be read carries no server error to show.
        EXPECT_EQ(toasts.shown, QStringList{QString::fromUtf8(text)});
        EXPECT_EQ(walletStore()->summary()->balance, 1000);
    }
}

TEST_F(SendRedPacketPageTest, TheRouteBuildsTheFormFromItsArgsAndTheBackArrowPopsElseGoesToTheProfile)
{
    {
        // A real router takes part in this block. Once the hooks point at it, they have to be set
        // back to the recording router before the block destroys it.
        AppRouter appRouter;
        appRouter.resize(1280, 720);
        // An empty optional means no redirect, so the requested location is kept.
        appRouter.setRedirect([](const QUrl&) { return std::optional<QString>(); });
        installWalletRoutes(appRouter);
        setRouterHooks(&appRouter);
        appRouter.show();
        // Puts a page beneath the form, which the back arrow returns to later.
        appRouter.go(QStringLiteral("/chats"));
        QVariant extra;
        // The arguments travel to the page through the route in a QVariant, unlike in open(),
        // where the page gets them directly.
        extra.setValue(groupArgs());
        startDetached(pushAndForget(QStringLiteral("/red-packets/send"), extra), QStringLiteral("test"),
                      QStringLiteral("push"));
        // Read right after the push, so the router must have built the page before the pushing
        // task first suspends.
        auto* form = qobject_cast<SendRedPacketPage*>(appRouter.topPage());
        ASSERT_TRUE(form);
        EXPECT_EQ(form->viewModel().conversationId(), group);
        EXPECT_EQ(form->viewModel().maxCount(), 4);
        ASSERT_TRUE(settled(1));
        form->frame()->backButton()->click();
        ASSERT_TRUE(settled());
        EXPECT_EQ(appRouter.currentLocation(), QStringLiteral("/chats"));
        setRouterHooks(&router);
    }
    drainEvents();
    SendRedPacketPage& form = open(directArgs());
    // Replaces the two entries set by open(). With the form alone on the stack there is no page to
    // go back to.
    router.stack = QStringList{QStringLiteral("/red-packets/send")};
    form.frame()->backButton()->click();
    EXPECT_EQ(router.goes, QStringList{QStringLiteral("/profile")}) << "nothing to pop";
}

TEST_F(SendRedPacketPageTest, AllThreeClientsShowThePacketSentIntoTheirGroup)
{
    // The sockets are connected before the packet is sent, so that each client can be told of it
    // live.
    connectSocket();
    connectMember(*bob);
    connectMember(*carol);
    // Describes the same group as seen by one user; myUserId is the field that differs between the
    // clients.
    const auto groupOf = [&](const QString& me) {
        GroupConversation::Fields fields;
        fields.id = group;
        fields.name = QStringLiteral("Lucky");
        fields.myUserId = me;
        return GroupConversation(std::move(fields));
    };
    // The first chat comes from the app's service locator, the other two from the members' own
    // clients, in the order app's user, Bob, Carol.
    std::vector<std::shared_ptr<GroupChatViewModel>> chats{
        ServiceLocator::instance().get<GroupChatViewModel>(groupOf(userId)), bob->newGroupChat(groupOf(bob->userId)),
        carol->newGroupChat(groupOf(carol->userId))};
    for (const auto& chat : chats)
        chat->open();
    // A chat that was still loading could find the packet in its history. Waiting first means that
    // the packet has to arrive as a new message.
    ASSERT_TRUE(waitUntil(
        [&] { return std::all_of(chats.begin(), chats.end(), [](const auto& chat) { return !chat->loading(); }); },
        std::chrono::seconds(10)));
    ASSERT_TRUE(settled());

    SendRedPacketPage& form = open(groupArgs());
    type(form.countInput(), QStringLiteral("2"));
    type(form.amountInput(), QStringLiteral("88"));
    type(form.greetingInput(), QStringLiteral("  Happy new year  "));
    form.sendButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !form.isSending(); }, std::chrono::seconds(10)));
    const QJsonArray logged = admin.requestsTo(scope, kCreate);
    // Asserted before first() is called, which needs an array that is not empty.
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged.first().toObject().value("status").toInt(), 201);

    // The type alone is not enough: the message must also carry a packet id, since the red packet
    // dialog is opened by id.
    const auto showsPacket = [](const GroupChatViewModel& chat) {
        for (const ChatMessage& message : chat.messages()) {
            if (message->type == QLatin1String("RED_PACKET") && message->metadata() &&
                !message->metadata()->value(QStringLiteral("redPacketId")).toString().isEmpty())
                return true;
        }
        return false;
    };
    for (std::size_t i = 0; i < chats.size(); ++i) {
        // Names the client in a failure by its index in chats.
        SCOPED_TRACE(i);
        EXPECT_TRUE(waitUntil([&] { return showsPacket(*chats[i]); }, std::chrono::seconds(10)));
    }
    // With the socket's own "wallet:updated" in the race, the held balance
    // ends as the server's.
    ASSERT_TRUE(settled());
    // 1000 - 88 = 912. Polled, because the store may hold another balance for a moment; a debit
    // applied twice would end at 824.
    EXPECT_TRUE(waitUntil([&] { return walletStore()->summary() && walletStore()->summary()->balance == 912; },
                          std::chrono::seconds(5)))
        << walletStore()->summary()->balance;
    // The test opened these view models and disposes them itself, then releases them and lets
    // pending work end before TearDown() runs.
    for (const auto& chat : chats)
        chat->dispose();
    chats.clear();
    settle();
}

TEST_F(SendRedPacketPageTest, Screenshots)
{
    struct Shot {
        const char* language;
        Brightness theme;
        const char* suffix;
    };
    const Shot shots[] = {{"en", Brightness::Light, "en_light"},
                          {"zh", Brightness::Light, "zh_light"},
                          {"en", Brightness::Dark, "en_dark"},
                          {"zh", Brightness::Dark, "zh_dark"}};
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.suffix);
        // TearDown() resets both language and theme, so the loop leaves the last round's settings
        // as they are.
        useLanguage(shot.language);
        applyAppTheme(shot.theme);
        // A lucky draw in the group with a range issue showing.
        SendRedPacketPage& lucky = open(groupArgs());
        type(lucky.countInput(), QStringLiteral("3"));
        type(lucky.amountInput(), QStringLiteral("100"));
        type(lucky.rangeRow()->maxInput(), QStringLiteral("30"));
        type(lucky.greetingInput(), QStringLiteral("Happy new year"));
        drainEvents();
        save(QStringLiteral("send_red_packet_lucky_%1.png").arg(QLatin1String(shot.suffix)));
        // The equal split of a direct chat, ready to send.
        SendRedPacketPage& equal = open(directArgs());
        equal.modeRow()->link()->click();
        // 1200 is over the balance of 1000 and is cleared again; the 120 typed afterwards fits.
        type(equal.amountInput(), QStringLiteral("1200"));
        clear(equal.amountInput());
        type(equal.amountInput(), QStringLiteral("120"));
        drainEvents();
        save(QStringLiteral("send_red_packet_equal_%1.png").arg(QLatin1String(shot.suffix)));
    }
}

}  // namespace
}  // namespace quillo::testing
