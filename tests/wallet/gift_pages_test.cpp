/*
 * Drives the widgets for giving points offscreen and checks their texts, the requests they send
 * and the routes they open. The fixture seeds the server with two more members, two chats and a
 * balance. Each test then builds a page through `show` or works a real router, types or clicks
 * like a user, and waits for the server's answers before it inspects the widgets. Pages, wallet
 * store, toasts, language, theme and router hooks meet in process-wide state, so what a test
 * changes there has to be put back before the next one. Sent pages take no arguments: they read
 * the last gift from the wallet store, so a gift has to go through first.
 */
#include "lib/app/app_localizations.h"
#include "lib/app/toast_controller.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/animation_clock.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/search_field.h"
#include "lib/app/widgets/route_placeholder_page.h"
#include "lib/base/service_locator.h"
#include "lib/contacts/views/pull_to_refresh_area.h"
#include "lib/wallet/gift_points_view_model.h"
#include "lib/wallet/gift_recipient_picker_view_model.h"
#include "lib/wallet/select_member_view_model.h"
#include "lib/wallet/views/gift_points_page.h"
#include "lib/wallet/views/gift_recipient_section.h"
#include "lib/wallet/views/gift_sent_page.h"
#include "lib/wallet/views/points_amount_input.h"
#include "lib/wallet/views/select_gift_friend_page.h"
#include "lib/wallet/views/select_gift_member_page.h"
#include "lib/wallet/views/wallet_primary_button.h"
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

// Tests use this path to hold, fail, script and count the transfer requests.
const QString kTransfers = QStringLiteral("/api/wallet/transfers");
const QString kSent = QStringLiteral("/wallet/transfer/sent");

// Both parameters are taken by value because the coroutine is started detached: its frame then
// owns them while `pushRoute` is suspended, whereas references could outlive the caller's
// temporaries.
QCoro::Task<void> pushAndForget(QString location, QVariant extra)
{
    co_await pushRoute(location, extra);
}

