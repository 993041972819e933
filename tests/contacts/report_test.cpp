/*
 * Checks reporting a user or a group, from the sheet that collects a reason and details to the
 * body the server keeps. Some tests open the sheet alone and read its optional result; others
 * start a report from contacts, the member page or the group page, which shows the sheet, posts
 * its answer and toasts the outcome. In both, the task is started first, the sheet is then found
 * among the window's children and worked, and the task is run to its end last, because it waits
 * for the sheet. Toasts, language and theme are process-wide and are put back after each test.
 */
#include "lib/app/app_localizations.h"
#include "lib/app/toast_controller.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/app_state.h"
#include "lib/contacts/reports.h"
#include "lib/contacts/views/report_actions.h"
#include "lib/contacts/views/report_sheet.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/transport/repositories/group_repository.h"
#include "tests/contacts/contacts_fixture.h"
#include "tests/support/screen_support.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace quillo::testing {
namespace {

using namespace std::chrono_literals;
constexpr auto kLong = std::chrono::seconds(15);
const QString kUserReports = QStringLiteral("/api/reports");
const QString kGroupReports = QStringLiteral("/api/reports/groups");
// A family of four: seven code points, one user-perceived character.
const QString kFamily = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"
                                          "\xE2\x80\x8D\xF0\x9F\x91\xA6");

// Typed as one key press carrying the text, as an input method hands it in.
void typeText(QWidget* widget, const QString& text)
{
    // The whole text travels in one event, so an emoji made of several code points arrives in one
    // piece; QTest::keyClicks would press a key for each UTF-16 unit. The unknown key without
    // modifiers leaves the text as the only thing to act on.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
}

// Holds a bare window for the sheet to open over and the helpers that work the sheet, read the
// server's records and build groups. Helpers that wait use EXPECT, so they return null after a
// timeout and do not stop the test themselves.
class ReportTest : public ContactsTest {
protected:
    void SetUp() override
    {
        ContactsTest::SetUp();
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(&toasts);
        useLanguage("en");
        // Built on Alice's API client, so the server records aliceId as the reporter, which
        // received filters by.
        users = std::make_shared<UsersRepository>(alice->api);
        window = std::make_unique<QWidget>();
        window->resize(1280, 720);
        // isVisible() is true only when the parents are shown too, so without this sheet() would
        // find nothing.
        window->show();
        drainEvents();
    }
    void TearDown() override
    {
        // Destroys a sheet that a failed assertion left open. The events it leaves behind are
        // drained while the presenter is still set.
        window.reset();
        drainEvents();
        ToastController::instance().setPresenter(nullptr);
        ToastController::instance().resetForTesting();
        applyAppTheme(Brightness::Light);
        useLanguage("en");
        ContactsTest::TearDown();
    }
    static void useLanguage(const char* code)
    {
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QLatin1String(code)));
    }
    // The sheet on screen, once it shows.
    ReportSheet* sheet()
    {
        // A closed sheet may still be a child of the window until it is deleted, so hidden ones
        // are passed over. Null means that no sheet is on screen.
        for (ReportSheet* shown : window->findChildren<ReportSheet*>()) {
            if (shown->isVisible())
                return shown;
        }
        return nullptr;
    }
    ReportSheet* waitForSheet()
    {
        EXPECT_TRUE(waitUntil([&] { return sheet() != nullptr; }, kLong));
        // Pending layout and focus events run before a test measures or clicks; the sheet is then
        // looked up again, as draining may have changed what is shown.
        drainEvents();
        return sheet();
    }
    // Picks the reason first, because Submit is disabled without one and click() on a disabled
    // button does nothing. The drain at the end lets the sheet's answer reach the report that
    // awaits it, so a caller can check the busy state on return.
    void submit(ReportSheet* shown, ReportReason reason, const QString& details)
    {
        shown->selectReason(reason);
        shown->detailsField()->setPlainText(details);
        shown->submitButton()->click();
        drainEvents();
    }
    // The bodies the server kept of Alice's reports of one kind.
    QJsonArray received(const char* kind)
    {
        // The server lists reports by every reporter, so those of others are filtered out. The
        // list grows through a test, and a test with several reports compares sizes before and
        // after.
        QJsonArray mine;
        const QJsonObject all = admin.call("GET", QStringLiteral("/__admin/reports")).toObject();
        for (const QJsonValue& entry : all.value(QLatin1String(kind)).toArray()) {
            if (entry[QStringLiteral("reporterId")].toString() == aliceId)
                mine.append(entry[QStringLiteral("body")]);
        }
        return mine;
    }
    // Alice and Bob are members whoever owns the group, so passing aliceId makes her the owner and
    // passing bobId makes her a plain member.
    QString addGroup(const QString& owner)
    {
        return world
            .addConversation(QJsonObject{{QStringLiteral("type"), QStringLiteral("GROUP")},
                                         {QStringLiteral("name"), QStringLiteral("Hikers")},
                                         {QStringLiteral("owner"), owner},
                                         {QStringLiteral("members"), QJsonArray{aliceId, bobId}}})
            .id;
    }
    // Alice's view of the group, loaded from the server.
    std::shared_ptr<GroupDetailViewModel> detailOf(const QString& groupId)
    {
        auto groups = std::make_shared<GroupRepository>(alice->api, alice->http, alice->store);
        GroupConversation::Fields fields;
        // Only the id is filled in. Alice's role and the rest come with refresh, which has to
        // finish before a test reads group().
        fields.id = groupId;
        auto vm = std::make_shared<GroupDetailViewModel>(GroupConversation(fields), groups, nullptr, alice->api);
        runTask(vm->refresh());
        EXPECT_TRUE(vm->isLoaded());
        viewModels.push_back(vm);
        return vm;
    }

    RecordingToasts toasts;
    std::shared_ptr<UsersRepository> users;
    std::unique_ptr<QWidget> window;
};

