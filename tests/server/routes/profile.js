'use strict';

// The signed-in user's profile change and the username availability check,
// with a per-scope log of both (with the server's time of arrival) and a
// test mode:
// PATCH /api/me/profile             body keys bio, avatarFileId, gender, birthday, displayName, nickname:
//                                   an absent key keeps the field, null clears it; a nickname another
//                                   user holds answers 409 "errors.auth.nicknameTaken"
// GET   /api/me/nickname-available  ?nickname= → { nickname, available }
// POST  /__admin/me/profile-mode    { scope, delayMs?, holdChecks?: times (-1 always, 0 off),
//                                     failCheck?: { status, code?, message? } | null,
//                                     failSave?: { status, code?, message? } | null,
//                                     omitAvatarUrl?: true answers a save without `avatarUrl` }
// GET   /__admin/me/profile-log     ?scope → { held, requests: [{ at, method, path, query, body }] }
// POST  /__admin/me/profile-release { scope } → { released }: held checks answer as usual
// POST  /__admin/me/profile-clear   { scope }: releases, drops the mode and the log
// POST  /__admin/me/profile-seed    { userId, fields: { key: value as stored } }: sets the user's fields as given

const auth = require('../lib/auth');
const { scopeOf } = require('../lib/scopes');
const { sendJson, sendError, jsonBody } = require('../lib/http');

const KEYS = ['bio', 'avatarFileId', 'gender', 'birthday', 'displayName', 'nickname'];
const GENDERS = ['MALE', 'FEMALE', 'OTHER'];

function profileData(state) {
    if (!state.data.profileModes) state.data.profileModes = new Map();
    return state.data.profileModes;
}

function modeOf(state, scope) {
    const modes = profileData(state);
    let mode = modes.get(scope);
    if (!mode) {
        mode = { delayMs: 0, holdChecks: 0, failCheck: null, failSave: null, omitAvatarUrl: false, held: [], log: [] };
        modes.set(scope, mode);
    }
    return mode;
}

function bodyOf(req) {
    const body = jsonBody(req);
    return body && typeof body === 'object' && !Array.isArray(body) ? body : null;
}

function sendFailure(res, failure) {
    sendError(res, failure.status, failure.code ?? `HTTP_${failure.status}`, failure.message);
}

// Logs the request, then waits out the scope's delay.
async function enter(req, ctx) {
    const scope = scopeOf(req);
    if (!scope) return null;
    const mode = modeOf(ctx.state, scope);
    mode.log.push({ at: Date.now(), method: req.method, path: req.pathname, query: Object.fromEntries(req.query), body: bodyOf(req) });
    if (mode.delayMs > 0) await new Promise((resolve) => setTimeout(resolve, mode.delayMs));
    return mode;
}

function nicknameHolder(state, nickname, exceptId) {
    for (const user of state.data.users.values()) {
        if (user.id !== exceptId && !user.deletedAt && user.nickname === nickname) return user;
    }
    return null;
}

function signedIn(req, res, ctx) {
    const session = auth.authenticate(ctx.state, req);
    if (!session) sendError(res, 401, 'UNAUTHORIZED', 'Access token is missing or expired');
    return session;
}

function checkChange(body) {
    for (const key of KEYS) {
        const value = body[key];
        if (value !== undefined && value !== null && typeof value !== 'string') return `${key} must be a text or null`;
    }
    if (typeof body.gender === 'string' && !GENDERS.includes(body.gender)) return 'gender must be MALE, FEMALE or OTHER';
    if (typeof body.birthday === 'string' && !/^\d{4}-\d{2}-\d{2}$/.test(body.birthday)) return 'birthday must be yyyy-MM-dd';
    if (typeof body.nickname === 'string' && !/^[a-z][a-z0-9_]{2,31}$/.test(body.nickname)) return 'nickname is malformed';
    if (body.displayName === null || (typeof body.displayName === 'string' && body.displayName.trim() === '')) {
        return 'displayName must not be empty';
    }
    return null;
}

function adminRoute(path, handle) {
    return {
        method: 'POST',
        path,
        handle: (req, res, ctx) => {
            const body = bodyOf(req) ?? {};
            if (typeof body.scope !== 'string' || body.scope === '') {
                sendError(res, 400, 'BAD_REQUEST', 'scope must be a non-empty text');
                return;
            }
            sendJson(res, 200, handle(ctx.state, body) ?? {});
        },
    };
}