// The gift pages offscreen at 1280 x 720 against the reference server: the
// wired app's user gives to Bob, in a direct chat of the two, in a group of
// them with Carol (Bob its owner), or from the wallet; toasts and routes are
// recorded, spinners run on a manual animation clock.
class GiftPagesTest : public RedPacketTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, since everything after it relies on the server connection
        // and the signed-in user.
        RedPacketTest::SetUp();
        setAppAnimationClock(frames);
        // The controller gets a bare pointer to a fixture member, so `TearDown` has to clear it
        // before the fixture dies.
        ToastController::instance().setPresenter(&toasts);
        bob = &addMember(QStringLiteral("Bob"));
        carol = &addMember(QStringLiteral("Carol"));
        // Groups let only admins gift unless they say otherwise.
        group = admin
                    .seedChat(QJsonObject{
                        {"conversations",
                         QJsonArray{QJsonObject{{"type", "GROUP"},
                                                {"name", "Lucky"},
                                                {"members", QJsonArray{userId, bob->userId, carol->userId}},
                                                {"owner", bob->userId},
                                                {"settings", QJsonObject{{"transferPermission", "EVERYONE"}}}}}}})
                    .value("conversations")
                    .toArray()
                    .first()
                    .toObject()
                    .value("id")
                    .toString();
        // The direct chat has just the user and Bob. Its id is read from the first conversation in
        // the server's answer, as for the group.
        const QJsonObject seeded = admin.seedChat(
            QJsonObject{{"conversations",
                         QJsonArray{QJsonObject{{"type", "DIRECT"}, {"members", QJsonArray{userId, bob->userId}}}}}});
        direct = seeded.value("conversations").toArray().first().toObject().value("id").toString();
        // Tests count on exactly 100 points: 100 can be sent, 101 can't, and three gifts of 10
        // leave 70.
        seedBalance(100);
    }
    // The page goes first and the events are drained while the toast presenter and the manual
    // clock are still in place, so late work of the page finds them. Only then are the shared
    // language, theme, toasts and clock put back, and the base class ends last.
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
    // The locale is shared by the whole process, so tests set it before they build the page whose
    // texts they check.
    static void useLanguage(const char* code)
    {
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QLatin1String(code)));
    }
    // Each seeding also turns the wallet feature on, so a test can set the balance again without
    // losing it.
    void seedBalance(qint64 balance)
    {
        seedWallet(QJsonObject{{"balance", balance}, {"features", QJsonObject{{"wallet", true}}}});
    }
    // The plain target has neither a conversation nor a group. The two builders below start from
    // it and add only their own context.
    GiftTarget fromWallet() const
    {
        return GiftTarget{bob->userId, QStringLiteral("Bob"), std::nullopt, std::nullopt, std::nullopt};
    }
    GiftTarget inDirect() const
    {
        GiftTarget target = fromWallet();
        target.conversationId = direct;
        return target;
    }
    // The group travels in its own context and `conversationId` stays empty. The 3 counts the user
    // too, and is what the page shows as "in Lucky (3)".
    GiftTarget inGroup() const
    {
        GiftTarget target = fromWallet();
        target.group = GiftGroupContext{group, QStringLiteral("Lucky"), 3};
        return target;
    }
    // Without `users` the record knows no members, so a picker built from it depends on the
    // server's list. With them, the picker has something to fall back on when loading fails.
    GroupConversation groupRecord(QList<UserSummary> users = {}) const
    {
        GroupConversation::Fields fields;
        fields.id = group;
        fields.name = QStringLiteral("Lucky");
        fields.myUserId = userId;
        fields.memberUsers = std::move(users);
        return GroupConversation(std::move(fields));
    }
    // The fixture owns one page at a time. The new page is already built when the assignment
    // destroys the previous one, so a reference returned by an earlier call dangles from then on.
    template <typename Page> Page& show(std::unique_ptr<Page> made)
    {
        // Taken before the move, after which `made` is null; it also keeps the concrete type that
        // `page` drops.
        Page& shown = *made;
        page = std::move(made);
        page->resize(1280, 720);
        page->show();
        return shown;
    }
    // The amount page shown as the top page of `stack`, its refresh ended.
    GiftPointsPage& openAmount(const GiftTarget& target, QStringList stack = {})
    {
        // The default stack has one page below the amount page, so closing one page still leaves
        // the chats.
        if (stack.isEmpty())
            stack = QStringList{QStringLiteral("/chats"), QStringLiteral("/wallet/transfer/amount")};
        router.stack = stack;
        GiftPointsPage& form = show(std::make_unique<GiftPointsPage>(target));
        // Typing before the refresh has ended would test the button against an old balance. These
        // are EXPECT checks because ASSERT returns without a value and can't be used in a function
        // that returns a reference.
        EXPECT_TRUE(waitUntil([] { return !ServiceLocator::instance().get<WalletStore>()->loading(); },
                              std::chrono::seconds(10)));
        EXPECT_TRUE(settled());
        drainEvents();
        return form;
    }
    // Real key events go through the line edit's own editing path and emit `textEdited`, which
    // `setText` would not.
    static void type(QLineEdit* input, const QString& text)
    {
        input->setFocus();
        QTest::keyClicks(input, text);
    }
    // Select all and Backspace make the removal an edit by the user, too.
    static void clear(QLineEdit* input)
    {
        input->selectAll();
        QTest::keyClick(input, Qt::Key_Backspace);
    }
    void sendAndWait(GiftPointsPage& form)
    {
        form.sendButton()->click();
        // `page` is tested first because `form` lives inside it and must not be read once the page
        // is gone.
        EXPECT_TRUE(waitUntil([&] { return !page || !form.isSending(); }, std::chrono::seconds(10)));
        EXPECT_TRUE(settled());
    }
    void save(const QString& file)
    {
        drainEvents();
        // The grab is in device pixels, so the size check below holds only at a pixel ratio of 1;
        // a ratio of 2 would give 2560 x 1440.
        const QImage image = page->grab().toImage();
        EXPECT_EQ(image.size(), QSize(1280, 720));
        EXPECT_TRUE(image.save(QDir(screenshotFolder()).filePath(file)));
    }
    // A gift through the store, then the sent page.
    GiftSentPage& openSent(const GiftTarget& target, const QString& note = {})
    {
        // The gift of 40 has to finish before the page is built, because the page finds it in the
        // store. Unless the answer is scripted, each call spends 40 of the seeded balance.
        runTask(walletStore()->giftPoints(giftPointsRequestFor(target, 40, note)));
        return show(std::make_unique<GiftSentPage>());
    }

    // Shared with the app's animation clock setting, which `TearDown` sets back to null.
    std::shared_ptr<ManualAnimationClock> frames = std::make_shared<ManualAnimationClock>();
    RecordingToasts toasts;
    // The page on show. Replacing or resetting it destroys the widget and everything inside it.
    std::unique_ptr<QWidget> page;
    // Not owned here: both point at the clients that `addMember` returned by reference.
    ChatClient* bob = nullptr;
    ChatClient* carol = nullptr;
    QString group;
    QString direct;
};

