'use strict';

// A group's own info: PATCH /api/groups/:groupId with any of `name`,
// `description` ("" clears it) and `avatarFileId` (a READY file of the
// caller). The owner and admins may always; a member only while the group's
// editInfoPermission is EVERYONE. `{}` is a valid body that changes nothing.
// The members hear "conversation:updated" with the new name, description and
// avatar; the answer is the caller's detail.

const store = require('../lib/chat_store');
const { notifyUsers } = require('../lib/chat_realtime');
const { route, bodyOf, sendJson } = require('../lib/chat_http');

function validated(state, userId, body) {
    if (body === null || typeof body !== 'object' || Array.isArray(body)) throw new store.ChatError(400, 'VALIDATION_ERROR', 'body must be an object');
    const changes = {};
    if (body.name !== undefined) {
        if (typeof body.name !== 'string' || body.name.trim() === '') throw new store.ChatError(400, 'VALIDATION_ERROR', 'name must not be empty');
        if (body.name.trim().length > 100) throw new store.ChatError(400, 'VALIDATION_ERROR', 'name is longer than 100 characters');
        changes.name = body.name.trim();
    }
    if (body.description !== undefined) {
        if (typeof body.description !== 'string') throw new store.ChatError(400, 'VALIDATION_ERROR', 'description must be a text');
        if (body.description.trim().length > 500) throw new store.ChatError(400, 'VALIDATION_ERROR', 'description is longer than 500 characters');
        changes.description = body.description.trim() === '' ? null : body.description.trim();
    }
    if (body.avatarFileId !== undefined) {
        const file = store.storeOf(state).files.get(body.avatarFileId);
        if (typeof body.avatarFileId !== 'string' || !file || file.ownerId !== userId || file.status !== 'READY') {
            throw new store.ChatError(400, 'VALIDATION_ERROR', 'avatarFileId must name an uploaded file');
        }
        changes.avatarUrl = `/api/files/${encodeURIComponent(file.id)}`;
    }
    return changes;
}

module.exports = [
    route('PATCH', '/api/groups/:groupId', (req, res, ctx, userId) => {
        const group = store.groupOf(ctx.state, req.params.groupId, userId);
        const role = group.members.get(userId).role;
        const mayEdit = role === 'OWNER' || role === 'ADMIN' || group.settings.editInfoPermission === 'EVERYONE';
        if (!mayEdit || group.lockedAt) throw new store.ChatError(403, 'FORBIDDEN', 'You do not have permission to edit this group');
        Object.assign(group, validated(ctx.state, userId, bodyOf(req) ?? {}));
        const conversation = { id: group.id, type: group.type, name: group.name, description: group.description, avatarUrl: group.avatarUrl };
        notifyUsers(ctx, [...group.members.keys()], 'conversation:updated', { id: group.id, conversation });
        sendJson(res, 200, store.detail(ctx.state, group, userId));
    }),
];
