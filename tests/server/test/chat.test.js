'use strict';

// The chat world of the reference server: seeding, conversations, messages
// with seq and idempotent clientIds across REST and the socket, the
// "message:new" announcements, contacts and groups.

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

async function seed(body) {
    return post('/__admin/chat/seed', body);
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

async function stored(conversationId) {
    return (await fetch(`${base}/__admin/chat/conversations/${conversationId}`)).json();
}

// Two fresh users and a direct chat between them.
async function pair() {
    const { users } = await seed({ users: [{ displayName: 'Ann' }, { displayName: 'Bob' }] });
    const [a, b] = users;
    const { conversations } = await seed({ conversations: [{ type: 'DIRECT', members: [a, b] }] });
    return { a, b, conversationId: conversations[0].id, tokenA: await signIn(a), tokenB: await signIn(b) };
}

function socketOf(token) {
    const socket = connect(base, { transports: ['websocket'], auth: { token }, reconnection: false, forceNew: true });
    return new Promise((resolve, reject) => {
        socket.once('connect', () => resolve(socket));
        socket.once('connect_error', reject);
    });
}

function nextEvent(socket, event) {
    return new Promise((resolve) => socket.once(event, resolve));
}

describe('conversations', () => {
    test('the list splits nothing itself, orders pinned first and counts unread', async () => {
        const { users } = await seed({ users: [{}, {}, {}] });
        const [me, x, y] = users;
        const { conversations } = await seed({
            conversations: [
                { type: 'DIRECT', members: [me, x], messages: [{ sender: x, content: 'hi' }] },
                { type: 'GROUP', name: 'G', members: [me, x, y], messages: [{ sender: y, content: 'a' }, { sender: y, content: 'b' }] },
            ],
        });
        const token = await signIn(me);
        let page = (await call(token, 'GET', '/api/conversations?limit=10')).body;
        assert.equal(page.totalUnread, 3);
        assert.deepEqual(page.items.map((i) => i.type), ['GROUP', 'DIRECT']);
        assert.equal(page.items[1].peer.id, x);
        await call(token, 'PUT', `/api/conversations/${conversations[0].id}/pin`);
        page = (await call(token, 'GET', '/api/conversations?limit=1')).body;
        assert.equal(page.items[0].id, conversations[0].id);
        assert.ok(page.items[0].pinnedAt);
        assert.equal(page.nextCursor, '1');
        const onlyGroups = (await call(token, 'GET', '/api/conversations?type=group')).body;
        assert.deepEqual(onlyGroups.items.map((i) => i.id), [conversations[1].id]);
    });

    test('opening a direct chat twice gives the same conversation', async () => {
        const { users } = await seed({ users: [{}, {}] });
        const token = await signIn(users[0]);
        const first = await call(token, 'POST', '/api/conversations/direct', { userId: users[1] });
        const second = await call(token, 'POST', '/api/conversations/direct', { userId: users[1] });
        assert.equal(first.status, 200);
        assert.equal(first.body.id, second.body.id);
        assert.deepEqual(first.body.members.map((m) => m.userId).sort(), [...users].sort());
        assert.equal((await call(token, 'POST', '/api/conversations/direct', { userId: users[0] })).status, 400);
        assert.equal((await call(token, 'POST', '/api/conversations/direct', { userId: 'nobody' })).status, 404);
    });

    test('an owner must hand a group over before leaving it; members leave', async () => {
        const { users } = await seed({ users: [{}, {}] });
        const [owner, member] = users;
        const { conversations } = await seed({ conversations: [{ type: 'GROUP', name: 'G', members: [owner, member] }] });
        const id = conversations[0].id;
        const refused = await call(await signIn(owner), 'DELETE', `/api/conversations/${id}`);
        assert.equal(refused.status, 409);
        assert.equal(refused.body.code, 'OWNER_MUST_TRANSFER');
        assert.deepEqual((await call(await signIn(member), 'DELETE', `/api/conversations/${id}`)).body, { outcome: 'LEFT' });
        assert.deepEqual((await call(await signIn(owner), 'DELETE', `/api/conversations/${id}`)).body, { outcome: 'DISSOLVED' });
    });

    test('strangers learn nothing of a conversation', async () => {
        const { conversationId } = await pair();
        const { users } = await seed({ users: [{}] });
        const answer = await call(await signIn(users[0]), 'GET', `/api/conversations/${conversationId}`);
        assert.equal(answer.status, 404);
    });

    test('path parameters are single decoded segments', async () => {
        const { tokenA } = await pair();
        const answer = await call(tokenA, 'GET', `/api/conversations/${encodeURIComponent('a/b?c')}`);
        assert.equal(answer.status, 404);
        assert.match(answer.body.message, /a\/b\?c/);
    });
});

describe('messages', () => {
    test('REST sends number messages and a repeated clientId makes no second one', async () => {
        const { conversationId, tokenA } = await pair();
        const first = await call(tokenA, 'POST', `/api/conversations/${conversationId}/messages`, { clientId: 'c-1', type: 'TEXT', content: 'one' });
        const again = await call(tokenA, 'POST', `/api/conversations/${conversationId}/messages`, { clientId: 'c-1', type: 'TEXT', content: 'one' });
        const second = await call(tokenA, 'POST', `/api/conversations/${conversationId}/messages`, { clientId: 'c-2', type: 'TEXT', content: 'two' });
        assert.equal(first.status, 201);
        assert.equal(again.status, 200);
        assert.equal(again.body.id, first.body.id);
        assert.deepEqual([first.body.seq, second.body.seq], [1, 2]);
        assert.equal((await stored(conversationId)).messages.length, 2);
        const missing = await call(tokenA, 'POST', `/api/conversations/${conversationId}/messages`, { type: 'TEXT', content: 'x' });
        assert.equal(missing.status, 400);
    });

    test('socket and REST sends with one clientId make one message, announced once with its clientId', async () => {
        const { conversationId, tokenA, tokenB } = await pair();
        const sender = await socketOf(tokenA);
        const receiver = await socketOf(tokenB);
        try {
            const announced = [];
            receiver.on('message:new', (payload) => announced.push(payload));
            const echoed = nextEvent(sender, 'message:new');
            sender.emit('message:send', { conversationId, clientId: 'same', type: 'TEXT', content: 'hello' });
            const echo = await echoed;
            assert.equal(echo.clientId, 'same');
            assert.equal(echo.seq, 1);
            const rest = await call(tokenA, 'POST', `/api/conversations/${conversationId}/messages`, { clientId: 'same', type: 'TEXT', content: 'hello' });
            assert.equal(rest.status, 200);
            assert.equal(rest.body.id, echo.id);
            const { messages } = await stored(conversationId);
            assert.deepEqual(messages.map((m) => [m.clientId, m.via]), [['same', 'socket']]);
            await new Promise((resolve) => setTimeout(resolve, 100));
            assert.deepEqual(announced.map((m) => m.clientId), ['same']);
        } finally {
            sender.disconnect();
            receiver.disconnect();
        }
    });

    test('pages before, after and around a message, in seq order', async () => {
        const { users } = await seed({ users: [{}, {}] });
        const messages = Array.from({ length: 9 }, (_, i) => ({ sender: users[i % 2], content: `m${i}` }));
        const { conversations } = await seed({ conversations: [{ type: 'DIRECT', members: users, messages }] });
        const [{ id, messages: ids }] = conversations;
        const token = await signIn(users[0]);
        const contents = async (query) => (await call(token, 'GET', `/api/conversations/${id}/messages?${query}`)).body.items.map((m) => m.content);
        assert.deepEqual(await contents('limit=3'), ['m6', 'm7', 'm8']);
        assert.deepEqual(await contents(`before=${ids[3]}&limit=2`), ['m1', 'm2']);
        assert.deepEqual(await contents(`after=${ids[6]}&limit=5`), ['m7', 'm8']);
        assert.deepEqual(await contents(`around=${ids[4]}&limit=3`), ['m3', 'm4', 'm5']);
    });

    test('an edit is refused five minutes after sending, on the scope\'s clock', async () => {
        const { conversationId, tokenA } = await pair();
        const scope = `edit-window-${Date.now()}`;
        const scoped = async (method, path, body) => {
            const res = await fetch(base + path, {
                method,
                headers: { authorization: `Bearer ${tokenA}`, 'content-type': 'application/json', 'x-test-scope': scope },
                body: JSON.stringify(body),
            });
            return { status: res.status, body: await res.json() };
        };
        const sent = (await scoped('POST', `/api/conversations/${conversationId}/messages`, { clientId: 'w1', type: 'TEXT', content: 'draft' })).body;
        await post('/__admin/clock', { scope, advanceSeconds: 4 * 60 + 59 });
        assert.equal((await scoped('PATCH', `/api/messages/${sent.id}`, { content: 'in time' })).status, 200);
        await post('/__admin/clock', { scope, advanceSeconds: 1 });
        const late = await scoped('PATCH', `/api/messages/${sent.id}`, { content: 'too late' });
        assert.equal(late.status, 403);
        assert.equal(late.body.code, 'EDIT_WINDOW_EXPIRED');
        assert.equal((await stored(conversationId)).messages.find((m) => m.id === sent.id).content, 'in time');
    });

    test('edit, reactions, pins, forward and delete', async () => {
        const { conversationId, tokenA, tokenB, a } = await pair();
        const sent = (await call(tokenA, 'POST', `/api/conversations/${conversationId}/messages`, { clientId: 'e1', type: 'TEXT', content: 'draft' })).body;
        assert.equal((await call(tokenB, 'PATCH', `/api/messages/${sent.id}`, { content: 'no' })).status, 403);
        const edited = (await call(tokenA, 'PATCH', `/api/messages/${sent.id}`, { content: 'final' })).body;
        assert.equal(edited.content, 'final');
        assert.ok(edited.editedAt);
        await call(tokenB, 'PUT', `/api/messages/${sent.id}/reactions`, { emoji: '👍' });
        const mine = (await call(tokenA, 'PUT', `/api/messages/${sent.id}/reactions`, { emoji: '👍' })).body;
        assert.deepEqual(mine.reactions, [{ emoji: '👍', count: 2, mine: true }]);
        assert.equal((await call(tokenA, 'GET', `/api/messages/${sent.id}/reactions`)).body.length, 2);
        assert.deepEqual((await call(tokenA, 'DELETE', `/api/messages/${sent.id}/reactions`)).body.reactions, [{ emoji: '👍', count: 1, mine: false }]);
        const pinned = (await call(tokenA, 'PUT', `/api/messages/${sent.id}/pin`)).body;
        assert.deepEqual(pinned.items.map((m) => m.id), [sent.id]);
        const { users } = await seed({ users: [{}] });
        const { conversations } = await seed({ conversations: [{ type: 'DIRECT', members: [a, users[0]] }] });
        const forwarded = await call(tokenA, 'POST', `/api/conversations/${conversations[0].id}/messages/forward`, { clientId: 'f1', messageId: sent.id });
        assert.equal(forwarded.status, 201);
        assert.equal(forwarded.body.content, 'final');
        assert.equal(forwarded.body.metadata.forwardedFrom.messageId, sent.id);
        assert.equal((await call(tokenA, 'DELETE', `/api/messages/${sent.id}`)).status, 200);
        assert.deepEqual((await call(tokenA, 'GET', `/api/conversations/${conversationId}/pinned-messages`)).body.items, []);
    });

    test('mark read lowers the unread count; message search pages newest first', async () => {
        const { users } = await seed({ users: [{}, {}] });
        const messages = ['apple pie', 'banana', 'apple tart', 'apple jam'].map((content) => ({ sender: users[1], content }));
        const { conversations } = await seed({ conversations: [{ type: 'DIRECT', members: users, messages }] });
        const [{ id, messages: ids }] = conversations;
        const token = await signIn(users[0]);
        assert.deepEqual((await call(token, 'POST', `/api/conversations/${id}/read`, { messageId: ids[1] })).body.unreadCount, 2);
        const first = (await call(token, 'GET', `/api/search/messages?q=apple&conversationId=${id}&limit=2`)).body;
        assert.deepEqual(first.items.map((i) => i.message.content), ['apple jam', 'apple tart']);
        const second = (await call(token, 'GET', `/api/search/messages?q=apple&conversationId=${id}&before=${first.nextCursor}&limit=2`)).body;
        assert.deepEqual(second.items.map((i) => i.message.content), ['apple pie']);
        assert.equal(second.nextCursor, null);
    });
});

describe('contacts and groups', () => {
    test('a friend request accepted makes friends with remarks; blocks show in the relationship', async () => {
        const { users } = await seed({ users: [{}, {}] });
        const [a, b] = users;
        const tokenA = await signIn(a);
        const tokenB = await signIn(b);
        const request = (await call(tokenA, 'POST', '/api/friends/requests', { userId: b, message: 'hi' })).body;
        assert.equal((await call(tokenB, 'GET', '/api/friends/requests?direction=incoming')).body[0].id, request.id);
        const accepted = (await call(tokenB, 'POST', `/api/friends/requests/${request.id}/accept`)).body;
        assert.equal(accepted.status, 'ACCEPTED');
        assert.deepEqual((await call(tokenA, 'PUT', `/api/friends/${b}/remark`, { remark: ' Bobby ' })).body, { userId: b, remark: 'Bobby' });
        const friends = (await call(tokenA, 'GET', '/api/friends?limit=50')).body;
        assert.deepEqual(friends.items.map((i) => [i.user.id, i.remark]), [[b, 'Bobby']]);
        await call(tokenA, 'PUT', `/api/blocks/${b}`);
        assert.equal((await call(tokenA, 'GET', `/api/users/${b}`)).body.relationship, 'BLOCKED');
    });

    test('the friends list without a limit is whole; a second pending request is refused; counts', async () => {
        const { users } = await seed({ users: Array.from({ length: 62 }, () => ({})) });
        const [me, ...others] = users;
        await seed({ friends: others.slice(0, 60).map((b) => ({ a: me, b })) });
        const token = await signIn(me);
        const whole = (await call(token, 'GET', '/api/friends')).body;
        assert.equal(whole.items.length, 60);
        assert.equal(whole.nextCursor, null);
        assert.equal((await call(token, 'GET', '/api/friends?limit=50')).body.nextCursor, '50');
        const stranger = others[60];
        const tokenStranger = await signIn(stranger);
        assert.equal((await call(token, 'POST', '/api/friends/requests', { userId: stranger, message: '' })).status, 201);
        assert.equal((await call(token, 'GET', `/api/users/${stranger}`)).body.relationship, 'OUTGOING_REQUEST');
        assert.equal((await call(tokenStranger, 'GET', `/api/users/${me}`)).body.relationship, 'INCOMING_REQUEST');
        for (const [t, userId] of [[token, stranger], [tokenStranger, me]]) {
            const again = await call(t, 'POST', '/api/friends/requests', { userId, message: '' });
            assert.equal(again.status, 409);
            assert.doesNotMatch(JSON.stringify(again.body), /already friends/);
        }
        await seed({ conversations: [{ type: 'GROUP', name: 'G', members: [me, stranger] }, { type: 'DIRECT', members: [me, others[0]] }] });
        assert.deepEqual((await call(token, 'GET', '/api/me/stats')).body, { friends: 60, groups: 1, directChats: 1 });
    });

    test('group members page by cursor with the total; features answer as seeded', async () => {
        const { users } = await seed({ users: Array.from({ length: 5 }, () => ({})) });
        const features = { wallet: { effective: true }, bare: true };
        const { conversations } = await seed({ conversations: [{ type: 'GROUP', name: 'G', members: users, features }] });
        const token = await signIn(users[0]);
        const id = conversations[0].id;
        const first = (await call(token, 'GET', `/api/groups/${id}/members?limit=3`)).body;
        assert.equal(first.total, 5);
        assert.equal(first.items[0].role, 'OWNER');
        const second = (await call(token, 'GET', `/api/groups/${id}/members?limit=3&cursor=${first.nextCursor}`)).body;
        assert.equal(second.items.length, 2);
        assert.equal(second.nextCursor, null);
        assert.deepEqual((await call(token, 'GET', `/api/groups/${id}/features`)).body.features, features);
        assert.deepEqual((await call(token, 'GET', `/api/conversations/${id}`)).body.features, { wallet: true });
    });

    test('account features and signed file addresses answer for the seeded user', async () => {
        const { users, files } = await seed({ users: [{}], files: [{ fileName: 'a.pdf' }] });
        await seed({ userFeatures: [{ userId: users[0], features: { wallet: true } }] });
        const token = await signIn(users[0]);
        assert.deepEqual((await call(token, 'GET', '/api/me/features')).body, { features: { wallet: true } });
        const signed = (await call(token, 'GET', `/api/files/${files[0]}/url`)).body;
        assert.match(signed.url, new RegExp(`^${base}/files/${files[0]}\\?`));
        assert.ok(Date.parse(signed.expiresAt) > Date.now());
        assert.equal((await call(token, 'GET', '/api/files/nope/url')).status, 404);
    });

    test('every chat route asks for a signed-in user', async () => {
        for (const [method, path] of [
            ['GET', '/api/conversations'],
            ['POST', '/api/conversations/c1/messages'],
            ['GET', '/api/friends'],
            ['GET', '/api/groups/c1/members'],
        ]) {
            const res = await fetch(base + path, { method });
            assert.equal(res.status, 401, `${method} ${path}`);
        }
    });
});