TEST_F(GiftPagesTest, TheAmountPageShowsTheRecipientAndTheClosingNoteByTheTargetsKind)
{
    struct Case {
        const char* language;
        bool inGroup;
        const char* recipient;
        const char* groupLine;
        const char* note;
        const char* title;
    };
    // Each language meets both kinds of target. A direct gift warns that it can't be recalled,
    // while a group gift says who may claim it; the title doubles as the button's text.
    const Case cases[] = {
        {"en", false, "Gift points to Bob", nullptr, "Points gifts can't be recalled once sent.", "Gift points"},
        {"zh", false, "转赠积分给 Bob", nullptr, "积分转赠发出后无法撤回。", "积分转赠"},
        {"en", true, "Gift points to Bob", "in Lucky (3)",
         "The points gift appears in the group chat. Only Bob can claim it.", "Gift points"},
        {"zh", true, "转赠积分给 Bob", "在 Lucky（3）", "积分转赠会显示在群聊中，只有 Bob 可以领取。", "积分转赠"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + (c.inGroup ? " group" : " direct"));
        useLanguage(c.language);
        GiftPointsPage& form = openAmount(c.inGroup ? inGroup() : inDirect());
        EXPECT_EQ(form.frame()->title(), QString::fromUtf8(c.title));
        EXPECT_EQ(form.recipientLabel()->text(), QString::fromUtf8(c.recipient));
        // An ASSERT, because the group line is dereferenced next when one is expected.
        ASSERT_EQ(form.groupLine() != nullptr, c.inGroup);
        if (c.groupLine) {
            EXPECT_EQ(form.groupLine()->text(), QString::fromUtf8(c.groupLine));
        }
        EXPECT_EQ(form.closingNote()->text(), QString::fromUtf8(c.note));
        EXPECT_EQ(form.sendButton()->text(), QString::fromUtf8(c.title));
        EXPECT_EQ(form.sendButton()->height(), WalletPrimaryButton::kHeight);
        // Nothing has been typed yet, so there is no amount to send.
        EXPECT_FALSE(form.sendButton()->isEnabled());
    }
}

TEST_F(GiftPagesTest, TheAmountGroupsItsDigitsAndTheButtonFollowsTheBalance)
{
    GiftPointsPage& form = openAmount(inDirect());
    type(form.amountInput(), QStringLiteral("1234567"));
    EXPECT_EQ(form.amountInput()->text(), QStringLiteral("1,234,567"));
    // The commas exist only in the text; the view model holds the plain number.
    EXPECT_EQ(form.viewModel().amount(), 1234567);
    // 1,234,567 is far above the balance of 100, so the reason is shown and the button stays off.
    EXPECT_TRUE(form.issueLine()->isVisible());
    EXPECT_EQ(form.issueLine()->text(), QStringLiteral("Not enough points"));
    EXPECT_FALSE(form.sendButton()->isEnabled());
    // Leading zeros go away while typing: "0012" becomes "12", and "000" keeps a single "0".
    const std::pair<const char*, const char*> typed[] = {{"000", "0"}, {"0012", "12"}};
    for (const auto& [keys, shown] : typed) {
        clear(form.amountInput());
        type(form.amountInput(), QLatin1String(keys));
        EXPECT_EQ(form.amountInput()->text(), QLatin1String(shown));
    }
    // Zero is no amount to send, but it isn't a shortage either: the button is off and no issue is
    // shown.
    clear(form.amountInput());
    type(form.amountInput(), QStringLiteral("000"));
    EXPECT_FALSE(form.sendButton()->isEnabled()) << "only zeros";
    EXPECT_FALSE(form.issueLine()->isVisible());
    struct Case {
        const char* amount;
        bool enabled;
    };
    // The limit includes the balance itself: 100 of 100 may be sent, and 101 is one too many.
    for (const Case& c : {Case{"100", true}, Case{"101", false}}) {
        SCOPED_TRACE(c.amount);
        clear(form.amountInput());
        type(form.amountInput(), QLatin1String(c.amount));
        EXPECT_EQ(form.sendButton()->isEnabled(), c.enabled);
        EXPECT_EQ(form.issueLine()->isVisible(), !c.enabled);
    }
}

TEST_F(GiftPagesTest, BeforeASummaryEveryValidAmountIsNotEnough)
{
    // Without the reset, the store could still hold a summary. Holding the wallet request then
    // keeps the page in the state before the first one arrives.
    walletStore()->reset();
    holdWallet(QStringLiteral("/api/wallet"));
    router.stack = QStringList{QStringLiteral("/chats"), QStringLiteral("/wallet/transfer/amount")};
    // `openAmount` would not do here, since it waits for the very refresh that is being held.
    GiftPointsPage& form = show(std::make_unique<GiftPointsPage>(inDirect()));
    ASSERT_TRUE(waitHeld(1));
    // Even 1 point counts as too much while the balance is unknown.
    type(form.amountInput(), QStringLiteral("1"));
    EXPECT_TRUE(form.issueLine()->isVisible());
    EXPECT_FALSE(form.sendButton()->isEnabled());
    releaseWallet();
    // Once the summary is there, the same typed 1 is compared with 100. The issue goes and the
    // button comes on without another key press.
    ASSERT_TRUE(waitUntil([&] { return walletStore()->summary().has_value(); }, std::chrono::seconds(10)));
    ASSERT_TRUE(settled());
    EXPECT_FALSE(form.issueLine()->isVisible()) << "the store's refresh reaches the page";
    EXPECT_TRUE(form.sendButton()->isEnabled());
}

