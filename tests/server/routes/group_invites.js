'use strict';

// Group invite links (the managers' link and its reset), the invite preview
// and join of a code, and the join requests the owner and admins review,
// with their events: "group:join-request" to the managers when a request is
// filed, "group:join-request-updated" to the managers and the requester when
// one is reviewed, "conversation:new" to an approved user.

const invites = require('../lib/group_invites');
const store = require('../lib/chat_store');
const { notifyUsers } = require('../lib/chat_realtime');
const { route, queryText, sendJson } = require('../lib/chat_http');

function reviewRoute(approve) {
    const action = approve ? 'approve' : 'reject';
    return route('POST', `/api/groups/:groupId/join-requests/:requestId/${action}`, (req, res, ctx, userId) => {
        const { request, group } = invites.reviewJoinRequest(ctx.state, req.params.groupId, req.params.requestId, userId, approve);
        const event = { id: request.id, conversationId: group.id, status: request.status };
        notifyUsers(ctx, [...invites.managerIdsOf(group), request.userId], 'group:join-request-updated', event);
        if (approve) {
            const conversation = store.detail(ctx.state, group, request.userId);
            notifyUsers(ctx, [request.userId], 'conversation:new', { id: group.id, conversationId: group.id, conversation });
        }
        sendJson(res, 200, invites.requestJson(ctx.state, request));
    });
}

module.exports = [
    route('GET', '/api/groups/:groupId/invite-link', (req, res, ctx, userId) => {
        sendJson(res, 200, invites.inviteLink(ctx.state, req.params.groupId, userId));
    }),
    route('POST', '/api/groups/:groupId/invite-link/reset', (req, res, ctx, userId) => {
        sendJson(res, 200, invites.resetInviteLink(ctx.state, req.params.groupId, userId));
    }),
    route('GET', '/api/group-invites/:code', (req, res, ctx, userId) => {
        sendJson(res, 200, invites.previewInvite(ctx.state, req.params.code, userId));
    }),
    route('POST', '/api/group-invites/:code/join', (req, res, ctx, userId) => {
        const { created, ...answer } = invites.joinByInvite(ctx.state, req.params.code, userId);
        if (created) {
            const group = store.conversationOf(ctx.state, created.conversationId);
            notifyUsers(ctx, invites.managerIdsOf(group), 'group:join-request', { id: created.id, conversationId: group.id, status: created.status });
        }
        sendJson(res, 200, answer);
    }),
    route('GET', '/api/groups/:groupId/join-requests', (req, res, ctx, userId) => {
        const query = { cursor: queryText(req, 'cursor'), limit: queryText(req, 'limit') };
        sendJson(res, 200, invites.listJoinRequests(ctx.state, req.params.groupId, userId, query));
    }),
    reviewRoute(true),
    reviewRoute(false),
];
