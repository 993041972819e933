'use strict';

// Conversations of the signed-in user: the list, one conversation, opening a
// direct chat, pin, mute, delete, wallpaper and the read mark.

const store = require('../lib/chat_store');
const wallpapers = require('../lib/wallpapers');
const { scopeOf } = require('../lib/scopes');
const { notifyUsers } = require('../lib/chat_realtime');
const { route, bodyOf, queryText, sendJson } = require('../lib/chat_http');

module.exports = [
    route('GET', '/api/conversations', (req, res, ctx, userId) => {
        const query = {
            cursor: queryText(req, 'cursor'),
            limit: queryText(req, 'limit'),
            type: queryText(req, 'type'),
            filter: queryText(req, 'filter'),
        };
        sendJson(res, 200, store.listConversations(ctx.state, userId, query));
    }),
    route('POST', '/api/conversations/direct', (req, res, ctx, userId) => {
        const conversation = store.openDirect(ctx.state, userId, bodyOf(req).userId);
        sendJson(res, 200, store.conversationRecord(ctx.state, conversation, userId));
    }),
    route('GET', '/api/conversations/:conversationId', (req, res, ctx, userId) => {
        const conversation = store.detailConversation(ctx.state, req.params.conversationId, userId);
        sendJson(res, 200, store.detail(ctx.state, conversation, userId));
    }),
    route('GET', '/api/conversations/:conversationId/summary', (req, res, ctx, userId) => {
        const conversation = store.memberConversation(ctx.state, req.params.conversationId, userId);
        sendJson(res, 200, store.detail(ctx.state, conversation, userId));
    }),
    route('PUT', '/api/conversations/:conversationId/pin', (req, res, ctx, userId) => {
        sendJson(res, 200, store.setPinned(ctx.state, req.params.conversationId, userId, true));
    }),
    route('DELETE', '/api/conversations/:conversationId/pin', (req, res, ctx, userId) => {
        sendJson(res, 200, store.setPinned(ctx.state, req.params.conversationId, userId, false));
    }),
    route('PUT', '/api/conversations/:conversationId/mute', (req, res, ctx, userId) => {
        sendJson(res, 200, store.setMuted(ctx.state, req.params.conversationId, userId, bodyOf(req).duration ?? ''));
    }),
    route('DELETE', '/api/conversations/:conversationId/mute', (req, res, ctx, userId) => {
        sendJson(res, 200, store.setMuted(ctx.state, req.params.conversationId, userId, null));
    }),
    route('DELETE', '/api/conversations/:conversationId', (req, res, ctx, userId) => {
        sendJson(res, 200, store.deleteConversation(ctx.state, req.params.conversationId, userId));
    }),
    // 403 while the organization has a chat background, or for a non-member;
    // 404 for a wallpaper that is not in the (scope's) library.
    route('PUT', '/api/conversations/:conversationId/wallpaper', (req, res, ctx, userId) => {
        const scope = scopeOf(req);
        const conversation = store.conversationOf(ctx.state, req.params.conversationId);
        if (!conversation.members.has(userId)) throw new store.ChatError(403, 'FORBIDDEN', 'Not a member of this conversation');
        if (wallpapers.backgroundOf(ctx.state, scope)) {
            throw new store.ChatError(403, 'FORBIDDEN', 'Your organization has set a chat background');
        }
        const library = wallpapers.libraryOf(ctx.state, scope);
        const change = store.setWallpaper(ctx.state, conversation.id, userId, bodyOf(req).wallpaperId, library);
        notifyUsers(ctx, [...conversation.members.keys()], 'conversation:wallpaper', { ...change, changedById: userId });
        sendJson(res, 200, change);
    }),
    route('POST', '/api/conversations/:conversationId/read', (req, res, ctx, userId) => {
        const conversationId = req.params.conversationId;
        const answer = store.markRead(ctx.state, conversationId, userId, bodyOf(req).messageId);
        // The read receipt goes to the other members.
        const others = [...store.conversationOf(ctx.state, conversationId).members.keys()].filter((id) => id !== userId);
        notifyUsers(ctx, others, 'message:read', { conversationId, userId, readAt: answer.readAt, messageId: bodyOf(req).messageId });
        sendJson(res, 200, answer);
    }),
];
