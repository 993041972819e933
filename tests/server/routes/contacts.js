'use strict';

// Friends, friend requests, blocks and users.

const store = require('../lib/chat_store');
const { notifyUsers } = require('../lib/chat_realtime');
const { route, bodyOf, queryText, sendJson } = require('../lib/chat_http');

// "friend:added" to `userId`'s sockets about the new friend, with the
// remark `userId` keeps for them (absent while none).
function friendAdded(ctx, userId, friendId) {
    const friend = store.summary(ctx.state, userId, store.userOf(ctx.state, friendId));
    const remark = store.storeOf(ctx.state).friends.get(userId)?.get(friendId)?.remark;
    notifyUsers(ctx, [userId], 'friend:added', { user: friend, ...(remark ? { remark } : {}) });
}

module.exports = [
    route('GET', '/api/friends', (req, res, ctx, userId) => {
        const query = { q: queryText(req, 'q'), cursor: queryText(req, 'cursor'), limit: queryText(req, 'limit') };
        sendJson(res, 200, store.friendsPage(ctx.state, userId, query));
    }),
    route('GET', '/api/me/stats', (req, res, ctx, userId) => {
        sendJson(res, 200, store.meStats(ctx.state, userId));
    }),
    route('GET', '/api/friends/requests', (req, res, ctx, userId) => {
        sendJson(res, 200, store.friendRequests(ctx.state, userId, queryText(req, 'direction')));
    }),
    route('POST', '/api/friends/requests', (req, res, ctx, userId) => {
        const request = store.sendFriendRequest(ctx.state, userId, bodyOf(req));
        notifyUsers(ctx, [request.receiverId], 'friend:request', store.requestJson(ctx.state, request, request.receiverId));
        sendJson(res, 201, store.requestJson(ctx.state, request, userId));
    }),
    route('POST', '/api/friends/requests/:requestId/accept', (req, res, ctx, userId) => {
        const request = store.answerFriendRequest(ctx.state, req.params.requestId, userId, true);
        friendAdded(ctx, request.senderId, userId);
        friendAdded(ctx, userId, request.senderId);
        sendJson(res, 200, store.requestJson(ctx.state, request, userId));
    }),
    route('POST', '/api/friends/requests/:requestId/decline', (req, res, ctx, userId) => {
        const request = store.answerFriendRequest(ctx.state, req.params.requestId, userId, false);
        notifyUsers(ctx, [request.senderId], 'friend:request-declined', { requestId: request.id, userId });
        sendJson(res, 200, { ok: true, requestId: request.id });
    }),
    route('DELETE', '/api/friends/requests/:requestId', (req, res, ctx, userId) => {
        const request = store.cancelFriendRequest(ctx.state, req.params.requestId, userId);
        notifyUsers(ctx, [request.receiverId], 'friend:request-canceled', { requestId: request.id, userId });
        sendJson(res, 200, { ok: true });
    }),
    route('DELETE', '/api/friends/:userId', (req, res, ctx, userId) => {
        store.unfriend(ctx.state, userId, req.params.userId);
        notifyUsers(ctx, [req.params.userId], 'friend:removed', { userId });
        sendJson(res, 200, { ok: true });
    }),
    route('PUT', '/api/friends/:userId/remark', (req, res, ctx, userId) => {
        const answer = store.setRemark(ctx.state, userId, req.params.userId, bodyOf(req).remark);
        notifyUsers(ctx, [userId], 'friend:remark', { userId: req.params.userId, remark: answer.remark });
        sendJson(res, 200, answer);
    }),
    route('PUT', '/api/blocks/:userId', (req, res, ctx, userId) => {
        store.setBlocked(ctx.state, userId, req.params.userId, true);
        notifyUsers(ctx, [userId], 'block:updated', { userId: req.params.userId, blocked: true });
        sendJson(res, 200, { ok: true });
    }),
    route('DELETE', '/api/blocks/:userId', (req, res, ctx, userId) => {
        store.setBlocked(ctx.state, userId, req.params.userId, false);
        notifyUsers(ctx, [userId], 'block:updated', { userId: req.params.userId, blocked: false });
        sendJson(res, 200, { ok: true });
    }),
    route('GET', '/api/users/find', (req, res, ctx, userId) => {
        const q = queryText(req, 'q');
        const size = Math.max(1, Math.min(50, Number(queryText(req, 'limit')) || 20));
        const found = [...ctx.state.data.users.values()]
            .filter((u) => u.id !== userId && !u.deletedAt && (store.matches(u.displayName, q) || store.matches(u.nickname, q) || u.phoneNumber === q))
            .slice(0, size)
            .map((u) => store.summary(ctx.state, userId, u));
        sendJson(res, 200, found);
    }),
    route('GET', '/api/users/customer-service', (req, res, ctx, userId) => {
        const agents = [...ctx.state.data.users.values()].filter((u) => u.isCustomerService === true && !u.deletedAt);
        sendJson(res, 200, agents.map((u) => store.summary(ctx.state, userId, u)));
    }),
    route('GET', '/api/users/:userId', (req, res, ctx, userId) => {
        sendJson(res, 200, store.summary(ctx.state, userId, store.userOf(ctx.state, req.params.userId)));
    }),
    route('GET', '/api/users/:userId/common-groups', (req, res, ctx, userId) => {
        const query = { cursor: queryText(req, 'cursor'), limit: queryText(req, 'limit') };
        sendJson(res, 200, store.commonGroups(ctx.state, userId, req.params.userId, query));
    }),
];
