'use strict';

const http = require('node:http');
const { Server } = require('socket.io');
const { createRouter } = require('./router');
const { createState } = require('./state');
const { attachSockets } = require('../sockets');
const routes = require('../routes');
const signIn = require('./sign_in');

// The account the demo signs in with.
const DEMO_ACCOUNT = { country: 'CN', phoneNumber: '13800138000', password: 'demo1234', displayName: 'Demo User' };

function createApp({ demo = false } = {}) {
    const state = createState({ demo });
    if (demo) signIn.createAccount(state, DEMO_ACCOUNT);
    const ctx = { state };
    const dispatch = createRouter(routes);
    const httpServer = http.createServer((req, res) => dispatch(req, res, ctx));
    // socket.io takes the requests under /socket.io/ and hands the rest to dispatch.
    const io = new Server(httpServer, { serveClient: false });
    ctx.io = io;
    attachSockets(io, ctx);

    function close() {
        return new Promise((resolve) => {
            io.close(() => resolve());
            // Stopping must not wait for requests still in progress; tests stop at any moment.
            httpServer.closeAllConnections();
        });
    }

    return { httpServer, io, state, close };
}

module.exports = { createApp, DEMO_ACCOUNT };
