#pragma once

#include "lib/base/completer.h"
#include "lib/transport/encryption/encryption_session_manager.h"
#include "lib/transport/http/create_http_client.h"
#include "lib/transport/http/transport_ui_hooks.h"
#include "lib/transport/stores/secure_store.h"
#include "tests/transport/support/memory_secure_storage.h"
#include "tests/transport/support/server_admin.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quillo::testing {

// Records what the pipeline asks of the app. Dialogs stay open until
// closeDialogs() when holdDialogs is set.
class RecordingUiHooks : public TransportUiHooks {
public:
    bool navigator = true;
    bool chinese = false;
    bool holdDialogs = false;
    // Session-service resets wait for releaseResets().
    bool holdResets = false;
    QStringList dialogTitles;
    QStringList dialogMessages;
    int resets = 0;
    QList<bool> signedIn;
    int organizationCodeVisits = 0;
    QList<QJsonValue> teenModeLocks;

    bool hasNavigatorContext() const override { return navigator; }
    bool isChinese() const override { return chinese; }
    QCoro::Task<void> showInfoDialog(QString title, QString message) override;
    QCoro::Task<void> resetSessionServices() override;
    void setSignedIn(bool value) override { signedIn.append(value); }
    void goToOrganizationCode() override { ++organizationCodeVisits; }
    void onTeenModeLocked(const QJsonValue& body) override { teenModeLocks.append(body); }

    void closeDialogs();
    void releaseResets();

private:
    std::vector<Completer<void>> open_;
    std::vector<Completer<void>> heldResets_;
};

struct FetchOutcome {
    std::optional<HttpResponse> response;
    std::optional<HttpError> error;
};

// Awaits every task; each outcome in the order given.
QCoro::Task<std::vector<FetchOutcome>> collectAll(std::vector<QCoro::Task<HttpResponse>> tasks);

// The shared HTTP client as the app builds it, pointed at the reference
// server with a scope of its own, over an in-memory secure store and with
// recording UI hooks. The handshake client carries the scope too.
class PipelineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Rebuilds the pipeline with another keyring text.
    void buildPipeline(const QString& keyring);
    // Stores the tokens of a new server session; returns it.
    QJsonObject signIn();

    HttpResponse fetch(HttpRequestOptions options);
    HttpError fetchError(HttpRequestOptions options);
    HttpRequestOptions request(const QByteArray& method, const QString& path) const;
    int countOf(const QString& path);

    ServerAdmin admin;
    QString scope = ServerAdmin::newScope();
    embedding::BinaryMessenger messenger;
    MemorySecureStorage storage{&messenger};
    std::shared_ptr<SecureStore> store = std::make_shared<SecureStore>(&messenger);
    std::shared_ptr<HttpClient> handshakeClient;
    std::shared_ptr<EncryptionSessionManager> sessions;
    std::shared_ptr<HttpClient> client;
    RecordingUiHooks hooks;
};

}  // namespace quillo::testing
