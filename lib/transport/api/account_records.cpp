#include "lib/transport/api/account_records.h"

#include "lib/models/json_reader.h"
#include "lib/models/json_writer.h"

namespace quillo {

namespace {

void insertChange(QJsonObject& json, const char* key, const std::optional<std::optional<QString>>& change)
{
    if (!change)
        return;
    json.insert(QLatin1String(key), *change ? QJsonValue(**change) : QJsonValue(QJsonValue::Null));
}

QString requiredText(const JsonReader& reader, const QString& key)
{
    const auto value = reader.text(key);
    if (!value)
        reader.fail(key, QStringLiteral("is required"));
    return *value;
}

}  // namespace

QJsonObject ProfileUpdate::toJson() const
{
    QJsonObject json;
    insertChange(json, "bio", bio);
    insertChange(json, "avatarFileId", avatarFileId);
    insertChange(json, "gender", gender);
    insertChange(json, "birthday", birthday);
    insertChange(json, "displayName", displayName);
    insertChange(json, "nickname", nickname);
    return json;
}

NotificationSettings NotificationSettings::fromJson(const QJsonObject& json)
{
    const JsonReader reader(json, QStringLiteral("NotificationSettings"));
    return {reader.truth(QStringLiteral("pushEnabled")),
            reader.truth(QStringLiteral("messageNotifications")),
            reader.truth(QStringLiteral("groupNotifications")),
            reader.truth(QStringLiteral("callNotifications")),
            reader.truth(QStringLiteral("showMessagePreview")),
            reader.truth(QStringLiteral("sound")),
            reader.truth(QStringLiteral("vibrate"))};
}

QJsonObject NotificationSettings::toJson() const
{
    QJsonObject json;
    insertIfPresent(json, "pushEnabled", pushEnabled);
    insertIfPresent(json, "messageNotifications", messageNotifications);
    insertIfPresent(json, "groupNotifications", groupNotifications);
    insertIfPresent(json, "callNotifications", callNotifications);
    insertIfPresent(json, "showMessagePreview", showMessagePreview);
    insertIfPresent(json, "sound", sound);
    insertIfPresent(json, "vibrate", vibrate);
    return json;
}

PrivacySettings PrivacySettings::fromJson(const QJsonObject& json)
{
    const JsonReader reader(json, QStringLiteral("PrivacySettings"));
    return {reader.truth(QStringLiteral("showOnlineStatus")), reader.truth(QStringLiteral("showReadReceipts")),
            reader.truth(QStringLiteral("searchableByPhone")), reader.truth(QStringLiteral("allowGroupInvites"))};
}

QJsonObject PrivacySettings::toJson() const
{
    QJsonObject json;
    insertIfPresent(json, "showOnlineStatus", showOnlineStatus);
    insertIfPresent(json, "showReadReceipts", showReadReceipts);
    insertIfPresent(json, "searchableByPhone", searchableByPhone);
    insertIfPresent(json, "allowGroupInvites", allowGroupInvites);
    return json;
}

AppearanceSettings AppearanceSettings::fromJson(const QJsonObject& json)
{
    const JsonReader reader(json, QStringLiteral("AppearanceSettings"));
    return {reader.text(QStringLiteral("theme")), reader.text(QStringLiteral("language"))};
}

QJsonObject AppearanceSettings::toJson() const
{
    QJsonObject json;
    insertIfPresent(json, "theme", theme);
    insertIfPresent(json, "language", language);
    return json;
}

UserSettings UserSettings::fromJson(const QJsonObject& json)
{
    const JsonReader reader(json, QStringLiteral("UserSettings"));
    return {reader.nested(QStringLiteral("notifications"), &NotificationSettings::fromJson),
            reader.nested(QStringLiteral("privacy"), &PrivacySettings::fromJson),
            reader.nested(QStringLiteral("appearance"), &AppearanceSettings::fromJson)};
}

QJsonObject UserSettingsPatch::toJson() const
{
    QJsonObject json;
    if (notifications)
        json.insert(QStringLiteral("notifications"), notifications->toJson());
    if (privacy)
        json.insert(QStringLiteral("privacy"), privacy->toJson());
    if (appearance)
        json.insert(QStringLiteral("appearance"), appearance->toJson());
    return json;
}

SignedInDevice SignedInDevice::fromJson(const QJsonObject& json)
{
    const JsonReader reader(json, QStringLiteral("SignedInDevice"));
    SignedInDevice device;
    device.id = reader.textForm(QStringLiteral("id")).value_or(QString());
    device.platform = reader.text(QStringLiteral("platform"));
    device.deviceName = reader.text(QStringLiteral("deviceName"));
    device.osVersion = reader.text(QStringLiteral("osVersion"));
    device.appVersion = reader.text(QStringLiteral("appVersion"));
    device.lastIp = reader.text(QStringLiteral("lastIp"));
    device.lastActiveAt = reader.timestamp(QStringLiteral("lastActiveAt"));
    device.createdAt = reader.timestamp(QStringLiteral("createdAt"));
    device.current = reader.truthOr(QStringLiteral("current"), false);
    return device;
}

DeviceSignOutResult DeviceSignOutResult::fromJson(const QJsonObject& json)
{
    return {JsonReader(json, QStringLiteral("DeviceSignOutResult")).integer(QStringLiteral("revoked"))};
}

QJsonObject PasswordChange::toJson() const
{
    return {{QStringLiteral("currentPassword"), currentPassword}, {QStringLiteral("newPassword"), newPassword}};
}

PasswordChangeResult PasswordChangeResult::fromJson(const QJsonObject& json)
{
    return {JsonReader(json, QStringLiteral("PasswordChangeResult")).integer(QStringLiteral("revokedDevices"))};
}

NicknameAvailability NicknameAvailability::fromJson(const QJsonObject& json)
{
    const JsonReader reader(json, QStringLiteral("NicknameAvailability"));
    NicknameAvailability availability;
    availability.nickname = requiredText(reader, QStringLiteral("nickname"));
    const auto available = reader.truth(QStringLiteral("available"));
    if (!available)
        reader.fail(QStringLiteral("available"), QStringLiteral("is required"));
    availability.available = *available;
    return availability;
}

MeStats meStatsFromJson(const QJsonObject& json)
{
    const JsonReader reader(json, QStringLiteral("MeStats"));
    return {reader.integer(QStringLiteral("friends")), reader.integer(QStringLiteral("groups")),
            reader.integer(QStringLiteral("directChats"))};
}

QJsonObject AccountDeletionBody::toJson() const
{
    return {{QStringLiteral("password"), password}};
}

QString toString(TeenModeLockReason reason)
{
    switch (reason) {
    case TeenModeLockReason::night: return QStringLiteral("TeenModeLockReason.night");
    case TeenModeLockReason::dailyLimit: return QStringLiteral("TeenModeLockReason.dailyLimit");
    }
    return {};
}

std::optional<TeenModeLockReason> teenModeLockReasonFromWire(const QJsonValue& value)
{
    if (value == QJsonValue(QStringLiteral("NIGHT")))
        return TeenModeLockReason::night;
    if (value == QJsonValue(QStringLiteral("DAILY_LIMIT")))
        return TeenModeLockReason::dailyLimit;
    return std::nullopt;
}

TeenModeStatus TeenModeStatus::fromJson(const QJsonObject& json)
{
    const JsonReader reader(json, QStringLiteral("TeenModeStatus"));
    TeenModeStatus status;
    status.featureEnabled = reader.truthOr(QStringLiteral("featureEnabled"), status.featureEnabled);
    status.enabled = reader.truthOr(QStringLiteral("enabled"), status.enabled);
    status.dailyMinutes = reader.integerOr(QStringLiteral("dailyMinutes"), status.dailyMinutes);
    status.nightStart = reader.textOr(QStringLiteral("nightStart"), status.nightStart);
    status.nightEnd = reader.textOr(QStringLiteral("nightEnd"), status.nightEnd);
    status.usedSeconds = reader.integerOr(QStringLiteral("usedSeconds"), status.usedSeconds);
    status.remainingSeconds = reader.integerOr(QStringLiteral("remainingSeconds"), status.remainingSeconds);
    status.lockReason = teenModeLockReasonFromWire(reader.value(QStringLiteral("lockReason")));
    reader.ignoreText(QStringLiteral("timeZone"));
    reader.ignoreTruth(QStringLiteral("unlockedToday"));
    return status;
}

QJsonObject TeenModePin::toJson() const
{
    return {{QStringLiteral("pin"), pin}};
}

}  // namespace quillo
