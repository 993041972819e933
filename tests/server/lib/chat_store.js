'use strict';

// The chat world of the reference server: users, conversations and their
// members, messages numbered by `seq` within their conversation, friends,
// friend requests, blocks, group features, files and the wallpaper library.
// It lives beside the state's data, so the server's reset clears it; tests
// running side by side stay apart because each seeds its own users.
//
// A message's `clientId` is unique per sender and conversation: the REST send
// and the socket's "message:send" with the same clientId make one message.

const perData = new WeakMap();

const DEFAULT_WALLPAPERS = [
    { id: 'wp-1', width: 1080, height: 1920, url: '/static/wallpapers/wp-1.jpg' },
    { id: 'wp-2', width: 1080, height: 1920, url: '/static/wallpapers/wp-2.jpg' },
];

const MUTE_HOURS = { ONE_HOUR: 1, EIGHT_HOURS: 8, ONE_DAY: 24, ONE_WEEK: 24 * 7 };
const FOREVER = '9999-12-31T23:59:59.000Z';

class ChatError extends Error {
    constructor(status, code, message) {
        super(message);
        this.status = status;
        this.code = code;
    }
}

function storeOf(state) {
    let store = perData.get(state.data);
    if (!store) {
        store = {
            conversations: new Map(),
            messages: new Map(),
            clientIds: new Map(),
            friends: new Map(), // userId → Map(friendId → { remark, since })
            friendRequests: new Map(),
            blocks: new Set(), // `${blocker}|${blocked}`
            groupFeatures: new Map(), // conversationId → raw features object
            userFeatures: new Map(), // userId → { name: boolean }
            files: new Map(),
            wallpapers: DEFAULT_WALLPAPERS.map((w) => ({ ...w })),
            invites: new Map(), // code → { code, groupId, expiresAt }
            groupInvites: new Map(), // groupId → its current code
            joinRequests: new Map(), // id → { id, conversationId, userId, status, createdAt, reviewedAt }
            seq: { conversation: 0, message: 0, request: 0, file: 0, activity: 0, joinRequest: 0 },
        };
        perData.set(state.data, store);
    }
    return store;
}

const now = () => new Date().toISOString();

// ---- users -------------------------------------------------------------

function ensureUser(state, fields = {}) {
    const id = fields.id ?? `u${++state.data.userSeq}`;
    let user = state.data.users.get(id);
    if (!user) {
        user = {
            id,
            nickname: `user_${id}`,
            displayName: `User ${id}`,
            avatarUrl: null,
            bio: null,
            phoneNumber: null,
            country: null,
            phoneVerifiedAt: null,
            gender: null,
            birthday: null,
            createdAt: now(),
        };
        state.data.users.set(id, user);
    }
    for (const key of ['nickname', 'displayName', 'avatarUrl', 'bio', 'phoneNumber', 'country']) {
        if (fields[key] !== undefined) user[key] = fields[key];
    }
    if (fields.deleted) user.deletedAt = now();
    if (fields.isCustomerService !== undefined) user.isCustomerService = fields.isCustomerService === true;
    if (fields.online !== undefined) user.online = fields.online === true;
    return user;
}

function userOf(state, id) {
    const user = state.data.users.get(id);
    if (!user) throw new ChatError(404, 'USER_NOT_FOUND', `no user ${id}`);
    return user;
}

function brief(user) {
    if (!user) return null;
    return {
        id: user.id,
        nickname: user.deletedAt ? null : user.nickname,
        displayName: user.deletedAt ? null : user.displayName,
        avatarUrl: user.deletedAt ? null : user.avatarUrl,
        bio: user.deletedAt ? null : user.bio,
        deletedAt: user.deletedAt ?? null,
        isCustomerService: user.isCustomerService === true,
    };
}

function isFriend(state, a, b) {
    return storeOf(state).friends.get(a)?.has(b) === true;
}

function isBlocked(state, blocker, blocked) {
    return storeOf(state).blocks.has(`${blocker}|${blocked}`);
}

function pendingRequestBetween(state, a, b) {
    for (const request of storeOf(state).friendRequests.values()) {
        if (request.status !== 'PENDING') continue;
        if ((request.senderId === a && request.receiverId === b) || (request.senderId === b && request.receiverId === a)) return request;
    }
    return null;
}

function relationship(state, viewerId, userId) {
    if (viewerId === userId) return 'SELF';
    if (isBlocked(state, viewerId, userId)) return 'BLOCKED';
    if (isFriend(state, viewerId, userId)) return 'FRIEND';
    const pending = pendingRequestBetween(state, viewerId, userId);
    if (pending) return pending.senderId === viewerId ? 'OUTGOING_REQUEST' : 'INCOMING_REQUEST';
    return 'NONE';
}

function remarkOf(state, viewerId, userId) {
    return storeOf(state).friends.get(viewerId)?.get(userId)?.remark ?? null;
}

// A user as the users, friends and list endpoints describe one to `viewerId`.
function summary(state, viewerId, user) {
    return {
        ...brief(user),
        online: user.online === true && !user.deletedAt,
        remark: remarkOf(state, viewerId, user.id),
        relationship: relationship(state, viewerId, user.id),
    };
}

// ---- conversations -----------------------------------------------------

function memberEntry(userId, role) {
    return { userId, role, joinedAt: now(), historyVisibleFrom: null, lastReadSeq: 0, pinnedAt: null, mutedUntil: null, cleared: false };
}

// A new group's settings; a seed's `settings` may replace any of them.
const DEFAULT_GROUP_SETTINGS = {
    addMembersPermission: 'EVERYONE',
    sendMessagesPermission: 'EVERYONE',
    editInfoPermission: 'ADMINS',
    historyVisibleToNewMembers: true,
    redPacketPermission: 'ADMINS',
    transferPermission: 'ADMINS',
    inviteLinkPermission: 'ADMINS',
    autoCheckin: true,
    joinByLink: false,
    joinApproval: true,
    inviteLinksAllowed: false,
};

