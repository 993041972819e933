/*
 * Converts account data between JSON and typed records: profile, settings, devices, password,
 * nickname and teen mode. Incoming objects are read through a JsonReader that carries the record's
 * name, and most missing values fall back to a default while a few are required. Outgoing settings
 * groups are written in full, whereas update and patch objects leave out what was not set. The
 * copyWith methods apply partial changes to a whole group, which can then be sent inside a
 * UserSettingsPatch.
 */
#include "lib/transport/api/account_records.h"

#include "lib/models/json_reader.h"
#include "lib/models/json_writer.h"

namespace quillo {

namespace {

// Tells three cases apart. No outer value means unchanged and writes no key; an outer value with
// an empty inner one writes null; a text writes that text. For "bio" this gives no key, "bio":
// null or "bio": "hi".
void insertChange(QJsonObject& json, const char* key, const std::optional<std::optional<QString>>& change)
{
    if (!change)
        return;
    json.insert(QLatin1String(key), *change ? QJsonValue(**change) : QJsonValue(QJsonValue::Null));
}

// Reads a text that has no sensible default. The dereference after the check relies on fail not
// returning.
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

// A switch missing from the object counts as on, so an empty object gives settings with everything
// enabled.
NotificationSettings NotificationSettings::fromJson(const QJsonObject& json)
{
    const JsonReader reader(json, QStringLiteral("NotificationSettings"));
    NotificationSettings settings;
    settings.pushEnabled = reader.truthOr(QStringLiteral("pushEnabled"), true);
    settings.messageNotifications = reader.truthOr(QStringLiteral("messageNotifications"), true);
    settings.groupNotifications = reader.truthOr(QStringLiteral("groupNotifications"), true);
    settings.callNotifications = reader.truthOr(QStringLiteral("callNotifications"), true);
    settings.showMessagePreview = reader.truthOr(QStringLiteral("showMessagePreview"), true);
    settings.sound = reader.truthOr(QStringLiteral("sound"), true);
    settings.vibrate = reader.truthOr(QStringLiteral("vibrate"), true);
    return settings;
}

// Writes every switch, changed or not, so a patch that carries this group sends the complete
// group.
QJsonObject NotificationSettings::toJson() const
{
    return {{QStringLiteral("pushEnabled"), pushEnabled},
            {QStringLiteral("messageNotifications"), messageNotifications},
            {QStringLiteral("groupNotifications"), groupNotifications},
            {QStringLiteral("callNotifications"), callNotifications},
            {QStringLiteral("showMessagePreview"), showMessagePreview},
            {QStringLiteral("sound"), sound},
            {QStringLiteral("vibrate"), vibrate}};
}

// Takes each changed value and keeps the current one where no change is given. A change to false
// still counts, because it is present: with only sound set to false, sound goes off and the other
// switches stay.
NotificationSettings NotificationSettings::copyWith(const NotificationSettingsChanges& changes) const
{
    NotificationSettings copy = *this;
    copy.pushEnabled = changes.pushEnabled.value_or(pushEnabled);
    copy.messageNotifications = changes.messageNotifications.value_or(messageNotifications);
    copy.groupNotifications = changes.groupNotifications.value_or(groupNotifications);
    copy.callNotifications = changes.callNotifications.value_or(callNotifications);
    copy.showMessagePreview = changes.showMessagePreview.value_or(showMessagePreview);
    copy.sound = changes.sound.value_or(sound);
    copy.vibrate = changes.vibrate.value_or(vibrate);
    return copy;
}

// Missing values count as allowed here too: an object holding only "showReadReceipts": false turns
// off the receipts and leaves the rest on.
PrivacySettings PrivacySettings::fromJson(const QJsonObject& json)
{
    const JsonReader reader(json, QStringLiteral("PrivacySettings"));
    PrivacySettings settings;
    settings.showOnlineStatus = reader.truthOr(QStringLiteral("showOnlineStatus"), true);
    settings.showReadReceipts = reader.truthOr(QStringLiteral("showReadReceipts"), true);
    settings.searchableByPhone = reader.truthOr(QStringLiteral("searchableByPhone"), true);
    settings.allowGroupInvites = reader.truthOr(QStringLiteral("allowGroupInvites"), true);
    return settings;
}

QJsonObject PrivacySettings::toJson() const
{
    return {{QStringLiteral("showOnlineStatus"), showOnlineStatus},
            {QStringLiteral("showReadReceipts"), showReadReceipts},
            {QStringLiteral("searchableByPhone"), searchableByPhone},
            {QStringLiteral("allowGroupInvites"), allowGroupInvites}};
}

// Returns a changed copy and leaves this object as it was, so the caller can keep the old settings
// to return to.
PrivacySettings PrivacySettings::copyWith(const PrivacySettingsChanges& changes) const
{
    PrivacySettings copy = *this;
    copy.showOnlineStatus = changes.showOnlineStatus.value_or(showOnlineStatus);
    copy.showReadReceipts = changes.showReadReceipts.value_or(showReadReceipts);
    copy.searchableByPhone = changes.searchableByPhone.value_or(searchableByPhone);
    copy.allowGroupInvites = changes.allowGroupInvites.value_or(allowGroupInvites);
    return copy;
}

AppearanceSettings AppearanceSettings::fromJson(const QJsonObject& json)
{
    const JsonReader reader(json, QStringLiteral("AppearanceSettings"));
    // The braces fill the members by position, theme before language. Both are read as text, so a
    // swapped order could go unnoticed by the compiler. Neither gets a default here.
    return {reader.text(QStringLiteral("theme")), reader.text(QStringLiteral("language"))};
}

// A theme or language that is not set is left out, unlike in insertChange, which can also write
// null.
QJsonObject AppearanceSettings::toJson() const
{
    QJsonObject json;
    insertIfPresent(json, "theme", theme);
    insertIfPresent(json, "language", language);
    return json;
}

// Each group is read by its own fromJson. A missing group keeps the values of a
// default-constructed one, so a partial answer still gives complete settings.
UserSettings UserSettings::fromJson(const QJsonObject& json)
{
    const JsonReader reader(json, QStringLiteral("UserSettings"));
    UserSettings settings;
    if (auto notifications = reader.nested(QStringLiteral("notifications"), &NotificationSettings::fromJson))
        settings.notifications = *notifications;
    if (auto privacy = reader.nested(QStringLiteral("privacy"), &PrivacySettings::fromJson))
        settings.privacy = *privacy;
    if (auto appearance = reader.nested(QStringLiteral("appearance"), &AppearanceSettings::fromJson))
        settings.appearance = *appearance;
    return settings;
}

// Only the groups that are set appear, but each with its own full output: with privacy alone, the
// result is one "privacy" object with its four switches. A group that is set but writes nothing
// still appears, as an empty object.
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

// Gives a name for the enum value, not the wire form: devicePlatformFromWire would read
// "DevicePlatform.ios" as unknown. The empty text at the end covers values outside the enum.
QString toString(DevicePlatform platform)
{
    switch (platform) {
    case DevicePlatform::ios: return QStringLiteral("DevicePlatform.ios");
    case DevicePlatform::android: return QStringLiteral("DevicePlatform.android");
    case DevicePlatform::web: return QStringLiteral("DevicePlatform.web");
    case DevicePlatform::desktop: return QStringLiteral("DevicePlatform.desktop");
    case DevicePlatform::unknown: return QStringLiteral("DevicePlatform.unknown");
    }
    return {};
}

// Ignores case, so "iOS" and "ios" both match. A missing or unfamiliar platform becomes unknown
// instead of failing the whole device.
DevicePlatform devicePlatformFromWire(const std::optional<QString>& text)
{
    if (!text)
        return DevicePlatform::unknown;
    const QString upper = text->toUpper();
    if (upper == QLatin1String("IOS"))
        return DevicePlatform::ios;
    if (upper == QLatin1String("ANDROID"))
        return DevicePlatform::android;
    if (upper == QLatin1String("WEB"))
        return DevicePlatform::web;
    if (upper == QLatin1String("DESKTOP"))
        return DevicePlatform::desktop;
    return DevicePlatform::unknown;
}

// Missing texts for the id and name become empty, while the last address and activity time are
// read without a default. The OS and app versions are named to the reader but not kept.
SignedInDevice SignedInDevice::fromJson(const QJsonObject& json)
{
    const JsonReader reader(json, QStringLiteral("SignedInDevice"));
    SignedInDevice device;
    device.id = reader.textOr(QStringLiteral("id"), QString());
    device.platform = devicePlatformFromWire(reader.text(QStringLiteral("platform")));
    device.deviceName = reader.textOr(QStringLiteral("deviceName"), QString());
    reader.ignoreText(QStringLiteral("osVersion"));
    reader.ignoreText(QStringLiteral("appVersion"));
    device.lastIp = reader.text(QStringLiteral("lastIp"));
    device.lastActiveAt = reader.timestamp(QStringLiteral("lastActiveAt"));
    // Without an explicit mark, a device is not taken for the current one.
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

// Both values are required, unlike in the settings records: a default for "available" would
// present an answer the server never gave.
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

// Only the group count is kept, 0 when missing; the friend and direct chat counts are read and
// dropped.
MeStats meStatsFromJson(const QJsonObject& json)
{
    const JsonReader reader(json, QStringLiteral("MeStats"));
    (void)reader.integer(QStringLiteral("friends"));
    (void)reader.integer(QStringLiteral("directChats"));
    MeStats stats;
    stats.groups = reader.integerOr(QStringLiteral("groups"), 0);
    return stats;
}

QJsonObject AccountDeletionRequest::toJson() const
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

// Matches the exact upper-case text, unlike devicePlatformFromWire: "NIGHT" gives night, "night"
// gives no reason. Null, a number or an unfamiliar text also gives none, so a new reason does not
// fail the status.
std::optional<TeenModeLockReason> teenModeLockReasonFromWire(const QJsonValue& value)
{
    if (value == QJsonValue(QStringLiteral("NIGHT")))
        return TeenModeLockReason::night;
    if (value == QJsonValue(QStringLiteral("DAILY_LIMIT")))
        return TeenModeLockReason::dailyLimit;
    return std::nullopt;
}

// Each default is the field's own value in a freshly built status, so the defaults are set in the
// type and not repeated here.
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
    // Passed on as a raw JSON value, because the conversion accepts null and other non-text values
    // as no lock.
    status.lockReason = teenModeLockReasonFromWire(reader.value(QStringLiteral("lockReason")));
    // The time zone and today's unlock mark are named to the reader, but the status does not hold
    // them.
    reader.ignoreText(QStringLiteral("timeZone"));
    reader.ignoreTruth(QStringLiteral("unlockedToday"));
    return status;
}

QJsonObject TeenModePin::toJson() const
{
    return {{QStringLiteral("pin"), pin}};
}

}  // namespace quillo
