// The "Account" page in the running app against the reference server (its
// profile routes, tests/server/routes/profile.js): the read-only rows and the
// editing card, the username check on the manual clock (its pause, its
// spacing across pages, the dropped late answer, the failed check), the
// bodies a save sends, the save failures, the sheets, the discard dialog and
// a profile published by another screen. Renders at 1280 x 720 in both
// languages and themes are kept under test-screenshots/edit_profile.
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/base/detached_task.h"
#include "lib/session/tenant_endpoint_store.h"
#include "lib/settings/profile_view_model.h"
#include "lib/settings/views/counter_text_field.h"
#include "lib/settings/views/edit_profile_page.h"
#include "lib/settings/views/profile_tab.h"
#include "lib/settings/views/settings_home_section.h"
#include "tests/screens/running_app_fixture.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace quillo {
namespace {

using namespace std::chrono_literals;
using testing::drainEvents;
using testing::runTask;
using testing::settled;
using testing::waitUntil;
using Row = EditProfilePage::Row;

// logged() compares these paths for equality; the log keeps a request's query in a field of its
// own, so the path carries none.
const QString kCheckPath = QStringLiteral("/api/me/nickname-available");
const QString kSavePath = QStringLiteral("/api/me/profile");

// A test usually seeds the server's profile, signs in, opens a page and drives it with real key
// and mouse events. Time for the username check moves when a test advances the clock, while
// network answers are waited for. What the page sent is read from the server's log, not from the
// page.
class EditProfilePageTest : public testing::RunningAppTest {
protected:
    EditProfilePageTest() : RunningAppTest(QStringLiteral("edit_profile")) {}

    void SetUp() override
    {
        RunningAppTest::SetUp();
        // The start time of the last check is shared by all pages through a static. Left from
        // another test, it would delay the first check here by the rest of the spacing.
        EditProfilePage::forgetLastNicknameCheck();
        // Calendar days come from the clock's wall time: 1 January 2027.
        clock->setWallNow(std::chrono::milliseconds(QDateTime(QDate(2027, 1, 1), QTime(9, 0)).toMSecsSinceEpoch()));
        wireToServer();
        // The account exists before any test body runs because seedProfile() needs its user id,
        // even before the app has signed in.
        account = admin.createSession();
        userId = account.value("user").toObject().value("id").toString();
    }
    void TearDown() override
    {
        admin.call("POST", QStringLiteral("/__admin/me/profile-clear"), QJsonObject{{"scope", scope}});
        RunningAppTest::TearDown();
        // Forgotten once more after the base has torn down, so that no start time from this test
        // reaches whatever runs next in the process.
        EditProfilePage::forgetLastNicknameCheck();
    }

    // Addressed by user id and not by scope, so it works before the app has signed in.
    void seedProfile(const QJsonObject& fields)
    {
        admin.call("POST", QStringLiteral("/__admin/me/profile-seed"),
                   QJsonObject{{"userId", userId}, {"fields", fields}});
    }
    // Taken by value because the scope is added to it, which spares the callers from repeating it.
    void profileMode(QJsonObject body)
    {
        body.insert(QStringLiteral("scope"), scope);
        admin.call("POST", QStringLiteral("/__admin/me/profile-mode"), body);
    }
    QJsonObject profileLog()
    {
        return admin.call("GET", QStringLiteral("/__admin/me/profile-log?scope=") + scope).toObject();
    }
    // Keeps the order of the server's log, so index 0 is the first request to the path and last()
    // the latest.
    QJsonArray logged(const QString& path)
    {
        QJsonArray matching;
        for (const QJsonValue& entry : profileLog().value("requests").toArray()) {
            if (entry.toObject().value("path").toString() == path)
                matching.append(entry);
        }
        return matching;
    }
    // Counts requests that reached the server, so a held or refused check counts as well as an
    // answered one.
    int checks() { return static_cast<int>(logged(kCheckPath).size()); }
    QJsonObject lastSaveBody()
    {
        const QJsonArray saves = logged(kSavePath);
        // Without any save this gives an empty object, so a test that expects a body fails on the
        // comparison instead of reading from an empty array.
        return saves.isEmpty() ? QJsonObject() : saves.last().toObject().value("body").toObject();
    }

    void signInToChats()
    {
        // The organization and the session are stored before the root is shown, so the app starts
        // signed in and goes to the chats without a login form.
        runTask(ServiceLocator::instance().get<TenantEndpointStore>()->saveOrganization(admin.urlText(),
                                                                                        QStringLiteral("acme")));
        store(session_key::kAccessToken, account.value("accessToken").toString());
        store(session_key::kRefreshToken, account.value("refreshToken").toString());
        store(session_key::kDeviceId, account.value("deviceId").toString());
        store(session_key::kUserId, userId);
        showRoot();
        ASSERT_TRUE(waitUntil([&] { return root->router()->currentLocation() == QStringLiteral("/chats"); },
                              std::chrono::seconds(15)));
        // The chats route can be current while the app's first requests are still running. They
        // have to end here, or a hold or failure set up by a test could catch one of them.
        ASSERT_TRUE(settled());
    }

