'use strict';

// Group invite links and the join requests they lead to. A link holds an
// eight-character [A-Z0-9] code and lasts seven days; a reset replaces it.
// Joining by a code adds the user at once, or files a pending request while
// the group asks for approval, which an owner or admin then approves or
// rejects (never approved while the group is locked).

const crypto = require('node:crypto');
const store = require('./chat_store');

const { ChatError } = store;
const CODE_ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789';
const LINK_LIFETIME_MS = 7 * 24 * 60 * 60 * 1000;
const LINK_BASE = 'https://veskchat.com/g/';

function newCode(invites) {
    for (;;) {
        let code = '';
        for (let i = 0; i < 8; i++) code += CODE_ALPHABET[crypto.randomInt(CODE_ALPHABET.length)];
        if (!invites.has(code)) return code;
    }
}

function roleIn(group, userId) {
    return group.members.get(userId)?.role ?? null;
}

// The owner and admins, and everyone else when members may share the link.
function checkMayShare(group, userId) {
    const manager = store.isManagerRole(roleIn(group, userId));
    const everyone = group.settings.inviteLinkPermission === 'EVERYONE' && group.settings.joinByLink === true;
    if (!manager && !everyone) throw new ChatError(403, 'FORBIDDEN', 'You may not share this group');
}

function checkManager(group, userId) {
    if (!store.isManagerRole(roleIn(group, userId))) throw new ChatError(403, 'FORBIDDEN', 'Only the owner and admins can review join requests');
}

function linkJson(group, invite) {
    return { code: invite.code, url: LINK_BASE + invite.code, expiresAt: invite.expiresAt, joinApproval: group.settings.joinApproval !== false };
}

function issueLink(state, group) {
    const { invites, groupInvites } = store.storeOf(state);
    const previous = groupInvites.get(group.id);
    if (previous) invites.delete(previous);
    const invite = { code: newCode(invites), groupId: group.id, expiresAt: new Date(Date.now() + LINK_LIFETIME_MS).toISOString() };
    invites.set(invite.code, invite);
    groupInvites.set(group.id, invite.code);
    return invite;
}

// The group's current link, made on first ask and again once expired.
function inviteLink(state, groupId, userId) {
    const group = store.groupOf(state, groupId, userId);
    checkMayShare(group, userId);
    const { invites, groupInvites } = store.storeOf(state);
    let invite = invites.get(groupInvites.get(group.id));
    if (!invite || Date.parse(invite.expiresAt) <= Date.now()) invite = issueLink(state, group);
    return linkJson(group, invite);
}

// Only the owner and admins replace the link, even where members may share it.
function resetInviteLink(state, groupId, userId) {
    const group = store.groupOf(state, groupId, userId);
    if (!store.isManagerRole(roleIn(group, userId))) throw new ChatError(403, 'FORBIDDEN', 'Only the owner and admins can reset the invite link');
    return linkJson(group, issueLink(state, group));
}

// The group behind a live code; a stale, unknown or switched-off link is 404.
function groupOfCode(state, code) {
    const invite = store.storeOf(state).invites.get(String(code ?? '').toUpperCase());
    const group = invite && store.storeOf(state).conversations.get(invite.groupId);
    if (!invite || !group || Date.parse(invite.expiresAt) <= Date.now() || group.settings.joinByLink !== true) {
        throw new ChatError(404, 'INVITE_NOT_FOUND', 'Invalid invite link');
    }
    return { invite, group };
}

function requestJson(state, request) {
    return {
        id: request.id,
        conversationId: request.conversationId,
        status: request.status,
        createdAt: request.createdAt,
        reviewedAt: request.reviewedAt,
        user: store.brief(state.data.users.get(request.userId)),
    };
}

function latestRequestOf(state, groupId, userId) {
    const mine = [...store.storeOf(state).joinRequests.values()].filter((r) => r.conversationId === groupId && r.userId === userId);
    return mine[mine.length - 1] ?? null;
}

