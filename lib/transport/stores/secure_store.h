#pragma once

#include "embedding/method_channel.h"

#include <QString>
#include <qcorotask.h>

#include <optional>

namespace embedding {
class BinaryMessenger;
}

namespace quillo {

// The keys of the secure store, one flat namespace for the whole app.
namespace session_key {
inline constexpr const char* kAccessToken = "accessToken";
inline constexpr const char* kRefreshToken = "refreshToken";
inline constexpr const char* kDeviceId = "deviceId";
inline constexpr const char* kUserId = "userId";
inline constexpr const char* kLoginResponse = "loginResponse";
inline constexpr const char* kApiBaseUrl = "apiBaseUrl";
inline constexpr const char* kTenantCode = "tenantCode";
inline constexpr const char* kDirectoryEnvironment = "directoryEnvironment";
inline constexpr const char* kInstallDeviceId = "installDeviceId";
}  // namespace session_key

// The session and the organization's endpoint live in the platform's secure
// store, never in the plain preferences; this is the one way to them. Each
// operation completes when the platform store has done the work, and its
// errors (PlatformException, MissingPluginException) reach the caller as
// they are.
class SecureStore {
public:
    // Without a messenger, the default one of the running engine.
    explicit SecureStore(embedding::BinaryMessenger* messenger = nullptr);

    // None when the key is absent.
    QCoro::Task<std::optional<QString>> read(QString key) const;
    QCoro::Task<void> write(QString key, QString value) const;
    // Removing an absent key is no error.
    QCoro::Task<void> deleteKey(QString key) const;
    // Every key, the organization's and the install's included.
    QCoro::Task<void> deleteAll() const;

private:
    embedding::MethodChannel channel_;
};

// The signed-in user's id from the store, else decoded once from the stored
// access token and written back. None when neither gives one.
QCoro::Task<std::optional<QString>> readCurrentUserId(const SecureStore& store);

// The user id claim of a JSON Web Token's payload, without checking its
// signature; none for any malformed token. Never throws.
std::optional<QString> decodeJwtUserId(const QString& token);

}  // namespace quillo