    // A new page pushed on the router, its own load finished.
    EditProfilePage* openPage()
    {
        auto* page = new EditProfilePage();
        auto pushed = root->router()->pushPage(page);
        (void)pushed;
        // The load is a real request, so it is waited for and not driven by the manual clock. A
        // null return means it never ended, and callers assert on that.
        if (!waitUntil([&] { return page->loaded(); }, std::chrono::seconds(10)))
            return nullptr;
        drainEvents();
        return page;
    }
    EditProfilePage* openEditing()
    {
        EditProfilePage* page = openPage();
        if (!page)
            return nullptr;
        QTest::mouseClick(page->editButton(), Qt::LeftButton);
        drainEvents();
        // A click that did not start editing gives null here, so the tests stop before typing into
        // fields that are not shown.
        return page->editing() ? page : nullptr;
    }

    // The user replacing the field's text, key by key.
    static void typeInto(CounterTextField* field, const QString& text)
    {
        // The editor is a line edit for some fields and a plain text edit for others; the second
        // cast relies on there being no third kind.
        QWidget* editor = field->editor();
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->selectAll();
        else
            qobject_cast<QPlainTextEdit*>(editor)->selectAll();
        // The explicit Backspace matters for an empty text: appendTo() then types nothing, and the
        // selected old text would otherwise stay.
        QTest::keyClick(editor, Qt::Key_Backspace);
        appendTo(field, text);
    }
    static void appendTo(CounterTextField* field, const QString& text)
    {
        // The test library types Latin-1 keys only; other text arrives as the
        // input method would commit it.
        bool latin = true;
        // One character outside ASCII sends the whole text the other way, so the pieces cannot
        // arrive out of order. An empty text counts as Latin and types nothing.
        for (const QChar c : text)
            latin = latin && c.unicode() < 0x80;
        if (latin) {
            QTest::keyClicks(field->editor(), text);
        } else if (auto* line = qobject_cast<QLineEdit*>(field->editor())) {
            line->insert(text);
        } else {
            qobject_cast<QPlainTextEdit*>(field->editor())->insertPlainText(text);
        }
        drainEvents();
    }
    // Waits until the page's check has come back.
    bool checked(EditProfilePage* page)
    {
        // True at once when no check is running, so the tests first wait for checks() to rise and
        // then call this for the answer.
        return waitUntil([&] { return !page->checkingUsername(); }, std::chrono::seconds(10));
    }
    bool saved(EditProfilePage* page)
    {
        return waitUntil([&] { return !page->viewModel()->saving(); }, std::chrono::seconds(10));
    }
    // The first drain lets the click take effect, and the second lets the page show the result. If
    // the click starts no save, saved() is true at once and the helper simply returns.
    void clickSave(EditProfilePage* page)
    {
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        drainEvents();
        ASSERT_TRUE(saved(page));
        drainEvents();
    }
    QAbstractButton* visibleButton(const QString& name)
    {
        // The window may hold several widgets with one object name, such as those of a closed
        // sheet or a covered page; the visible one is wanted. Null means not shown yet, so callers
        // poll.
        for (auto* button : root->window()->findChildren<QAbstractButton*>(name)) {
            if (button->isVisible())
                return button;
        }
        return nullptr;
    }

    void shootAll(const QString& name)
    {
        // Writes four images, for example account_editing_en_light, _en_dark, _zh_light and
        // _zh_dark.
        for (const char* language : {"en", "zh"}) {
            for (const ThemeMode theme : {ThemeMode::Light, ThemeMode::Dark}) {
                useLanguage(language);
                themeModeNotifier().setValue(theme);
                drainEvents();
                save(name + u'_' + QString::fromLatin1(language) +
                     (theme == ThemeMode::Dark ? QStringLiteral("_dark") : QStringLiteral("_light")));
            }
        }
        // Back to English and Light, because the expectations after a shot compare English texts.
        useLanguage("en");
        themeModeNotifier().setValue(ThemeMode::Light);
        drainEvents();
    }

