'use strict';

// Calls: the records, their life (create, join, reject, connected, leave,
// the ring time-out) and who hears of it. Every life event goes to every
// socket of both users, so a user's other devices follow the call too.
// Seeded calls (group tests) live in the same map. Everything lives beside
// the state's data, so a reset clears it; a ring timer of an older world
// finds nothing and does nothing.

const crypto = require('node:crypto');
const store = require('./chat_store');
const { notifyUsers } = require('./chat_realtime');

const RING_TIMEOUT_MS = 45000;
const CLOSED = new Set(['ENDED', 'MISSED', 'REJECTED', 'CANCELLED', 'FAILED']);
const LIVE = new Set(['RINGING', 'ONGOING']);

const perData = new WeakMap();

function worldOf(state) {
    let world = perData.get(state.data);
    if (!world) {
        // calls: id → call; timers: id → ring timer; held: `${id}:${action}` → [release];
        // iceServers: scope → list
        world = { calls: new Map(), timers: new Map(), held: new Map(), iceServers: new Map() };
        perData.set(state.data, world);
    }
    return world;
}

function callsOf(state) {
    return worldOf(state).calls;
}

function isLive(call) {
    return LIVE.has(String(call.status).toUpperCase());
}

function isClosed(call) {
    return CLOSED.has(String(call.status).toUpperCase());
}

// Over for a group's running call: the client's closed rule (a FAILED call
// is not among them).
const FINISHED = new Set(['ENDED', 'MISSED', 'REJECTED', 'CANCELLED']);
function isFinished(call) {
    return FINISHED.has(String(call.status).toUpperCase());
}

function seedCall(state, seed) {
    const call = {
        id: seed.id ?? crypto.randomUUID(),
        conversationId: seed.conversationId ?? null,
        initiatorId: seed.initiatorId ?? null,
        type: seed.type ?? 'AUDIO',
        mode: seed.mode ?? 'SFU',
        status: seed.status ?? 'ACTIVE',
        createdAt: new Date().toISOString(),
        participants: (seed.participants ?? []).map((p) => ({ userId: p.userId, status: p.status ?? 'JOINED' })),
    };
    callsOf(state).set(call.id, call);
    return call;
}

// Changes a seeded call: status and participants as given.
function updateCall(state, id, changes) {
    const call = callsOf(state).get(id);
    if (!call) return null;
    if (changes.status !== undefined) call.status = changes.status;
    // An earlier start of the talk, so the duration at the end runs from it.
    if (changes.connectedAt !== undefined) call.connectedAt = changes.connectedAt;
    if (changes.participants !== undefined)
        call.participants = changes.participants.map((p) => ({ userId: p.userId, status: p.status ?? 'JOINED' }));
    return call;
}

// A call as the endpoints answer it, each participant with its user.
function callJson(state, call) {
    return {
        ...call,
        participants: call.participants.map((p) => {
            const entry = { ...p };
            const user = state.data.users.get(p.userId);
            if (user) entry.user = store.brief(user);
            return entry;
        }),
    };
}

function userIdsOf(call) {
    return call.participants.map((p) => p.userId);
}

function participantOf(call, userId) {
    return call.participants.find((p) => p.userId === userId) ?? null;
}

function announce(ctx, call, event, payload) {
    notifyUsers(ctx, userIdsOf(call), event, payload);
}

// The user's running call (RINGING or ONGOING) in which they are invited or joined.
function busyCallOf(state, userId) {
    for (const call of callsOf(state).values()) {
        if (!isLive(call)) continue;
        const entry = participantOf(call, userId);
        if (entry && (entry.status === 'INVITED' || entry.status === 'JOINED')) return call;
    }
    return null;
}

function liveCallOfConversation(state, conversationId) {
    for (const call of callsOf(state).values()) if (call.conversationId === conversationId && isLive(call)) return call;
    return null;
}

function connectionOf(state, scope) {
    return { iceServers: iceServersOf(state, scope) };
}

function iceServersOf(state, scope) {
    return worldOf(state).iceServers.get(scope) ?? [];
}

function setIceServers(state, scope, list) {
    worldOf(state).iceServers.set(scope, Array.isArray(list) ? list : []);
}

function cancelRing(state, callId) {
    const world = worldOf(state);
    const timer = world.timers.get(callId);
    if (timer) clearTimeout(timer);
    world.timers.delete(callId);
}

