#pragma once

#include "lib/app/image_cache/media_image_auth.h"
#include "lib/app/image_cache/network_image_cache.h"
#include "lib/transport/http/http_client.h"
#include "lib/transport/stores/secure_store.h"
#include "tests/transport/support/memory_secure_storage.h"
#include "tests/transport/support/server_admin.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace quillo::testing {

// The transport's rules, counting the credential lookups.
class CountingImageAuth : public TransportImageAuth {
public:
    QCoro::Task<std::optional<HeaderMap>> mediaAuthHeaders() override
    {
        ++lookups;
        return TransportImageAuth::mediaAuthHeaders();
    }
    int lookups = 0;
};

// Pictures against the reference server: an HTTP client pointed at it, a
// secure store in memory, the transport's image rules and a picture cache
// in a folder of the test's own.
class ImageServerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Stores the access token of a new server session; returns the token.
    QString signIn();
    // "/api/test-media/<picture>.png?probe=<probe>"
    static QString picturePath(const QString& picture, const QString& probe);
    // The same on the loopback name, another host than the API's.
    QString otherHostUrl(const QString& picture, const QString& probe) const;
    QString apiUrl(const QString& path) const;
    // What the server saw of the probe's requests.
    QJsonArray probeRequests(const QString& probe) const;
    static QString newProbe();

    // Picture requests of the scope wait on the server until released.
    void holdPictures(const QString& scope) const;
    // Answers the waiting requests that carried the token, or all of them
    // and ends the hold; returns how many.
    int releasePictures(const QString& scope, const std::optional<QString>& accessToken = std::nullopt) const;
    // The scope's waiting requests: { probe, picture, authorization, accessToken }.
    QJsonArray heldPictures(const QString& scope) const;
    // The headers the app sends with a picture of the API, in a test scope.
    static HeaderMap credentials(const QString& accessToken, const QString& scope);

    ServerAdmin admin;
    embedding::BinaryMessenger messenger;
    MemorySecureStorage storage{&messenger};
    std::shared_ptr<HttpClient> client;
    std::shared_ptr<CountingImageAuth> auth = std::make_shared<CountingImageAuth>();
    QTemporaryDir cacheFolder;
    std::shared_ptr<NetworkImageCache> cache;
};

}  // namespace quillo::testing
