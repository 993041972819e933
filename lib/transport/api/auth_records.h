#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace quillo {

// The records of sign-in, sign-up, token refresh and the organization that
// the REST client passes through. Readers follow the shared lenient rule
// (absent and null read as none, a wrong kind throws JsonFormatError);
// request records give their JSON with every key present.

// The signed-in user's profile (answer of getMe and updateMyProfile).
struct MyProfile {
    QString id;
    std::optional<QString> nickname;
    std::optional<QString> avatarUrl;
    std::optional<QString> bio;
    std::optional<QString> phoneNumber;
    std::optional<QString> country;
    std::optional<QDateTime> phoneVerifiedAt;
    std::optional<QString> gender;
    std::optional<QString> birthday;
    std::optional<QString> displayName;
    std::optional<QDateTime> createdAt;

    static MyProfile fromJson(const QJsonObject& json);
};

// The answer of sign-in, sign-up and the token refresh. deviceId,
// accessToken, expiresInSeconds and refreshToken are required.
struct AuthSession {
    QString deviceId;
    QString accessToken;
    qint64 expiresInSeconds = 0;
    QString refreshToken;
    std::optional<QDateTime> refreshTokenExpiresAt;
    std::optional<MyProfile> user;

    static AuthSession fromJson(const QJsonObject& json);
};

// This device as the server sees it; goes inside the sign-in bodies.
struct DeviceInfo {
    QString deviceId;
    QString platform;
    QString deviceName;
    QString osVersion;
    QString appVersion;

    QJsonObject toJson() const;
};

struct LoginRequest {
    std::optional<QString> country;
    std::optional<QString> phoneNumber;
    std::optional<QString> password;
    std::optional<DeviceInfo> device;
    std::optional<QString> tenantCode;

    QJsonObject toJson() const;
};

struct RefreshTokenRequest {
    QString refreshToken;

    QJsonObject toJson() const;
};

struct RegisterRequest {
    std::optional<QString> country;
    std::optional<QString> phoneNumber;
    std::optional<QString> otp;
    std::optional<QString> password;
    std::optional<QString> displayName;
    std::optional<DeviceInfo> device;
    std::optional<QString> tenantCode;

    QJsonObject toJson() const;
};

// The one-time-code request of sign-up and of password recovery.
struct PhoneOtpRequest {
    std::optional<QString> country;
    std::optional<QString> phoneNumber;
    std::optional<QString> tenantCode;

    QJsonObject toJson() const;
};

struct ResetPasswordRequest {
    std::optional<QString> country;
    std::optional<QString> phoneNumber;
    std::optional<QString> tenantCode;
    std::optional<QString> otp;
    std::optional<QString> newPassword;

    QJsonObject toJson() const;
};

// The sign-up code answer.
struct OtpChallenge {
    std::optional<qint64> expiresInSeconds;
    std::optional<qint64> resendAfterSeconds;
    std::optional<QString> debugCode;

    static OtpChallenge fromJson(const QJsonObject& json);
};

// The password-recovery code answer.
struct PasswordOtpChallenge {
    std::optional<qint64> expiresInSeconds;
    std::optional<qint64> resendAfterSeconds;
};
PasswordOtpChallenge otpChallengeFromJson(const QJsonObject& json);

struct PasswordResetResult {
    std::optional<qint64> revokedDevices;

    static PasswordResetResult fromJson(const QJsonObject& json);
};

struct CountryDto {
    std::optional<QString> code;
    std::optional<QString> dialCode;
    std::optional<QString> name;
    std::optional<QString> example;
    bool isDefault = false;

    static CountryDto fromJson(const QJsonObject& json);
};

// The organization record (answer of getMyTenant).
struct TenantInfo {
    std::optional<QString> code;
    std::optional<QString> name;
    std::optional<QString> apiBaseUrl;
    std::optional<QString> joinPolicy;
    std::optional<QString> id;
    std::optional<QString> walletCurrency;
    std::optional<QString> backgroundUrl;
    std::optional<QString> backgroundDarkUrl;
    std::optional<QString> chatBackgroundUrl;
    std::optional<qint64> memberCount;
    std::optional<qint64> pendingCount;
    std::optional<qint64> redPacketMaxCount;
    std::optional<bool> internalTransferOnly;
    std::optional<QString> region;

    static TenantInfo fromJson(const QJsonObject& json);
};

}  // namespace quillo
