#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace quillo {

// The records of the signed-in account and teen mode that the REST client
// passes through. Readers follow the shared lenient rule (absent and null
// read as none, a wrong kind throws JsonFormatError).

// A profile change. Each field: none leaves the key out; a value sends it;
// an empty inner value sends null, which clears the field.
struct ProfileUpdate {
    std::optional<std::optional<QString>> bio;
    std::optional<std::optional<QString>> avatarFileId;
    std::optional<std::optional<QString>> gender;
    std::optional<std::optional<QString>> birthday;
    std::optional<std::optional<QString>> displayName;
    std::optional<std::optional<QString>> nickname;

    QJsonObject toJson() const;
};

// The fields a copy of NotificationSettings replaces; none keeps the field.
struct NotificationSettingsChanges {
    std::optional<bool> pushEnabled = std::nullopt;
    std::optional<bool> messageNotifications = std::nullopt;
    std::optional<bool> groupNotifications = std::nullopt;
    std::optional<bool> callNotifications = std::nullopt;
    std::optional<bool> showMessagePreview = std::nullopt;
    std::optional<bool> sound = std::nullopt;
    std::optional<bool> vibrate = std::nullopt;
};

// Seven switches. A missing key or null reads as on; a value that is no
// truth value fails the read.
struct NotificationSettings {
    bool pushEnabled = true;
    bool messageNotifications = true;
    bool groupNotifications = true;
    bool callNotifications = true;
    bool showMessagePreview = true;
    bool sound = true;
    bool vibrate = true;

    static NotificationSettings fromJson(const QJsonObject& json);
    // All seven keys, always.
    QJsonObject toJson() const;
    NotificationSettings copyWith(const NotificationSettingsChanges& changes) const;
    bool operator==(const NotificationSettings&) const = default;
};

struct PrivacySettingsChanges {
    std::optional<bool> showOnlineStatus = std::nullopt;
    std::optional<bool> showReadReceipts = std::nullopt;
    std::optional<bool> searchableByPhone = std::nullopt;
    std::optional<bool> allowGroupInvites = std::nullopt;
};

// Four switches, read like the notification switches.
struct PrivacySettings {
    bool showOnlineStatus = true;
    bool showReadReceipts = true;
    bool searchableByPhone = true;
    bool allowGroupInvites = true;

    static PrivacySettings fromJson(const QJsonObject& json);
    // All four keys, always.
    QJsonObject toJson() const;
    PrivacySettings copyWith(const PrivacySettingsChanges& changes) const;
    bool operator==(const PrivacySettings&) const = default;
};

// `theme` and `language`, each only when set; any text is kept unchanged, a
// value that is no text fails the read.
struct AppearanceSettings {
    std::optional<QString> theme;
    std::optional<QString> language;

    static AppearanceSettings fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const AppearanceSettings&) const = default;
};

// The account's settings document: the three groups are always there; a
// group that is missing or not an object reads as its defaults.
struct UserSettings {
    NotificationSettings notifications;
    PrivacySettings privacy;
    AppearanceSettings appearance;

    static UserSettings fromJson(const QJsonObject& json);
    bool operator==(const UserSettings&) const = default;
};

// A settings change: each group only when set, each written whole.
struct UserSettingsPatch {
    std::optional<NotificationSettings> notifications;
    std::optional<PrivacySettings> privacy;
    std::optional<AppearanceSettings> appearance;

    QJsonObject toJson() const;
};

// The kind of a signed-in device; its text form is "DevicePlatform." and the
// member's name.
enum class DevicePlatform { ios, android, web, desktop, unknown };
QString toString(DevicePlatform platform);
// The wire text upper-cased against "IOS", "ANDROID", "WEB" and "DESKTOP";
// anything else, none included, is unknown.
DevicePlatform devicePlatformFromWire(const std::optional<QString>& text);

// One entry of the signed-in devices. `id`, `platform`, `deviceName`,
// `osVersion`, `appVersion` and `lastIp` must be texts when present and
// `current` a truth value; `lastActiveAt` and `createdAt` never fail the read
// (a text that is no time gives none). `osVersion`, `appVersion` and
// `createdAt` are checked, not kept.
struct SignedInDevice {
    QString id;
    DevicePlatform platform = DevicePlatform::unknown;
    QString deviceName;
    std::optional<QString> lastIp;
    std::optional<QDateTime> lastActiveAt;
    bool current = false;

    static SignedInDevice fromJson(const QJsonObject& json);
};

struct DeviceSignOutResult {
    std::optional<qint64> revoked;
    static DeviceSignOutResult fromJson(const QJsonObject& json);
};

struct PasswordChange {
    QString currentPassword;
    QString newPassword;
    QJsonObject toJson() const;
};

struct PasswordChangeResult {
    std::optional<qint64> revokedDevices;
    static PasswordChangeResult fromJson(const QJsonObject& json);
};

// Both keys required.
struct NicknameAvailability {
    QString nickname;
    bool available = false;
    static NicknameAvailability fromJson(const QJsonObject& json);
};

// The account's counts. `friends`, `groups` and `directChats` must be numbers
// or null; only `groups` is kept, cut toward zero, 0 when absent.
struct MeStats {
    qint64 groups = 0;
};
MeStats meStatsFromJson(const QJsonObject& json);

// The body of the account deletion: the current password.
struct AccountDeletionRequest {
    QString password;
    QJsonObject toJson() const;
};

// The lock teen mode is in; its text form is "TeenModeLockReason." and the
// member's name.
enum class TeenModeLockReason { night, dailyLimit };
QString toString(TeenModeLockReason reason);
// "NIGHT" and "DAILY_LIMIT"; none for any other value of any kind.
std::optional<TeenModeLockReason> teenModeLockReasonFromWire(const QJsonValue& value);

// The answer of every teen-mode endpoint. The server decides every limit and
// day boundary; the app keeps only what it shows and schedules by. Missing
// or null keys take the defaults below. A present value of the wrong kind
// fails the read for "featureEnabled", "enabled" and "unlockedToday" (truth
// values), "dailyMinutes", "usedSeconds" and "remainingSeconds" (numbers,
// fraction dropped) and "nightStart", "nightEnd" and "timeZone" (texts);
// "timeZone" and "unlockedToday" are checked and not kept. "serverTime" and
// "lockReason" never fail the read: the first is not kept, the second is
// none for anything but its two wire values.
struct TeenModeStatus {
    bool featureEnabled = false;
    bool enabled = false;
    qint64 dailyMinutes = 40;
    QString nightStart = QStringLiteral("22:00");
    QString nightEnd = QStringLiteral("06:00");
    qint64 usedSeconds = 0;
    qint64 remainingSeconds = 0;
    std::optional<TeenModeLockReason> lockReason;

    static TeenModeStatus fromJson(const QJsonObject& json);
    bool operator==(const TeenModeStatus&) const = default;
};

struct TeenModePin {
    QString pin;
    QJsonObject toJson() const;
};

}  // namespace quillo
