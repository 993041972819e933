'use strict';

// The SFU's one port: the signalling WebSocket under /rtc, its /rtc/validate
// probe, and the control endpoints under /control/.

const http = require('node:http');
const { WebSocketServer } = require('ws');
const { verifyToken, TokenError } = require('./token');
const { Registry, refuseResume, parseRequest, PING_TIMEOUT_S } = require('./rooms');
const { handleControl } = require('./control');

function tokenOf(req, url) {
    const header = req.headers.authorization ?? '';
    const match = /^Bearer\s+(.+)$/i.exec(header);
    return match ? match[1].trim() : url.searchParams.get('access_token') ?? '';
}

// The grant of a signalling request, or a TokenError.
function grantOf(req, url, keys) {
    const grant = verifyToken(tokenOf(req, url), keys);
    const room = url.searchParams.get('room');
    if (room !== null && room !== grant.room) throw new TokenError('token is for another room');
    return grant;
}

function clientInfoOf(url) {
    const info = {};
    for (const [key, value] of url.searchParams) if (key !== 'access_token') info[key] = value;
    return info;
}

function createSfu({ apiKey, apiSecret, departureTimeoutMs = 3000, log = () => {} }) {
    const keys = { apiKey, apiSecret };
    const registry = new Registry({ departureTimeoutMs });
    const wss = new WebSocketServer({ noServer: true });

    const server = http.createServer((req, res) => {
        const url = new URL(req.url, 'http://sfu');
        if (url.pathname.startsWith('/control/')) {
            handleControl(req, res, url, { keys, registry });
            return;
        }
        if (url.pathname === '/rtc/validate') {
            try {
                grantOf(req, url, keys);
                res.writeHead(200, { 'content-type': 'text/plain' }).end('success');
            } catch (err) {
                res.writeHead(401, { 'content-type': 'text/plain' }).end(err.message);
            }
            return;
        }
        res.writeHead(404, { 'content-type': 'text/plain' }).end('not found');
    });

    server.on('upgrade', (req, socket, head) => {
        const url = new URL(req.url, 'http://sfu');
        if (url.pathname !== '/rtc') {
            socket.end('HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n');
            return;
        }
        let grant;
        try {
            grant = grantOf(req, url, keys);
        } catch (err) {
            const body = err instanceof TokenError ? err.message : 'unauthorized';
            socket.end(
                `HTTP/1.1 401 Unauthorized\r\nContent-Type: text/plain\r\nContent-Length: ${Buffer.byteLength(body)}\r\nConnection: close\r\n\r\n${body}`,
            );
            return;
        }
        wss.handleUpgrade(req, socket, head, (ws) => session(ws, grant, url));
    });

    function session(ws, grant, url) {
        const client = clientInfoOf(url);
        log(`signal ${grant.identity} ${grant.room} ${url.search.replace(/access_token=[^&]*/, 'access_token=…')}`);
        if (url.searchParams.get('reconnect') === '1') {
            registry.refusedResumes += 1;
            log(`resume of ${grant.identity} refused: full reconnect asked`);
            refuseResume(ws);
            return;
        }
        const room = registry.room(grant.room, { create: true });
        const participant = room.join(grant, ws, client);
        let chain = Promise.resolve();
        ws.on('message', (data, isBinary) => {
            if (!isBinary || participant.gone) return;
            let request;
            try {
                request = parseRequest(data);
            } catch {
                return;
            }
            // Requests are handled in order: an answer must not overtake its candidates' description.
            chain = chain.then(() => participant.handle(request)).catch((err) => log(`request failed: ${err.stack ?? err}`));
        });
        // A socket that stays silent past the ping time-out is dead.
        const watchdog = setInterval(() => {
            if (Date.now() - participant.lastMessageAt > PING_TIMEOUT_S * 1000) ws.terminate();
        }, 1000);
        watchdog.unref();
        ws.on('close', () => {
            clearInterval(watchdog);
            if (participant.socket === ws) room.signalLost(participant);
        });
        ws.on('error', () => {});
    }

    function listen(port, host) {
        return new Promise((resolve, reject) => {
            server.once('error', reject);
            server.listen(port, host, () => {
                server.off('error', reject);
                const address = server.address();
                resolve(`ws://${address.address}:${address.port}`);
            });
        });
    }

    function close() {
        registry.closeAll();
        for (const ws of wss.clients) ws.terminate();
        server.closeAllConnections();
        return new Promise((resolve) => server.close(() => resolve()));
    }

    return { server, registry, listen, close };
}

module.exports = { createSfu };
