'use strict';

// The account routes of the reference server: the settings document (its
// defaults, switch groups whole, appearance merged key by key, refusals of
// the wrong kinds), the devices with this one current and their sign-out,
// the password change, the deletion's password check and throttle, and the
// scopes' modes of GET /api/me and of the security routes.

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

async function send(method, path, { token, body, scope } = {}) {
    const headers = { 'content-type': 'application/json' };
    if (token) headers.authorization = `Bearer ${token}`;
    if (scope) headers['x-test-scope'] = scope;
    const res = await fetch(base + path, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
    const text = await res.text();
    return { status: res.status, body: text ? JSON.parse(text) : null };
}

let scopes = 0;
async function account(options = {}) {
    const scope = `account-${++scopes}`;
    const session = (await send('POST', '/__admin/sessions', { body: options })).body;
    const call = (method, path, body) => send(method, path, { token: session.accessToken, body, scope });
    return { scope, session, userId: session.user.id, call };
}

test('a new document is all defaults; switch groups come whole and appearance merges key by key', async () => {
    const who = await account();
    const fresh = await who.call('GET', '/api/me/settings');
    assert.equal(fresh.status, 200);
    assert.equal(Object.keys(fresh.body.notifications).length, 7);
    assert.ok(Object.values(fresh.body.notifications).every((value) => value === true));
    assert.deepEqual(fresh.body.privacy, { showOnlineStatus: true, showReadReceipts: true, searchableByPhone: true, allowGroupInvites: true });
    assert.deepEqual(fresh.body.appearance, {});

    await who.call('PATCH', '/api/me/settings', { appearance: { theme: 'dark' } });
    const merged = await who.call('PATCH', '/api/me/settings', { appearance: { language: 'zh-CN' }, privacy: { ...fresh.body.privacy, showReadReceipts: false } });
    assert.equal(merged.status, 200);
    assert.deepEqual(merged.body.appearance, { theme: 'dark', language: 'zh-CN' });
    assert.equal(merged.body.privacy.showReadReceipts, false);
    const cleared = await who.call('PATCH', '/api/me/settings', { appearance: { theme: null } });
    assert.deepEqual(cleared.body.appearance, { language: 'zh-CN' });
    assert.deepEqual((await who.call('GET', '/api/me/settings')).body, cleared.body);
});

test('settings of the wrong kind or unknown keys are refused and change nothing', async () => {
    const who = await account();
    for (const patch of [{ notifications: { sound: 'loud' } }, { privacy: 'off' }, { appearance: { theme: 3 } }, { privacy: { nope: true } }]) {
        const answer = await who.call('PATCH', '/api/me/settings', patch);
        assert.equal(answer.status, 400, JSON.stringify(patch));
        assert.equal(answer.body.code, 'VALIDATION_ERROR');
    }
    assert.equal((await who.call('GET', '/api/me/settings')).body.notifications.sound, true);
    assert.equal((await send('GET', '/api/me/settings')).status, 401);
});

test('the devices list the sessions with this one current, then the seeded entries', async () => {
    const who = await account();
    const other = (await send('POST', '/__admin/sessions', { body: { userId: who.userId } })).body;
    assert.equal((await send('POST', '/__admin/me/devices', { body: { userId: who.userId, devices: [{ id: 'tv', platform: 'TV' }] } })).status, 204);
    const devices = (await who.call('GET', '/api/me/devices')).body;
    assert.deepEqual(devices.map((device) => device.id), [who.session.deviceId, other.deviceId, 'tv']);
    assert.deepEqual(devices.map((device) => device.current), [true, false, undefined]);
    assert.equal(devices[0].platform, 'DESKTOP');
});

test('the deletion checks the password and ends every session of the account', async () => {
    const phoneNumber = `137${String(Date.now() % 100000000).padStart(8, '0')}`;
    const created = await send('POST', '/__admin/accounts', { body: { country: 'CN', phoneNumber, password: 'right' } });
    assert.equal(created.status, 200, JSON.stringify(created.body));
    const who = await account({ userId: created.body.userId });
    assert.equal((await who.call('DELETE', '/api/me', {})).body.code, 'VALIDATION_ERROR');
    const wrong = await who.call('DELETE', '/api/me', { password: 'wrong' });
    assert.equal(wrong.status, 400);
    assert.equal(wrong.body.code, 'INVALID_PASSWORD');
    assert.equal((await who.call('DELETE', '/api/me', { password: 'right' })).status, 204);
    assert.equal((await who.call('GET', '/api/me')).status, 401);
});

test('the scope holds GET /api/me until released and fails it as often as asked', async () => {
    const who = await account();
    await send('POST', '/__admin/me/mode', { body: { scope: who.scope, hold: 1 } });
    const held = who.call('GET', '/api/me');
    let waiting = 0;
    while ((await send('GET', `/__admin/me/held?scope=${who.scope}`)).body.held < 1 && waiting++ < 100) await new Promise((resolve) => setTimeout(resolve, 10));
    assert.equal((await send('POST', '/__admin/me/release', { body: { scope: who.scope } })).body.released, 1);
    assert.equal((await held).status, 200);
    assert.equal((await who.call('GET', '/api/me')).status, 200, 'a hold of one request holds one');

    await send('POST', '/__admin/me/mode', { body: { scope: who.scope, fail: { status: 503, code: 'DOWN', times: 1 } } });
    const failed = await who.call('GET', '/api/me');
    assert.equal(failed.status, 503);
    assert.deepEqual(failed.body, { code: 'DOWN' }, 'no message unless one is given');
    assert.equal((await who.call('GET', '/api/me')).body.id, who.userId);
    assert.equal((await send('GET', '/api/me', { scope: who.scope })).status, 401);
});

test('the scope counts PATCH /api/me/settings with its bodies, holds, delays and fails the n-th one', async () => {
    const who = await account();
    const mode = (body) => send('POST', '/__admin/me/settings-mode', { body: { scope: who.scope, ...body } });
    const requests = async () => (await send('GET', `/__admin/me/settings-requests?scope=${who.scope}`)).body;
    await mode({ hold: 1, failAt: { n: 2, status: 400, code: 'LOCKED', message: 'Locked' } });
    const first = who.call('PATCH', '/api/me/settings', { privacy: { showReadReceipts: false } });
    let waiting = 0;
    while ((await requests()).held < 1 && waiting++ < 100) await new Promise((resolve) => setTimeout(resolve, 10));
    assert.equal((await send('POST', '/__admin/me/settings-release', { body: { scope: who.scope } })).body.released, 1);
    assert.equal((await first).status, 200);
    const second = await who.call('PATCH', '/api/me/settings', { privacy: { showOnlineStatus: false } });
    assert.equal(second.status, 400);
    assert.deepEqual(second.body, { code: 'LOCKED', message: 'Locked' });
    assert.equal((await who.call('GET', '/api/me/settings')).body.privacy.showOnlineStatus, true, 'a refusal changes nothing');
    await mode({ failAt: { n: 3, status: 500 }, delayMs: 30 });
    const started = Date.now();
    const third = await who.call('PATCH', '/api/me/settings', { notifications: { sound: false } });
    assert.ok(Date.now() - started >= 25, 'delayed');
    assert.deepEqual([third.status, third.body], [500, { code: 'HTTP_500' }]);
    const seen = await requests();
    assert.equal(seen.count, 3);
    assert.deepEqual(seen.bodies[0], { privacy: { showReadReceipts: false } });

    await mode({ failGet: { status: 503, message: 'Resting', times: 1 } });
    assert.equal((await who.call('GET', '/api/me/settings')).status, 503);
    assert.equal((await who.call('GET', '/api/me/settings')).status, 200);
    await send('POST', '/__admin/me/settings-clear', { body: { scope: who.scope } });
    assert.equal((await requests()).count, 0);
});

test('signing out one device or all others ends their sessions and keeps the asking one', async () => {
    const who = await account();
    const other = (await send('POST', '/__admin/sessions', { body: { userId: who.userId } })).body;
    const third = (await send('POST', '/__admin/sessions', { body: { userId: who.userId } })).body;
    await send('POST', '/__admin/me/devices', { body: { userId: who.userId, devices: [{ id: 'tv' }, { id: 'here', current: true }] } });
    assert.equal((await who.call('DELETE', `/api/me/devices/${who.session.deviceId}`)).status, 400, 'not the asking device');
    assert.equal((await who.call('DELETE', '/api/me/devices/nowhere')).status, 404);
    assert.equal((await who.call('DELETE', `/api/me/devices/${other.deviceId}`)).status, 204);
    assert.equal((await send('GET', '/api/me', { token: other.accessToken })).status, 401);
    assert.equal((await send('POST', '/api/auth/refresh', { body: { refreshToken: other.refreshToken } })).status / 100 | 0, 4);
    assert.equal((await send('GET', '/api/me', { token: third.accessToken })).status, 200);

    const all = await who.call('POST', '/api/me/devices/sign-out-others');
    assert.deepEqual([all.status, all.body], [200, { revoked: 2 }], 'the third session and the seeded tv');
    assert.equal((await send('GET', '/api/me', { token: third.accessToken })).status, 401);
    const left = (await who.call('GET', '/api/me/devices')).body.map((device) => device.id);
    assert.deepEqual(left, [who.session.deviceId, 'here']);

    await send('POST', '/__admin/me/security-mode', { body: { scope: who.scope, holdSignOutOthers: 1 } });
    const held = who.call('POST', '/api/me/devices/sign-out-others');
    let waiting = 0;
    while ((await send('GET', `/__admin/me/security-held?scope=${who.scope}`)).body.held < 1 && waiting++ < 100) await new Promise((resolve) => setTimeout(resolve, 10));
    assert.equal((await send('POST', '/__admin/me/security-release', { body: { scope: who.scope } })).body.released, 1);
    assert.deepEqual((await held).body, { revoked: 0 });
});

test('the password change checks the current password, ends the other sessions, and may answer without a body', async () => {
    const phoneNumber = `136${String(Date.now() % 100000000).padStart(8, '0')}`;
    const created = await send('POST', '/__admin/accounts', { body: { country: 'CN', phoneNumber, password: 'old pass 1' } });
    const who = await account({ userId: created.body.userId });
    const other = (await send('POST', '/__admin/sessions', { body: { userId: who.userId } })).body;
    const wrong = await who.call('PUT', '/api/me/password', { currentPassword: 'nope', newPassword: 'abcdefg1' });
    assert.deepEqual([wrong.status, wrong.body.code], [400, 'INVALID_PASSWORD']);
    assert.equal((await who.call('PUT', '/api/me/password', { currentPassword: 'old pass 1', newPassword: 'short' })).status, 400);
    const changed = await who.call('PUT', '/api/me/password', { currentPassword: 'old pass 1', newPassword: 'new pass 2' });
    assert.deepEqual([changed.status, changed.body], [200, { revokedDevices: 1 }]);
    assert.equal((await send('GET', '/api/me', { token: other.accessToken })).status, 401);
    assert.equal((await who.call('GET', '/api/me')).status, 200);
    const login = (password) => send('POST', '/api/auth/login', { body: { country: 'CN', phoneNumber, password } });
    assert.equal((await login('old pass 1')).status, 401);
    assert.equal((await login('new pass 2')).status, 200);

    await send('POST', '/__admin/me/security-mode', { body: { scope: who.scope, passwordWithoutBody: true } });
    const bare = await who.call('PUT', '/api/me/password', { currentPassword: 'new pass 2', newPassword: 'third pw 3' });
    assert.deepEqual([bare.status, bare.body], [200, null]);
    assert.equal((await login('third pw 3')).status, 200, 'the change is made all the same');
});

test('wrong deletion passwords beyond the allowance are throttled, and a deleted account no longer signs in', async () => {
    const phoneNumber = `135${String(Date.now() % 100000000).padStart(8, '0')}`;
    const created = await send('POST', '/__admin/accounts', { body: { country: 'CN', phoneNumber, password: 'right' } });
    const who = await account({ userId: created.body.userId });
    await send('POST', '/__admin/me/security-mode', { body: { scope: who.scope, deletionAttempts: 1 } });
    assert.equal((await who.call('DELETE', '/api/me', { password: 'wrong' })).status, 400);
    const throttled = await who.call('DELETE', '/api/me', { password: 'right' });
    assert.deepEqual([throttled.status, throttled.body.code], [429, 'TOO_MANY_ATTEMPTS']);
    await send('POST', '/__admin/me/clear', { body: { scope: who.scope } });
    assert.equal((await who.call('DELETE', '/api/me', { password: 'right' })).status, 204);
    assert.equal((await send('POST', '/api/auth/login', { body: { country: 'CN', phoneNumber, password: 'right' } })).status, 401);
});
