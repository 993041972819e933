'use strict';

const http = require('node:http');
const { Server } = require('socket.io');
const { createRouter } = require('./router');
const { createState } = require('./state');
const { createDirectoryServer } = require('./directory');
const { attachSockets } = require('../sockets');
const routes = require('../routes');
const { teenModeGate } = require('../routes/teen_mode');
const signIn = require('./sign_in');
const { seedDemo } = require('./demo_seed');

// The account the demo signs in with.
const DEMO_ACCOUNT = { country: 'CN', phoneNumber: '13800138000', password: 'demo1234', displayName: 'Demo User' };

function addressOf(server) {
    const { address, port } = server.address();
    const host = address.includes(':') ? `[${address}]` : address;
    return `http://${host}:${port}`;
}

function listen(server, port, host) {
    return new Promise((resolve, reject) => {
        const failed = (err) => reject(err);
        server.once('error', failed);
        server.listen(port, host, () => {
            server.off('error', failed);
            resolve(addressOf(server));
        });
    });
}

// The API server (REST and socket.io) and, on a host of its own, the
// organization directory whose documents point at the API server. `sfu`
// ({ url, apiKey, apiSecret }) is the SFU whose tokens the server hands out.
function createApp({ demo = false, sfu = null } = {}) {
    const state = createState({ demo });
    if (demo) seedDemo(state, signIn.createAccount(state, DEMO_ACCOUNT));
    const ctx = { state, sfu };
    const dispatch = createRouter(routes, { guards: [teenModeGate] });
    const httpServer = http.createServer((req, res) => dispatch(req, res, ctx));
    // socket.io takes the requests under /socket.io/ and hands the rest to dispatch.
    const io = new Server(httpServer, { serveClient: false });
    ctx.io = io;
    attachSockets(io, ctx);
    const directoryServer = createDirectoryServer(ctx, () => ctx.apiUrl ?? addressOf(httpServer));
    ctx.directoryServer = directoryServer;

    // Both servers listening: { url, directoryUrl }. The directory host is
    // another loopback address, so no key of the app's keyring covers it,
    // as none covers a real directory.
    async function start({ host = '127.0.0.1', port = 0, directoryHost = '127.0.0.2', directoryPort = 0 } = {}) {
        const url = await listen(httpServer, port, host);
        ctx.apiUrl = url;
        const directoryUrl = await listen(directoryServer, directoryPort, directoryHost);
        return { url, directoryUrl };
    }

    function close() {
        const closing = [
            new Promise((resolve) => io.close(() => resolve())),
            new Promise((resolve) => (directoryServer.listening ? directoryServer.close(() => resolve()) : resolve())),
        ];
        // Stopping must not wait for requests still in progress; tests stop at any moment.
        httpServer.closeAllConnections();
        directoryServer.closeAllConnections();
        return Promise.all(closing);
    }

    return { httpServer, directoryServer, io, state, start, close };
}

module.exports = { createApp, DEMO_ACCOUNT };
