'use strict';

// A group's member administration (lib/group_members.js): DELETE a member,
// PUT and DELETE its chat ban, PUT its role, POST transfer-ownership and POST
// members. The owner and the members hear "conversation:updated" after each,
// a removed member too. Test-only: POST /__admin/groups/:groupId/members/
// :userId/chat-ban { chatBanned?, chatBannedUntil? } seeds a ban.

const store = require('../lib/chat_store');
const members = require('../lib/group_members');
const { notifyUsers } = require('../lib/chat_realtime');
const { route, bodyOf, sendJson } = require('../lib/chat_http');
const { sendEmpty, sendError, jsonBody } = require('../lib/http');

function announce(ctx, group, extra = []) {
    const conversation = { id: group.id, type: group.type, lockedAt: group.lockedAt };
    notifyUsers(ctx, [...group.members.keys(), ...extra], 'conversation:updated', { id: group.id, conversation });
}

module.exports = [
    route('DELETE', '/api/groups/:groupId/members/:userId', (req, res, ctx, userId) => {
        const group = members.removeMember(ctx.state, req.params.groupId, userId, req.params.userId);
        announce(ctx, group, [req.params.userId]);
        sendEmpty(res, 204);
    }),
    route('PUT', '/api/groups/:groupId/members/:userId/chat-ban', (req, res, ctx, userId) => {
        const group = members.setChatBan(ctx.state, req.params.groupId, userId, req.params.userId, true);
        announce(ctx, group);
        sendEmpty(res, 204);
    }),
    route('DELETE', '/api/groups/:groupId/members/:userId/chat-ban', (req, res, ctx, userId) => {
        const group = members.setChatBan(ctx.state, req.params.groupId, userId, req.params.userId, false);
        announce(ctx, group);
        sendEmpty(res, 204);
    }),
    route('PUT', '/api/groups/:groupId/members/:userId/role', (req, res, ctx, userId) => {
        const group = members.setRole(ctx.state, req.params.groupId, userId, req.params.userId, bodyOf(req).role);
        announce(ctx, group);
        sendJson(res, 200, store.detail(ctx.state, group, userId));
    }),
    route('POST', '/api/groups/:groupId/transfer-ownership', (req, res, ctx, userId) => {
        const group = members.transferOwnership(ctx.state, req.params.groupId, userId, bodyOf(req).userId);
        announce(ctx, group);
        sendJson(res, 200, store.detail(ctx.state, group, userId));
    }),
    route('POST', '/api/groups/:groupId/members', (req, res, ctx, userId) => {
        const group = members.addMembers(ctx.state, req.params.groupId, userId, bodyOf(req).userIds);
        announce(ctx, group);
        sendJson(res, 200, store.detail(ctx.state, group, userId));
    }),
    {
        method: 'POST',
        path: '/__admin/groups/:groupId/members/:userId/chat-ban',
        handle: (req, res, ctx) => {
            try {
                sendJson(res, 200, members.seedChatBan(ctx.state, req.params.groupId, req.params.userId, jsonBody(req) ?? {}));
            } catch (err) {
                if (!(err instanceof store.ChatError)) throw err;
                sendError(res, err.status, err.code, err.message);
            }
        },
    },
];
