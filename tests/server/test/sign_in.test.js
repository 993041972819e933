'use strict';

// Sign-in on the reference server: accounts, the answers with and without a
// user, the refusals the client tells apart, and the country list modes.

const { test, describe, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { createApp, DEMO_ACCOUNT } = require('../lib/app');

let app;
let base;

before(async () => {
    app = createApp();
    await new Promise((resolve) => app.httpServer.listen(0, '127.0.0.1', resolve));
    base = `http://127.0.0.1:${app.httpServer.address().port}`;
});
after(() => app.close());

async function send(method, path, body, scope = 'sign-in') {
    const res = await fetch(base + path, {
        method,
        headers: { 'x-test-scope': scope },
        body: body === undefined ? undefined : JSON.stringify(body),
    });
    return { status: res.status, body: await res.json() };
}

const claimsOf = (token) => JSON.parse(Buffer.from(token.split('.')[1], 'base64url').toString('utf8'));

describe('sign-in', () => {
    test('the right password signs in; a wrong one or an unknown number is refused', async () => {
        const { body: made } = await send('POST', '/__admin/accounts', { country: 'CN', phoneNumber: '13900000001', password: ' pw ' });
        const ok = await send('POST', '/api/auth/login', { country: 'cn', phoneNumber: '13900000001', password: ' pw ', device: { deviceId: 'i1' } });
        assert.equal(ok.status, 200);
        assert.equal(ok.body.user.id, made.userId);
        assert.equal(claimsOf(ok.body.accessToken).sub, made.userId);
        assert.equal(ok.body.deviceId, 'd-i1');
        for (const body of [{ country: 'CN', phoneNumber: '13900000001', password: 'pw' }, { country: 'CN', phoneNumber: '1', password: ' pw ' }]) {
            const refused = await send('POST', '/api/auth/login', body);
            assert.equal(refused.status, 401);
            assert.deepEqual(refused.body, { code: 'INVALID_CREDENTIALS', message: 'Invalid phone number or password' });
        }
    });

    test('modes: another refusal text, a field error, a rate limit, answers without a user', async () => {
        const scope = 'modes';
        await send('POST', '/__admin/accounts', { country: 'CN', phoneNumber: '13900000002', password: 'pw' });
        const body = { country: 'CN', phoneNumber: '13900000002', password: 'pw' };
        await send('POST', '/__admin/sign-in-modes', { scope, invalidMessage: ' INVALID CREDENTIALS ' });
        assert.equal((await send('POST', '/api/auth/login', { ...body, password: 'x' }, scope)).body.message, ' INVALID CREDENTIALS ');
        await send('POST', '/__admin/sign-in-modes', { scope, login: 'field-error' });
        assert.equal((await send('POST', '/api/auth/login', body, scope)).body.errors[0].field, 'phoneNumber');
        await send('POST', '/__admin/sign-in-modes', { scope, login: 'rate-limited' });
        assert.equal((await send('POST', '/api/auth/login', body, scope)).status, 429);
        await send('POST', '/__admin/sign-in-modes', { scope, login: 'without-user' });
        const bare = await send('POST', '/api/auth/login', body, scope);
        assert.equal(bare.body.user, undefined);
        assert.ok(claimsOf(bare.body.accessToken).sub);
        await send('POST', '/__admin/sign-in-modes', { scope, login: 'without-user-or-claim' });
        const anonymous = await send('POST', '/api/auth/login', body, scope);
        assert.equal(anonymous.body.user, undefined);
        assert.equal(claimsOf(anonymous.body.accessToken).sub, undefined);
        assert.equal((await send('POST', '/__admin/sign-in-modes', { scope, login: 'nope' })).status, 400);
        assert.equal((await send('POST', '/api/auth/login', body)).status, 200, 'other scopes keep the accounts mode');
    });

    test('the demo server has its account', async () => {
        const demo = createApp({ demo: true });
        await new Promise((resolve) => demo.httpServer.listen(0, '127.0.0.1', resolve));
        const res = await fetch(`http://127.0.0.1:${demo.httpServer.address().port}/api/auth/login`, {
            method: 'POST',
            body: JSON.stringify(DEMO_ACCOUNT),
        });
        assert.equal(res.status, 200);
        await demo.close();
    });
});

describe('countries', () => {
    test('the list and its modes', async () => {
        const scope = 'countries';
        const list = (await send('GET', '/api/auth/countries', undefined, scope)).body;
        assert.equal(list.length, 16);
        assert.deepEqual(list[0], { code: 'CN', dialCode: '86', name: 'China', example: '13800138000', isDefault: true });
        const modes = {
            'no-example': (l) => l.length === 16 && l.some((c) => c.example === undefined),
            'lower-case': (l) => l.every((c) => c.code === c.code.toLowerCase()),
            'no-china': (l) => l.length === 15 && !l.some((c) => c.code === 'CN'),
            empty: (l) => l.length === 0,
        };
        for (const [mode, check] of Object.entries(modes)) {
            await send('POST', '/__admin/sign-in-modes', { scope, countries: mode });
            assert.ok(check((await send('GET', '/api/auth/countries', undefined, scope)).body), mode);
        }
        assert.equal((await send('GET', '/api/auth/countries', undefined, 'other')).body.length, 16);
    });
});
