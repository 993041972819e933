// The password change and the account deletion pages in the running app
// against the reference server, with a second session of the same user:
// the shared visibility of the three fields, the button by the rule, a
// change that signs out and ends the other session, the failures and the
// server's answer without a body, a page closed before the answer; the
// deletion's form rule, its dialog, the 400 and 429 texts, a time-out, a
// success after which the account no longer signs in, and a deletion
// answered after its page closed. Renders under test-screenshots/account_security.
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/screens/auth/auth_page_scaffold.h"
#include "lib/screens/auth/auth_primary_button.h"
#include "lib/screens/auth/auth_text_field.h"
#include "lib/settings/profile_view_model.h"
#include "lib/settings/views/change_password_page.h"
#include "lib/settings/views/delete_account_page.h"
#include "lib/settings/views/edit_profile_page.h"
#include "tests/settings/account_security_fixture.h"

#include <QAccessible>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>

namespace quillo {
namespace {

using testing::drainEvents;
using testing::runTask;
using testing::waitUntil;

// Shared by the stubbed answer, the delay rule and the request log lookup, so all three follow the
// same endpoint.
const QString kPasswordPath = QStringLiteral("/api/me/password");

// Each test signs the app in first, then opens its page through the Account page, which stays
// beneath it on the router. A test that goes on to shootEach() therefore takes both pages off
// before the renders push their own.
class AccountSecurityPagesTest : public testing::AccountSecurityTest {
protected:
    AccountSecurityPagesTest() : AccountSecurityTest(QStringLiteral("account_security")) {}

    // The Account page, then the password page over it from its row.
    ChangePasswordPage* openPasswordPage()
    {
        // Kept in the member because tests compare the router's top page and the view model with
        // it. The wait matters: the row is clicked only once the Account page reports its profile
        // loaded.
        account_ = push(new EditProfilePage());
        if (!waitUntil([&] { return account_->loaded(); }, std::chrono::seconds(10)))
            return nullptr;
        QTest::mouseClick(account_->securityRow(EditProfilePage::SecurityRow::ChangePassword), Qt::LeftButton);
        drainEvents();
        // Null when the click did not bring a ChangePasswordPage to the top, as it is after a load
        // that timed out, so callers assert the pointer before they use it.
        return qobject_cast<ChangePasswordPage*>(root->router()->topPage());
    }
    DeleteAccountPage* openDeletionPage()
    {
        account_ = push(new EditProfilePage());
        if (!waitUntil([&] { return account_->loaded(); }, std::chrono::seconds(10)))
            return nullptr;
        QTest::mouseClick(account_->securityRow(EditProfilePage::SecurityRow::DeleteAccount), Qt::LeftButton);
        drainEvents();
        return qobject_cast<DeleteAccountPage*>(root->router()->topPage());
    }
    // Replaces what the field holds: insert() deletes the selection first, so an empty text clears
    // the field. Table rows rely on this to start without the previous row's content.
    static void type(AuthTextField* field, const QString& text)
    {
        field->lineEdit()->selectAll();
        field->lineEdit()->insert(text);
        drainEvents();
    }
    static void fill(ChangePasswordPage* page, const QString& current, const QString& next, const QString& again)
    {
        type(page->currentField(), current);
        type(page->newPasswordField(), next);
        type(page->confirmationField(), again);
    }
    // Waits for the request to end, whatever its outcome: a refused change returns true as well.
    // Call it after the click that starts the saving, since an idle view model passes at once.
    bool saved(ChangePasswordPage* page)
    {
        return waitUntil([&] { return !page->viewModel()->saving(); }, std::chrono::seconds(10));
    }
    // True as soon as no deletion is running, also after a refusal or before one has started, so
    // it belongs after the dialog's answer. Success or failure has to be read from the toast or
    // the route.
    bool finished(DeleteAccountPage* page)
    {
        return waitUntil([&] { return !page->deleting(); }, std::chrono::seconds(10));
    }
    // The status of a sign-in with the account's phone number and password.
    int signInStatus(const QString& withPassword)
    {
        // Sent with an empty token, so no Authorization header goes along. The country has to
        // match the one SetUp() created the account with. The result is 0 when no HTTP status came
        // back.
        return statusWithToken("POST", QStringLiteral("/api/auth/login"), QString(),
                               QJsonObject{{"country", "CN"}, {"phoneNumber", phone}, {"password", withPassword}});
    }
    // Can be called again on the same page: the text is replaced, and the box is clicked only
    // while unticked, because a second click would clear it.
    void readyToDelete(DeleteAccountPage* page, const QString& text)
    {
        type(page->passwordField(), text);
        if (!page->acknowledgement()->isChecked())
            QTest::mouseClick(page->acknowledgement(), Qt::LeftButton);
        drainEvents();
    }

