'use strict';

// Group calls: a call of a group conversation in an SFU room (mode "SFU").
// The initiator and the members who join are JOINED; invitees are INVITED
// with their own invitedAt and become MISSED 45 s later unless they answered.
// Any member may join while the call runs; the last JOINED participant
// leaving ends it (ENDED once someone else had joined or it was connected,
// CANCELLED before). The create and join answers carry the SFU access for
// the asking user: { livekit: { url, token, roomName } }, the token minted
// for the SFU the server was started with (none: empty url and token).

const crypto = require('node:crypto');
const store = require('./chat_store');
const calls = require('./calls');
const { notifyUsers } = require('./chat_realtime');
const { mintSfuToken } = require('./sfu_tokens');

const VIDEO_LIMIT = 9;
const INVITE_LIFETIME_MS = 45000;

function fullError() {
    return new store.ChatError(409, 'CALL_FULL', 'The video call is full');
}

function isGroupCall(call) {
    return String(call.mode ?? '').toUpperCase() === 'SFU';
}

function roomNameOf(call) {
    return `group-call-${call.id}`;
}

function connectionFor(ctx, call, userId) {
    const roomName = roomNameOf(call);
    if (!ctx.sfu) return { livekit: { url: '', token: '', roomName } };
    const user = ctx.state.data.users.get(userId);
    const token = mintSfuToken(ctx.sfu, {
        identity: userId,
        name: user?.displayName ?? '',
        room: roomName,
        canPublish: true,
        canSubscribe: true,
    });
    return { livekit: { url: ctx.sfu.url, token, roomName } };
}

const entryOf = (call, userId) => call.participants.find((p) => p.userId === userId) ?? null;
const withStatus = (call, status) => call.participants.filter((p) => p.status === status);

// JOINED and INVITED: the people a video call holds.
function presentIds(call) {
    return call.participants.filter((p) => p.status === 'JOINED' || p.status === 'INVITED').map((p) => p.userId);
}

function inviteeIdsOf(conversation, userId, given) {
    if (given === undefined || given === null) return [];
    if (!Array.isArray(given)) throw new store.ChatError(400, 'VALIDATION_ERROR', 'inviteeIds must be a list');
    const ids = [];
    for (const id of given) {
        if (typeof id !== 'string' || !conversation.members.has(id)) {
            throw new store.ChatError(400, 'VALIDATION_ERROR', 'every invitee must be a member of the group');
        }
        if (id !== userId && !ids.includes(id)) ids.push(id);
    }
    return ids;
}

// Each INVITED entry turns MISSED when its invitation is `ms` old; a newer
// invitation of the same user starts its own timer.
function expireLater(ctx, call, entry, ms) {
    const state = ctx.state;
    const data = state.data;
    const invitedAt = entry.invitedAt;
    const timer = setTimeout(() => {
        if (state.data !== data) return;
        if (entry.status !== 'INVITED' || entry.invitedAt !== invitedAt) return;
        entry.status = 'MISSED';
    }, Math.max(0, ms));
    timer.unref?.();
}

function invite(ctx, call, entry, now) {
    entry.status = 'INVITED';
    entry.invitedAt = now;
    expireLater(ctx, call, entry, INVITE_LIFETIME_MS);
}

// Every invitation still ringing expires `ms` from now (the admin's
// shortened ring).
function shortenInvitations(ctx, call, ms) {
    for (const entry of withStatus(call, 'INVITED')) expireLater(ctx, call, entry, ms);
}

function createGroupCall(ctx, userId, conversation, type, body) {
    const state = ctx.state;
    const inviteeIds = inviteeIdsOf(conversation, userId, body.inviteeIds);
    for (const call of calls.callsOf(state).values()) {
        const status = String(call.status).toUpperCase();
        if (call.conversationId === conversation.id && (status === 'RINGING' || status === 'ONGOING')) return { conflict: call };
    }
    if (type === 'VIDEO' && 1 + inviteeIds.length > VIDEO_LIMIT) throw fullError();
    const now = new Date().toISOString();
    const call = {
        id: crypto.randomUUID(),
        conversationId: conversation.id,
        initiatorId: userId,
        type,
        mode: 'SFU',
        status: 'RINGING',
        createdAt: now,
        answeredAt: null,
        connectedAt: null,
        endedAt: null,
        endReason: null,
        durationSec: 0,
        participants: [{ userId, status: 'JOINED', invitedAt: null, joinedAt: now }],
    };
    call.roomName = roomNameOf(call);
    for (const id of inviteeIds) {
        const entry = { userId: id, status: 'INVITED', invitedAt: now, joinedAt: null };
        call.participants.push(entry);
        invite(ctx, call, entry, now);
    }
    calls.callsOf(state).set(call.id, call);
    notifyUsers(ctx, inviteeIds, 'call:incoming', { call: calls.callJson(state, call) });
    return { call, connection: connectionFor(ctx, call, userId) };
}

// The call as a member of its group sees it; an ended one is gone (404).
function runningGroupCall(state, callId, userId) {
    const call = calls.readableCall(state, callId, userId);
    if (calls.isClosed(call)) throw new store.ChatError(404, 'CALL_NOT_FOUND', 'the call has ended');
    return call;
}

function announce(ctx, call, event, payload) {
    notifyUsers(ctx, call.participants.map((p) => p.userId), event, payload);
}

