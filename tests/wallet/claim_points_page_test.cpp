/*
 * Opens ClaimPointsPage as a real widget and checks its texts, rows, buttons and requests. Most
 * tests feed it a hand-made message without a transfer id, which it shows as it stands; the claim
 * and return test makes gifts on the reference server and follows the page through both actions.
 * The fixture holds one page at a time. Language, theme and router hooks are shared by the whole
 * process, so whatever a test changes has to be put back before the next one runs.
 */
#include "lib/app/app_localizations.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/route_placeholder_page.h"
#include "lib/base/service_locator.h"
#include "lib/messages/views/wallet_bubbles.h"
#include "lib/transport/api/api_client.h"
#include "lib/wallet/transfer_detail_view_model.h"
#include "lib/wallet/views/claim_points_page.h"
#include "lib/wallet/views/wallet_primary_button.h"
#include "lib/wallet/views/wallet_routes.h"
#include "tests/support/screen_support.h"
#include "tests/wallet/red_packet_fixture.h"

#include <QDir>
#include <QJsonArray>
#include <QLabel>

namespace quillo::testing {
namespace {

// A transfer message as the bubble hands it: Ann gifted Bob 1,200 points.
// Without `transferId` the page shows it as it stands and never loads.
ChatMessage giftMessage(const QString& status, const QString& senderName = QStringLiteral("Ann"),
                        const QString& recipientName = QStringLiteral("Bob"), const QString& transferId = QString())
{
    // The note's outer spaces and an amount above 999 make trimming and the thousands separator
    // visible in the checks.
    QJsonObject metadata{{"reference", "TR0001"},
                         {"status", status},
                         {"amount", 1200},
                         {"note", "  Thanks for lunch  "},
                         {"recipient", QJsonObject{{"displayName", recipientName}}}};
    // The key is left out, not set to an empty text, so the message carries no id at all.
    if (!transferId.isEmpty())
        metadata.insert(QStringLiteral("transferId"), transferId);
    ChatMessage::Fields fields;
    fields.id = QStringLiteral("m1");
    fields.type = QStringLiteral("TRANSFER");
    fields.senderId = QStringLiteral("u-ann");
    fields.senderName = senderName;
    // Local time on purpose of the display: the page is expected to read "2026-03-01 09:30" in
    // whatever time zone the test runs.
    fields.createdAt = QDateTime(QDate(2026, 3, 1), QTime(9, 30), Qt::LocalTime);
    fields.setMetadata(metadata);
    return ChatMessage(std::move(fields));
}

// Both arguments are taken by value because the task is started detached: the coroutine keeps its
// own copies, while references could outlive what the caller passed.
QCoro::Task<void> pushAndForget(QString location, QVariant extra)
{
    co_await pushRoute(location, extra);
}

// Owns the page under test and the steps around it: choosing a language, opening a page, saving
// its picture and reading its footnote without markup.
class ClaimPointsPageTest : public RedPacketTest {
protected:
    void TearDown() override
    {
        // The page goes first, while the base fixture it was opened under still stands, and the
        // event loop then gets a turn for what its destruction queued. Language and theme are
        // application-wide, so they return to English and light here.
        page.reset();
        drainEvents();
        useLanguage("en");
        applyAppTheme(Brightness::Light);
        RedPacketTest::TearDown();
    }
    static void useLanguage(const char* code)
    {
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QLatin1String(code)));
    }
    // Destroys the previous page before it builds the next, so a reference from an earlier call is
    // dangling once this one is made. The language and theme must be set beforehand for the page
    // to be built with them.
    ClaimPointsPage& open(const ChatMessage& message, bool outgoing)
    {
        page.reset();
        drainEvents();
        page = std::make_unique<ClaimPointsPage>(message, outgoing);
        // The size save() expects of the picture.
        page->resize(1280, 720);
        page->show();
        drainEvents();
        return *page;
    }
    // Nothing is compared with a stored picture: the checks are the size and that the file could
    // be written. The grabbed image is in device pixels, so the size holds at a pixel ratio of 1.
    void save(const QString& file)
    {
        drainEvents();
        const QImage image = page->grab().toImage();
        EXPECT_EQ(image.size(), QSize(1280, 720));
        EXPECT_TRUE(image.save(QDir(screenshotFolder()).filePath(file)));
    }
    // The footnote is rich text with its link inside. Removing whatever stands between "<" and ">"
    // leaves the words, so a linked "View points" reads as plain text after the sentence. Entities
    // would stay as they are.
    static QString footnoteText(const ClaimPointsPage& shown)
    {
        QString text = shown.footnote()->text();
        text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        return text;
    }
    std::unique_ptr<ClaimPointsPage> page;
};