// The row index is part of the check, since reasons are compared by position; the code is what
// goes to the server and the labels are what users read.
TEST_F(ReportTest, ReasonsKeepTheirOrderCodesAndLabels)
{
    struct Row {
        ReportReason reason;
        const char* code;
        const char* en;
        const char* zh;
    };
    const Row rows[] = {
        {ReportReason::Spam, "SPAM", "Spam or advertising", "垃圾广告"},
        {ReportReason::InappropriateContent, "INAPPROPRIATE_CONTENT", "Sexual or explicit content", "色情低俗"},
        {ReportReason::Fraud, "FRAUD", "Fraud", "诈骗"},
        {ReportReason::Harassment, "HARASSMENT", "Harassment or abuse", "骚扰辱骂"},
        {ReportReason::Impersonation, "IMPERSONATION", "Impersonation", "冒充他人"},
        {ReportReason::Other, "OTHER", "Other", "其他"},
    };
    // Stops the test on a wrong size, because the loop below indexes six entries.
    ASSERT_EQ(reportReasons().size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(reportReasons()[i], rows[i].reason);
        EXPECT_EQ(reportReasonCode(rows[i].reason), QLatin1String(rows[i].code));
        EXPECT_EQ(reportReasonLabel(rows[i].reason, AppLocalizations::english()), QLatin1String(rows[i].en));
        // The Chinese labels are UTF-8 bytes and need fromUtf8; the codes and English labels are
        // plain ASCII, for which QLatin1String is enough.
        EXPECT_EQ(reportReasonLabel(rows[i].reason, AppLocalizations::chinese()), QString::fromUtf8(rows[i].zh));
    }
}

