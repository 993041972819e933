// The company-code step's state against the reference server's directory
// host, on the manual clock: the pause that collapses typing into one
// lookup, stale answers that change nothing, clearing, Continue and its
// pause, the code saved trimmed, a lookup that outlives its screen, and the
// organization URLs that are refused before anything is stored.
#include "lib/session/company_code_view_model.h"
#include "lib/session/tenant_endpoint_store.h"
#include "tests/app/startup/wired_app_fixture.h"
#include "tests/support/test_server.h"
#include "tests/transport/support/server_admin.h"

#include <QJsonArray>

namespace quillo {
namespace {

using testing::runTask;
using testing::ServerAdmin;
using testing::waitUntil;

// The scope is made anew with the fixture for each test and goes out as a header on the client's
// requests. Directory documents, rules and request counts are all asked for by that scope, so what
// another test sends does not show up in the counts here.
class CompanyCodeViewModelTest : public testing::WiredAppTest {
protected:
    void SetUp() override
    {
        WiredAppTest::SetUp();
        useManualClock();
        directory = testing::referenceDirectoryUrl().toString();
        ASSERT_FALSE(directory.isEmpty());
        wire(testing::testWiringOptions(directory));
        // This has to come before the first lookup: a request without the header would not be
        // counted under this scope, nor find the documents set below.
        ServiceLocator::instance().get<HttpClient>()->setDefaultHeader(QStringLiteral("x-test-scope"), scope);
        // The address is given with a trailing slash on purpose, so that a test can see the slash
        // removed when the organization is saved.
        for (const char* code : {"ab", "abc", "abcd"}) {
            admin.setDirectoryDocument(scope, QString::fromLatin1(code),
                                       QJsonObject{{"name", QStringLiteral("Org %1").arg(code)},
                                                   {"apiBaseUrl", admin.urlText() + QStringLiteral("/")}});
        }
        // The model is fetched after the wiring, because the locator has to hold the app's
        // services by then. The counter is tied to this instance; a model fetched later in a test
        // is not counted.
        model = ServiceLocator::instance().get<CompanyCodeViewModel>();
        QObject::connect(model.get(), &ViewModelBase::changed, [this] { ++changes; });
    }

    // Counts at the server's end by path, for example /t/abc.json, so a request shows up even when
    // the view model ignores its answer. The code must be the trimmed one.
    int lookupsOf(const char* code)
    {
        return admin.requestsTo(scope, QStringLiteral("/t/%1.json").arg(QString::fromUtf8(code))).size();
    }

    // The pause passes and the lookup it started has its answer.
    void lookUpAfterPause()
    {
        // The manual clock drives the pause, but the answer comes over a real connection, so the
        // wait that follows runs on real time. If no lookup was started, loading() is already
        // false and this helper passes at once; callers therefore check the result or the error
        // themselves. A failed ASSERT in here leaves the helper, not the test that called it.
        clock->advance(CompanyCodeViewModel::kDebounce);
        ASSERT_TRUE(waitUntil([&] { return !model->loading(); }, std::chrono::seconds(10)));
        ASSERT_TRUE(testing::settled());
    }

