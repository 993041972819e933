/*
 * Drives the friend requests screen, its view model and its row widget through accepting, failing,
 * loading and live events, and checks rows, tabs, toasts and traffic. A test seeds requests with
 * requestFrom, calls open, and then looks up what is on display by object name through visible and
 * items. Traffic is judged by the requests recorded for a path, mostly against a count taken just
 * before the step. Toast controller, language and theme are shared by the whole process, so SetUp
 * prepares the first two and TearDown puts all three back.
 */
#include "lib/app/toast_controller.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/app_state.h"
#include "lib/contacts/views/friend_request_item.h"
#include "lib/contacts/views/friend_requests_screen.h"
#include "tests/contacts/contacts_fixture.h"
#include "tests/support/screen_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

namespace quillo::testing {
namespace {

using namespace std::chrono_literals;
constexpr auto kLong = std::chrono::seconds(15);
// Both directions, received and sent, are fetched from this path, so one complete load counts as
// two requests. The accept paths are built from it too but are counted separately.
const QString kRequests = QStringLiteral("/api/friends/requests");

class FriendRequestsTest : public ContactsTest {
protected:
    void SetUp() override
    {
        ContactsTest::SetUp();
        // The reset comes before setPresenter, so whatever it clears, the recording presenter is
        // in place when the test body starts.
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(&toasts);
        useLanguage("en");
    }
    void TearDown() override
    {
        // The screen goes first, while the fixture it draws on still exists. The presenter is a
        // member of this object and the controller outlives it, so the pointer has to be taken
        // back before the fixture dies.
        screen.reset();
        ToastController::instance().setPresenter(nullptr);
        ToastController::instance().resetForTesting();
        applyAppTheme(Brightness::Light);
        useLanguage("en");
        ContactsTest::TearDown();
    }
    // Sets the process-wide locale. On a screen that is already open, callers drain events before
    // they read any text.
    static void useLanguage(const char* code)
    {
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QLatin1String(code)));
    }
    // `sender` asks Alice to be friends.
    FriendRequest requestFrom(ChatClient& sender) { return runTask(of(sender).friends->sendFriendRequest(aliceId)); }
    // Calls no load itself: the screen starts it. The reference stays valid until TearDown or
    // another open() replaces the screen. The fixed size is what the screenshot test compares its
    // images with.
    FriendRequestsScreen& open()
    {
        auto vm = newRequests(*alice);
        screen = std::make_unique<FriendRequestsScreen>(vm);
        screen->resize(1280, 720);
        screen->show();
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and this
        // method returns a reference. After a timeout the test is marked failed but goes on.
        EXPECT_TRUE(waitUntil([&] { return !vm->loading(); }, kLong));
        drainEvents();
        return *screen;
    }
    // Several widgets can carry the same name, for example one Accept button per row. The first
    // one that is really on display wins; Qt reports a widget as not visible when one of its
    // parents is hidden. A null result means "not shown", and some tests check for exactly that.
    template <typename T> T* visible(const char* name) const
    {
        for (T* widget : screen->findChildren<T*>(QString::fromLatin1(name))) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }
    // Uses the same visibility filter as visible(), so the size is the number of rows on display,
    // not the number of row widgets that exist.
    QList<FriendRequestItem*> items() const
    {
        QList<FriendRequestItem*> shown;
        for (auto* item : screen->findChildren<FriendRequestItem*>()) {
            if (item->isVisible())
                shown.append(item);
        }
        return shown;
    }
    // Counts single requests, not loads: one load of the screen adds 2. Where there was traffic
    // before, callers compare with a number saved earlier.
    int requestLoads() { return requestsTo(kRequests).size(); }

    // Declared before the screen and therefore destroyed after it.
    RecordingToasts toasts;
    std::unique_ptr<FriendRequestsScreen> screen;
};