// (Re)starts the call's ring time-out `ms` from now; a call still ringing
// then is MISSED.
function startRing(ctx, callId, ms = RING_TIMEOUT_MS) {
    const state = ctx.state;
    cancelRing(state, callId);
    const data = state.data;
    const timer = setTimeout(() => {
        if (state.data !== data) return;
        worldOf(state).timers.delete(callId);
        const call = callsOf(state).get(callId);
        if (!call || String(call.status).toUpperCase() !== 'RINGING') return;
        if (call.participants.some((p) => p.status === 'JOINED' && p.userId !== call.initiatorId)) return;
        for (const p of call.participants) if (p.status === 'INVITED') p.status = 'MISSED';
        finish(call, 'MISSED', 'NO_ANSWER');
        announce(ctx, call, 'call:ended', { callId: call.id, status: 'MISSED', reason: 'NO_ANSWER', durationSec: 0 });
    }, ms);
    timer.unref?.();
    worldOf(state).timers.set(callId, timer);
}

function finish(call, status, reason) {
    call.status = status;
    call.endReason = reason;
    call.endedAt = new Date().toISOString();
}

function durationOf(call) {
    if (!call.connectedAt) return 0;
    return Math.max(0, Math.floor((Date.now() - Date.parse(call.connectedAt)) / 1000));
}

// A one-to-one call in a direct conversation (a group's call is
// lib/group_calls.js's): the peer INVITED, the caller JOINED, status RINGING; "call:incoming" to the peer. A peer already on a
// running call still hears of it; such a call is `busy`, and the route
// rejects it (rejectBusy) once its answer is out.
function createCall(ctx, userId, body) {
    const state = ctx.state;
    const type = String(body.type ?? 'AUDIO').toUpperCase();
    if (type !== 'AUDIO' && type !== 'VIDEO') throw new store.ChatError(400, 'VALIDATION_ERROR', 'type must be AUDIO or VIDEO');
    const conversation = store.memberConversation(state, String(body.conversationId ?? ''), userId);
    if (conversation.type === 'GROUP') return require('./group_calls').createGroupCall(ctx, userId, conversation, type, body);
    if (conversation.type !== 'DIRECT') throw new store.ChatError(400, 'VALIDATION_ERROR', 'one-to-one calls need a direct conversation');
    const running = liveCallOfConversation(state, conversation.id);
    if (running) return { conflict: running };
    const peerId = [...conversation.members.keys()].find((id) => id !== userId);
    if (!peerId) throw new store.ChatError(400, 'VALIDATION_ERROR', 'the conversation has no peer');
    const now = new Date().toISOString();
    const call = {
        id: crypto.randomUUID(),
        conversationId: conversation.id,
        initiatorId: userId,
        type,
        mode: 'P2P',
        status: 'RINGING',
        createdAt: now,
        connectedAt: null,
        endedAt: null,
        endReason: null,
        durationSec: 0,
        participants: [
            { userId, status: 'JOINED', invitedAt: now, joinedAt: now },
            { userId: peerId, status: 'INVITED', invitedAt: now, joinedAt: null },
        ],
    };
    const busy = busyCallOf(state, peerId) !== null;
    callsOf(state).set(call.id, call);
    notifyUsers(ctx, [peerId], 'call:incoming', { call: callJson(state, call) });
    if (!busy) startRing(ctx, call.id);
    return { call, busy };
}

// The busy peer's call: REJECTED with the reason BUSY, announced to both.
function rejectBusy(ctx, call) {
    if (isClosed(call)) return;
    const peer = call.participants.find((p) => p.userId !== call.initiatorId);
    if (peer) peer.status = 'REJECTED';
    finish(call, 'REJECTED', 'BUSY');
    announce(ctx, call, 'call:ended', { callId: call.id, status: 'REJECTED', reason: 'BUSY' });
}

// The call of a participant; others learn nothing about it.
function participantCall(state, callId, userId) {
    const call = callsOf(state).get(callId);
    if (!call || !participantOf(call, userId)) throw new store.ChatError(404, 'CALL_NOT_FOUND', 'no such call');
    return call;
}

// The call as a member of its conversation (or a participant) may read it.
function readableCall(state, callId, userId) {
    const call = callsOf(state).get(callId);
    if (!call) throw new store.ChatError(404, 'CALL_NOT_FOUND', 'no such call');
    if (participantOf(call, userId)) return call;
    const conversation = call.conversationId ? store.storeOf(state).conversations.get(call.conversationId) : null;
    if (call.conversationId && !conversation?.members.has(userId)) throw new store.ChatError(404, 'CALL_NOT_FOUND', 'no such call');
    return call;
}

function requireRunning(call) {
    if (isClosed(call)) throw new store.ChatError(409, 'CALL_ENDED', 'the call has ended');
}

function joinCall(ctx, callId, userId) {
    const call = participantCall(ctx.state, callId, userId);
    requireRunning(call);
    const entry = participantOf(call, userId);
    entry.status = 'JOINED';
    entry.joinedAt = entry.joinedAt ?? new Date().toISOString();
    cancelRing(ctx.state, call.id);
    announce(ctx, call, 'call:participant-joined', { callId: call.id, userId });
    return call;
}