function joinGroupCall(ctx, call, userId) {
    const state = ctx.state;
    if (calls.isClosed(call)) throw new store.ChatError(404, 'CALL_NOT_FOUND', 'the call has ended');
    let entry = entryOf(call, userId);
    const othersJoined = withStatus(call, 'JOINED').filter((p) => p.userId !== userId).length;
    if (String(call.type).toUpperCase() === 'VIDEO' && entry?.status !== 'JOINED' && othersJoined >= VIDEO_LIMIT) throw fullError();
    const now = new Date().toISOString();
    if (!entry) {
        entry = { userId, status: 'JOINED', invitedAt: null, joinedAt: now };
        call.participants.push(entry);
    }
    entry.status = 'JOINED';
    entry.joinedAt = now;
    entry.leftAt = null;
    if (userId !== call.initiatorId && !call.answeredAt) {
        call.answeredAt = now;
        call.status = 'ONGOING';
    }
    announce(ctx, call, 'call:participant-joined', { callId: call.id, userId, call: calls.callJson(state, call) });
    return { call, connection: connectionFor(ctx, call, userId) };
}

function leaveGroupCall(ctx, call, userId) {
    const state = ctx.state;
    const entry = entryOf(call, userId);
    if (calls.isClosed(call)) {
        if (entry && entry.status === 'JOINED') entry.status = 'LEFT';
        return call;
    }
    const wasJoined = entry?.status === 'JOINED';
    if (entry) {
        entry.status = 'LEFT';
        entry.leftAt = new Date().toISOString();
    }
    if (wasJoined) announce(ctx, call, 'call:participant-left', { callId: call.id, userId, call: calls.callJson(state, call) });
    if (withStatus(call, 'JOINED').length === 0) {
        const connected = Boolean(call.connectedAt || call.answeredAt);
        const since = call.connectedAt ?? call.answeredAt;
        call.durationSec = since ? Math.max(0, Math.floor((Date.now() - Date.parse(since)) / 1000)) : 0;
        for (const p of withStatus(call, 'INVITED')) p.status = 'MISSED';
        endGroupCall(ctx, call, connected ? 'ENDED' : 'CANCELLED', connected ? 'HANGUP' : 'CANCELLED');
    }
    return call;
}

function endGroupCall(ctx, call, status, reason) {
    call.status = status;
    call.endReason = reason;
    call.endedAt = new Date().toISOString();
    announce(ctx, call, 'call:ended', { callId: call.id, status, reason, durationSec: call.durationSec ?? 0 });
}

function rejectGroupCall(ctx, call, userId) {
    const entry = entryOf(call, userId);
    if (!entry) throw new store.ChatError(404, 'CALL_NOT_FOUND', 'no such call');
    if (calls.isClosed(call)) throw new store.ChatError(409, 'CALL_ENDED', 'the call has ended');
    entry.status = 'REJECTED';
    announce(ctx, call, 'call:participant-rejected', { callId: call.id, userId, reason: 'DECLINED' });
    return call;
}

function inviteToGroupCall(ctx, callId, userId, body) {
    const state = ctx.state;
    const call = calls.callsOf(state).get(callId);
    if (!call) throw new store.ChatError(404, 'CALL_NOT_FOUND', 'no such call');
    const conversation = store.memberConversation(state, call.conversationId, userId);
    if (calls.isClosed(call)) throw new store.ChatError(404, 'CALL_NOT_FOUND', 'the call has ended');
    if (entryOf(call, userId)?.status !== 'JOINED') throw new store.ChatError(400, 'VALIDATION_ERROR', 'only people in the call can invite');
    const given = body.userIds;
    if (!Array.isArray(given) || given.length === 0) throw new store.ChatError(400, 'VALIDATION_ERROR', 'userIds must be a non-empty list');
    const ids = inviteeIdsOf(conversation, userId, given);
    if (ids.length === 0) throw new store.ChatError(400, 'VALIDATION_ERROR', 'nobody to invite');
    if (String(call.type).toUpperCase() === 'VIDEO') {
        const present = new Set(presentIds(call));
        const added = ids.filter((id) => !present.has(id)).length;
        if (present.size + added > VIDEO_LIMIT) throw fullError();
    }
    const now = new Date().toISOString();
    const invited = [];
    for (const id of ids) {
        let entry = entryOf(call, id);
        if (entry?.status === 'JOINED') continue;
        if (!entry) {
            entry = { userId: id, status: 'INVITED', invitedAt: now, joinedAt: null };
            call.participants.push(entry);
        }
        invite(ctx, call, entry, now);
        invited.push(id);
    }
    const json = calls.callJson(state, call);
    notifyUsers(ctx, invited, 'call:incoming', { call: json });
    // The invitees hear of it once, by their incoming call.
    const others = call.participants.map((p) => p.userId).filter((id) => !invited.includes(id));
    notifyUsers(ctx, others, 'call:participant-invited', { callId: call.id, userIds: invited, call: json });
    return call;
}

module.exports = {
    VIDEO_LIMIT,
    isGroupCall,
    createGroupCall,
    runningGroupCall,
    joinGroupCall,
    leaveGroupCall,
    rejectGroupCall,
    inviteToGroupCall,
    endGroupCall,
    shortenInvitations,
};
