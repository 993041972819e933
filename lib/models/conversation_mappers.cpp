/*
 * Builds direct and group conversation models from the conversation list's items and from the
 * detail of a single conversation. Both list mappers get the peer from one shared helper and the
 * last message from another, fill a Fields struct and move it into the model. The detail mapper
 * uses neither helper: it picks the peer from the member list, fills gaps from a peer the caller
 * already holds, and can recognise own messages because it receives the signed-in user's id.
 */
#include "lib/models/conversation_mappers.h"

#include "lib/models/text_helpers.h"
#include "lib/models/timestamp.h"

namespace quillo {

namespace {

// Settles two things in peerOfItem: how an item without a peer is named, and whether the customer
// service mark is carried over.
enum class PeerUse { DirectChat, GroupItem };

UserSummary peerOfItem(const ConversationSummaryDto& item, PeerUse use)
{
    const std::optional<UserSummaryDto>& peer = item.peer;
    UserSummary::Fields f;
    f.id = peer ? peer->id : item.id;
    // Only a direct chat without a peer is named by its title; a group item passes even an absent
    // peer to userSummaryDisplayName.
    if (peer || use == PeerUse::GroupItem)
        f.displayName = userSummaryDisplayName(peer);
    else
        f.displayName = nonEmptyTrimmed(item.title).value_or(QStringLiteral("Unknown user"));
    // Without a peer these fields keep the defaults of UserSummary::Fields.
    if (peer) {
        f.remark = peer->remark;
        f.nickname = peer->nickname;
        f.remarkKnown = peer->hasRemark;
        f.online = peer->online;
        f.isCustomerService = use == PeerUse::DirectChat && peer->isCustomerService;
        f.bio = peer->bio;
        f.deleted = peer->deletedAt.has_value();
    }
    // Only presence is tested, so an empty avatar URL on the peer still wins over the item's.
    f.avatarUrl = (peer && peer->avatarUrl) ? *peer->avatarUrl : item.avatarUrl.value_or(QString());
    return UserSummary(std::move(f));
}

// The comparison is exact and case-sensitive: "image" does not count as media.
bool isMediaPreviewType(const QString& type)
{
    return type == QLatin1String("IMAGE") || type == QLatin1String("VIDEO") || type == QLatin1String("VOICE") ||
           type == QLatin1String("STICKER") || type == QLatin1String("GIF");
}

}  // namespace

// Content that is present but empty is kept; only absent content lets searchText step in. A
// preview of type "FILE" without content and with searchText "a.pdf" gets "a.pdf", while one of
// type "IMAGE" gets an empty text.
QList<ChatMessage> lastMessagesFromPreview(const std::optional<MessagePreviewDto>& preview)
{
    if (!preview)
        return {};
    const MessagePreviewDto& p = *preview;
    ChatMessage::Fields f;
    f.id = p.id;
    f.isMine = false;
    f.senderId = p.senderId;
    f.createdAt = timeOrNow(p.createdAt);
    // Media speaks through its kind; other kinds fall back to the server's
    // search text, which names a file when the content is empty.
    if (isMediaPreviewType(p.type))
        f.content = p.content.value_or(QString());
    else
        f.content = p.content ? *p.content : p.searchText.value_or(QString());
    f.senderName = p.senderName;
    f.type = p.type;
    f.setDurationMs(p.durationMs);
    f.setEditedAt(p.editedAt);
    f.setMetadata(p.metadata);
    f.setAttachmentId(p.attachmentId);
    f.setFileName(p.fileName);
    f.setMentionedUserIds(p.mentionedUserIds);
    f.mentionsAll = p.mentionsAll;
    f.senderDeleted = p.senderDeleted;
    f.forwarded = metadataHasForwardOrigin(p.metadata);
    // These three are filled whatever the type is, not just for stickers.
    f.setStickerUrl(p.mediaUrl);
    f.setStickerPreviewUrl(p.previewUrl);
    f.setStickerTitle(p.title);
    return {ChatMessage(std::move(f))};
}

DirectConversation directConversationFromDto(const ConversationSummaryDto& item)
{
    DirectConversation::Fields f;
    f.id = item.id;
    f.peer = peerOfItem(item, PeerUse::DirectChat);
    // Read from the item itself, because the summary built by peerOfItem is not given the
    // relationship.
    f.relationship = item.peer ? item.peer->relationship : std::nullopt;
    f.lastMessages = lastMessagesFromPreview(item.lastMessage);
    f.unreadCount = item.unreadCount;
    f.pinned = item.pinned;
    f.pinnedAt = item.pinnedAt;
    f.muted = item.muted;
    f.lastActivityAt = item.lastActivityAt;
    f.blocked = item.blocked;
    f.activeCall = item.activeCall;
    f.wallpaperId = item.wallpaperId;
    f.wallpaperUrl = item.wallpaperUrl;
    return DirectConversation(std::move(f));
}

GroupConversation groupConversationFromDto(const ConversationSummaryDto& item)
{
    // Built before the other fields because the owner id and the deleted check below read it.
    const UserSummary peer = peerOfItem(item, PeerUse::GroupItem);
    GroupConversation::Fields f;
    f.id = item.id;
    // Only memberUsers is filled; members, myUserId and explicitMyRole stay unset. Until a detail
    // is merged in, roleOf can go by ownerId alone and myRole answers Member.
    f.memberUsers = {peer};
    f.ownerId = peer->id;
    if (auto avatar = nonEmptyTrimmed(item.avatarUrl))
        f.avatarUrl = *avatar;
    else if (!peer->deleted && item.peer && item.peer->avatarUrl)
        // A deleted account shows no avatar, not even as the group's.
        f.avatarUrl = *item.peer->avatarUrl;
    // Trimming only tests for blankness: " Team " is stored with its spaces, while "   " becomes
    // "Group".
    f.name = (item.title && !item.title->trimmed().isEmpty()) ? *item.title : QStringLiteral("Group");
    f.settings = GroupSettings::listRowDefaults();
    // The server's own count, which can differ from the single entry in memberUsers.
    f.memberCount = item.memberCount;
    f.pinned = item.pinned;
    f.pinnedAt = item.pinnedAt;
    f.lastActivityAt = item.lastActivityAt;
    f.unreadCount = item.unreadCount;
    f.mentionedMe = item.mentionedMe;
    f.muted = item.muted;
    f.activeCall = item.activeCall;
    f.lockedAt = item.lockedAt;
    f.wallpaperId = item.wallpaperId;
    f.wallpaperUrl = item.wallpaperUrl;
    f.lastMessages = lastMessagesFromPreview(item.lastMessage);
    return GroupConversation(std::move(f));
}

DirectConversation directConversationFromDetail(const ConversationDto& detail, const QString& ownUserId,
                                                const UserSummary& fallbackPeer, TextLanguage language)
{
    const MemberDto* peerMember = nullptr;
    // The first match in list order wins. A member without a user id cannot be matched to the own
    // id, so it counts as someone else.
    for (const MemberDto& member : detail.members) {
        if (!member.userId || *member.userId != ownUserId) {
            peerMember = &member;
            break;
        }
    }
    // Reached when every member is the signed-in user, as in a chat whose only member is oneself;
    // that member then serves as the peer.
    if (!peerMember && !detail.members.isEmpty())
        peerMember = &detail.members.first();
    const UserBriefDto* memberUser = (peerMember && peerMember->user) ? &*peerMember->user : nullptr;

    UserSummary::Fields f;
    std::optional<QString> name;
    if (memberUser)
        name = nonEmptyTrimmed(memberUser->displayName);
    if (!name && memberUser)
        name = nonEmptyTrimmed(memberUser->nickname);
    if (!name)
        name = nonEmptyTrimmed(detail.name);
    f.displayName = name.value_or(userDisplayName(fallbackPeer, language));

    // Each field falls back on its own, so the result can mix sources: a member with a user id but
    // no user object keeps that id beside the fallback's nickname and bio.
    f.id = (peerMember && peerMember->userId) ? *peerMember->userId : fallbackPeer->id;
    f.nickname = (memberUser && memberUser->nickname) ? memberUser->nickname : fallbackPeer->nickname;
    f.remark = (peerMember && peerMember->remark) ? peerMember->remark : userRemarkOrNull(fallbackPeer);
    // Derived from the remark just chosen, whereas peerOfItem copies the server's hasRemark.
    f.remarkKnown = f.remark.has_value();
    // The conversation's own avatar comes before the one the caller held.
    if (memberUser && memberUser->avatarUrl)
        f.avatarUrl = *memberUser->avatarUrl;
    else if (detail.avatarUrl)
        f.avatarUrl = *detail.avatarUrl;
    else
        f.avatarUrl = fallbackPeer->avatarUrl;
    f.bio = (memberUser && memberUser->bio) ? memberUser->bio : fallbackPeer->bio;
    f.online = fallbackPeer->online;
    // The detail can only add the deleted mark: a fallback already marked deleted stays so. The
    // customer service mark below differs, since a present user object decides it alone.
    f.deleted = (memberUser && memberUser->deletedAt) ? true : fallbackPeer->deleted;
    f.isCustomerService = memberUser ? memberUser->isCustomerService : fallbackPeer->isCustomerService;

    // Relationship, pin, mute, block, call, wallpaper and last activity are not set here and keep
    // their defaults.
    DirectConversation::Fields conversation;
    conversation.id = detail.id;
    conversation.peer = UserSummary(std::move(f));
    // A last message without an id is dropped, leaving lastMessages empty.
    if (detail.lastMessage && detail.lastMessage->id) {
        const MessageDto& m = *detail.lastMessage;
        ChatMessage::Fields message;
        message.id = *m.id;
        message.senderId = m.senderId.value_or(QString());
        // The empty check matters because a missing sender id was turned into an empty string,
        // which would otherwise equal an empty own id and make the message own.
        message.isMine = !ownUserId.isEmpty() && message.senderId == ownUserId;
        message.createdAt = timeOrNow(m.createdAt);
        message.content = m.content.value_or(QString());
        message.type = m.type.value_or(QStringLiteral("TEXT"));
        message.setDurationMs(m.durationMs);
        message.setEditedAt(m.editedAt);
        message.setMetadata(m.metadata);
        message.forwarded = metadataHasForwardOrigin(m.metadata);
        conversation.lastMessages = {ChatMessage(std::move(message))};
    }
    conversation.unreadCount = peerMember ? peerMember->unreadCount.value_or(0) : 0;
    return DirectConversation(std::move(conversation));
}

}  // namespace quillo