function createConversation(state, { id, type = 'DIRECT', name = null, members = [], owner, admins = [], createdById, settings = {}, lockedAt = null }) {
    const store = storeOf(state);
    const upper = String(type).toUpperCase();
    const conversation = {
        id: id ?? `c${++store.seq.conversation}`,
        type: upper === 'GROUP' ? 'GROUP' : 'DIRECT',
        name,
        description: null,
        avatarUrl: null,
        createdById: createdById ?? owner ?? members[0] ?? null,
        createdAt: now(),
        lastActivityAt: now(),
        directKey: null,
        wallpaperId: null,
        wallpaperUrl: null,
        lastSeq: 0,
        activity: ++store.seq.activity,
        settings: { ...DEFAULT_GROUP_SETTINGS, ...settings },
        // Set while an administrator of the service has locked the group.
        lockedAt: typeof lockedAt === 'string' ? lockedAt : null,
        members: new Map(),
        messages: [],
    };
    for (const userId of members) {
        ensureUser(state, { id: userId });
        let role = 'MEMBER';
        if (conversation.type === 'GROUP' && userId === (owner ?? members[0])) role = 'OWNER';
        else if (admins.includes(userId)) role = 'ADMIN';
        conversation.members.set(userId, memberEntry(userId, role));
    }
    if (conversation.type === 'DIRECT') conversation.directKey = [...conversation.members.keys()].sort().join(':');
    store.conversations.set(conversation.id, conversation);
    return conversation;
}

function conversationOf(state, id) {
    const conversation = storeOf(state).conversations.get(id);
    if (!conversation) throw new ChatError(404, 'CONVERSATION_NOT_FOUND', `no conversation ${id}`);
    return conversation;
}

// The detail of a conversation: a group refuses a non-member with 403, an
// unknown id or someone else's direct chat is 404.
function detailConversation(state, id, userId) {
    const conversation = conversationOf(state, id);
    if (conversation.members.has(userId)) return conversation;
    if (conversation.type === 'GROUP') throw new ChatError(403, 'FORBIDDEN', 'Not a member of this group');
    throw new ChatError(404, 'CONVERSATION_NOT_FOUND', `no conversation ${id}`);
}

// The conversation of a member; others learn nothing about it.
function memberConversation(state, id, userId) {
    const conversation = conversationOf(state, id);
    if (!conversation.members.has(userId)) throw new ChatError(404, 'CONVERSATION_NOT_FOUND', `no conversation ${id}`);
    return conversation;
}

function openDirect(state, userId, peerId) {
    if (typeof peerId !== 'string' || peerId === '') throw new ChatError(400, 'VALIDATION_ERROR', 'userId is required');
    if (peerId === userId) throw new ChatError(400, 'VALIDATION_ERROR', 'cannot chat with yourself');
    userOf(state, peerId);
    const key = [userId, peerId].sort().join(':');
    for (const conversation of storeOf(state).conversations.values()) {
        if (conversation.type === 'DIRECT' && conversation.directKey === key) {
            conversation.members.get(userId).cleared = false;
            return conversation;
        }
    }
    return createConversation(state, { type: 'DIRECT', members: [userId, peerId] });
}

function peerOf(conversation, userId) {
    for (const id of conversation.members.keys()) if (id !== userId) return id;
    return userId;
}

function visibleMessages(conversation) {
    return conversation.messages.filter((m) => !m.deletedAt);
}

function unreadOf(conversation, userId) {
    const member = conversation.members.get(userId);
    if (!member) return 0;
    return conversation.messages.filter((m) => !m.deletedAt && m.seq > member.lastReadSeq && m.senderId !== userId).length;
}

function previewOf(state, message) {
    if (!message) return null;
    const sender = state.data.users.get(message.senderId);
    return {
        id: message.id,
        senderId: message.senderId,
        content: message.content,
        createdAt: message.createdAt,
        type: message.type,
        sender: sender ? { displayName: sender.displayName, nickname: sender.nickname } : null,
        seq: message.seq,
    };
}

function titleOf(state, conversation, viewerId) {
    if (conversation.type === 'GROUP') return conversation.name;
    const peer = state.data.users.get(peerOf(conversation, viewerId));
    return peer ? peer.displayName : null;
}

function listItem(state, conversation, viewerId) {
    const member = conversation.members.get(viewerId);
    const messages = visibleMessages(conversation);
    const peerId = conversation.type === 'DIRECT' ? peerOf(conversation, viewerId) : null;
    const peer = peerId ? state.data.users.get(peerId) : null;
    return {
        id: conversation.id,
        type: conversation.type,
        peer: peer ? summary(state, viewerId, peer) : null,
        lastMessage: previewOf(state, messages[messages.length - 1]),
        unreadCount: unreadOf(conversation, viewerId),
        mentionedMe: false,
        title: titleOf(state, conversation, viewerId),
        memberCount: conversation.members.size,
        pinnedAt: member.pinnedAt,
        mutedUntil: member.mutedUntil,
        avatarUrl: conversation.avatarUrl,
        lastActivityAt: conversation.lastActivityAt,
        blocked: peerId ? isBlocked(state, viewerId, peerId) : false,
        wallpaperId: conversation.wallpaperId,
        wallpaperUrl: conversation.wallpaperUrl,
        lockedAt: conversation.type === 'GROUP' ? conversation.lockedAt : null,
    };
}

