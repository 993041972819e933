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
