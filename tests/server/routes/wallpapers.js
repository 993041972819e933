'use strict';

// Test routes of the chat wallpapers, each for the scope named in the body:
// POST /__admin/chat/wallpapers { scope, items: [{ id?, width?, height?, url? | fileId? }] }
//   sets the scope's library exactly as given ({ fileId } becomes the url
//   "/api/files/{fileId}"); answers { items }.
// POST /__admin/chat/wallpapers/withdraw { scope, wallpaperId } takes an item
//   out of the library; the chats that used it go back to the default and
//   their members get "conversation:wallpaper" with wallpaperId and
//   changedById null. Answers { conversations: [id] }.
// POST /__admin/tenant/chat-background { scope, chatBackgroundUrl (text or null),
//   userIds? } sets or clears the organization background GET
//   /api/tenants/me answers the scope and emits "tenant:chat-background"
//   { chatBackgroundUrl } to those users (every user when not given); without
//   the key nothing changes and the event goes out without it.
// Answers can be held back with a rule of the scope (delayMs, lib/scopes.js).

const wallpapers = require('../lib/wallpapers');
const { notifyUsers } = require('../lib/chat_realtime');
const { sendJson, sendError, jsonBody } = require('../lib/http');

function scopedBody(req, res) {
    const body = jsonBody(req);
    if (!body || typeof body !== 'object' || typeof body.scope !== 'string' || body.scope === '') {
        sendError(res, 400, 'BAD_REQUEST', 'scope is required');
        return null;
    }
    return body;
}

module.exports = [
    {
        method: 'POST',
        path: '/__admin/chat/wallpapers',
        handle: (req, res, ctx) => {
            const body = scopedBody(req, res);
            if (!body) return;
            if (!Array.isArray(body.items)) {
                sendError(res, 400, 'BAD_REQUEST', 'items must be a list');
                return;
            }
            sendJson(res, 200, { items: wallpapers.setLibrary(ctx.state, body.scope, body.items) });
        },
    },
    {
        method: 'POST',
        path: '/__admin/chat/wallpapers/withdraw',
        handle: (req, res, ctx) => {
            const body = scopedBody(req, res);
            if (!body) return;
            const changed = wallpapers.withdraw(ctx.state, body.scope, String(body.wallpaperId ?? ''));
            for (const conversation of changed) {
                notifyUsers(ctx, [...conversation.members.keys()], 'conversation:wallpaper', {
                    conversationId: conversation.id,
                    wallpaperId: null,
                    wallpaperUrl: null,
                    changedById: null,
                });
            }
            sendJson(res, 200, { conversations: changed.map((conversation) => conversation.id) });
        },
    },
    {
        method: 'POST',
        path: '/__admin/tenant/chat-background',
        handle: (req, res, ctx) => {
            const body = scopedBody(req, res);
            if (!body) return;
            const userIds = Array.isArray(body.userIds) ? body.userIds : [...ctx.state.data.users.keys()];
            if (!('chatBackgroundUrl' in body)) {
                notifyUsers(ctx, userIds, 'tenant:chat-background', {});
                sendJson(res, 200, { chatBackgroundUrl: wallpapers.backgroundOf(ctx.state, body.scope) });
                return;
            }
            wallpapers.setBackground(ctx.state, body.scope, body.chatBackgroundUrl);
            const chatBackgroundUrl = wallpapers.backgroundOf(ctx.state, body.scope);
            notifyUsers(ctx, userIds, 'tenant:chat-background', { chatBackgroundUrl });
            sendJson(res, 200, { chatBackgroundUrl });
        },
    },
];