// Pinned first (newest pin first), then by last activity, newest first.
function listConversations(state, viewerId, { cursor, limit = 20, type, filter }) {
    const wanted = type ? String(type).toUpperCase() : null;
    const all = [...storeOf(state).conversations.values()].filter((c) => {
        const member = c.members.get(viewerId);
        if (!member || member.cleared) return false;
        if (wanted && c.type !== wanted) return false;
        if (filter === 'unread' && unreadOf(c, viewerId) === 0) return false;
        return true;
    });
    all.sort((a, b) => {
        const pa = a.members.get(viewerId).pinnedAt;
        const pb = b.members.get(viewerId).pinnedAt;
        if (pa && !pb) return -1;
        if (pb && !pa) return 1;
        if (pa && pb && pa !== pb) return pa < pb ? 1 : -1;
        // Within one millisecond the later change comes first.
        if (a.lastActivityAt === b.lastActivityAt) return b.activity - a.activity;
        return a.lastActivityAt < b.lastActivityAt ? 1 : -1;
    });
    const start = cursor ? Number(cursor) || 0 : 0;
    const size = Math.max(1, Math.min(100, Number(limit) || 20));
    const items = all.slice(start, start + size).map((c) => listItem(state, c, viewerId));
    const totalUnread = [...storeOf(state).conversations.values()]
        .filter((c) => c.members.has(viewerId) && !c.members.get(viewerId).cleared)
        .reduce((sum, c) => sum + unreadOf(c, viewerId), 0);
    return { items, nextCursor: start + size < all.length ? String(start + size) : null, totalUnread };
}

function detail(state, conversation, viewerId) {
    const member = conversation.members.get(viewerId);
    const messages = visibleMessages(conversation);
    const last = messages[messages.length - 1];
    const answer = {
        id: conversation.id,
        type: conversation.type,
        name: conversation.type === 'GROUP' ? conversation.name : titleOf(state, conversation, viewerId),
        description: conversation.description,
        avatarUrl: conversation.avatarUrl,
        wallpaperId: conversation.wallpaperId,
        wallpaperUrl: conversation.wallpaperUrl,
        createdById: conversation.createdById,
        myRole: member?.role ?? null,
        memberCount: conversation.members.size,
        mutedUntil: member?.mutedUntil ?? null,
        lastSeq: conversation.lastSeq,
        lastActivityAt: conversation.lastActivityAt,
        createdAt: conversation.createdAt,
        lastMessage: last ? messageJson(state, last, viewerId) : null,
        members: [...conversation.members.values()].map((m) => ({
            userId: m.userId,
            role: m.role,
            joinedAt: m.joinedAt,
            historyVisibleFrom: m.historyVisibleFrom ?? null,
            chatBanned: m.chatBanned === true,
            chatBannedUntil: m.chatBannedUntil ?? null,
            remark: remarkOf(state, viewerId, m.userId),
            user: brief(state.data.users.get(m.userId)),
        })),
    };
    if (conversation.type === 'GROUP') {
        Object.assign(answer, conversation.settings);
        answer.pendingJoinRequestCount = isManagerRole(member?.role) ? pendingJoinRequestsOf(state, conversation.id).length : 0;
        answer.lockedAt = conversation.lockedAt;
        answer.onlineCount = [...conversation.members.keys()].filter((id) => {
            const user = state.data.users.get(id);
            return user?.online === true && !user.deletedAt;
        }).length;
        answer.myAbilities = abilitiesOf(conversation, member?.role);
        answer.features = featureFlags(storeOf(state).groupFeatures.get(conversation.id));
        // The group's running call and voice meeting (required here: that module needs this one).
        Object.assign(answer, require('./calls_meetings').groupActivityOf(state, conversation.id, viewerId));
    }
    return answer;
}

function isManagerRole(role) {
    return role === 'OWNER' || role === 'ADMIN';
}

// The group's pending join requests, oldest first.
function pendingJoinRequestsOf(state, groupId) {
    return [...storeOf(state).joinRequests.values()].filter((r) => r.conversationId === groupId && r.status === 'PENDING');
}

// What a member of this role may do in the group.
function abilitiesOf(conversation, role) {
    const manager = isManagerRole(role);
    return {
        shareInviteLink: manager || (conversation.settings.inviteLinkPermission === 'EVERYONE' && conversation.settings.joinByLink === true),
        sendLinks: true,
        manageJoining: manager,
        viewCheckins: manager,
    };
}

// The conversation as the chat endpoints answer it (opening a direct chat).
function conversationRecord(state, conversation, viewerId) {
    const messages = visibleMessages(conversation);
    const last = messages[messages.length - 1];
    return {
        id: conversation.id,
        type: conversation.type,
        name: conversation.name,
        description: conversation.description,
        avatarUrl: conversation.avatarUrl,
        directKey: conversation.directKey,
        createdById: conversation.createdById,
        lastMessageId: last?.id ?? null,
        lastMessage: last ? messageJson(state, last, viewerId) : null,
        lastActivityAt: conversation.lastActivityAt,
        createdAt: conversation.createdAt,
        updatedAt: conversation.lastActivityAt,
        members: [...conversation.members.values()].map((m) => ({
            id: `${conversation.id}:${m.userId}`,
            conversationId: conversation.id,
            userId: m.userId,
            role: m.role,
            joinedAt: m.joinedAt,
            unreadCount: unreadOf(conversation, m.userId),
            user: brief(state.data.users.get(m.userId)),
        })),
    };
}

function featureFlags(raw) {
    const flags = {};
    for (const [name, value] of Object.entries(raw ?? {})) {
        if (value && typeof value === 'object' && typeof value.effective === 'boolean') flags[name] = value.effective;
    }
    return flags;
}

function setPinned(state, conversationId, userId, pinned) {
    const member = memberConversation(state, conversationId, userId).members.get(userId);
    member.pinnedAt = pinned ? now() : null;
    return { pinnedAt: member.pinnedAt };
}

function setMuted(state, conversationId, userId, duration) {
    const member = memberConversation(state, conversationId, userId).members.get(userId);
    if (duration === null) {
        member.mutedUntil = null;
    } else if (duration === 'FOREVER') {
        member.mutedUntil = FOREVER;
    } else if (MUTE_HOURS[duration]) {
        member.mutedUntil = new Date(Date.now() + MUTE_HOURS[duration] * 3600 * 1000).toISOString();
    } else {
        throw new ChatError(400, 'VALIDATION_ERROR', `unknown duration ${duration}`);
    }
    return { mutedUntil: member.mutedUntil };
}

