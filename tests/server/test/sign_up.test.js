'use strict';

// Sign-up and password recovery on the reference server: the debug code only
// for test and demo runs, the registration with its field errors, a reset
// that ends the account's sessions, and the modes that bend the answers.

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

async function send(method, path, body, scope = 'sign-up', url = base) {
    const headers = scope === null ? {} : { 'x-test-scope': scope };
    const res = await fetch(url + path, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
    return { status: res.status, body: await res.json() };
}

const fieldOf = (answer) => answer.body.errors?.[0]?.field;

describe('sign-up', () => {
    test('a code for a new number, with the debug code only in a test scope', async () => {
        const number = { country: 'CN', phoneNumber: '13500000001', tenantCode: 'ACME' };
        const scoped = await send('POST', '/api/auth/register/otp', number);
        assert.equal(scoped.status, 200);
        assert.equal(scoped.body.expiresInSeconds, 300);
        assert.equal(scoped.body.resendAfterSeconds, 60);
        assert.match(scoped.body.debugCode, /^\d{6}$/);
        const bare = await send('POST', '/api/auth/register/otp', number, null);
        assert.equal(bare.status, 200);
        assert.equal(bare.body.debugCode, undefined, 'no code outside a test or the demo');
        const bad = await send('POST', '/api/auth/register/otp', { ...number, phoneNumber: '12ab' });
        assert.equal(bad.status, 422);
        assert.equal(fieldOf(bad), 'phoneNumber');
    });

    test('registration checks the code, then the password, and signs in', async () => {
        const number = { country: 'CN', phoneNumber: '13500000002', tenantCode: '' };
        const { body: sent } = await send('POST', '/api/auth/register/otp', number);
        const request = { ...number, otp: sent.debugCode, password: 'secret12', displayName: 'Ann Lee', device: { deviceId: 'i9' } };
        const wrong = sent.debugCode === '000000' ? '111111' : '000000';
        assert.equal(fieldOf(await send('POST', '/api/auth/register', { ...request, otp: wrong })), 'otp');
        assert.equal(fieldOf(await send('POST', '/api/auth/register', { ...request, password: 'Password1' })), 'password');
        const made = await send('POST', '/api/auth/register', request);
        assert.equal(made.status, 200);
        assert.equal(made.body.deviceId, 'd-i9');
        assert.equal(made.body.user.displayName, 'Ann Lee');
        const again = await send('POST', '/api/auth/register/otp', number);
        assert.equal(again.status, 409);
        assert.equal(fieldOf(again), 'phoneNumber');
        const login = await send('POST', '/api/auth/login', { country: 'CN', phoneNumber: '13500000002', password: 'secret12' });
        assert.equal(login.status, 200, 'the new account signs in');
    });

    test('modes: a rate limit, no numbers, no debug code', async () => {
        const scope = 'sign-up-modes';
        const number = { country: 'CN', phoneNumber: '13500000003', tenantCode: '' };
        await send('POST', '/__admin/sign-up-modes', { scope, registerOtp: 'rate-limited' });
        const limited = await send('POST', '/api/auth/register/otp', number, scope);
        assert.equal(limited.status, 429);
        assert.equal(limited.body.retryAfterSeconds, 60);
        assert.ok(limited.body.message);
        await send('POST', '/__admin/sign-up-modes', { scope, registerOtp: 'without-numbers' });
        const bare = await send('POST', '/api/auth/register/otp', number, scope);
        assert.equal(bare.body.expiresInSeconds, undefined);
        assert.equal(bare.body.resendAfterSeconds, undefined);
        await send('POST', '/__admin/sign-up-modes', { scope, registerOtp: 'no-debug-code' });
        assert.equal((await send('POST', '/api/auth/register/otp', number, scope)).body.debugCode, undefined);
        assert.equal((await send('POST', '/__admin/sign-up-modes', { scope, forgot: 'nope' })).status, 400);
    });
});

describe('password recovery', () => {
    test('the forgot answer reads the same with or without an account; the reset ends the sessions', async () => {
        await send('POST', '/__admin/accounts', { country: 'CN', phoneNumber: '13500000004', password: 'oldpass11' });
        const signedIn = await send('POST', '/api/auth/login', { country: 'CN', phoneNumber: '13500000004', password: 'oldpass11' });
        const known = await send('POST', '/api/auth/password/forgot', { country: 'CN', phoneNumber: '13500000004', tenantCode: '' });
        const unknown = await send('POST', '/api/auth/password/forgot', { country: 'CN', phoneNumber: '13500000099', tenantCode: '' });
        assert.deepEqual(known, unknown);
        assert.deepEqual(known.body, { expiresInSeconds: 300, resendAfterSeconds: 60 });
        const { body: code } = await send('POST', '/__admin/otp-code', { purpose: 'reset', country: 'CN', phoneNumber: '13500000004' });
        assert.match(code.code, /^\d{6}$/);
        assert.equal((await send('POST', '/__admin/otp-code', { purpose: 'reset', country: 'CN', phoneNumber: '13500000099' })).status, 404);
        const reset = { country: 'CN', phoneNumber: '13500000004', tenantCode: '', otp: code.code, newPassword: 'newpass22' };
        assert.equal(fieldOf(await send('POST', '/api/auth/password/reset', { ...reset, otp: 'x' })), 'otp');
        assert.equal(fieldOf(await send('POST', '/api/auth/password/reset', { ...reset, newPassword: 'short1' })), 'newPassword');
        const done = await send('POST', '/api/auth/password/reset', reset);
        assert.deepEqual(done, { status: 200, body: { revokedDevices: 1 } });
        const me = await fetch(`${base}/api/me`, { headers: { authorization: `Bearer ${signedIn.body.accessToken}` } });
        assert.equal(me.status, 401, 'the old session is over');
        assert.equal((await send('POST', '/api/auth/password/reset', reset)).status, 422, 'a code works once');
        const login = await send('POST', '/api/auth/login', { country: 'CN', phoneNumber: '13500000004', password: 'newpass22' });
        assert.equal(login.status, 200);
    });

    test('modes: a rate limit, no numbers', async () => {
        const scope = 'recovery-modes';
        const number = { country: 'CN', phoneNumber: '13500000005', tenantCode: '' };
        await send('POST', '/__admin/sign-up-modes', { scope, forgot: 'rate-limited' });
        assert.equal((await send('POST', '/api/auth/password/forgot', number, scope)).status, 429);
        await send('POST', '/__admin/sign-up-modes', { scope, forgot: 'without-numbers' });
        assert.deepEqual((await send('POST', '/api/auth/password/forgot', number, scope)).body, {});
    });
});
