'use strict';

// Messages: history pages, sending (idempotent per clientId with the
// socket's "message:send"), forwarding, editing, deleting, pins, reactions,
// and the searches. Every change reaches the members' sockets.

const store = require('../lib/chat_store');
const { notifyUsers, announceNewMessage } = require('../lib/chat_realtime');
const { route, bodyOf, queryText, sendJson } = require('../lib/chat_http');
const { nowMs } = require('../lib/test_clock');
const { scopeOf } = require('../lib/scopes');

function membersOf(ctx, conversationId) {
    return [...store.conversationOf(ctx.state, conversationId).members.keys()];
}

function announce(ctx, event, message, payload) {
    notifyUsers(ctx, membersOf(ctx, message.conversationId), event, payload);
}

module.exports = [
    route('GET', '/api/conversations/:conversationId/messages', (req, res, ctx, userId) => {
        const query = {
            before: queryText(req, 'before'),
            after: queryText(req, 'after'),
            around: queryText(req, 'around'),
            limit: queryText(req, 'limit'),
        };
        sendJson(res, 200, store.messagePage(ctx.state, req.params.conversationId, userId, query));
    }),
    route('POST', '/api/conversations/:conversationId/messages', (req, res, ctx, userId) => {
        const { message, created } = store.createMessage(ctx.state, req.params.conversationId, userId, bodyOf(req), 'rest');
        if (created) announceNewMessage(ctx, message);
        sendJson(res, created ? 201 : 200, store.messageJson(ctx.state, message, userId));
    }),
    route('POST', '/api/conversations/:conversationId/messages/forward', (req, res, ctx, userId) => {
        const { message, created } = store.forwardMessage(ctx.state, req.params.conversationId, userId, bodyOf(req));
        if (created) announceNewMessage(ctx, message);
        sendJson(res, created ? 201 : 200, store.messageJson(ctx.state, message, userId));
    }),
    route('GET', '/api/conversations/:conversationId/pinned-messages', (req, res, ctx, userId) => {
        const conversation = store.memberConversation(ctx.state, req.params.conversationId, userId);
        sendJson(res, 200, { items: store.pinnedOf(ctx.state, conversation, userId) });
    }),
    route('PATCH', '/api/messages/:messageId', (req, res, ctx, userId) => {
        const message = store.editMessage(ctx.state, req.params.messageId, userId, bodyOf(req), nowMs(ctx.state, scopeOf(req)));
        announce(ctx, 'message:edited', message, store.messageJson(ctx.state, message, userId));
        sendJson(res, 200, store.messageJson(ctx.state, message, userId));
    }),
    route('DELETE', '/api/messages/:messageId', (req, res, ctx, userId) => {
        const message = store.deleteMessage(ctx.state, req.params.messageId, userId);
        announce(ctx, 'message:deleted', message, { messageId: message.id, conversationId: message.conversationId });
        sendJson(res, 200, { ok: true, messageId: message.id });
    }),
    ...[['PUT', true], ['DELETE', false]].map(([method, pinned]) =>
        route(method, '/api/messages/:messageId/pin', (req, res, ctx, userId) => {
            const page = store.setMessagePinned(ctx.state, req.params.messageId, userId, pinned);
            const message = store.messageOf(ctx.state, req.params.messageId);
            announce(ctx, 'message:pinned', message, { messageId: message.id, conversationId: message.conversationId, pinned });
            sendJson(res, 200, page);
        })),
    route('GET', '/api/messages/:messageId/reactions', (req, res, ctx, userId) => {
        sendJson(res, 200, store.reactionDetails(ctx.state, req.params.messageId, userId));
    }),
    // PUT sets the caller's reaction to the body's emoji; DELETE removes it.
    ...[['PUT', (req) => bodyOf(req).emoji ?? ''], ['DELETE', () => null]].map(([method, emojiOf]) =>
        route(method, '/api/messages/:messageId/reactions', (req, res, ctx, userId) => {
            const answer = store.react(ctx.state, req.params.messageId, userId, emojiOf(req));
            const message = store.messageOf(ctx.state, req.params.messageId);
            // Who reacted with what, so that each member tells its own reactions.
            const reactedBy = [...message.reactions].map(([reactor, reaction]) => ({ userId: reactor, emoji: reaction.emoji }));
            announce(ctx, 'message:reaction', message, { ...answer, conversationId: message.conversationId, reactedBy });
            sendJson(res, 200, answer);
        })),
    route('GET', '/api/search', (req, res, ctx, userId) => {
        sendJson(res, 200, store.search(ctx.state, userId, { q: queryText(req, 'q'), limit: queryText(req, 'limit') }));
    }),
    route('GET', '/api/search/messages', (req, res, ctx, userId) => {
        const query = {
            q: queryText(req, 'q'),
            conversationId: queryText(req, 'conversationId'),
            before: queryText(req, 'before'),
            limit: queryText(req, 'limit'),
        };
        sendJson(res, 200, store.searchMessages(ctx.state, userId, query));
    }),
];
