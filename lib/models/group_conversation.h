#pragma once

#include "lib/models/call_records.h"
#include "lib/models/chat_message.h"
#include "lib/models/group_types.h"
#include "lib/models/meeting.h"
#include "lib/models/user_summary.h"

#include <QDateTime>
#include <QExplicitlySharedDataPointer>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSharedData>
#include <QString>

#include <optional>

namespace quillo {

// A group with its members, roles, settings and running activities. Copies
// share their data.
class GroupConversation {
public:
    struct Fields {
        QString id;
        QString name = QStringLiteral("Group");
        QString description;
        QString avatarUrl;
        std::optional<QString> wallpaperId;
        std::optional<QString> wallpaperUrl;
        QList<UserSummary> memberUsers;  // in the server's order
        QList<GroupMember> members;
        GroupSettings settings;
        QList<ChatMessage> lastMessages;  // the last message, or empty
        QString ownerId;
        std::optional<QString> myUserId;
        std::optional<GroupRole> explicitMyRole;  // as the server stated it
        std::optional<qint64> memberCount;
        bool pinned = false;
        std::optional<QDateTime> pinnedAt;
        std::optional<QDateTime> lastActivityAt;
        qint64 unreadCount = 0;
        bool mentionedMe = false;
        bool muted = false;
        std::optional<qint64> onlineCount;
        std::optional<ActiveCallSummary> activeCall;
        // The group's ongoing voice meeting as last known.
        std::optional<Meeting> activeMeeting;
        std::optional<QDateTime> lockedAt;
        qint64 pendingJoinRequestCount = 0;
        std::optional<GroupAbilities> myAbilities;
        QMap<QString, bool> features;

        bool operator==(const Fields&) const = default;
    };

    // Overrides of a copy; none keeps the current value. id, lastActivityAt
    // and pendingJoinRequestCount are always carried over. A clear flag
    // empties its field and wins over a value given for it.
    struct Changes {
        std::optional<QString> name{};
        std::optional<QString> description{};
        std::optional<QString> avatarUrl{};
        std::optional<QString> wallpaperId{};
        std::optional<QString> wallpaperUrl{};
        std::optional<QList<UserSummary>> memberUsers{};
        std::optional<QList<GroupMember>> members{};
        std::optional<GroupSettings> settings{};
        std::optional<QList<ChatMessage>> lastMessages{};
        std::optional<QString> ownerId{};
        std::optional<QString> myUserId{};
        std::optional<GroupRole> explicitMyRole{};
        std::optional<qint64> memberCount{};
        std::optional<bool> pinned{};
        std::optional<QDateTime> pinnedAt{};
        std::optional<qint64> unreadCount{};
        std::optional<bool> mentionedMe{};
        std::optional<bool> muted{};
        std::optional<qint64> onlineCount{};
        std::optional<ActiveCallSummary> activeCall{};
        std::optional<Meeting> activeMeeting{};
        std::optional<QDateTime> lockedAt{};
        std::optional<GroupAbilities> myAbilities{};
        std::optional<QMap<QString, bool>> features{};

        bool clearLockedAt = false;
        bool clearPinnedAt = false;
        bool clearWallpaper = false;  // both id and URL
        bool clearActiveCall = false;
        bool clearActiveMeeting = false;
    };

    GroupConversation();
    explicit GroupConversation(Fields fields);

    const Fields& fields() const { return d_->fields; }
    const Fields* operator->() const { return &d_->fields; }

    GroupConversation copyWith(const Changes& changes) const;

    // The role of the first member with this user id; without one, owner for
    // the owner's id and member for anyone else.
    GroupRole roleOf(const QString& userId) const;
    // The role the server stated; else member without a known own id; else
    // roleOf the own id.
    GroupRole myRole() const;
    bool isOwnerOrAdmin() const;

    bool sharesDataWith(const GroupConversation& other) const { return d_ == other.d_; }
    bool operator==(const GroupConversation& other) const { return d_ == other.d_ || d_->fields == other.d_->fields; }

private:
    struct Data : QSharedData {
        Fields fields;
    };
    QExplicitlySharedDataPointer<const Data> d_;
};

// Whether the right leaves the action to the user: always for an owner or
// admin, else only when it is everyone's.
bool groupPermissionAllows(const GroupConversation& group, GroupPermission permission);
// No one sends in a locked group; otherwise the send-messages right decides.
bool groupCanSendMessages(const GroupConversation& group);

// What a held copy of a group takes from the group's fresher detail: the
// name, description, avatar, members and member users, settings, owner,
// features and the lock (cleared when the detail has none); the own user id,
// the own role, the counts and the own abilities only where the detail has
// them. Everything else (the recent messages, for one) stays the copy's.
GroupConversation::Changes groupDetailChanges(const GroupConversation& detail);

}  // namespace quillo
