'use strict';

// The organization directory host: its built-in documents on the API
// server, a scope's own documents and modes, codes that arrive
// percent-encoded, the scope's rules and request log, and the tenant record
// of /api/tenants/me.

const { test, describe, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { createApp } = require('../lib/app');
const auth = require('../lib/auth');

let app;
let api;
let directory;

before(async () => {
    app = createApp();
    ({ url: api, directoryUrl: directory } = await app.start());
});
after(() => app.close());

async function lookup(code, scope = '') {
    const res = await fetch(`${directory}/t/${code}.json`, { headers: scope ? { 'x-test-scope': scope } : {} });
    return { status: res.status, body: await res.json() };
}

async function admin(path, body) {
    const res = await fetch(api + path, { method: 'POST', body: JSON.stringify(body) });
    return res.status;
}

describe('directory', () => {
    test('runs on a host of its own and names the API server in its built-in documents', async () => {
        assert.match(directory, /^http:\/\/127\.0\.0\.2:\d+$/);
        assert.deepEqual(await lookup('demo'), { status: 200, body: { name: 'Demo Organization', apiBaseUrl: api } });
        assert.deepEqual(await lookup('veskchat'), { status: 200, body: { name: 'VeskChat', apiBaseUrl: api } });
        assert.equal((await lookup('nobody')).status, 404);
        assert.equal((await lookup('DEMO')).status, 404, 'codes are exact');
        assert.equal((await fetch(`${directory}/api/health`)).status, 404, 'the directory serves only documents');
    });

    test("a scope's documents and modes, each for its own code", async () => {
        const scope = 'directory-modes';
        const cases = [
            ['a', { mode: 'status-400' }, 400, { code: 'BAD_REQUEST', message: 'Malformed company code' }],
            ['b', { mode: 'status-404' }, 404, { code: 'NOT_FOUND', message: 'No such document' }],
            ['c', { mode: 'status-500' }, 500, { code: 'INTERNAL' }],
            ['d', { mode: 'status-500-message' }, 500, { code: 'INTERNAL', message: 'Directory is under maintenance' }],
            ['e', { mode: 'list' }, 200, [{ name: 'Listed Org', apiBaseUrl: api }]],
            ['f', { mode: 'non-text-name' }, 200, { name: 42, apiBaseUrl: api }],
            ['g', { document: { name: ' Acme ', apiBaseUrl: ' https://acme.example/ ' } }, 200, { name: ' Acme ', apiBaseUrl: ' https://acme.example/ ' }],
            ['demo', { document: null }, 200, null],
        ];
        for (const [code, entry, status, body] of cases) {
            assert.equal(await admin('/__admin/directory', { scope, code, ...entry }), 204, code);
            assert.deepEqual(await lookup(code, scope), { status, body }, code);
        }
        assert.equal((await lookup('demo')).body.name, 'Demo Organization', 'other scopes keep the built-in documents');
        assert.equal(await admin('/__admin/directory', { scope, code: 'demo' }), 204);
        assert.equal((await lookup('demo', scope)).body.name, 'Demo Organization', 'an empty entry brings it back');
        assert.equal(await admin('/__admin/directory', { scope, code: 'x', mode: 'nonsense' }), 400);
        assert.equal(await admin('/__admin/directory', { code: 'x', mode: 'list' }), 400);
    });

    test('a code arrives percent-encoded as one segment; the log keeps it so', async () => {
        const scope = 'directory-encoding';
        const code = 'a b/#中';
        await admin('/__admin/directory', { scope, code, document: { name: 'Encoded', apiBaseUrl: api } });
        assert.equal((await lookup(encodeURIComponent(code), scope)).body.name, 'Encoded');
        const log = await (await fetch(`${api}/__admin/requests?scope=${scope}`)).json();
        assert.equal(log.requests.length, 1);
        assert.equal(log.requests[0].host, 'directory');
        assert.equal(log.requests[0].path, '/t/a%20b%2F%23%E4%B8%AD.json');
        assert.equal(log.requests[0].status, 200);
    });

    test("the scope's rules delay and answer the directory's requests too", async () => {
        const scope = 'directory-rules';
        await admin('/__admin/rules', { scope, path: '/t/demo.json', delayMs: 150 });
        await admin('/__admin/rules', { scope, path: '/t/slow.json', respond: { status: 503, body: { message: 'busy' } } });
        const started = Date.now();
        assert.equal((await lookup('demo', scope)).status, 200);
        assert.ok(Date.now() - started >= 140);
        assert.deepEqual(await lookup('slow', scope), { status: 503, body: { message: 'busy' } });
    });

    test('traffic counts the directory apart', async () => {
        await fetch(`${api}/__admin/traffic/reset`, { method: 'POST' });
        await lookup('demo');
        await fetch(`${api}/api/health`);
        const traffic = await (await fetch(`${api}/__admin/traffic`)).json();
        assert.deepEqual(traffic.directory, ['GET /t/demo.json']);
        assert.deepEqual(traffic.requests, ['GET /api/health']);
        assert.equal(traffic.count, 1);
    });
});

test('/api/tenants/me answers the signed-in user the demo organization', async () => {
    assert.equal((await fetch(`${api}/api/tenants/me`)).status, 401);
    const session = auth.createSession(app.state, {});
    const res = await fetch(`${api}/api/tenants/me`, { headers: { authorization: `Bearer ${session.accessToken}` } });
    assert.equal(res.status, 200);
    const tenant = await res.json();
    assert.equal(tenant.code, 'demo');
    assert.equal(tenant.apiBaseUrl, api);
    assert.equal(typeof tenant.memberCount, 'number');
    assert.equal(tenant.chatBackgroundUrl, null);
});
