/*
 * Builds the HTTP pipeline for a test and gives it hooks that record what it asks of the user
 * interface. The handshake client comes first, then the session manager that uses it, then the
 * client under test. Hooks can be held open to freeze a request midway, and teardown releases them
 * before it waits for background work.
 */
#include "tests/transport/support/pipeline_fixture.h"

#include "lib/base/detached_task.h"
#include "lib/transport/encryption/encryption_keyring.h"
#include "quillo_build/encryption_test_config.h"
#include "tests/support/run_task.h"

namespace quillo::testing {

QCoro::Task<void> RecordingUiHooks::showInfoDialog(QString title, QString message)
{
    // Recorded before any waiting, so a test sees the dialog while it is still open.
    dialogTitles.append(title);
    dialogMessages.append(message);
    if (!holdDialogs)
        co_return;
    Completer<void> closed;
    open_.push_back(closed);
    auto waiting = closed.future();
    co_await std::move(waiting);
}

QCoro::Task<void> RecordingUiHooks::resetSessionServices()
{
    // Counted at the start, so a held reset already shows.
    ++resets;
    if (!holdResets)
        co_return;
    Completer<void> released;
    heldResets_.push_back(released);
    auto waiting = released.future();
    co_await std::move(waiting);
}

void RecordingUiHooks::releaseResets()
{
    // The list is emptied before anything is completed, because a resumed task may ask for another
    // reset and add to it during the loop. The clear() is there because a moved-from vector has no
    // guaranteed content.
    auto held = std::move(heldResets_);
    heldResets_.clear();
    for (auto& reset : held)
        reset.complete();
}

void RecordingUiHooks::closeDialogs()
{
    // Same order as in releaseResets(): a closed dialog may lead straight to the next one.
    auto open = std::move(open_);
    open_.clear();
    for (auto& dialog : open)
        dialog.complete();
}

QCoro::Task<std::vector<FetchOutcome>> collectAll(std::vector<QCoro::Task<HttpResponse>> tasks)
{
    std::vector<FetchOutcome> outcomes(tasks.size());
    // QCoro tasks are already running when they arrive here, so awaiting them in turn fixes the
    // order of the outcomes, not that of the requests. Exceptions other than HttpError are not
    // collected and end the whole wait.
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        try {
            outcomes[i].response = co_await std::move(tasks[i]);
        } catch (const HttpError& error) {
            outcomes[i].error = error;
        }
    }
    co_return outcomes;
}

void PipelineTest::SetUp()
{
    ASSERT_FALSE(admin.url().isEmpty()) << "the reference server is not running";
    setTransportUiHooks(&hooks);
    buildPipeline(QString::fromUtf8(test_deployment::kEncKeyring));
}

void PipelineTest::TearDown()
{
    // Held dialogs and resets come first, since a task waiting on one would never finish and the
    // wait below would time out. The hooks are unset last because running tasks may still call
    // them.
    hooks.closeDialogs();
    hooks.releaseResets();
    EXPECT_TRUE(waitUntil([] { return runningDetachedTasks() == 0; }));
    setTransportUiHooks(nullptr);
}

void PipelineTest::buildPipeline(const QString& keyring)
{
    handshakeClient = std::make_shared<HttpClient>();
    handshakeClient->addInterceptor(std::make_shared<LanguageInterceptor>());
    // Both clients carry the scope, so handshakes are also attributed to this test on the server.
    handshakeClient->setDefaultHeader(QStringLiteral("x-test-scope"), scope);
    sessions = std::make_shared<EncryptionSessionManager>(parseEncKeyring(keyring),
                                                          test_deployment::encryptionProtocol(), handshakeClient);
    HttpClientSetup setup;
    setup.baseUrl = admin.urlText();
    setup.uiLanguage = [] { return QStringLiteral("en"); };
    client = createHttpClient(sessions, store, setup);
    client->setDefaultHeader(QStringLiteral("x-test-scope"), scope);
}

QJsonObject PipelineTest::signIn()
{
    const QJsonObject session = admin.createSession();
    // Put straight into the map, so the sign-in leaves no entries in the storage's call record.
    for (const char* key : {"accessToken", "refreshToken", "deviceId"})
        storage.values.insert(QLatin1String(key), session.value(QLatin1String(key)).toString());
    return session;
}

HttpRequestOptions PipelineTest::request(const QByteArray& method, const QString& path) const
{
    return client->newRequest(method, path);
}

HttpResponse PipelineTest::fetch(HttpRequestOptions options)
{
    return runTask(client->fetch(std::move(options)));
}

HttpError PipelineTest::fetchError(HttpRequestOptions options)
{
    try {
        runTask(client->fetch(std::move(options)));
    } catch (const HttpError& error) {
        return error;
    }
    // Marks the test as failed but still returns an error object, so the caller's checks can go
    // on.
    ADD_FAILURE() << "the request succeeded";
    return HttpError(HttpFailureKind::Unknown);
}

int PipelineTest::countOf(const QString& path)
{
    return static_cast<int>(admin.requestsTo(scope, path).size());
}

}  // namespace quillo::testing