// Viewpoint × status: the headline, the rows, the footnote with its link
// and the bottom bar, in both languages.
TEST_F(ClaimPointsPageTest, EveryViewpointAndStatusShowsItsHeadlineRowsFootnoteAndBar)
{
    struct Case {
        bool outgoing;
        const char* status;
        const char* headline[2];  // en, zh
        const char* rows[2];      // labels joined by "|"
        const char* footnote[2];  // with its link's text after a space
        bool bar;
    };
    // Two viewpoints times four statuses make eight cases, and each is opened in both languages,
    // 16 pages in all. Just one case has a bottom bar, the recipient's pending gift, and its
    // footnote carries the return link. "Reason" appears among the rows only when the points went
    // back, by a return or by expiry.
    const Case cases[] = {
        {true,
         "PENDING",
         {"Waiting for Bob to claim points", "等待 Bob 领取积分"},
         {"Status|Recipient|Points source|Time|Gift reference", "状态|接收人|积分来源|时间|转赠单号"},
         {"If they aren't claimed within 24 hours, the points will return to your balance.",
          "24 小时内未领取，积分将退回你的余额。"},
         false},
        {true,
         "ACCEPTED",
         {"Bob claimed your points", "Bob 已领取积分"},
         {"Status|Recipient|Points source|Time|Gift reference", "状态|接收人|积分来源|时间|转赠单号"},
         {"The points have been added to Bob's balance. View points", "积分已存入 Bob 的余额。 查看积分"},
         false},
        {true,
         "DECLINED",
         {"Points returned to your balance", "积分已退回你的余额"},
         {"Status|Recipient|Time|Reason|Gift reference", "状态|接收人|时间|原因|转赠单号"},
         {"The points are back in your balance. View points", "积分已退回你的余额。 查看积分"},
         false},
        {true,
         "REFUNDED",
         {"Points returned to your balance", "积分已退回你的余额"},
         {"Status|Recipient|Time|Reason|Gift reference", "状态|接收人|时间|原因|转赠单号"},
         {"The points are back in your balance. View points", "积分已退回你的余额。 查看积分"},
         false},
        {false,
         "PENDING",
         {"Ann gifted you points", "Ann 向你转赠积分"},
         {"Status|Time", "状态|时间"},
         {"If not claimed within 24 hours, the points will return to the sender. Return points",
          "24 小时内未领取，积分将退回给对方。 立即退回积分"},
         true},
        {false,
         "ACCEPTED",
         {"You claimed points", "你已领取积分"},
         {"Status|Gifted by|Time|Gift reference", "状态|赠送人|时间|转赠单号"},
         {"Added to your points balance. View points", "积分已存入你的余额。 查看积分"},
         false},
        {false,
         "DECLINED",
         {"You returned this points gift", "你已退回该积分转赠"},
         {"Status|Gifted by|Time|Reason|Gift reference", "状态|赠送人|时间|原因|转赠单号"},
         {"The points were returned to Ann.", "积分已退还给 Ann。"},
         false},
        {false,
         "REFUNDED",
         {"This points gift expired", "该积分转赠已过期"},
         {"Status|Gifted by|Time|Reason|Gift reference", "状态|赠送人|时间|原因|转赠单号"},
         {"The points were returned to Ann.", "积分已退还给 Ann。"},
         false},
    };
    // The index into this list also picks the column of the headline, rows and footnote pairs, so
    // the order must stay English, then Chinese.
    const char* languages[] = {"en", "zh"};
    for (int language = 0; language < 2; ++language) {
        useLanguage(languages[language]);
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 %2 %3")
                             .arg(QLatin1String(languages[language]), c.outgoing ? "outgoing" : "incoming",
                                  QLatin1String(c.status))
                             .toStdString());
            ClaimPointsPage& shown = open(giftMessage(QLatin1String(c.status)), c.outgoing);
            EXPECT_EQ(shown.headline()->text(), QString::fromUtf8(c.headline[language]));
            // Comparing the joined labels checks their order and that there is no extra row, as
            // well as their texts.
            EXPECT_EQ(shown.rowLabels().join(QLatin1Char('|')), QString::fromUtf8(c.rows[language]));
            EXPECT_EQ(footnoteText(shown), QString::fromUtf8(c.footnote[language]));
            EXPECT_EQ(shown.bottomBar() != nullptr, c.bar);
            EXPECT_EQ(shown.claimButton() != nullptr, c.bar) << "only the recipient of a pending gift has actions";
            // The same flag again: where there is a bar the footnote sits inside it, and elsewhere
            // it does not.
            EXPECT_EQ(shown.footnoteInBottomBar(), c.bar);
            EXPECT_EQ(shown.amountLabel()->text(),
                      language == 0 ? QStringLiteral("1,200 points") : QStringLiteral("1,200 积分"));
            EXPECT_EQ(shown.noteLabel()->text(), QStringLiteral("Thanks for lunch")) << "the note trimmed";
            EXPECT_EQ(shown.statusMessageLabel(), nullptr);
            EXPECT_EQ(shown.rowValue(language == 0 ? QStringLiteral("Time") : QStringLiteral("时间")),
                      QStringLiteral("2026-03-01 09:30"));
            EXPECT_FALSE(shown.viewModel()->subscribed()) << "a message without transferId subscribes to nothing";
        }
    }
    // The loop ended in Chinese. The checks from here on read values the table leaves out: the
    // button's text and what stands in the status and reason rows. The reason of a returned gift
    // depends on who looks: "Returned by you" for the recipient, "Returned by the recipient" for
    // the sender.
    useLanguage("en");
    EXPECT_EQ(open(giftMessage("PENDING"), false).claimButton()->text(), QStringLiteral("Claim points"));
    EXPECT_EQ(open(giftMessage("DECLINED"), false).rowValue(QStringLiteral("Reason")),
              QStringLiteral("Returned by you"));
    EXPECT_EQ(open(giftMessage("DECLINED"), true).rowValue(QStringLiteral("Reason")),
              QStringLiteral("Returned by the recipient"));
    EXPECT_EQ(open(giftMessage("REFUNDED"), true).rowValue(QStringLiteral("Reason")),
              QStringLiteral("Not claimed within 24 hours"));
    EXPECT_EQ(open(giftMessage("PENDING"), true).rowValue(QStringLiteral("Status")), QStringLiteral("Awaiting claim"));
    EXPECT_EQ(requestsTo(QStringLiteral("/api/wallet/transfers/")), 0) << "never loads";
}

