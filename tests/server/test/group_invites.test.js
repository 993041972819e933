'use strict';

// Group invite links and join requests: the managers' link and its reset,
// the preview and join of a code (REQUESTED while approval is on, JOINED
// without it), the managers' review with its events, the 403 of a group's
// detail for a non-member and the managers' pending count.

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

// An owner, an admin and a member of one group, and an outsider; all signed in.
async function world(settings = {}) {
    const { users } = (await post('/__admin/chat/seed', { users: [{}, {}, {}, {}] })).body;
    const [owner, admin, member, outsider] = users;
    const seeded = await post('/__admin/chat/seed', {
        conversations: [{ type: 'GROUP', name: 'G', members: [owner, admin, member], owner, admins: [admin], settings: { joinByLink: true, ...settings } }],
    });
    const token = {};
    for (const [name, id] of Object.entries({ owner, admin, member, outsider })) token[name] = (await post('/__admin/sessions', { userId: id })).body.accessToken;
    return { id: seeded.body.conversations[0].id, users: { owner, admin, member, outsider }, token };
}

test('the managers get one seven-day link, a reset replaces it, a member may not see it', async () => {
    const { id, token } = await world();
    const first = await call(token.owner, 'GET', `/api/groups/${id}/invite-link`);
    assert.equal(first.status, 200);
    assert.match(first.body.code, /^[A-Z0-9]{8}$/);
    assert.equal(first.body.url, `https://veskchat.com/g/${first.body.code}`);
    assert.equal(first.body.joinApproval, true);
    const days = (Date.parse(first.body.expiresAt) - Date.now()) / 86400000;
    assert.ok(days > 6.99 && days <= 7, `expires in ${days} days`);
    assert.equal((await call(token.admin, 'GET', `/api/groups/${id}/invite-link`)).body.code, first.body.code);
    assert.equal((await call(token.member, 'GET', `/api/groups/${id}/invite-link`)).status, 403);

    const reset = await call(token.admin, 'POST', `/api/groups/${id}/invite-link/reset`);
    assert.equal(reset.status, 200);
    assert.notEqual(reset.body.code, first.body.code);
    assert.equal((await call(token.outsider, 'GET', `/api/group-invites/${first.body.code}`)).status, 404);
    assert.equal((await call(token.outsider, 'GET', `/api/group-invites/${reset.body.code.toLowerCase()}`)).status, 200);
});

test('with approval a join is a pending request the managers review; the detail refuses outsiders', async () => {
    const { id, users, token } = await world();
    const { code } = (await call(token.owner, 'GET', `/api/groups/${id}/invite-link`)).body;
    assert.equal((await call(token.outsider, 'GET', `/api/conversations/${id}`)).status, 403);
    assert.equal((await call(token.outsider, 'GET', '/api/conversations/unknown-id')).status, 404);

    const preview = await call(token.outsider, 'GET', `/api/group-invites/${code}`);
    assert.deepEqual([preview.body.conversationId, preview.body.memberCount, preview.body.isMember, preview.body.requestPending], [id, 3, false, false]);
    const joined = await call(token.outsider, 'POST', `/api/group-invites/${code}/join`);
    assert.equal(joined.body.outcome, 'REQUESTED');
    assert.equal(joined.body.request.status, 'PENDING');
    const again = await call(token.outsider, 'POST', `/api/group-invites/${code}/join`);
    assert.equal(again.body.request.id, joined.body.request.id, 'one pending request per user');
    assert.equal((await call(token.outsider, 'GET', `/api/group-invites/${code}`)).body.requestPending, true);

    const counts = [];
    for (const who of ['owner', 'admin', 'member']) counts.push((await call(token[who], 'GET', `/api/conversations/${id}`)).body.pendingJoinRequestCount);
    assert.deepEqual(counts, [1, 1, 0]);
    const listed = await call(token.admin, 'GET', `/api/groups/${id}/join-requests`);
    assert.deepEqual([listed.body.total, listed.body.items[0].user.id], [1, users.outsider]);
    assert.equal((await call(token.member, 'GET', `/api/groups/${id}/join-requests`)).status, 403);

    // Locked: approval refused, rejection still possible later.
    await post(`/__admin/chat/groups/${id}`, { locked: true });
    const refused = await call(token.owner, 'POST', `/api/groups/${id}/join-requests/${joined.body.request.id}/approve`);
    assert.deepEqual([refused.status, refused.body.code], [403, 'GROUP_LOCKED']);
    await post(`/__admin/chat/groups/${id}`, { locked: false });

    const approved = await call(token.owner, 'POST', `/api/groups/${id}/join-requests/${joined.body.request.id}/approve`);
    assert.equal(approved.body.status, 'APPROVED');
    assert.equal((await call(token.owner, 'POST', `/api/groups/${id}/join-requests/${joined.body.request.id}/reject`)).status, 409);
    assert.equal((await call(token.outsider, 'GET', `/api/conversations/${id}`)).body.memberCount, 4);
    assert.equal((await call(token.owner, 'GET', `/api/conversations/${id}`)).body.pendingJoinRequestCount, 0);
});

test('without approval a join is immediate; a switched-off link is invalid', async () => {
    const { id, token } = await world({ joinApproval: false });
    const { code } = (await call(token.owner, 'GET', `/api/groups/${id}/invite-link`)).body;
    const joined = await call(token.outsider, 'POST', `/api/group-invites/${code}/join`);
    assert.deepEqual([joined.body.outcome, joined.body.conversation.id], ['JOINED', id]);
    assert.equal((await call(token.outsider, 'POST', `/api/group-invites/${code}/join`)).body.outcome, 'ALREADY_MEMBER');

    await call(token.owner, 'PATCH', `/api/groups/${id}/settings`, { joinByLink: false });
    assert.equal((await call(token.member, 'GET', `/api/group-invites/${code}`)).status, 404);
});

test('members page entries carry the ban, presence, call and user keys', async () => {
    const { id, token } = await world();
    const page = await call(token.member, 'GET', `/api/groups/${id}/members?limit=2`);
    assert.deepEqual([page.body.total, page.body.items.length, page.body.nextCursor], [3, 2, '2']);
    for (const item of page.body.items) {
        for (const key of ['chatBanned', 'online', 'call', 'user']) assert.ok(key in item, key);
    }
});

test('a group at its seeded member limit is full: the preview says so, a join is GROUP_FULL, a member still joins', async () => {
    const { id, token } = await world({ joinApproval: false, memberLimit: 3 });
    const { code } = (await call(token.owner, 'GET', `/api/groups/${id}/invite-link`)).body;
    assert.equal((await call(token.outsider, 'GET', `/api/group-invites/${code}`)).body.full, true);
    const refused = await call(token.outsider, 'POST', `/api/group-invites/${code}/join`);
    assert.equal(refused.status, 409);
    assert.equal(refused.body.code, 'GROUP_FULL');
    assert.equal((await call(token.member, 'POST', `/api/group-invites/${code}/join`)).body.outcome, 'ALREADY_MEMBER');
    const open = await world({ joinApproval: false });
    const link = (await call(open.token.owner, 'GET', `/api/groups/${open.id}/invite-link`)).body;
    assert.equal((await call(open.token.outsider, 'GET', `/api/group-invites/${link.code}`)).body.full, false);
});
