'use strict';

// Ways out of a group: POST /api/groups/:groupId/leave and DELETE
// /api/groups/:groupId. The owner cannot leave while others remain (409
// OWNER_MUST_TRANSFER); the last member leaving dissolves the group
// ({ dissolved: true }). Only the owner dissolves a group; every member then
// hears "conversation:removed". The remaining members hear
// "conversation:updated" after a leave.

const store = require('../lib/chat_store');
const { notifyUsers } = require('../lib/chat_realtime');
const { route, sendJson } = require('../lib/chat_http');
const { sendEmpty } = require('../lib/http');

function groupOfMember(state, groupId, userId) {
    const group = store.memberConversation(state, groupId, userId);
    if (group.type !== 'GROUP') throw new store.ChatError(400, 'NOT_A_GROUP', `conversation ${groupId} is not a group`);
    return group;
}

module.exports = [
    route('POST', '/api/groups/:groupId/leave', (req, res, ctx, userId) => {
        const group = groupOfMember(ctx.state, req.params.groupId, userId);
        if (group.members.get(userId).role === 'OWNER') {
            if (group.members.size > 1) {
                throw new store.ChatError(409, 'OWNER_MUST_TRANSFER', 'Transfer the ownership before leaving the group');
            }
            store.storeOf(ctx.state).conversations.delete(group.id);
            sendJson(res, 200, { dissolved: true });
            return;
        }
        group.members.delete(userId);
        const conversation = { id: group.id, type: group.type, lockedAt: group.lockedAt };
        notifyUsers(ctx, [...group.members.keys()], 'conversation:updated', { id: group.id, conversation });
        sendJson(res, 200, { dissolved: false });
    }),
    route('DELETE', '/api/groups/:groupId', (req, res, ctx, userId) => {
        const group = groupOfMember(ctx.state, req.params.groupId, userId);
        if (group.members.get(userId).role !== 'OWNER') {
            throw new store.ChatError(403, 'FORBIDDEN', 'Only the owner can dissolve the group');
        }
        const members = [...group.members.keys()];
        store.storeOf(ctx.state).conversations.delete(group.id);
        notifyUsers(ctx, members, 'conversation:removed', { conversationId: group.id });
        sendEmpty(res, 204);
    }),
];
