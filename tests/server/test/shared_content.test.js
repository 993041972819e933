'use strict';

// A conversation's shared content (pages by kind, counts) for its members
// only, and the combined search's message hits as a page that names each
// hit's conversation type.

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
    assert.equal(res.status, 200, `${path}: ${await res.clone().text()}`);
    return res.json();
}

async function signIn(userId) {
    return (await post('/__admin/sessions', { userId })).accessToken;
}

async function get(token, path) {
    const res = await fetch(base + path, { headers: { authorization: `Bearer ${token}` } });
    return { status: res.status, body: await res.json() };
}

test('pages of a kind newest first with a cursor, counts, and 404 for non-members', async () => {
    const { users } = await post('/__admin/chat/seed', { users: [{}, {}, {}] });
    const [a, b, c] = users;
    const files = Array.from({ length: 3 }, (_, i) => ({ sender: a, type: 'FILE', content: `f${i}` }));
    const { conversations } = await post('/__admin/chat/seed', {
        conversations: [{
            type: 'DIRECT',
            members: [a, b],
            messages: [...files, { sender: b, content: 'see https://x.io' }, { sender: b, content: 'plain' },
                { sender: a, type: 'IMAGE' }],
        }],
    });
    const id = conversations[0].id;
    const token = await signIn(b);
    const first = await get(token, `/api/conversations/${id}/shared?kind=FILES&limit=2`);
    assert.equal(first.status, 200);
    assert.deepEqual(first.body.items.map((m) => m.content), ['f2', 'f1']);
    const second = await get(token, `/api/conversations/${id}/shared?kind=FILES&limit=2&before=${first.body.nextCursor}`);
    assert.deepEqual(second.body.items.map((m) => m.content), ['f0']);
    assert.equal(second.body.nextCursor, null);
    const counts = await get(token, `/api/conversations/${id}/shared/counts`);
    assert.deepEqual(counts.body, { media: 1, files: 3, links: 1, stickersGifs: 0 });
    assert.equal((await get(token, `/api/conversations/${id}/shared?kind=NOPE`)).status, 400);
    const outsider = await signIn(c);
    assert.equal((await get(outsider, `/api/conversations/${id}/shared?kind=FILES`)).status, 404);
    assert.equal((await get(outsider, `/api/conversations/${id}/shared/counts`)).status, 404);
});

test('the search answers its message hits as a page with the conversation type', async () => {
    const { users } = await post('/__admin/chat/seed', { users: [{ displayName: 'Zed' }, {}] });
    const [a, b] = users;
    await post('/__admin/chat/seed', {
        conversations: [{ type: 'GROUP', name: 'Crew', members: [a, b], owner: a, messages: [{ sender: b, content: 'kiwi time' }] }],
    });
    const token = await signIn(a);
    const { body } = await get(token, '/api/search?q=kiwi&limit=10');
    assert.equal(body.messages.nextCursor, null);
    assert.equal(body.messages.items.length, 1);
    assert.equal(body.messages.items[0].conversation.type, 'GROUP');
});
