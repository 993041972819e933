// Sign-in against the reference server, through the wired app: the body and
// its headers, when the form may be sent, the dialog texts, the failures
// before and after the answer (a failed key write leaves no session key),
// what a finished sign-in starts and in which order, and the country lists
// with their default selection.
#include "lib/app/app_localizations.h"
#include "lib/app/notifications/notification_chat_opener.h"
#include "lib/app/permissions/permission_service.h"
#include "lib/session/login_view_model.h"
#include "lib/session/sign_in_hooks.h"
#include "lib/transport/repositories/auth_repository.h"
#include "lib/transport/socket/socket_service.h"
#include "tests/app/startup/wired_app_fixture.h"
#include "tests/transport/support/server_admin.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace quillo {
namespace {

using testing::runTask;
using testing::ServerAdmin;

// The keys of a stored session, shared by the count in keysLeft() and the check on deletions. The
// userId is written only when an id was found, so a session can be complete with four of them.
const char* const kFiveKeys[] = {session_key::kAccessToken, session_key::kRefreshToken, session_key::kDeviceId,
                                 session_key::kUserId, session_key::kLoginResponse};

// What a finished sign-in started, each with a look at the steps before it.
struct Journal {
    QStringList entries;
    // Has to be set before the first add(), because calling an empty std::function throws.
    std::function<QString()> snapshot;
    // Appends the state at the moment of the step, for example "appearance pull [chat taken, no
    // state]", so one list shows both the order and what had already happened.
    void add(const QString& step) { entries.append(step + QStringLiteral(" [") + snapshot() + u']'); }
};

class RecordingIncomingCalls : public IncomingCallStarter {
public:
    // The journal is not owned and has to outlive the calls to start().
    explicit RecordingIncomingCalls(Journal* journal) : journal_(journal) {}
    // A QCoro task starts running when it is called, so the entry marks the call itself and not a
    // later await.
    QCoro::Task<void> start() override
    {
        journal_->add(QStringLiteral("incoming calls"));
        co_return;
    }

private:
    Journal* journal_;
};

class RecordingAppearance : public AppearancePuller {
public:
    // Holds the same unowned journal as the other recorders, so the entries of the different hooks
    // fall into one common order.
    explicit RecordingAppearance(Journal* journal) : journal_(journal) {}
    QCoro::Task<void> pull() override
    {
        journal_->add(QStringLiteral("appearance pull"));
        co_return;
    }

private:
    Journal* journal_;
};

class RecordingPermissionBackend : public PermissionBackend {
public:
    explicit RecordingPermissionBackend(Journal* journal) : journal_(journal) {}
    // Answers Granted for whatever is asked but notes only the notification permission, so that
    // queries for other permissions do not add entries to the journal.
    QCoro::Task<std::optional<PermissionStatus>> status(Permission permission) override
    {
        if (permission == Permission::Notifications)
            journal_->add(QStringLiteral("notification permission"));
        co_return PermissionStatus::Granted;
    }
    QCoro::Task<std::optional<PermissionStatus>> request(Permission) override { co_return PermissionStatus::Granted; }
    QCoro::Task<bool> openAppSettings() override { co_return false; }

private:
    Journal* journal_;
};

// Fixture that wires the app to the reference server under a scope of its own. Tests set the
// server's behaviour through admin, sign in through a LoginViewModel from the locator, and then
// look at the recorded request, the stored keys and the logs.
class SignInTest : public testing::WiredAppTest {
protected:
    void SetUp() override
    {
        WiredAppTest::SetUp();
        wire(testing::testWiringOptions(admin.urlText()));
        ServiceLocator::instance().get<HttpClient>()->setDefaultHeader(QStringLiteral("x-test-scope"), scope);
    }

    // The tests count on a separate view model from each call, without countries or a selection
    // from an earlier one.
    std::shared_ptr<LoginViewModel> newViewModel() { return ServiceLocator::instance().get<LoginViewModel>(); }

    // A view model with the server's list loaded and its default chosen.
    std::shared_ptr<LoginViewModel> readyViewModel()
    {
        auto model = newViewModel();
        runTask(model->loadCountries(QStringLiteral("en")));
        return model;
    }