TEST_F(ClaimPointsPageTest, AnEmptyOtherSideNameReadsSomeoneInTheHeadlineRowsAndFootnote)
{
    const struct {
        bool outgoing;
        const char* status;
        const char* language;
        const char* headline;
        const char* row;
        const char* footnote;
    } cases[] = {
        {false, "DECLINED", "en", "You returned this points gift", "Gifted by", "The points were returned to Someone."},
        {false, "PENDING", "zh", "某人 向你转赠积分", nullptr, nullptr},
        {true, "ACCEPTED", "en", "Someone claimed your points", "Recipient",
         "The points have been added to Someone's balance. View points"},
        {true, "PENDING", "zh", "等待 某人 领取积分", "接收人", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.headline);
        useLanguage(c.language);
        ClaimPointsPage& shown = open(giftMessage(QLatin1String(c.status), QString(), QString()), c.outgoing);
        EXPECT_EQ(shown.headline()->text(), QString::fromUtf8(c.headline));
        if (c.row) {
            EXPECT_EQ(shown.rowValue(QString::fromUtf8(c.row)),
                      QString::fromUtf8(QLatin1String(c.language) == QLatin1String("zh") ? "某人" : "Someone"));
        }
        if (c.footnote) {
            EXPECT_EQ(footnoteText(shown), QString::fromUtf8(c.footnote));
        }
    }
}