TEST_F(ReportTest, SubmitNeedsAReasonAndAnswersTheTrimmedDetails)
{
    // The task finishes when the sheet closes, so it is held here while the test works the sheet
    // and is run at the end to read the result.
    auto shown = showReportSheet(window.get(), QStringLiteral("Report user"));
    ReportSheet* s = waitForSheet();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->findChild<QLabel*>(QStringLiteral("reportSheetTitle"))->text(), QStringLiteral("Report user"));
    EXPECT_EQ(s->reasonField()->text(), QStringLiteral("Select a reason"));
    EXPECT_TRUE(s->reasonField()->showsPlaceholder());
    EXPECT_EQ(s->reasonField()->accessibleName(), QStringLiteral("Reason"));
    EXPECT_EQ(s->detailsField()->objectName(), QStringLiteral("report-user-description"));
    EXPECT_EQ(s->submitButton()->objectName(), QStringLiteral("report-user-submit"));
    QTest::keyClicks(s->detailsField(), QStringLiteral("  he kept sending ads  "));
    EXPECT_FALSE(s->submitButton()->isEnabled()) << "details alone do not enable Submit";
    // The reason through the menu, as a user picks it.
    QTest::mouseClick(s->reasonField(), Qt::LeftButton);
    ASSERT_TRUE(s->menuOpen());
    // The menu's buttons are found by name, "reportReason_" followed by the code that is sent, so
    // the lookup does not depend on the language.
    auto* fraud = s->menu()->findChild<QAbstractButton*>(QStringLiteral("reportReason_FRAUD"));
    ASSERT_TRUE(fraud);
    QTest::mouseClick(fraud, Qt::LeftButton);
    drainEvents();
    EXPECT_FALSE(s->menuOpen());
    EXPECT_EQ(s->reasonField()->text(), QStringLiteral("Fraud"));
    EXPECT_EQ(s->reasonField()->accessibleDescription(), QStringLiteral("Fraud"));
    ASSERT_TRUE(s->submitButton()->isEnabled());
    s->submitButton()->click();
    const std::optional<ReportSheetResult> result = runTask(std::move(shown));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->reason, QStringLiteral("FRAUD"));
    // The two spaces on each side, typed above, are gone from the answer.
    EXPECT_EQ(result->description, QStringLiteral("he kept sending ads"));
}

TEST_F(ReportTest, TheDetailsTakeAtMostAThousandCharactersAsUsersCountThem)
{
    // The family takes 11 UTF-16 units, four pairs and three joiners, yet counts as one.
    EXPECT_EQ(graphemeCount(kFamily), 1);
    EXPECT_EQ(graphemeCount(QString()), 0);
    // The three characters kept are a, b and the whole family: 13 units, where a cut after three
    // units would leave half an emoji.
    EXPECT_EQ(leadingGraphemes(QStringLiteral("ab") + kFamily + QStringLiteral("cd"), 3),
              QStringLiteral("ab") + kFamily);

    auto shown = showReportSheet(window.get(), QStringLiteral("Report user"));
    ReportSheet* s = waitForSheet();
    ASSERT_TRUE(s);
    QPlainTextEdit* details = s->detailsField();
    EXPECT_EQ(s->counter()->text(), QStringLiteral("0/1000"));
    details->setFocus();
    typeText(details, kFamily);
    EXPECT_EQ(s->counter()->text(), QStringLiteral("1/1000")) << "one family emoji counts one";
    // 998 letters and the family count 999, so there is room for exactly one more character.
    details->setPlainText(QString(998, QLatin1Char('a')) + kFamily);
    QTextCursor end = details->textCursor();
    // setPlainText leaves the cursor at the start; it is moved so that typing goes on after the
    // emoji.
    end.movePosition(QTextCursor::End);
    details->setTextCursor(end);
    QTest::keyClicks(details, QStringLiteral("b"));
    EXPECT_EQ(s->counter()->text(), QStringLiteral("1000/1000"));
    const QString full = details->toPlainText();
    QTest::keyClicks(details, QStringLiteral("c"));
    // The text is compared as well as the counter, since a replaced character would leave the
    // count at 1000.
    EXPECT_EQ(details->toPlainText(), full) << "a 1001st character has no effect";
    EXPECT_EQ(s->counter()->text(), QStringLiteral("1000/1000"));
    // A paste that goes over is cut at a character boundary.
    details->setPlainText(QString());
    // 999 letters and two families count 1001. The first family is the thousandth character and
    // stays whole, and the second goes entirely.
    details->insertPlainText(QString(999, QLatin1Char('x')) + kFamily + kFamily);
    EXPECT_EQ(details->toPlainText(), QString(999, QLatin1Char('x')) + kFamily);
    EXPECT_EQ(s->counter()->text(), QStringLiteral("1000/1000"));
    s->closeButton()->click();
    // Closing by the button gives an empty optional, even with details in the field.
    EXPECT_FALSE(runTask(std::move(shown)).has_value());
}

