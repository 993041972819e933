/*
 * Drives the red packet dialog and the records page through their buttons and checks the geometry,
 * states, requests and navigation that follow. The fixture sets up a group, a fixed server time
 * and a manual animation clock; a test then sends a packet, opens a page on it and reads the
 * widgets. Server answers are awaited with waitUntil(), while animations move when
 * frames->advance() is called, so a test often needs both. drainEvents() after a wait lets the
 * widgets catch up with their view model. One test replaces the server with a scripted repository,
 * and the last one saves screenshots.
 */
#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/animation_clock.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/loading_skeleton.h"
#include "lib/app/widgets/components/tile_avatar.h"
#include "lib/base/service_locator.h"
#include "lib/contacts/views/pull_to_refresh_area.h"
#include "lib/wallet/opened_red_packets.h"
#include "lib/wallet/red_packet_view_model.h"
#include "lib/wallet/views/red_packet_claim_row.h"
#include "lib/wallet/views/red_packet_detail_card.h"
#include "lib/wallet/views/red_packet_page.h"
#include "lib/wallet/views/red_packet_records_page.h"
#include "lib/wallet/views/red_packet_texts.h"
#include "lib/wallet/wallet_exception.h"
#include "tests/support/screen_support.h"
#include "tests/wallet/red_packet_fixture.h"

#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QTest>

namespace quillo::testing {
namespace {

// Server time at the start of a test. A packet sent at this moment is a day and one second old
// after advanceServerClock(24 * 60 * 60 + 1), which is how the tests expire one without waiting.
const QString kSent = QStringLiteral("2025-01-15T04:00:00Z");

// The red packet's dialog and records page offscreen at 1280 x 720 against
// the reference server's red packets: Alice sends into a group of Alice, the
// wired app's user (who looks), Carol and Dan, each a client of their own; the
// server's clock for the scope stands at a fixed time and the animations
// run on a manual clock.
class RedPacketViewsTest : public RedPacketTest {
protected:
    // The animation clock is installed before a page exists, so animations started later run on
    // it. Members come before the group, which is made from their clients.
    void SetUp() override
    {
        RedPacketTest::SetUp();
        setAppAnimationClock(frames);
        admin.call("POST", QStringLiteral("/__admin/clock"), QJsonObject{{"scope", scope}, {"at", kSent}});
        alice = &addMember(QStringLiteral("Alice Wong"));
        // The markup in the name has to come out as typed: the records test compares the row's
        // text with the display name and asks for Qt::PlainText.
        carol = &addMember(QStringLiteral("Carol <i>Li</i>"));
        // A fourth member leaves a share for everyone but the sender.
        addMember(QStringLiteral("Dan"));
        // members.back() is Dan, the member added last. Another addMember() between these two
        // lines would put someone else in the group.
        group = addGroup({alice, carol, members.back().get()});
        window = std::make_unique<QWidget>();
        window->resize(1280, 720);
        window->show();
    }
    // Destroys the window first, while the manual clock is still installed; a dialog left open by
    // a stopped test is its child and goes with it. The theme and the animation clock belong to
    // the whole process, so both are put back for the next test. The server clock is cleared
    // before the base class tears down, since the call needs its admin and scope.
    void TearDown() override
    {
        window.reset();
        drainEvents();
        applyAppTheme(Brightness::Light);
        setAppAnimationClock(nullptr);
        admin.call("POST", QStringLiteral("/__admin/clock"), QJsonObject{{"scope", scope}, {"clear", true}});
        RedPacketTest::TearDown();
    }

    // Alice's packet in the group: a lucky draw of `total` in `count` shares.
    QString send(qint64 count, qint64 total, const QString& greeting = QString())
    {
        return sendPacket(*alice->api, alice->userId, group, count, total, greeting);
    }
    // The wired user's own packet: an equal split.
    QString sendOwn(qint64 count, qint64 each)
    {
        // The last argument selects the equal split, and the amount then counts per share:
        // sendOwn(2, 5) makes two shares of 5, while send(2, 100) divides 100 between two.
        return sendPacket(*ServiceLocator::instance().get<ApiClient>(), userId, group, count, each,
                          QStringLiteral("Mine"), true);
    }
    // The wired user's claim through its own REST client, outside any view.
    RedPacketOpenResult claimHere(const QString& id)
    {
        // runTask() returns the result itself, so the claim is on the server before the test's
        // next line.
        return runTask(ServiceLocator::instance().get<ApiClient>()->openRedPacket(id));
    }
    static void useLanguage(const char* code)
    {
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QLatin1String(code)));
    }