// A direct chat is cleared for the user; a group member leaves; an owner with
// other members must hand the group over first; a lone owner dissolves it.
function deleteConversation(state, conversationId, userId) {
    const conversation = memberConversation(state, conversationId, userId);
    const member = conversation.members.get(userId);
    if (conversation.type === 'DIRECT') {
        member.cleared = true;
        member.lastReadSeq = conversation.lastSeq;
        return { outcome: 'CLEARED' };
    }
    if (member.role === 'OWNER') {
        if (conversation.members.size > 1) {
            throw new ChatError(409, 'OWNER_MUST_TRANSFER', 'Transfer the ownership before leaving the group');
        }
        storeOf(state).conversations.delete(conversation.id);
        return { outcome: 'DISSOLVED' };
    }
    conversation.members.delete(userId);
    return { outcome: 'LEFT' };
}

// `library`: the wallpapers to choose from (the built-in ones when not given).
function setWallpaper(state, conversationId, userId, wallpaperId, library = storeOf(state).wallpapers) {
    const conversation = memberConversation(state, conversationId, userId);
    if (wallpaperId === null || wallpaperId === undefined || wallpaperId === '') {
        conversation.wallpaperId = null;
        conversation.wallpaperUrl = null;
    } else {
        const wallpaper = library.find((w) => w?.id === wallpaperId);
        if (!wallpaper) throw new ChatError(404, 'WALLPAPER_NOT_FOUND', `no wallpaper ${wallpaperId}`);
        conversation.wallpaperId = wallpaper.id;
        conversation.wallpaperUrl = wallpaper.url;
    }
    return { conversationId: conversation.id, wallpaperId: conversation.wallpaperId, wallpaperUrl: conversation.wallpaperUrl };
}

function markRead(state, conversationId, userId, messageId) {
    const conversation = memberConversation(state, conversationId, userId);
    const message = conversation.messages.find((m) => m.id === messageId);
    if (!message) throw new ChatError(404, 'MESSAGE_NOT_FOUND', `no message ${messageId}`);
    const member = conversation.members.get(userId);
    member.lastReadSeq = Math.max(member.lastReadSeq, message.seq);
    return { unreadCount: unreadOf(conversation, userId), readAt: now() };
}

// ---- messages ----------------------------------------------------------

function messageOf(state, id) {
    const message = storeOf(state).messages.get(id);
    if (!message) throw new ChatError(404, 'MESSAGE_NOT_FOUND', `no message ${id}`);
    return message;
}

// A message of a conversation the user belongs to.
function memberMessage(state, id, userId) {
    const message = messageOf(state, id);
    memberConversation(state, message.conversationId, userId);
    return message;
}

function reactionCounts(message, viewerId) {
    const counts = new Map();
    for (const [userId, reaction] of message.reactions) {
        const entry = counts.get(reaction.emoji) ?? { emoji: reaction.emoji, count: 0, mine: false };
        entry.count += 1;
        if (userId === viewerId) entry.mine = true;
        counts.set(reaction.emoji, entry);
    }
    return [...counts.values()];
}

function replyPreview(state, message) {
    if (!message) return null;
    return {
        id: message.id,
        type: message.type,
        content: message.deletedAt ? null : message.content,
        durationMs: message.durationMs,
        sender: brief(state.data.users.get(message.senderId)),
    };
}

function messageJson(state, message, viewerId) {
    const store = storeOf(state);
    return {
        id: message.id,
        conversationId: message.conversationId,
        senderId: message.senderId,
        type: message.type,
        content: message.deletedAt ? null : message.content,
        attachmentId: message.attachmentId,
        attachment: message.attachment,
        durationMs: message.durationMs,
        metadata: message.metadata,
        clientId: message.clientId,
        mentionedUserIds: message.mentionedUserIds,
        mentionsAll: message.mentionsAll,
        editedAt: message.editedAt,
        deletedAt: message.deletedAt,
        seq: message.seq,
        createdAt: message.createdAt,
        sender: brief(state.data.users.get(message.senderId)),
        replyToId: message.replyToId,
        replyTo: message.replyToId ? replyPreview(state, store.messages.get(message.replyToId)) : null,
        reactions: reactionCounts(message, viewerId),
        pinnedAt: message.pinnedAt,
    };
}

function idList(value) {
    if (!Array.isArray(value)) return [];
    return [...new Set(value.filter((id) => typeof id === 'string' && id.trim() !== '').map((id) => id.trim()))].slice(0, 50);
}

const optionalText = (value) => (typeof value === 'string' ? value : null);
const optionalInteger = (value) => (Number.isInteger(value) ? value : null);

