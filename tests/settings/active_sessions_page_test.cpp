// The active sessions page in the running app against the reference server,
// with two and three sessions of one user: the server's order and the
// buttons, the empty and failed lists, signing out one device and all
// others (the other sessions refused afterwards), the answers outside the
// record, the one-at-a-time rule, the rows' titles and subtitles with the
// last activity in local time. Renders under test-screenshots/active_sessions.
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/settings/devices_view_model.h"
#include "lib/settings/views/active_sessions_page.h"
#include "lib/settings/views/edit_profile_page.h"
#include "lib/settings/views/signed_in_device_row.h"
#include "tests/settings/account_security_fixture.h"
#include "tests/wallet/local_zone.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace quillo {
namespace {

using testing::drainEvents;
using testing::LocalZone;
using testing::runTask;
using testing::waitUntil;

const QString kSignOutOthers = QStringLiteral("/api/me/devices/sign-out-others");

// Tests build the user's sessions with addOtherDevice() and signInApp(), open the page, then check
// two sides: the rows on screen, and through refused() and works() whether the server still
// accepts each session.
class ActiveSessionsPageTest : public testing::AccountSecurityTest {
protected:
    ActiveSessionsPageTest() : AccountSecurityTest(QStringLiteral("active_sessions")) {}

    // The page pushed, its load finished.
    ActiveSessionsPage* openSessions()
    {
        auto* page = push(new ActiveSessionsPage());
        // A failed load ends this wait as well, which the error tests rely on. The condition holds
        // at once when nothing is loading, so the page must have begun its load by the time push()
        // returns. On a timeout the caller gets null and has to assert on it.
        if (!waitUntil([&] { return !page->viewModel()->isLoading(); }, std::chrono::seconds(10)))
            return nullptr;
        // Lets pending widget updates run after the view model has finished, so that callers read
        // the final rows.
        drainEvents();
        return page;
    }
    // Reads the ids from the row widgets and not from the view model, so comparisons cover what is
    // shown and in which order.
    static QStringList ids(const ActiveSessionsPage* page)
    {
        QStringList shown;
        for (const SignedInDeviceRow* row : page->rows())
            shown << row->device().id;
        return shown;
    }
    // Seeded entries are listed after the app's own session and do not replace it: one seeded
    // device gives two rows, four give five.
    void seedDevices(const QJsonArray& devices)
    {
        admin.call("POST", QStringLiteral("/__admin/me/devices"),
                   QJsonObject{{"userId", userId}, {"devices", devices}});
    }
    // Call it after confirming a sign-out and before reading rows or asking the server about a
    // session. It returns false if the sign-out is still running after ten seconds.
    bool idle(const ActiveSessionsPage* page)
    {
        return waitUntil([&] { return !page->viewModel()->isSigningOut(); }, std::chrono::seconds(10));
    }
};

TEST_F(ActiveSessionsPageTest, TheSecurityRowOpensThreeSessionsInTheServersOrderWithButtonsOnTheOthers)
{
    // One session is made before the app signs in and one after, which puts the current device in
    // the middle. A page that moved the current device to the top would fail the order check
    // below.
    const QJsonObject first = addOtherDevice();
    signInApp();
    const QJsonObject third = addOtherDevice();

    auto* account = push(new EditProfilePage());
    ASSERT_TRUE(waitUntil([&] { return account->loaded(); }, std::chrono::seconds(10)));
    QTest::mouseClick(account->securityRow(EditProfilePage::SecurityRow::LoginDevices), Qt::LeftButton);
    drainEvents();
    // The cast gives null if another page is on top, so the assertion also proves where the row
    // leads.
    auto* page = qobject_cast<ActiveSessionsPage*>(root->router()->topPage());
    ASSERT_TRUE(page) << "the row pushes the page itself";
    // This page was opened by the row and not by openSessions(), so the test has to wait for its
    // load itself.
    ASSERT_TRUE(waitUntil([&] { return !page->viewModel()->isLoading(); }, std::chrono::seconds(10)));
    drainEvents();

    EXPECT_EQ(page->frame()->title(), QStringLiteral("Active sessions"));
    EXPECT_EQ(page->currentBody(), page->listView());
    EXPECT_EQ(ids(page), (QStringList{first.value("deviceId").toString(), appSession.value("deviceId").toString(),
                                      third.value("deviceId").toString()}));
    ASSERT_EQ(page->rows().size(), 3);
    // The button pointer itself is the check: a row that offers no sign-out returns null, not a
    // hidden or disabled button.
    EXPECT_TRUE(page->rows()[0]->signOutButton());
    EXPECT_FALSE(page->rows()[1]->signOutButton()) << "the current device";
    EXPECT_TRUE(page->rows()[2]->signOutButton());
    EXPECT_EQ(page->rows()[0]->signOutButton()->toolTip(), QStringLiteral("Sign out"));
    // Only the beginning is compared, because the time that follows depends on when the test runs.
    EXPECT_TRUE(
        page->rows()[1]->subtitleLabel()->text().startsWith(QStringLiteral("This device · 127.0.0.1 · Last active ")));
    EXPECT_TRUE(page->signOutAllButton()->isVisible());
    EXPECT_TRUE(page->signOutAllButton()->isEnabled());
    EXPECT_EQ(page->signOutAllButton()->text(), QStringLiteral("Sign out all other devices"));
    // Two pops remove the sessions page and the profile page beneath it, before the renders push
    // pages of their own.
    popTop();
    popTop();
    // The second function tells when a render is ready. The button for all others is shown only
    // once the list has loaded with another session in it, so its visibility marks a finished
    // load.
    shootEach(
        QStringLiteral("three_sessions"), [] { return new ActiveSessionsPage(); },
        [&] { return root->router()->topPage() && visibleButton(QStringLiteral("signOutAllOthersButton")); });
}

TEST_F(ActiveSessionsPageTest, OnlyTheCurrentDeviceOrNothingLeavesNoSignOutAtAll)
{
    // With no other device added, the list holds the current session alone, which can be signed
    // out neither by its row nor by the button for all.
    signInApp();
    ActiveSessionsPage* page = openSessions();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->rows().size(), 1);
    EXPECT_FALSE(page->rows()[0]->signOutButton());
    EXPECT_FALSE(page->signOutAllButton()->isVisible());
    popTop();

