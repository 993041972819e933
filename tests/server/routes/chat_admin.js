'use strict';

// Test-only seeding and inspection of the chat world (outside /api/).
//
// POST /__admin/chat/seed with any of:
//   users: [{ id?, displayName?, nickname?, avatarUrl?, deleted?, isCustomerService?, online? }]
//   conversations: [{ id?, type, name?, members: [userId], owner?, admins?, settings?, lockedAt?,
//                     messages: [{ sender, content?, type?, clientId?, createdAt?, pinned?, metadata? }],
//                     features?: { name: value } }]
//   friends: [{ a, b, remarkOfA?, remarkOfB? }]
//   blocks: [{ blocker, blocked }]
//   files: [{ id?, ownerId?, contentType?, fileName?, size? }]
//   userFeatures: [{ userId, features: { name: value } }]
// answers { users: [id], conversations: [{ id, messages: [id] }], files: [id] }.
// GET /__admin/chat/conversations/:id answers the stored conversation with
// every message, including how it arrived ("via": rest, socket, seed).
// POST /__admin/chat/groups/:id with any of locked (true/false), lockedAt
// (a time or null), sendMessagesPermission ("ADMINS"/"EVERYONE") changes the
// group as the service's administrators do; a changed lock reaches every
// member as "conversation:updated" { id, lockedAt, conversation: { id, type,
// lockedAt } }. Answers { id, lockedAt, sendMessagesPermission }.

const store = require('../lib/chat_store');
const { notifyUsers } = require('../lib/chat_realtime');
const { sendJson, sendError, jsonBody } = require('../lib/http');

function seed(state, body) {
    const answer = { users: [], conversations: [], files: [] };
    for (const user of body.users ?? []) answer.users.push(store.ensureUser(state, user).id);
    for (const given of body.conversations ?? []) {
        const conversation = store.createConversation(state, given);
        const ids = [];
        for (const m of given.messages ?? []) {
            const { message } = store.createMessage(state, conversation.id, m.sender, m, 'seed');
            if (m.pinned) message.pinnedAt = new Date(Date.now() + message.seq).toISOString();
            ids.push(message.id);
        }
        if (given.features) store.storeOf(state).groupFeatures.set(conversation.id, given.features);
        answer.conversations.push({ id: conversation.id, messages: ids });
    }
    for (const { a, b, remarkOfA = null, remarkOfB = null } of body.friends ?? []) store.befriend(state, a, b, remarkOfA, remarkOfB);
    for (const { blocker, blocked } of body.blocks ?? []) store.setBlocked(state, blocker, blocked, true);
    for (const file of body.files ?? []) answer.files.push(store.createFile(state, file).id);
    for (const { userId, features } of body.userFeatures ?? []) store.storeOf(state).userFeatures.set(userId, features ?? {});
    return answer;
}

function updateGroup(ctx, groupId, body) {
    const { group, lockChanged } = store.adminUpdateGroup(ctx.state, groupId, body);
    if (lockChanged) {
        const conversation = { id: group.id, type: group.type, lockedAt: group.lockedAt };
        notifyUsers(ctx, [...group.members.keys()], 'conversation:updated', { id: group.id, lockedAt: group.lockedAt, conversation });
    }
    return { id: group.id, lockedAt: group.lockedAt, sendMessagesPermission: group.settings.sendMessagesPermission };
}

module.exports = [
    {
        method: 'POST',
        path: '/__admin/chat/seed',
        handle: (req, res, ctx) => {
            try {
                sendJson(res, 200, seed(ctx.state, jsonBody(req) ?? {}));
            } catch (err) {
                if (!(err instanceof store.ChatError)) throw err;
                sendError(res, 400, 'BAD_SEED', err.message);
            }
        },
    },
    {
        method: 'GET',
        path: '/__admin/chat/conversations/:conversationId',
        handle: (req, res, ctx) => {
            const conversation = store.storeOf(ctx.state).conversations.get(req.params.conversationId);
            if (!conversation) {
                sendError(res, 404, 'NOT_FOUND', 'no such conversation');
                return;
            }
            sendJson(res, 200, {
                id: conversation.id,
                type: conversation.type,
                wallpaperId: conversation.wallpaperId,
                members: [...conversation.members.values()],
                messages: conversation.messages.map((m) => ({ ...store.messageJson(ctx.state, m, null), via: m.via })),
            });
        },
    },
    {
        method: 'POST',
        path: '/__admin/chat/groups/:groupId',
        handle: (req, res, ctx) => {
            try {
                sendJson(res, 200, updateGroup(ctx, req.params.groupId, jsonBody(req) ?? {}));
            } catch (err) {
                if (!(err instanceof store.ChatError)) throw err;
                sendError(res, err.status, err.code, err.message);
            }
        },
    },
];