TEST_F(FriendRequestsTest, AcceptingTheOnlyRequestEmptiesTheTabWithoutAReload)
{
    requestFrom(*bob);
    FriendRequestsScreen& page = open();
    ASSERT_EQ(items().size(), 1);
    auto* receivedTab = visible<QAbstractButton>("friendRequestsReceivedTab");
    ASSERT_TRUE(receivedTab);
    EXPECT_EQ(receivedTab->text(), QStringLiteral("Received"));
    // Taken after open(), so the opening load is already included. Accepting and switching tabs
    // must both leave this number unchanged.
    const int loads = requestLoads();
    // Built before the click, because the id can no longer be read from the list once the request
    // is accepted. An id of r7 gives /api/friends/requests/r7/accept.
    const QString acceptPath = kRequests + QStringLiteral("/") + page.viewModel().incoming()[0].id + "/accept";

    auto* accept = visible<QPushButton>("friendRequestAccept");
    ASSERT_TRUE(accept);
    accept->click();
    // No events are processed between the two clicks, so the second one arrives before the first
    // accept can have been answered.
    accept->click();
    ASSERT_TRUE(waitUntil([&] { return page.viewModel().incoming().isEmpty(); }, kLong));
    // The waiting comes before the counting: a stray second accept or a reload would need time to
    // show up, and counting at once could pass too early.
    settle();
    drainEvents();
    EXPECT_EQ(requestsTo(acceptPath).size(), 1) << "two quick taps, one accept";
    EXPECT_EQ(requestLoads(), loads) << "no reload";
    EXPECT_TRUE(items().isEmpty());
    auto* empty = visible<QLabel>("friendRequestsEmpty");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text(), QStringLiteral("No friend requests"));
    // The number lives in the tab's "count" property. The tab's text is plain "Received" even
    // while one request is waiting, as checked above.
    EXPECT_EQ(receivedTab->property("count").toInt(), 0) << "the pill shows 0";

    // The sent tab shows its own list at once, without a request.
    QTest::mouseClick(visible<QAbstractButton>("friendRequestsSentTab"), Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(page.viewModel().tab(), FriendRequestsTab::Sent);
    EXPECT_EQ(visible<QLabel>("friendRequestsEmpty")->text(), QStringLiteral("No sent requests"));
    EXPECT_EQ(requestLoads(), loads);
    EXPECT_TRUE(toasts.shown.isEmpty());
}

TEST_F(FriendRequestsTest, AFailedActionKeepsTheRowAndToastsOncePerChange)
{
    requestFrom(*bob);
    FriendRequestsScreen& page = open();
    // value(0) gives a default entry instead of asserting on an empty list. The copy keeps the id
    // usable whatever later loads do to the list.
    const FriendRequestEntry entry = page.viewModel().incoming().value(0);
    const QString accept = kRequests + QStringLiteral("/") + entry.id + "/accept";
    // The toasts are everything shown since the start of the test, not just what this step adds.
    // That is why the second case repeats the first one's list.
    struct Case {
        QJsonObject body;
        QStringList toasts;
    };
    const Case cases[] = {
        {QJsonObject{{"code", "NOPE"}, {"message", "Request expired"}}, {QStringLiteral("Request expired")}},
        // A second failure in a row: the key stays the same, so no toast.
        {QJsonObject{{"code", "NOPE"}, {"message", "Again"}}, {QStringLiteral("Request expired")}},
    };
    int posts = 0;
    for (const Case& c : cases) {
        // A scripted answer serves one request unless a count is given, so each round sets its own
        // before it clicks.
        answer("POST", accept, 409, c.body);
        visible<QPushButton>("friendRequestAccept")->click();
        ++posts;
        // Both halves are needed. The request count shows that this round's POST went out, and the
        // cleared pending state shows that its answer was handled. The second round changes
        // neither the error key nor the toasts, so there is nothing else to wait for.
        ASSERT_TRUE(waitUntil(
            [&] { return requestsTo(accept).size() == posts && !page.viewModel().isPending(entry.id); }, kLong));
        drainEvents();
        EXPECT_EQ(toasts.shown, c.toasts);
        EXPECT_EQ(items().size(), 1) << "the row stays";
        EXPECT_EQ(page.viewModel().errorKey(), QStringLiteral("friendRequestActionError"));
    }
    // A load clears the key; an error without a message of the server shows
    // the screen's own text, in the app's language.
    runTask(page.viewModel().load());
    useLanguage("zh");
    drainEvents();
    answer("POST", accept, 409, QJsonObject{});
    visible<QPushButton>("friendRequestAccept")->click();
    // One toast from the first case and one from this failure; the second case added none.
    ASSERT_TRUE(waitUntil([&] { return toasts.shown.size() == 2; }, kLong));
    EXPECT_EQ(toasts.shown.last(), QStringLiteral("处理好友请求失败，请重试。"));
}

