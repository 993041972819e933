'use strict';

// Teen mode's endpoints, the guard that refuses every other endpoint while the
// account is locked, and the test routes of the per-scope clock and of the
// account's teen-mode settings (lib/teen_mode.js, lib/test_clock.js).

const auth = require('../lib/auth');
const teenMode = require('../lib/teen_mode');
const { nowMs, setClock, clockChanged } = require('../lib/test_clock');
const { scopeOf } = require('../lib/scopes');
const { notifyUsers } = require('../lib/chat_realtime');
const { sendJson, sendError, jsonBody } = require('../lib/http');

const LOCKED = 'TEEN_MODE_LOCKED';

// The socket hears of a lock once, when it begins.
function noteLock(ctx, userId, record, lockReason) {
    if (lockReason && lockReason !== record.lockSeen) notifyUsers(ctx, [userId], 'exception', { code: LOCKED, reason: lockReason });
    record.lockSeen = lockReason;
}

// handle(req, res, ctx, userId, record, ms) for a signed-in request, at the scope's time.
function teenRoute(method, path, handle) {
    return {
        method,
        path,
        handle: (req, res, ctx) => {
            const session = auth.authenticate(ctx.state, req);
            if (!session) {
                sendError(res, 401, 'UNAUTHORIZED', 'Access token is missing or expired');
                return;
            }
            const record = teenMode.recordOf(ctx.state, session.userId);
            record.scope = scopeOf(req);
            const { status, body } = handle(req, record, nowMs(ctx.state, record.scope));
            if (status === 200) noteLock(ctx, session.userId, record, body.lockReason);
            sendJson(res, status, body);
        },
    };
}

const pinOf = (req) => jsonBody(req)?.pin;
const langOf = (req) => req.headers.lang;

function isExempt(path) {
    return !path.startsWith('/api/') || path.startsWith('/api/auth/') || path === '/api/me/teen-mode' || path.startsWith('/api/me/teen-mode/');
}

// The router's guard: while the account is locked every endpoint but teen
// mode's own and sign-in's answers 403 with the lock. True when it answered.
function teenModeGate(req, res, ctx) {
    if (isExempt(req.pathname)) return false;
    const session = auth.authenticate(ctx.state, req);
    if (!session) return false;
    const record = teenMode.existingRecord(ctx.state, session.userId);
    if (!record) return false;
    record.scope = scopeOf(req);
    const { lockReason } = teenMode.evaluate(record, nowMs(ctx.state, record.scope));
    noteLock(ctx, session.userId, record, lockReason);
    if (!lockReason) return false;
    sendJson(res, 403, { code: LOCKED, reason: lockReason, message: teenMode.lockMessage(lockReason, langOf(req)) });
    return true;
}

const routes = [
    teenRoute('GET', '/api/me/teen-mode', (req, record, ms) => ({ status: 200, body: teenMode.evaluate(record, ms) })),
    teenRoute('POST', '/api/me/teen-mode/heartbeat', (req, record, ms) => ({ status: 200, body: teenMode.heartbeat(record, ms) })),
    teenRoute('POST', '/api/me/teen-mode/enable', (req, record, ms) => teenMode.enable(record, pinOf(req), ms, langOf(req))),
    teenRoute('POST', '/api/me/teen-mode/disable', (req, record, ms) => teenMode.disable(record, pinOf(req), ms, langOf(req))),
    teenRoute('POST', '/api/me/teen-mode/unlock', (req, record, ms) => teenMode.unlock(record, pinOf(req), ms, langOf(req))),
    {
        // { scope, at?, advanceSeconds?, clear? } → { now } (lib/test_clock.js);
        // what falls due at the new time happens before the answer.
        method: 'POST',
        path: '/__admin/clock',
        handle: (req, res, ctx) => {
            const body = jsonBody(req) ?? {};
            const { now, problem } = setClock(ctx.state, body);
            if (problem) {
                sendError(res, 400, 'BAD_CLOCK', problem);
                return;
            }
            clockChanged(ctx, body.scope);
            sendJson(res, 200, { now });
        },
    },
    {
        // { userId, scope?, featureEnabled?, dailyMinutes?, nightStart?, nightEnd?,
        // timeZone?, usedSeconds? } → the account's status at the scope's time.
        method: 'POST',
        path: '/__admin/teen-mode',
        handle: (req, res, ctx) => {
            const body = jsonBody(req) ?? {};
            if (typeof body.userId !== 'string' || !ctx.state.data.users.has(body.userId)) {
                sendError(res, 400, 'BAD_TEEN_MODE', 'userId must name a user');
                return;
            }
            const record = teenMode.recordOf(ctx.state, body.userId);
            if (typeof body.scope === 'string') record.scope = body.scope;
            const ms = nowMs(ctx.state, record.scope);
            const problem = teenMode.configure(record, body, ms);
            if (problem) sendError(res, 400, 'BAD_TEEN_MODE', problem);
            else sendJson(res, 200, teenMode.evaluate(record, ms));
        },
    },
];

module.exports = routes;
module.exports.teenModeGate = teenModeGate;
