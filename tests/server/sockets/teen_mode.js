'use strict';

// Teen mode on the socket: a locked account's "message:send" is acknowledged
// with the lock instead of a receipt (and makes no message), and a locked
// account's socket hears "exception" with the lock as soon as it connects.
// A lock that begins later is announced by the REST side (routes/teen_mode.js).

const teenMode = require('../lib/teen_mode');
const { addEventRefusal, deliver } = require('./realtime');

const LOCKED = 'TEEN_MODE_LOCKED';

addEventRefusal((ctx, socket, event) => {
    if (event !== 'message:send' || !socket.data.userId) return null;
    const reason = teenMode.lockOf(ctx.state, socket.data.userId);
    if (!reason) return null;
    return { code: LOCKED, reason, message: teenMode.lockMessage(reason, socket.handshake.auth?.lang) };
});

module.exports = function register(socket, ctx) {
    if (socket.data.anonymous) return;
    const reason = teenMode.lockOf(ctx.state, socket.data.userId);
    if (reason) deliver(socket, { event: 'exception', payload: { code: LOCKED, reason } });
};
