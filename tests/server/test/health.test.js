'use strict';

const { test, describe, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { once } = require('node:events');
const { io: connect } = require('socket.io-client');

const SERVER = path.join(__dirname, '..', 'server.js');

// Starts server.js as the fixture does and resolves once it printed its address.
function startServer(args = []) {
    const child = spawn(process.execPath, [SERVER, '--port', '0', '--host', '127.0.0.1', ...args], {
        stdio: ['ignore', 'pipe', 'pipe'],
    });
    let output = '';
    child.stderr.on('data', (chunk) => (output += chunk));
    return new Promise((resolve, reject) => {
        child.stdout.on('data', (chunk) => {
            output += chunk;
            const match = /^LISTENING (\S+)$/m.exec(output);
            const directory = /^DIRECTORY (\S+)$/m.exec(output);
            if (match && directory) resolve({ child, url: match[1], directoryUrl: directory[1] });
        });
        child.on('exit', (code) => reject(new Error(`server exited with ${code}: ${output}`)));
    });
}

// Runs server.js to completion and returns what it said and its exit code.
async function runServer(args) {
    const child = spawn(process.execPath, [SERVER, ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (chunk) => (stderr += chunk));
    const [code] = await once(child, 'exit');
    return { code, stderr };
}

async function stopServer(child) {
    if (child.exitCode !== null) return child.exitCode;
    child.kill('SIGTERM');
    const [code] = await once(child, 'exit');
    return code;
}

function connectSocket(url, transports) {
    const socket = connect(url, { transports, reconnection: false, forceNew: true });
    return new Promise((resolve, reject) => {
        socket.once('connect', () => resolve(socket));
        socket.once('connect_error', reject);
    });
}

describe('running server', () => {
    let server;
    let stateDir;

    before(async () => {
        stateDir = fs.mkdtempSync(path.join(os.tmpdir(), 'quillo-server-'));
        server = await startServer(['--state-file', path.join(stateDir, 'server.json'), '--demo']);
    });
    after(async () => {
        await stopServer(server.child);
        fs.rmSync(stateDir, { recursive: true, force: true });
    });

    test('state file names the printed addresses and the server pid, and nothing else', () => {
        assert.deepEqual(fs.readdirSync(stateDir), ['server.json']);
        const content = JSON.parse(fs.readFileSync(path.join(stateDir, 'server.json'), 'utf8'));
        assert.deepEqual(content, { url: server.url, directoryUrl: server.directoryUrl, pid: server.child.pid });
        assert.match(server.url, /^http:\/\/127\.0\.0\.1:\d+$/);
        assert.notEqual(server.url, 'http://127.0.0.1:0');
        assert.match(server.directoryUrl, /^http:\/\/127\.0\.0\.2:\d+$/);
    });

    test('health answers ok as JSON, query string ignored', async () => {
        for (const suffix of ['', '?probe=1']) {
            const res = await fetch(`${server.url}/api/health${suffix}`);
            assert.equal(res.status, 200);
            assert.match(res.headers.get('content-type'), /^application\/json/);
            assert.deepEqual(await res.json(), { ok: true });
        }
    });

    test('unmatched method or path answers a JSON 404', async () => {
        const cases = [
            ['GET', '/api/nothing-here'],
            ['GET', '/api/health/extra'],
            ['GET', '/api'],
            ['POST', '/api/health'],
            ['GET', '/__admin/reset'],
            ['GET', '/'],
        ];
        for (const [method, route] of cases) {
            const res = await fetch(server.url + route, { method });
            assert.equal(res.status, 404, `${method} ${route}`);
            const body = await res.json();
            assert.equal(body.code, 'NOT_FOUND', `${method} ${route}`);
            assert.equal(typeof body.message, 'string');
            assert.ok(body.message.length > 0);
        }
    });

    test('reset answers 204 with no body and leaves the server serving', async () => {
        for (let i = 0; i < 2; i++) {
            const res = await fetch(`${server.url}/__admin/reset`, { method: 'POST' });
            assert.equal(res.status, 204);
            assert.equal(await res.text(), '');
        }
        assert.equal((await fetch(`${server.url}/api/health`)).status, 200);
    });

    for (const transports of [['polling'], ['websocket'], ['polling', 'websocket']]) {
        test(`ping:test acks its payload over ${transports.join('+')}`, async () => {
            const socket = await connectSocket(server.url, transports);
            try {
                const payloads = [{ id: 7, text: 'héllo 你好' }, 'plain', 42, [1, [2, { three: null }]], true];
                for (const payload of payloads) {
                    assert.deepEqual(await socket.timeout(5000).emitWithAck('ping:test', payload), payload);
                }
            } finally {
                socket.disconnect();
            }
        });
    }
});

test('SIGTERM closes connected sockets and exits 0', async () => {
    const { child, url } = await startServer();
    const socket = await connectSocket(url, ['websocket']);
    const disconnected = once(socket, 'disconnect');
    await fetch(`${url}/api/health`); // leaves a keep-alive connection open
    assert.equal(await stopServer(child), 0);
    await disconnected;
    socket.close();
});

test('SIGINT exits 0', async () => {
    const { child } = await startServer();
    child.kill('SIGINT');
    const [code] = await once(child, 'exit');
    assert.equal(code, 0);
});

test('bad command lines exit 2 with a message', async () => {
    const cases = [
        ['--port', 'abc'],
        ['--port', '-1'],
        ['--port', '65536'],
        ['--port', '1.5'],
        ['--directory-port', 'abc'],
        ['--no-such-flag'],
    ];
    for (const args of cases) {
        const { code, stderr } = await runServer(args);
        assert.equal(code, 2, args.join(' '));
        assert.match(stderr, /^server\.js: /, args.join(' '));
    }
});

test('a busy port exits non-zero with the reason', async () => {
    const { child, url } = await startServer();
    try {
        const port = new URL(url).port;
        const { code, stderr } = await runServer(['--port', port, '--host', '127.0.0.1']);
        assert.equal(code, 1);
        assert.match(stderr, /EADDRINUSE/);
    } finally {
        await stopServer(child);
    }
});
