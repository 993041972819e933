#pragma once

#include <QDateTime>
#include <QJsonObject>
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

struct NotificationSettings {
    std::optional<bool> pushEnabled;
    std::optional<bool> messageNotifications;
    std::optional<bool> groupNotifications;
    std::optional<bool> callNotifications;
    std::optional<bool> showMessagePreview;
    std::optional<bool> sound;
    std::optional<bool> vibrate;

    static NotificationSettings fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

struct PrivacySettings {
    std::optional<bool> showOnlineStatus;
    std::optional<bool> showReadReceipts;
    std::optional<bool> searchableByPhone;
    std::optional<bool> allowGroupInvites;

    static PrivacySettings fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

// `theme` and `language`, each only when set.
struct AppearanceSettings {
    std::optional<QString> theme;
    std::optional<QString> language;

    static AppearanceSettings fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

struct UserSettings {
    std::optional<NotificationSettings> notifications;
    std::optional<PrivacySettings> privacy;
    std::optional<AppearanceSettings> appearance;

    static UserSettings fromJson(const QJsonObject& json);
};

// A settings change: each group only when set.
struct UserSettingsPatch {
    std::optional<NotificationSettings> notifications;
    std::optional<PrivacySettings> privacy;
    std::optional<AppearanceSettings> appearance;

    QJsonObject toJson() const;
};

struct SignedInDevice {
    QString id;
    std::optional<QString> platform;
    std::optional<QString> deviceName;
    std::optional<QString> osVersion;
    std::optional<QString> appVersion;
    std::optional<QString> lastIp;
    std::optional<QDateTime> lastActiveAt;
    std::optional<QDateTime> createdAt;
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

struct MeStats {
    std::optional<qint64> friends;
    std::optional<qint64> groups;
    std::optional<qint64> directChats;
};
MeStats meStatsFromJson(const QJsonObject& json);

struct AccountDeletionBody {
    QString password;
    QJsonObject toJson() const;
};

struct TeenModeStatus {
    std::optional<QDateTime> serverTime;
    std::optional<bool> featureEnabled;
    std::optional<bool> enabled;
    std::optional<qint64> dailyMinutes;
    std::optional<QString> nightStart;
    std::optional<QString> nightEnd;
    std::optional<QString> timeZone;
    std::optional<qint64> usedSeconds;
    std::optional<qint64> remainingSeconds;
    std::optional<bool> unlockedToday;
    std::optional<QString> lockReason;

    static TeenModeStatus fromJson(const QJsonObject& json);
};

struct TeenModePin {
    QString pin;
    QJsonObject toJson() const;
};

}  // namespace quillo