// The recipient's page against the server: it shows the message's data at
// once, loads once, a claim turns it green; the sender's open page (Ann's
// client) follows by "transfer:updated".
TEST_F(ClaimPointsPageTest, ClaimAndReturnTurnTheRecipientsPageAndTheLinkIsInertWhileBusy)
{
    ChatClient& ann = addMember(QStringLiteral("Ann"));
    // The direct chat is seeded through the admin route, and the answer lists what was made, so
    // its first conversation is this one.
    const QString direct =
        admin
            .seedChat(
                QJsonObject{{"conversations",
                             QJsonArray{QJsonObject{{"type", "DIRECT"}, {"members", QJsonArray{userId, ann.userId}}}}}})
            .value("conversations")
            .toArray()
            .first()
            .toObject()
            .value("id")
            .toString();
    // Ann starts with 100 points. The gifts of 30 and 20 below take her to 50, and the returned 20
    // bring her to the 70 checked at the end.
    admin.call("POST", QStringLiteral("/__admin/wallet"), QJsonObject{{"userId", ann.userId}, {"balance", 100}});
    // Sends a gift from Ann and finds its id in the conversation's messages, since each transfer
    // message carries one. The ids are sorted as text and the last is taken, which relies on later
    // ids sorting after earlier ones.
    const auto giftOnce = [&](qint64 amount) {
        runTask(
            ann.api->createTransfer(QJsonObject{{"toUserId", userId}, {"amount", amount}, {"conversationId", direct}}));
        const MessagePageDto messages = runTask(ann.api->getMessages(direct));
        QStringList ids;
        for (const MessageDto& message : messages.items) {
            if (message.metadata && message.metadata->contains(QStringLiteral("transferId")))
                ids.append(message.metadata->value(QStringLiteral("transferId")).toString());
        }
        std::sort(ids.begin(), ids.end());
        return ids.last();
    };
    // The message handed to the page still says 1,200 points, so a headline amount of 30 can only
    // come from the loaded gift.
    const QString id = giftOnce(30);
    ClaimPointsPage& shown =
        open(giftMessage(QStringLiteral("PENDING"), QStringLiteral("Ann"), QStringLiteral("Me"), id), false);
    ASSERT_TRUE(settled());
    EXPECT_EQ(requestsTo(QStringLiteral("/api/wallet/transfers/") + id), 1);
    EXPECT_EQ(shown.headline()->text(), QStringLiteral("Ann gifted you points"));
    EXPECT_EQ(shown.amountLabel()->text(), QStringLiteral("30 points")) << "the server's gift replaces the message's";

    const QString accept = QStringLiteral("/api/wallet/transfers/") + id + QStringLiteral("/accept");
    // Holds the accept request, so the page stays busy for as long as the test needs. It has to be
    // set up before the click that sends the request.
    holdWallet(accept);
    shown.claimButton()->click();
    // Going on only when the request is held makes sure that the checks below see the page in the
    // middle of its action.
    ASSERT_TRUE(waitHeld(1));
    ASSERT_TRUE(shown.claimButton());
    EXPECT_FALSE(shown.claimButton()->isEnabled()) << "disabled while busy";
    // A return and a second claim are both tried while the first claim is open. The request counts
    // after the release, one accept and no decline, show that neither got through.
    shown.activateFootnoteLink();
    shown.claimButton()->click();
    releaseWallet();
    // The busy flag falls when the answer has been handled; settling after it lets follow-up work
    // end before requests are counted.
    ASSERT_TRUE(waitUntil([&] { return !shown.viewModel()->busy(); }, std::chrono::seconds(10)));
    ASSERT_TRUE(settled());
    EXPECT_EQ(requestsTo(accept), 1);
    EXPECT_EQ(requestsTo(QStringLiteral("/api/wallet/transfers/") + id + QStringLiteral("/decline")), 0);
    EXPECT_EQ(shown.headline()->text(), QStringLiteral("You claimed points"));
    // The gift is no longer pending, so the bar with both actions is gone.
    EXPECT_EQ(shown.bottomBar(), nullptr);
    EXPECT_FALSE(shown.rowValue(QStringLiteral("Claimed at")).isEmpty());
    save(QStringLiteral("claim_points_claimed_live.png"));

    const QString second = giftOnce(20);
    // Opening this page destroys the first one, so `shown` must not be used from here on.
    ClaimPointsPage& again =
        open(giftMessage(QStringLiteral("PENDING"), QStringLiteral("Ann"), QStringLiteral("Me"), second), false);
    ASSERT_TRUE(settled());
    // On a pending incoming gift the footnote link is the return action; after a claim the same
    // place links to the points instead.
    again.activateFootnoteLink();
    ASSERT_TRUE(waitUntil([&] { return again.viewModel()->transfer().status == TransferStatus::declined; },
                          std::chrono::seconds(10)));
    ASSERT_TRUE(settled());
    EXPECT_EQ(again.headline()->text(), QStringLiteral("You returned this points gift"));
    EXPECT_EQ(again.rowValue(QStringLiteral("Reason")), QStringLiteral("Returned by you"));
    EXPECT_EQ(footnoteText(again), QStringLiteral("The points were returned to Ann."));
    EXPECT_FALSE(again.rowValue(QStringLiteral("Returned at")).isEmpty());
    EXPECT_EQ(runTask(ann.api->getWallet()).balance, 70) << "the returned 20 are back";
}