    // The signed-in app always has its own session on the server, so an empty list can only come
    // from a prepared answer. It has to be set before the page opens and loads.
    admin.respond(scope, QStringLiteral("GET"), QStringLiteral("/api/me/devices"), 200, QJsonArray());
    page = openSessions();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->rows().isEmpty());
    EXPECT_NE(page->currentBody(), page->listView());
    EXPECT_TRUE(page->messageLabel()->isVisible());
    EXPECT_EQ(page->messageLabel()->text(), QStringLiteral("No other active sessions"));
    // The open page must change its message on a language switch, without being pushed or loaded
    // again.
    useLanguage("zh");
    drainEvents();
    EXPECT_EQ(page->messageLabel()->text(), QStringLiteral("没有其他活跃会话"));
    useLanguage("en");
}

TEST_F(ActiveSessionsPageTest, AFailedLoadShowsTheServersMessageElseTheFallback)
{
    signInApp();
    struct Case {
        const char* name;
        QJsonObject body;
        QString shown;
    };
    // The message wins when the body has one. With an unknown code and no message, the general
    // text is shown instead of the raw code.
    const Case cases[] = {
        {"a server message", QJsonObject{{"code", "DEVICES_DOWN"}, {"message", "Devices are unavailable"}},
         QStringLiteral("Devices are unavailable")},
        {"neither message nor known code", QJsonObject{{"code", "SOMETHING_ODD"}},
         QStringLiteral("Something went wrong. Please try again.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The failing answer is prepared anew in every round, and a new page is opened to fetch
        // it.
        admin.respond(scope, QStringLiteral("GET"), QStringLiteral("/api/me/devices"), 503, c.body);
        ActiveSessionsPage* page = openSessions();
        ASSERT_TRUE(page);
        EXPECT_TRUE(page->viewModel()->loadError());
        EXPECT_TRUE(page->messageLabel()->isVisible());
        EXPECT_EQ(page->messageLabel()->text(), c.shown);
        popTop();
    }
}

TEST_F(ActiveSessionsPageTest, SigningOutOneDeviceRemovesOnlyItsRowAndEndsThatSession)
{
    const QJsonObject first = addOtherDevice();
    signInApp();
    const QJsonObject third = addOtherDevice();
    ActiveSessionsPage* page = openSessions();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->rows().size(), 3);

    // Cancelled: nothing is sent.
    QTest::mouseClick(page->rows()[0]->signOutButton(), Qt::LeftButton);
    EXPECT_EQ(answerDialog(false), QStringLiteral("Sign out"));
    // The path carries the device's id, so the count concerns this one device. Zero shows that
    // declining the dialog stops the request before it leaves the app.
    EXPECT_EQ(
        requestsTo(QStringLiteral("DELETE"), QStringLiteral("/api/me/devices/") + first.value("deviceId").toString()),
        0);

    // The same row can be clicked again because the declined dialog left the list as it was.
    QTest::mouseClick(page->rows()[0]->signOutButton(), Qt::LeftButton);
    // The dialog may not be there right after the click, and dialogLabel() gives null until it is,
    // so its text is read only after this wait.
    ASSERT_TRUE(waitUntil([&] { return dialogLabel("dialogMessage") != nullptr; }));
    EXPECT_EQ(dialogLabel("dialogMessage")->text(), QStringLiteral("This device will be signed out immediately."));
    answerDialog(true);
    // Rows and sessions are checked only after the request has ended; before that the first row
    // could still be listed.
    ASSERT_TRUE(idle(page));
    drainEvents();
    EXPECT_EQ(ids(page), (QStringList{appSession.value("deviceId").toString(), third.value("deviceId").toString()}));
    EXPECT_EQ(toastText(), QString()) << "a success shows no toast";
    // A missing row alone would not prove a sign-out. The removed session has to be turned away by
    // the server, while the two others must still be accepted.
    EXPECT_TRUE(refused(first)) << "that device's next request is refused";
    EXPECT_TRUE(works(third));
    EXPECT_TRUE(works(appSession));
    EXPECT_EQ(root->router()->topPage(), page);
}

// Three sessions less the current one give the count of 2 in the toast, and the list shrinks to
// the current entry without the page being reopened.
TEST_F(ActiveSessionsPageTest, SigningOutAllOthersKeepsTheCurrentEntriesAndToastsTheCount)
{
    const QJsonObject first = addOtherDevice();
    signInApp();
    const QJsonObject third = addOtherDevice();
    ActiveSessionsPage* page = openSessions();
    ASSERT_TRUE(page);

    QTest::mouseClick(page->signOutAllButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dialogLabel("dialogMessage") != nullptr; }));
    EXPECT_EQ(dialogLabel("dialogMessage")->text(),
              QStringLiteral("All other devices will be signed out immediately."));
    EXPECT_EQ(answerDialog(true), QStringLiteral("Sign out all other devices"));
    EXPECT_TRUE(toastShows(QStringLiteral("2 device(s) signed out")));
    EXPECT_EQ(ids(page), QStringList{appSession.value("deviceId").toString()});
    // With no other session left there is nothing to sign out, so the button disappears just as it
    // does for a list loaded with one row.
    EXPECT_FALSE(page->signOutAllButton()->isVisible());
    EXPECT_TRUE(refused(first));
    EXPECT_TRUE(refused(third));
    EXPECT_TRUE(works(appSession));
    save(QStringLiteral("after_sign_out_all_en"));
}