    ServerAdmin admin;
    QString scope = ServerAdmin::newScope();
    QString directory;
    std::shared_ptr<CompanyCodeViewModel> model;
    int changes = 0;
};

TEST_F(CompanyCodeViewModelTest, TypingWithinThePauseSendsOneLookupForTheLastCodeAndSavesIt)
{
    model->setCode(QStringLiteral("ab"));
    EXPECT_TRUE(model->lookupPending());
    clock->advance(std::chrono::milliseconds(300));
    model->setCode(QStringLiteral("abc"));
    // The second setCode starts the pause afresh. At this point 699 ms have passed since "ab" but
    // 399 ms since "abc", so a pause that was not restarted would have sent a request at 400 ms.
    // The single millisecond further down completes the 400 for "abc".
    clock->advance(std::chrono::milliseconds(399));
    ASSERT_TRUE(testing::settled());
    EXPECT_EQ(admin.requests(scope).size(), 0) << "nothing before the pause is over";
    EXPECT_FALSE(model->canContinue()) << "Continue waits for the lookup";
    clock->advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(model->loading());
    ASSERT_TRUE(waitUntil([&] { return !model->loading(); }, std::chrono::seconds(10)));
    ASSERT_TRUE(testing::settled());
    EXPECT_EQ(lookupsOf("ab"), 0);
    EXPECT_EQ(lookupsOf("abc"), 1);
    ASSERT_TRUE(model->result());
    EXPECT_EQ(model->result()->name, QStringLiteral("Org abc"));
    // The initials come from the two words of "Org abc", the second letter raised to upper case.
    EXPECT_EQ(model->result()->initials, QStringLiteral("OA"));
    EXPECT_FALSE(model->errorMessage());
    EXPECT_TRUE(model->canContinue());
    EXPECT_EQ(stored(session_key::kTenantCode), QStringLiteral("abc"));
    EXPECT_EQ(stored(session_key::kApiBaseUrl), admin.urlText()) << "saved without the trailing slash";
    // After the save, the client's base URL is the organization's and no longer the directory's.
    EXPECT_EQ(ServiceLocator::instance().get<HttpClient>()->baseUrl(), admin.urlText());

    // During the pause after another change Continue is off: the change cleared the result.
    model->setCode(QStringLiteral("abcd"));
    // No clock step comes before these checks: the old result goes within setCode itself, not when
    // the next lookup starts.
    EXPECT_FALSE(model->result());
    EXPECT_FALSE(model->canContinue());
}

TEST_F(CompanyCodeViewModelTest, AStaleAnswerOrFailureNeitherSavesNorShows)
{
    // This replaces the "ab" document of SetUp with another name and address, so a stale answer
    // that got through would be visible in the name, in the stored URL and in the stored code.
    admin.setDirectoryDocument(scope, QStringLiteral("ab"),
                               QJsonObject{{"name", "Stale Org"}, {"apiBaseUrl", "https://stale.example"}});
    admin.addRule(scope, QJsonObject{{"path", "/t/ab.json"}, {"delayMs", 600}});
    admin.setDirectoryMode(scope, QStringLiteral("late-failure"), QStringLiteral("status-500-message"));
    admin.addRule(scope, QJsonObject{{"path", "/t/late-failure.json"}, {"delayMs", 600}});
    // Both slow lookups are under way before "abc" is asked for. Held back 600 ms by their rules,
    // they finish after it, one with an organization and one with a failure, so both ways of
    // ending late are covered.
    auto slowAnswer = model->lookup(QStringLiteral("ab"));
    auto slowFailure = model->lookup(QStringLiteral("late-failure"));
    runTask(model->lookup(QStringLiteral("abc")));
    ASSERT_TRUE(model->result());
    EXPECT_EQ(model->result()->name, QStringLiteral("Org abc"));
    const int changesBefore = changes;
    // The late tasks must be run to their end before the checks; otherwise the expectations would
    // hold merely because the answers had not come yet.
    runTask(std::move(slowAnswer));
    runTask(std::move(slowFailure));
    EXPECT_EQ(changes, changesBefore) << "the stale answers notify nobody";
    EXPECT_EQ(model->result()->name, QStringLiteral("Org abc"));
    EXPECT_FALSE(model->errorMessage());
    EXPECT_FALSE(model->loading());
    EXPECT_EQ(stored(session_key::kTenantCode), QStringLiteral("abc"));
    EXPECT_EQ(stored(session_key::kApiBaseUrl), admin.urlText());
}

TEST_F(CompanyCodeViewModelTest, ClearingTheFieldRemovesTheCardAndTheErrorWithoutARequest)
{
    model->setCode(QStringLiteral("abc"));
    lookUpAfterPause();
    ASSERT_TRUE(model->result());
    model->setCode(QString());
    EXPECT_FALSE(model->result());
    EXPECT_FALSE(model->lookupPending());

    model->setCode(QStringLiteral("nobody-knows-this"));
    lookUpAfterPause();
    EXPECT_EQ(model->errorMessage(), QStringLiteral("Organization not found"));
    // Taken after the failed lookup has finished, so that the later comparison sees nothing but
    // what the blank code might send.
    const int sent = admin.requests(scope).size();
    model->setCode(QStringLiteral("   "));
    EXPECT_FALSE(model->errorMessage());
    EXPECT_FALSE(model->result());
    EXPECT_FALSE(model->lookupPending()) << "a blank code is not looked up";
    // One second is well past the 400 ms pause, so a lookup still waiting would have been sent by
    // now.
    clock->advance(std::chrono::seconds(1));
    ASSERT_TRUE(testing::settled());
    EXPECT_EQ(admin.requests(scope).size(), sent);
}

TEST_F(CompanyCodeViewModelTest, TheCodeIsLookedUpAndSavedTrimmedWhileTheFieldKeepsItsBlanks)
{
    model->setCode(QStringLiteral("  abc  "));
    lookUpAfterPause();
    EXPECT_EQ(model->code(), QStringLiteral("  abc  "));
    EXPECT_EQ(lookupsOf("abc"), 1);
    ASSERT_TRUE(model->result());
    EXPECT_EQ(model->result()->code, QStringLiteral("abc"));
    EXPECT_EQ(stored(session_key::kTenantCode), QStringLiteral("abc"));
}

TEST_F(CompanyCodeViewModelTest, ContinuePausesOnceAndIgnoresTapsMeanwhile)
{
    model->setCode(QStringLiteral("abc"));
    lookUpAfterPause();
    auto first = model->continueWithCode();
    EXPECT_TRUE(model->navigating());
    // This call has to finish without the clock moving, since nothing advances it while runTask
    // waits. It returns false and leaves the first call's pause running.
    EXPECT_FALSE(runTask(model->continueWithCode())) << "a tap during the pause does nothing";
    // The pause is 350 ms: at 349 the model is still navigating, and one more millisecond lets the
    // first task return true.
    clock->advance(std::chrono::milliseconds(349));
    ASSERT_TRUE(testing::settled());
    EXPECT_TRUE(model->navigating());
    clock->advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(runTask(std::move(first)));
    EXPECT_FALSE(model->navigating());
    // Continue used the result that was already there and sent no second request.
    EXPECT_EQ(lookupsOf("abc"), 1);

    // Continue right after typing skips the pause of the typing and looks the code up now.
    model->setCode(QStringLiteral("abcd"));
    auto now = model->continueWithCode();
    EXPECT_FALSE(model->lookupPending());
    // The navigation pause starts after the answer has arrived. Advancing the clock before that
    // would move it past nothing, and the pause started afterwards would never end.
    ASSERT_TRUE(waitUntil([&] { return model->navigating(); }, std::chrono::seconds(10)));
    clock->advance(CompanyCodeViewModel::kNavigationPause);
    EXPECT_TRUE(runTask(std::move(now)));
    EXPECT_EQ(model->result()->code, QStringLiteral("abcd"));
    EXPECT_EQ(lookupsOf("abcd"), 1);

    // Without an organization there is nothing to continue with.
    model->setCode(QStringLiteral("nobody-knows-this"));
    // The lookup runs at once here too, but its failure returns false with no navigation pause, so
    // no clock step is needed.
    EXPECT_FALSE(runTask(model->continueWithCode()));
    EXPECT_EQ(model->errorMessage(), QStringLiteral("Organization not found"));
    EXPECT_FALSE(model->navigating());
}

TEST_F(CompanyCodeViewModelTest, ALookupSentBeforeTheScreenEndsStillCompletesAndSaves)
{
    admin.addRule(scope, QJsonObject{{"path", "/t/abc.json"}, {"delayMs", 300}});
    model->setCode(QStringLiteral("abc"));
    clock->advance(CompanyCodeViewModel::kDebounce);
    // The request must be on its way before dispose; a pause still running is the other case,
    // tested at the end.
    ASSERT_TRUE(model->loading());
    const std::weak_ptr<CompanyCodeViewModel> weak = model;
    model->dispose();
    // The test lets go of its own pointer, so until the answer is handled the running lookup has
    // to keep the view model alive. The weak pointer shows later that this hold ends with the
    // lookup.
    model.reset();
    ASSERT_TRUE(waitUntil([&] { return stored(session_key::kTenantCode).has_value(); }, std::chrono::seconds(10)));
    ASSERT_TRUE(testing::settled());
    EXPECT_EQ(stored(session_key::kTenantCode), QStringLiteral("abc"));
    EXPECT_TRUE(weak.expired()) << "and then the view model goes";
    // The changes made before dispose are in this count; the answer's arrival and the save add
    // none.
    EXPECT_EQ(changes, 2) << "silent once disposed";

    // A pause that had not run out when the screen ended sends nothing.
    model = ServiceLocator::instance().get<CompanyCodeViewModel>();
    // This is a new instance, as the first one was just shown to be gone.
    model->setCode(QStringLiteral("abcd"));
    model->dispose();
    clock->advance(std::chrono::seconds(1));
    ASSERT_TRUE(testing::settled());
    EXPECT_EQ(lookupsOf("abcd"), 0);
}

TEST_F(CompanyCodeViewModelTest, AKeychainThatRefusesTheSaveShowsNoOrganizationAndLogsWhy)
{
    // The organization is known but cannot be kept: no card, the step's
    // not-found text, the HTTP client still at the directory, and the
    // keychain's own words in the log.
    storage.failures.insert(QStringLiteral("write"), 1);
    // One write failure is set up, and this lookup uses it up; that is why the same call succeeds
    // further down.
    runTask(model->lookup(QStringLiteral("abc")));
    EXPECT_FALSE(model->result());
    EXPECT_FALSE(model->canContinue());
    // This text differs from "Organization not found", which the tests above get for a code the
    // directory does not know. Here the directory did answer and the step after it failed.
    EXPECT_EQ(model->errorMessage(), QStringLiteral("Company not found"));
    EXPECT_FALSE(stored(session_key::kTenantCode));
    // The client moves to the organization's address once the save has succeeded, so a failed save
    // leaves it able to ask the directory again.
    EXPECT_EQ(ServiceLocator::instance().get<HttpClient>()->baseUrl(), directory);
    const QStringList failed = logs.startingWith(QStringLiteral("[CompanyCodeViewModel] lookup failed: "));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed.first().contains(QStringLiteral("the keychain is locked"))) << failed.first().toStdString();