// A group seeded with settings.memberLimit is full once it has that many members.
function isFull(group) {
    const limit = group.settings.memberLimit;
    return Number.isInteger(limit) && group.members.size >= limit;
}

function previewInvite(state, code, userId) {
    const { invite, group } = groupOfCode(state, code);
    const mine = latestRequestOf(state, group.id, userId);
    return {
        conversationId: group.id,
        name: group.name,
        description: group.description,
        avatarUrl: group.avatarUrl,
        memberCount: group.members.size,
        full: isFull(group),
        joinApproval: group.settings.joinApproval !== false,
        isMember: group.members.has(userId),
        requestPending: mine?.status === 'PENDING',
        myRequest: mine ? { id: mine.id, status: mine.status, createdAt: mine.createdAt, reviewedAt: mine.reviewedAt } : null,
        expiresAt: invite.expiresAt,
    };
}

// { outcome, conversationId, request?, created }: `created` names a new
// pending request (its event goes to the managers).
function joinByInvite(state, code, userId) {
    const { group } = groupOfCode(state, code);
    if (group.members.has(userId)) return { outcome: 'ALREADY_MEMBER', conversationId: group.id, created: null };
    if (isFull(group)) throw new ChatError(409, 'GROUP_FULL', 'This group is full');
    if (group.settings.joinApproval !== false) {
        let request = latestRequestOf(state, group.id, userId);
        let created = null;
        if (request?.status !== 'PENDING') {
            const s = store.storeOf(state);
            request = { id: `jr${++s.seq.joinRequest}`, conversationId: group.id, userId, status: 'PENDING', createdAt: new Date().toISOString(), reviewedAt: null };
            s.joinRequests.set(request.id, request);
            created = request;
        }
        return { outcome: 'REQUESTED', conversationId: group.id, request: requestJson(state, request), created };
    }
    group.members.set(userId, store.memberEntry(userId, 'MEMBER'));
    return { outcome: 'JOINED', conversationId: group.id, conversation: { id: group.id }, created: null };
}

function listJoinRequests(state, groupId, userId, { cursor, limit = 50 }) {
    const group = store.groupOf(state, groupId, userId);
    checkManager(group, userId);
    const all = store.pendingJoinRequestsOf(state, group.id);
    const start = cursor ? Number(cursor) || 0 : 0;
    const size = Math.max(1, Math.min(200, Number(limit) || 50));
    return {
        items: all.slice(start, start + size).map((r) => requestJson(state, r)),
        total: all.length,
        nextCursor: start + size < all.length ? String(start + size) : null,
    };
}

// Answers { request, group, approved }.
function reviewJoinRequest(state, groupId, requestId, userId, approve) {
    const group = store.groupOf(state, groupId, userId);
    checkManager(group, userId);
    const request = store.storeOf(state).joinRequests.get(requestId);
    if (!request || request.conversationId !== group.id) throw new ChatError(404, 'JOIN_REQUEST_NOT_FOUND', 'No such join request');
    if (request.status !== 'PENDING') throw new ChatError(409, 'JOIN_REQUEST_REVIEWED', 'This join request was already reviewed');
    if (approve && group.lockedAt) throw new ChatError(403, 'GROUP_LOCKED', "Join requests can't be approved while this group is locked.");
    request.status = approve ? 'APPROVED' : 'REJECTED';
    request.reviewedAt = new Date().toISOString();
    if (approve && !group.members.has(request.userId)) group.members.set(request.userId, store.memberEntry(request.userId, 'MEMBER'));
    return { request, group, approved: approve };
}

function managerIdsOf(group) {
    return [...group.members.values()].filter((m) => store.isManagerRole(m.role)).map((m) => m.userId);
}

module.exports = { inviteLink, resetInviteLink, previewInvite, joinByInvite, listJoinRequests, reviewJoinRequest, requestJson, managerIdsOf };