    // The dialog as a chat card opens it: over the window, its load started.
    RedPacketPage* openDialog(const QString& id)
    {
        const auto viewModel = ServiceLocator::instance().get<RedPacketViewModel>(id);
        startDetached(viewModel->load(), QStringLiteral("test"), QStringLiteral("load"));
        startDetached(showRedPacketDialog(window.get(), viewModel), QStringLiteral("test"), QStringLiteral("dialog"));
        // Looked up at once, so the dialog must have put its page under the window before its task
        // first suspends. findChild() returns a single match, hence a former dialog has to be
        // destroyed first, which closeDialog() waits for.
        auto* page = window->findChild<RedPacketPage*>();
        // EXPECT instead of ASSERT, because gtest's ASSERT macros need a function returning void.
        // The page may therefore be null, and callers check it before use.
        EXPECT_TRUE(page);
        if (page) {
            // An error ends the wait too; otherwise the test with the unknown packet would sit
            // here for ten seconds and fail.
            EXPECT_TRUE(waitUntil([&] { return page->viewModel()->redPacket() || page->viewModel()->hasError(); },
                                  std::chrono::seconds(10)));
        }
        // The entry is over.
        frames->advance(RedPacketPage::kEntryMs);
        drainEvents();
        return page;
    }
    void closeDialog(RedPacketPage* page)
    {
        // A QPointer turns null when its object is destroyed, so the deletion can be observed
        // without touching a dangling pointer.
        const QPointer<RedPacketPage> open(page);
        page->close();
        EXPECT_TRUE(waitUntil([&] {
            // Deferred deletes are sent by hand, since processing events from a nested call does
            // not deliver them. Without this a page released with deleteLater() could outlast the
            // wait.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return open.isNull();
        }));
    }
    // Grabs the window together with the dialog inside it. A grabbed pixmap is measured in device
    // pixels, so the size check holds at a device pixel ratio of 1.
    void save(const QString& file)
    {
        const QImage image = window->grab().toImage();
        EXPECT_EQ(image.size(), QSize(1280, 720));
        EXPECT_TRUE(image.save(QDir(screenshotFolder()).filePath(file)));
    }
    // Collects the widgets of one type that would be visible if root were shown. A row that is
    // still in the tree but hidden does not count, which plain findChildren() would include.
    template <typename T> static QList<T*> shown(QWidget* root)
    {
        QList<T*> found;
        for (T* widget : root->findChildren<T*>()) {
            if (widget->isVisibleTo(root))
                found.append(widget);
        }
        return found;
    }

    // Shared with the application's animation clock, so advancing it here moves the animations of
    // the pages.
    std::shared_ptr<ManualAnimationClock> frames = std::make_shared<ManualAnimationClock>();
    std::unique_ptr<QWidget> window;
    // Borrowed from the fixture, which owns the clients; not to be deleted here.
    ChatClient* alice = nullptr;
    ChatClient* carol = nullptr;
    QString group;
};

// --- the dialog's geometry and animations

