#pragma once

#include "lib/base/json_bytes.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace quillo {

// The records of sign-in, sign-up, token refresh and the organization that
// the REST client passes through. Readers follow the shared lenient rule
// (absent and null read as none, a wrong kind throws JsonFormatError);
// request records give their JSON with every key present.

// The signed-in user's profile (answer of getMe and updateMyProfile). Its
// times must be ISO-8601 texts when present; anything else fails the read.
struct MyProfile {
    QString id;
    std::optional<QString> nickname;
    std::optional<QString> avatarUrl;
    std::optional<QString> bio;
    std::optional<QString> phoneNumber;
    std::optional<QString> country;
    std::optional<QDateTime> phoneVerifiedAt;
    std::optional<QString> gender;
    std::optional<QDateTime> birthday;
    std::optional<QString> displayName;
    std::optional<QDateTime> createdAt;

    static MyProfile fromJson(const QJsonObject& json);
    // The eleven keys in the order above, none as null, times as ISO-8601.
    OrderedJsonObject toJson() const;

    bool operator==(const MyProfile&) const = default;
};

// The answer of sign-in, sign-up and the token refresh. deviceId,
// accessToken, expiresInSeconds and refreshToken are required; a
// refreshTokenExpiresAt that is no ISO-8601 text fails the read.
struct AuthSession {
    QString deviceId;
    QString accessToken;
    qint64 expiresInSeconds = 0;
    QString refreshToken;
    std::optional<QDateTime> refreshTokenExpiresAt;
    std::optional<MyProfile> user;

    static AuthSession fromJson(const QJsonObject& json);
    // The form kept as the stored `loginResponse`: the six keys in the order
    // above, an absent time or user as null.
    OrderedJsonObject toJson() const;

    bool operator==(const AuthSession&) const = default;
};

// This device as the server sees it; goes inside the sign-in bodies.
struct DeviceInfo {
    QString deviceId;
    QString platform;
    QString deviceName;
    QString osVersion;
    QString appVersion;

    QJsonObject toJson() const;
    // deviceId, platform, deviceName, osVersion, appVersion, in this order.
    OrderedJsonObject toOrderedJson() const;

    bool operator==(const DeviceInfo&) const = default;
};

// The sign-in body: country, phoneNumber, password, device and tenantCode,
// sent in this order.
struct LoginRequest {
    std::optional<QString> country;
    std::optional<QString> phoneNumber;
    std::optional<QString> password;
    std::optional<DeviceInfo> device;
    std::optional<QString> tenantCode;

    QJsonObject toJson() const;
    OrderedJsonObject toOrderedJson() const;
};

struct RefreshTokenRequest {
    QString refreshToken;

    QJsonObject toJson() const;
};

// The sign-up body: country, phoneNumber, otp, password, displayName,
// device and tenantCode, sent in this order.
struct RegisterRequest {
    std::optional<QString> country;
    std::optional<QString> phoneNumber;
    std::optional<QString> otp;
    std::optional<QString> password;
    std::optional<QString> displayName;
    std::optional<DeviceInfo> device;
    std::optional<QString> tenantCode;

    QJsonObject toJson() const;
    OrderedJsonObject toOrderedJson() const;

    bool operator==(const RegisterRequest&) const = default;
};

// The one-time-code request of sign-up and of password recovery: country,
// phoneNumber and tenantCode, sent in this order.
struct PhoneOtpRequest {
    std::optional<QString> country;
    std::optional<QString> phoneNumber;
    std::optional<QString> tenantCode;

    QJsonObject toJson() const;
    OrderedJsonObject toOrderedJson() const;
};

// The password reset: country, phoneNumber, tenantCode, otp and
// newPassword, sent in this order.
struct ResetPasswordRequest {
    std::optional<QString> country;
    std::optional<QString> phoneNumber;
    std::optional<QString> tenantCode;
    std::optional<QString> otp;
    std::optional<QString> newPassword;

    QJsonObject toJson() const;
    OrderedJsonObject toOrderedJson() const;
};

// The sign-up code answer. Both numbers are required (whole numbers; a
// missing or non-number value fails the read); the code itself comes only
// where the server chooses to give it (its text form).
struct OtpChallenge {
    qint64 expiresInSeconds = 0;
    qint64 resendAfterSeconds = 0;
    std::optional<QString> debugCode;

    static OtpChallenge fromJson(const QJsonObject& json);
};

// The password-recovery code answer; both numbers required.
struct PasswordOtpChallenge {
    qint64 expiresInSeconds = 0;
    qint64 resendAfterSeconds = 0;
};
PasswordOtpChallenge otpChallengeFromJson(const QJsonObject& json);

// The password-reset answer; revokedDevices is required.
struct PasswordResetResult {
    qint64 revokedDevices = 0;

    static PasswordResetResult fromJson(const QJsonObject& json);
};

// One country of the sign-in lists. Every key is required: a missing or
// mistyped one fails the read (and with it the whole list).
struct CountryDto {
    QString code;
    QString dialCode;  // without "+"
    QString name;
    QString example;
    bool isDefault = false;

    static CountryDto fromJson(const QJsonObject& json);
    // code, dialCode, name, example, isDefault, in this order.
    OrderedJsonObject toJson() const;

    bool operator==(const CountryDto&) const = default;
};

// The organization record (answer of getMyTenant): the texts as the text
// form of whatever value came, the counts as numbers (any other kind fails
// the read), internalTransferOnly true only for the JSON value true.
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