    // Country and tenant code are fixed, and the default password is the one most tests give their
    // account, so a test names a password only when it matters. The wait is set to twenty seconds
    // in place of runTask's default.
    bool login(LoginViewModel& model, const QString& password = QStringLiteral("secret"))
    {
        return runTask(model.login(QStringLiteral("CN"), phone, password, QStringLiteral("ACME")),
                       std::chrono::seconds(20));
    }

    // Gives 0 when nothing of a session is stored and 5 when it is complete with a user id; a
    // value between them shows a partly written session.
    int keysLeft() const
    {
        int left = 0;
        for (const char* key : kFiveKeys)
            left += stored(key).has_value() ? 1 : 0;
        return left;
    }

    // Returns an empty object when no sign-in was sent, because last() must not be called on an
    // empty array. The checks on its fields then fail in the ordinary way.
    QJsonObject lastLogin()
    {
        const QJsonArray requests = admin.requestsTo(scope, QStringLiteral("/api/auth/login"));
        return requests.isEmpty() ? QJsonObject() : requests.last().toObject();
    }

    ServerAdmin admin;
    QString scope = ServerAdmin::newScope();
    // Takes the clock's last eight digits in milliseconds, padded with zeros to keep eleven
    // digits: at 1700000012345 the number is 13900012345. It repeats only after 100,000,000 ms, a
    // little under 28 hours, so accounts of nearby tests do not collide unless they start in the
    // same millisecond.
    QString phone =
        QStringLiteral("139%1").arg(QDateTime::currentMSecsSinceEpoch() % 100000000, 8, 10, QLatin1Char('0'));
};

TEST_F(SignInTest, ASignInSendsTheBodyInOrderWithoutATokenAndKeepsTheSession)
{
    const QString userId = admin.createAccount(QStringLiteral("CN"), phone, QStringLiteral(" secret "));
    store(session_key::kAccessToken, QStringLiteral("an old token"));
    auto model = readyViewModel();
    int changes = 0;
    // Connected after the country list has loaded, so the two changes counted below come from the
    // sign-in alone.
    QObject::connect(model.get(), &ViewModelBase::changed, [&] { ++changes; });
    EXPECT_TRUE(login(*model, QStringLiteral(" secret ")));
    EXPECT_FALSE(model->busy());
    EXPECT_FALSE(model->errorText());
    EXPECT_EQ(changes, 2) << "busy on, busy off";

    const QJsonObject request = lastLogin();
    // The raw text is needed for the order, since a parsed QJsonObject has its keys sorted.
    const QString text = request.value("bodyText").toString();
    const QStringList order = {"\"country\":", "\"phoneNumber\":", "\"password\":", "\"device\":", "\"tenantCode\":"};
    // indexOf() gives -1 for a key that is not there, and -1 is never greater than at, so a
    // missing key fails the check just as a misplaced one does.
    qsizetype at = -1;
    for (const QString& key : order) {
        const qsizetype next = text.indexOf(key);
        EXPECT_GT(next, at) << key.toStdString() << " in " << text.toStdString();
        at = next;
    }
    const QJsonObject body = request.value("body").toObject();
    EXPECT_EQ(body.value("password").toString(), QStringLiteral(" secret ")) << "the password goes as typed";
    EXPECT_EQ(body.value("phoneNumber").toString(), phone);
    EXPECT_EQ(body.value("tenantCode").toString(), QStringLiteral("ACME"));
    const QJsonObject device = body.value("device").toObject();
    EXPECT_EQ(device.value("platform").toString(), QStringLiteral("DESKTOP"));
    // The body has to carry the install's own stored device id, which is a different key from the
    // session's kDeviceId.
    EXPECT_EQ(device.value("deviceId").toString(), stored(session_key::kInstallDeviceId).value_or(QString()));
    EXPECT_FALSE(device.value("deviceName").toString().isEmpty());
    const QJsonObject headers = request.value("headers").toObject();
    EXPECT_FALSE(headers.contains("authorization")) << "no bearer header, whatever is stored";
    EXPECT_FALSE(headers.contains("accesstoken"));
    EXPECT_EQ(headers.value("lang").toString(), QStringLiteral("en"));
    EXPECT_TRUE(request.value("sealed").toBool());

    // All five are there because this answer has a user; the userId key depends on an id being
    // found.
    EXPECT_EQ(keysLeft(), 5);
    EXPECT_NE(stored(session_key::kAccessToken), QStringLiteral("an old token"));
    EXPECT_EQ(stored(session_key::kUserId), userId);
    const auto kept = QJsonDocument::fromJson(stored(session_key::kLoginResponse).value_or(QString()).toUtf8());
    EXPECT_EQ(kept.object().value("user").toObject().value("id").toString(), userId);
}

TEST_F(SignInTest, AnAnswerWithoutAUserTakesTheIdFromTheTokenOrWritesNone)
{
    const QString userId = admin.createAccount(QStringLiteral("CN"), phone, QStringLiteral("secret"));
    auto model = readyViewModel();
    admin.setSignInModes(scope, {{"login", "without-user"}});
    ASSERT_TRUE(login(*model));
    // With no user in the answer, the id can come only from the access token's claims, and it has
    // to be the same account.
    EXPECT_EQ(stored(session_key::kUserId), userId);
    // Removes the first sign-in's userId, which would otherwise still be there and hide that the
    // second writes none.
    storage.values.clear();
    admin.setSignInModes(scope, {{"login", "without-user-or-claim"}});
    ASSERT_TRUE(login(*model));
    EXPECT_FALSE(stored(session_key::kUserId));
    EXPECT_TRUE(stored(session_key::kAccessToken));
    EXPECT_TRUE(stored(session_key::kLoginResponse));
}

TEST_F(SignInTest, TheFormMaySendOnlyWithBothFieldsACountryAndNoLoad)
{
    auto model = newViewModel();
    int changes = 0;
    QObject::connect(model.get(), &ViewModelBase::changed, [&] { ++changes; });
    // Both fields are filled before a list exists, which separates inputsFilled(), true from here
    // on, from canSubmit(), which also needs a country.
    model->updateInputs(QStringLiteral("138"), QStringLiteral("pw"));
    EXPECT_FALSE(model->canSubmit()) << "no country yet";
    EXPECT_TRUE(model->inputsFilled());
    EXPECT_EQ(changes, 0) << "canSubmit did not change";

    // A slow list: the button stays off while it loads.
    admin.addRule(scope, QJsonObject{{"method", "GET"}, {"path", "/api/auth/countries"}, {"delayMs", 300}});
    // The task is kept without being awaited. It has already run to its first suspension, so the
    // loading state can be checked while the answer is held back for 300 ms.
    auto loading = model->loadCountries(QStringLiteral("en"));
    EXPECT_TRUE(model->countriesLoading());
    EXPECT_FALSE(model->canSubmit());
    runTask(std::move(loading));
    EXPECT_TRUE(model->canSubmit());

    struct Case {
        const char* phone;
        const char* password;
        bool canSubmit;
    };
    // A field of spaces counts as empty, while spaces around a text do not block the form: " 138 "
    // with " pw " may be sent.
    const Case cases[] = {
        {"   ", "pw", false}, {"138", "   ", false}, {"", "", false}, {" 138 ", " pw ", true}, {"138", "pw", true},
    };
    for (const Case& c : cases) {
        model->updateInputs(QString::fromLatin1(c.phone), QString::fromLatin1(c.password));
        EXPECT_EQ(model->canSubmit(), c.canSubmit) << '"' << c.phone << "\" / \"" << c.password << '"';
    }

    admin.setSignInModes(scope, {{"countries", "empty"}});
    // Needs a new view model, because an empty answer leaves the countries of one that has already
    // loaded a list in place.
    auto empty = newViewModel();
    runTask(empty->loadCountries(QStringLiteral("en")));
    empty->updateInputs(QStringLiteral("138"), QStringLiteral("pw"));
    EXPECT_TRUE(empty->countries().isEmpty());
    EXPECT_FALSE(empty->canSubmit()) << "no country in the list";
    EXPECT_FALSE(empty->countriesLoading());
}

TEST(LoginErrorText, TheServersWaysOfSayingWrongCredentials)
{
    struct Case {
        const char* message;
        const char* english;
        const char* chinese;
    };
    // The comparison ignores case and outer spaces. The phone number wording matches even with
    // text after it, as in ", 2 attempts left", while "Invalid credentials" has to stand alone:
    // with "for this tenant" behind it the message passes through. Text that is not recognized
    // comes back unchanged in both languages, even when it is only spaces.
    const Case cases[] = {
        {"Invalid credentials", "Invalid phone number or password", "手机号或密码错误"},
        {"  INVALID CREDENTIALS  ", "Invalid phone number or password", "手机号或密码错误"},
        {"invalid phone number/password", "Invalid phone number or password", "手机号或密码错误"},
        {"Invalid phone number or password, 2 attempts left", "Invalid phone number or password", "手机号或密码错误"},
        {"Invalid credentials for this tenant", "Invalid credentials for this tenant",
         "Invalid credentials for this tenant"},
        {"Too many sign-in attempts", "Too many sign-in attempts", "Too many sign-in attempts"},
        {"  ", "  ", "  "},
    };
    for (const Case& c : cases) {
        const QString message = QString::fromUtf8(c.message);
        EXPECT_EQ(loginErrorText(message, AppLocalizations::english()), QString::fromUtf8(c.english)) << c.message;
        EXPECT_EQ(loginErrorText(message, AppLocalizations::chinese()), QString::fromUtf8(c.chinese)) << c.message;
    }
}

TEST_F(SignInTest, RefusalsKeepTheServersWordsAndAPhoneFieldErrorWins)
{
    admin.createAccount(QStringLiteral("CN"), phone, QStringLiteral("secret"));
    auto model = readyViewModel();
    struct Case {
        QJsonObject modes;
        const char* password;
        const char* errorText;
    };
    // The view model trims the server's words but does not translate them, so " INVALID
    // CREDENTIALS " becomes "INVALID CREDENTIALS"; the wording for the dialog is the work of
    // loginErrorText(). In the last case the text shown is the phone field's own error.
    const Case cases[] = {
        {{}, "wrong", "Invalid phone number or password"},
        {{{"invalidMessage", " INVALID CREDENTIALS "}}, "wrong", "INVALID CREDENTIALS"},
        {{{"login", "rate-limited"}}, "secret", "Too many sign-in attempts. Try again in 60 seconds."},
        {{{"login", "field-error"}}, "secret", "This phone number is not registered"},
    };
    for (const Case& c : cases) {
        admin.setSignInModes(scope, c.modes);
        // Lets the check at the end of the round see this attempt's lines alone.
        logs.clear();
        EXPECT_FALSE(login(*model, QString::fromLatin1(c.password)));
        EXPECT_EQ(model->errorText(), QString::fromLatin1(c.errorText));
        EXPECT_FALSE(model->busy());
        EXPECT_EQ(keysLeft(), 0) << "a refused sign-in stores nothing";
        // A refusal is an expected outcome, so the view model logs nothing for it, unlike a
        // failure after a successful answer.
        EXPECT_TRUE(logs.startingWith(QStringLiteral("[LoginViewModel]")).isEmpty());
    }
    // No message in the answer: the repository's own text.
    admin.respond(scope, "POST", "/api/auth/login", 503, QJsonObject{});
    EXPECT_FALSE(login(*model));
    EXPECT_EQ(model->errorText(), AuthRepository::kFallbackMessage);
}

TEST_F(SignInTest, AFailureAfterTheAnswerIsUnableToSignInAndLoggedWithoutSecrets)
{
    auto model = readyViewModel();
    // The status is 200, but the object has just two of the six keys that a session is written
    // with, so the failure comes while the answer is being used and not from HTTP.
    admin.respond(scope, "POST", "/api/auth/login", 200, QJsonObject{{"deviceId", "d"}, {"accessToken", "t0k3n"}});
    EXPECT_FALSE(login(*model, QStringLiteral("p4ssw0rd")));
    EXPECT_EQ(model->errorText(), QStringLiteral("Unable to sign in"));
    const QStringList lines =
        logs.startingWith(QStringLiteral("[LoginViewModel] Login failed after a successful HTTP response: "));
    ASSERT_EQ(lines.size(), 1);
    // Looks through every captured line, not just the view model's, since another layer could
    // print the password or the token as well.
    for (const QString& line : logs.lines()) {
        EXPECT_FALSE(line.contains(QStringLiteral("p4ssw0rd"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("t0k3n"))) << line.toStdString();
    }
    EXPECT_EQ(keysLeft(), 0);
}

TEST_F(SignInTest, AFailedKeyWriteLeavesNoSessionKey)
{
    admin.createAccount(QStringLiteral("CN"), phone, QStringLiteral("secret"));
    auto model = readyViewModel();
    // The first round lets the clean-up succeed and the second makes it fail too. The user sees
    // the same text in both, and the second round adds a log line about the keys that remain.
    for (const bool deletesFail : {false, true}) {
        storage.values.clear();
        logs.clear();
        // Fires after the refresh token is stored, so the next write, deviceId, is the one that
        // fails, at a point where two session keys are already in the storage.
        storage.afterCall = [this, deletesFail](const QString& call) {
            if (call != QLatin1String("write refreshToken"))
                return;
            storage.failures[QStringLiteral("write")] = 1;
            if (deletesFail)
                storage.failures[QStringLiteral("delete")] = 5;
        };
        EXPECT_FALSE(login(*model));
        storage.afterCall = nullptr;
        EXPECT_EQ(model->errorText(), QStringLiteral("Unable to sign in"));
        EXPECT_EQ(logs.startingWith(QStringLiteral("[LoginViewModel] Login failed after a successful HTTP response: "))
                      .size(),
                  1);
        if (deletesFail) {
            // The failed clean-up leaves one line in the log, not one for each key.
            EXPECT_EQ(
                logs.startingWith(QStringLiteral("[SignIn] Session keys of a failed sign-in could not be deleted: "))
                    .size(),
                1);
        } else {
            EXPECT_EQ(keysLeft(), 0) << "the keys written before the failure are gone again";
            // Every key is deleted, including userId and loginResponse, which the broken sign-in
            // never reached, so the clean-up does not depend on how far the writes got.
            for (const char* key : kFiveKeys)
                EXPECT_TRUE(storage.calls.contains(QStringLiteral("delete ") + QLatin1String(key))) << key;
        }
    }
    // Failures that were not used up would stay armed for later calls to the storage.
    storage.failures.clear();
}

TEST_F(SignInTest, AFinishedSignInStartsItsFiveStepsInOrderWithoutWaiting)
{
    // From here time passes only when the test advances the clock, which the polling loop at the
    // end relies on.
    useManualClock();
    admin.createAccount(QStringLiteral("CN"), phone, QStringLiteral("secret"));
    auto& locator = ServiceLocator::instance();
    // Declared before the recorders that keep a pointer to it, and in scope for the whole sign-in.
    Journal journal;
    const auto opener = locator.get<NotificationChatOpener>();
    const auto socket = locator.get<SocketService>();
    // Reads the opener and the socket at the time of each step. These two steps have no recorder
    // of their own, so their place in the order shows up as a change in this text.
    journal.snapshot = [&] {
        return QStringLiteral("%1, %2").arg(opener->pendingConversationId() ? "chat pending" : "chat taken",
                                            socket->appState() ? "foreground" : "no state");
    };
    // The three replacements have to be registered before the sign-in looks the services up, or
    // the real ones would run and the journal would stay empty.
    locator.registerSingleton<IncomingCallStarter>(std::make_shared<RecordingIncomingCalls>(&journal));
    locator.registerSingleton<AppearancePuller>(std::make_shared<RecordingAppearance>(&journal));
    locator.registerSingleton<PermissionService>(
        std::make_shared<PermissionService>(std::make_shared<RecordingPermissionBackend>(&journal)));
    // A chat asked for while signed out waits for the sign-in.
    EXPECT_FALSE(runTask(opener->open(QStringLiteral("c-1"))));
    ASSERT_EQ(opener->pendingConversationId(), QStringLiteral("c-1"));

    auto model = readyViewModel();
    ASSERT_TRUE(login(*model));
    // The bracketed states fill in the two missing steps. The chat is still pending at the
    // permission check and taken at the appearance pull, so it was opened between them. The socket
    // has no state at the incoming calls and is in the foreground after login, so it comes last:
    // permission, chat, appearance, calls, socket.
    EXPECT_EQ(journal.entries,
              (QStringList{"notification permission [chat pending, no state]", "appearance pull [chat taken, no state]",
                           "incoming calls [chat taken, no state]"}));
    EXPECT_EQ(socket->appState(), SocketAppState::foreground);
    // The chat opener waits for a home screen that this test never shows.
    for (int polls = 0; polls < 200 && runningDetachedTasks() > 0; ++polls) {
        testing::drainEvents();
        clock->advance(NotificationChatOpener::kHomePoll);
    }
    EXPECT_TRUE(testing::settled());
}

TEST_F(SignInTest, CountriesLoadWithTheDefaultAndKeepTheSelectionAcrossLoads)
{
    auto model = newViewModel();
    int changes = 0;
    QObject::connect(model.get(), &ViewModelBase::changed, [&] { ++changes; });
    runTask(model->loadCountries(QStringLiteral("en")));
    EXPECT_EQ(changes, 2) << "loading on, loading off";
    ASSERT_EQ(model->countries().size(), 16);
    // Nothing was selected before, so the load picks the default. The selection already carries
    // the + before the dial code and the flag.
    EXPECT_EQ(model->selectedCountry()->code, QStringLiteral("CN"));
    EXPECT_EQ(model->selectedCountry()->dialCode, QStringLiteral("+86"));
    EXPECT_EQ(model->selectedCountry()->flag, QStringLiteral("🇨🇳"));

    // A later list with a bad element changes nothing.
    model->selectCountry(model->countries().at(2));
    // The entries now lack a key that CountryDto::fromJson requires. The load fails as a whole and
    // is logged, and the 16 entries and the selection stay.
    admin.setSignInModes(scope, {{"countries", "no-example"}});
    runTask(model->loadCountries(QStringLiteral("zh")));
    EXPECT_EQ(model->countries().size(), 16);
    EXPECT_EQ(model->selectedCountry()->code, QStringLiteral("US"));
    EXPECT_FALSE(model->countriesLoading());
    EXPECT_EQ(logs.startingWith(QStringLiteral("[LoginViewModel] country list failed: ")).size(), 1);

    // Codes in lower case keep their flags and the selection.
    admin.setSignInModes(scope, {{"countries", "lower-case"}});
    // The earlier choice "US" is found again as "us", so codes are matched without regard to case,
    // and the selection now shows the new list's spelling.
    runTask(model->loadCountries(QStringLiteral("en")));
    EXPECT_EQ(model->selectedCountry()->code, QStringLiteral("us"));
    EXPECT_EQ(model->selectedCountry()->flag, QStringLiteral("🇺🇸"));
    runTask(model->loadCountries(QStringLiteral("zh")));
    EXPECT_EQ(model->selectedCountry()->code, QStringLiteral("us"));
    // A view model without an earlier choice is needed to see the default, because the first one
    // keeps its own selection across loads.
    auto fresh = newViewModel();
    runTask(fresh->loadCountries(QStringLiteral("en")));
    EXPECT_EQ(fresh->selectedCountry()->code, QStringLiteral("cn")) << "CN in any case is the default";

    // Without China the first entry; an empty answer keeps what was there.
    admin.setSignInModes(scope, {{"countries", "no-china"}});
    auto other = newViewModel();
    runTask(other->loadCountries(QStringLiteral("en")));
    EXPECT_EQ(other->selectedCountry()->code, QStringLiteral("VN"));
    admin.setSignInModes(scope, {{"countries", "empty"}});
    // An empty answer is not an error, but it does not replace what is there: the 15 entries and
    // VN remain.
    runTask(other->loadCountries(QStringLiteral("zh")));
    EXPECT_EQ(other->countries().size(), 15);
    EXPECT_EQ(other->selectedCountry()->code, QStringLiteral("VN"));

    const QJsonArray lists = admin.requestsTo(scope, QStringLiteral("/api/auth/countries"));
    ASSERT_FALSE(lists.isEmpty());
    // The last load asked for "zh", which goes out in the header as zh-CN.
    EXPECT_EQ(lists.last().toObject().value("headers").toObject().value("lang").toString(), QStringLiteral("zh-CN"));
}

TEST_F(SignInTest, ADisposedViewModelFinishesItsLoadSilently)
{
    auto model = newViewModel();
    int changes = 0;
    QObject::connect(model.get(), &ViewModelBase::changed, [&] { ++changes; });
    // The delay makes sure that the answer arrives after dispose() and not before it.
    admin.addRule(scope, QJsonObject{{"method", "GET"}, {"path", "/api/auth/countries"}, {"delayMs", 200}});
    auto loading = model->loadCountries(QStringLiteral("en"));
    // The change for "loading on" is sent before the task first suspends, so it is already counted
    // here, and the view model was still live at that point.
    EXPECT_EQ(changes, 1);
    model->dispose();
    // The load still has to run to its end after disposal, without throwing and without a second
    // change for "loading off".
    runTask(std::move(loading));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(model->countries().isEmpty()) << "the answer is skipped once disposed";
}

TEST(CountrySearch, MatchesTheDisplayNameTheNameOrTheDialCode)
{
    QList<CountryOption> countries;
    for (const auto& [code, dial, name] :
         std::initializer_list<std::tuple<const char*, const char*, const char*>>{{"CN", "86", "China"},
                                                                                  {"US", "1", "United States"},
                                                                                  {"HK", "852", "Hong Kong"},
                                                                                  {"TW", "886", "Taiwan"},
                                                                                  {"JP", "81", "Japan"},
                                                                                  {"DE", "49", "Germany"}})
        countries.append(CountryOption::fromDto(CountryDto{code, dial, name, "1", false}));
    struct Case {
        const char* query;
        const char* language;
        QStringList codes;
    };
    // The query is trimmed, matched without regard to case and found anywhere in the text: "86" is
    // in 86 and in 886 but not in 852. "+8" matches the dial code with its plus, so 49 and 1 drop
    // out. A blank query keeps the whole list in its order. "germany" still matches in Chinese
    // because the plain name is searched beside the display name, while 中 matches only when the
    // display names are Chinese.
    const Case cases[] = {
        {"86", "en", {"CN", "TW"}},
        {"中", "zh", {"CN", "HK", "TW"}},
        {"中", "en", {}},
        {"  ", "en", {"CN", "US", "HK", "TW", "JP", "DE"}},
        {"", "zh", {"CN", "US", "HK", "TW", "JP", "DE"}},
        {" GERM ", "en", {"DE"}},
        {"germany", "zh", {"DE"}},
        {"+8", "en", {"CN", "HK", "TW", "JP"}},
        {"nowhere", "en", {}},
    };
    for (const Case& c : cases) {
        QStringList codes;
        for (const CountryOption& country :
             filterCountries(countries, QString::fromUtf8(c.query), QString::fromLatin1(c.language)))
            codes.append(country.code);
        // Compares lists, so the filter also has to keep the countries in their given order.
        EXPECT_EQ(codes, c.codes) << '"' << c.query << "\" " << c.language;
    }
    EXPECT_EQ(countryDisplayName(countries.at(2), QStringLiteral("zh")), QStringLiteral("中国香港"));
    EXPECT_EQ(countryDisplayName(countries.at(2), QStringLiteral("en")), QStringLiteral("Hong Kong"));
    EXPECT_EQ(countryFlag(QStringLiteral("gb")), QStringLiteral("🇬🇧"));
    // With no countries there is no first entry to fall back on, so the result is empty.
    EXPECT_EQ(defaultCountry({}), std::nullopt);
}

}  // namespace
}  // namespace quillo