TEST_F(RedPacketViewsTest, TheCardKeepsItsDesignSizeAndInsetsAndTheRevealFollowsItsCurves)
{
    // Neither share is claimed, so the dialog opens in its ready state with the open button
    // visible, as the geometry checks need.
    const QString id = send(2, 100);
    RedPacketPage* page = openDialog(id);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->geometry(), window->rect());
    const QRect card = page->face()->geometry();
    // (1280 - 302) / 2 = 489 and (720 - 516) / 2 = 102.
    EXPECT_EQ(card, QRect(489, 102, 302, 516)) << "302 x 516, centred";
    // Narrow windows keep 44 px on either side and the ratio.
    struct Window {
        QSizeF size;
        QRectF card;
    };
    // At a width of 300, 300 - 2 * 44 = 212 is left, and the height shrinks by the same factor to
    // about 362. At 390 exactly 302 is left, so the card has its full size, with its top at 300 -
    // 258 = 42.
    const Window windows[] = {{{1280, 720}, {489, 102, 302, 516}},
                              {{300, 720}, {44, 360 - 212 * 516.0 / 302 / 2, 212, 212 * 516.0 / 302}},
                              {{390, 600}, {44, 300 - 302 * 516.0 / 302 / 2, 302, 516}}};
    for (const Window& w : windows)
        EXPECT_EQ(RedPacketPage::cardRectIn(w.size), w.card) << w.size.width();

    // The parts at their design places on the card.
    EXPECT_EQ(page->senderRow()->y(), 74);
    EXPECT_EQ(page->senderAvatar()->size(), QSize(28, 28));
    // Row top 74, avatar 28 and a gap of 12 put the block at 114.
    EXPECT_EQ(page->stateBlock()->y(), 74 + 28 + 12);
    ASSERT_TRUE(page->openButton()->isVisibleTo(page));
    EXPECT_EQ(page->openButton()->geometry(), QRect((302 - 96) / 2, 318, 96, 96));
    // QRect::bottom() is the last pixel row inside the rectangle, so 1 is added to get the lower
    // edge, 22 px above the card's own.
    EXPECT_EQ(page->viewDetailsButton()->geometry().bottom() + 1, 516 - 22);

    // The entry: 0.8 → 1 on the ease-out-back curve, fading in.
    EXPECT_DOUBLE_EQ(RedPacketPage::entryScaleAt(0), 0.8);
    EXPECT_GT(RedPacketPage::entryScaleAt(0.6), 1.0) << "it overshoots";
    EXPECT_DOUBLE_EQ(page->cardScale(), 1.0);
    EXPECT_DOUBLE_EQ(page->cardOpacity(), 1.0);

    // The reveal from "View details": at t = 0.75 of 1.1 s.
    const double cover = std::max(1280.0 / 302, 720.0 / 516);
    EXPECT_DOUBLE_EQ(RedPacketPage::coverFactorFor(QSizeF(1280, 720)), cover);
    page->viewDetailsButton()->click();
    ASSERT_TRUE(page->recordsPage());
    EXPECT_TRUE(page->reveal().isAnimating());
    // 825 / 1100 = 0.75. The manual clock lands exactly on this moment, which is what allows such
    // narrow tolerances below.
    frames->advance(825);
    EXPECT_DOUBLE_EQ(page->reveal().value(), 0.75);
    EXPECT_NEAR(RedPacketPage::slideInputAt(0.75), 0.909, 0.0005);
    // The slide eases in on a rescaled input, here 0.5 / 0.55 = 0.909, and covers 520 px when that
    // input reaches 1.
    EXPECT_NEAR(page->slideOffset(), 520 * cubicBezierEase(0.42, 0, 1, 1, 0.5 / 0.55), 1e-9);
    EXPECT_NEAR(page->recordsOpacity(), 0.571, 0.0005);
    EXPECT_NEAR(page->cardOpacity(), 0.8, 1e-9);
    EXPECT_NEAR(page->cardScale(), 1 + (cover - 1) * easeInOut(0.75), 1e-9);
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(page->recordsPage()->graphicsEffect());
    ASSERT_TRUE(fade);
    EXPECT_NEAR(fade->opacity(), 0.571, 0.0005);
    // Taps go through the card to the records page beneath it; a second
    // "View details" starts nothing.
    QWidget* hit = page->childAt(card.center());
    ASSERT_TRUE(hit);
    EXPECT_TRUE(page->recordsPage()->isAncestorOf(hit) || hit == page->recordsPage());
    RedPacketRecordsPage* records = page->recordsPage();
    // Called directly, since the card no longer takes taps. The same page pointer and an unchanged
    // 0.75 show that the reveal did not start over.
    page->showDetails();
    EXPECT_EQ(page->recordsPage(), records);
    EXPECT_DOUBLE_EQ(page->reveal().value(), 0.75);

    // 825 + 275 = 1100 ms, the whole reveal. Afterwards the opacity effect must be gone from the
    // records page, not merely stand at 1.
    frames->advance(275);
    EXPECT_DOUBLE_EQ(page->reveal().value(), 1.0);
    EXPECT_FALSE(page->cardShown()) << "the faded card is no longer built";
    EXPECT_FALSE(page->recordsPage()->graphicsEffect());
    save(QStringLiteral("red_packet_reveal_done.png"));

    // In the dialog the records page's back closes it.
    const QPointer<RedPacketPage> open(page);
    page->recordsPage()->header()->backButton()->click();
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return open.isNull();
    }));
}

// --- the four states from the server's answers