    QJsonObject account;
    QString userId;
};

TEST_F(EditProfilePageTest, TheAccountRowOpensThePageWithItsRowsAndSecurityEntries)
{
    // Spaces around the display name, a null bio and a birthday at midnight UTC each exercise a
    // rule of the rows: trimming, the placeholder and the day kept as it is.
    seedProfile(QJsonObject{{"displayName", "  Ada Lovelace "},
                            {"nickname", "ada_l"},
                            {"bio", QJsonValue::Null},
                            {"birthday", "1990-05-01T00:00:00.000Z"},
                            {"gender", "female"},
                            {"createdAt", "2024-08-12T10:00:00.000Z"}});
    signInToChats();
    root->router()->go(QStringLiteral("/profile"));
    drainEvents();
    ProfileTab* tab = nullptr;
    // Picks a visible tab, since the window may also hold a hidden one, and polls because the
    // route change may not have finished.
    ASSERT_TRUE(waitUntil([&] {
        for (auto* candidate : root->window()->findChildren<ProfileTab*>())
            if (candidate->isVisible())
                tab = candidate;
        return tab != nullptr;
    }));
    QTest::mouseClick(tab->settingsSection()->row(SettingsHomeSection::Entry::Account), Qt::LeftButton);
    drainEvents();
    auto* page = qobject_cast<EditProfilePage*>(root->router()->topPage());
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return page->loaded(); }, std::chrono::seconds(10)));
    drainEvents();
    EXPECT_EQ(page->rowValue(Row::DisplayName), QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(page->rowValue(Row::Username), QStringLiteral("@ada_l"));
    EXPECT_EQ(page->rowValue(Row::Bio), QStringLiteral("No bio yet"));
    EXPECT_TRUE(page->rowShowsPlaceholder(Row::Bio));
    // The expected text comes from the page's own formatter, so this checks the day and not the
    // format.
    EXPECT_EQ(page->rowValue(Row::Birthday), EditProfilePage::birthdayText(AppLocalizations::english(), {1990, 5, 1}));
    EXPECT_EQ(page->rowValue(Row::Gender), QStringLiteral("Female"));
    EXPECT_FALSE(page->rowShowsPlaceholder(Row::Gender));
    // The joining date is a moment and is shown in local time, so the expected day is converted
    // the same way and holds in any time zone.
    EXPECT_EQ(page->joinedLine()->text(),
              QStringLiteral("Joined ") +
                  QDateTime(QDate(2024, 8, 12), QTime(10, 0), Qt::UTC).toLocalTime().toString("yyyy/MM/dd"));
    EXPECT_TRUE(page->securitySection()->isVisible());
    EXPECT_FALSE(page->saveButton()->isVisible());
    EXPECT_TRUE(page->changePhotoButton()->isEnabled());
    shootAll(QStringLiteral("account_read_only"));

    // The security rows push their pages.
    struct SecurityCase {
        EditProfilePage::SecurityRow row;
        const char* pageName;
    };
    // Each security page is popped before the next row is clicked, and the wait makes sure this
    // page is back on top to receive that click.
    for (const SecurityCase& c : {SecurityCase{EditProfilePage::SecurityRow::ChangePassword, "changePasswordPage"},
                                  SecurityCase{EditProfilePage::SecurityRow::LoginDevices, "activeSessionsPage"},
                                  SecurityCase{EditProfilePage::SecurityRow::DeleteAccount, "deleteAccountPage"}}) {
        QTest::mouseClick(page->securityRow(c.row), Qt::LeftButton);
        drainEvents();
        ASSERT_TRUE(root->router()->topPage());
        EXPECT_EQ(root->router()->topPage()->objectName(), QString::fromLatin1(c.pageName));
        root->router()->pop();
        ASSERT_TRUE(waitUntil([&] { return root->router()->topPage() == page; }));
        drainEvents();
    }

    // Nothing changed: back closes at once.
    QTest::mouseClick(page->backButton(), Qt::LeftButton);
    drainEvents();
    // The page may be gone by now, so its pointer is compared and not followed.
    EXPECT_NE(qobject_cast<EditProfilePage*>(root->router()->topPage()), page);
    EXPECT_TRUE(tab->isVisible());
}

TEST_F(EditProfilePageTest, UntilItsLoadEndsTheRowsShowPlaceholdersAndEditDoesNothing)
{
    seedProfile(QJsonObject{{"displayName", "Held"}, {"nickname", "held_user"}});
    signInToChats();
    // Set after signing in, so that the one held request is the page's own load and not a read
    // made during sign-in.
    admin.call("POST", QStringLiteral("/__admin/me/mode"), QJsonObject{{"scope", scope}, {"hold", 1}});
    auto* page = new EditProfilePage();
    auto pushed = root->router()->pushPage(page);
    (void)pushed;
    // The hold must have caught the page's load before the other view model loads; otherwise that
    // second request could be the one held.
    ASSERT_TRUE(waitUntil([&] {
        return admin.call("GET", QStringLiteral("/__admin/me/held?scope=") + scope).toObject().value("held").toInt() ==
               1;
    }));
    // Another screen's profile arrives first: still placeholders, still no editing.
    const auto other = ServiceLocator::instance().get<ProfileViewModel>();
    runTask(other->load());  // not held: only one request was
    other->publishProfileUpdate();
    drainEvents();
    EXPECT_FALSE(page->loaded());
    // The published profile has the same user's name, yet the row must ignore it: until its own
    // load ends the page has no base to edit from.
    EXPECT_EQ(page->rowValue(Row::Username), QStringLiteral("Not set"));
    EXPECT_TRUE(page->rowShowsPlaceholder(Row::Username));
    QTest::mouseClick(page->editButton(), Qt::LeftButton);
    drainEvents();
    EXPECT_FALSE(page->editing());
    admin.call("POST", QStringLiteral("/__admin/me/release"), QJsonObject{{"scope", scope}});
    ASSERT_TRUE(waitUntil([&] { return page->loaded(); }, std::chrono::seconds(10)));
    EXPECT_EQ(page->rowValue(Row::Username), QStringLiteral("@held_user"));
    // A click on a row starts editing too, not just the edit button.
    QTest::mouseClick(page->row(Row::Bio), Qt::LeftButton);
    drainEvents();
    EXPECT_TRUE(page->editing());
    other->dispose();
}

