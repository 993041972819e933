'use strict';

// The account's settings document, devices, password and deletion, and the
// test modes:
// POST /__admin/me/mode     { scope, hold?: times (-1 always, 0 off), fail?: { status, code?, message?, times? (-1) } | null }
//                           (a failure without a message answers none)
// GET  /__admin/me/held     ?scope → { held }
// POST /__admin/me/release  { scope } → { released }: the held requests then run as usual
// POST /__admin/me/clear    { scope }: releases what is held and drops the scope's mode
// POST /__admin/me/settings-mode    { scope, hold?: times (-1 always, 0 off), delayMs?,
//                                    failAt?: { n, status, code?, message? } | null,
//                                    failGet?: { status, code?, message?, times? (-1) } | null }: PATCH
//                                    /api/me/settings held, delayed, or its n-th request (1-based) failed
//                                    (no message: none); GET /api/me/settings failed
// GET  /__admin/me/settings-requests ?scope → { count, held, bodies }: the PATCH requests so far
// POST /__admin/me/settings-release  { scope } → { released }
// POST /__admin/me/settings-clear    { scope }: releases, drops the mode and the count
// POST /__admin/me/devices  { userId, devices: [entry as the server sends it] }: listed after the sessions
// POST /__admin/me/security-mode { scope, holdSignOutOthers?: times (-1 always, 0 off),
//                                  passwordWithoutBody?: bool (the change is made, the answer has no body),
//                                  deletionAttempts?: wrong deletion passwords before 429 (5) }
// GET  /__admin/me/security-held ?scope → { held }: sign-outs of all others held
// POST /__admin/me/security-release { scope } → { released }
// (/__admin/me/clear drops the security mode too)

const auth = require('../lib/auth');
const account = require('../lib/account');
const { scopeOf } = require('../lib/scopes');
const { sendJson, sendError, sendEmpty, jsonBody } = require('../lib/http');

function bodyOf(req) {
    const body = jsonBody(req);
    return body && typeof body === 'object' && !Array.isArray(body) ? body : {};
}

// handle(req, res, ctx, session) for a signed-in request; an AccountError
// becomes its status and code.
function accountRoute(method, path, handle) {
    return {
        method,
        path,
        handle: async (req, res, ctx) => {
            const session = auth.authenticate(ctx.state, req);
            if (!session) {
                sendError(res, 401, 'UNAUTHORIZED', 'Access token is missing or expired');
                return;
            }
            try {
                await handle(req, res, ctx, session);
            } catch (err) {
                if (!(err instanceof account.AccountError)) throw err;
                sendError(res, err.status, err.code, err.message);
            }
        },
    };
}

function passwordOf(state) {
    return (userId) => {
        for (const entry of state.data.accounts?.values() ?? []) if (entry.userId === userId) return entry.password;
        return undefined;
    };
}

function scopeAdmin(path, handle) {
    return {
        method: 'POST',
        path,
        handle: (req, res, ctx) => {
            const body = bodyOf(req);
            if (typeof body.scope !== 'string' || body.scope === '') {
                sendError(res, 400, 'BAD_REQUEST', 'scope must be a non-empty text');
                return;
            }
            sendJson(res, 200, handle(ctx.state, body) ?? {});
        },
    };
}