TEST_F(RedPacketViewsTest, AClaimShowsTheAmountRevealsTheRecordsAndSavedToMyPointsGoesToTheWallet)
{
    // With two shares the packet is not used up by this claim. The draw decides the amount, so the
    // test takes it from the answer and checks the texts against that.
    const QString id = send(2, 100, QStringLiteral("<b>Happy</b> new year"));
    RedPacketPage* page = openDialog(id);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->stateBlock()->state(), RedPacketViewState::ready);
    EXPECT_EQ(page->stateBlock()->content().smallLine, QStringLiteral("sent a red packet"));
    EXPECT_EQ(page->stateBlock()->content().headline, QStringLiteral("<b>Happy</b> new year")) << "as typed";
    EXPECT_EQ(page->senderName()->fullText(), QStringLiteral("Alice Wong"));
    EXPECT_EQ(page->senderAvatar()->initials(), QStringLiteral("AW"));

    // Two taps while the first open runs send one request.
    page->openButton()->click();
    EXPECT_TRUE(page->openButton()->isOpening());
    EXPECT_TRUE(page->openButton()->coin()->isSpinning());
    // No events are processed between the two clicks, so the first request is still running when
    // the second arrives.
    page->openButton()->click();
    ASSERT_TRUE(waitUntil([&] { return page->viewModel()->lastOpenResult().has_value(); }, std::chrono::seconds(10)));
    drainEvents();
    // Counts requests, not results: a second one whose answer was ignored would still show up.
    EXPECT_EQ(requestsTo(QStringLiteral("/api/red-packets/") + id + QStringLiteral("/open")), 1);
    const qint64 amount = page->viewModel()->lastOpenResult()->amount;
    EXPECT_GT(amount, 0);
    EXPECT_EQ(page->stateBlock()->state(), RedPacketViewState::got);
    EXPECT_EQ(page->stateBlock()->content().headline, redPacketPointsText(appTextsOf(), amount));
    EXPECT_TRUE(openedRedPackets().value().contains(id));
    EXPECT_FALSE(page->openButton()->isVisibleTo(page));
    // The new state grows in from 0.7 on its own 380 ms.
    EXPECT_TRUE(page->stateBlock()->transition().isAnimating());
    EXPECT_DOUBLE_EQ(RedPacketStateBlock::scaleAt(0), 0.7);

    // The claim started the reveal at once.
    ASSERT_TRUE(page->recordsPage());
    // Ends the animation. The records page loads its data separately, so its detail card still has
    // to be waited for.
    frames->advance(RedPacketPage::kRevealMs);
    RedPacketRecordsPage* records = page->recordsPage();
    ASSERT_TRUE(waitUntil([&] { return records->detailCard() != nullptr; }, std::chrono::seconds(10)));
    ASSERT_TRUE(records->detailCard()->amountLabel());
    EXPECT_EQ(records->detailCard()->amountLabel()->text(), redPacketPointsText(appTextsOf(), amount));
    save(QStringLiteral("red_packet_records_in_dialog.png"));

    const QPointer<RedPacketPage> open(page);
    records->detailCard()->viewWalletButton()->click();
    // Both conditions are awaited, as the page's deletion and the push may fall on different turns
    // of the loop.
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return open.isNull() && !router.pushes.isEmpty();
    }));
    EXPECT_EQ(router.pushes, QStringList{QStringLiteral("/wallet")}) << "closed, then the wallet";
}