TEST_F(EditProfilePageTest, TheCheckWaitsForAPauseAndIsSpacedAcrossPages)
{
    seedProfile(QJsonObject{{"nickname", "start_name"}});
    signInToChats();
    EditProfilePage* page = openEditing();
    ASSERT_TRUE(page);
    // Steady typing keeps postponing the check.
    typeInto(page->usernameField(), QStringLiteral("new"));
    // Each step of 800 ms is shorter than the 900 ms pause, so every key starts the wait afresh:
    // five keys take 4 s and no check is sent.
    for (const QString key : {"_", "n", "a", "m", "e"}) {
        clock->advance(800ms);
        appendTo(page->usernameField(), key);
    }
    EXPECT_EQ(checks(), 0);
    // 899 ms and then 1 ms pin the pause to exactly 900 ms after the last key.
    clock->advance(899ms);
    drainEvents();
    EXPECT_EQ(checks(), 0);
    clock->advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return checks() == 1; }));
    ASSERT_TRUE(checked(page));
    // Copied now because the second page's check overwrites the shared value.
    const std::chrono::microseconds firstStart = *EditProfilePage::lastNicknameCheckStart();
    EXPECT_EQ(logged(kCheckPath)[0].toObject().value("query").toObject().value("nickname").toString(),
              QStringLiteral("new_name"));
    EXPECT_EQ(page->usernameAvailable(), std::optional<bool>(true));
    EXPECT_EQ(page->usernameField()->messageText(), QStringLiteral("Username is available"));
    EXPECT_EQ(page->usernameField()->mark(), CounterTextField::Mark::Check);

    // Within 2.2 s of that start the next check waits for the rest of it (here
    // less than 900 ms), on a second page too.
    clock->advance(1500ms);
    auto* second = openEditing();
    ASSERT_TRUE(second);
    typeInto(second->usernameField(), QStringLiteral("other_name"));
    EXPECT_EQ(second->usernameField()->messageText(), QString());
    // The first check started 1500 ms ago on this clock, so 2200 - 1500 leaves 700 ms. It is
    // computed from the page's constant, so a changed spacing moves the expectation with it.
    const auto untilSpacing = std::chrono::duration_cast<std::chrono::milliseconds>(
        firstStart + EditProfilePage::kCheckSpacing - clock->now());
    ASSERT_GT(untilSpacing.count(), 0);
    // The remainder has to be shorter than the usual pause, or the test could not tell which of
    // the two waits decides. Here the check is due after 700 ms, not 900.
    ASSERT_LT(untilSpacing, EditProfilePage::kCheckDelay);
    clock->advance(untilSpacing - 1ms);
    drainEvents();
    EXPECT_EQ(checks(), 1);
    clock->advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return checks() == 2; }));
    ASSERT_TRUE(checked(second));
    // The new start lies exactly one spacing after the old one, which shows that the second page
    // used the start time recorded by the first.
    EXPECT_EQ(*EditProfilePage::lastNicknameCheckStart(), firstStart + EditProfilePage::kCheckSpacing);

    // Typing back the start name: no request, no availability text, saving on.
    typeInto(second->usernameField(), QStringLiteral("  Start_Name "));
    // 5 s is longer than both the pause and the spacing, so a check that was still planned would
    // have been sent by now.
    clock->advance(5s);
    drainEvents();
    EXPECT_EQ(checks(), 2);
    EXPECT_EQ(second->usernameField()->messageText(), QString());
    EXPECT_EQ(second->usernameField()->mark(), CounterTextField::Mark::None);
    EXPECT_TRUE(second->canSave());
    EXPECT_TRUE(second->saveButton()->isEnabled());
}

TEST_F(EditProfilePageTest, ATakenNameIsShownALateAnswerIsDroppedAndAFailedCheckBlocksNothing)
{
    // The name must belong to somebody else to count as taken. The scope in the id keeps this user
    // apart from those of other tests.
    admin.seedChat(
        QJsonObject{{"users", QJsonArray{QJsonObject{{"id", "holder-" + scope}, {"nickname", "taken_name"}}}}});
    signInToChats();
    EditProfilePage* page = openEditing();
    ASSERT_TRUE(page);
    // Capitals and spaces are looked up trimmed and in lower case.
    typeInto(page->usernameField(), QStringLiteral("  Taken_Name "));
    // No check has run yet in this test, so the pause alone is enough; later steps advance by the
    // longer spacing.
    clock->advance(EditProfilePage::kCheckDelay);
    ASSERT_TRUE(waitUntil([&] { return checks() == 1; }));
    ASSERT_TRUE(checked(page));
    EXPECT_EQ(logged(kCheckPath)[0].toObject().value("query").toObject().value("nickname").toString(),
              QStringLiteral("taken_name"));
    EXPECT_EQ(page->usernameAvailable(), std::optional<bool>(false));
    EXPECT_EQ(page->usernameField()->messageText(), QStringLiteral("This username is already taken. Try another one."));
    EXPECT_FALSE(page->canSave());
    EXPECT_FALSE(page->saveButton()->isEnabled());

    // An answer that comes back after more typing is dropped.
    profileMode(QJsonObject{{"holdChecks", 1}});
    typeInto(page->usernameField(), QStringLiteral("taken_name"));  // the same candidate, a new generation
    // The full spacing covers whatever is left since the last check as well as the 900 ms pause,
    // so the request is certain to be due.
    clock->advance(EditProfilePage::kCheckSpacing);
    // The server has received the check and keeps its answer back, which leaves the page in its
    // checking state for as long as the test needs.
    ASSERT_TRUE(waitUntil([&] { return profileLog().value("held").toInt() == 1; }));
    EXPECT_TRUE(page->checkingUsername());
    EXPECT_EQ(page->usernameField()->messageText(), QStringLiteral("Checking username…"));
    EXPECT_EQ(page->usernameField()->mark(), CounterTextField::Mark::Spinner);
    save(QStringLiteral("account_checking_en_light"));
    // The text is now taken_name2 while the answer for taken_name is still on its way, so that
    // answer belongs to an older generation.
    appendTo(page->usernameField(), QStringLiteral("2"));
    admin.call("POST", QStringLiteral("/__admin/me/profile-release"), QJsonObject{{"scope", scope}});
    // The dropped answer would have said "taken"; wait for the server to have
    // answered, then for the client's reply to be handled.
    ASSERT_TRUE(waitUntil([&] { return profileLog().value("held").toInt() == 0; }));
    // Real time, because a dropped answer changes nothing on the page and so leaves nothing to
    // poll for.
    QTest::qWait(200);
    drainEvents();
    // No value means unknown, which differs from false: the late "taken" must neither mark the
    // name nor show an error.
    EXPECT_EQ(page->usernameAvailable(), std::nullopt);
    EXPECT_EQ(page->usernameField()->shownError(), std::nullopt);

    // A failed check without a message: the note, and saving stays possible.
    profileMode(QJsonObject{{"failCheck", QJsonObject{{"status", 503}}}});
    // The failure is in place before the clock moves, so the check already due for taken_name2 is
    // the one that meets it.
    clock->advance(EditProfilePage::kCheckSpacing);
    ASSERT_TRUE(waitUntil([&] { return checks() == 3; }));
    ASSERT_TRUE(waitUntil([&] { return page->usernameCheckFailed(); }, std::chrono::seconds(10)));
    drainEvents();
    EXPECT_EQ(page->usernameField()->messageText(),
              QStringLiteral("Could not check this username now. It will still be checked when you save."));
    // A check that could not be made does not block saving, since the server looks at the name
    // again at save time.
    EXPECT_TRUE(page->canSave());
    shootAll(QStringLiteral("account_check_failed"));

    // A failure with a message shows it as the field's error.
    profileMode(QJsonObject{{"failCheck", QJsonObject{{"status", 429}, {"message", "Slow down"}}}});
    appendTo(page->usernameField(), QStringLiteral("3"));
    clock->advance(EditProfilePage::kCheckSpacing);
    ASSERT_TRUE(waitUntil([&] { return page->usernameField()->shownError() == QStringLiteral("Slow down"); },
                          std::chrono::seconds(10)));
    // The two kinds of failure exclude each other: a message from the server becomes the field's
    // error, and the general note stays off.
    EXPECT_FALSE(page->usernameCheckFailed());
}

