'use strict';

// Server-to-client events of the chat world: each goes to every socket of
// each user named, sealed inside "e" when the socket has an encryption
// session, under its own name otherwise.

const { open, socketOutboundLabel } = require('./crypto');
const store = require('./chat_store');
const { deliver, userSockets } = require('../sockets/realtime');

function notifyUsers(ctx, userIds, event, payload) {
    if (!ctx.io) return;
    for (const userId of new Set(userIds)) for (const socket of userSockets(ctx.io, userId)) deliver(socket, { event, payload });
}

// A flat "message:incoming" (the early announcement), then "message:new",
// to every member, each seeing its own view of the message (its own
// reactions); both payloads always carry the clientId.
function announceNewMessage(ctx, message) {
    const conversation = store.conversationOf(ctx.state, message.conversationId);
    for (const userId of conversation.members.keys()) {
        const json = store.messageJson(ctx.state, message, userId);
        notifyUsers(ctx, [userId], 'message:incoming', json);
        notifyUsers(ctx, [userId], 'message:new', json);
    }
}

// The [event, payload] inside a client's sealed "e" frame; null when the
// frame cannot be opened (the connection module logs those).
function openClientFrame(socket, frame) {
    const session = socket.data.session;
    if (!session || !Buffer.isBuffer(frame)) return null;
    try {
        const parsed = JSON.parse(open(frame, socketOutboundLabel(session.kid), session.clientToServer).toString('utf8'));
        if (!Array.isArray(parsed)) return null;
        const [, event, payload] = parsed;
        return typeof event === 'string' ? { event, payload } : null;
    } catch {
        return null;
    }
}

module.exports = { notifyUsers, announceNewMessage, openClientFrame };
