'use strict';

// Reports of users and groups: what the routes accept and refuse, and what
// they keep for the tests to read.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { createApp } = require('../lib/app');

let app;
let base;

before(async () => {
    app = createApp();
    await new Promise((resolve) => app.httpServer.listen(0, '127.0.0.1', resolve));
    base = `http://127.0.0.1:${app.httpServer.address().port}`;
});
after(() => app.close());

async function call(token, method, path, body) {
    const headers = { 'content-type': 'application/json' };
    if (token) headers.authorization = `Bearer ${token}`;
    const res = await fetch(base + path, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
    const text = await res.text();
    return { status: res.status, body: text ? JSON.parse(text) : null };
}

async function people() {
    const { users } = (await call(null, 'POST', '/__admin/chat/seed', { users: [{}, {}, {}] })).body;
    const seeded = await call(null, 'POST', '/__admin/chat/seed', {
        conversations: [{ type: 'GROUP', name: 'G', members: [users[0], users[1]] }],
    });
    const token = (await call(null, 'POST', '/__admin/sessions', { userId: users[0] })).body.accessToken;
    return { users, token, groupId: seeded.body.conversations[0].id };
}

test('user and group reports are checked and kept as received', async () => {
    const { users, token, groupId } = await people();
    const family = '\u{1F468}\u200D\u{1F469}\u200D\u{1F467}';
    const cases = [
        ['/api/reports', { targetUserId: users[1], reason: 'SPAM' }, 201],
        ['/api/reports', { targetUserId: users[1], reason: 'OTHER', description: 'x'.repeat(999) + family }, 201],
        ['/api/reports', { targetUserId: users[1], reason: 'OTHER', description: 'x'.repeat(1001) }, 400],
        ['/api/reports', { targetUserId: users[1], reason: 'RUDE' }, 400],
        ['/api/reports', { targetUserId: users[1], reason: 'FRAUD', description: 5 }, 400],
        ['/api/reports', { targetUserId: 'nobody', reason: 'FRAUD' }, 404],
        ['/api/reports/groups', { conversationId: groupId, reason: 'HARASSMENT', description: 'mean' }, 201],
        ['/api/reports/groups', { conversationId: 'nope', reason: 'HARASSMENT' }, 404],
    ];
    for (const [path, body, status] of cases) {
        const answer = await call(token, 'POST', path, body);
        assert.equal(answer.status, status, `${path} ${JSON.stringify(body).slice(0, 60)}`);
    }
    const kept = (await call(null, 'GET', '/__admin/reports')).body;
    const mine = (list) => list.filter((r) => r.reporterId === users[0]).map((r) => r.body);
    assert.deepEqual(mine(kept.users)[0], { targetUserId: users[1], reason: 'SPAM' });
    assert.equal(mine(kept.users).length, 2);
    assert.deepEqual(mine(kept.groups), [{ conversationId: groupId, reason: 'HARASSMENT', description: 'mean' }]);
});

test('a group report is only for its members', async () => {
    const { users, groupId } = await people();
    const outsider = (await call(null, 'POST', '/__admin/sessions', { userId: users[2] })).body.accessToken;
    const answer = await call(outsider, 'POST', '/api/reports/groups', { conversationId: groupId, reason: 'SPAM' });
    assert.equal(answer.status, 404);
});