TEST_F(EditProfilePageTest, TheFieldsShowTheirErrorsCountersAndTheFadedSave)
{
    seedProfile(QJsonObject{{"displayName", "Counter"}, {"nickname", "counter"}});
    signInToChats();
    EditProfilePage* page = openEditing();
    ASSERT_TRUE(page);
    // An unchanged form can be saved; saving it just ends editing.
    EXPECT_TRUE(page->saveButton()->isEnabled());
    EXPECT_EQ(page->saveButton()->toolTip(), QStringLiteral("Save changes"));
    EXPECT_FALSE(page->securitySection()->isVisible());
    // One character over the limit of 50. The text is not cut off: the counter shows 51/50 and the
    // error blocks saving.
    typeInto(page->displayNameField(), QString(51, u'n'));
    EXPECT_EQ(page->displayNameField()->counterText(), QStringLiteral("51/50"));
    EXPECT_EQ(page->displayNameField()->messageText(), QStringLiteral("Display name must be 1–50 characters"));
    EXPECT_EQ(page->displayNameField()->border(), CounterTextField::Border::Error);
    EXPECT_FALSE(page->saveButton()->isEnabled());
    typeInto(page->displayNameField(), QStringLiteral("Counter"));
    EXPECT_TRUE(page->saveButton()->isEnabled());
    // 205 characters are typed, but the counter says 201, so the two spaces on either side are not
    // counted.
    typeInto(page->bioField(), QStringLiteral("  ") + QString(201, u'b') + QStringLiteral("  "));
    EXPECT_EQ(page->bioField()->counterText(), QStringLiteral("201/200"));
    EXPECT_EQ(page->bioField()->messageText(), QStringLiteral("Bio must be 200 characters or fewer"));
    EXPECT_FALSE(page->saveButton()->isEnabled());
    // The counter counts UTF-16 units, as QString does: this one emoji is a surrogate pair and
    // counts as 2.
    typeInto(page->bioField(), QStringLiteral("😀"));
    EXPECT_EQ(page->bioField()->counterText(), QStringLiteral("2/200"));
    // Six characters are within the 3–32 allowed, so it is the leading digit that breaks the rule.
    typeInto(page->usernameField(), QStringLiteral("9lives"));
    EXPECT_TRUE(page->usernameField()->messageText().startsWith(QStringLiteral("Use 3–32 characters")));
    typeInto(page->displayNameField(), QString(51, u'n'));
    shootAll(QStringLiteral("account_editing_errors"));
    // The border fades to red over 120 ms on the animation clock.
    typeInto(page->displayNameField(), QStringLiteral("ok"));
    // A valid text comes first, so that emptying the field is a fresh change from no error to
    // error and starts the fade anew.
    typeInto(page->displayNameField(), QString());
    EXPECT_EQ(page->displayNameField()->border(), CounterTextField::Border::Error);
    // Widget animations run on a clock of their own. Advancing it by the whole duration ends the
    // fade, and the final colour can be compared.
    animations->advance(CounterTextField::kBorderAnimationMs);
    EXPECT_EQ(page->displayNameField()->borderColor(), currentShellColors().destructive);
    // Saving with errors sends nothing.
    clickSave(page);
    EXPECT_TRUE(logged(kSavePath).isEmpty());
    EXPECT_TRUE(page->editing());
}