// Creates the message once per (conversation, sender, clientId); a repeat
// returns the first one with `created` false. `via` ("rest", "socket",
// "seed") is kept for the tests' inspection only.
function createMessage(state, conversationId, senderId, body, via) {
    const store = storeOf(state);
    const conversation = memberConversation(state, conversationId, senderId);
    const clientId = optionalText(body.clientId);
    if (via !== 'seed' && (!clientId || clientId.trim() === '')) throw new ChatError(400, 'VALIDATION_ERROR', 'clientId is required');
    const key = clientId ? `${conversation.id}|${senderId}|${clientId}` : null;
    if (key && store.clientIds.has(key)) return { message: store.messages.get(store.clientIds.get(key)), created: false };
    if (via !== 'seed') checkMaySend(conversation, senderId);
    const type = typeof body.type === 'string' && body.type !== '' ? body.type.toUpperCase() : 'TEXT';
    const content = optionalText(body.content);
    if (type === 'TEXT' && (content === null || content.trim() === '')) throw new ChatError(400, 'VALIDATION_ERROR', 'content is required');
    const replyToId = optionalText(body.replyToId);
    if (replyToId && !conversation.messages.some((m) => m.id === replyToId)) {
        throw new ChatError(400, 'VALIDATION_ERROR', `replyToId ${replyToId} is not in this conversation`);
    }
    const attachmentId = optionalText(body.attachmentId);
    const file = attachmentId ? store.files.get(attachmentId) : null;
    const message = {
        id: `m${++store.seq.message}`,
        conversationId: conversation.id,
        senderId,
        type,
        content,
        attachmentId,
        attachment: file ? attachmentOf(file) : null,
        durationMs: optionalInteger(body.durationMs),
        metadata: body.metadata && typeof body.metadata === 'object' ? body.metadata : null,
        clientId,
        mentionedUserIds: idList(body.mentionUserIds),
        mentionsAll: body.mentionAll === true,
        replyToId,
        editedAt: null,
        deletedAt: null,
        pinnedAt: null,
        seq: ++conversation.lastSeq,
        createdAt: body.createdAt ?? now(),
        reactions: new Map(),
        via,
    };
    conversation.messages.push(message);
    conversation.lastActivityAt = message.createdAt;
    conversation.activity = ++store.seq.activity;
    for (const member of conversation.members.values()) member.cleared = false;
    conversation.members.get(senderId).lastReadSeq = message.seq;
    store.messages.set(message.id, message);
    if (key) store.clientIds.set(key, message.id);
    return { message, created: true };
}

// A locked group takes no message from anyone; with "ADMINS" as its send
// permission only the owner and admins send.
function checkMaySend(conversation, senderId) {
    if (conversation.type !== 'GROUP') return;
    if (conversation.lockedAt) throw new ChatError(403, 'GROUP_LOCKED', 'This group has been locked');
    const role = conversation.members.get(senderId).role;
    // A member's chat ban (lib/group_members.js, required here: it needs this module).
    require('./group_members').checkNotBanned(conversation.members.get(senderId));
    if (conversation.settings.sendMessagesPermission === 'ADMINS' && role !== 'OWNER' && role !== 'ADMIN') {
        throw new ChatError(403, 'FORBIDDEN', 'Only admins can send messages');
    }
}

// The test-only change of a group's lock and send permission: `locked`
// (true locks it now, false unlocks it) or `lockedAt` (a time or null), and
// `sendMessagesPermission` ("ADMINS" or "EVERYONE"). Answers whether the
// lock state changed.
function adminUpdateGroup(state, groupId, body) {
    const group = conversationOf(state, groupId);
    if (group.type !== 'GROUP') throw new ChatError(404, 'GROUP_NOT_FOUND', `no group ${groupId}`);
    const before = group.lockedAt;
    if (body.locked === true) group.lockedAt = group.lockedAt ?? now();
    else if (body.locked === false) group.lockedAt = null;
    else if (body.lockedAt === null || typeof body.lockedAt === 'string') group.lockedAt = body.lockedAt;
    const permission = body.sendMessagesPermission;
    if (permission !== undefined) {
        if (permission !== 'ADMINS' && permission !== 'EVERYONE') throw new ChatError(400, 'VALIDATION_ERROR', 'sendMessagesPermission must be ADMINS or EVERYONE');
        group.settings.sendMessagesPermission = permission;
    }
    return { group, lockChanged: before !== group.lockedAt };
}

// before / after / around are message ids; the page is in seq order.
function messagePage(state, conversationId, userId, { before, after, around, limit = 20 }) {
    const conversation = memberConversation(state, conversationId, userId);
    const all = conversation.messages;
    const size = Math.max(1, Math.min(100, Number(limit) || 20));
    const indexOf = (id) => {
        const index = all.findIndex((m) => m.id === id);
        if (index < 0) throw new ChatError(404, 'MESSAGE_NOT_FOUND', `no message ${id}`);
        return index;
    };
    let slice;
    if (around) {
        const index = indexOf(around);
        const startAt = Math.max(0, index - Math.floor(size / 2));
        slice = all.slice(startAt, startAt + size);
    } else if (before) {
        const index = indexOf(before);
        slice = all.slice(Math.max(0, index - size), index);
    } else if (after) {
        const index = indexOf(after);
        slice = all.slice(index + 1, index + 1 + size);
    } else {
        slice = all.slice(Math.max(0, all.length - size));
    }
    return { items: slice.map((m) => messageJson(state, m, userId)), hasMore: slice.length === size };
}

function forwardMessage(state, targetId, userId, { clientId, messageId }) {
    const source = memberMessage(state, optionalText(messageId) ?? '', userId);
    if (source.deletedAt) throw new ChatError(410, 'MESSAGE_DELETED', 'the message was deleted');
    return createMessage(
        state,
        targetId,
        userId,
        {
            clientId,
            type: source.type,
            content: source.content,
            attachmentId: source.attachmentId,
            durationMs: source.durationMs,
            metadata: { ...(source.metadata ?? {}), forwardedFrom: { messageId: source.id, conversationId: source.conversationId, senderId: source.senderId } },
        },
        'rest',
    );
}

// How long after sending the sender may still edit a message.
const EDIT_WINDOW_MS = 5 * 60 * 1000;

// `nowMs` is the request scope's time (lib/test_clock.js); the real time when none is given.
function editMessage(state, messageId, userId, body, nowMs = Date.now()) {
    const message = memberMessage(state, messageId, userId);
    if (message.senderId !== userId) throw new ChatError(403, 'FORBIDDEN', 'only the sender may edit a message');
    if (message.deletedAt) throw new ChatError(410, 'MESSAGE_DELETED', 'the message was deleted');
    if (nowMs - Date.parse(message.createdAt) >= EDIT_WINDOW_MS) {
        throw new ChatError(403, 'EDIT_WINDOW_EXPIRED', 'a message can be edited only within 5 minutes of sending');
    }
    const content = optionalText(body.content);
    if (content === null || content.trim() === '') throw new ChatError(400, 'VALIDATION_ERROR', 'content is required');
    message.content = content;
    if (body.mentionUserIds !== undefined) message.mentionedUserIds = idList(body.mentionUserIds);
    if (body.mentionAll !== undefined) message.mentionsAll = body.mentionAll === true;
    message.editedAt = now();
    return message;
}

