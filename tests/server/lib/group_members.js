'use strict';

// A group's member administration: removing a member, the chat ban, the
// admin role, the ownership and adding members. Each change reaches the
// members (and a removed member) as "conversation:updated".

const store = require('./chat_store');
const { ChatError } = store;

function roleOf(group, userId) {
    return group.members.get(userId)?.role ?? null;
}

function targetOf(group, userId) {
    const member = group.members.get(userId);
    if (!member) throw new ChatError(404, 'MEMBER_NOT_FOUND', `no member ${userId}`);
    return member;
}

// The owner acts on anyone but itself, an admin only on plain members.
function checkMayAdminister(group, actorId, target) {
    const role = roleOf(group, actorId);
    if (target.userId === actorId) throw new ChatError(403, 'FORBIDDEN', 'You cannot do this to yourself');
    if (role === 'OWNER') return;
    if (role === 'ADMIN' && target.role === 'MEMBER') return;
    throw new ChatError(403, 'FORBIDDEN', 'You are not allowed to manage this member');
}

function checkOwner(group, actorId) {
    if (roleOf(group, actorId) !== 'OWNER') throw new ChatError(403, 'FORBIDDEN', 'Only the owner can do this');
}

function removeMember(state, groupId, actorId, userId) {
    const group = store.groupOf(state, groupId, actorId);
    const target = targetOf(group, userId);
    checkMayAdminister(group, actorId, target);
    group.members.delete(userId);
    return group;
}

function setChatBan(state, groupId, actorId, userId, banned) {
    const group = store.groupOf(state, groupId, actorId);
    const target = targetOf(group, userId);
    checkMayAdminister(group, actorId, target);
    target.chatBanned = banned;
    if (!banned) target.chatBannedUntil = null;
    return group;
}

function setRole(state, groupId, actorId, userId, role) {
    const group = store.groupOf(state, groupId, actorId);
    checkOwner(group, actorId);
    const target = targetOf(group, userId);
    if (role !== 'ADMIN' && role !== 'MEMBER') throw new ChatError(400, 'VALIDATION_ERROR', 'role must be ADMIN or MEMBER');
    if (target.role === 'OWNER') throw new ChatError(403, 'FORBIDDEN', 'The owner keeps its role');
    target.role = role;
    return group;
}

function transferOwnership(state, groupId, actorId, userId) {
    const group = store.groupOf(state, groupId, actorId);
    checkOwner(group, actorId);
    const target = targetOf(group, userId);
    if (target.userId === actorId) throw new ChatError(400, 'VALIDATION_ERROR', 'You already own this group');
    target.role = 'OWNER';
    group.members.get(actorId).role = 'ADMIN';
    return group;
}

function addMembers(state, groupId, actorId, userIds) {
    const group = store.groupOf(state, groupId, actorId);
    if (group.lockedAt) throw new ChatError(403, 'GROUP_LOCKED', 'This group has been locked');
    const role = roleOf(group, actorId);
    if (!store.isManagerRole(role) && group.settings.addMembersPermission !== 'EVERYONE') {
        throw new ChatError(403, 'FORBIDDEN', 'Only the owner and admins can add members');
    }
    if (!Array.isArray(userIds) || userIds.length === 0) throw new ChatError(400, 'VALIDATION_ERROR', 'userIds is required');
    for (const id of userIds) store.userOf(state, id);
    for (const id of userIds) if (!group.members.has(id)) group.members.set(id, store.memberEntry(id, 'MEMBER'));
    return group;
}

// A banned member (the flag, or an end time still to come) sends nothing.
function checkNotBanned(member, nowMs = Date.now()) {
    if (!member) return;
    const until = member.chatBannedUntil ? Date.parse(member.chatBannedUntil) : NaN;
    if (member.chatBanned === true || (member.chatBanned === undefined && until > nowMs)) {
        throw new ChatError(403, 'CHAT_BANNED', 'You have been muted in this group');
    }
}

// The test-only seeding of a member's ban: `chatBanned` (true, false, or
// null for "not said") and `chatBannedUntil` (a time or null).
function seedChatBan(state, groupId, userId, body) {
    const group = store.conversationOf(state, groupId);
    const target = targetOf(group, userId);
    if (body.chatBanned === null) delete target.chatBanned;
    else if (typeof body.chatBanned === 'boolean') target.chatBanned = body.chatBanned;
    if (body.chatBannedUntil !== undefined) target.chatBannedUntil = body.chatBannedUntil;
    return { userId, chatBanned: target.chatBanned ?? null, chatBannedUntil: target.chatBannedUntil ?? null };
}

module.exports = { removeMember, setChatBan, setRole, transferOwnership, addMembers, checkNotBanned, seedChatBan };
