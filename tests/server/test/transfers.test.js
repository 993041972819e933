'use strict';

// Point gifts on the reference server: the refusals, the debit with the
// answer's balance, the TRANSFER message with its metadata, "wallet:updated",
// the pending status with expiresAt 24 h later on the scope's clock, and the
// recent recipients newest first.

const { test, describe, before, after } = require('node:test');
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

async function send(method, path, { token, body, scope } = {}) {
    const headers = { 'content-type': 'application/json' };
    if (token) headers.authorization = `Bearer ${token}`;
    if (scope) headers['x-test-scope'] = scope;
    const res = await fetch(base + path, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
    const text = await res.text();
    return { status: res.status, body: text ? JSON.parse(text) : null };
}

let scopes = 0;

// Three users with a direct chat of the first two and a group of all three;
// the first holds 100 points.
async function world() {
    const scope = `transfers-${++scopes}`;
    const users = [];
    for (let i = 0; i < 4; i++) {
        const session = (await send('POST', '/__admin/sessions', { body: {} })).body;
        const as = (method, path, body) => send(method, path, { token: session.accessToken, body, scope });
        users.push({ id: session.user.id, as });
    }
    const [a, b, c] = users;
    const seeded = await send('POST', '/__admin/chat/seed', {
        body: {
            conversations: [
                { type: 'DIRECT', members: [a.id, b.id] },
                { type: 'GROUP', name: 'Gifts', members: [a.id, b.id, c.id], owner: c.id },
            ],
        },
    });
    await send('POST', '/__admin/wallet', { body: { userId: a.id, balance: 100 } });
    return { scope, users, direct: seeded.body.conversations[0].id, group: seeded.body.conversations[1].id };
}

describe('point gifts', () => {
    test('refusals take nothing', async () => {
        const { users, direct } = await world();
        const [a, b, , outsider] = users;
        const cases = [
            [{ toUserId: b.id, amount: 0 }, 400],
            [{ toUserId: b.id, amount: 1.5 }, 400],
            [{ toUserId: b.id, amount: 101 }, 400],
            [{ toUserId: a.id, amount: 1 }, 400],
            [{ toUserId: 'nobody', amount: 1 }, 404],
            [{ toUserId: outsider.id, amount: 1, conversationId: direct }, 404],
            [{ toUserId: b.id, amount: 1, note: 'x'.repeat(101) }, 400],
        ];
        for (const [body, status] of cases) {
            const answer = await a.as('POST', '/api/wallet/transfers', body);
            assert.equal(answer.status, status, JSON.stringify(body));
        }
        assert.equal((await a.as('GET', '/api/wallet')).body.balance, 100);
    });

    test('a group that lets only admins gift refuses a member with 403', async () => {
        const { users, group } = await world();
        const [a, b, c] = users;
        assert.equal((await c.as('PATCH', `/api/groups/${group}/settings`, { transferPermission: 'ADMINS' })).status, 200);
        const refused = await a.as('POST', '/api/wallet/transfers', { toUserId: b.id, amount: 5, conversationId: group });
        assert.equal(refused.status, 403);
        assert.ok(refused.body.message);
        assert.equal((await a.as('GET', '/api/wallet')).body.balance, 100);
    });

    test('a gift debits at once, posts the message and falls due 24 h later on the scope clock', async () => {
        const { scope, users, direct } = await world();
        const [a, b] = users;
        await send('POST', '/__admin/clock', { body: { scope, at: '2026-03-01T10:00:00.000Z' } });
        const answer = await a.as('POST', '/api/wallet/transfers', { toUserId: b.id, amount: 40, note: '  thanks ', conversationId: direct });
        assert.equal(answer.status, 201);
        assert.equal(answer.body.balance, 60);
        assert.equal(answer.body.status, 'PENDING');
        assert.equal(answer.body.createdAt, '2026-03-01T10:00:00.000Z');
        assert.equal(answer.body.expiresAt, '2026-03-02T10:00:00.000Z');
        assert.equal(answer.body.conversationId, direct);
        assert.ok(answer.body.reference && answer.body.transferId && answer.body.messageId);
        const stored = (await send('GET', `/__admin/chat/conversations/${direct}`)).body;
        const message = stored.messages.find((m) => m.id === answer.body.messageId);
        assert.equal(message.type, 'TRANSFER');
        assert.deepEqual(
            { ...message.metadata, recipient: message.metadata.recipient.id },
            { transferId: answer.body.transferId, reference: answer.body.reference, status: 'PENDING', amount: 40, currency: 'POINTS', note: 'thanks', recipient: b.id },
        );
        const page = (await a.as('GET', '/api/wallet/transactions?category=TRANSFER')).body;
        assert.equal(page.items[0].kind, 'TRANSFER_OUT');
        assert.equal(page.items[0].amount, 40);
    });

    test('recent recipients are the newest distinct ones, 10 at most', async () => {
        const { users } = await world();
        const [a, b, c] = users;
        await send('POST', '/__admin/wallet', { body: { userId: a.id, balance: 1000 } });
        for (const to of [b, c, b]) assert.equal((await a.as('POST', '/api/wallet/transfers', { toUserId: to.id, amount: 1 })).status, 201);
        const recents = await a.as('GET', '/api/wallet/transfers/recent-recipients?limit=10');
        assert.deepEqual(recents.body.map((r) => r.id), [b.id, c.id]);
        assert.deepEqual((await b.as('GET', '/api/wallet/transfers/recent-recipients?limit=10')).body, []);
    });
});

describe('claiming point gifts', () => {
    // The group's owner (users[2]) gifts users[1]; users[0] is another member.
    async function claimWorld() {
        const w = await world();
        const [member, recipient, owner, outsider] = w.users;
        await send('POST', '/__admin/wallet', { body: { userId: owner.id, balance: 100 } });
        return { ...w, users: [owner, recipient, member, outsider] };
    }

    async function gift(w, amount = 30) {
        const [a, b] = w.users;
        const made = await a.as('POST', '/api/wallet/transfers', { toUserId: b.id, amount, note: 'tea', conversationId: w.group });
        assert.equal(made.status, 201);
        return made.body.transferId;
    }

    test('the gift reads with both parties as objects for its sides and members, 404 for others', async () => {
        const w = await claimWorld();
        const [a, b, c, outsider] = w.users;
        const id = await gift(w);
        for (const viewer of [a, b, c]) {
            const got = await viewer.as('GET', `/api/wallet/transfers/${id}`);
            assert.equal(got.status, 200);
            assert.equal(got.body.status, 'PENDING');
            assert.equal(got.body.sender.id, a.id);
            assert.equal(got.body.recipient.id, b.id);
            assert.equal(got.body.amount, 30);
        }
        assert.equal((await outsider.as('GET', `/api/wallet/transfers/${id}`)).status, 404);
        assert.equal((await a.as('GET', '/api/wallet/transfers/nope')).status, 404);
    });

    test('accept credits the recipient; anyone else gets a 403 with a message; a second answer is ALREADY_', async () => {
        const w = await claimWorld();
        const [a, b, c] = w.users;
        const id = await gift(w);
        for (const viewer of [a, c]) {
            const refused = await viewer.as('POST', `/api/wallet/transfers/${id}/accept`);
            assert.equal(refused.status, 403);
            assert.match(refused.body.message, /Only the recipient/);
        }
        const claimed = await b.as('POST', `/api/wallet/transfers/${id}/accept`);
        assert.equal(claimed.body.outcome, 'ACCEPTED');
        assert.equal(claimed.body.transfer.status, 'ACCEPTED');
        assert.ok(claimed.body.transfer.acceptedAt);
        assert.equal(claimed.body.balance, (await b.as('GET', '/api/wallet')).body.balance);
        assert.equal((await b.as('POST', `/api/wallet/transfers/${id}/accept`)).body.outcome, 'ALREADY_ACCEPTED');
        assert.equal((await b.as('POST', `/api/wallet/transfers/${id}/decline`)).body.outcome, 'ALREADY_ACCEPTED');
        assert.equal((await a.as('GET', '/api/wallet')).body.balance, 70);
    });

    test('decline and expiry refund the sender with refundedAt; later actions read their state', async () => {
        const w = await claimWorld();
        const [a, b] = w.users;
        const id = await gift(w);
        const returned = await b.as('POST', `/api/wallet/transfers/${id}/decline`);
        assert.equal(returned.body.outcome, 'DECLINED');
        assert.ok(returned.body.transfer.refundedAt);
        assert.equal((await a.as('GET', '/api/wallet')).body.balance, 100);
        assert.equal((await b.as('POST', `/api/wallet/transfers/${id}/accept`)).body.outcome, 'ALREADY_DECLINED');

        await send('POST', '/__admin/clock', { body: { scope: w.scope, at: '2026-06-01T10:00:00Z' } });
        const late = await gift(w, 40);
        assert.equal((await a.as('GET', '/api/wallet')).body.balance, 60);
        await send('POST', '/__admin/clock', { body: { scope: w.scope, advanceSeconds: 24 * 3600 } });
        const read = await b.as('GET', `/api/wallet/transfers/${late}`);
        assert.equal(read.body.status, 'REFUNDED');
        assert.equal(read.body.refundedAt, '2026-06-02T10:00:00.000Z');
        assert.equal((await a.as('GET', '/api/wallet')).body.balance, 100);
        assert.equal((await b.as('POST', `/api/wallet/transfers/${late}/accept`)).body.outcome, 'EXPIRED');
    });

    test('a failure mode with a body answers it as it stands', async () => {
        const w = await claimWorld();
        const [, b] = w.users;
        const id = await gift(w);
        const path = `/api/wallet/transfers/${id}/accept`;
        await send('POST', '/__admin/wallet/fail', { body: { scope: w.scope, path, status: 200, body: { outcome: 7 }, times: 1 } });
        const malformed = await b.as('POST', path);
        assert.deepEqual([malformed.status, malformed.body], [200, { outcome: 7 }]);
        assert.equal((await b.as('POST', path)).body.outcome, 'ACCEPTED');
    });
});
