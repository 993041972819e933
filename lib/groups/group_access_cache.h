#pragma once

#include "lib/base/json_bytes.h"
#include "lib/models/group_conversation.h"
#include "lib/models/group_types.h"
#include "lib/transport/api/group_records.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace quillo {

class AppPreferences;

// A stored snapshot that cannot be read back: its text names the fault.
class GroupCacheFormatError : public std::runtime_error {
public:
    explicit GroupCacheFormatError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// What a group page needs before the server answers: owner, my role,
// settings, abilities and feature flags of one group.
struct GroupAccessSnapshot {
    QString groupId;
    QString ownerId;
    GroupRole myRole = GroupRole::Member;
    GroupSettings settings;
    std::optional<GroupAbilities> abilities;
    QMap<QString, bool> features;
    // The group's features answer; none while it was never loaded.
    std::optional<QMap<QString, bool>> effectiveFeatures;
    QDateTime cachedAtUtc;

    // My role by the conversation's rule; the time turned into UTC.
    static GroupAccessSnapshot fromConversation(const GroupConversation& group, const QDateTime& time,
                                                std::optional<QMap<QString, bool>> effectiveFeatures = std::nullopt);
    // The conversation with this snapshot's owner, settings, abilities (kept
    // when the snapshot has none), features and my role.
    GroupConversation applyTo(const GroupConversation& group) const;

    // Keys in order: version 1, groupId, ownerId, myRole (the role's name in
    // lower case), settings, abilities (only when present), features,
    // effectiveFeatures (only when present), cachedAtUtc.
    OrderedJsonObject toJson() const;
    // Throws GroupCacheFormatError for another version or without settings,
    // JsonFormatError for a value of the wrong kind.
    static GroupAccessSnapshot fromJson(const QJsonObject& json);

    bool operator==(const GroupAccessSnapshot&) const = default;
};

// The group's daily check-in as the server last told it.
struct GroupCheckInSnapshot {
    QString groupId;
    QString today;     // the group's current day, as the server gave it
    QString timezone;  // the group's time zone name
    bool checkedInToday = false;
    qint64 currentStreak = 0;
    std::optional<GroupCheckInRecord> checkin;
    QDateTime cachedAtUtc;

    // Keys in order: version 1, groupId, today, timezone, checkedInToday,
    // currentStreak, checkin (only when present), cachedAtUtc.
    OrderedJsonObject toJson() const;
    static GroupCheckInSnapshot fromJson(const QJsonObject& json);
    // A status answer as the group's snapshot: today and timezone "" when
    // none, cachedAtUtc `at` in UTC.
    static GroupCheckInSnapshot fromStatus(const GroupCheckInStatus& status, const QDateTime& at,
                                           const QString& groupId);

    bool operator==(const GroupCheckInSnapshot&) const = default;
};

// The key begins with "group_access.v1." or "group_checkin.v1.", dots included.
bool isGroupCacheKey(const QString& key);

// Per signed-in account and group, the last access and check-in snapshots, in
// memory and in the preferences under "group_access.v1." / "group_checkin.v1."
// + user id + "." + group id, so that a group page is right from its first
// frame. Without a signed-in user or a group id, reads give none and writes
// and removals do nothing. A stored text that cannot be read back is logged,
// deleted and read as none. Writes fill memory first, then await the
// preference write, whose failure reaches the caller.
class GroupAccessCache : public QObject {
    Q_OBJECT
public:
    using CurrentUserIdReader = std::function<QCoro::Task<std::optional<QString>>()>;

    static constexpr const char* kAccessKeyPrefix = "group_access.v1";
    static constexpr const char* kCheckInKeyPrefix = "group_checkin.v1";

    GroupAccessCache(std::shared_ptr<AppPreferences> preferences, CurrentUserIdReader readCurrentUserId);
    ~GroupAccessCache() override;

    // The remembered scope, else the signed-in user's id (remembered when
    // `remember`); none without one.
    QCoro::Task<std::optional<QString>> accountScope(bool remember = true);
    // Scope + "." + group id; none without a scope or a group id.
    QCoro::Task<std::optional<QString>> scopedKey(QString groupId, bool remember = true);

    QCoro::Task<std::optional<GroupAccessSnapshot>> readAccess(QString groupId);
    QCoro::Task<std::optional<GroupCheckInSnapshot>> readCheckIn(QString groupId);
    QCoro::Task<void> writeAccess(GroupAccessSnapshot snapshot);
    QCoro::Task<void> writeCheckIn(GroupCheckInSnapshot snapshot);
    // Both snapshots of the group, from memory and the preferences (the two
    // deletions at once); the scope is not remembered by it.
    QCoro::Task<void> remove(QString groupId);
    // Sign-out: memory and the remembered scope go, and every account's keys
    // under both prefixes are deleted at once. Virtual for the sign-out
    // roster's tests.
    virtual QCoro::Task<void> clearAll();

    // What memory holds, for tests.
    int accessEntries() const { return static_cast<int>(access_.size()); }
    int checkInEntries() const { return static_cast<int>(checkIns_.size()); }

private:
    template <typename Snapshot>
    QCoro::Task<std::optional<Snapshot>> read(QString groupId, QHash<QString, Snapshot> GroupAccessCache::*map,
                                              const char* prefix, QString what);
    template <typename Snapshot>
    QCoro::Task<void> write(Snapshot snapshot, QHash<QString, Snapshot> GroupAccessCache::*map, const char* prefix);

    std::shared_ptr<AppPreferences> preferences_;
    CurrentUserIdReader readCurrentUserId_;
    QHash<QString, GroupAccessSnapshot> access_;
    QHash<QString, GroupCheckInSnapshot> checkIns_;
    std::optional<QString> scope_;
    // Raised by clearAll: a user id read before it belongs to the account
    // that just left and is neither remembered nor used.
    int generation_ = 0;
};

}  // namespace quillo
