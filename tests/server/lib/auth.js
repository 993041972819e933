'use strict';

// Accounts and tokens. Tokens look like JSON Web Tokens (the client reads the
// user id from the payload) and are signed with a secret of this process.

const crypto = require('node:crypto');

const SECRET = crypto.randomBytes(32);
const DEFAULT_ACCESS_TTL = 3600;
const REFRESH_TTL = 30 * 24 * 3600;

// An anonymous token names no user in its claims (the server still knows whose it is).
function makeToken(kind, userId, anonymous = false) {
    const b64 = (value) => Buffer.from(JSON.stringify(value)).toString('base64url');
    const head = b64({ alg: 'HS256', typ: 'JWT' });
    const claims = anonymous ? { typ: kind } : { sub: userId, typ: kind };
    const body = b64({ ...claims, jti: crypto.randomBytes(9).toString('hex') });
    const sig = crypto.createHmac('sha256', SECRET).update(`${head}.${body}`).digest('base64url');
    return `${head}.${body}.${sig}`;
}

function issue(state, session, accessTtlSeconds = DEFAULT_ACCESS_TTL) {
    const accessToken = makeToken('access', session.userId, session.anonymousToken === true);
    const refreshToken = makeToken('refresh', session.userId, session.anonymousToken === true);
    const now = Date.now();
    state.data.accessTokens.set(accessToken, { session, expiresAtMs: now + accessTtlSeconds * 1000 });
    state.data.refreshTokens.set(refreshToken, { session, expiresAtMs: now + REFRESH_TTL * 1000 });
    session.accessToken = accessToken;
    session.refreshToken = refreshToken;
    return {
        deviceId: session.deviceId,
        accessToken,
        expiresInSeconds: accessTtlSeconds,
        refreshToken,
        refreshTokenExpiresAt: new Date(now + REFRESH_TTL * 1000).toISOString(),
        user: profileOf(state.data.users.get(session.userId)),
    };
}

function createUser(state, { userId, displayName } = {}) {
    const id = userId ?? `u${++state.data.userSeq}`;
    const user = {
        id,
        nickname: `user_${id}`,
        displayName: displayName ?? `User ${id}`,
        avatarUrl: null,
        bio: null,
        phoneNumber: null,
        country: null,
        phoneVerifiedAt: null,
        gender: null,
        birthday: null,
        createdAt: new Date().toISOString(),
    };
    state.data.users.set(id, user);
    return user;
}

function ensureUser(state, { userId, displayName } = {}) {
    return state.data.users.get(userId) ?? createUser(state, { userId, displayName });
}

function createSession(state, { userId, displayName, accessTtlSeconds, deviceId, anonymousToken } = {}) {
    const user = ensureUser(state, { userId, displayName });
    const session = {
        userId: user.id,
        deviceId: deviceId ?? `d-${crypto.randomBytes(6).toString('hex')}`,
        anonymousToken: anonymousToken === true,
    };
    return issue(state, session, accessTtlSeconds);
}

function bearerOf(req) {
    const header = req.headers.authorization;
    if (typeof header !== 'string' || !header.startsWith('Bearer ')) return null;
    return header.slice('Bearer '.length);
}

// The signed-in session of a request, or null.
function authenticate(state, req) {
    const token = bearerOf(req);
    const entry = token && state.data.accessTokens.get(token);
    if (!entry || entry.expiresAtMs <= Date.now() || entry.session.accessToken !== token) return null;
    return entry.session;
}

// Rotates the refresh token: the old one is spent whether or not it was good.
function refresh(state, refreshToken) {
    const entry = typeof refreshToken === 'string' && state.data.refreshTokens.get(refreshToken);
    if (!entry) return null;
    state.data.refreshTokens.delete(refreshToken);
    if (entry.expiresAtMs <= Date.now() || entry.session.refreshToken !== refreshToken) return null;
    state.data.accessTokens.delete(entry.session.accessToken);
    return issue(state, entry.session);
}

function expireAccessToken(state, accessToken) {
    const entry = state.data.accessTokens.get(accessToken);
    if (!entry) return false;
    entry.expiresAtMs = 0;
    return true;
}

function profileOf(user) {
    return user ? { ...user } : null;
}

module.exports = { createSession, ensureUser, authenticate, refresh, expireAccessToken, profileOf };
