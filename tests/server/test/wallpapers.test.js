'use strict';

// The chat wallpapers per test scope: the library, the wallpaper change with
// its refusals and event, a withdrawal, and the organization background.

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

async function call(token, scope, method, path, body) {
    const res = await fetch(base + path, {
        method,
        headers: { authorization: `Bearer ${token}`, 'content-type': 'application/json', 'x-test-scope': scope },
        body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await res.text();
    return { status: res.status, body: text ? JSON.parse(text) : null };
}

async function pair() {
    const { users } = (await post('/__admin/chat/seed', { users: [{}, {}, {}] })).body;
    const seeded = await post('/__admin/chat/seed', {
        conversations: [{ type: 'GROUP', name: 'G', members: users.slice(0, 2), owner: users[0] }],
    });
    const tokens = [];
    for (const id of users) tokens.push((await post('/__admin/sessions', { userId: id })).body.accessToken);
    return { id: seeded.body.conversations[0].id, users, tokens };
}

function nextEvent(socket, name) {
    return new Promise((resolve) => socket.once(name, resolve));
}

test('the scope library, the change with its refusals and event, and a withdrawal', async () => {
    const scope = 'wallpapers-a';
    const { id, users, tokens } = await pair();
    await post('/__admin/chat/wallpapers', { scope, items: [{ id: 'w1', width: 1080.5, height: 1920, fileId: 'f1' }] });
    const library = await call(tokens[0], scope, 'GET', '/api/chat-wallpapers');
    assert.deepEqual(library.body, [{ id: 'w1', width: 1080.5, height: 1920, url: '/api/files/f1' }]);
    const other = await call(tokens[0], 'wallpapers-other', 'GET', '/api/chat-wallpapers');
    assert.equal(other.body[0].id, 'wp-1', 'another scope keeps the built-in library');

    assert.equal((await call(tokens[0], scope, 'PUT', `/api/conversations/${id}/wallpaper`, { wallpaperId: 'nope' })).status, 404);
    assert.equal((await call(tokens[2], scope, 'PUT', `/api/conversations/${id}/wallpaper`, { wallpaperId: 'w1' })).status, 403);

    const socket = connect(base, { auth: { token: tokens[1] }, transports: ['websocket'] });
    await new Promise((resolve) => socket.on('connect', resolve));
    try {
        const changed = nextEvent(socket, 'conversation:wallpaper');
        const set = await call(tokens[0], scope, 'PUT', `/api/conversations/${id}/wallpaper`, { wallpaperId: 'w1' });
        assert.equal(set.status, 200);
        assert.deepEqual(await changed, { conversationId: id, wallpaperId: 'w1', wallpaperUrl: '/api/files/f1', changedById: users[0] });
        const detail = await call(tokens[1], scope, 'GET', `/api/conversations/${id}`);
        assert.equal(detail.body.wallpaperId, 'w1');
        assert.equal(detail.body.wallpaperUrl, '/api/files/f1');

        const withdrawn = nextEvent(socket, 'conversation:wallpaper');
        const answer = await post('/__admin/chat/wallpapers/withdraw', { scope, wallpaperId: 'w1' });
        assert.deepEqual(answer.body.conversations, [id]);
        assert.deepEqual(await withdrawn, { conversationId: id, wallpaperId: null, wallpaperUrl: null, changedById: null });
        assert.deepEqual((await call(tokens[0], scope, 'GET', '/api/chat-wallpapers')).body, []);
    } finally {
        socket.close();
    }
});

test('the organization background: its record, its event and the refusal of changes while set', async () => {
    const scope = 'wallpapers-b';
    const { id, users, tokens } = await pair();
    const socket = connect(base, { auth: { token: tokens[0] }, transports: ['websocket'] });
    await new Promise((resolve) => socket.on('connect', resolve));
    try {
        const event = nextEvent(socket, 'tenant:chat-background');
        await post('/__admin/tenant/chat-background', { scope, chatBackgroundUrl: '/api/files/bg', userIds: [users[0]] });
        assert.deepEqual(await event, { chatBackgroundUrl: '/api/files/bg' });
        assert.equal((await call(tokens[0], scope, 'GET', '/api/tenants/me')).body.chatBackgroundUrl, '/api/files/bg');
        assert.equal((await call(tokens[0], 'wallpapers-other', 'GET', '/api/tenants/me')).body.chatBackgroundUrl, null);
        const refused = await call(tokens[0], scope, 'PUT', `/api/conversations/${id}/wallpaper`, { wallpaperId: 'wp-1' });
        assert.equal(refused.status, 403);

        const keyless = nextEvent(socket, 'tenant:chat-background');
        await post('/__admin/tenant/chat-background', { scope, userIds: [users[0]] });
        assert.deepEqual(await keyless, {});
        const cleared = nextEvent(socket, 'tenant:chat-background');
        await post('/__admin/tenant/chat-background', { scope, chatBackgroundUrl: null, userIds: [users[0]] });
        assert.deepEqual(await cleared, { chatBackgroundUrl: null });
        assert.equal((await call(tokens[0], scope, 'PUT', `/api/conversations/${id}/wallpaper`, { wallpaperId: 'wp-1' })).status, 200);
    } finally {
        socket.close();
    }
});