function deleteMessage(state, messageId, userId) {
    const message = memberMessage(state, messageId, userId);
    const conversation = conversationOf(state, message.conversationId);
    const role = conversation.members.get(userId).role;
    if (message.senderId !== userId && role !== 'OWNER' && role !== 'ADMIN') {
        throw new ChatError(403, 'FORBIDDEN', 'only the sender or an admin may delete a message');
    }
    message.deletedAt = message.deletedAt ?? now();
    message.pinnedAt = null;
    return message;
}

function pinnedOf(state, conversation, userId) {
    return conversation.messages
        .filter((m) => m.pinnedAt && !m.deletedAt)
        .sort((a, b) => (a.pinnedAt === b.pinnedAt ? b.seq - a.seq : a.pinnedAt < b.pinnedAt ? 1 : -1))
        .map((m) => messageJson(state, m, userId));
}

function setMessagePinned(state, messageId, userId, pinned) {
    const message = memberMessage(state, messageId, userId);
    message.pinnedAt = pinned ? new Date(Date.now() + message.seq).toISOString() : null;
    return { items: pinnedOf(state, conversationOf(state, message.conversationId), userId) };
}

// One reaction per user: a new emoji replaces the user's earlier one.
function react(state, messageId, userId, emoji) {
    const message = memberMessage(state, messageId, userId);
    if (emoji === null) message.reactions.delete(userId);
    else {
        if (typeof emoji !== 'string' || emoji === '') throw new ChatError(400, 'VALIDATION_ERROR', 'emoji is required');
        message.reactions.set(userId, { emoji, reactedAt: now() });
    }
    return { messageId: message.id, reactions: reactionCounts(message, userId) };
}

function reactionDetails(state, messageId, userId) {
    const message = memberMessage(state, messageId, userId);
    return [...message.reactions].map(([id, reaction]) => ({
        emoji: reaction.emoji,
        user: brief(state.data.users.get(id)),
        reactedAt: reaction.reactedAt,
    }));
}

// ---- search ------------------------------------------------------------

function matches(text, q) {
    return typeof text === 'string' && typeof q === 'string' && q !== '' && text.toLowerCase().includes(q.toLowerCase());
}

function messageHits(state, userId, { q, conversationId }) {
    const hits = [];
    for (const conversation of storeOf(state).conversations.values()) {
        if (!conversation.members.has(userId)) continue;
        if (conversationId && conversation.id !== conversationId) continue;
        for (const m of conversation.messages) if (!m.deletedAt && matches(m.content, q)) hits.push({ m, conversation });
    }
    // Newest first.
    hits.sort((a, b) => (a.m.createdAt === b.m.createdAt ? Number(b.m.id.slice(1)) - Number(a.m.id.slice(1)) : a.m.createdAt < b.m.createdAt ? 1 : -1));
    return hits;
}

function hitJson(state, userId, { m, conversation }) {
    const sender = state.data.users.get(m.senderId);
    return {
        message: {
            id: m.id,
            conversationId: m.conversationId,
            senderId: m.senderId,
            type: m.type,
            content: m.content,
            mentionedUserIds: m.mentionedUserIds,
            mentionsAll: m.mentionsAll,
            createdAt: m.createdAt,
            sender: sender ? summary(state, userId, sender) : null,
        },
        conversation: { id: conversation.id, type: conversation.type, title: titleOf(state, conversation, userId), avatarUrl: conversation.avatarUrl },
    };
}

function searchMessages(state, userId, { q, conversationId, before, limit = 20 }) {
    const hits = messageHits(state, userId, { q, conversationId });
    let start = 0;
    if (before) {
        const index = hits.findIndex((h) => h.m.id === before);
        start = index < 0 ? hits.length : index + 1;
    }
    const size = Math.max(1, Math.min(100, Number(limit) || 20));
    const page = hits.slice(start, start + size);
    const more = start + size < hits.length;
    return { items: page.map((h) => hitJson(state, userId, h)), nextCursor: more && page.length ? page[page.length - 1].m.id : null };
}

function search(state, userId, { q, limit = 10 }) {
    const size = Math.max(1, Math.min(50, Number(limit) || 10));
    const chats = [...storeOf(state).conversations.values()]
        .filter((c) => c.members.has(userId) && matches(titleOf(state, c, userId), q))
        .slice(0, size)
        .map((c) => listItem(state, c, userId));
    const users = [...state.data.users.values()]
        .filter((u) => u.id !== userId && !u.deletedAt && (matches(u.displayName, q) || matches(u.nickname, q)))
        .slice(0, size)
        .map((u) => summary(state, userId, u));
    const hits = messageHits(state, userId, { q });
    const page = hits.slice(0, size);
    // The message hits are a page like the in-chat search's.
    const messages = {
        items: page.map((h) => hitJson(state, userId, h)),
        nextCursor: hits.length > size && page.length ? page[page.length - 1].m.id : null,
    };
    return { query: q ?? '', chats, users, messages };
}

// ---- friends, requests, blocks ----------------------------------------

function befriend(state, a, b, remarkOfA = null, remarkOfB = null) {
    const store = storeOf(state);
    for (const [x, y, remark] of [
        [a, b, remarkOfA],
        [b, a, remarkOfB],
    ]) {
        if (!store.friends.has(x)) store.friends.set(x, new Map());
        store.friends.get(x).set(y, { remark, since: now() });
    }
}