TEST_F(EditProfilePageTest, ASaveSendsOnlyTheChangedFields)
{
    seedProfile(QJsonObject{{"displayName", "Body"},
                            {"nickname", "body_user"},
                            {"bio", "Old bio"},
                            {"gender", "MALE"},
                            {"birthday", "1985-03-04T00:00:00.000Z"}});
    signInToChats();
    EditProfilePage* page = openEditing();
    ASSERT_TRUE(page);
    // Nothing changed: editing ends without a request or a toast.
    clickSave(page);
    EXPECT_FALSE(page->editing());
    EXPECT_TRUE(logged(kSavePath).isEmpty());
    EXPECT_EQ(toastText(), QString());

    // The edit member works on the open page, and body is the complete request expected. Comparing
    // whole objects makes an unchanged field that was sent along fail the test.
    struct Case {
        const char* name;
        std::function<void(EditProfilePage*)> edit;
        QJsonObject body;
    };
    // The rows run in this order on one page, each starting from what the one before saved: "Old
    // bio" becomes "New bio" and is then emptied. An emptied bio goes as an empty string, not as
    // null.
    const Case cases[] = {
        {"only the bio", [](EditProfilePage* p) { typeInto(p->bioField(), QStringLiteral(" New bio ")); },
         QJsonObject{{"bio", "New bio"}}},
        {"an emptied bio", [](EditProfilePage* p) { typeInto(p->bioField(), QString()); }, QJsonObject{{"bio", ""}}},
        {"a username in capitals",
         [](EditProfilePage* p) { typeInto(p->usernameField(), QStringLiteral(" Body_Two ")); },
         QJsonObject{{"nickname", "body_two"}}},
    };
    for (const Case& entry : cases) {
        QTest::mouseClick(page->editButton(), Qt::LeftButton);
        drainEvents();
        ASSERT_TRUE(page->editing()) << entry.name;
        entry.edit(page);
        clickSave(page);
        EXPECT_EQ(lastSaveBody(), entry.body) << entry.name;
        EXPECT_FALSE(page->editing()) << entry.name;
        EXPECT_EQ(toastText(), QStringLiteral("Profile updated")) << entry.name;
        // Lets the toast run out, so that the next row's check cannot be met by this row's toast.
        clock->advance(5s);
        drainEvents();
    }
    EXPECT_EQ(page->rowValue(Row::Bio), QStringLiteral("No bio yet"));
    EXPECT_EQ(page->rowValue(Row::Username), QStringLiteral("@body_two"));

    // A cleared gender and birthday go as null, through their sheets.
    QTest::mouseClick(page->editButton(), Qt::LeftButton);
    drainEvents();
    QTest::mouseClick(page->genderPicker(), Qt::LeftButton);
    QAbstractButton* notSet = nullptr;
    // The assignment inside the condition keeps the button that was found for the click below.
    ASSERT_TRUE(waitUntil([&] { return (notSet = visibleButton(QStringLiteral("genderSheetRow3"))) != nullptr; }));
    // The profile was seeded with "MALE" in capitals, and the sheet still marks its first row as
    // the current choice.
    EXPECT_TRUE(visibleButton(QStringLiteral("genderSheetRow0"))->property("checkedChoice").toBool());
    shootAll(QStringLiteral("account_gender_sheet"));
    QTest::mouseClick(notSet, Qt::LeftButton);
    // The page takes over the choice some time after the click, so the next sheet is opened once
    // the value has arrived.
    ASSERT_TRUE(waitUntil([&] { return !page->gender().has_value(); }));
    QTest::mouseClick(page->birthdayPicker(), Qt::LeftButton);
    QAbstractButton* clear = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (clear = visibleButton(QStringLiteral("birthdaySheetClear"))) != nullptr; }));
    QTest::mouseClick(clear, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !page->birthday().has_value(); }));
    drainEvents();
    clickSave(page);
    // Both cleared fields travel in one body as null, unlike the bio, whose empty state is an
    // empty string.
    EXPECT_EQ(lastSaveBody(), (QJsonObject{{"gender", QJsonValue::Null}, {"birthday", QJsonValue::Null}}));
    EXPECT_EQ(page->rowValue(Row::Gender), QStringLiteral("Not set"));
    EXPECT_EQ(page->rowValue(Row::Birthday), QStringLiteral("Not set"));
}

TEST_F(EditProfilePageTest, AUtcBirthdayKeepsItsDayWestOfUtcAndAnUnchangedSaveOmitsIt)
{
    // An unset and an empty variable both read as empty here, and both are restored by unsetting
    // it.
    const QByteArray before = qgetenv("TZ");
    // Midnight UTC on 1 May 1990 is 17:00 on 30 April in Los Angeles, so a conversion to local
    // time would show the wrong day. The zone is set before the page loads, and tzset() makes the
    // C library read it.
    qputenv("TZ", "America/Los_Angeles");
    tzset();
    seedProfile(QJsonObject{{"nickname", "west_user"}, {"birthday", "1990-05-01T00:00:00Z"}});
    signInToChats();
    EditProfilePage* page = openEditing();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->birthday(), QDate(1990, 5, 1));
    typeInto(page->bioField(), QStringLiteral("West"));
    clickSave(page);
    // The birthday is missing from the body: its time stamp, once read as a plain day, must not
    // look like an edit.
    EXPECT_EQ(lastSaveBody(), (QJsonObject{{"bio", "West"}}));
    EXPECT_EQ(page->rowValue(Row::Birthday), EditProfilePage::birthdayText(AppLocalizations::english(), {1990, 5, 1}));
    if (before.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", before);
    tzset();
}