TEST_F(GiftPagesTest, TheNoteTakesAHundredCharactersAndSpacesAreNotSent)
{
    GiftPointsPage& form = openAmount(inDirect());
    // 120 characters are typed and the input stops at its limit, so the last 20 never get in.
    type(form.noteInput(), QString(120, QLatin1Char('x')));
    EXPECT_EQ(form.noteInput()->text().size(), GiftPointsPage::kNoteLimit);
    clear(form.noteInput());
    type(form.noteInput(), QStringLiteral("    "));
    type(form.amountInput(), QStringLiteral("10"));
    // Holding the answer keeps the first send under way, which leaves time to try a second and a
    // third.
    holdWallet(kTransfers);
    form.sendButton()->click();
    ASSERT_TRUE(waitHeld(1));
    EXPECT_TRUE(form.isSending());
    EXPECT_FALSE(form.sendButton()->isEnabled());
    // A disabled button ignores `click`, so `send` is also called directly to prove that the form
    // itself refuses a second send.
    form.send();
    form.sendButton()->click();
    releaseWallet();
    ASSERT_TRUE(settled());
    const QJsonArray logged = admin.requestsTo(scope, kTransfers);
    ASSERT_EQ(logged.size(), 1) << "one send at a time";
    // A note of spaces leaves the key out of the body altogether; it isn't sent as an empty
    // string.
    EXPECT_FALSE(logged.first().toObject().value("body").toObject().contains("note"));
}