function unfriend(state, a, b) {
    const store = storeOf(state);
    store.friends.get(a)?.delete(b);
    store.friends.get(b)?.delete(a);
}

// Without `limit` (and without a cursor) the page holds every friend.
function friendsPage(state, userId, { q, cursor, limit }) {
    const entries = [...(storeOf(state).friends.get(userId) ?? new Map())]
        .map(([id, entry]) => ({ user: state.data.users.get(id), entry }))
        .filter(({ user }) => user && (!q || matches(user.displayName, q) || matches(user.nickname, q) || matches(remarkOf(state, userId, user.id), q)));
    const start = cursor ? Number(cursor) || 0 : 0;
    const whole = (limit === undefined || limit === '') && !cursor;
    const size = whole ? Math.max(1, entries.length) : Math.max(1, Math.min(100, Number(limit) || 50));
    const page = entries.slice(start, start + size);
    return {
        items: page.map(({ user, entry }) => ({ user: summary(state, userId, user), online: user.online === true, remark: entry.remark })),
        nextCursor: start + size < entries.length ? String(start + size) : null,
    };
}

function requestJson(state, request, viewerId) {
    return {
        id: request.id,
        status: request.status,
        message: request.message,
        createdAt: request.createdAt,
        respondedAt: request.respondedAt,
        sender: summary(state, viewerId, state.data.users.get(request.senderId)),
        receiver: summary(state, viewerId, state.data.users.get(request.receiverId)),
    };
}

function sendFriendRequest(state, senderId, { userId, message }) {
    if (typeof userId !== 'string' || userId === '' || userId === senderId) throw new ChatError(400, 'VALIDATION_ERROR', 'userId is invalid');
    userOf(state, userId);
    if (isFriend(state, senderId, userId)) throw new ChatError(409, 'ALREADY_FRIENDS', 'already friends');
    if (isBlocked(state, userId, senderId)) throw new ChatError(403, 'BLOCKED', 'you cannot add this user');
    if (pendingRequestBetween(state, senderId, userId)) throw new ChatError(409, 'REQUEST_PENDING', 'a friend request between you is already pending');
    const store = storeOf(state);
    const request = {
        id: `fr${++store.seq.request}`,
        senderId,
        receiverId: userId,
        status: 'PENDING',
        message: optionalText(message),
        createdAt: now(),
        respondedAt: null,
    };
    store.friendRequests.set(request.id, request);
    return request;
}

function requestOf(state, id) {
    const request = storeOf(state).friendRequests.get(id);
    if (!request) throw new ChatError(404, 'REQUEST_NOT_FOUND', `no friend request ${id}`);
    return request;
}

function answerFriendRequest(state, id, userId, accept) {
    const request = requestOf(state, id);
    if (request.receiverId !== userId) throw new ChatError(404, 'REQUEST_NOT_FOUND', `no friend request ${id}`);
    if (request.status !== 'PENDING') throw new ChatError(409, 'REQUEST_CLOSED', 'the request was already answered');
    request.status = accept ? 'ACCEPTED' : 'DECLINED';
    request.respondedAt = now();
    if (accept) befriend(state, request.senderId, request.receiverId);
    return request;
}

function cancelFriendRequest(state, id, userId) {
    const request = requestOf(state, id);
    if (request.senderId !== userId) throw new ChatError(404, 'REQUEST_NOT_FOUND', `no friend request ${id}`);
    storeOf(state).friendRequests.delete(id);
    return request;
}

function friendRequests(state, userId, direction) {
    const incoming = direction !== 'outgoing';
    return [...storeOf(state).friendRequests.values()]
        .filter((r) => r.status === 'PENDING' && (incoming ? r.receiverId === userId : r.senderId === userId))
        .map((r) => requestJson(state, r, userId));
}

// The account's counts: friends, groups and direct chats it is a member of.
function meStats(state, userId) {
    let groups = 0;
    let directChats = 0;
    for (const conversation of storeOf(state).conversations.values()) {
        if (!conversation.members.has(userId)) continue;
        if (conversation.type === 'GROUP') groups += 1;
        else directChats += 1;
    }
    return { friends: storeOf(state).friends.get(userId)?.size ?? 0, groups, directChats };
}

function friendIdsOf(state, userId) {
    return [...(storeOf(state).friends.get(userId) ?? new Map()).keys()];
}

function setRemark(state, userId, friendId, remark) {
    const entry = storeOf(state).friends.get(userId)?.get(friendId);
    if (!entry) throw new ChatError(404, 'FRIEND_NOT_FOUND', `${friendId} is not a friend`);
    entry.remark = typeof remark === 'string' && remark.trim() !== '' ? remark.trim() : null;
    return { userId: friendId, remark: entry.remark };
}

function setBlocked(state, userId, otherId, blocked) {
    if (otherId === userId) throw new ChatError(400, 'VALIDATION_ERROR', 'cannot block yourself');
    userOf(state, otherId);
    const key = `${userId}|${otherId}`;
    if (blocked) storeOf(state).blocks.add(key);
    else storeOf(state).blocks.delete(key);
}

function commonGroups(state, userId, otherId, { cursor, limit = 20 }) {
    userOf(state, otherId);
    const groups = [...storeOf(state).conversations.values()].filter(
        (c) => c.type === 'GROUP' && c.members.has(userId) && c.members.has(otherId),
    );
    const start = cursor ? Number(cursor) || 0 : 0;
    const size = Math.max(1, Math.min(100, Number(limit) || 20));
    return {
        items: groups.slice(start, start + size).map((c) => listItem(state, c, userId)),
        nextCursor: start + size < groups.length ? String(start + size) : null,
        total: groups.length,
    };
}

// ---- groups ------------------------------------------------------------

function groupOf(state, id, userId) {
    const conversation = memberConversation(state, id, userId);
    if (conversation.type !== 'GROUP') throw new ChatError(404, 'GROUP_NOT_FOUND', `no group ${id}`);
    return conversation;
}