TEST_F(EditProfilePageTest, TheBirthdaySheetStartsInRangeAndConfirmsTheChosenDate)
{
    // One day before the earliest date the sheet offers, so the picker has to start at its
    // minimum, 1 January 1900.
    seedProfile(QJsonObject{{"nickname", "sheet_user"}, {"birthday", "1899-12-31T00:00:00.000Z"}});
    signInToChats();
    EditProfilePage* page = openEditing();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->genderPicker()->isVisible());
    EXPECT_GT(page->genderPicker()->width(), 300);
    QTest::mouseClick(page->birthdayPicker(), Qt::LeftButton);
    QCalendarWidget* picker = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (auto* candidate : root->window()->findChildren<QCalendarWidget*>(QStringLiteral("birthdaySheetPicker")))
            if (candidate->isVisible())
                picker = candidate;
        return picker != nullptr;
    }));
    EXPECT_EQ(picker->selectedDate(), QDate(1900, 1, 1));
    EXPECT_EQ(picker->minimumDate(), QDate(1900, 1, 1));
    // The latest date is today by the test clock's wall time, which SetUp() put at 1 January 2027,
    // and not by the machine's calendar.
    EXPECT_EQ(picker->maximumDate(), QDate(2027, 1, 1));
    picker->setSelectedDate(QDate(2030, 1, 1));  // past the latest: stays at today at most
    EXPECT_LE(picker->selectedDate(), QDate(2027, 1, 1));
    picker->setSelectedDate(QDate(1991, 7, 15));
    shootAll(QStringLiteral("account_birthday_sheet"));
    QTest::mouseClick(visibleButton(QStringLiteral("birthdaySheetConfirm")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->birthday() == QDate(1991, 7, 15); }));
    clickSave(page);
    // The chosen date is sent as a plain day without a time, although the server's own value
    // carries one.
    EXPECT_EQ(lastSaveBody(), (QJsonObject{{"birthday", "1991-07-15"}}));

    // Without a birthday the sheet starts at 1 January 2000; Cancel changes nothing.
    seedProfile(QJsonObject{{"birthday", QJsonValue::Null}});
    // A page reads the profile when it loads, so the newly seeded value needs a second page.
    auto* second = openEditing();
    ASSERT_TRUE(second);
    QTest::mouseClick(second->birthdayPicker(), Qt::LeftButton);
    // Set back to null, or the wait below would end at once with the first page's picker.
    picker = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (auto* candidate : root->window()->findChildren<QCalendarWidget*>(QStringLiteral("birthdaySheetPicker")))
            if (candidate->isVisible())
                picker = candidate;
        return picker != nullptr;
    }));
    EXPECT_EQ(picker->selectedDate(), QDate(2000, 1, 1));
    QTest::mouseClick(visibleButton(QStringLiteral("birthdaySheetCancel")), Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(second->birthday(), std::nullopt);
    // Opening the sheet at 2000 must not count as choosing that date, so after Cancel there is
    // still nothing to save.
    EXPECT_FALSE(second->changed());
}

TEST_F(EditProfilePageTest, SaveFailuresKeepTheEditsAndSayWhy)
{
    // Another user owns this name, so the save below runs into a conflict at the server.
    admin.seedChat(QJsonObject{{"users", QJsonArray{QJsonObject{{"id", "owner-" + scope}, {"nickname", "owned"}}}}});
    seedProfile(QJsonObject{{"nickname", "failing"}, {"displayName", "Failing"}});
    signInToChats();
    EditProfilePage* page = openEditing();
    ASSERT_TRUE(page);
    // Taken at save time (the check never ran): the field says so, no toast,
    // and saving is blocked until the username changes.
    typeInto(page->usernameField(), QStringLiteral("owned"));
    // The clock has not moved since the typing, so no check has said "taken" and the button is
    // still enabled.
    clickSave(page);
    EXPECT_EQ(lastSaveBody(), (QJsonObject{{"nickname", "owned"}}));
    EXPECT_TRUE(page->editing());
    EXPECT_EQ(page->usernameField()->messageText(), QStringLiteral("This username is already taken. Try another one."));
    EXPECT_EQ(toastText(), QString());
    EXPECT_FALSE(page->saveButton()->isEnabled());
    // Two levels of error: a general key for any failed save, and the server's code, which tells
    // the page to put this one at the username field.
    EXPECT_EQ(page->viewModel()->errorKey(), QStringLiteral("profileUpdateError"));
    EXPECT_EQ(page->viewModel()->saveErrorCode(), QStringLiteral("errors.auth.nicknameTaken"));
    // The refusal applies to the name that was refused, so a single edit of the field lifts the
    // block at once.
    appendTo(page->usernameField(), QStringLiteral("_2"));
    EXPECT_TRUE(page->saveButton()->isEnabled());

    // Any other failure: the server's message, else the fallback, as a toast.
    const struct {
        QJsonObject failure;
        QString toast;
    } cases[] = {
        {QJsonObject{{"status", 500}, {"code", "INTERNAL"}, {"message", "Profile store is down"}},
         QStringLiteral("Profile store is down")},
        {QJsonObject{{"status", 500}, {"code", "INTERNAL"}}, QStringLiteral("Unable to save your profile. Try again.")},
    };
    for (const auto& entry : cases) {
        // Each mode replaces the failure of the row before. The second row has no message, which
        // brings out the fallback text.
        profileMode(QJsonObject{{"failSave", entry.failure}});
        clickSave(page);
        EXPECT_TRUE(page->editing());
        EXPECT_EQ(toastText(), entry.toast);
        // A failed save leaves the typed name in the field, so the next attempt can be made
        // without typing again.
        EXPECT_EQ(page->usernameField()->text(), QStringLiteral("owned_2"));
        clock->advance(5s);
        drainEvents();
    }
    // The save path keeps the load's error key until it fails itself.
    profileMode(QJsonObject{{"failSave", QJsonValue::Null}, {"delayMs", 300}});
    // Clicked directly because clickSave() would wait for the end of the save, and the saving
    // state would be missed.
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    drainEvents();
    EXPECT_TRUE(page->viewModel()->saving());
    EXPECT_EQ(page->viewModel()->errorKey(), QStringLiteral("profileUpdateError"));
    EXPECT_FALSE(page->saveButton()->isVisible());
    EXPECT_TRUE(page->saveSpinner()->isVisible());
    EXPECT_FALSE(page->changePhotoButton()->isVisible());
    ASSERT_TRUE(saved(page));
    drainEvents();
    EXPECT_FALSE(page->editing());
    EXPECT_EQ(page->rowValue(Row::Username), QStringLiteral("@owned_2"));
}