TEST_F(RedPacketViewsTest, TooSlowAndExpiredShowWithoutAReveal)
{
    // Carol takes the only share.
    const QString taken = send(1, 50);
    claim(*carol, taken);
    RedPacketPage* page = openDialog(taken);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->stateBlock()->state(), RedPacketViewState::tooSlow) << "FINISHED on load";
    EXPECT_EQ(page->stateBlock()->content().headline, QStringLiteral("Too slow!"));
    EXPECT_EQ(page->stateBlock()->content().detail, QStringLiteral("All the red packets have been claimed."));
    EXPECT_EQ(page->stateBlock()->content().smallLine, QStringLiteral("Best wishes and good fortune"));
    EXPECT_FALSE(page->openButton()->isVisibleTo(page));
    closeDialog(page);

    // Open while Carol's claim arrives first: the answer is FINISHED.
    const QString raced = send(1, 50);
    page = openDialog(raced);
    ASSERT_TRUE(page);
    // The page must have seen a free share before Carol takes it. This test does not call
    // connectSocket(), so the click goes out on the old state and the server's answer is what
    // changes it.
    ASSERT_EQ(page->stateBlock()->state(), RedPacketViewState::ready);
    claim(*carol, raced);
    page->openButton()->click();
    ASSERT_TRUE(waitUntil([&] { return page->viewModel()->lastOpenResult().has_value(); }, std::chrono::seconds(10)));
    drainEvents();
    EXPECT_EQ(page->viewModel()->lastOpenResult()->outcome, RedPacketOpenResult::kFinished);
    EXPECT_EQ(page->stateBlock()->state(), RedPacketViewState::tooSlow);
    EXPECT_FALSE(page->recordsPage()) << "no reveal";
    // A successful claim adds its id to openedRedPackets, as the claim test checks; a lost race
    // must not.
    EXPECT_FALSE(openedRedPackets().value().contains(raced));
    closeDialog(page);

    // A day later the rest went back to Alice.
    const QString old = send(2, 60);
    // One second past 24 hours with both shares unclaimed. The dialog opens after the jump, so its
    // first load already carries the refund.
    advanceServerClock(24 * 60 * 60 + 1);
    page = openDialog(old);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->viewModel()->redPacket()->status, RedPacket::kRefunded);
    EXPECT_EQ(page->stateBlock()->state(), RedPacketViewState::expired);
    EXPECT_EQ(page->stateBlock()->content().smallLine, QStringLiteral("Expired"));
    EXPECT_EQ(page->stateBlock()->content().headline, QStringLiteral("This red packet has expired."));
    closeDialog(page);
}

TEST_F(RedPacketViewsTest, ErrorsShowOnTheCard)
{
    // A packet that does not exist: the centred text, no spinner.
    RedPacketPage* page = openDialog(QStringLiteral("no-such-packet"));
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->viewModel()->hasError());
    EXPECT_FALSE(page->spinner()->isVisibleTo(page));
    ASSERT_TRUE(page->centreMessage()->isVisibleTo(page));
    EXPECT_FALSE(page->centreMessage()->text().isEmpty());
    // QLabel guesses the format by default and could render a message as rich text, so plain text
    // has to be set.
    EXPECT_EQ(page->centreMessage()->textFormat(), Qt::PlainText);
    EXPECT_FALSE(page->senderRow()->isVisibleTo(page));
    // The error line above "View details" shows whenever there is an error.
    ASSERT_TRUE(page->errorLine()->isVisibleTo(page));
    EXPECT_EQ(page->errorLine()->text(), QStringLiteral("Couldn't open the red packet. Try again."));
    EXPECT_TRUE(page->viewDetailsButton()->isVisibleTo(page));
    EXPECT_LE(page->errorLine()->geometry().bottom(), page->viewDetailsButton()->geometry().top());
    EXPECT_GT(page->errorLine()->height(), 0);
    closeDialog(page);

    // The sender's own packet: the server refuses the open with its message,
    // which the transport shows in its dialog and the card's error line
    // repeats; the packet stays ready for another try.
    const QString own = sendOwn(2, 5);
    page = openDialog(own);
    ASSERT_TRUE(page);
    page->openButton()->click();
    // Waits for the open to end instead of for a result, because a refusal ends it too. This
    // relies on click() raising the flag before it returns; otherwise the wait would be over
    // before the request.
    ASSERT_TRUE(waitUntil([&] { return !page->viewModel()->opening(); }, std::chrono::seconds(10)));
    drainEvents();
    ASSERT_TRUE(page->viewModel()->forbiddenMessage().has_value());
    // The dialog and the card are compared with the view model's string, so the test does not
    // depend on the server's wording.
    EXPECT_TRUE(dialogs.messages.contains(*page->viewModel()->forbiddenMessage()));
    ASSERT_TRUE(page->errorLine()->isVisibleTo(page));
    EXPECT_EQ(page->errorLine()->text(), *page->viewModel()->forbiddenMessage());
    EXPECT_EQ(page->stateBlock()->state(), RedPacketViewState::ready);
    EXPECT_TRUE(page->openButton()->isVisibleTo(page));
    EXPECT_FALSE(page->recordsPage());
    closeDialog(page);
}

// --- the records page