TEST_F(ReportTest, BackClosesTheMenuBeforeTheSheetAndATapOutsideClosesIt)
{
    auto shown = showReportSheet(window.get(), QStringLiteral("Report user"));
    ReportSheet* s = waitForSheet();
    ASSERT_TRUE(s);
    QTest::mouseClick(s->reasonField(), Qt::LeftButton);
    ASSERT_TRUE(s->menuOpen());
    EXPECT_TRUE(s->reasonField()->isOpen());
    // The menu's parent is the layer that takes the keys and taps while the menu is open, so the
    // Escape below is sent to it and not to the sheet.
    QWidget* menuLayer = s->menu()->parentWidget();
    // Without an active window Qt reports no focus widget at all, so that case is accepted too.
    EXPECT_TRUE(menuLayer->hasFocus() || QApplication::focusWidget() == nullptr)
        << "the field gave up the keyboard focus";
    QTest::keyClick(menuLayer, Qt::Key_Escape);
    drainEvents();
    EXPECT_FALSE(s->menuOpen()) << "back closes the menu";
    ASSERT_TRUE(sheet()) << "and keeps the sheet";
    // The task would be finished if the Escape had also closed the sheet.
    EXPECT_FALSE(shown.isReady());

    // A tap outside the menu, even on the barrier, only closes the menu.
    QTest::mouseClick(s->reasonField(), Qt::LeftButton);
    ASSERT_TRUE(s->menuOpen());
    // The menu's layer covers the window, over the barrier and the sheet.
    QWidget* layer = s->menu()->parentWidget();
    EXPECT_EQ(layer->rect(), window->rect());
    // At 720 high the 372-high sheet starts at 348, so a tap at 40 lies over the barrier. Were the
    // layer not on top, the tap would reach the barrier itself.
    QTest::mouseClick(layer, Qt::LeftButton, Qt::NoModifier, QPoint(640, 40));
    drainEvents();
    EXPECT_FALSE(s->menuOpen());
    ASSERT_TRUE(sheet());

    // Back with the menu closed closes the sheet: nothing is answered.
    QTest::keyClick(s->detailsField(), Qt::Key_Escape);
    // The Escape goes to the details field, where the focus would be while typing, and still has
    // to close the sheet.
    EXPECT_FALSE(runTask(std::move(shown)).has_value());
}

