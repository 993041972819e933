'use strict';

// Teen mode on the reference server, on the per-scope test clock: the status
// and its defaults, usage counted from heartbeats, the daily limit and the
// curfew across midnight in the organization's time zone, every other
// endpoint refused while locked, the PIN (hashed, wrong answers without a
// message, a pause after a few) and the unlock to the end of the day, and
// the lock on the socket.

const { test, describe, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { io: connect } = require('socket.io-client');
const { createApp } = require('../lib/app');
const teenMode = require('../lib/teen_mode');

let app;
let base;

before(async () => {
    app = createApp();
    await new Promise((resolve) => app.httpServer.listen(0, '127.0.0.1', resolve));
    base = `http://127.0.0.1:${app.httpServer.address().port}`;
});
after(() => app.close());

async function send(method, path, { token, body, scope, lang } = {}) {
    const headers = { 'content-type': 'application/json' };
    if (token) headers.authorization = `Bearer ${token}`;
    if (scope) headers['x-test-scope'] = scope;
    if (lang) headers.lang = lang;
    const res = await fetch(base + path, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
    const text = await res.text();
    return { status: res.status, body: text ? JSON.parse(text) : null };
}

let scopes = 0;
// A fresh user signed in under a scope of its own whose clock stands at `at`.
async function account(at, settings = {}) {
    const scope = `teen-${++scopes}`;
    const session = (await send('POST', '/__admin/sessions', { body: {} })).body;
    const userId = session.user.id;
    assert.equal((await send('POST', '/__admin/clock', { body: { scope, at } })).status, 200);
    const configured = await send('POST', '/__admin/teen-mode', { body: { userId, scope, ...settings } });
    assert.equal(configured.status, 200, JSON.stringify(configured.body));
    const call = (method, path, body, lang) => send(method, path, { token: session.accessToken, body, scope, lang });
    const advance = async (advanceSeconds) => send('POST', '/__admin/clock', { body: { scope, advanceSeconds } });
    return { scope, userId, token: session.accessToken, call, advance };
}

const status = (who) => who.call('GET', '/api/me/teen-mode');
const beat = (who) => who.call('POST', '/api/me/teen-mode/heartbeat');

describe('teen mode', () => {
    test('a new account: available, off, the defaults, no lock', async () => {
        const who = await account('2025-03-07T04:00:00Z');
        const { status: code, body } = await status(who);
        assert.equal(code, 200);
        assert.deepEqual(body, {
            featureEnabled: true,
            enabled: false,
            dailyMinutes: 40,
            nightStart: '22:00',
            nightEnd: '06:00',
            timeZone: 'Asia/Shanghai',
            usedSeconds: 0,
            remainingSeconds: 2400,
            lockReason: null,
            unlockedToday: false,
            serverTime: '2025-03-07T04:00:00.000Z',
        });
        assert.equal((await send('GET', '/api/me/teen-mode')).status, 401);
    });

    test('heartbeats count the time between them up to the budget, then the app is locked everywhere', async () => {
        const who = await account('2025-03-07T04:00:00Z', { dailyMinutes: 2 });
        assert.equal((await who.call('POST', '/api/me/teen-mode/enable', { pin: '1234' })).body.enabled, true);
        assert.equal((await beat(who)).body.usedSeconds, 0, 'the first heartbeat only starts the count');
        await who.advance(60);
        assert.equal((await beat(who)).body.remainingSeconds, 60);
        await who.advance(600);
        assert.equal((await beat(who)).body.usedSeconds, 60, 'a long gap means the app was away');
        await who.advance(45);
        const spent = (await beat(who)).body;
        assert.equal(spent.usedSeconds, 105);
        assert.equal(spent.lockReason, null);
        await who.advance(30);
        const locked = (await beat(who)).body;
        assert.equal(locked.lockReason, 'DAILY_LIMIT');
        assert.equal(locked.usedSeconds, 120, 'the budget is never overspent');
        assert.equal(locked.remainingSeconds, 0);

        const refused = await who.call('GET', '/api/me', undefined, 'zh-CN');
        assert.equal(refused.status, 403);
        assert.deepEqual(refused.body, { code: 'TEEN_MODE_LOCKED', reason: 'DAILY_LIMIT', message: '青少年模式：今日使用时长已用完' });
        assert.equal((await who.call('GET', '/api/conversations')).status, 403);
        assert.equal((await status(who)).status, 200, 'teen mode answers as ever');
    });

    test('the curfew locks from 22:00 across midnight to 06:00 in the organization time zone', async () => {
        // 21:59 in Shanghai (UTC+8).
        const who = await account('2025-03-07T13:59:00Z');
        await who.call('POST', '/api/me/teen-mode/enable', { pin: '1234' });
        assert.equal((await beat(who)).body.lockReason, null);
        await who.advance(60);
        assert.equal((await beat(who)).body.lockReason, 'NIGHT');
        assert.equal((await who.call('GET', '/api/me')).body.reason, 'NIGHT');
        await who.advance(3 * 3600);
        const afterMidnight = (await status(who)).body;
        assert.equal(afterMidnight.lockReason, 'NIGHT');
        assert.equal(afterMidnight.serverTime, '2025-03-07T17:00:00.000Z');
        await who.advance(5 * 3600);
        assert.equal((await status(who)).body.lockReason, null, '06:00 ends it');
        assert.equal((await who.call('GET', '/api/me')).status, 200);

        const elsewhere = await account('2025-03-07T13:30:00Z', { timeZone: 'Europe/London', nightStart: '23:30', nightEnd: '07:00' });
        await elsewhere.call('POST', '/api/me/teen-mode/enable', { pin: '1234' });
        assert.equal((await status(elsewhere)).body.lockReason, null, '13:30 in London');
        await elsewhere.advance(10 * 3600);
        assert.equal((await status(elsewhere)).body.lockReason, 'NIGHT', '23:30 in London');
    });

    test('the PIN: four digits, hashed, wrong ones refused without a message and paused after five', async () => {
        const who = await account('2025-03-07T04:00:00Z', { usedSeconds: 2400 });
        assert.equal((await who.call('POST', '/api/me/teen-mode/enable', { pin: '12a4' })).status, 400);
        assert.equal((await who.call('POST', '/api/me/teen-mode/enable', { pin: 1234 })).status, 400);
        assert.equal((await who.call('POST', '/api/me/teen-mode/enable', { pin: '1234' })).body.lockReason, 'DAILY_LIMIT');
        assert.equal((await who.call('POST', '/api/me/teen-mode/enable', { pin: '1234' })).status, 409);
        const kept = teenMode.recordOf(app.state, who.userId).pin;
        assert.ok(!kept.hash.toString('utf8').includes('1234') && kept.salt.length === 16, 'stored as a salted hash');

        for (let i = 0; i < 4; ++i) {
            const wrong = await who.call('POST', '/api/me/teen-mode/unlock', { pin: '0000' });
            assert.equal(wrong.status, 403);
            assert.deepEqual(wrong.body, { code: 'TEEN_MODE_PIN_INVALID' });
        }
        assert.equal((await who.call('POST', '/api/me/teen-mode/unlock', { pin: '1234' })).status, 200, 'a right one resets the count');
        await who.advance(24 * 3600);
        await send('POST', '/__admin/teen-mode', { body: { userId: who.userId, usedSeconds: 2400 } });
        for (let i = 0; i < 5; ++i) assert.equal((await who.call('POST', '/api/me/teen-mode/disable', { pin: '9999' })).status, 403);
        const paused = await who.call('POST', '/api/me/teen-mode/unlock', { pin: '1234' });
        assert.equal(paused.status, 429);
        assert.equal(paused.body.retryAfterSeconds, 300);
        assert.match(paused.body.message, /Try again in 5 minutes/);
        await who.advance(300);
        assert.equal((await who.call('POST', '/api/me/teen-mode/disable', { pin: '1234' })).body.enabled, false);
        assert.equal(teenMode.recordOf(app.state, who.userId).pin, null);
    });

    test('an unlock lasts to the end of the organization day and counts the seconds to it', async () => {
        // 23:00 in Shanghai: the curfew.
        const who = await account('2025-03-07T15:00:00Z');
        await who.call('POST', '/api/me/teen-mode/enable', { pin: '1234' });
        assert.equal((await status(who)).body.lockReason, 'NIGHT');
        const unlocked = (await who.call('POST', '/api/me/teen-mode/unlock', { pin: '1234' })).body;
        assert.equal(unlocked.lockReason, null);
        assert.equal(unlocked.unlockedToday, true);
        assert.equal(unlocked.remainingSeconds, 3600);
        assert.equal((await who.call('GET', '/api/me')).status, 200);
        await who.advance(3599);
        assert.equal((await beat(who)).body.remainingSeconds, 1);
        await who.advance(1);
        const nextDay = (await beat(who)).body;
        assert.equal(nextDay.lockReason, 'NIGHT', 'a new day, still the curfew');
        assert.equal(nextDay.unlockedToday, false);
    });

    test('the socket: "exception" when a lock begins and on connecting while locked, "message:send" acknowledged with it', async () => {
        const who = await account('2025-03-07T13:59:30Z');
        await who.call('POST', '/api/me/teen-mode/enable', { pin: '1234' });
        const socket = connect(base, { transports: ['websocket'], auth: { token: who.token }, reconnection: false, forceNew: true });
        const exceptions = [];
        socket.on('exception', (payload) => exceptions.push(payload));
        await new Promise((resolve, reject) => {
            socket.once('connect', resolve);
            socket.once('connect_error', reject);
        });
        const receipt = await socket.timeout(5000).emitWithAck('message:send', { conversationId: 'none', content: 'hi' });
        assert.equal(receipt.ok, true);
        await who.advance(30);
        const announced = new Promise((resolve) => socket.once('exception', resolve));
        await beat(who);
        assert.deepEqual(await announced, { code: 'TEEN_MODE_LOCKED', reason: 'NIGHT' });
        await beat(who);
        const refused = await socket.timeout(5000).emitWithAck('message:send', { conversationId: 'none', content: 'hi' });
        assert.equal(refused.code, 'TEEN_MODE_LOCKED');
        assert.equal(refused.reason, 'NIGHT');
        assert.equal(exceptions.length, 1, 'a lock is announced once');
        socket.close();

        const again = connect(base, { transports: ['websocket'], auth: { token: who.token }, reconnection: false, forceNew: true });
        assert.deepEqual(await new Promise((resolve) => again.once('exception', resolve)), { code: 'TEEN_MODE_LOCKED', reason: 'NIGHT' });
        again.close();
    });

    test('the clock: bad values are refused, clear gives the real time back', async () => {
        assert.equal((await send('POST', '/__admin/clock', { body: { scope: 'c', at: 'soon' } })).status, 400);
        assert.equal((await send('POST', '/__admin/clock', { body: { scope: 'c', advanceSeconds: -1 } })).status, 400);
        assert.equal((await send('POST', '/__admin/clock', { body: { at: '2025-03-07T00:00:00Z' } })).status, 400);
        const cleared = (await send('POST', '/__admin/clock', { body: { scope: 'c', clear: true } })).body.now;
        assert.ok(Math.abs(Date.parse(cleared) - Date.now()) < 5000);
        assert.equal((await send('POST', '/__admin/teen-mode', { body: { userId: 'nobody' } })).status, 400);
    });
});