TEST_F(RedPacketViewsTest, TheRecordsPageListsEveryClaimLiveAndEndsWithTheExpiryNote)
{
    // The second claim and the refund reach the page over the socket, so it has to be connected
    // before they happen.
    connectSocket();
    const QString id = send(3, 100, QStringLiteral("Hike <a href='x'>snacks</a>"));
    ASSERT_EQ(claimHere(id).outcome, RedPacketOpenResult::kClaimed);

    // Built on its own, outside the dialog, so its back button turns to the router instead of
    // closing a dialog.
    RedPacketRecordsPage page(id);
    page.resize(1280, 720);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.detailCard() != nullptr; }, std::chrono::seconds(10)));
    drainEvents();
    EXPECT_EQ(page.header()->height(), 80);
    EXPECT_EQ(page.detailCard()->avatar()->size(), QSize(26, 26));
    EXPECT_EQ(page.detailCard()->titleLabel()->fullText(), QStringLiteral("Alice Wong's red packet"));
    EXPECT_EQ(page.detailCard()->greetingLabel()->text(), QStringLiteral("Hike <a href='x'>snacks</a>"));
    EXPECT_EQ(page.detailCard()->greetingLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(page.summaryLabel()->text(), QStringLiteral("3 red packets, 100 points · 1 claimed"));
    // The avatars resolve after the first answer and rebuild the rows, whose
    // new widgets show on a later turn of the loop: wait for them.
    ASSERT_TRUE(waitUntil([&] { return shown<RedPacketClaimRow>(&page).size() == 1; }, std::chrono::seconds(10)));
    EXPECT_FALSE(page.refundedNote());

    // Carol claims while the page is open: "red-packet:updated" refetches.
    claim(*carol, id);
    ASSERT_TRUE(waitUntil([&] { return shown<RedPacketClaimRow>(&page).size() == 2; }, std::chrono::seconds(10)));
    drainEvents();
    EXPECT_EQ(page.summaryLabel()->text(), QStringLiteral("3 red packets, 100 points · 2 claimed"));

    // A day later the rest goes back; the page ends with the note.
    advanceServerClock(24 * 60 * 60 + 1);
    ASSERT_TRUE(waitUntil([&] { return page.refundedNote() != nullptr; }, std::chrono::seconds(10)))
        << "the refund's update event";
    drainEvents();
    EXPECT_EQ(page.refundedNote()->text(), QStringLiteral("Expired. Unclaimed points were returned to the sender."));

    const std::optional<RedPacket> packet = page.viewModel().redPacket();
    ASSERT_TRUE(packet);
    const QList<RedPacketClaimRow*> rows = shown<RedPacketClaimRow>(&page);
    // The loop indexes both lists together, so the test stops here if their lengths differ.
    ASSERT_EQ(rows.size(), packet->claims.size());
    // Worked out from the claims themselves: of 40 and 25, the row with 40 gets the mark. Two
    // equal top claims would both be expected to have it.
    qint64 largest = 0;
    for (const RedPacketClaim& claim : packet->claims)
        largest = std::max(largest, claim.amount);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const RedPacketClaim& claim = packet->claims.at(i);
        SCOPED_TRACE(claim.user ? claim.user->displayName.toStdString() : "none");
        const bool mine = claim.user && claim.user->id == userId;
        EXPECT_EQ(rows[i]->nameLabel()->fullText(), claim.user->displayName + (mine ? " (You)" : ""));
        EXPECT_EQ(rows[i]->nameLabel()->textFormat(), Qt::PlainText);
        // Both sides use the machine's time zone, so the check does not depend on where it runs.
        EXPECT_EQ(rows[i]->timeLabel()->text(), claim.createdAt.toLocalTime().toString("HH:mm"));
        EXPECT_EQ(rows[i]->amountLabel()->text(), redPacketPointsText(appTextsOf(), claim.amount));
        EXPECT_EQ(rows[i]->bestLuck() != nullptr, claim.amount == largest) << "the largest claim reads Best luck";
        // Dividers stand between rows: of two rows the first has one and the last has none.
        EXPECT_EQ(rows[i]->hasDivider(), i + 1 < rows.size());
    }
    const QImage shot = page.grab().toImage();
    EXPECT_TRUE(shot.save(QDir(screenshotFolder()).filePath(QStringLiteral("red_packet_records_refunded.png"))));

    // The route's page goes back through the router: pop when it can.
    page.header()->backButton()->click();
    EXPECT_EQ(router.goes, QStringList{QStringLiteral("/profile")}) << "nothing to pop";
}