TEST_F(ClaimPointsPageTest, TheRouteBuildsThePageFromTheBubblesArgsAndTheBackArrowFallsBackToTheChats)
{
    AppRouter appRouter;
    appRouter.resize(1280, 720);
    // No answer from the redirect means that a location is opened as asked.
    appRouter.setRedirect([](const QUrl&) { return std::optional<QString>(); });
    installWalletRoutes(appRouter);
    // Points the global route helpers, pushRoute() among them, at the local router. They must
    // point back to the fixture's router before this one goes out of scope.
    setRouterHooks(&appRouter);
    appRouter.show();
    appRouter.go(QStringLiteral("/chats"));
    // An extra of the wrong type must not reach the page: the route is expected to show its
    // placeholder instead.
    QVariant wrong(QStringLiteral("not the bubble's args"));
    // The push runs detached, so the test can look at the page it opened and pop it itself.
    startDetached(pushAndForget(QStringLiteral("/wallet/transfer/detail"), wrong), QStringLiteral("test"),
                  QStringLiteral("push"));
    EXPECT_TRUE(qobject_cast<RoutePlaceholderPage*>(appRouter.topPage()));
    ASSERT_TRUE(settled(1));
    appRouter.pop();
    ASSERT_TRUE(settled());

    QVariant args;
    // The second field is the viewpoint: true opens the page as the sender's, which the headline
    // about waiting for Bob confirms.
    args.setValue(PointsTransferRouteArgs{giftMessage(QStringLiteral("PENDING")), true});
    appRouter.go(QStringLiteral("/wallet/transfer/detail"), args);
    ASSERT_TRUE(settled());
    auto* shown = qobject_cast<ClaimPointsPage*>(appRouter.topPage());
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->outgoing());
    EXPECT_EQ(shown->headline()->text(), QStringLiteral("Waiting for Bob to claim points"));
    // The page was opened by go() and not by a push, and its back arrow is still expected to lead
    // to the chats.
    shown->frame()->backButton()->click();
    ASSERT_TRUE(settled());
    EXPECT_EQ(appRouter.currentLocation(), QStringLiteral("/chats"));
    // Puts the hooks back on the fixture's router while the local one is still alive.
    setRouterHooks(&router);
}

// Saves four looks times four statuses times two viewpoints, 32 pictures. The file name is built
// from the loop values, as in "claim_points_outgoing_pending_en_light.png", so the pictures do not
// overwrite each other.
TEST_F(ClaimPointsPageTest, Screenshots)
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
    const char* statuses[] = {"PENDING", "ACCEPTED", "DECLINED", "REFUNDED"};
    for (const Shot& shot : shots) {
        // Language and theme come before open(), so each page is built in the look it is saved
        // under.
        useLanguage(shot.language);
        applyAppTheme(shot.theme);
        for (const char* status : statuses) {
            for (const bool outgoing : {true, false}) {
                open(giftMessage(QLatin1String(status)), outgoing);
                save(QStringLiteral("claim_points_%1_%2_%3.png")
                         .arg(outgoing ? QStringLiteral("outgoing") : QStringLiteral("incoming"),
                              QString::fromLatin1(status).toLower(), QLatin1String(shot.suffix)));
            }
        }
    }
}

}  // namespace
}  // namespace quillo::testing
