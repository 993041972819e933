'use strict';

const auth = require('../lib/auth');
const { sendEmpty, sendJson, sendError, jsonBody } = require('../lib/http');
const { validateRule, addRule, requestsOf } = require('../lib/scopes');

// Outside /api/ on purpose: only the tests call these, never the client.
module.exports = [
    {
        method: 'POST',
        path: '/__admin/reset',
        handle: (req, res, ctx) => {
            ctx.state.reset();
            sendEmpty(res, 204);
        },
    },
    {
        // { rules: [rule, ...] } or one rule; see lib/scopes.js for the shape.
        method: 'POST',
        path: '/__admin/rules',
        handle: (req, res, ctx) => {
            const body = jsonBody(req);
            const rules = Array.isArray(body?.rules) ? body.rules : [body];
            for (const rule of rules) {
                const problem = validateRule(rule);
                if (problem) {
                    sendError(res, 400, 'BAD_RULE', problem);
                    return;
                }
            }
            for (const rule of rules) addRule(ctx.state, rule);
            sendEmpty(res, 204);
        },
    },
    {
        method: 'GET',
        path: '/__admin/requests',
        handle: (req, res, ctx) => {
            sendJson(res, 200, { requests: requestsOf(ctx.state, req.query.get('scope') ?? '') });
        },
    },
    {
        // A signed-in session as sign-in would give it: { userId?, displayName?, accessTtlSeconds? }.
        method: 'POST',
        path: '/__admin/sessions',
        handle: (req, res, ctx) => {
            const body = jsonBody(req) ?? {};
            sendJson(res, 200, auth.createSession(ctx.state, body));
        },
    },
    {
        method: 'POST',
        path: '/__admin/expire-access-token',
        handle: (req, res, ctx) => {
            const ok = auth.expireAccessToken(ctx.state, jsonBody(req)?.accessToken);
            if (ok) sendEmpty(res, 204);
            else sendError(res, 404, 'NOT_FOUND', 'no such access token');
        },
    },
    {
        // Ends an encryption session early, as a server restart or key rotation would.
        method: 'POST',
        path: '/__admin/expire-encryption-session',
        handle: (req, res, ctx) => {
            const session = ctx.state.data.encSessions.get(jsonBody(req)?.kid);
            if (!session) {
                sendError(res, 404, 'NOT_FOUND', 'no such encryption session');
                return;
            }
            session.expiresAtMs = 0;
            sendEmpty(res, 204);
        },
    },
];
