'use strict';

// "typing" from a client, plaintext or sealed inside "e": relayed to the
// conversation's other members as "typing" with conversationId, userId and
// isTyping. A mark for a conversation the sender is no member of is dropped.

const store = require('../lib/chat_store');
const { notifyUsers, openClientFrame } = require('../lib/chat_realtime');

function onTyping(ctx, socket, payload) {
    const userId = socket.data.userId;
    if (!userId || !payload || typeof payload !== 'object') return;
    let conversation;
    try {
        conversation = store.memberConversation(ctx.state, String(payload.conversationId ?? ''), userId);
    } catch (err) {
        if (!(err instanceof store.ChatError)) throw err;
        return;
    }
    const others = [...conversation.members.keys()].filter((id) => id !== userId);
    notifyUsers(ctx, others, 'typing', { conversationId: conversation.id, userId, isTyping: payload.isTyping === true });
}

module.exports = function register(socket, ctx) {
    if (socket.data.anonymous) return;
    socket.on('typing', (payload) => onTyping(ctx, socket, payload));
    socket.on('e', (frame) => {
        const opened = openClientFrame(socket, frame);
        if (opened && opened.event === 'typing') onTyping(ctx, socket, opened.payload);
    });
};