// `online`: only members with a live socket; `excluded`: user ids left out
// (the people in a call); `callEntryOf`: each member's part in the group's
// running call ({status, invitedAt} or null), when one runs.
function groupMembers(state, groupId, userId, { q, cursor, limit = 20, online = false, excluded = null, callEntryOf = null }) {
    const group = groupOf(state, groupId, userId);
    const isOnline = (user) => user?.online === true && !user?.deletedAt;
    const all = [...group.members.values()].filter((m) => {
        const user = state.data.users.get(m.userId);
        if (excluded && excluded.has(m.userId)) return false;
        if (online && !isOnline(user)) return false;
        return !q || matches(user?.displayName, q) || matches(user?.nickname, q);
    });
    const start = cursor ? Number(cursor) || 0 : 0;
    const size = Math.max(1, Math.min(200, Number(limit) || 20));
    const page = all.slice(start, start + size);
    return {
        items: page.map((m) => {
            const user = state.data.users.get(m.userId);
            return {
                id: `${group.id}:${m.userId}`,
                userId: m.userId,
                role: m.role,
                joinedAt: m.joinedAt,
                chatBanned: m.chatBanned === true,
                chatBannedUntil: m.chatBannedUntil ?? null,
                online: isOnline(user),
                call: callEntryOf ? callEntryOf(m.userId) : (m.call ?? null),
                remark: remarkOf(state, userId, m.userId),
                user: brief(user),
            };
        }),
        total: all.length,
        nextCursor: start + size < all.length ? String(start + size) : null,
    };
}

const PERMISSION_KEYS = ['addMembersPermission', 'sendMessagesPermission', 'editInfoPermission', 'redPacketPermission', 'transferPermission', 'inviteLinkPermission'];
const SWITCH_KEYS = ['historyVisibleToNewMembers', 'autoCheckin', 'joinByLink', 'joinApproval', 'inviteLinksAllowed'];

// The owner and admins change the settings; what they send is stored as sent
// (joinApproval included), other keys are ignored.
function updateGroupSettings(state, groupId, userId, body) {
    const group = groupOf(state, groupId, userId);
    const role = group.members.get(userId).role;
    if (role !== 'OWNER' && role !== 'ADMIN') throw new ChatError(403, 'FORBIDDEN', 'Only the owner and admins can change the group settings');
    const changes = {};
    for (const key of PERMISSION_KEYS) {
        if (body[key] === undefined) continue;
        if (body[key] !== 'ADMINS' && body[key] !== 'EVERYONE') throw new ChatError(400, 'VALIDATION_ERROR', `${key} must be ADMINS or EVERYONE`);
        changes[key] = body[key];
    }
    for (const key of SWITCH_KEYS) {
        if (body[key] === undefined) continue;
        if (typeof body[key] !== 'boolean') throw new ChatError(400, 'VALIDATION_ERROR', `${key} must be a boolean`);
        changes[key] = body[key];
    }
    Object.assign(group.settings, changes);
    return group;
}

function createGroup(state, userId, { name, memberIds, description, avatarFileId }) {
    if (typeof name !== 'string' || name.trim() === '') throw new ChatError(400, 'VALIDATION_ERROR', 'name is required');
    const ids = [userId, ...idList(memberIds).filter((id) => id !== userId)];
    // An unknown member is the caller's mistake, told in the answer's message.
    const unknown = ids.filter((id) => !state.data.users.has(id));
    if (unknown.length > 0) throw new ChatError(400, 'VALIDATION_ERROR', `Unknown members: ${unknown.join(', ')}`);
    const group = createConversation(state, { type: 'GROUP', name: name.trim(), members: ids, owner: userId });
    group.description = optionalText(description);
    if (typeof avatarFileId === 'string' && avatarFileId !== '') group.avatarUrl = `/api/files/${avatarFileId}`;
    return group;
}

// ---- files -------------------------------------------------------------

// A file record; its bytes, once uploaded, live in the storage (lib/file_storage.js).
// A message's view of its file; an image's pixel size when the upload gave one.
function attachmentOf(file) {
    const attachment = { id: file.id, mimeType: file.contentType, size: file.size, originalName: file.fileName };
    if (file.width !== undefined) attachment.width = file.width;
    if (file.height !== undefined) attachment.height = file.height;
    return attachment;
}

function createFile(state, { id, ownerId, purpose = 'ATTACHMENT', contentType = 'application/octet-stream', fileName = 'file.bin', size = 0, width, height, status = 'READY' }) {
    const store = storeOf(state);
    const file = { id: id ?? `f${++store.seq.file}`, ownerId, purpose, contentType, fileName, size, width, height, status, createdAt: now() };
    store.files.set(file.id, file);
    return file;
}

module.exports = {
    ChatError,
    storeOf,
    ensureUser,
    userOf,
    brief,
    summary,
    relationship,
    createConversation,
    conversationOf,
    memberConversation,
    detailConversation,
    memberEntry,
    isManagerRole,
    pendingJoinRequestsOf,
    openDirect,
    listConversations,
    detail,
    conversationRecord,
    setPinned,
    setMuted,
    deleteConversation,
    setWallpaper,
    markRead,
    messageOf,
    memberMessage,
    messageJson,
    createMessage,
    messagePage,
    forwardMessage,
    editMessage,
    deleteMessage,
    pinnedOf,
    setMessagePinned,
    react,
    reactionDetails,
    searchMessages,
    search,
    befriend,
    unfriend,
    friendsPage,
    meStats,
    friendIdsOf,
    requestJson,
    sendFriendRequest,
    answerFriendRequest,
    cancelFriendRequest,
    friendRequests,
    setRemark,
    setBlocked,
    isBlocked,
    commonGroups,
    groupOf,
    groupMembers,
    updateGroupSettings,
    adminUpdateGroup,
    createGroup,
    featureFlags,
    createFile,
    matches,
};