TEST_F(ReportTest, TheMenuOpensUpwardsWhenTheSpaceAboveSuffices)
{
    struct Placement {
        const char* name;
        int fieldTop;
        int layerHeight;
        bool upwards;
        int maxHeight;
    };
    // A 52-high field; the menu asks for 276.
    const Placement table[] = {
        {"room above for the whole menu", 400, 720, true, 316}, {"more room above than below", 250, 400, true, 236},
        {"near the top of the layer", 60, 720, false, 316},     {"little room either way", 100, 260, false, 94},
        {"the same room above and below", 100, 252, true, 86},
    };
    for (const Placement& p : table) {
        SCOPED_TRACE(p.name);
        const ReportMenuPlacement placed = reportMenuPlacement(p.fieldTop, p.fieldTop + 52, p.layerHeight, 276);
        EXPECT_EQ(placed.upwards, p.upwards);
        EXPECT_EQ(placed.maxHeight, p.maxHeight);
        // The menu takes its 276 or the limit, whichever is less. Upwards the top depends on that
        // height: 400 - 6 - 276 = 118, and for the second row 250 - 6 - 236 = 8, the free edge.
        const int height = std::min(276, p.maxHeight);
        EXPECT_EQ(placed.top, p.upwards ? p.fieldTop - 6 - height : p.fieldTop + 52 + 6);
    }

    // The sheet itself: at the bottom of a tall window the field has room
    // above; in a short one (the sheet then reaches the top) it opens down.
    for (const int height : {720, 390}) {
        SCOPED_TRACE(height);
        window->resize(1280, height);
        drainEvents();
        auto shown = showReportSheet(window.get(), QStringLiteral("Report user"));
        ReportSheet* s = waitForSheet();
        ASSERT_TRUE(s);
        // Both windows give 372, as 712 and 382 are larger. That leaves 348 px above the sheet in
        // the tall window and 18 in the short one, which is why the menu turns round.
        EXPECT_EQ(s->height(), std::min(372, height - 8));
        EXPECT_EQ(s->window()->height(), height);
        QTest::mouseClick(s->reasonField(), Qt::LeftButton);
        ASSERT_TRUE(s->menuOpen());
        // The field and the menu have different parents, so both are mapped to the window before
        // their edges are compared.
        const QRect field(s->reasonField()->mapTo(window.get(), QPoint(0, 0)), s->reasonField()->size());
        const QRect menu(s->menu()->mapTo(window.get(), QPoint(0, 0)), s->menu()->size());
        if (height == 720) {
            // QRect::bottom() is the last row inside the rectangle, so one is added to get the
            // edge.
            EXPECT_EQ(menu.bottom() + 1, field.top() - 6) << "upwards, 6 px above the field";
        } else {
            EXPECT_EQ(menu.top(), field.bottom() + 1 + 6) << "downwards, 6 px below the field";
        }
        EXPECT_EQ(menu.width(), field.width());
        EXPECT_LE(menu.height(), 316);
        s->closeMenu();
        s->closeButton()->click();
        EXPECT_FALSE(runTask(std::move(shown)).has_value());
    }
}

TEST_F(ReportTest, AUserReportFromContactsToastsItsOutcome)
{
    // An empty refuse lets the reference server answer for itself. An empty description means that
    // the key must be missing from the body, as for details of spaces only, which trim to nothing.
    struct Case {
        const char* name;
        std::optional<int> refuse;
        QJsonObject refusal;
        QString details;
        QString toast;
        std::optional<QString> description;
    };
    const Case cases[] = {
        {"accepted, details trimmed",
         std::nullopt,
         {},
         QStringLiteral("  rude  "),
         QStringLiteral("Report submitted"),
         QStringLiteral("rude")},
        {"accepted, spaces only",
         std::nullopt,
         {},
         QStringLiteral("    "),
         QStringLiteral("Report submitted"),
         std::nullopt},
        {"refused with a message", 429, QJsonObject{{"message", "Slow down"}}, QString(), QStringLiteral("Slow down"),
         std::nullopt},
        {"refused without one", 422, QJsonObject{}, QString(),
         QStringLiteral("Something went wrong. Please try again."), std::nullopt},
    };
    UserSummary::Fields f;
    f.id = bobId;
    f.displayName = QStringLiteral("Bob");
    const UserSummary bob(f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toasts.shown.clear();
        // Reports from the rows before stay on the server, so each row counts from where it
        // starts.
        const int before = static_cast<int>(received("users").size());
        if (c.refuse)
            answer(QStringLiteral("POST"), kUserReports, *c.refuse, c.refusal);
        auto reporting = reportUserFromContacts(window.get(), bob, users);
        ReportSheet* s = waitForSheet();
        ASSERT_TRUE(s);
        EXPECT_EQ(s->findChild<QLabel*>(QStringLiteral("reportSheetTitle"))->text(), QStringLiteral("Report user"));
        submit(s, ReportReason::Harassment, c.details);
        runTask(std::move(reporting));
        // The whole list is compared, so a second toast would fail the row too.
        EXPECT_EQ(toasts.shown, QStringList{c.toast});
        const QJsonArray kept = received("users");
        if (c.refuse) {
            // A refused report must leave no record, and there is then no body to look at.
            EXPECT_EQ(kept.size(), before);
            continue;
        }
        ASSERT_EQ(kept.size(), before + 1);
        const QJsonObject body = kept.last().toObject();
        EXPECT_EQ(body.value(QStringLiteral("targetUserId")).toString(), bobId);
        EXPECT_EQ(body.value(QStringLiteral("reason")).toString(), QStringLiteral("HARASSMENT"));
        EXPECT_EQ(body.contains(QStringLiteral("description")), c.description.has_value());
        if (c.description) {
            EXPECT_EQ(body.value(QStringLiteral("description")).toString(), *c.description);
        }
    }

    // A closed sheet sends nothing and shows nothing.
    toasts.shown.clear();
    // Requests are counted here and not kept reports, so a post that the server turned down would
    // show as well.
    const int posts = static_cast<int>(requestsTo(kUserReports).size());
    auto closed = reportUserFromContacts(window.get(), bob, users);
    ReportSheet* s = waitForSheet();
    ASSERT_TRUE(s);
    s->closeButton()->click();
    runTask(std::move(closed));
    EXPECT_EQ(requestsTo(kUserReports).size(), posts);
    EXPECT_TRUE(toasts.shown.isEmpty());
}