function rejectCall(ctx, callId, userId) {
    const call = participantCall(ctx.state, callId, userId);
    requireRunning(call);
    participantOf(call, userId).status = 'REJECTED';
    cancelRing(ctx.state, call.id);
    finish(call, 'REJECTED', 'DECLINED');
    announce(ctx, call, 'call:participant-rejected', { callId: call.id, userId, reason: 'DECLINED' });
    announce(ctx, call, 'call:ended', { callId: call.id, status: 'REJECTED', reason: 'DECLINED' });
    return call;
}

// The first report sets connectedAt and ONGOING and is announced; later
// reports answer the same connectedAt.
function markConnected(ctx, callId, userId) {
    const call = participantCall(ctx.state, callId, userId);
    requireRunning(call);
    const first = !call.connectedAt;
    if (first) {
        call.connectedAt = new Date().toISOString();
        call.status = 'ONGOING';
        cancelRing(ctx.state, call.id);
    }
    const event = { callId: call.id, connectedAt: call.connectedAt, serverTime: new Date().toISOString() };
    if (first) announce(ctx, call, 'call:connected', event);
    return event;
}

// ENDED after a connection (with the server's own duration), CANCELLED
// while ringing; a call that is over already stays as it is.
function leaveCall(ctx, callId, userId) {
    const call = participantCall(ctx.state, callId, userId);
    participantOf(call, userId).status = 'LEFT';
    if (isClosed(call)) return call;
    cancelRing(ctx.state, call.id);
    const connected = Boolean(call.connectedAt);
    call.durationSec = durationOf(call);
    finish(call, connected ? 'ENDED' : 'CANCELLED', connected ? 'HANGUP' : 'CANCELLED');
    announce(ctx, call, 'call:ended', { callId: call.id, status: call.status, reason: call.endReason, durationSec: call.durationSec });
    return call;
}

// A test's failure of the call: FAILED, announced to both users.
function failCall(ctx, callId) {
    const call = callsOf(ctx.state).get(callId);
    if (!call) return null;
    cancelRing(ctx.state, call.id);
    finish(call, 'FAILED', 'FAILED');
    announce(ctx, call, 'call:ended', { callId: call.id, status: 'FAILED', reason: 'FAILED' });
    return call;
}

// Held answers: the next request of `action` on the call waits until the
// test releases it.
function hold(state, callId, action) {
    const key = `${callId}:${action}`;
    const held = worldOf(state).held;
    if (!held.has(key)) held.set(key, { waiting: [], armed: true });
    else held.get(key).armed = true;
}

function release(state, callId, action) {
    const key = `${callId}:${action}`;
    const entry = worldOf(state).held.get(key);
    if (!entry) return 0;
    worldOf(state).held.delete(key);
    for (const resume of entry.waiting) resume();
    return entry.waiting.length;
}

// Resolves at once unless a hold is armed for the call's action.
function waitIfHeld(state, callId, action) {
    const entry = worldOf(state).held.get(`${callId}:${action}`);
    if (!entry?.armed) return Promise.resolve();
    return new Promise((resolve) => entry.waiting.push(resolve));
}

const RELAYED = new Set(['call:offer', 'call:answer', 'call:ice-candidate', 'call:media-state']);

// A signalling event from `fromUserId`: relayed to the other participant's
// sockets with the server's `fromUserId`, only when the sender takes part
// in the call and the target is the other one. Returns the reason of a drop.
function relay(ctx, fromUserId, event, payload) {
    if (!RELAYED.has(event)) return 'not a call signal';
    if (!payload || typeof payload !== 'object' || Array.isArray(payload)) return 'payload is no object';
    const call = callsOf(ctx.state).get(String(payload.callId ?? ''));
    if (!call) return 'unknown call';
    if (!participantOf(call, fromUserId)) return 'sender takes no part in the call';
    const other = call.participants.find((p) => p.userId !== fromUserId);
    if (!other || payload.targetUserId !== other.userId) return 'target is not the other participant';
    notifyUsers(ctx, [other.userId], event, { ...payload, fromUserId });
    return null;
}

module.exports = {
    RING_TIMEOUT_MS,
    worldOf,
    callsOf,
    seedCall,
    updateCall,
    callJson,
    isClosed,
    isFinished,
    createCall,
    rejectBusy,
    readableCall,
    participantCall,
    joinCall,
    rejectCall,
    markConnected,
    leaveCall,
    failCall,
    startRing,
    cancelRing,
    connectionOf,
    iceServersOf,
    setIceServers,
    hold,
    release,
    waitIfHeld,
    relay,
};
