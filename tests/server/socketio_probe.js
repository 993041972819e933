'use strict';

// A bare socket.io server that the client's protocol tests drive line by line.
// Usage: node socketio_probe.js [--port 0] [--host 127.0.0.1]
//        [--ping-interval MS] [--ping-timeout MS] [--polling-only]
//        [--max-payload BYTES] [--tls-key FILE --tls-cert FILE]
//
// Stdout carries one JSON object per line: first {"type":"listening","port"},
// then what the server observed ("connection", "event", "pong", "disconnect")
// and the answers to commands ({"type":"reply","id",...}). Stdin takes one JSON
// command per line: {"id", "cmd", ...}. Binary values travel in these lines
// as {"$binary": "<base64>"}.

const fs = require('node:fs');
const http = require('node:http');
const https = require('node:https');
const readline = require('node:readline');
const { parseArgs } = require('node:util');
const { Server } = require('socket.io');

const { values: opts } = parseArgs({
    args: process.argv.slice(2),
    options: {
        port: { type: 'string', default: '0' },
        host: { type: 'string', default: '127.0.0.1' },
        'ping-interval': { type: 'string', default: '25000' },
        'ping-timeout': { type: 'string', default: '20000' },
        'polling-only': { type: 'boolean', default: false },
        'max-payload': { type: 'string', default: '1000000' },
        'tls-key': { type: 'string' },
        'tls-cert': { type: 'string' },
    },
});

const NAMESPACES = ['/', '/chat'];

function out(value) {
    process.stdout.write(`${JSON.stringify(value)}\n`);
}

// Buffers as {"$binary"} in the lines, and back.
function toWire(value) {
    if (Buffer.isBuffer(value) || value instanceof ArrayBuffer || ArrayBuffer.isView(value)) {
        return { $binary: Buffer.from(value.buffer ?? value, value.byteOffset ?? 0, value.byteLength).toString('base64') };
    }
    if (Array.isArray(value)) return value.map(toWire);
    if (value && typeof value === 'object') {
        return Object.fromEntries(Object.entries(value).map(([key, item]) => [key, toWire(item)]));
    }
    return value;
}

function fromWire(value) {
    if (Array.isArray(value)) return value.map(fromWire);
    if (value && typeof value === 'object') {
        if (typeof value.$binary === 'string' && Object.keys(value).length === 1) return Buffer.from(value.$binary, 'base64');
        return Object.fromEntries(Object.entries(value).map(([key, item]) => [key, fromWire(item)]));
    }
    return value;
}

let server = null;
let io = null;
let port = Number(opts.port);

// The heartbeat the server sends when a ping interval has passed, sent now:
// tests run the client's time on a manual clock and cannot wait for the
// server's own interval, which they set far longer than the test.
function pingNow(engineSocket) {
    engineSocket.hasRefreshedPingTimeout = false;
    engineSocket.sendPacket('ping');
    engineSocket.resetPingTimeout();
}

function attachHandlers(nsp) {
    nsp.use((socket, next) => {
        const { reject, rejectData } = socket.handshake.auth ?? {};
        if (typeof reject === 'string') {
            const err = new Error(reject);
            if (rejectData !== undefined) err.data = rejectData;
            next(err);
            return;
        }
        next();
    });
    nsp.on('connection', (socket) => {
        const headers = socket.handshake.headers;
        out({
            type: 'connection',
            nsp: nsp.name,
            sid: socket.id,
            auth: socket.handshake.auth,
            transport: socket.conn.transport.name,
            headers: { authorization: headers.authorization, accesstoken: headers.accesstoken, 'x-probe': headers['x-probe'] },
        });
        socket.onAny((event, ...args) => {
            const ack = typeof args[args.length - 1] === 'function' ? args.pop() : null;
            out({ type: 'event', nsp: nsp.name, sid: socket.id, event, args: toWire(args), ack: ack !== null });
            if (!ack) {
                if (event === 'echo:emit') socket.emit('echo', ...args);
                return;
            }
            if (event === 'echo') ack(...args);
            else if (event === 'bin:ack') ack(Buffer.from([0, 1, 2, 255]), { ok: true });
            else ack();
        });
        socket.on('disconnect', (reason) => out({ type: 'disconnect', nsp: nsp.name, sid: socket.id, reason }));
    });
}