TEST_F(ReportTest, TheMemberPageIsBusyFromTheSheetsAnswerUntilTheServers)
{
    // The rule only delays the answer; the server still handles the report, which is why one is
    // found among those received.
    admin.addRule(scope, QJsonObject{{QStringLiteral("method"), QStringLiteral("POST")},
                                     {QStringLiteral("path"), kUserReports},
                                     {QStringLiteral("delayMs"), 400}});
    // Records each call in order, so a missing, repeated or swapped signal shows in the list.
    QList<bool> busy;
    auto reporting = reportUserFromMemberPage(
        window.get(), bobId, [&busy](bool b) { busy.append(b); }, users);
    ReportSheet* s = waitForSheet();
    ASSERT_TRUE(s);
    EXPECT_TRUE(busy.isEmpty()) << "not busy while the sheet is open";
    submit(s, ReportReason::Impersonation, QStringLiteral("pretends to be me"));
    // Busy turned on within submit, while the delay still holds back the server's answer.
    EXPECT_EQ(busy, QList<bool>{true});
    EXPECT_FALSE(reporting.isReady());
    runTask(std::move(reporting));
    EXPECT_EQ(busy, (QList<bool>{true, false}));
    EXPECT_EQ(toasts.shown, QStringList{QStringLiteral("Report submitted")});
    ASSERT_EQ(received("users").size(), 1);
    EXPECT_EQ(received("users")[0][QStringLiteral("description")].toString(), QStringLiteral("pretends to be me"));

    // A refusal ends the busy span too.
    busy.clear();
    // The list of calls starts empty again, so the same true and false pair must come from this
    // report alone.
    answer(QStringLiteral("POST"), kUserReports, 404, QJsonObject{{"message", "No such user"}});
    auto refused = reportUserFromMemberPage(
        window.get(), bobId, [&busy](bool b) { busy.append(b); }, users);
    submit(waitForSheet(), ReportReason::Other, QString());
    runTask(std::move(refused));
    EXPECT_EQ(busy, (QList<bool>{true, false}));
    // The first report's toast is still in the list, so only the last entry is compared.
    EXPECT_EQ(toasts.shown.last(), QStringLiteral("No such user"));
}