    // Null until one of the two openers runs. The test that pops this page must not use the
    // pointer afterwards.
    EditProfilePage* account_ = nullptr;
};

TEST_F(AccountSecurityPagesTest, OneEyeShowsAllThreeFieldsAndTheButtonFollowsTheRule)
{
    signInApp();
    ChangePasswordPage* page = openPasswordPage();
    ASSERT_TRUE(page) << "the row pushes the page itself";
    const QList<PasswordField*> fields{page->currentField(), page->newPasswordField(), page->confirmationField()};
    for (PasswordField* field : fields)
        EXPECT_TRUE(field->isObscured());
    // Each field's own eye is clicked once and must flip the one state of the page. Three clicks
    // from hidden give shown, hidden, shown, so the fields are readable in the rows and the render
    // below.
    for (PasswordField* field : fields) {
        const bool before = page->obscured();
        QTest::mouseClick(field->eyeButton(), Qt::LeftButton);
        drainEvents();
        EXPECT_NE(page->obscured(), before);
        for (PasswordField* each : fields)
            EXPECT_EQ(each->isObscured(), page->obscured()) << "they show or hide together";
    }
    EXPECT_EQ(page->titleBlock()->title()->text(), QStringLiteral("Set a new password"));
    EXPECT_EQ(page->ruleLabel()->text(), QStringLiteral("At least 8 characters, with letters and numbers"));
    EXPECT_EQ(page->currentField()->lineEdit()->placeholderText(), QStringLiteral("Current password"));
    EXPECT_EQ(page->confirmationField()->lineEdit()->placeholderText(), QStringLiteral("Re-enter new password"));

    struct Case {
        const char* name;
        QString current;
        QString next;
        QString again;
        bool enabled;
    };
    // "abcdefg1" has exactly 8 characters with letters and a digit, the shortest that passes;
    // "abcdef1" has 7. The confirmation is compared with its blanks. The current password only has
    // to be present: "old" breaks the rule for new ones and still enables the button.
    const Case cases[] = {
        {"empty", "", "", "", false},
        {"the rule met", "old", "abcdefg1", "abcdefg1", true},
        {"7 characters", "old", "abcdef1", "abcdef1", false},
        {"a confirmation with a trailing blank", "old", "abcdefg1", "abcdefg1 ", false},
        {"no current password", "", "abcdefg1", "abcdefg1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All three fields are rewritten for each row, so a row depends on nothing typed before
        // it. The last row stays in place for the render: no current password, button disabled.
        fill(page, c.current, c.next, c.again);
        EXPECT_EQ(page->submitButton()->isEnabled(), c.enabled);
    }
    save(QStringLiteral("password_filled_en"));

    // Closing the page leaves the Account page's view model usable.
    const std::shared_ptr<ProfileViewModel> model = page->viewModel();
    // Both pages work on one view model. The local shared pointer keeps the object alive after the
    // page has closed, so isDisposed() can still be asked.
    EXPECT_EQ(model, account_->viewModel());
    QTest::mouseClick(static_cast<AuthPageScaffold*>(page->scaffold())->backButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return root->router()->topPage() == account_; }));
    drainEvents();
    EXPECT_FALSE(model->isDisposed());
    int changes = 0;
    // The Account page is the context object, so the connection ends with that page, while the
    // counter is a local captured by reference.
    QObject::connect(model.get(), &ViewModelBase::changed, account_, [&changes] { ++changes; });
    // A reload must still announce itself and leave a profile behind. At least one notice is asked
    // for, not an exact number, so load() may notify more than once.
    runTask(model->load());
    EXPECT_GT(changes, 0);
    EXPECT_TRUE(model->profile());
    // The back button has already closed the password page, so one pop removes the Account page.
    // The renders then use pages made without a view model, with empty fields.
    popTop();
    shootEach(QStringLiteral("password"), [this] { return new ChangePasswordPage(nullptr); });
}

TEST_F(AccountSecurityPagesTest, AChangeToastsSignsOutAndEndsTheOtherSessionWithItsBlanksSent)
{
    // Created before the change, so that it is an existing session the change has to end.
    const QJsonObject other = addOtherDevice();
    signInApp();
    ChangePasswordPage* page = openPasswordPage();
    ASSERT_TRUE(page);
    // 12 characters with letters and digits, the last one a blank. If any step trimmed it, the
    // logged body or the final sign-in would no longer match.
    const QString next = QStringLiteral("new pass 42 ");
    fill(page, password, next, next);
    ASSERT_TRUE(page->submitButton()->isEnabled());
    QTest::mouseClick(page->submitButton(), Qt::LeftButton);
    // The toast is looked for first, because signedOut() moves the app's clock on by 250 ms at
    // each poll.
    EXPECT_TRUE(toastShows(QStringLiteral("Password changed successfully")));
    EXPECT_TRUE(signedOut());
    const QJsonArray logged = admin.requestsTo(scope, kPasswordPath);
    ASSERT_EQ(logged.size(), 1);
    // The whole body is compared, so an extra key fails just as a trimmed password does.
    EXPECT_EQ(logged[0].toObject().value("body").toObject(),
              (QJsonObject{{"currentPassword", password}, {"newPassword", next}}));
    EXPECT_TRUE(refused(other));
    EXPECT_EQ(signInStatus(next), 200) << "the new password, blanks included, signs in";
}

TEST_F(AccountSecurityPagesTest, FailuresToastTheServersTextOrTheFallbackAndStay)
{
    signInApp();
    ChangePasswordPage* page = openPasswordPage();
    ASSERT_TRUE(page);
    const QString fallback = QStringLiteral("Couldn't update password. Check your current password and try again.");
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString current;
        QString toast;
    };
    // The rows share one page and one account, and their order counts. The last one really changes
    // the password to "abcdefg1", so a row added after it could no longer use `password` as the
    // correct current one.
    const Case cases[] = {
        {"a wrong current password", [] {}, QStringLiteral("wrong one"),
         QStringLiteral("Current password is incorrect")},
        {"no message, no known code",
         [this] {
             // The answer carries a code but no message, which leaves the page nothing of the
             // server's to show except its fallback.
             admin.respond(scope, QStringLiteral("PUT"), kPasswordPath, 400, QJsonObject{{"code", "ODD_THING"}});
         },
         password, fallback},
        // The server made the change, but an answer without a body is no record of it.
        {"the server's answer without a body",
         [this] {
             securityMode(QJsonObject{{"passwordWithoutBody", true}});
         },
         password, fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        fill(page, c.current, QStringLiteral("abcdefg1"), QStringLiteral("abcdefg1"));
        QTest::mouseClick(page->submitButton(), Qt::LeftButton);
        EXPECT_TRUE(saved(page));
        EXPECT_TRUE(toastShows(c.toast));
        // The key is the same for all three rows although the toasts differ: it marks that the
        // change failed, not which text was shown.
        EXPECT_EQ(page->viewModel()->errorKey(), QStringLiteral("passwordChangeError"));
        EXPECT_EQ(root->router()->topPage(), page) << "no sign-out";
        EXPECT_EQ(page->currentField()->text(), c.current) << "the fields keep their content";
        EXPECT_TRUE(page->submitButton()->isEnabled());
        // Holds for the last row too: the server has changed the password there, yet the app's own
        // access token is still accepted.
        EXPECT_TRUE(works(appSession));
    }
}

TEST_F(AccountSecurityPagesTest, APasswordPageClosedBeforeTheAnswerStillSignsOutWithoutItsToast)
{
    signInApp();
    ChangePasswordPage* page = openPasswordPage();
    ASSERT_TRUE(page);
    fill(page, password, QStringLiteral("abcdefg1"), QStringLiteral("abcdefg1"));
    // The server takes its time, then makes the change.
    admin.addRule(scope, QJsonObject{{"method", "PUT"}, {"path", kPasswordPath}, {"delayMs", 600}});
    QTest::mouseClick(page->submitButton(), Qt::LeftButton);
    // Proves that the request is under way before the page goes. Without this the pop could come
    // first and the test would show nothing about a late answer.
    ASSERT_TRUE(page->viewModel()->saving());
    // The page may be destroyed from here on, so the remaining checks read only the router, the
    // toast and the server.
    root->router()->pop(QVariant());
    EXPECT_TRUE(signedOut());
    // Only the success text is ruled out; another toast would not fail this check.
    EXPECT_NE(toastText(), QStringLiteral("Password changed successfully"));
    // Shows that the change took effect on the server, so the sign-out followed a real success.
    EXPECT_EQ(signInStatus(QStringLiteral("abcdefg1")), 200);
}

TEST_F(AccountSecurityPagesTest, TheDeletionButtonNeedsAPasswordAndTheAcknowledgement)
{
    signInApp();
    DeleteAccountPage* page = openDeletionPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->frame()->title(), QStringLiteral("Delete account"));
    ASSERT_EQ(page->noticeItems().size(), 4);
    EXPECT_EQ(page->noticeItems()[0]->label()->text(),
              QStringLiteral("Once deleted, your account cannot be restored."));
    EXPECT_EQ(page->deleteButton()->height(), DeleteAccountPage::kButtonHeight);
    EXPECT_EQ(page->acknowledgement()->boxRect().size(), QSize(22, 22));

