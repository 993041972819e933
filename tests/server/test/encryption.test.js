'use strict';

// The server's side of the app-layer encryption and of the session tokens,
// driven by a small client written here from the same protocol.

const { test, describe, before, after } = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const { createApp } = require('../lib/app');
const { deployment, httpRequestLabel, httpResponseLabel, seal, open, signedContext } = require('../lib/crypto');

let app;
let base;

before(async () => {
    app = createApp();
    await new Promise((resolve) => app.httpServer.listen(0, '127.0.0.1', resolve));
    base = `http://127.0.0.1:${app.httpServer.address().port}`;
});
after(() => app.close());

const newScope = () => `scope-${crypto.randomUUID()}`;

async function admin(path, body) {
    const res = await fetch(base + path, { method: 'POST', body: JSON.stringify(body) });
    assert.ok(res.status === 200 || res.status === 204, `${path}: ${res.status} ${await res.clone().text()}`);
    return res.status === 200 ? res.json() : null;
}

async function requestsOf(scope) {
    return (await (await fetch(`${base}/__admin/requests?scope=${scope}`)).json()).requests;
}

function x25519Raw(publicKey) {
    return Buffer.from(publicKey.export({ format: 'jwk' }).x, 'base64url');
}

// The client half of the handshake, checking everything the app checks.
async function clientHandshake(scope) {
    const { publicKey, privateKey } = crypto.generateKeyPairSync('x25519');
    const clientPub = x25519Raw(publicKey).toString('base64');
    const res = await fetch(`${base}/api/crypto/handshake`, {
        method: 'POST',
        headers: { 'content-type': 'application/json', ...(scope ? { 'x-test-scope': scope } : {}) },
        body: JSON.stringify({ v: 1, clientPub }),
    });
    const answer = await res.json();
    return { res, answer, clientPub, privateKey };
}

function verifyAndDerive({ answer, clientPub, privateKey }) {
    const pinned = crypto.createPublicKey({
        key: { kty: 'OKP', crv: 'Ed25519', x: Buffer.from(deployment.signPublicKey, 'base64').toString('base64url') },
        format: 'jwk',
    });
    const ok = crypto.verify(
        null,
        signedContext(clientPub, answer.serverPub, answer.kid, answer.expiresAt),
        pinned,
        Buffer.from(answer.sig, 'base64'),
    );
    if (!ok) return null;
    const serverPub = Buffer.from(answer.serverPub, 'base64');
    const shared = crypto.diffieHellman({
        privateKey,
        publicKey: crypto.createPublicKey({ key: { kty: 'OKP', crv: 'X25519', x: serverPub.toString('base64url') }, format: 'jwk' }),
    });
    const salt = Buffer.concat([Buffer.from(clientPub, 'base64'), serverPub]);
    const okm = Buffer.from(crypto.hkdfSync('sha256', shared, salt, Buffer.from(deployment.handshakeLabel), 64));
    return { kid: answer.kid, s2c: okm.subarray(0, 32), c2s: okm.subarray(32) };
}

async function sealedFetch(session, method, path, { body, scope, requestId = crypto.randomUUID(), ts, headers = {} } = {}) {
    const all = { 'x-enc-kid': session.kid, 'x-request-id': requestId, ...headers };
    if (scope) all['x-test-scope'] = scope;
    let payload;
    if (body !== undefined) {
        const timestamp = ts ?? String(Math.floor(Date.now() / 1000));
        all['x-enc-ts'] = timestamp;
        all['content-type'] = 'application/octet-stream';
        payload = seal(Buffer.from(JSON.stringify(body)), httpRequestLabel(session.kid, method, path, requestId, timestamp), session.c2s);
    }
    const res = await fetch(base + path, { method, headers: all, body: payload });
    const raw = Buffer.from(await res.arrayBuffer());
    let data = null;
    if (res.headers.get('x-enc') === '1') {
        data = JSON.parse(open(raw, httpResponseLabel(session.kid, method, path, requestId, res.status), session.s2c).toString('utf8'));
    } else if (raw.length > 0) {
        data = JSON.parse(raw.toString('utf8'));
    }
    return { res, data, raw, requestId };
}