TEST_F(ReportTest, AGroupReportIsNeverOfferedToTheOwnerAndRunsOneAtATime)
{
    // Alice owns the first group: no sheet, no request.
    const auto owned = detailOf(addGroup(aliceId));
    // Makes sure that the refusal below comes from the role and not from a group that failed to
    // load.
    ASSERT_EQ(owned->group().myRole(), GroupRole::Owner);
    // The task is finished on return, before any event has run, so the owner's case ends without
    // waiting for anything.
    auto nothing = reportGroupFromInfoPage(window.get(), owned);
    EXPECT_TRUE(nothing.isReady());
    drainEvents();
    EXPECT_FALSE(sheet());

    const QString groupId = addGroup(bobId);
    const auto detail = detailOf(groupId);
    ASSERT_EQ(detail->group().myRole(), GroupRole::Member);
    // The delay keeps the first report running while the second is tried.
    admin.addRule(scope, QJsonObject{{QStringLiteral("method"), QStringLiteral("POST")},
                                     {QStringLiteral("path"), kGroupReports},
                                     {QStringLiteral("delayMs"), 400}});
    auto first = reportGroupFromInfoPage(window.get(), detail);
    ReportSheet* s = waitForSheet();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->findChild<QLabel*>(QStringLiteral("reportSheetTitle"))->text(), QStringLiteral("Report group"));
    submit(s, ReportReason::Spam, QStringLiteral(" links everywhere "));
    EXPECT_TRUE(detail->reporting());
    // Both calls share one view model, whose reporting() is still true here, so the second ends at
    // once and opens no sheet.
    auto second = reportGroupFromInfoPage(window.get(), detail);
    EXPECT_TRUE(second.isReady()) << "a second report while one runs does nothing";
    drainEvents();
    EXPECT_FALSE(sheet());
    runTask(std::move(first));
    EXPECT_FALSE(detail->reporting());
    EXPECT_FALSE(detail->reportError().has_value());
    EXPECT_EQ(toasts.shown, QStringList{QStringLiteral("Report submitted")});
    const QJsonArray kept = received("groups");
    ASSERT_EQ(kept.size(), 1);
    // Comparing the whole object also rules out extra keys, and shows the details trimmed before
    // they were sent.
    EXPECT_EQ(kept[0].toObject(),
              (QJsonObject{{"conversationId", groupId}, {"reason", "SPAM"}, {"description", "links everywhere"}}));
}