TEST_F(RedPacketViewsTest, TheRecordsPageRetriesAFailedLoadWhenPulled)
{
    const QString id = send(2, 20);
    const QString path = QStringLiteral("/api/red-packets/") + id;
    // Registered before the page exists, because the page starts its first load itself. The rule
    // has to be spent after one request, or the pull below would meet the same 500.
    admin.respond(scope, "GET", path, 500, QJsonObject{{"code", "INTERNAL"}, {"message", "Server is busy"}}, 1);
    RedPacketRecordsPage page(id);
    page.resize(1280, 720);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.viewModel().hasError(); }, std::chrono::seconds(10)));
    drainEvents();
    EXPECT_FALSE(page.spinner()->isVisibleTo(&page));
    ASSERT_TRUE(page.messageLabel()->isVisibleTo(&page));
    EXPECT_FALSE(page.messageLabel()->text().isEmpty());
    // Emits the list's signal directly in place of a drag, so the retry is tested without the
    // gesture.
    emit page.list()->refreshRequested();
    ASSERT_TRUE(waitUntil([&] { return page.detailCard() != nullptr; }, std::chrono::seconds(10)));
    drainEvents();
    EXPECT_FALSE(page.messageLabel()->isVisibleTo(&page));
    EXPECT_FALSE(page.detailCard()->amountLabel()) << "no share of the signed-in user";
}

// --- answers the server does not give: a scripted repository

// Answers the fetch with Alice's packet and the open with the script.
class ScriptedWalletRepository : public WalletRepository {
public:
    // The base class gets a null argument; fetch and open, the two calls scripted here, are both
    // overridden and do not use it.
    ScriptedWalletRepository() : WalletRepository(nullptr) {}
    // One of the two must be set before an open. openError is looked at first; without it
    // openAnswer is dereferenced and has to hold a value.
    std::optional<RedPacketOpenResult> openAnswer;
    std::optional<ApiError> openError;

    // The body has no co_await, so the task is finished as soon as it is called. Fields not set
    // here keep the defaults of RedPacket.
    QCoro::Task<RedPacket> fetchRedPacket(QString redPacketId) override
    {
        RedPacket packet;
        packet.id = redPacketId;
        packet.sender = WalletUserRef{QStringLiteral("u-alice"), QStringLiteral("Alice Wong")};
        packet.greeting = QStringLiteral("Cheers");
        packet.count = 2;
        packet.totalAmount = 10;
        co_return packet;
    }
    // An exception thrown in a coroutine is kept in its task and rethrown where the task is
    // awaited, so the caller meets it there and not at the call.
    QCoro::Task<RedPacketOpenResult> openRedPacket(QString) override
    {
        if (openError)
            throw WalletException(*openError);
        co_return *openAnswer;
    }
};