TEST_F(GiftPagesTest, ASuccessClosesThePagesTheTargetNamesAndOpensTheSentPage)
{
    struct Case {
        const char* name;
        GiftTarget target;
        QStringList before;
        QStringList goes;
        QStringList after;
    };
    // A gift from the wallet replaces the whole stack by `go`. From a chat, the gift pages are
    // closed and the sent page is put on top of the chat, so `goes` stays empty. The group way has
    // one page more to close, its member picker.
    const Case cases[] = {
        {"from the wallet", fromWallet(), QStringList{"/wallet", "/wallet/transfer", "/wallet/transfer/amount"},
         QStringList{kSent}, QStringList{kSent}},
        {"from a direct chat", inDirect(), QStringList{"/chats", "/direct-chat", "/wallet/transfer/amount"},
         QStringList(), QStringList{"/chats", "/direct-chat", kSent}},
        {"from a group", inGroup(),
         QStringList{"/chats", "/group-chat", "/wallet/transfer/group", "/wallet/transfer/amount"}, QStringList(),
         QStringList{"/chats", "/group-chat", kSent}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder adds up its entries, so each case starts from an empty list.
        router.goes.clear();
        GiftPointsPage& form = openAmount(c.target, c.before);
        type(form.amountInput(), QStringLiteral("10"));
        sendAndWait(form);
        EXPECT_EQ(router.goes, c.goes);
        EXPECT_EQ(router.stack, c.after);
        EXPECT_TRUE(toasts.shown.isEmpty()) << toasts.shown.join(QStringLiteral(" | ")).toStdString();
        ASSERT_TRUE(walletStore()->lastGift());
        // The cases are ordered so that the index is the number of pages to close: 0 from the
        // wallet, 1 from the direct chat (amount), 2 from the group (amount and member picker).
        EXPECT_EQ(walletStore()->lastGift()->request.pagesToClose, &c - cases);
    }
    // The balance was seeded once, in `SetUp`, and each of the three cases sent 10: 100 - 30 = 70.
    EXPECT_EQ(walletStore()->summary()->balance, 70);

    // "Back to chat" pops to the chat, or goes to the chats with nothing to pop.
    GiftSentPage& sent = show(std::make_unique<GiftSentPage>());
    sent.backToChatButton()->click();
    EXPECT_EQ(router.stack, (QStringList{"/chats", "/group-chat"}));
    // With the sent page alone on the stack there is nothing to pop, so the button has to `go`
    // instead.
    router.stack = QStringList{kSent};
    router.goes.clear();
    sent.backToChatButton()->click();
    EXPECT_EQ(router.goes, QStringList{"/chats"});
    sent.doneButton()->click();
    EXPECT_EQ(router.goes, (QStringList{"/chats", "/wallet"}));
}

TEST_F(GiftPagesTest, RefusalsToastTheirTextsAndKeepTheForm)
{
    const QString longText =
        QStringLiteral("Points gift failed. Check your points balance and that the recipient is still in this chat.");
    // `nothing` needs no set-up after opening: the unknown recipient in the target is enough to be
    // refused.
    enum class Arrange { forbidden, balanceMoved, nothing, serverError };
    struct Case {
        const char* name;
        Arrange arrange;
        GiftTarget target;
        QString toast;
    };
    const Case cases[] = {
        {"403 with its own message", Arrange::forbidden, inDirect(),
         QStringLiteral("Points gifts may be restricted in this chat.")},
        {"400: the balance moved on the server", Arrange::balanceMoved, inDirect(), longText},
        {"404: the recipient is not in this chat", Arrange::nothing,
         GiftTarget{QStringLiteral("nobody"), QStringLiteral("Nobody"), std::nullopt, std::nullopt, std::nullopt},
         longText},
        {"500 with a message", Arrange::serverError, inDirect(), QStringLiteral("Transfer request failed")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Seeded for each case, because the debit in one of them would otherwise leave too little
        // for the next.
        seedBalance(100);
        toasts.shown.clear();
        GiftPointsPage& form = openAmount(c.target);
        // Arranged after the page has loaded, so the page still believes in 100 points and lets 10
        // through. The debit of 95 leaves 5 on the server, which then refuses.
        if (c.arrange == Arrange::forbidden)
            failWallet(kTransfers, {}, 403, 1);
        else if (c.arrange == Arrange::balanceMoved)
            adjustPoints(QStringLiteral("ADMIN_DEBIT"), 95);
        else if (c.arrange == Arrange::serverError)
            failWallet(kTransfers, {}, 500, 1);
        type(form.amountInput(), QStringLiteral("10"));
        type(form.noteInput(), QStringLiteral("hi"));
        sendAndWait(form);
        // Comparing the whole list also proves that a refusal toasts once.
        EXPECT_EQ(toasts.shown, QStringList{c.toast});
        // The two entries are the default stack of `openAmount`, so neither a page was closed nor
        // the sent page opened.
        EXPECT_EQ(router.stack.size(), 2) << "the form stays";
        EXPECT_EQ(form.amountInput()->text(), QStringLiteral("10"));
        EXPECT_EQ(form.noteInput()->text(), QStringLiteral("hi"));
        EXPECT_TRUE(form.sendButton()->isEnabled()) << "it can be sent again";
        EXPECT_TRUE(router.goes.isEmpty()) << "a 403 with a message does not sign out";
    }
    // The same 403 again, to show that its text follows the app's language.
    useLanguage("zh");
    toasts.shown.clear();
    GiftPointsPage& form = openAmount(inDirect());
    failWallet(kTransfers, {}, 403, 1);
    type(form.amountInput(), QStringLiteral("10"));
    sendAndWait(form);
    EXPECT_EQ(toasts.shown, QStringList{QStringLiteral("当前聊天可能限制了积分转赠。")});
}

TEST_F(GiftPagesTest, TheSentPageShowsAPendingGiftsRowsInLocalTime)
{
    // Fixing the server's clock makes the gift's creation and expiry times predictable.
    admin.call("POST", QStringLiteral("/__admin/clock"), QJsonObject{{"scope", scope}, {"at", "2026-03-01T10:00:00Z"}});
    GiftSentPage& sent = openSent(inGroup(), QStringLiteral("lunch"));
    // The frame exists only when the store has a gift; the checks below need it.
    ASSERT_TRUE(sent.frame());
    EXPECT_EQ(sent.frame()->title(), QStringLiteral("Points gifted"));
    EXPECT_EQ(sent.headline()->text(), QStringLiteral("Waiting for Bob to claim points"));
    EXPECT_EQ(sent.amountLabel()->text(), QStringLiteral("40 points"));
    EXPECT_EQ(sent.rowLabels(), (QStringList{"Status", "Note", "Points source", "Time", "Expires", "Gift reference"}));
    EXPECT_EQ(sent.rowValue("Status"), QStringLiteral("Waiting to be claimed"));
    EXPECT_EQ(sent.rowValue("Note"), QStringLiteral("lunch"));
    EXPECT_EQ(sent.rowValue("Points source"), QStringLiteral("Points balance"));
    // The expected texts are converted to local time here as well, so the test passes in any time
    // zone.
    const QDateTime created = QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00Z"), Qt::ISODate);
    EXPECT_EQ(sent.rowValue("Time"), created.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    // The day is added while the time is still UTC, which makes it exactly 24 hours even where the
    // local clock changes. This row leaves out the seconds that "Time" shows.
    EXPECT_EQ(sent.rowValue("Expires"), created.addDays(1).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    EXPECT_EQ(sent.rowValue("Gift reference"), walletStore()->lastGift()->receipt.reference);
    // Without this, the comparison above would also pass if both references were empty.
    EXPECT_FALSE(sent.rowValue("Gift reference").isEmpty());
    EXPECT_TRUE(sent.findChild<QWidget*>(QStringLiteral("giftSentPendingBadge")));
}

TEST_F(GiftPagesTest, WithoutExpiresOrPendingTheRowsShrinkAndWithoutAGiftThePageLeadsToTheWallet)
{
    struct Case {
        const char* name;
        QJsonObject answer;
        QStringList labels;
        const char* headline;
    };
    // Neither gift has a note, so that row is absent in both. A pending gift without an expiry
    // loses only "Expires". An accepted one loses "Status" and "Expires" too, although its answer
    // carries `expiresAt`.
    const Case cases[] = {
        {"pending without expiresAt",
         QJsonObject{
             {"reference", "R1"}, {"balance", 60}, {"status", "PENDING"}, {"createdAt", "2026-03-01T10:00:00Z"}},
         QStringList{"Status", "Points source", "Time", "Gift reference"}, "Waiting for Bob to claim points"},
        {"accepted",
         QJsonObject{{"reference", "R2"},
                     {"balance", 60},
                     {"status", "ACCEPTED"},
                     {"createdAt", "2026-03-01T10:00:00Z"},
                     {"expiresAt", "2026-03-02T10:00:00Z"}},
         QStringList{"Points source", "Time", "Gift reference"}, "Points gifted to Bob"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The scripted answer takes the place of the server's own for the transfer that `openSent`
        // makes next.
        admin.respond(scope, "POST", kTransfers, 201, c.answer);
        GiftSentPage& sent = openSent(fromWallet());
        EXPECT_EQ(sent.rowLabels(), c.labels);
        EXPECT_EQ(sent.headline()->text(), QLatin1String(c.headline));
    }
    // The reset also drops the last gift, which leaves the page nothing to show.
    walletStore()->reset();
    router.goes.clear();
    GiftSentPage& empty = show(std::make_unique<GiftSentPage>());
    EXPECT_FALSE(empty.frame());
    // The page doesn't navigate while it is being built; the move to the wallet is queued and runs
    // when the events are drained.
    EXPECT_TRUE(router.goes.isEmpty()) << "after the frame";
    drainEvents();
    EXPECT_EQ(router.goes, QStringList{"/wallet"});
}

TEST_F(GiftPagesTest, TheFriendPickerShowsOnlyTheIndicatorWhileLoadingThenItsSectionsAndOpensTheAmount)
{
    admin.seedChat(QJsonObject{{"friends", QJsonArray{QJsonObject{{"a", userId}, {"b", bob->userId}},
                                                      QJsonObject{{"a", userId}, {"b", carol->userId}}}}});
    // A gift to Bob is what puts him under "Recent".
    runTask(walletStore()->giftPoints(giftPointsRequestFor(fromWallet(), 1, QString())));
    router.stack = QStringList{"/wallet", "/wallet/transfer"};
    SelectGiftFriendPage& picker = show(std::make_unique<SelectGiftFriendPage>());
    // Checked before any events run, so the first answers can't have arrived yet.
    EXPECT_TRUE(picker.loadingIndicator()->isVisible());
    EXPECT_FALSE(picker.messageLabel()->isVisible());
    EXPECT_FALSE(picker.recentSection());
    ASSERT_TRUE(settled());
    EXPECT_FALSE(picker.loadingIndicator()->isVisible());
    ASSERT_TRUE(picker.recentSection());
    ASSERT_TRUE(picker.friendsSection());
    EXPECT_EQ(picker.recentSection()->titleLabel()->text(), QStringLiteral("Recent"));
    EXPECT_EQ(picker.friendsSection()->titleLabel()->text(), QStringLiteral("Friends"));
    // Bob is listed twice, as recent and as a friend; Carol only as a friend.
    EXPECT_EQ(picker.recentSection()->rows().size(), 1);
    ASSERT_EQ(picker.friendsSection()->rows().size(), 2);
    // "car" matches Carol alone. The recent section disappears completely and leaves no empty
    // heading.
    picker.searchField()->lineEdit()->setText(QStringLiteral("car"));
    ASSERT_TRUE(settled());
    EXPECT_FALSE(picker.recentSection()) << "Bob is not shown";
    ASSERT_EQ(picker.friendsSection()->rows().size(), 1);
    picker.friendsSection()->rows().first()->click();
    ASSERT_TRUE(settled());
    ASSERT_EQ(router.pushes.last(), QStringLiteral("/wallet/transfer/amount"));
    const GiftTarget chosen = router.pushExtras.last().value<GiftTarget>();
    EXPECT_EQ(chosen.userId, carol->userId);
    // A friend chosen here gives a target without a chat, the same kind as `fromWallet`.
    EXPECT_FALSE(chosen.group || chosen.conversationId);
    picker.searchField()->lineEdit()->setText(QStringLiteral("zzz"));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(picker.messageLabel()->isVisible());
    EXPECT_EQ(picker.messageLabel()->text(), QStringLiteral("No friends to show"));

    // A failed first page: the error, with the lists kept.
    picker.searchField()->lineEdit()->clear();
    admin.respond(scope, "GET", QStringLiteral("/api/friends"), 500, QJsonObject{{"message", "Friends are down"}});
    // Emitting the signal stands in for the pull gesture.
    emit picker.list()->refreshRequested();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(picker.messageLabel()->isVisible());
    EXPECT_EQ(picker.messageLabel()->text(), QStringLiteral("Friends are down"));
    ASSERT_TRUE(picker.friendsSection());
    EXPECT_EQ(picker.friendsSection()->rows().size(), 2);
    router.stack = QStringList{"/wallet", "/wallet/transfer"};
    picker.frame()->backButton()->click();
    EXPECT_EQ(router.stack, QStringList{"/wallet"});
    // With a single entry left, the back arrow goes to the wallet instead of popping.
    router.stack = QStringList{"/wallet/transfer"};
    picker.frame()->backButton()->click();
    EXPECT_EQ(router.goes.last(), QStringLiteral("/wallet")) << "nothing to pop";
}

TEST_F(GiftPagesTest, TheMemberPickerMarksTheOwnerNeverListsTheUserAndRetriesAFailure)
{
    useLanguage("zh");
    router.stack = QStringList{"/chats", "/group-chat", "/wallet/transfer/group"};
    // The record has no members, so the rows and the count of 3 come from the server.
    SelectGiftMemberPage& picker = show(std::make_unique<SelectGiftMemberPage>(groupRecord()));
    ASSERT_TRUE(settled());
    EXPECT_EQ(picker.frame()->title(), QStringLiteral("选择成员"));
    EXPECT_EQ(picker.header()->text(), QStringLiteral("Lucky · 3 位成员"));
    const QList<GiftMemberRow*> rows = picker.rows();
    // Two rows for three members: the user is left out of the rows but still counted in the
    // header.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->entry().target.userId, bob->userId);
    ASSERT_TRUE(rows[0]->badge());
    EXPECT_EQ(rows[0]->badge()->text(), QStringLiteral("管理员"));
    EXPECT_FALSE(rows[1]->badge());
    EXPECT_FALSE(picker.errorLabel()->isVisible());
    EXPECT_EQ(picker.note()->text(), QStringLiteral("只能向本群成员转赠积分"));
    rows[1]->click();
    ASSERT_TRUE(settled());
    const GiftTarget chosen = router.pushExtras.last().value<GiftTarget>();
    EXPECT_EQ(chosen.userId, carol->userId);
    // The picker hands on the full count of 3, not the number of rows.
    EXPECT_EQ(chosen.group, (GiftGroupContext{group, QStringLiteral("Lucky"), 3}));
    // `picker` and the row pointers are invalid from here on.
    page.reset();

    // A failure with the record's members keeps them without an error.
    useLanguage("en");
    const QString members = QStringLiteral("/api/groups/") + group + QStringLiteral("/members");
    // Three failures are scripted: the picker with a known member uses the first, the empty
    // picker's first load the second, and its first Retry the third. The second Retry therefore
    // reaches the real list.
    admin.respond(scope, "GET", members, 500, QJsonObject{{"code", "MEMBERS_DOWN"}}, 3);
    UserSummary::Fields known;
    known.id = bob->userId;
    known.displayName = QStringLiteral("Bob");
    SelectGiftMemberPage& kept = show(std::make_unique<SelectGiftMemberPage>(groupRecord({UserSummary(known)})));
    ASSERT_TRUE(settled());
    EXPECT_EQ(kept.rows().size(), 1);
    EXPECT_FALSE(kept.errorLabel()->isVisible());
    page.reset();

    // With nobody to show: the error and Retry, which loads again.
    SelectGiftMemberPage& failed = show(std::make_unique<SelectGiftMemberPage>(groupRecord()));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(failed.rows().isEmpty());
    EXPECT_TRUE(failed.errorLabel()->isVisible());
    EXPECT_EQ(failed.errorLabel()->text(), QStringLiteral("Couldn't load group members"));
    EXPECT_EQ(failed.retryButton()->text(), QStringLiteral("Retry"));
    failed.retryButton()->click();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(failed.errorLabel()->isVisible()) << "the third scripted failure";
    failed.retryButton()->click();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(failed.errorLabel()->isVisible());
    EXPECT_EQ(failed.rows().size(), 2);
    router.stack = QStringList{"/wallet/transfer/group"};
    failed.frame()->backButton()->click();
    EXPECT_EQ(router.goes.last(), QStringLiteral("/chats")) << "nothing to pop";
}

TEST_F(GiftPagesTest, TheRoutesBuildThePagesFromTheirExtrasAndTheBackArrowsFallBack)
{
    // This test swaps the recording router for a real one, so that the installed routes really
    // build the pages.
    AppRouter appRouter;
    appRouter.resize(1280, 720);
    // An empty result means no redirect, so each location opens as asked.
    appRouter.setRedirect([](const QUrl&) { return std::optional<QString>(); });
    installWalletRoutes(appRouter);
    setRouterHooks(&appRouter);
    appRouter.show();
    appRouter.go(QStringLiteral("/chats"));
    struct Case {
        const char* location;
        QVariant extra;
        const char* pageName;
    };
    QVariant groupExtra;
    groupExtra.setValue(groupRecord());
    QVariant targetExtra;
    targetExtra.setValue(inGroup());
    // The last case passes a string where the amount route expects a target; it has to end on the
    // placeholder page.
    const Case cases[] = {{"/wallet/transfer", QVariant(), "selectGiftFriendPage"},
                          {"/wallet/transfer/group", groupExtra, "selectGiftMemberPage"},
                          {"/wallet/transfer/amount", targetExtra, "giftPointsPage"},
                          {"/wallet/transfer/amount", QVariant(QStringLiteral("not a target")), nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        startDetached(pushAndForget(QLatin1String(c.location), c.extra), QStringLiteral("test"),
                      QStringLiteral("push"));
        // The page is on top as soon as the push has started, without waiting for events.
        QWidget* top = appRouter.topPage();
        ASSERT_TRUE(top);
        if (c.pageName)
            EXPECT_EQ(top->objectName(), QLatin1String(c.pageName));
        else
            EXPECT_TRUE(qobject_cast<RoutePlaceholderPage*>(top));
        // The push is still open while its page is up, hence the 1; after the pop nothing may be
        // left running.
        ASSERT_TRUE(settled(1));
        appRouter.pop();
        ASSERT_TRUE(settled());
    }
    // `go` makes the amount page the only one, so its back arrow can't pop and falls back to the
    // friend picker's route.
    appRouter.go(QStringLiteral("/wallet/transfer/amount"), targetExtra);
    ASSERT_TRUE(settled());
    auto* amount = qobject_cast<GiftPointsPage*>(appRouter.topPage());
    ASSERT_TRUE(amount);
    amount->frame()->backButton()->click();
    ASSERT_TRUE(settled());
    EXPECT_EQ(appRouter.currentLocation(), QStringLiteral("/wallet/transfer"));
    // The hooks must leave `appRouter` before this local object is destroyed.
    setRouterHooks(&router);
}

// Writes four pages in four looks, 16 images. Nothing compares them; the test fails only if a page
// doesn't load, has the wrong size or can't be saved.
TEST_F(GiftPagesTest, Screenshots)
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
    admin.seedChat(QJsonObject{{"friends", QJsonArray{QJsonObject{{"a", userId}, {"b", bob->userId}},
                                                      QJsonObject{{"a", userId}, {"b", carol->userId}}}}});
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.suffix);
        useLanguage(shot.language);
        applyAppTheme(shot.theme);
        // Each pass spends 40, so without a new balance the third pass would have only 20 left.
        seedBalance(100);
        GiftPointsPage& form = openAmount(inGroup());
        // 1200 is above the balance on purpose of the picture: it shows the grouped digits
        // together with the shortage line. This form is never sent.
        type(form.amountInput(), QStringLiteral("1200"));
        type(form.noteInput(), QStringLiteral("Thanks for lunch"));
        save(QStringLiteral("gift_points_amount_%1.png").arg(QLatin1String(shot.suffix)));
        // The gift of 40 goes through the store and also gives the friend picker below a recent
        // recipient.
        GiftSentPage& sent = openSent(inGroup(), QStringLiteral("Thanks for lunch"));
        static_cast<void>(sent);
        save(QStringLiteral("gift_points_sent_%1.png").arg(QLatin1String(shot.suffix)));
        show(std::make_unique<SelectGiftFriendPage>());
        ASSERT_TRUE(settled());
        save(QStringLiteral("gift_points_friends_%1.png").arg(QLatin1String(shot.suffix)));
        show(std::make_unique<SelectGiftMemberPage>(groupRecord()));
        ASSERT_TRUE(settled());
        save(QStringLiteral("gift_points_members_%1.png").arg(QLatin1String(shot.suffix)));
    }
}

}  // namespace
}  // namespace quillo::testing
