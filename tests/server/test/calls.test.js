'use strict';

// One-to-one calls on the reference server: the life of a call over REST,
// its events on every socket of both users, the busy rule, the ring
// time-out and the relay of the signalling.

const { test, describe, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { io: connect } = require('socket.io-client');
const { createApp } = require('../lib/app');

let app;
let base;

before(async () => {
    app = createApp();
    await new Promise((resolve) => app.httpServer.listen(0, '127.0.0.1', resolve));
    base = `http://127.0.0.1:${app.httpServer.address().port}`;
});
after(() => app.close());

async function post(path, body) {
    const res = await fetch(base + path, { method: 'POST', body: JSON.stringify(body) });
    assert.equal(res.status, 200, `${path}: ${await res.clone().text()}`);
    return res.json();
}

async function signIn(userId) {
    return (await post('/__admin/sessions', { userId })).accessToken;
}

async function call(token, method, path, body) {
    const res = await fetch(base + path, {
        method,
        headers: { authorization: `Bearer ${token}`, 'content-type': 'application/json' },
        body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await res.text();
    return { status: res.status, body: text ? JSON.parse(text) : null };
}

function socketOf(token) {
    const socket = connect(base, { transports: ['websocket'], auth: { token }, reconnection: false, forceNew: true });
    return new Promise((resolve, reject) => {
        socket.once('connect', () => resolve(socket));
        socket.once('connect_error', reject);
    });
}

// Every event of the socket, in order, as [name, payload].
function record(socket) {
    const seen = [];
    socket.onAny((event, payload) => seen.push([event, payload]));
    return seen;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function until(check, what) {
    for (let i = 0; i < 200; i += 1) {
        if (check()) return;
        await sleep(10);
    }
    assert.fail(`timed out waiting for ${what}`);
}

const named = (seen, event) => seen.filter(([name]) => name === event).map(([, payload]) => payload);

// Two users with a direct chat, each signed in with one socket.
async function pair() {
    const { users } = await post('/__admin/chat/seed', { users: [{ displayName: 'Ann' }, { displayName: 'Bob' }] });
    const [a, b] = users;
    const { conversations } = await post('/__admin/chat/seed', { conversations: [{ type: 'DIRECT', members: [a, b] }] });
    const tokenA = await signIn(a);
    const tokenB = await signIn(b);
    const socketA = await socketOf(tokenA);
    const socketB = await socketOf(tokenB);
    const sockets = [socketA, socketB];
    return { a, b, conversationId: conversations[0].id, tokenA, tokenB, socketA, socketB, seenA: record(socketA), seenB: record(socketB), sockets };
}

function closeAll(...lists) {
    for (const list of lists) for (const socket of list) socket.close();
}

async function ring(p, type = 'AUDIO') {
    const created = await call(p.tokenA, 'POST', '/api/calls', { type, conversationId: p.conversationId });
    assert.equal(created.status, 200, JSON.stringify(created.body));
    return created.body;
}

describe('one-to-one calls', () => {
    test('a create rings the peer: INVITED with invitedAt, the caller JOINED, RINGING, the ICE list', async () => {
        const p = await pair();
        const answer = await ring(p, 'VIDEO');
        assert.equal(answer.call.status, 'RINGING');
        assert.equal(answer.call.type, 'VIDEO');
        assert.equal(answer.call.initiatorId, p.a);
        const byUser = Object.fromEntries(answer.call.participants.map((entry) => [entry.userId, entry]));
        assert.equal(byUser[p.a].status, 'JOINED');
        assert.equal(byUser[p.b].status, 'INVITED');
        assert.ok(Date.parse(byUser[p.b].invitedAt) > 0);
        assert.equal(byUser[p.b].user.displayName, 'Bob');
        assert.deepEqual(answer.connection, { iceServers: [] });
        await until(() => named(p.seenB, 'call:incoming').length === 1, 'call:incoming');
        assert.equal(named(p.seenB, 'call:incoming')[0].call.id, answer.call.id);
        assert.equal(named(p.seenA, 'call:incoming').length, 0);

        const again = await call(p.tokenB, 'POST', '/api/calls', { type: 'AUDIO', conversationId: p.conversationId });
        assert.equal(again.status, 409);
        assert.equal(again.body.callId, answer.call.id);
        const read = await call(p.tokenB, 'GET', `/api/calls/${answer.call.id}`);
        assert.equal(read.body.status, 'RINGING');
        assert.equal((await call(p.tokenB, 'GET', '/api/calls/nope')).status, 404);
        closeAll(p.sockets);
    });

    test('a busy peer still hears the call; the caller gets REJECTED BUSY after the answer', async () => {
        const p = await pair();
        await ring(p);
        const { users } = await post('/__admin/chat/seed', { users: [{ displayName: 'Cy' }] });
        const [c] = users;
        const { conversations } = await post('/__admin/chat/seed', { conversations: [{ type: 'DIRECT', members: [c, p.b] }] });
        const tokenC = await signIn(c);
        const socketC = await socketOf(tokenC);
        const seenC = record(socketC);
        let answered = false;
        socketC.on('call:ended', () => assert.ok(answered, 'call:ended came before the create answer'));
        const created = await call(tokenC, 'POST', '/api/calls', { type: 'AUDIO', conversationId: conversations[0].id });
        answered = true;
        assert.equal(created.status, 200);
        await until(() => named(seenC, 'call:ended').length === 1, 'call:ended BUSY');
        assert.deepEqual(named(seenC, 'call:ended')[0], { callId: created.body.call.id, status: 'REJECTED', reason: 'BUSY' });
        await until(() => named(p.seenB, 'call:incoming').length === 2, 'the second call:incoming');
        assert.equal(named(p.seenB, 'call:incoming')[1].call.id, created.body.call.id);
        assert.equal((await call(tokenC, 'GET', `/api/calls/${created.body.call.id}`)).body.status, 'REJECTED');
        closeAll(p.sockets, [socketC]);
    });

    test('a decline reaches every socket of both users', async () => {
        const p = await pair();
        const secondB = await socketOf(p.tokenB);
        const seenSecond = record(secondB);
        const { call: created } = await ring(p);
        assert.equal((await call(p.tokenB, 'POST', `/api/calls/${created.id}/reject`)).status, 200);
        const ended = { callId: created.id, status: 'REJECTED', reason: 'DECLINED' };
        const rejected = { callId: created.id, userId: p.b, reason: 'DECLINED' };
        for (const seen of [p.seenA, p.seenB, seenSecond]) {
            await until(() => named(seen, 'call:ended').length === 1, 'call:ended DECLINED');
            assert.deepEqual(named(seen, 'call:ended')[0], ended);
            assert.deepEqual(named(seen, 'call:participant-rejected')[0], rejected);
        }
        closeAll(p.sockets, [secondB]);
    });

    test('a join before the ring time-out leaves no MISSED; two connected reports keep one connectedAt', async () => {
        const p = await pair();
        const { call: created } = await ring(p);
        await post(`/__admin/calls/${created.id}/ring-timeout`, { ms: 150 });
        const joined = await call(p.tokenB, 'POST', `/api/calls/${created.id}/join`);
        assert.equal(joined.status, 200);
        assert.ok('connection' in joined.body);
        await until(() => named(p.seenA, 'call:participant-joined').length === 1, 'call:participant-joined');
        assert.deepEqual(named(p.seenA, 'call:participant-joined')[0], { callId: created.id, userId: p.b });
        const first = await call(p.tokenA, 'POST', `/api/calls/${created.id}/connected`);
        await sleep(20);
        const second = await call(p.tokenB, 'POST', `/api/calls/${created.id}/connected`);
        assert.equal(first.body.connectedAt, second.body.connectedAt);
        assert.ok(Date.parse(second.body.serverTime) >= Date.parse(first.body.serverTime));
        await sleep(300);
        const read = await call(p.tokenA, 'GET', `/api/calls/${created.id}`);
        assert.equal(read.body.status, 'ONGOING');
        assert.equal(read.body.connectedAt, first.body.connectedAt);
        for (const seen of [p.seenA, p.seenB]) {
            assert.equal(named(seen, 'call:ended').length, 0);
            assert.deepEqual(named(seen, 'call:connected'), [{ callId: created.id, ...first.body, serverTime: named(seen, 'call:connected')[0].serverTime }]);
        }
        const left = await call(p.tokenA, 'POST', `/api/calls/${created.id}/leave`, { durationSec: 999 });
        assert.equal(left.body.call.status, 'ENDED');
        await until(() => named(p.seenB, 'call:ended').length === 1, 'call:ended ENDED');
        const ended = named(p.seenB, 'call:ended')[0];
        assert.equal(ended.status, 'ENDED');
        assert.ok(ended.durationSec < 5, 'the server keeps its own duration');
        closeAll(p.sockets);
    });

    test('a leave while ringing is CANCELLED to both; the shortened ring time-out is MISSED', async () => {
        const p = await pair();
        const { call: first } = await ring(p);
        await call(p.tokenA, 'POST', `/api/calls/${first.id}/leave`, {});
        for (const seen of [p.seenA, p.seenB]) {
            await until(() => named(seen, 'call:ended').length === 1, 'call:ended CANCELLED');
            assert.equal(named(seen, 'call:ended')[0].status, 'CANCELLED');
        }
        const { call: second } = await ring(p);
        await post(`/__admin/calls/${second.id}/ring-timeout`, { ms: 50 });
        for (const seen of [p.seenA, p.seenB]) {
            await until(() => named(seen, 'call:ended').length === 2, 'call:ended MISSED');
            assert.deepEqual(named(seen, 'call:ended')[1], { callId: second.id, status: 'MISSED', reason: 'NO_ANSWER', durationSec: 0 });
        }
        closeAll(p.sockets);
    });

    test('signals go only from a participant to the other one, with the server\'s fromUserId', async () => {
        const p = await pair();
        const { call: created } = await ring(p);
        const { users } = await post('/__admin/chat/seed', { users: [{ displayName: 'Eve' }] });
        const eve = await socketOf(await signIn(users[0]));
        const seenEve = record(eve);
        p.socketA.emit('call:offer', { callId: created.id, targetUserId: p.b, sdp: { type: 'offer', sdp: 'v=0' }, fromUserId: 'forged' });
        p.socketA.emit('call:offer', { callId: created.id, targetUserId: users[0], sdp: { type: 'offer', sdp: 'x' } });
        eve.emit('call:offer', { callId: created.id, targetUserId: p.b, sdp: { type: 'offer', sdp: 'y' } });
        p.socketB.emit('call:media-state', { callId: created.id, targetUserId: p.a, audioEnabled: false });
        await until(() => named(p.seenA, 'call:media-state').length === 1, 'call:media-state');
        await sleep(50);
        assert.deepEqual(named(p.seenB, 'call:offer'), [{ callId: created.id, targetUserId: p.b, sdp: { type: 'offer', sdp: 'v=0' }, fromUserId: p.a }]);
        assert.deepEqual(named(p.seenA, 'call:media-state')[0], { callId: created.id, targetUserId: p.a, audioEnabled: false, fromUserId: p.b });
        assert.equal(named(seenEve, 'call:offer').length, 0);
        closeAll(p.sockets, [eve]);
    });

    test('a held join answers when released; a failed call is announced; the ICE list is the scope\'s', async () => {
        const p = await pair();
        const { call: created } = await ring(p);
        await post(`/__admin/calls/${created.id}/hold`, { action: 'join' });
        let joined = null;
        const joining = call(p.tokenB, 'POST', `/api/calls/${created.id}/join`).then((answer) => (joined = answer));
        await sleep(50);
        assert.equal(joined, null);
        assert.equal((await post(`/__admin/calls/${created.id}/release`, { action: 'join' })).released, 1);
        await joining;
        assert.equal(joined.status, 200);
        await post(`/__admin/calls/${created.id}/fail`, {});
        for (const seen of [p.seenA, p.seenB]) {
            await until(() => named(seen, 'call:ended').length === 1, 'call:ended FAILED');
            assert.equal(named(seen, 'call:ended')[0].status, 'FAILED');
        }
        const servers = [{ urls: 'stun:127.0.0.1:3478' }];
        await post('/__admin/calls/ice-servers', { scope: 'calls-test', iceServers: servers });
        const res = await fetch(`${base}/api/calls/ice-servers`, { headers: { authorization: `Bearer ${p.tokenA}`, 'x-test-scope': 'calls-test' } });
        assert.deepEqual(await res.json(), { iceServers: servers });
        assert.deepEqual((await call(p.tokenA, 'GET', '/api/calls/ice-servers')).body, { iceServers: [] });
        closeAll(p.sockets);
    });
});