    // Once the keychain answers, the same code goes through.
    runTask(model->lookup(QStringLiteral("abc")));
    ASSERT_TRUE(model->result());
    EXPECT_FALSE(model->errorMessage());
    EXPECT_EQ(stored(session_key::kTenantCode), QStringLiteral("abc"));
    EXPECT_EQ(ServiceLocator::instance().get<HttpClient>()->baseUrl(), admin.urlText());
}

TEST_F(CompanyCodeViewModelTest, AnOrganizationUrlOutsideHttpsIsRefusedAndNothingIsStored)
{
    admin.setDirectoryDocument(scope, QStringLiteral("plain"),
                               QJsonObject{{"name", "Plain"}, {"apiBaseUrl", "http://plain.example"}});
    runTask(model->lookup(QStringLiteral("plain")));
    EXPECT_FALSE(model->result());
    EXPECT_EQ(model->errorMessage(), QStringLiteral("Company not found"));
    EXPECT_FALSE(stored(session_key::kApiBaseUrl));
    EXPECT_FALSE(stored(session_key::kTenantCode));
    EXPECT_FALSE(stored(session_key::kDirectoryEnvironment));
    EXPECT_EQ(ServiceLocator::instance().get<HttpClient>()->baseUrl(), directory);
    // A refused URL takes the same path as a failed save: the same error text and one log line
    // with the same prefix.
    EXPECT_EQ(logs.startingWith(QStringLiteral("[CompanyCodeViewModel] lookup failed: ")).size(), 1);

    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://acme.example", true},
        {"HTTPS://acme.example/api", true},
        {"http://localhost:8080", true},
        {"http://LOCALHOST", true},
        {"http://127.0.0.1:9", true},
        {"http://127.9.8.7", true},
        {"http://[::1]:8080", true},
        {"http://plain.example", false},
        {"http://127.0.0.1.evil.example", false},
        {"http://10.0.0.1", false},
        {"https://", false},
        {"acme.example", false},
        {"file:///etc/passwd", false},
        {"ftp://acme.example", false},
        {"javascript:alert(1)", false},
        {"", false},
        {"//acme.example", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TenantEndpointStore::isAllowedApiBaseUrl(QString::fromLatin1(c.url)), c.allowed) << c.url;
    // The store checks the URL itself and throws, where the view model turns the refusal into an
    // error text. Neither attempt in this test may leave a value behind, whatever its key.
    EXPECT_ANY_THROW(runTask(ServiceLocator::instance().get<TenantEndpointStore>()->saveOrganization(
        QStringLiteral("ftp://acme.example"), QStringLiteral("ACME"))));
    EXPECT_TRUE(storage.values.isEmpty());
}

}  // namespace
}  // namespace quillo
