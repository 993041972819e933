#include "lib/transport/api/auth_records.h"

#include "lib/models/json_reader.h"

namespace quillo {

namespace {

QJsonValue orNull(const std::optional<QString>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue orNull(const std::optional<DeviceInfo>& value)
{
    return value ? QJsonValue(value->toJson()) : QJsonValue(QJsonValue::Null);
}

QString requiredText(const JsonReader& reader, const QString& key)
{
    const auto value = reader.text(key);
    if (!value)
        reader.fail(key, QStringLiteral("is required"));
    return *value;
}

}  // namespace

MyProfile MyProfile::fromJson(const QJsonObject& json)
{
    const JsonReader reader(json, QStringLiteral("MyProfile"));
    MyProfile profile;
    profile.id = reader.textForm(QStringLiteral("id")).value_or(QString());
    profile.nickname = reader.text(QStringLiteral("nickname"));
    profile.avatarUrl = reader.text(QStringLiteral("avatarUrl"));
    profile.bio = reader.text(QStringLiteral("bio"));
    profile.phoneNumber = reader.text(QStringLiteral("phoneNumber"));
    profile.country = reader.text(QStringLiteral("country"));
    profile.phoneVerifiedAt = reader.timestamp(QStringLiteral("phoneVerifiedAt"));
    profile.gender = reader.text(QStringLiteral("gender"));
    profile.birthday = reader.text(QStringLiteral("birthday"));
    profile.displayName = reader.text(QStringLiteral("displayName"));
    profile.createdAt = reader.timestamp(QStringLiteral("createdAt"));
    return profile;
}

AuthSession AuthSession::fromJson(const QJsonObject& json)
{
    const JsonReader reader(json, QStringLiteral("AuthSession"));
    AuthSession session;
    session.deviceId = requiredText(reader, QStringLiteral("deviceId"));
    session.accessToken = requiredText(reader, QStringLiteral("accessToken"));
    const auto expiresIn = reader.integer(QStringLiteral("expiresInSeconds"));
    if (!expiresIn)
        reader.fail(QStringLiteral("expiresInSeconds"), QStringLiteral("is required"));
    session.expiresInSeconds = *expiresIn;
    session.refreshToken = requiredText(reader, QStringLiteral("refreshToken"));
    session.refreshTokenExpiresAt = reader.timestampText(QStringLiteral("refreshTokenExpiresAt"));
    session.user = reader.nested(QStringLiteral("user"), &MyProfile::fromJson);
    return session;
}

QJsonObject DeviceInfo::toJson() const
{
    return {
        {QStringLiteral("deviceId"), deviceId},     {QStringLiteral("platform"), platform},
        {QStringLiteral("deviceName"), deviceName}, {QStringLiteral("osVersion"), osVersion},
        {QStringLiteral("appVersion"), appVersion},
    };
}

QJsonObject LoginRequest::toJson() const
{
    return {
        {QStringLiteral("country"), orNull(country)},       {QStringLiteral("phoneNumber"), orNull(phoneNumber)},
        {QStringLiteral("password"), orNull(password)},     {QStringLiteral("device"), orNull(device)},
        {QStringLiteral("tenantCode"), orNull(tenantCode)},
    };
}

QJsonObject RefreshTokenRequest::toJson() const
{
    return {{QStringLiteral("refreshToken"), refreshToken}};
}

QJsonObject RegisterRequest::toJson() const
{
    return {
        {QStringLiteral("country"), orNull(country)},
        {QStringLiteral("phoneNumber"), orNull(phoneNumber)},
        {QStringLiteral("otp"), orNull(otp)},
        {QStringLiteral("password"), orNull(password)},
        {QStringLiteral("displayName"), orNull(displayName)},
        {QStringLiteral("device"), orNull(device)},
        {QStringLiteral("tenantCode"), orNull(tenantCode)},
    };
}

QJsonObject PhoneOtpRequest::toJson() const
{
    return {
        {QStringLiteral("country"), orNull(country)},
        {QStringLiteral("phoneNumber"), orNull(phoneNumber)},
        {QStringLiteral("tenantCode"), orNull(tenantCode)},
    };
}

QJsonObject ResetPasswordRequest::toJson() const
{
    return {
        {QStringLiteral("country"), orNull(country)},         {QStringLiteral("phoneNumber"), orNull(phoneNumber)},
        {QStringLiteral("tenantCode"), orNull(tenantCode)},   {QStringLiteral("otp"), orNull(otp)},
        {QStringLiteral("newPassword"), orNull(newPassword)},
    };
}

OtpChallenge OtpChallenge::fromJson(const QJsonObject& json)
{
    const JsonReader reader(json, QStringLiteral("OtpChallenge"));
    return {reader.integer(QStringLiteral("expiresInSeconds")), reader.integer(QStringLiteral("resendAfterSeconds")),
            reader.textForm(QStringLiteral("debugCode"))};
}

PasswordOtpChallenge otpChallengeFromJson(const QJsonObject& json)
{
    const JsonReader reader(json, QStringLiteral("PasswordOtpChallenge"));
    return {reader.integer(QStringLiteral("expiresInSeconds")), reader.integer(QStringLiteral("resendAfterSeconds"))};
}

PasswordResetResult PasswordResetResult::fromJson(const QJsonObject& json)
{
    const JsonReader reader(json, QStringLiteral("PasswordResetResult"));
    return {reader.integer(QStringLiteral("revokedDevices"))};
}

CountryDto CountryDto::fromJson(const QJsonObject& json)
{
    const JsonReader reader(json, QStringLiteral("CountryDto"));
    CountryDto country;
    country.code = reader.text(QStringLiteral("code"));
    country.dialCode = reader.text(QStringLiteral("dialCode"));
    country.name = reader.text(QStringLiteral("name"));
    country.example = reader.text(QStringLiteral("example"));
    country.isDefault = reader.truthOr(QStringLiteral("isDefault"), false);
    return country;
}

TenantInfo TenantInfo::fromJson(const QJsonObject& json)
{
    const JsonReader reader(json, QStringLiteral("TenantInfo"));
    TenantInfo tenant;
    tenant.code = reader.text(QStringLiteral("code"));
    tenant.name = reader.text(QStringLiteral("name"));
    tenant.apiBaseUrl = reader.text(QStringLiteral("apiBaseUrl"));
    tenant.joinPolicy = reader.text(QStringLiteral("joinPolicy"));
    tenant.id = reader.textForm(QStringLiteral("id"));
    tenant.walletCurrency = reader.text(QStringLiteral("walletCurrency"));
    tenant.backgroundUrl = reader.text(QStringLiteral("backgroundUrl"));
    tenant.backgroundDarkUrl = reader.text(QStringLiteral("backgroundDarkUrl"));
    tenant.chatBackgroundUrl = reader.text(QStringLiteral("chatBackgroundUrl"));
    tenant.memberCount = reader.integer(QStringLiteral("memberCount"));
    tenant.pendingCount = reader.integer(QStringLiteral("pendingCount"));
    tenant.redPacketMaxCount = reader.integer(QStringLiteral("redPacketMaxCount"));
    tenant.internalTransferOnly = reader.truth(QStringLiteral("internalTransferOnly"));
    tenant.region = reader.text(QStringLiteral("region"));
    return tenant;
}

}  // namespace quillo
