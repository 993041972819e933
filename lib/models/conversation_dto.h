#pragma once

#include "lib/models/call_records.h"
#include "lib/models/member_dto.h"
#include "lib/models/message_dto.h"
#include "lib/models/user_summary.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillo {

// The last message of a list item and of a global search result.
struct MessagePreviewDto {
    QString id;
    QString senderId;
    std::optional<QString> content;
    std::optional<QDateTime> createdAt;     // "createdAt", else "sentAt"
    QString type = QStringLiteral("TEXT");  // upper case
    std::optional<QString> senderName;      // none for a deleted sender
    std::optional<QJsonObject> metadata;    // never carries local file paths
    std::optional<QString> attachmentId;
    std::optional<QString> fileName;
    std::optional<QString> mediaUrl;
    std::optional<QString> previewUrl;
    std::optional<QString> title;
    std::optional<QString> searchText;
    std::optional<qint64> durationMs;
    std::optional<QDateTime> editedAt;
    bool senderDeleted = false;
    QStringList mentionedUserIds;
    bool mentionsAll = false;
};

// One item of the conversation list.
struct ConversationSummaryDto {
    QString id;
    QString type = QStringLiteral("DIRECT");  // "GROUP" for groups
    std::optional<UserSummaryDto> peer;
    std::optional<MessagePreviewDto> lastMessage;
    qint64 unreadCount = 0;
    bool mentionedMe = false;
    std::optional<QString> title;
    qint64 memberCount = 0;
    bool pinned = false;
    std::optional<QDateTime> pinnedAt;
    // A muted-until time is present; a time already past still counts.
    bool muted = false;
    std::optional<QString> avatarUrl;
    std::optional<QDateTime> lastActivityAt;
    bool blocked = false;
    std::optional<QDateTime> lockedAt;
    std::optional<ActiveCallSummary> activeCall;
    std::optional<QString> wallpaperId;
    std::optional<QString> wallpaperUrl;
};

// What the signed-in user may do in a conversation.
struct ConversationAbilitiesDto {
    bool shareInviteLink = false;
    bool sendLinks = false;
    bool manageJoining = false;
    bool viewCheckins = false;
};

// One conversation in full.
struct ConversationDetailDto {
    QString id;
    QString type = QStringLiteral("DIRECT");
    std::optional<QString> name;
    std::optional<QString> description;
    std::optional<QString> avatarUrl;
    std::optional<QString> wallpaperId;
    std::optional<QString> wallpaperUrl;
    std::optional<QString> createdById;
    std::optional<QString> myRole;                // "OWNER", "ADMIN", "MEMBER"
    std::optional<QString> addMembersPermission;  // "ADMINS" or "EVERYONE"
    std::optional<QString> sendMessagesPermission;
    std::optional<QString> editInfoPermission;
    std::optional<bool> historyVisibleToNewMembers;
    std::optional<QString> redPacketPermission;
    std::optional<QString> transferPermission;
    std::optional<QString> inviteLinkPermission;
    std::optional<bool> autoCheckin;
    std::optional<bool> joinByLink;
    std::optional<bool> joinApproval;
    std::optional<qint64> pendingJoinRequestCount;
    std::optional<qint64> memberCount;
    std::optional<ConversationAbilitiesDto> myAbilities;
    std::optional<bool> inviteLinksAllowed;
    std::optional<QDateTime> lockedAt;
    std::optional<qint64> onlineCount;
    std::optional<QDateTime> mutedUntil;
    std::optional<ActiveCallSummary> activeCall;
    // The running voice meeting as the server sent it. The meetings side
    // turns it into its own record; here it is only checked for the shape
    // every record shares (its participants must be objects).
    std::optional<QJsonObject> activeMeeting;
    QList<ConversationMemberDto> members;
    QMap<QString, bool> features;
};

// A conversation as the chat endpoints answer it.
struct ConversationDto {
    QString id;
    QString type = QStringLiteral("DIRECT");
    std::optional<QString> name;
    std::optional<QString> description;
    std::optional<QString> avatarUrl;
    std::optional<QString> avatarFileId;
    std::optional<QString> directKey;
    std::optional<QString> createdById;
    std::optional<QString> lastMessageId;
    std::optional<QString> addMembersPermission;
    std::optional<QString> sendMessagesPermission;
    std::optional<QString> editInfoPermission;
    std::optional<MessageDto> lastMessage;
    std::optional<QDateTime> lastActivityAt;
    std::optional<bool> historyVisibleToNewMembers;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;
    QList<MemberDto> members;
};

MessagePreviewDto messagePreviewDtoFromJson(const QJsonObject& json);
ConversationSummaryDto conversationSummaryDtoFromJson(const QJsonObject& json);
ConversationAbilitiesDto conversationAbilitiesDtoFromJson(const QJsonObject& json);
ConversationDetailDto conversationDetailDtoFromJson(const QJsonObject& json);
ConversationDto conversationDtoFromJson(const QJsonObject& json);

// "id", "type" and "members" always; every other field only when present.
QJsonObject conversationDtoToJson(const ConversationDto& conversation);

}  // namespace quillo