module.exports = [
    {
        method: 'GET',
        path: '/api/me',
        handle: async (req, res, ctx) => {
            const session = auth.authenticate(ctx.state, req);
            if (!session) {
                sendError(res, 401, 'UNAUTHORIZED', 'Access token is missing or expired');
                return;
            }
            const failure = await account.applyMeMode(ctx.state, scopeOf(req));
            if (failure) {
                sendError(res, failure.status, failure.code ?? `HTTP_${failure.status}`, failure.message);
                return;
            }
            sendJson(res, 200, auth.profileOf(ctx.state.data.users.get(session.userId)));
        },
    },
    accountRoute('GET', '/api/me/settings', (req, res, ctx, session) => {
        const failure = account.settingsGetFailure(ctx.state, scopeOf(req));
        if (failure) {
            sendError(res, failure.status, failure.code ?? `HTTP_${failure.status}`, failure.message);
            return;
        }
        sendJson(res, 200, account.settingsOf(ctx.state, session.userId));
    }),
    accountRoute('PATCH', '/api/me/settings', async (req, res, ctx, session) => {
        const failure = await account.applySettingsMode(ctx.state, scopeOf(req), bodyOf(req));
        if (failure) {
            sendError(res, failure.status, failure.code ?? `HTTP_${failure.status}`, failure.message);
            return;
        }
        sendJson(res, 200, account.updateSettings(ctx.state, session.userId, bodyOf(req)));
    }),
    accountRoute('GET', '/api/me/devices', (req, res, ctx, session) => {
        sendJson(res, 200, account.devicesOf(ctx.state, session));
    }),
    accountRoute('DELETE', '/api/me/devices/:id', (req, res, ctx, session) => {
        account.signOutDevice(ctx.state, session, req.params.id);
        sendEmpty(res, 204);
    }),
    accountRoute('POST', '/api/me/devices/sign-out-others', async (req, res, ctx, session) => {
        await account.applySignOutOthersHold(ctx.state, scopeOf(req));
        sendJson(res, 200, account.signOutOtherDevices(ctx.state, session));
    }),
    accountRoute('PUT', '/api/me/password', (req, res, ctx, session) => {
        const answer = account.changePassword(ctx.state, session, bodyOf(req));
        if (account.securityModeOf(ctx.state, scopeOf(req)).passwordWithoutBody) sendEmpty(res, 200);
        else sendJson(res, 200, answer);
    }),
    accountRoute('DELETE', '/api/me', (req, res, ctx, session) => {
        account.deleteAccount(ctx.state, session.userId, bodyOf(req), passwordOf(ctx.state), scopeOf(req));
        sendEmpty(res, 204);
    }),
    scopeAdmin('/__admin/me/mode', (state, body) => account.setMeMode(state, body.scope, body)),
    scopeAdmin('/__admin/me/release', (state, body) => ({ released: account.releaseMe(state, body.scope) })),
    scopeAdmin('/__admin/me/settings-mode', (state, body) => account.setSettingsMode(state, body.scope, body)),
    scopeAdmin('/__admin/me/settings-release', (state, body) => ({ released: account.releaseSettings(state, body.scope) })),
    scopeAdmin('/__admin/me/settings-clear', (state, body) => account.clearSettingsMode(state, body.scope)),
    {
        method: 'GET',
        path: '/__admin/me/settings-requests',
        handle: (req, res, ctx) => sendJson(res, 200, account.settingsRequestsOf(ctx.state, req.query.get('scope') ?? '')),
    },
    scopeAdmin('/__admin/me/clear', (state, body) => {
        account.clearMeMode(state, body.scope);
        account.clearSecurityMode(state, body.scope);
    }),
    scopeAdmin('/__admin/me/security-mode', (state, body) => account.setSecurityMode(state, body.scope, body)),
    scopeAdmin('/__admin/me/security-release', (state, body) => ({ released: account.releaseSecurity(state, body.scope) })),
    {
        method: 'GET',
        path: '/__admin/me/security-held',
        handle: (req, res, ctx) => sendJson(res, 200, { held: account.heldSecurityCount(ctx.state, req.query.get('scope') ?? '') }),
    },
    {
        method: 'GET',
        path: '/__admin/me/held',
        handle: (req, res, ctx) => sendJson(res, 200, { held: account.heldMeCount(ctx.state, req.query.get('scope') ?? '') }),
    },
    {
        method: 'POST',
        path: '/__admin/me/devices',
        handle: (req, res, ctx) => {
            const body = bodyOf(req);
            if (typeof body.userId !== 'string' || !Array.isArray(body.devices)) {
                sendError(res, 400, 'BAD_REQUEST', 'userId and a devices list are required');
                return;
            }
            account.seedDevices(ctx.state, body.userId, body.devices);
            sendEmpty(res, 204);
        },
    },
];
