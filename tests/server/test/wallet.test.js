'use strict';

// The points wallet on the reference server: the summary and its 404, the
// history by category, month (in the wallet's zone) and cursor, the month
// totals, the admin step with its "wallet:updated", and the scope's failure
// and hold modes.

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

async function send(method, path, { token, body, scope } = {}) {
    const headers = { 'content-type': 'application/json' };
    if (token) headers.authorization = `Bearer ${token}`;
    if (scope) headers['x-test-scope'] = scope;
    const res = await fetch(base + path, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
    const text = await res.text();
    return { status: res.status, body: text ? JSON.parse(text) : null };
}

let scopes = 0;
async function account(wallet) {
    const scope = `wallet-${++scopes}`;
    const session = (await send('POST', '/__admin/sessions', { body: {} })).body;
    const userId = session.user.id;
    if (wallet) assert.equal((await send('POST', '/__admin/wallet', { body: { userId, ...wallet } })).status, 200);
    const get = (path) => send('GET', path, { token: session.accessToken, scope });
    const admin = (path, body) => send('POST', path, { body: { scope, ...body } });
    return { scope, userId, token: session.accessToken, get, admin };
}

const entry = (kind, amount, createdAt, extra = {}) => ({ kind, amount, createdAt, ...extra });

describe('wallet', () => {
    test('a user without a wallet gets 404; a seeded one its summary and flags', async () => {
        const none = await account();
        const missing = await none.get('/api/wallet');
        assert.equal(missing.status, 404);
        assert.equal(missing.body.code, 'WALLET_NOT_FOUND');

        const who = await account({ balance: 120, timezone: 'Asia/Tokyo', features: { wallet: true, 'wallet.transfer': false } });
        const summary = await who.get('/api/wallet');
        assert.equal(summary.status, 200);
        assert.equal(summary.body.balance, 120);
        assert.equal(summary.body.timezone, 'Asia/Tokyo');
        assert.deepEqual((await who.get('/api/me/features')).body.features, { wallet: true, 'wallet.transfer': false });
    });

    test('the history by category, by month in the wallet zone, and by cursor, newest first', async () => {
        const transactions = [
            entry('ADMIN_CREDIT', 5, '2024-12-31T20:30:00Z'), // January in Tokyo
            entry('TRANSFER_IN', 7, '2024-12-31T10:00:00Z'),
            entry('RED_PACKET_SENT', 9, '2025-01-02T10:00:00Z'),
        ];
        for (let i = 0; i < 35; i++) transactions.push(entry('RED_PACKET_RECEIVED', 1, new Date(Date.UTC(2025, 1, 1, 0, i)).toISOString()));
        const who = await account({ timezone: 'Asia/Tokyo', transactions });

        const january = await who.get('/api/wallet/transactions?month=2025-01');
        assert.deepEqual(january.body.items.map((t) => t.kind), ['RED_PACKET_SENT', 'ADMIN_CREDIT']);
        assert.equal(january.body.nextCursor, null);
        const december = await who.get('/api/wallet/transactions?month=2024-12&category=TRANSFER');
        assert.deepEqual(december.body.items.map((t) => t.amount), [7]);

        const first = await who.get('/api/wallet/transactions?category=RED_PACKET&limit=30');
        assert.equal(first.body.items.length, 30);
        assert.equal(first.body.items[0].createdAt, '2025-02-01T00:34:00.000Z');
        const rest = await who.get(`/api/wallet/transactions?category=RED_PACKET&before=${first.body.nextCursor}`);
        assert.equal(rest.body.items.length, 6);
        assert.equal(rest.body.items.at(-1).kind, 'RED_PACKET_SENT');
        assert.equal(rest.body.nextCursor, null);

        const totals = await who.get('/api/wallet/transactions/summary?month=2025-01');
        assert.deepEqual(totals.body, { month: '2025-01', totalIn: 5, totalOut: 9 });
        const redPackets = await who.get('/api/wallet/transactions/summary?month=2025-02&category=RED_PACKET');
        assert.deepEqual(redPackets.body, { month: '2025-02', totalIn: 35, totalOut: 0 });
        assert.equal((await who.get('/api/wallet/transactions?category=OTHER')).status, 400);
    });

    test('the admin step credits and debits, records the entry and emits wallet:updated', async () => {
        const who = await account({ balance: 100 });
        const socket = connect(base, { auth: { token: who.token }, transports: ['websocket'] });
        const events = [];
        socket.on('wallet:updated', (payload) => events.push(payload));
        await new Promise((resolve) => socket.on('connect', resolve));
        try {
            const credit = await who.admin('/__admin/wallet/adjust', { userId: who.userId, kind: 'ADMIN_CREDIT', amount: 1100 });
            assert.equal(credit.body.balance, 1200);
            const debit = await who.admin('/__admin/wallet/adjust', { userId: who.userId, kind: 'ADMIN_DEBIT', amount: 50, omitBalance: true });
            assert.equal(debit.body.transaction.direction, 'OUT');
            const tooMuch = await who.admin('/__admin/wallet/adjust', { userId: who.userId, kind: 'ADMIN_DEBIT', amount: 5000 });
            assert.equal(tooMuch.status, 400);
            const deadline = Date.now() + 5000;
            while (events.length < 2 && Date.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 10));
            assert.deepEqual(events, [{ balance: 1200 }, {}]);
            const admin = await who.get('/api/wallet/transactions?category=ADMIN');
            assert.deepEqual(admin.body.items.map((t) => [t.kind, t.direction, t.amount]), [
                ['ADMIN_DEBIT', 'OUT', 50],
                ['ADMIN_CREDIT', 'IN', 1100],
            ]);
            assert.equal((await who.get('/api/wallet')).body.balance, 1150);
        } finally {
            socket.close();
        }
    });

    test('failure modes match by query; holds wait until released', async () => {
        const who = await account({ balance: 3 });
        await who.admin('/__admin/wallet/fail', { path: '/api/wallet/transactions', query: { category: 'ADMIN' }, status: 500 });
        assert.equal((await who.get('/api/wallet/transactions?category=ADMIN')).status, 500);
        assert.equal((await who.get('/api/wallet/transactions?category=ADMIN')).status, 500, 'until cleared');
        assert.equal((await who.get('/api/wallet/transactions?category=TRANSFER')).status, 200);
        await who.admin('/__admin/wallet/fail', { path: '/api/wallet', status: 403, times: 1 });
        assert.equal((await who.get('/api/wallet')).status, 403);
        assert.equal((await who.get('/api/wallet')).status, 200);

        await who.admin('/__admin/wallet/hold', { path: '/api/wallet' });
        const held = who.get('/api/wallet');
        const deadline = Date.now() + 5000;
        let count = 0;
        while (count === 0 && Date.now() < deadline) count = (await send('GET', `/__admin/wallet/held?scope=${who.scope}`)).body.held;
        assert.equal(count, 1);
        assert.equal((await who.admin('/__admin/wallet/release', {})).body.released, 1);
        assert.equal((await held).status, 200);
        await who.admin('/__admin/wallet/clear', {});
        assert.equal((await who.get('/api/wallet/transactions?category=ADMIN')).status, 200);
    });
});