describe('handshake', () => {
    test('answers a signed session whose keys open the sealed answers', async () => {
        const made = await clientHandshake();
        assert.equal(made.res.status, 200);
        assert.equal(made.answer.signKeyId, deployment.signKeyId);
        assert.ok(Date.parse(made.answer.expiresAt) > Date.now());
        const session = verifyAndDerive(made);
        assert.ok(session, 'signature verifies with the pinned key');
        const scope = newScope();
        const { res, data } = await sealedFetch(session, 'GET', '/api/health', { scope });
        assert.equal(res.status, 200);
        assert.equal(res.headers.get('x-enc'), '1');
        assert.equal(res.headers.get('content-type'), 'application/octet-stream');
        assert.deepEqual(data, { ok: true });
        const [logged] = await requestsOf(scope);
        assert.equal(logged.sealed, true);
    });

    test('rejects a wrong version or client key', async () => {
        for (const body of [{ v: 2, clientPub: 'AAAA' }, { v: 1, clientPub: 'short' }, { v: 1 }]) {
            const res = await fetch(`${base}/api/crypto/handshake`, { method: 'POST', body: JSON.stringify(body) });
            assert.equal(res.status, 400);
            assert.match((await res.json()).code, /^ENC_/);
        }
    });

    test('faults bend exactly one part of the answer, only in their scope', async () => {
        const cases = [
            ['tamper:kid', (made) => assert.equal(verifyAndDerive(made), null)],
            ['tamper:expiresAt', (made) => assert.equal(verifyAndDerive(made), null)],
            ['tamper:serverPub', (made) => assert.equal(verifyAndDerive(made), null)],
            ['unknown-sign-key', (made) => assert.notEqual(made.answer.signKeyId, deployment.signKeyId)],
            ['short-sig', (made) => assert.equal(Buffer.from(made.answer.sig, 'base64').length, 63)],
            ['missing:sig', (made) => assert.equal('sig' in made.answer, false)],
        ];
        for (const [fault, check] of cases) {
            const scope = newScope();
            await admin('/__admin/rules', { scope, path: '/api/crypto/handshake', fault });
            const other = await clientHandshake(newScope());
            assert.ok(verifyAndDerive(other), `${fault} leaks into another scope`);
            check(await clientHandshake(scope));
            assert.ok(verifyAndDerive(await clientHandshake(scope)), `${fault} applies once`);
        }
    });
});

