'use strict';

// "message:send" from a client, plaintext or sealed inside "e": it makes the
// message once per clientId (the REST send with the same clientId makes no
// second one) and announces it with "message:new". The acknowledgement is
// the connection module's; a send that the store or a lock refuses changes
// nothing.

const store = require('../lib/chat_store');
const { announceNewMessage, openClientFrame } = require('../lib/chat_realtime');
const { refusalOf } = require('./realtime');

function onSend(ctx, socket, payload) {
    const userId = socket.data.userId;
    if (!userId || !payload || typeof payload !== 'object') return;
    if (refusalOf(ctx, socket, 'message:send')) return;
    try {
        const { message, created } = store.createMessage(ctx.state, String(payload.conversationId ?? ''), userId, payload, 'socket');
        if (created) announceNewMessage(ctx, message);
    } catch (err) {
        if (!(err instanceof store.ChatError)) throw err;
    }
}

module.exports = function register(socket, ctx) {
    if (socket.data.anonymous) return;
    socket.on('message:send', (payload) => onSend(ctx, socket, payload));
    socket.on('e', (frame) => {
        const opened = openClientFrame(socket, frame);
        if (opened && opened.event === 'message:send') onSend(ctx, socket, opened.payload);
    });
};