function release(state, scope) {
    const mode = modeOf(state, scope);
    const held = mode.held.splice(0);
    for (const resolve of held) resolve();
    return held.length;
}

module.exports = [
    {
        method: 'PATCH',
        path: '/api/me/profile',
        handle: async (req, res, ctx) => {
            const session = signedIn(req, res, ctx);
            if (!session) return;
            const mode = await enter(req, ctx);
            if (mode?.failSave) {
                sendFailure(res, mode.failSave);
                return;
            }
            const body = bodyOf(req);
            const problem = body ? checkChange(body) : 'body must be an object';
            if (problem) {
                sendError(res, 400, 'VALIDATION_ERROR', problem);
                return;
            }
            const user = ctx.state.data.users.get(session.userId);
            if (typeof body.nickname === 'string' && nicknameHolder(ctx.state, body.nickname, user.id)) {
                sendError(res, 409, 'errors.auth.nicknameTaken', 'This username is already taken');
                return;
            }
            for (const key of KEYS) {
                if (body[key] === undefined) continue;
                if (key === 'birthday' && body[key] !== null) user.birthday = `${body[key]}T00:00:00.000Z`;
                else if (key === 'avatarFileId') user.avatarUrl = body[key] === null ? null : `/api/files/${body[key]}`;
                else user[key] = body[key];
            }
            const answer = auth.profileOf(user);
            if (mode?.omitAvatarUrl) delete answer.avatarUrl;
            sendJson(res, 200, answer);
        },
    },
    {
        method: 'GET',
        path: '/api/me/nickname-available',
        handle: async (req, res, ctx) => {
            const session = signedIn(req, res, ctx);
            if (!session) return;
            const mode = await enter(req, ctx);
            if (mode && mode.holdChecks !== 0) {
                if (mode.holdChecks > 0) mode.holdChecks -= 1;
                await new Promise((resolve) => mode.held.push(resolve));
            }
            if (mode?.failCheck) {
                sendFailure(res, mode.failCheck);
                return;
            }
            const nickname = (req.query.get('nickname') ?? '').trim().toLowerCase();
            sendJson(res, 200, { nickname, available: !nicknameHolder(ctx.state, nickname, session.userId) });
        },
    },
    adminRoute('/__admin/me/profile-mode', (state, body) => {
        const mode = modeOf(state, body.scope);
        if (body.delayMs !== undefined) mode.delayMs = Number.isInteger(body.delayMs) ? body.delayMs : 0;
        if (body.holdChecks !== undefined) mode.holdChecks = Number.isInteger(body.holdChecks) ? body.holdChecks : 0;
        if (body.failCheck !== undefined) mode.failCheck = body.failCheck ? { status: 500, ...body.failCheck } : null;
        if (body.failSave !== undefined) mode.failSave = body.failSave ? { status: 500, ...body.failSave } : null;
        if (body.omitAvatarUrl !== undefined) mode.omitAvatarUrl = body.omitAvatarUrl === true;
    }),
    adminRoute('/__admin/me/profile-release', (state, body) => ({ released: release(state, body.scope) })),
    adminRoute('/__admin/me/profile-clear', (state, body) => {
        release(state, body.scope);
        profileData(state).delete(body.scope);
    }),
    {
        method: 'POST',
        path: '/__admin/me/profile-seed',
        handle: (req, res, ctx) => {
            const body = bodyOf(req) ?? {};
            const user = ctx.state.data.users.get(body.userId);
            if (!user || !body.fields || typeof body.fields !== 'object') {
                sendError(res, 400, 'BAD_REQUEST', 'a known userId and fields are required');
                return;
            }
            for (const [key, value] of Object.entries(body.fields)) if (key !== 'id') user[key] = value;
            sendJson(res, 200, auth.profileOf(user));
        },
    },
    {
        method: 'GET',
        path: '/__admin/me/profile-log',
        handle: (req, res, ctx) => {
            const mode = modeOf(ctx.state, req.query.get('scope') ?? '');
            sendJson(res, 200, { held: mode.held.length, requests: mode.log });
        },
    },
];