TEST_F(FriendRequestsTest, LoadsAreSingleFlightAndFailuresShowRetryOnlyWhenEmpty)
{
    // This view model has no screen, so the requests counted below are its own. The connection
    // gives Alice live events, which the later steps with the screen use too.
    auto vm = newRequests(*alice);
    connect(*alice);
    hold("GET", kRequests, 800);
    // A QCoro task runs to its first suspension as soon as it is called. The view model is
    // therefore already loading on the next line, before runTask waits for the end.
    auto loading = vm->load();
    EXPECT_TRUE(vm->loading());
    emitTo(aliceId, QStringLiteral("friend:request"), QJsonObject{{"id", "x"}});
    runTask(std::move(loading), kLong);
    settle();
    // Had the event started a load of its own, or queued one for later, the count would be 4.
    EXPECT_EQ(requestLoads(), 2) << "one load of both directions; the event meanwhile is dropped";

    // Disposed during a load: nobody hears of its end.
    hold("GET", kRequests, 400);
    auto late = vm->load();
    // The spy is attached after load() has begun, so the change that announces the start is not
    // counted. Zero then means that neither dispose() nor the late answers notified.
    QSignalSpy changes(vm.get(), &ViewModelBase::changed);
    vm->dispose();
    runTask(std::move(late), kLong);
    EXPECT_EQ(changes.size(), 0);

    // A failed load with nothing loaded: Retry on both tabs.
    answer("GET", kRequests, 500, QJsonObject{}, 2);
    FriendRequestsScreen& page = open();
    EXPECT_EQ(page.viewModel().errorKey(), QStringLiteral("friendRequestsLoadError"));
    // Received comes last on purpose: the steps after the loop look for Bob's incoming request on
    // the tab that is left open.
    for (const char* tab : {"friendRequestsSentTab", "friendRequestsReceivedTab"}) {
        QTest::mouseClick(visible<QAbstractButton>(tab), Qt::LeftButton);
        drainEvents();
        ASSERT_TRUE(visible<QPushButton>("friendRequestsRetry")) << tab;
        EXPECT_EQ(visible<QPushButton>("friendRequestsRetry")->text(), QStringLiteral("Retry"));
    }
    // Retry succeeds; the other user's request reloads; a later failure keeps the old list.
    visible<QPushButton>("friendRequestsRetry")->click();
    ASSERT_TRUE(waitUntil([&] { return visible<QLabel>("friendRequestsEmpty") != nullptr; }, kLong));
    // Nothing here calls load(). The row can only appear because the live event makes the idle
    // screen reload, unlike the event that arrived during a load above.
    requestFrom(*bob);
    ASSERT_TRUE(waitUntil([&] { return items().size() == 1; }, kLong));
    settle();
    answer("GET", kRequests, 500, QJsonObject{}, 2);
    runTask(page.viewModel().load());
    drainEvents();
    EXPECT_EQ(page.viewModel().errorKey(), QStringLiteral("friendRequestsLoadError"));
    EXPECT_EQ(items().size(), 1);
    EXPECT_FALSE(visible<QPushButton>("friendRequestsRetry"));
    EXPECT_TRUE(toasts.shown.isEmpty()) << "a load error shows no toast";

    // Pulling the list down past its top (a wheel notch up at the top) reloads.
    settle();
    const int loads = requestLoads();
    auto* list = visible<QScrollArea>("friendRequestsList");
    ASSERT_TRUE(list);
    const QPointF at(200, 100);
    // The empty point is the pixel delta. The 120 is the angle delta, one notch in Qt's eighths of
    // a degree, and positive means up. The event goes to the viewport, where a scroll area
    // receives its wheel input.
    QWheelEvent pull(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(list->viewport(), &pull);
    ASSERT_TRUE(waitUntil([&] { return requestLoads() == loads + 2 && !page.viewModel().loading(); }, kLong));
    drainEvents();
    EXPECT_EQ(items().size(), 1);
    // The key was still set by the failed load before the pull, so this shows that a successful
    // reload clears it.
    EXPECT_FALSE(page.viewModel().errorKey());
}

TEST_F(FriendRequestsTest, RowsOfDeletedSendersAndRequestsWithoutADate)
{
    UserSummary::Fields gone;
    // The old display name is filled in so that the title check proves it is ignored for a deleted
    // sender. The blank bio here and the one-space message below must count as no text.
    gone.id = QStringLiteral("u9");
    gone.displayName = QStringLiteral("Old name");
    gone.bio = QStringLiteral("  ");
    gone.deleted = true;
    FriendRequestEntry deleted{QStringLiteral("r1"), QStringLiteral("PENDING"), QStringLiteral(" "), std::nullopt,
                               std::nullopt,         UserSummary(gone)};
    int accepted = 0;
    FriendRequestItem::Actions actions;
    // Only accept is set, so Decline is looked up below but not clicked.
    actions.accept = [&] { ++accepted; };
    // The second argument marks a received request, the same meaning it has in dateLine() further
    // down.
    FriendRequestItem item(deleted, true, actions);
    item.resize(600, 160);
    item.show();
    drainEvents();
    EXPECT_EQ(item.findChild<QLabel*>("friendRequestTitle")->text(), QStringLiteral("Deleted account"));
    // findChild also finds hidden widgets, so a null result means the label was not created at
    // all, not merely hidden.
    EXPECT_FALSE(item.findChild<QLabel*>("friendRequestDate")) << "no date line without createdAt";
    EXPECT_FALSE(item.findChild<QLabel*>("friendRequestBio"));
    EXPECT_FALSE(item.findChild<QLabel*>("friendRequestMessage"));
    auto* accept = item.findChild<QPushButton*>("friendRequestAccept");
    ASSERT_TRUE(accept && item.findChild<QPushButton*>("friendRequestDecline"));
    EXPECT_TRUE(accept->isEnabled());
    accept->click();
    EXPECT_EQ(accepted, 1);

    FriendRequestEntry dated = deleted;
    dated.createdAt = QDateTime(QDate(2026, 3, 4), QTime(12, 0), Qt::UTC);
    // The expected text uses the local calendar day, so the check holds in every time zone. At
    // UTC+13, noon UTC on 4 March is 01:00 on 5 March, and the expected date moves along.
    const QString date =
        QLocale(QLocale::English).toString(dated.createdAt->toLocalTime().date(), QLocale::ShortFormat);
    EXPECT_EQ(FriendRequestItem::dateLine(dated, true), QStringLiteral("Received ") + date);
    EXPECT_EQ(FriendRequestItem::dateLine(dated, false), QStringLiteral("Sent ") + date);
    EXPECT_EQ(FriendRequestItem::dateLine(deleted, true), std::nullopt);
}

TEST_F(FriendRequestsTest, RendersInBothLanguagesAndThemes)
{
    const QString carol =
        addUsers(QJsonArray{QJsonObject{{"displayName", "Carol"}, {"bio", "Coffee and climbing"}}}).value(0);
    ChatClient carolClient(admin, scope, carol, &clock);
    requestFrom(*bob);
    runTask(of(carolClient).friends->sendFriendRequest(aliceId));
    // The services are keyed by the client's address, and this client is a local that dies before
    // TearDown. Its entry has to go while the address is still valid.
    services.erase(&carolClient);
    FriendRequestsScreen& page = open();
    ASSERT_EQ(items().size(), 2);
    struct Case {
        const char* language;
        Brightness theme;
        const char* title;
        const char* file;
    };
    const Case cases[] = {
        {"en", Brightness::Light, "Friend requests", "friend_requests_en_light.png"},
        {"zh", Brightness::Dark, "好友请求", "friend_requests_zh_dark.png"},
        {"en", Brightness::Dark, "Friend requests", "friend_requests_en_dark.png"},
        {"zh", Brightness::Light, "好友请求", "friend_requests_zh_light.png"},
    };
    // One screen stays open through all four cases, so texts and colours have to change on live
    // widgets. From the first case to the second both language and theme change, then the language
    // alone, then both again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        useLanguage(c.language);
        applyAppTheme(c.theme);
        drainEvents();
        EXPECT_EQ(visible<QLabel>("friendRequestsTitle")->text(), QString::fromUtf8(c.title));
        const QString accept = visible<QPushButton>("friendRequestAccept")->text();
        // The QByteArray makes this a comparison of characters; two plain char pointers would
        // compare addresses.
        EXPECT_EQ(accept, QString::fromUtf8(QByteArray(c.language) == "zh" ? "接受" : "Accept"));
        const QImage image = page.grab().toImage();
        // grab() returns device pixels, so this equality needs a pixel ratio of 1.
        EXPECT_EQ(image.size(), QSize(1280, 720));
        EXPECT_TRUE(image.save(QDir(screenshotFolder()).filePath(QLatin1String(c.file))));
    }
}

}  // namespace
}  // namespace quillo::testing