TEST_F(ReportTest, ARefusedGroupReportToastsTheReportError)
{
    // The rows share this view model, so the second report starts with the first one's error still
    // in place.
    const auto detail = detailOf(addGroup(bobId));
    struct Case {
        const char* name;
        int status;
        QJsonObject body;
        QString toast;
    };
    const Case cases[] = {
        {"with a message", 409, QJsonObject{{"code", "REPORT_PENDING"}, {"message", "Reports are closed"}},
         QStringLiteral("Reports are closed")},
        {"without one", 422, QJsonObject{}, QStringLiteral("Couldn't submit the report. Please try again.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toasts.shown.clear();
        answer(QStringLiteral("POST"), kGroupReports, c.status, c.body);
        auto reporting = reportGroupFromInfoPage(window.get(), detail);
        submit(waitForSheet(), ReportReason::Other, QString());
        runTask(std::move(reporting));
        EXPECT_EQ(toasts.shown, QStringList{c.toast});
        ASSERT_TRUE(detail->reportError().has_value()) << "kept until the next report";
        // The status tells the two rows apart, so an error left over from the first would fail the
        // second.
        EXPECT_EQ(detail->reportError()->statusCode(), c.status);
        EXPECT_FALSE(detail->reporting());
    }
    // The next report starts with the error cleared.
    EXPECT_TRUE(runTask(detail->reportGroup(QString(), QStringLiteral("FRAUD"))));
    // This report went straight to the view model, without the sheet, and was accepted.
    EXPECT_FALSE(detail->reportError().has_value());
}

// Calls the repository and the API client directly, so the sheet's own limit and fixed reasons
// cannot stop a bad report before the server sees it.
TEST_F(ReportTest, TheServerChecksWhatAReportCarries)
{
    const QString groupId = addGroup(bobId);
    // Only Bob is a member, so for Alice the group is a stranger's.
    const QString strangersGroup = world
                                       .addConversation(QJsonObject{{QStringLiteral("type"), QStringLiteral("GROUP")},
                                                                    {QStringLiteral("members"), QJsonArray{bobId}}})
                                       .id;
    // 1000 characters as users count them but 1010 UTF-16 units. The server has to accept it, and
    // one more "!" makes 1001 and is refused.
    const QString thousand = QString(999, QLatin1Char('z')) + kFamily;
    struct Case {
        const char* name;
        // A function and not a started task, so a request goes out only when its row is reached.
        std::function<QCoro::Task<void>()> send;
        std::optional<int> status;
    };
    const Case cases[] = {
        {"a thousand characters", [&] { return users->reportUser(thousand, QStringLiteral("OTHER"), bobId); },
         std::nullopt},
        {"a thousand and one",
         [&] { return users->reportUser(thousand + QStringLiteral("!"), QStringLiteral("OTHER"), bobId); }, 400},
        {"an unknown reason", [&] { return users->reportUser(QString(), QStringLiteral("RUDE"), bobId); }, 400},
        {"an unknown user",
         [&] { return users->reportUser(QString(), QStringLiteral("SPAM"), QStringLiteral("nobody")); }, 404},
        {"a group of mine", [&] { return alice->api->reportGroup(groupId, QString(), QStringLiteral("FRAUD")); },
         std::nullopt},
        {"a group I am not in",
         [&] { return alice->api->reportGroup(strangersGroup, QString(), QStringLiteral("FRAUD")); }, 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<int> status;
        // A refusal comes out of runTask as an exception. It is turned into an ApiError for its
        // status, and an error of another kind gives an empty optional and fails the assertion.
        try {
            runTask(c.send());
        } catch (...) {
            const std::optional<ApiError> error = toApiError(std::current_exception());
            ASSERT_TRUE(error.has_value());
            status = error->statusCode();
        }
        // An accepted report leaves status empty, so one comparison covers both outcomes.
        EXPECT_EQ(status, c.status);
    }
}

TEST_F(ReportTest, RendersOfTheSheetWithItsMenuOpen)
{
    struct Look {
        const char* language;
        Brightness brightness;
        const char* name;
    };
    const Look looks[] = {{"en", Brightness::Light, "en_light"},
                          {"zh", Brightness::Light, "zh_light"},
                          {"en", Brightness::Dark, "en_dark"},
                          {"zh", Brightness::Dark, "zh_dark"}};
    for (const Look& look : looks) {
        // Language and theme are set and drained before the sheet opens, so its texts and colours
        // are right from the start. Four looks give eight images, one without and one with the
        // menu for each.
        useLanguage(look.language);
        applyAppTheme(look.brightness);
        drainEvents();
        auto shown = showReportSheet(window.get(), appTextsOf(window.get()).pick("举报用户", "Report user"));
        ReportSheet* s = waitForSheet();
        ASSERT_TRUE(s);
        s->selectReason(ReportReason::Harassment);
        typeText(s->detailsField(), appTextsOf(s).pick("总是发骚扰信息", "Keeps sending abusive messages"));
        const QImage closed = window->grab().toImage();
        EXPECT_TRUE(closed.save(
            QDir(screenshotFolder()).filePath(QStringLiteral("report_sheet_%1.png").arg(QLatin1String(look.name)))));
        QTest::mouseClick(s->reasonField(), Qt::LeftButton);
        drainEvents();
        const QImage open = window->grab().toImage();
        // The grabbed image is measured in device pixels, so this also expects a scale of 1.
        EXPECT_EQ(open.size(), QSize(1280, 720));
        EXPECT_TRUE(open.save(QDir(screenshotFolder())
                                  .filePath(QStringLiteral("report_sheet_menu_%1.png").arg(QLatin1String(look.name)))));
        s->closeMenu();
        s->closeButton()->click();
        EXPECT_FALSE(runTask(std::move(shown)).has_value());
        drainEvents();
    }
}

}  // namespace
}  // namespace quillo::testing