TEST_F(EditProfilePageTest, LeavingWithEditsAsksFirst)
{
    seedProfile(QJsonObject{{"displayName", "Leaver"}, {"nickname", "leaver"}});
    signInToChats();
    EditProfilePage* page = openEditing();
    ASSERT_TRUE(page);
    // Becomes null when the page is deleted, which lets the test ask whether the page still exists
    // without touching freed memory.
    QPointer<EditProfilePage> alive(page);
    typeInto(page->bioField(), QStringLiteral("Unsaved words"));
    // Both ways of leaving must reach the same dialog, and cancelling the first must leave the
    // page fit for the second.
    const struct {
        const char* how;
        std::function<void()> leave;
    } ways[] = {
        {"back button", [&] { QTest::mouseClick(page->backButton(), Qt::LeftButton); }},
        {"Escape", [&] { QTest::keyClick(page, Qt::Key_Escape); }},
    };
    for (const auto& way : ways) {
        way.leave();
        QAbstractButton* cancel = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            return (cancel = visibleButton(QStringLiteral("dialogCancelButton"))) != nullptr;
        })) << way.how;
        // A missing label reads as an empty string, so the comparison fails with a message instead
        // of following a null pointer.
        EXPECT_EQ(dialogLabel("dialogTitle") ? dialogLabel("dialogTitle")->text() : QString(),
                  QStringLiteral("Discard changes?"));
        EXPECT_EQ(cancel->text(), QStringLiteral("Continue editing"));
        QTest::mouseClick(cancel, Qt::LeftButton);
        drainEvents();
        ASSERT_TRUE(alive) << way.how;
        EXPECT_EQ(root->router()->topPage(), page) << way.how;
        // Cancelling keeps the page, its editing mode and the typed text, so nothing is lost by
        // asking.
        EXPECT_EQ(page->bioField()->text(), QStringLiteral("Unsaved words")) << way.how;
        EXPECT_TRUE(page->editing());
    }
    QTest::mouseClick(page->backButton(), Qt::LeftButton);
    QAbstractButton* discard = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (discard = visibleButton(QStringLiteral("dialogConfirmButton"))) != nullptr; }));
    EXPECT_EQ(discard->text(), QStringLiteral("Discard changes"));
    shootAll(QStringLiteral("account_discard_dialog"));
    QTest::mouseClick(discard, Qt::LeftButton);
    // The order of the two tests matters little for the result, but either one ends the wait: the
    // page is deleted, or it is no longer on top.
    ASSERT_TRUE(waitUntil([&] { return alive.isNull() || root->router()->topPage() != alive; }));
    // Discarding must drop the edits and not save them on the way out.
    EXPECT_TRUE(logged(kSavePath).isEmpty());
}

TEST_F(EditProfilePageTest, AProfilePublishedElsewhereRefreshesTheRowsButNotTheEdits)
{
    seedProfile(QJsonObject{{"displayName", "First"}, {"nickname", "first_name"}});
    signInToChats();
    EditProfilePage* page = openPage();
    ASSERT_TRUE(page);
    // A view model of the test's own plays the other screen; it is disposed of at the end of the
    // test.
    const auto other = ServiceLocator::instance().get<ProfileViewModel>();
    runTask(other->load());
    // Saving is enough to reach the open page, with no separate publishProfileUpdate() call. The
    // update carries the display name alone.
    const auto publish = [&](const QString& name) {
        ProfileUpdate update;
        update.displayName = std::optional<QString>(name);
        ASSERT_TRUE(runTask(other->saveProfile(update)));
        drainEvents();
    };
    publish(QStringLiteral("Second"));
    EXPECT_EQ(page->rowValue(Row::DisplayName), QStringLiteral("Second"));
    QTest::mouseClick(page->editButton(), Qt::LeftButton);
    drainEvents();
    typeInto(page->displayNameField(), QStringLiteral("Mine"));
    // Arrives while "Mine" is in the field. Taking over "Third" there would overwrite what the
    // user is typing.
    publish(QStringLiteral("Third"));
    EXPECT_EQ(page->displayNameField()->text(), QStringLiteral("Mine"));
    // Still an edit after the update: "Mine" differs from the newly published name as well as from
    // the old one.
    EXPECT_TRUE(page->changed());
    shootAll(QStringLiteral("account_editing"));
    other->dispose();
}

}  // namespace
}  // namespace quillo