    // Reads the effect afresh at each call. The cast is unchecked and relies on the button
    // carrying an opacity effect.
    auto opacity = [&] {
        return static_cast<QGraphicsOpacityEffect*>(page->deleteButton()->graphicsEffect())->opacity();
    };
    struct Case {
        const char* name;
        QString password;
        bool acknowledged;
        bool enabled;
    };
    // Any non-empty password counts, even a single blank, so nothing is trimmed. The box has to
    // change only once, before the third row, and the last row leaves it ticked for the
    // accessibility checks below.
    const Case cases[] = {
        {"nothing", "", false, false},
        {"a password without the acknowledgement", "secret", false, false},
        {"the acknowledgement without a password", "", true, false},
        {"a password of one blank", " ", true, true},
        {"both", "secret", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        type(page->passwordField(), c.password);
        // The click toggles, so it is made only when the box differs from the row's state.
        if (page->acknowledgement()->isChecked() != c.acknowledged)
            QTest::mouseClick(page->acknowledgement(), Qt::LeftButton);
        drainEvents();
        EXPECT_EQ(page->deleteButton()->isEnabled(), c.enabled);
        EXPECT_DOUBLE_EQ(opacity(), c.enabled ? 1.0 : 0.4);
    }

    // The box is a check box to assistive technology, named by its text.
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(page->acknowledgement());
    // Qt owns the interface, so the test does not delete it. It is null when the widget offers
    // none, hence the assertion before the reads.
    ASSERT_TRUE(box);
    EXPECT_EQ(box->role(), QAccessible::CheckBox);
    EXPECT_TRUE(box->state().checked);
    EXPECT_EQ(box->text(QAccessible::Name), QStringLiteral("I have read and understood the information above"));
    // A click on the text flips it too.
    QTest::mouseClick(page->acknowledgement(), Qt::LeftButton, {}, QPoint(page->acknowledgement()->width() - 20, 10));
    EXPECT_FALSE(page->acknowledgement()->isChecked());
    // The interface fetched before the click reports the new state, so it reads the widget live
    // and holds no copy.
    EXPECT_FALSE(box->state().checked);

    // The tip names what a click will do, not the present state, so it changes together with the
    // field.
    EXPECT_EQ(page->visibilityButton()->toolTip(), QStringLiteral("Show password"));
    QTest::mouseClick(page->visibilityButton(), Qt::LeftButton);
    EXPECT_FALSE(page->passwordField()->isObscured());
    EXPECT_EQ(page->visibilityButton()->toolTip(), QStringLiteral("Hide password"));
    // Two pops: the deletion page, then the Account page it was opened from.
    popTop();
    popTop();
    shootEach(QStringLiteral("deletion"), [] { return new DeleteAccountPage(); });
}

TEST_F(AccountSecurityPagesTest, CancellingTheDeletionDialogSendsNothing)
{
    signInApp();
    DeleteAccountPage* page = openDeletionPage();
    ASSERT_TRUE(page);
    readyToDelete(page, password);
    QTest::mouseClick(page->deleteButton(), Qt::LeftButton);
    // The label is dereferenced next, so its absence has to stop the test here.
    ASSERT_TRUE(waitUntil([&] { return dialogLabel("dialogMessage") != nullptr; }));
    EXPECT_EQ(dialogLabel("dialogMessage")->text(),
              QStringLiteral("Your account and data will be deleted and cannot be recovered."));
    save(QStringLiteral("deletion_dialog_en"));
    EXPECT_EQ(answerDialog(false), QStringLiteral("Confirm account deletion?"));
    EXPECT_FALSE(page->deleting());
    // Counted by method because the same path also serves GET, which works() sends right after
    // this.
    EXPECT_EQ(requestsTo(QStringLiteral("DELETE"), QStringLiteral("/api/me")), 0);
    EXPECT_TRUE(works(appSession));
}

TEST_F(AccountSecurityPagesTest, RefusedDeletionsShowTheirOwnTextsOverTheServersAndKeepThePassword)
{
    signInApp();
    DeleteAccountPage* page = openDeletionPage();
    ASSERT_TRUE(page);
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString toast;
    };
    // Both rows send the same wrong password from the same page. The second follows the first
    // row's refused attempt with the limit set to 1, and its request is the one expected to end in
    // 429.
    const Case cases[] = {
        // The server says "Password is incorrect"; the page's own text wins.
        {"400", [] {}, QStringLiteral("Incorrect password. Please try again.")},
        {"429 once throttled",
         [this] {
             securityMode(QJsonObject{{"deletionAttempts", 1}});
         },
         QStringLiteral("Too many attempts. Please try again later.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        readyToDelete(page, QStringLiteral("wrong password"));
        QTest::mouseClick(page->deleteButton(), Qt::LeftButton);
        answerDialog(true);
        // Ends on a refusal as well; the toast tells which refusal it was.
        EXPECT_TRUE(finished(page));
        EXPECT_TRUE(toastShows(c.toast));
        EXPECT_EQ(page->passwordField()->text(), QStringLiteral("wrong password"));
        EXPECT_EQ(root->router()->topPage(), page);
    }
    // Only the last entry is read, since the path's log may hold other requests. Nothing after the
    // second deletion in this test asks for that path.
    const QJsonArray logged = admin.requestsTo(scope, QStringLiteral("/api/me"));
    ASSERT_FALSE(logged.isEmpty());
    EXPECT_EQ(logged.last().toObject().value("status").toInt(), 429);
    EXPECT_EQ(logged.last().toObject().value("body").toObject(), (QJsonObject{{"password", "wrong password"}}));
    // Called directly with an exception that carries no HTTP status, which leads to the general
    // failure text, here in Chinese because of the second argument.
    EXPECT_EQ(DeleteAccountPage::failureText(std::make_exception_ptr(std::runtime_error("no transport")), true),
              QStringLiteral("注销账号失败，请稍后重试。"));
}

TEST_F(AccountSecurityPagesTest, ATimedOutDeletionShowsTheTransportsTextOrTheFallback)
{
    signInApp();
    DeleteAccountPage* page = openDeletionPage();
    ASSERT_TRUE(page);
    // Set on the app's registered client after the pages have loaded, so only what follows runs
    // under the 300 ms limit. statusWithToken() makes a client of its own and is not affected.
    ServiceLocator::instance().get<HttpClient>()->setTimeouts(std::chrono::seconds(5), std::chrono::seconds(5),
                                                              std::chrono::milliseconds(300));
    // The answer would come after 2000 ms, well past the 300 ms limit, and would be a 204. A
    // failure shown by the page therefore comes from the time-out and not from the server's reply.
    admin.addRule(scope, QJsonObject{{"method", "DELETE"},
                                     {"path", "/api/me"},
                                     {"delayMs", 2000},
                                     {"respond", QJsonObject{{"status", 204}}}});
    readyToDelete(page, password);
    QTest::mouseClick(page->deleteButton(), Qt::LeftButton);
    answerDialog(true);
    // This and the spinner check have to run within the 300 ms before the time-out ends the
    // deletion.
    EXPECT_TRUE(page->deleting());
    EXPECT_TRUE(page->spinner()->isVisible());
    EXPECT_TRUE(finished(page));
    // Any text will do, since it may be the transport's or the fallback; the check below only
    // rules out the one that blames the password.
    ASSERT_TRUE(waitUntil([&] { return !toastText().isEmpty(); }));
    const QString shown = toastText();
    EXPECT_NE(shown, QStringLiteral("Incorrect password. Please try again."));
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_EQ(root->router()->topPage(), page) << "no sign-out";
    EXPECT_TRUE(page->deleteButton()->isEnabled());
}

TEST_F(AccountSecurityPagesTest, ADeletionSignsOutAndTheAccountNoLongerSignsIn)
{
    const QJsonObject other = addOtherDevice();
    signInApp();
    DeleteAccountPage* page = openDeletionPage();
    ASSERT_TRUE(page);
    // Switched after the page was made: the dialog's title and the request's lang header must
    // follow the language in force when they are produced.
    useLanguage("zh");
    readyToDelete(page, password);
    QTest::mouseClick(page->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(answerDialog(true), QStringLiteral("确认注销账号？"));
    EXPECT_TRUE(signedOut());
    // Read before refused() is called, because that sends its own GET to the same path and the
    // last entry might no longer be the deletion.
    const QJsonObject request = admin.requestsTo(scope, QStringLiteral("/api/me")).last().toObject();
    EXPECT_EQ(request.value("method").toString(), QStringLiteral("DELETE"));
    EXPECT_EQ(request.value("headers").toObject().value("lang").toString(), QStringLiteral("zh-CN"));
    // The password is the correct one, so the 401 comes from the account being gone.
    EXPECT_EQ(signInStatus(password), 401);
    EXPECT_TRUE(refused(other));
    EXPECT_TRUE(refused(appSession));
    // The other tests compare English texts. Only non-fatal checks stand between the switch and
    // this line, so a failed one still reaches it.
    useLanguage("en");
}

TEST_F(AccountSecurityPagesTest, ADeletionAnsweredAfterItsPageClosedStillSignsOutWithoutAToast)
{
    signInApp();
    DeleteAccountPage* page = openDeletionPage();
    ASSERT_TRUE(page);
    readyToDelete(page, password);
    // The server takes its time, then deletes the account.
    admin.addRule(scope, QJsonObject{{"method", "DELETE"}, {"path", "/api/me"}, {"delayMs", 600}});
    QTest::mouseClick(page->deleteButton(), Qt::LeftButton);
    answerDialog(true);
    // The deletion has to be running before the page is popped, or the late answer would not be
    // tested.
    ASSERT_TRUE(page->deleting());
    root->router()->pop(QVariant());
    EXPECT_TRUE(signedOut());
    // Stricter than the password page's counterpart: no toast at all may be showing.
    EXPECT_EQ(toastText(), QString());
    EXPECT_EQ(signInStatus(password), 401);
}

}  // namespace
}  // namespace quillo
