'use strict';

// The organization side: the signed-in user's tenant record, and the test
// route that sets what the directory host (lib/directory.js) answers a scope.

const auth = require('../lib/auth');
const directory = require('../lib/directory');
const wallpapers = require('../lib/wallpapers');
const { scopeOf } = require('../lib/scopes');
const { sendJson, sendError, sendEmpty, jsonBody } = require('../lib/http');

// The one organization this server is: the demo's, whose directory document
// is "demo". Tests that need another record answer the path with a rule.
function tenantRecord(ctx, req) {
    return {
        id: 'tenant-demo',
        code: 'demo',
        name: 'Demo Organization',
        apiBaseUrl: ctx.apiUrl ?? `http://${req.headers.host}`,
        joinPolicy: 'OPEN',
        walletCurrency: 'POINTS',
        backgroundUrl: null,
        backgroundDarkUrl: null,
        // Set per test scope by POST /__admin/tenant/chat-background.
        chatBackgroundUrl: wallpapers.backgroundOf(ctx.state, scopeOf(req)),
        memberCount: ctx.state.data.users.size,
        pendingCount: 0,
        redPacketMaxCount: 100,
        internalTransferOnly: false,
        region: 'CN',
    };
}

module.exports = [
    {
        method: 'GET',
        path: '/api/tenants/me',
        handle: (req, res, ctx) => {
            if (!auth.authenticate(ctx.state, req)) {
                sendError(res, 401, 'UNAUTHORIZED', 'Access token is missing or expired');
                return;
            }
            sendJson(res, 200, tenantRecord(ctx, req));
        },
    },
    {
        // { scope, code, document? | mode? }: the directory's answer to the
        // scope for that code (modes in lib/directory.js); neither: the
        // built-in answer again.
        method: 'POST',
        path: '/__admin/directory',
        handle: (req, res, ctx) => {
            const problem = directory.setEntry(ctx.state, jsonBody(req) ?? {});
            if (problem) {
                sendError(res, 400, 'BAD_DIRECTORY_ENTRY', problem);
                return;
            }
            sendEmpty(res, 204);
        },
    },
];
