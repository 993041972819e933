'use strict';

// Test-only filing of join requests (outside /api/), for listings longer
// than a page and for requesters who could not file one themselves (a
// deleted account).
//
// POST /__admin/chat/join-requests with { conversationId, userIds: [id],
// status? ("PENDING"), createdAt? (a time text) } files one request per user,
// in order, without events; answers { ids: [id] }.

const store = require('../lib/chat_store');
const { sendJson, sendError, jsonBody } = require('../lib/http');

function fileRequests(state, body) {
    const group = store.storeOf(state).conversations.get(body.conversationId);
    if (!group) throw new store.ChatError(404, 'NOT_FOUND', 'no such conversation');
    const s = store.storeOf(state);
    const ids = [];
    for (const userId of body.userIds ?? []) {
        store.userOf(state, userId);
        const request = {
            id: `jr${++s.seq.joinRequest}`,
            conversationId: group.id,
            userId,
            status: body.status ?? 'PENDING',
            createdAt: body.createdAt ?? new Date().toISOString(),
            reviewedAt: null,
        };
        s.joinRequests.set(request.id, request);
        ids.push(request.id);
    }
    return { ids };
}

module.exports = [
    {
        method: 'POST',
        path: '/__admin/chat/join-requests',
        handle: (req, res, ctx) => {
            try {
                sendJson(res, 200, fileRequests(ctx.state, jsonBody(req) ?? {}));
            } catch (err) {
                if (!(err instanceof store.ChatError)) throw err;
                sendError(res, err.status, err.code, err.message);
            }
        },
    },
];
