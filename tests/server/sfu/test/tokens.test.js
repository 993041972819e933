'use strict';

// Who gets in: the checks of an access token on the signalling upgrade and on
// /rtc/validate, tokens of both signers in the SDK, and the control
// endpoints' own authorisation.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const http = require('node:http');
const WebSocket = require('ws');
const { AccessToken } = require('livekit-server-sdk');
const h = require('../support/helpers');
const { mintSfuToken, signHs256 } = require('../../lib/sfu_tokens');

let sfu;
before(async () => {
    sfu = await h.sfuUnderTest();
});
after(async () => {
    await sfu?.close();
    await h.rtc.dispose();
});

const now = () => Math.floor(Date.now() / 1000);

// The HTTP status of an upgrade to /rtc with `token` (and an optional query).
function upgradeStatus(token, query = '') {
    return new Promise((resolve, reject) => {
        const ws = new WebSocket(`${sfu.config.url}/rtc?access_token=${encodeURIComponent(token)}${query}`);
        ws.on('unexpected-response', (req, res) => {
            resolve(res.statusCode);
            req.destroy();
        });
        ws.on('open', () => {
            resolve(101);
            ws.terminate();
        });
        ws.on('error', (err) => (err.message.includes('Unexpected server response') ? undefined : reject(err)));
    });
}

function httpStatus(path, headers = {}, method = 'GET') {
    const url = new URL(sfu.config.url.replace(/^ws/, 'http'));
    return new Promise((resolve, reject) => {
        const req = http.request({ host: url.hostname, port: url.port, path, method, headers }, (res) => {
            res.resume();
            res.on('end', () => resolve(res.statusCode));
        });
        req.on('error', reject);
        req.end();
    });
}

test('an access token passes only with the right key, secret, time and grant', async () => {
    const good = { identity: 'alice', room: 'checked' };
    const claimsOf = (overrides) => ({
        iss: sfu.config.apiKey,
        sub: 'alice',
        nbf: now() - 1,
        exp: now() + 60,
        video: { roomJoin: true, room: 'checked' },
        ...overrides,
    });
    const cases = [
        { label: 'valid', token: mintSfuToken(sfu.config, good), status: 101 },
        { label: 'another secret', token: mintSfuToken({ ...sfu.config, apiSecret: 'not-the-secret' }, good), status: 401 },
        { label: 'another key', token: mintSfuToken({ ...sfu.config, apiKey: 'APIother' }, good), status: 401 },
        { label: 'expired', token: signHs256(claimsOf({ exp: now() - 5 }), sfu.config.apiSecret), status: 401 },
        { label: 'not valid yet', token: signHs256(claimsOf({ nbf: now() + 600 }), sfu.config.apiSecret), status: 401 },
        { label: 'no join grant', token: signHs256(claimsOf({ video: { room: 'checked' } }), sfu.config.apiSecret), status: 401 },
        { label: 'no identity', token: signHs256(claimsOf({ sub: '' }), sfu.config.apiSecret), status: 401 },
        { label: 'another room', token: mintSfuToken(sfu.config, good), query: '&room=elsewhere', status: 401 },
        { label: 'not a token', token: 'abc.def', status: 401 },
        { label: 'none', token: '', status: 401 },
    ];
    for (const { label, token, query = '', status } of cases) {
        assert.equal(await upgradeStatus(token, query), status, `upgrade: ${label}`);
        const validate = await httpStatus(`/rtc/validate?access_token=${encodeURIComponent(token)}${query}`);
        assert.equal(validate, status === 101 ? 200 : 401, `validate: ${label}`);
    }
    assert.equal(await httpStatus('/rtc/v1'), 404, 'the single-connection path is not served');
});

test('the SDK fails with the 401 of a refused token', async () => {
    const room = new h.rtc.Room();
    const token = mintSfuToken({ ...sfu.config, apiSecret: 'not-the-secret' }, { identity: 'alice', room: 'refused' });
    const error = await room.connect(sfu.config.url, token, h.CONNECT_OPTIONS).then(
        () => null,
        (err) => err,
    );
    await room.disconnect().catch(() => {});
    assert.ok(error instanceof Error);
    assert.match(String(error.message), /401 Unauthorized.*invalid token signature/);
});

test('tokens of the reference server and of the server SDK with the same claims both join', async (t) => {
    h.requireNamespace();
    const room = h.uniqueRoom('signers');
    const attributes = { role: 'owner' };
    const sdkToken = new AccessToken(sfu.config.apiKey, sfu.config.apiSecret, { identity: 'bob', name: 'Bob', ttl: '6h', attributes });
    sdkToken.addGrant({ roomJoin: true, room, canPublish: true, canSubscribe: true });
    const signed = await sdkToken.toJwt();

    const alice = await h.join(t, sfu.config, { identity: 'alice', name: 'Alice', room, attributes });
    const bob = new h.rtc.Room();
    t.after(() => bob.disconnect().catch(() => {}));
    await bob.connect(sfu.config.url, signed, h.CONNECT_OPTIONS);
    assert.equal(bob.localParticipant.identity, 'bob');
    assert.equal(bob.remoteParticipants.get('alice').name, 'Alice');
    assert.deepEqual({ ...bob.remoteParticipants.get('alice').attributes }, attributes);
    if (!alice.remoteParticipants.has('bob')) await h.waitFor(alice, h.rtc.RoomEvent.ParticipantConnected);
    assert.deepEqual({ ...alice.remoteParticipants.get('bob').attributes }, attributes);
});

test('the control endpoints answer only a control token signed with the secret', async () => {
    const controlToken = (overrides, secret = sfu.config.apiSecret) =>
        signHs256({ iss: sfu.config.apiKey, exp: now() + 60, control: true, ...overrides }, secret);
    const cases = [
        { label: 'valid', auth: `Bearer ${controlToken({})}`, status: 200 },
        { label: 'none', auth: undefined, status: 401 },
        { label: 'the secret itself', auth: `Bearer ${sfu.config.apiSecret}`, status: 401 },
        { label: 'another secret', auth: `Bearer ${controlToken({}, 'not-the-secret')}`, status: 401 },
        { label: 'a join token', auth: `Bearer ${mintSfuToken(sfu.config, { identity: 'a', room: 'r' })}`, status: 401 },
        { label: 'expired', auth: `Bearer ${controlToken({ exp: now() - 1 })}`, status: 401 },
    ];
    for (const { label, auth, status } of cases) {
        assert.equal(await httpStatus('/control/rooms', auth ? { authorization: auth } : {}), status, label);
    }
    const control = sfu.control;
    const missing = [
        () => control.setPermission('no-such-room', 'alice', { canPublish: false }),
        () => control.removeParticipant('no-such-room', 'alice', 'PARTICIPANT_REMOVED'),
        () => control.setSpeakers('no-such-room', []),
    ];
    for (const call of missing) await assert.rejects(call(), (err) => err.status === 404);
    assert.equal(await httpStatus('/control/nothing', { authorization: `Bearer ${controlToken({})}` }, 'POST'), 404);
});
