'use strict';

// Red packets on the reference server: the send rules and the debit, the
// red-packet message, the four outcomes of an open with one claim per
// member, the refusals, bestLuck, "red-packet:updated", and the refund
// 24 h later on the scope's test clock.

const { test, describe, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { io: connect } = require('socket.io-client');
const { createApp } = require('../lib/app');
const { luckyShares } = require('../lib/red_packets');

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

// A group of `size` members (the first is the sender, with 1,000 points)
// and one outsider, all in a scope of their own.
async function world(size = 3, type = 'GROUP') {
    const scope = `red-packets-${++scopes}`;
    const users = [];
    for (let i = 0; i <= size; i++) {
        const session = (await send('POST', '/__admin/sessions', { body: {} })).body;
        const as = (method, path, body) => send(method, path, { token: session.accessToken, body, scope });
        users.push({ id: session.user.id, token: session.accessToken, as });
    }
    const members = users.slice(0, size);
    const seeded = await send('POST', '/__admin/chat/seed', {
        body: { conversations: [{ type, name: 'Lucky', members: members.map((u) => u.id), owner: members[0].id }] },
    });
    const conversationId = seeded.body.conversations[0].id;
    await send('POST', '/__admin/wallet', { body: { userId: members[0].id, balance: 1000 } });
    return { scope, members, outsider: users[size], conversationId };
}

describe('red packets', () => {
    test('the send rules mirror the form, and nothing is taken on a refusal', async () => {
        const { members, conversationId } = await world(3);
        const [sender] = members;
        const cases = [
            [{ type: 'SPLIT', count: 1, totalAmount: 10 }, 'type'],
            [{ type: 'LUCKY', count: 0, totalAmount: 10 }, 'count'],
            [{ type: 'LUCKY', count: 3, totalAmount: 10 }, 'at most 2'],
            [{ type: 'LUCKY', count: 2, totalAmount: 1 }, 'one point per packet'],
            [{ type: 'LUCKY', count: 2, totalAmount: 100, minAmount: 50, maxAmount: 10 }, 'higher'],
            [{ type: 'LUCKY', count: 2, totalAmount: 100, maxAmount: 30 }, 'at least 50'],
            [{ type: 'LUCKY', count: 2, totalAmount: 100, minAmount: 60 }, 'at most 50'],
            [{ type: 'EQUAL', count: 2, totalAmount: 100 }, 'amountEach'],
            [{ type: 'EQUAL', count: 2, amountEach: 501 }, 'Not enough points'],
            [{ type: 'LUCKY', count: 1, totalAmount: 5, greeting: 'x'.repeat(101) }, 'greeting'],
        ];
        for (const [body, problem] of cases) {
            const answer = await sender.as('POST', '/api/red-packets', { conversationId, ...body });
            assert.equal(answer.status, 400, problem);
            assert.match(answer.body.message, new RegExp(problem), problem);
        }
        assert.equal((await sender.as('GET', '/api/wallet')).body.balance, 1000);
        const stranger = await members[1].as('POST', '/api/red-packets', { conversationId: 'nowhere', type: 'LUCKY', count: 1, totalAmount: 1 });
        assert.equal(stranger.status, 404);
    });

    test('a wallet that may not send red packets is refused with a message, and nothing is taken', async () => {
        const { members, conversationId } = await world(3);
        const [sender] = members;
        await send('POST', '/__admin/wallet', { body: { userId: sender.id, balance: 1000, canSendRedPackets: false } });
        const answer = await sender.as('POST', '/api/red-packets', { conversationId, type: 'LUCKY', count: 1, totalAmount: 10 });
        assert.equal(answer.status, 403);
        assert.equal(answer.body.message, "You can't send red packets");
        assert.equal((await sender.as('GET', '/api/wallet')).body.balance, 1000);
    });

    test('a lucky draw splits within its range and always adds up', () => {
        for (const [total, count, low, high] of [[100, 3, 1, 100], [100, 3, 10, 40], [7, 7, 1, 7], [1000, 10, 90, 110]]) {
            const shares = luckyShares(total, count, low, high, 42);
            assert.equal(shares.length, count);
            assert.equal(shares.reduce((a, b) => a + b, 0), total);
            for (const share of shares) assert.ok(share >= low && share <= high, `${share} in ${low}..${high}`);
        }
    });

    test('members claim one share each, the sender and outsiders are refused, the last share finishes it', async () => {
        const { scope, members, outsider, conversationId } = await world(3);
        const [sender, bob, carol] = members;
        const socket = connect(base, { auth: { token: bob.token }, transports: ['websocket'], extraHeaders: { 'x-test-scope': scope } });
        const events = [];
        socket.on('red-packet:updated', (payload) => events.push(payload));
        await new Promise((resolve) => socket.on('connect', resolve));
        try {
            const created = await sender.as('POST', '/api/red-packets', {
                conversationId, type: 'LUCKY', count: 2, totalAmount: 100, greeting: ' Happy ', cover: 'classic_red',
            });
            assert.equal(created.status, 201);
            const id = created.body.id;
            assert.equal(created.body.greeting, 'Happy');
            assert.equal(created.body.status, 'ACTIVE');
            assert.equal((await sender.as('GET', '/api/wallet')).body.balance, 900);
            const history = await sender.as('GET', '/api/wallet/transactions?category=RED_PACKET');
            assert.deepEqual(history.body.items.map((t) => [t.kind, t.amount]), [['RED_PACKET_SENT', 100]]);
            const page = await bob.as('GET', `/api/conversations/${conversationId}/messages`);
            const message = page.body.items.find((m) => m.type === 'RED_PACKET');
            assert.deepEqual(message.metadata, { redPacketId: id, greeting: 'Happy', status: 'ACTIVE' });

            const own = await sender.as('POST', `/api/red-packets/${id}/open`);
            assert.equal(own.status, 403);
            assert.match(own.body.message, /own red packet/);
            const outside = await outsider.as('POST', `/api/red-packets/${id}/open`);
            assert.equal(outside.status, 403);
            assert.ok(outside.body.message);

            const first = await bob.as('POST', `/api/red-packets/${id}/open`);
            assert.equal(first.body.outcome, 'CLAIMED');
            assert.equal(first.body.redPacket.myClaim.amount, first.body.amount);
            const again = await bob.as('POST', `/api/red-packets/${id}/open`);
            assert.deepEqual([again.body.outcome, again.body.amount], ['ALREADY_CLAIMED', first.body.amount]);
            const second = await carol.as('POST', `/api/red-packets/${id}/open`);
            assert.equal(second.body.outcome, 'CLAIMED');
            assert.equal(first.body.amount + second.body.amount, 100);
            assert.equal(second.body.redPacket.status, 'FINISHED');
            const claims = second.body.redPacket.claims;
            assert.deepEqual(claims.map((c) => c.user.id), [bob.id, carol.id]);
            const largest = Math.max(...claims.map((c) => c.amount));
            assert.deepEqual(claims.map((c) => c.bestLuck), claims.map((c, i) => i === claims.findIndex((d) => d.amount === largest)));
            assert.equal((await bob.as('GET', `/api/red-packets/${id}`)).body.myClaim.user.id, bob.id);
            assert.equal((await sender.as('GET', `/api/red-packets/${id}`)).body.myClaim, null);
            assert.equal((await bob.as('GET', '/api/wallet')).body.balance, first.body.amount);

            await new Promise((resolve) => setTimeout(resolve, 100));
            assert.deepEqual(events.map((e) => e.status), ['ACTIVE', 'FINISHED']);
            assert.deepEqual(events[0], { redPacketId: id, conversationId, status: 'ACTIVE' });
        } finally {
            socket.close();
        }
    });

    test('too late is FINISHED; after 24 h on the scope clock the rest goes back and opens are EXPIRED', async () => {
        const { scope, members, conversationId } = await world(4);
        const [sender, bob, carol, dave] = members;
        await send('POST', '/__admin/clock', { body: { scope, at: '2026-05-01T10:00:00Z' } });
        const one = (await sender.as('POST', '/api/red-packets', { conversationId, type: 'EQUAL', count: 1, amountEach: 30 })).body;
        assert.equal((await bob.as('POST', `/api/red-packets/${one.id}/open`)).body.outcome, 'CLAIMED');
        const late = await carol.as('POST', `/api/red-packets/${one.id}/open`);
        assert.deepEqual([late.body.outcome, late.body.amount, late.body.redPacket.myClaim], ['FINISHED', 0, null]);

        const three = (await sender.as('POST', '/api/red-packets', { conversationId, type: 'EQUAL', count: 3, amountEach: 10 })).body;
        assert.equal(three.expiresAt, '2026-05-02T10:00:00.000Z');
        await carol.as('POST', `/api/red-packets/${three.id}/open`);
        await send('POST', '/__admin/clock', { body: { scope, advanceSeconds: 24 * 3600 - 1 } });
        assert.equal((await bob.as('GET', `/api/red-packets/${three.id}`)).body.status, 'ACTIVE');
        await send('POST', '/__admin/clock', { body: { scope, advanceSeconds: 1 } });
        const expired = await dave.as('POST', `/api/red-packets/${three.id}/open`);
        assert.deepEqual([expired.body.outcome, expired.body.redPacket.status], ['EXPIRED', 'REFUNDED']);
        assert.equal(expired.body.redPacket.claims.length, 1);
        const wallet = await sender.as('GET', '/api/wallet');
        assert.equal(wallet.body.balance, 1000 - 30 - 30 + 20);
        const history = await sender.as('GET', '/api/wallet/transactions?category=RED_PACKET');
        assert.deepEqual(history.body.items[0], { ...history.body.items[0], kind: 'RED_PACKET_REFUNDED', amount: 20 });
    });
});