TEST_F(ActiveSessionsPageTest, AnswersOfAllOthersOutsideTheRecordToastZeroOrFail)
{
    signInApp();
    // The seeded tablet provides the second row, without which the button for all others would not
    // be offered.
    seedDevices(QJsonArray{QJsonObject{{"id", "tablet"}, {"platform", "ANDROID"}, {"deviceName", "Tab"}}});
    struct Case {
        const char* name;
        const char* language;
        QJsonObject body;
        QString toast;
        int rowsAfter;
    };
    // The first case reports 2 although only one other row exists: the toast repeats the server's
    // number and does not count removed rows. A missing number reads as 0 and still removes the
    // tablet. The text "2" is not converted to a number, so the action fails and both rows stay.
    const Case cases[] = {
        {"revoked 2 in Chinese", "zh", QJsonObject{{"revoked", 2}}, QStringLiteral("已退出 2 台设备"), 1},
        {"no revoked", "en", QJsonObject(), QStringLiteral("0 device(s) signed out"), 1},
        // The server may have ended the sessions, but the answer is not its record.
        {"revoked as a text", "en", QJsonObject{{"revoked", "2"}},
         QStringLiteral("Something went wrong. Please try again."), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useLanguage(c.language);
        // The sign-out gets this prepared answer, and the tablet is listed again in the next
        // round, which the check for two rows confirms each time.
        admin.respond(scope, QStringLiteral("POST"), kSignOutOthers, 200, c.body);
        ActiveSessionsPage* page = openSessions();
        ASSERT_TRUE(page);
        ASSERT_EQ(page->rows().size(), 2);
        QTest::mouseClick(page->signOutAllButton(), Qt::LeftButton);
        answerDialog(true);
        EXPECT_TRUE(toastShows(c.toast));
        EXPECT_EQ(page->rows().size(), c.rowsAfter);
        popTop();
    }
    useLanguage("en");
}

TEST_F(ActiveSessionsPageTest, AOneDeviceSignOutConfirmedWhileAnotherRunsIsRefusedWithTheFallback)
{
    const QJsonObject other = addOtherDevice();
    signInApp();
    ActiveSessionsPage* page = openSessions();
    ASSERT_TRUE(page);
    // The hold must be in place before the click, or the sign-out could finish before the second
    // one is tried.
    securityMode(QJsonObject{{"holdSignOutOthers", 1}});
    QTest::mouseClick(page->signOutAllButton(), Qt::LeftButton);
    answerDialog(true);
    // Waits until the server reports one held request. From then on the first sign-out is
    // certainly under way and cannot end before the release.
    ASSERT_TRUE(waitUntil([&] {
        return admin.call("GET", QStringLiteral("/__admin/me/security-held?scope=") + scope)
                   .toObject()
                   .value("held")
                   .toInt() == 1;
    }));
    EXPECT_TRUE(page->viewModel()->isSigningOut());
    EXPECT_FALSE(page->signOutAllButton()->isEnabled());
    ASSERT_EQ(page->rows().size(), 2);
    // The other device was added before the app signed in, so it is the first row.
    QToolButton* rowButton = page->rows()[0]->signOutButton();
    ASSERT_TRUE(rowButton);
    EXPECT_TRUE(rowButton->isEnabled()) << "the row's button stays enabled";
    QTest::mouseClick(rowButton, Qt::LeftButton);
    answerDialog(true);
    EXPECT_TRUE(toastShows(QStringLiteral("Something went wrong. Please try again.")));
    // The refusal happens inside the app: the second sign-out shows the fallback toast, yet no
    // DELETE reaches the server.
    EXPECT_EQ(
        requestsTo(QStringLiteral("DELETE"), QStringLiteral("/api/me/devices/") + other.value("deviceId").toString()),
        0);
    EXPECT_FALSE(page->viewModel()->actionError()) << "the running sign-out left none";

    // Releasing the held request lets the first sign-out finish normally. Its toast counts the one
    // other device, so the refused attempt did not disturb it.
    admin.call("POST", QStringLiteral("/__admin/me/security-release"), QJsonObject{{"scope", scope}});
    EXPECT_TRUE(toastShows(QStringLiteral("1 device(s) signed out")));
    EXPECT_TRUE(refused(other));
}

TEST_F(ActiveSessionsPageTest, RowsAreTitledByNameElsePlatformAndReadTheirLastActivityInLocalTime)
{
    // UTC+1 all year round (the zone's sign is the other way round).
    const LocalZone zone("Etc/GMT-1");
    signInApp();
    // The entries leave out different fields: w1 has an empty name, p1 no activity time, u1
    // neither name nor address and a platform the app does not know.
    seedDevices(QJsonArray{
        QJsonObject{{"id", "w1"}, {"platform", "web"}, {"deviceName", ""}},
        QJsonObject{{"id", "p1"}, {"platform", "IOS"}, {"deviceName", "Ada's phone"}, {"lastIp", "10.0.0.7"}},
        QJsonObject{{"id", "c1"},
                    {"platform", "DESKTOP"},
                    {"deviceName", "Office"},
                    {"lastIp", "10.0.0.9"},
                    {"lastActiveAt", "2024-03-01T23:30:00Z"},
                    {"current", true}},
        QJsonObject{{"id", "u1"}, {"platform", "FRIDGE"}},
    });
    ActiveSessionsPage* page = openSessions();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->rows().size(), 5);
    struct Case {
        const char* id;
        QString title;
        QString subtitle;
        SecuritySymbol symbol;
        bool button;
    };
    // An empty name falls back to the platform in capitals, so "web" gives WEB, and an unknown
    // platform gives UNKNOWN. The subtitle joins only the parts that exist: p1 has just its
    // address, while w1 and u1 have nothing and hide the label.
    const Case cases[] = {
        {"w1", QStringLiteral("WEB"), QString(), SecuritySymbol::Globe, true},
        {"p1", QStringLiteral("Ada's phone"), QStringLiteral("10.0.0.7"), SecuritySymbol::Phone, true},
        // The server's 23:30 UTC is half past midnight of the next day here.
        {"c1", QStringLiteral("Office"), QStringLiteral("This device · 10.0.0.9 · Last active Mar 2, 2024 00:30"),
         SecuritySymbol::Monitor, false},
        {"u1", QStringLiteral("UNKNOWN"), QString(), SecuritySymbol::Devices, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Rows are found by id, so these checks do not depend on the list's order.
        const SignedInDeviceRow* row = nullptr;
        for (const SignedInDeviceRow* candidate : page->rows()) {
            if (candidate->device().id == QLatin1String(c.id))
                row = candidate;
        }
        ASSERT_TRUE(row);
        EXPECT_EQ(row->titleLabel()->text(), c.title);
        EXPECT_EQ(row->subtitleLabel()->text(), c.subtitle);
        EXPECT_EQ(row->subtitleLabel()->isVisible(), !c.subtitle.isEmpty()) << "no subtitle without any part";
        EXPECT_EQ(row->symbol(), c.symbol);
        EXPECT_EQ(row->signOutButton() != nullptr, c.button);
    }
    save(QStringLiteral("row_kinds_en"));

    // The record keeps the server's instant; only the text is local.
    const SignedInDevice office = page->viewModel()->devices()[3];
    EXPECT_EQ(office.lastActiveAt->toUTC(), QDateTime(QDate(2024, 3, 1), QTime(23, 30), Qt::UTC));
    // The texts are passed in as an argument, so the Chinese wording can be checked without
    // switching the app's language.
    EXPECT_TRUE(
        SignedInDeviceRow::subtitleOf(office, AppLocalizations::chinese()).startsWith(QStringLiteral("当前设备 · ")));
    EXPECT_TRUE(
        SignedInDeviceRow::subtitleOf(office, AppLocalizations::chinese()).contains(QStringLiteral("最近活跃 ")));
}

}  // namespace
}  // namespace quillo
