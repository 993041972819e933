'use strict';

// Signed download addresses of stored files, the chat wallpaper library and
// the signed-in account's feature flags.

const store = require('../lib/chat_store');
const { route, sendJson } = require('../lib/chat_http');

function originOf(req) {
    return `http://${req.headers.host ?? '127.0.0.1'}`;
}

module.exports = [
    route('GET', '/api/files/:fileId/url', (req, res, ctx, userId) => {
        sendJson(res, 200, store.signedUrl(ctx.state, req.params.fileId, userId, originOf(req)));
    }),
    route('GET', '/api/me/features', (req, res, ctx, userId) => {
        sendJson(res, 200, { features: store.storeOf(ctx.state).userFeatures.get(userId) ?? {} });
    }),
    route('GET', '/api/chat-wallpapers', (req, res, ctx) => {
        sendJson(res, 200, store.storeOf(ctx.state).wallpapers);
    }),
];