function start(listenPort) {
    return new Promise((resolve, reject) => {
        server = opts['tls-key']
            ? https.createServer({ key: fs.readFileSync(opts['tls-key']), cert: fs.readFileSync(opts['tls-cert']) })
            : http.createServer();
        io = new Server(server, {
            serveClient: false,
            pingInterval: Number(opts['ping-interval']),
            pingTimeout: Number(opts['ping-timeout']),
            maxHttpBufferSize: Number(opts['max-payload']),
            transports: opts['polling-only'] ? ['polling'] : ['polling', 'websocket'],
        });
        io.engine.on('connection', (engineSocket) => {
            // A pong: the client answered a ping.
            engineSocket.on('heartbeat', () => out({ type: 'pong', sid: engineSocket.id }));
        });
        for (const name of NAMESPACES) attachHandlers(io.of(name));
        server.once('error', reject);
        server.listen(listenPort, opts.host, () => resolve(server.address().port));
    });
}

function stop() {
    return new Promise((resolve) => {
        if (!io) {
            resolve();
            return;
        }
        const closing = io;
        io = null;
        server.closeAllConnections?.();
        closing.close(() => resolve());
    });
}

function socketsOf(nspName) {
    if (!io) return [];
    return [...io.of(nspName ?? '/').sockets.values()];
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Emits `perSecond` events a second for `seconds`, in 10 ms ticks, to every
// socket of the namespace; the payload counts from 0.
async function flood({ nsp, event = 'flood', perSecond = 100, seconds = 1 }) {
    const total = Math.round(perSecond * seconds);
    const started = Date.now();
    let sent = 0;
    while (sent < total) {
        const due = Math.min(total, Math.floor(((Date.now() - started) / 1000) * perSecond) + 1);
        for (; sent < due; sent++) for (const socket of socketsOf(nsp)) socket.emit(event, { n: sent });
        await sleep(10);
    }
    return { sent };
}

async function handle(command) {
    switch (command.cmd) {
        case 'emit': {
            const args = fromWire(command.args ?? []);
            const sockets = socketsOf(command.nsp);
            if (!command.ack) {
                for (const socket of sockets) socket.emit(command.event, ...args);
                return { count: sockets.length };
            }
            const acks = await Promise.all(
                sockets.map(
                    (socket) =>
                        new Promise((resolve) => {
                            socket.timeout(command.timeoutMs ?? 5000).emit(command.event, ...args, (err, ...values) => {
                                resolve(err ? { error: err.message } : { value: toWire(values) });
                            });
                        }),
                ),
            );
            return { acks };
        }
        case 'emitMany': {
            const args = fromWire(command.args ?? []);
            for (let i = 0; i < command.count; i++) for (const socket of socketsOf(command.nsp)) socket.emit(command.event, ...args, i);
            return {};
        }
        case 'flood':
            return flood(command);
        case 'ping':
            if (io) for (const engineSocket of Object.values(io.engine.clients)) pingNow(engineSocket);
            return {};
        case 'disconnect':
            for (const socket of socketsOf(command.nsp)) socket.disconnect();
            return {};
        case 'closeTransport':
            for (const socket of socketsOf(command.nsp)) socket.conn.close();
            return {};
        case 'sockets':
            return { sockets: socketsOf(command.nsp).map((s) => ({ sid: s.id, transport: s.conn.transport.name })) };
        case 'stop':
            await stop();
            return {};
        case 'start':
            await start(port);
            return {};
        case 'restart':
            await stop();
            await sleep(command.downMs ?? 0);
            await start(port);
            return {};
        case 'exit':
            await stop();
            setImmediate(() => process.exit(0));
            return {};
        default:
            throw new Error(`unknown command ${command.cmd}`);
    }
}

async function main() {
    port = await start(port);
    out({ type: 'listening', port, tls: Boolean(opts['tls-key']) });
    const lines = readline.createInterface({ input: process.stdin });
    lines.on('line', (line) => {
        if (!line.trim()) return;
        let command;
        try {
            command = JSON.parse(line);
        } catch (err) {
            out({ type: 'reply', id: null, ok: false, error: `bad command line: ${err.message}` });
            return;
        }
        handle(command).then(
            (result) => out({ type: 'reply', id: command.id, ok: true, ...result }),
            (err) => out({ type: 'reply', id: command.id, ok: false, error: err.message }),
        );
    });
    // The test that started us is gone: so are we.
    lines.on('close', () => stop().then(() => process.exit(0)));
}

main().catch((err) => {
    console.error(err);
    process.exit(1);
});