TEST(RedPacketPageScriptedTest, ARefusalWithoutAMessageAndAnAnswerWithoutItsPacket)
{
    // There is no fixture here, so this clock is handed over in the page's options instead of
    // being installed for the application.
    const auto frames = std::make_shared<ManualAnimationClock>();
    QWidget window;
    window.resize(1280, 720);
    window.show();
    // A case sets either error or answer, which is what the scripted repository needs.
    struct Case {
        const char* name;
        std::optional<ApiError> error;
        std::optional<RedPacketOpenResult> answer;
        RedPacketViewState state;
        QString sender;
        QString errorLine;  // empty: no error line
    };
    ApiError::Fields blank;
    blank.statusCode = 403;
    // Spaces instead of an empty string: a message that is blank but not empty must also lead to
    // the fallback text.
    blank.message = QStringLiteral("   ");
    blank.code = QStringLiteral("FORBIDDEN");
    // Outcome and amount are set, but no packet. The page then shows Someone as the sender,
    // although the load had named Alice Wong, and still has the 7 for its headline.
    RedPacketOpenResult bare;
    bare.outcome = RedPacketOpenResult::kClaimed;
    bare.amount = 7;
    const Case cases[] = {
        {"403 with a blank message", ApiError(blank), std::nullopt, RedPacketViewState::ready,
         QStringLiteral("Alice Wong"), QStringLiteral("Couldn't open the red packet. Try again.")},
        {"a claim without its packet", std::nullopt, bare, RedPacketViewState::got, QStringLiteral("Someone"),
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto repository = std::make_shared<ScriptedWalletRepository>();
        repository->openError = c.error;
        repository->openAnswer = c.answer;
        // The records page of the reveal takes its own view model.
        ServiceLocator::instance().registerFactoryParam<RedPacketViewModel, QString>([repository](QString id) {
            return std::make_shared<RedPacketViewModel>(repository, std::move(id), RedPacketAvatarResolver(), nullptr,
                                                        SignedInUserReader());
        });
        const auto viewModel = std::make_shared<RedPacketViewModel>(
            repository, QStringLiteral("pkt-1"), RedPacketAvatarResolver(), nullptr, SignedInUserReader());
        // Loaded before the page is built, so the page starts with its packet and needs no wait.
        runTask(viewModel->load());
        RedPacketPageOptions options;
        options.clock = frames;
        auto* page = new RedPacketPage(viewModel, options, &window);
        page->setGeometry(window.rect());
        page->show();
        frames->advance(RedPacketPage::kEntryMs);
        page->openButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !viewModel->opening(); }));
        drainEvents();
        EXPECT_EQ(page->stateBlock()->state(), c.state);
        EXPECT_EQ(page->senderName()->fullText(), c.sender);
        EXPECT_EQ(page->errorLine()->isVisibleTo(page), !c.errorLine.isEmpty());
        if (!c.errorLine.isEmpty()) {
            EXPECT_EQ(page->errorLine()->text(), c.errorLine);
        }
        if (c.state == RedPacketViewState::got) {
            EXPECT_EQ(page->stateBlock()->content().headline, QStringLiteral("7 points"));
            ASSERT_TRUE(page->recordsPage()) << "a claim reveals";
        } else {
            EXPECT_FALSE(page->recordsPage());
        }
        // Deleted by hand, although the window is its parent, to observe the dispose. The test
        // holds its own shared pointer to the view model and can still ask it afterwards.
        delete page;
        EXPECT_TRUE(viewModel->isDisposed()) << "the page disposes the view model it took over";
        drainEvents();
    }
    // The service locator is shared by the process, so the scripted factory is taken out again for
    // later tests.
    ServiceLocator::instance().unregister<RedPacketViewModel>();
}

// --- screenshots

TEST_F(RedPacketViewsTest, Screenshots)
{
    const QString got = send(3, 90, QStringLiteral("Lunch is on me"));
    const QString takenByCarol = send(1, 30);
    claim(*carol, takenByCarol);
    claimHere(got);
    claim(*carol, got);
    const QString expiring = send(2, 40);
    // Ages the packets sent so far by a day, which expires the unclaimed one. The fresh packet is
    // sent after the jump, or it would be a day old as well.
    advanceServerClock(24 * 60 * 60 + 1);
    const QString fresh = send(3, 90);
    const QString tooSlow = takenByCarol;
    struct Shot {
        const char* language;
        Brightness theme;
        const char* suffix;
    };
    const Shot shots[] = {{"en", Brightness::Light, "en_light"},
                          {"zh", Brightness::Light, "zh_light"},
                          {"en", Brightness::Dark, "en_dark"},
                          {"zh", Brightness::Dark, "zh_dark"}};
    const QList<QPair<QString, QString>> states{
        {fresh, "ready"}, {got, "got"}, {tooSlow, "too_slow"}, {expiring, "expired"}};
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.suffix);
        useLanguage(shot.language);
        applyAppTheme(shot.theme);
        // The loop does not press the open button, so the fresh packet stays unclaimed for the
        // next language and theme.
        for (const auto& [id, name] : states) {
            RedPacketPage* page = openDialog(id);
            ASSERT_TRUE(page);
            save(QStringLiteral("red_packet_%1_%2.png").arg(name, QLatin1String(shot.suffix)));
            closeDialog(page);
        }
        {
            // Lives in a block of its own, so the page is destroyed before the next round changes
            // language and theme.
            RedPacketRecordsPage page(got);
            page.resize(1280, 720);
            page.show();
            ASSERT_TRUE(waitUntil([&] { return page.detailCard() != nullptr; }, std::chrono::seconds(10)));
            drainEvents();
            const QImage image = page.grab().toImage();
            EXPECT_TRUE(
                image.save(QDir(screenshotFolder())
                               .filePath(QStringLiteral("red_packet_records_%1.png").arg(QLatin1String(shot.suffix)))));
        }
        drainEvents();
    }
    // The language is process-wide, and this fixture's TearDown() resets the theme but not the
    // language.
    useLanguage("en");
}

}  // namespace
}  // namespace quillo::testing
