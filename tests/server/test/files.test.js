'use strict';

// The file API and the storage: create, the signed PUT onto the server's
// disk, complete, the signed GET that needs no credentials, the signature's
// checks, and the storage's test faults.

const { test, describe, before, after } = require('node:test');
const assert = require('node:assert/strict');
const http = require('node:http');
const { createApp } = require('../lib/app');

let app;
let base;

before(async () => {
    app = createApp();
    await new Promise((resolve) => app.httpServer.listen(0, '127.0.0.1', resolve));
    base = `http://127.0.0.1:${app.httpServer.address().port}`;
});
after(() => app.close());

async function post(path, body) {
    const res = await fetch(base + path, { method: 'POST', body: JSON.stringify(body) });
    assert.ok(res.status < 300, `${path}: ${await res.clone().text()}`);
    return res.status === 204 ? null : res.json();
}

async function signedInUser() {
    const { users } = await post('/__admin/chat/seed', { users: [{}] });
    return { id: users[0], token: (await post('/__admin/sessions', { userId: users[0] })).accessToken };
}

async function call(token, method, path, body) {
    const res = await fetch(base + path, {
        method,
        headers: { authorization: `Bearer ${token}` },
        body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await res.text();
    return { status: res.status, body: text ? JSON.parse(text) : null };
}

// A stored file of `bytes`; its id and the owner.
async function uploaded(bytes, contentType = 'application/pdf') {
    const owner = await signedInUser();
    const created = await call(owner.token, 'POST', '/api/files', { purpose: 'MESSAGE', contentType, fileName: 'a.pdf', size: bytes.length });
    assert.equal(created.status, 200);
    const { upload, file } = created.body;
    const put = await fetch(upload.url, { method: upload.method, headers: upload.headers, body: bytes });
    assert.equal(put.status, 200);
    assert.equal((await call(owner.token, 'POST', `/api/files/${file.id}/complete`)).status, 200);
    return { fileId: file.id, owner };
}

// The raw answer of a GET, also when the body breaks off: { status, bytes, failed }.
function rawGet(url, headers = {}) {
    return new Promise((resolve) => {
        const req = http.get(url, { headers }, (res) => {
            const chunks = [];
            res.on('data', (chunk) => chunks.push(chunk));
            res.on('end', () => resolve({ status: res.statusCode, bytes: Buffer.concat(chunks), failed: !res.complete }));
            res.on('aborted', () => resolve({ status: res.statusCode, bytes: Buffer.concat(chunks), failed: true }));
            res.on('error', () => resolve({ status: res.statusCode, bytes: Buffer.concat(chunks), failed: true }));
        });
        req.on('error', () => resolve({ status: 0, bytes: Buffer.alloc(0), failed: true }));
    });
}

describe('files', () => {
    test('create, a signed PUT, complete; anyone signed in gets a signed GET that needs no credentials', async () => {
        const bytes = Buffer.from('%PDF-1.4 the bytes of a file');
        const owner = await signedInUser();
        const created = await call(owner.token, 'POST', '/api/files', {
            purpose: 'MESSAGE', contentType: 'image/png', fileName: 'p.png', size: bytes.length, width: 4, height: 3,
        });
        assert.equal(created.status, 200);
        const { file, upload } = created.body;
        assert.equal(file.status, 'PENDING');
        assert.equal(upload.method, 'PUT');
        assert.deepEqual(upload.headers, { 'content-type': 'image/png' });
        assert.ok(Date.parse(upload.expiresAt) > Date.now());
        assert.equal((await call(owner.token, 'POST', `/api/files/${file.id}/complete`)).body.code, 'FILE_NOT_UPLOADED');
        assert.equal((await fetch(upload.url.replace('sig=', 'sig=0'), { method: 'PUT', body: bytes })).status, 403);
        assert.equal((await fetch(upload.url, { method: 'PUT', headers: upload.headers, body: bytes })).status, 200);
        const done = await call(owner.token, 'POST', `/api/files/${file.id}/complete`);
        assert.deepEqual(
            { status: done.body.status, url: done.body.url, width: done.body.width, height: done.body.height, size: done.body.size },
            { status: 'READY', url: `/api/files/${file.id}`, width: 4, height: 3, size: bytes.length },
        );

        const reader = await signedInUser();
        const { url, expiresAt } = (await call(reader.token, 'GET', `/api/files/${file.id}/url`)).body;
        assert.ok(url.startsWith(`${base}/files/${file.id}?`));
        assert.ok(Date.parse(expiresAt) > Date.now());
        const got = await fetch(url);
        assert.equal(got.status, 200);
        assert.equal(got.headers.get('content-type'), 'image/png');
        assert.deepEqual(Buffer.from(await got.arrayBuffer()), bytes);
        const putAddressAsGet = await fetch(upload.url);
        assert.equal(putAddressAsGet.status, 403, 'an upload address does not read');
        assert.equal((await fetch(url.replace(/user=[^&]+/, 'user=someone'))).status, 403);
    });

    test('complete checks the owner and the size', async () => {
        const owner = await signedInUser();
        const { file, upload } = (await call(owner.token, 'POST', '/api/files', { purpose: 'AVATAR', contentType: 'image/jpeg', fileName: 'a.jpg', size: 5 })).body;
        await fetch(upload.url, { method: 'PUT', body: Buffer.from('abc') });
        const other = await signedInUser();
        assert.equal((await call(other.token, 'POST', `/api/files/${file.id}/complete`)).status, 403);
        assert.equal((await call(owner.token, 'POST', `/api/files/${file.id}/complete`)).body.code, 'FILE_SIZE_MISMATCH');
        const refused = await call(owner.token, 'POST', '/api/files', { purpose: 'MESSAGE', contentType: 'x/y', fileName: 'n', size: 1, width: 0 });
        assert.equal(refused.status, 400);
    });

    test("a rule bends the create answer's upload target", async () => {
        const owner = await signedInUser();
        const scope = 'files-bend';
        await post('/__admin/rules', { scope, method: 'POST', path: '/api/files', upload: { method: null, headers: { 'x-a': null, 'X-B': 2 } } });
        const res = await fetch(`${base}/api/files`, {
            method: 'POST',
            headers: { authorization: `Bearer ${owner.token}`, 'x-test-scope': scope },
            body: JSON.stringify({ purpose: 'MESSAGE', contentType: 'x/y', fileName: 'n', size: 1 }),
        });
        const { upload } = await res.json();
        assert.equal('method' in upload, false);
        assert.deepEqual(upload.headers, { 'x-a': null, 'X-B': 2 });
    });

    test("a rule with a query bends only the requests whose query holds its keys", async () => {
        const { fileId, owner } = await uploaded(Buffer.alloc(10, 1));
        const { url } = (await call(owner.token, 'GET', `/api/files/${fileId}/url`)).body;
        const scope = 'files-query';
        const headers = { 'x-test-scope': scope };
        await post('/__admin/rules', { scope, method: 'GET', pathPrefix: '/files/', query: { take: 'two' }, respond: { status: 418, body: {} } });
        const joined = (extra) => url + (url.includes('?') ? '&' : '?') + extra;
        assert.equal((await rawGet(url, headers)).status, 200, 'no such key');
        assert.equal((await rawGet(joined('take=one'), headers)).status !== 418, true, 'another value');
        assert.equal((await rawGet(joined('take=two'), headers)).status, 418);
    });

    test('the faults of a signed GET', async () => {
        const bytes = Buffer.alloc(2000, 7);
        const { fileId, owner } = await uploaded(bytes);
        const { url } = (await call(owner.token, 'GET', `/api/files/${fileId}/url`)).body;
        const scope = 'files-faults';
        const headers = { 'x-test-scope': scope };
        const rule = (extra) => post('/__admin/rules', { scope, method: 'GET', pathPrefix: '/files/', ...extra });

        await rule({ respond: { status: 403, body: { code: 'EXPIRED' } } });
        assert.equal((await rawGet(url, headers)).status, 403);
        assert.equal((await rawGet(url, headers)).status, 200, 'the refusal was for one try');

        await rule({ fault: 'truncated' });
        const truncated = await rawGet(url, headers);
        assert.equal(truncated.failed, true);
        assert.ok(truncated.bytes.length < bytes.length);

        await rule({ fault: 'wrong-length', extraBytes: 5 });
        const short = await rawGet(url, headers);
        assert.equal(short.failed, true);
        assert.equal(short.bytes.length, bytes.length);

        await rule({ fault: 'trickle', chunkBytes: 500, intervalMs: 5 });
        const trickled = await rawGet(url, headers);
        assert.equal(trickled.failed, false);
        assert.deepEqual(trickled.bytes, bytes);

        await rule({ fault: 'stall', afterBytes: 100 });
        const held = await new Promise((resolve) => {
            const req = http.get(url, { headers }, (res) => {
                res.once('data', (chunk) => {
                    resolve(chunk.length);
                    req.destroy();
                });
            });
        });
        assert.equal(held, 100);
    });
});
