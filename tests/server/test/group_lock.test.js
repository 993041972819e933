'use strict';

// A group's send permission and lock: the sends they refuse over REST and
// the socket, and the lock reaching every member as "conversation:updated".

const { test, before, after } = require('node:test');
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
    return { status: res.status, body: await res.json() };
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

// Owner, admin and member of one group, each signed in.
async function trio(spec = {}) {
    const { users } = (await post('/__admin/chat/seed', { users: [{}, {}, {}] })).body;
    const [owner, admin, member] = users;
    const seeded = await post('/__admin/chat/seed', {
        conversations: [{ type: 'GROUP', name: 'G', members: users, owner, admins: [admin], ...spec }],
    });
    const tokens = [];
    for (const id of users) tokens.push((await post('/__admin/sessions', { userId: id })).body.accessToken);
    return { id: seeded.body.conversations[0].id, users: { owner, admin, member }, tokens };
}

function send(token, id, clientId) {
    return call(token, 'POST', `/api/conversations/${id}/messages`, { clientId, content: 'hello' });
}

test('admin-only lets the owner and admins send and refuses members', async () => {
    const { id, tokens } = await trio({ settings: { sendMessagesPermission: 'ADMINS' } });
    const answers = [];
    for (const [i, token] of tokens.entries()) answers.push(await send(token, id, `c${i}`));
    assert.deepEqual(answers.map((a) => a.status), [201, 201, 403]);
    assert.equal(answers[2].body.code, 'FORBIDDEN');
    const detail = await call(tokens[2], 'GET', `/api/conversations/${id}`);
    assert.equal(detail.body.sendMessagesPermission, 'ADMINS');
    assert.equal(detail.body.lockedAt, null);
});

test('a locked group refuses everyone, the socket leg too, until unlocked', async () => {
    const { id, users, tokens } = await trio();
    const locked = await post(`/__admin/chat/groups/${id}`, { locked: true });
    assert.equal(locked.status, 200);
    assert.ok(locked.body.lockedAt);
    for (const token of tokens) {
        const refused = await send(token, id, 'x');
        assert.equal(refused.status, 403);
        assert.equal(refused.body.code, 'GROUP_LOCKED');
    }
    const socket = connect(base, { transports: ['websocket'], auth: { token: tokens[0] }, reconnection: false, forceNew: true });
    await new Promise((resolve) => socket.once('connect', resolve));
    // Every listener of the event has run once its acknowledgement arrives.
    await socket.timeout(2000).emitWithAck('message:send', { conversationId: id, clientId: 'sock', content: 'hi' });
    const detail = await call(tokens[0], 'GET', `/api/conversations/${id}`);
    assert.equal(detail.body.lockedAt, locked.body.lockedAt);
    socket.close();
    await post(`/__admin/chat/groups/${id}`, { locked: false });
    assert.equal((await send(tokens[1], id, 'after')).status, 201);
    const stored = await (await fetch(`${base}/__admin/chat/conversations/${id}`)).json();
    assert.deepEqual(stored.messages.map((m) => [m.senderId, m.clientId]), [[users.admin, 'after']]);
});

test('lock and unlock reach every member once; an unchanged lock says nothing', async () => {
    const { id, tokens } = await trio();
    const sockets = [];
    for (const token of tokens) {
        const socket = connect(base, { transports: ['websocket'], auth: { token }, reconnection: false, forceNew: true });
        await new Promise((resolve) => socket.once('connect', resolve));
        socket.seen = [];
        socket.on('conversation:updated', (payload) => socket.seen.push(payload));
        sockets.push(socket);
    }
    const lockedAt = '2026-12-31T10:00:00.000Z';
    await post(`/__admin/chat/groups/${id}`, { lockedAt });
    await post(`/__admin/chat/groups/${id}`, { lockedAt });
    await post(`/__admin/chat/groups/${id}`, { sendMessagesPermission: 'ADMINS' });
    await post(`/__admin/chat/groups/${id}`, { locked: false });
    await new Promise((resolve) => setTimeout(resolve, 200));
    for (const socket of sockets) {
        assert.deepEqual(socket.seen, [
            { id, lockedAt, conversation: { id, type: 'GROUP', lockedAt } },
            { id, lockedAt: null, conversation: { id, type: 'GROUP', lockedAt: null } },
        ]);
        socket.close();
    }
    assert.equal((await post(`/__admin/chat/groups/${id}`, { sendMessagesPermission: 'SOME' })).status, 400);
    assert.equal((await post('/__admin/chat/groups/nope', { locked: true })).status, 404);
});