describe('sealed requests', () => {
    let session;
    before(async () => {
        session = verifyAndDerive(await clientHandshake());
    });

    test('a sealed body is opened for the handler and its answer sealed', async () => {
        const created = await admin('/__admin/sessions', {});
        const { res, data } = await sealedFetch(session, 'POST', '/api/auth/refresh', { body: { refreshToken: created.refreshToken } });
        assert.equal(res.status, 200);
        assert.equal(data.deviceId, created.deviceId);
        assert.notEqual(data.accessToken, created.accessToken);
    });

    test('a reused request id is a replay; a stale timestamp too', async () => {
        const first = await sealedFetch(session, 'GET', '/api/health');
        assert.equal(first.res.status, 200);
        const again = await sealedFetch(session, 'GET', '/api/health', { requestId: first.requestId });
        assert.equal(again.res.status, 409);
        assert.equal(again.data.code, 'ENC_REPLAY');
        const stale = String(Math.floor(Date.now() / 1000) - 3600);
        const old = await sealedFetch(session, 'POST', '/api/auth/refresh', { body: {}, ts: stale });
        assert.equal(old.data.code, 'ENC_REPLAY');
    });

    test('an unknown or expired key id answers ENC_KEY_EXPIRED in plaintext', async () => {
        const unknown = await sealedFetch({ ...session, kid: 'k-unknown' }, 'GET', '/api/health');
        assert.equal(unknown.res.status, 401);
        assert.equal(unknown.res.headers.get('x-enc'), null);
        assert.equal(unknown.data.code, 'ENC_KEY_EXPIRED');
        const own = verifyAndDerive(await clientHandshake());
        await admin('/__admin/expire-encryption-session', { kid: own.kid });
        assert.equal((await sealedFetch(own, 'GET', '/api/health')).data.code, 'ENC_KEY_EXPIRED');
    });

    test('a body sealed under another label fails to open', async () => {
        const requestId = crypto.randomUUID();
        const ts = String(Math.floor(Date.now() / 1000));
        const envelope = seal(Buffer.from('{}'), httpRequestLabel(session.kid, 'POST', '/api/other', requestId, ts), session.c2s);
        const res = await fetch(`${base}/api/auth/refresh`, {
            method: 'POST',
            headers: { 'x-enc-kid': session.kid, 'x-request-id': requestId, 'x-enc-ts': ts },
            body: envelope,
        });
        assert.equal(res.status, 400);
        const data = JSON.parse(open(Buffer.from(await res.arrayBuffer()), httpResponseLabel(session.kid, 'POST', '/api/auth/refresh', requestId, 400), session.s2c));
        assert.equal(data.code, 'ENC_BAD_ENVELOPE');
    });

    test('rules answer sealed unless told plaintext, count down and delay', async () => {
        const scope = newScope();
        await admin('/__admin/rules', {
            rules: [
                { scope, method: 'GET', path: '/api/health', respond: { status: 401, body: { code: 'ENC_KEY_EXPIRED' } } },
                { scope, path: '/api/health', respond: { status: 200, body: { plain: true }, plaintext: true } },
                { scope, path: '/api/health', delayMs: 150 },
            ],
        });
        const expired = await sealedFetch(session, 'GET', '/api/health', { scope });
        assert.equal(expired.res.headers.get('x-enc'), '1');
        assert.deepEqual([expired.res.status, expired.data], [401, { code: 'ENC_KEY_EXPIRED' }]);
        const plain = await sealedFetch(session, 'GET', '/api/health', { scope });
        assert.equal(plain.res.headers.get('x-enc'), null);
        assert.deepEqual(plain.data, { plain: true });
        const started = Date.now();
        const delayed = await sealedFetch(session, 'GET', '/api/health', { scope });
        assert.ok(Date.now() - started >= 140);
        assert.deepEqual(delayed.data, { ok: true });
        const log = await requestsOf(scope);
        assert.deepEqual(log.map((entry) => entry.status), [401, 200, 200]);
        assert.ok(log.every((entry) => entry.headers['x-enc-kid'] === session.kid));
    });

    test('large answers are deflated inside the envelope', async () => {
        const scope = newScope();
        const big = { items: Array.from({ length: 200 }, (_, i) => ({ id: i, text: 'repeated text' })) };
        await admin('/__admin/rules', { scope, path: '/api/health', respond: { status: 200, body: big } });
        const { data, raw } = await sealedFetch(session, 'GET', '/api/health', { scope });
        assert.deepEqual(data, big);
        assert.equal(raw[1], 1);
        assert.ok(raw.length < JSON.stringify(big).length);
    });
});

describe('tokens', () => {
    test('refresh rotates both tokens; the spent refresh token is refused', async () => {
        const created = await admin('/__admin/sessions', { userId: 'u-tokens' });
        const me = await fetch(`${base}/api/me`, { headers: { authorization: `Bearer ${created.accessToken}` } });
        assert.equal((await me.json()).id, 'u-tokens');
        const payload = JSON.parse(Buffer.from(created.accessToken.split('.')[1], 'base64url'));
        assert.equal(payload.sub, 'u-tokens');

        const post = (refreshToken) =>
            fetch(`${base}/api/auth/refresh`, { method: 'POST', body: JSON.stringify({ refreshToken }) });
        const rotated = await (await post(created.refreshToken)).json();
        assert.equal(rotated.deviceId, created.deviceId);
        assert.equal(typeof rotated.expiresInSeconds, 'number');
        const spent = await post(created.refreshToken);
        assert.equal(spent.status, 401);
        const old = await fetch(`${base}/api/me`, { headers: { authorization: `Bearer ${created.accessToken}` } });
        assert.equal(old.status, 401);
        const fresh = await fetch(`${base}/api/me`, { headers: { authorization: `Bearer ${rotated.accessToken}` } });
        assert.equal(fresh.status, 200);
    });

    test('an expired access token gets 401 UNAUTHORIZED', async () => {
        const created = await admin('/__admin/sessions', {});
        await admin('/__admin/expire-access-token', { accessToken: created.accessToken });
        const res = await fetch(`${base}/api/me`, { headers: { authorization: `Bearer ${created.accessToken}` } });
        assert.equal(res.status, 401);
        assert.equal((await res.json()).code, 'UNAUTHORIZED');
    });
});
