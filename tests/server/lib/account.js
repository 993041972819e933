'use strict';

// The signed-in account's settings document, its devices and their
// sign-out, the password change and the deletion, and the scopes' modes of
// GET /api/me (held until released, or failed) and of the security routes.

// The document a new account starts with.
const NOTIFICATION_KEYS = ['pushEnabled', 'messageNotifications', 'groupNotifications', 'callNotifications', 'showMessagePreview', 'sound', 'vibrate'];
const PRIVACY_KEYS = ['showOnlineStatus', 'showReadReceipts', 'searchableByPhone', 'allowGroupInvites'];
const APPEARANCE_KEYS = ['theme', 'language'];

class AccountError extends Error {
    constructor(status, code, message) {
        super(message);
        this.status = status;
        this.code = code;
    }
}

function accountData(state) {
    if (!state.data.account) {
        // settings: userId → document; devices: userId → [raw entry];
        // meModes: scope → { hold: times, fail: { status, code, message, times }, held: [resolve] }
        // settingsModes: scope → { hold: times, delayMs, failAt: { n, status, code?, message? } | null,
        //                          held: [resolve], requests: [body] }
        state.data.account = { settings: new Map(), devices: new Map(), meModes: new Map(), settingsModes: new Map() };
    }
    return state.data.account;
}

function defaults(keys) {
    return Object.fromEntries(keys.map((key) => [key, true]));
}

function settingsOf(state, userId) {
    const { settings } = accountData(state);
    let document = settings.get(userId);
    if (!document) {
        document = { notifications: defaults(NOTIFICATION_KEYS), privacy: defaults(PRIVACY_KEYS), appearance: {} };
        settings.set(userId, document);
    }
    return document;
}

function checkGroup(name, group, keys, valid) {
    if (group === undefined) return;
    if (!group || typeof group !== 'object' || Array.isArray(group)) throw new AccountError(400, 'VALIDATION_ERROR', `${name} must be an object`);
    for (const [key, value] of Object.entries(group)) {
        if (!keys.includes(key)) throw new AccountError(400, 'VALIDATION_ERROR', `${name}.${key} is not a setting`);
        if (!valid(value)) throw new AccountError(400, 'VALIDATION_ERROR', `${name}.${key} has the wrong type`);
    }
}

// Merges the patch's keys into the document: the notification and privacy
// groups come whole, appearance one key at a time (null clears a key).
function updateSettings(state, userId, patch) {
    const isTruth = (value) => typeof value === 'boolean';
    checkGroup('notifications', patch.notifications, NOTIFICATION_KEYS, isTruth);
    checkGroup('privacy', patch.privacy, PRIVACY_KEYS, isTruth);
    checkGroup('appearance', patch.appearance, APPEARANCE_KEYS, (value) => value === null || typeof value === 'string');
    const document = settingsOf(state, userId);
    Object.assign(document.notifications, patch.notifications ?? {});
    Object.assign(document.privacy, patch.privacy ?? {});
    for (const [key, value] of Object.entries(patch.appearance ?? {})) {
        if (value === null) delete document.appearance[key];
        else document.appearance[key] = value;
    }
    return document;
}

// The user's sessions as devices (one per device id, this request's marked
// current), then the entries a test seeded as they are.
function devicesOf(state, session) {
    const seen = new Map();
    for (const { session: other, expiresAtMs } of state.data.accessTokens.values()) {
        if (other.userId !== session.userId || expiresAtMs <= Date.now() || seen.has(other.deviceId)) continue;
        seen.set(other.deviceId, {
            id: other.deviceId,
            platform: 'DESKTOP',
            deviceName: 'Desktop',
            osVersion: null,
            appVersion: null,
            lastIp: '127.0.0.1',
            lastActiveAt: new Date().toISOString(),
            createdAt: new Date().toISOString(),
            current: other.deviceId === session.deviceId,
        });
    }
    return [...seen.values(), ...(accountData(state).devices.get(session.userId) ?? [])];
}

function seedDevices(state, userId, devices) {
    accountData(state).devices.set(userId, devices);
}

// Ends the sessions of `userId` that `which(session)` picks: their access
// and refresh tokens are refused from then on. Answers how many distinct
// devices lost their session.
function endSessions(state, userId, which) {
    const devices = new Set();
    for (const tokens of [state.data.accessTokens, state.data.refreshTokens]) {
        for (const [token, entry] of tokens) {
            if (entry.session.userId !== userId || !which(entry.session)) continue;
            tokens.delete(token);
            if (tokens === state.data.accessTokens && entry.expiresAtMs > Date.now()) devices.add(entry.session.deviceId);
        }
    }
    return devices.size;
}

// DELETE /api/me/devices/{id}: ends that device's session, or drops the
// seeded entry of that id. The asking device signs itself out elsewhere.
function signOutDevice(state, session, id) {
    if (id === session.deviceId) throw new AccountError(400, 'CURRENT_DEVICE', 'Use sign-out to end this device\'s session');
    const seeded = accountData(state).devices.get(session.userId) ?? [];
    const kept = seeded.filter((entry) => entry?.id !== id);
    const ended = endSessions(state, session.userId, (other) => other.deviceId === id);
    if (ended === 0 && kept.length === seeded.length) throw new AccountError(404, 'DEVICE_NOT_FOUND', 'No such device');
    accountData(state).devices.set(session.userId, kept);
}

// POST /api/me/devices/sign-out-others: every session but the asking one,
// and the seeded entries not marked current. → { revoked }
function signOutOtherDevices(state, session) {
    const seeded = accountData(state).devices.get(session.userId) ?? [];
    const kept = seeded.filter((entry) => entry?.current === true);
    accountData(state).devices.set(session.userId, kept);
    const ended = endSessions(state, session.userId, (other) => other.deviceId !== session.deviceId);
    return { revoked: ended + seeded.length - kept.length };
}

// The sign-in account of a user, or undefined for a user made without one.
function accountOf(state, userId) {
    for (const entry of state.data.accounts?.values() ?? []) if (entry.userId === userId) return entry;
    return undefined;
}

// PUT /api/me/password { currentPassword, newPassword }: the current password
// must be the account's (any non-empty one for a user without an account);
// the other sessions end. → { revokedDevices }
function changePassword(state, session, body) {
    const { currentPassword, newPassword } = body;
    if (typeof currentPassword !== 'string' || currentPassword === '') throw new AccountError(400, 'VALIDATION_ERROR', 'currentPassword is required');
    if (typeof newPassword !== 'string' || newPassword.length < 8) throw new AccountError(400, 'VALIDATION_ERROR', 'newPassword must have at least 8 characters');
    const entry = accountOf(state, session.userId);
    if (entry && entry.password !== currentPassword) throw new AccountError(400, 'INVALID_PASSWORD', 'Current password is incorrect');
    if (entry) entry.password = newPassword;
    return { revokedDevices: endSessions(state, session.userId, (other) => other.deviceId !== session.deviceId) };
}

// Deletes the account after checking the password the body carries (the
// sign-in account's, when it has one): the user is marked deleted, its
// sign-in account removed and every token of it stops working. Wrong
// passwords beyond the scope's allowance (5 unless a mode says otherwise)
// are throttled with 429.
function deleteAccount(state, userId, body, passwordOf, scope = '') {
    if (typeof body.password !== 'string' || body.password === '') throw new AccountError(400, 'VALIDATION_ERROR', 'password is required');
    const mode = securityModeOf(state, scope);
    const attempts = accountData(state).deletionAttempts ?? (accountData(state).deletionAttempts = new Map());
    const failed = attempts.get(userId) ?? 0;
    if (failed >= mode.deletionAttempts) throw new AccountError(429, 'TOO_MANY_ATTEMPTS', 'Too many deletion attempts, try again later');
    const expected = passwordOf(userId);
    if (expected !== undefined && expected !== body.password) {
        attempts.set(userId, failed + 1);
        throw new AccountError(400, 'INVALID_PASSWORD', 'Password is incorrect');
    }
    attempts.delete(userId);
    const user = state.data.users.get(userId);
    if (user) user.deletedAt = new Date().toISOString();
    for (const [key, entry] of state.data.accounts ?? []) if (entry.userId === userId) state.data.accounts.delete(key);
    endSessions(state, userId, () => true);
}

// ---- the scope's mode of the account security routes -------------------

function securityModeOf(state, scope) {
    const data = accountData(state);
    if (!data.securityModes) data.securityModes = new Map();
    let mode = data.securityModes.get(scope);
    if (!mode) {
        mode = { holdSignOutOthers: 0, passwordWithoutBody: false, deletionAttempts: 5, held: [] };
        if (scope) data.securityModes.set(scope, mode);
    }
    return mode;
}

// { holdSignOutOthers?: times (-1 always, 0 off), passwordWithoutBody?: bool, deletionAttempts?: n }
function setSecurityMode(state, scope, body) {
    const mode = securityModeOf(state, scope);
    if (body.holdSignOutOthers !== undefined) mode.holdSignOutOthers = Number.isInteger(body.holdSignOutOthers) ? body.holdSignOutOthers : 0;
    if (body.passwordWithoutBody !== undefined) mode.passwordWithoutBody = body.passwordWithoutBody === true;
    if (body.deletionAttempts !== undefined) mode.deletionAttempts = Number.isInteger(body.deletionAttempts) ? Math.max(0, body.deletionAttempts) : 5;
}

// Waits while the scope holds POST /api/me/devices/sign-out-others.
async function applySignOutOthersHold(state, scope) {
    if (!scope) return;
    const mode = securityModeOf(state, scope);
    if (mode.holdSignOutOthers === 0) return;
    if (mode.holdSignOutOthers > 0) mode.holdSignOutOthers -= 1;
    await new Promise((resolve) => mode.held.push(resolve));
}

function heldSecurityCount(state, scope) {
    return securityModeOf(state, scope).held.length;
}

function releaseSecurity(state, scope) {
    const held = securityModeOf(state, scope).held.splice(0);
    for (const resolve of held) resolve();
    return held.length;
}

function clearSecurityMode(state, scope) {
    releaseSecurity(state, scope);
    accountData(state).securityModes?.delete(scope);
}

// ---- the scope's mode of GET /api/me ------------------------------------

function meModeOf(state, scope) {
    const { meModes } = accountData(state);
    let mode = meModes.get(scope);
    if (!mode) {
        mode = { hold: 0, fail: null, held: [] };
        meModes.set(scope, mode);
    }
    return mode;
}

// { hold?: times (-1 always), fail?: { status, code?, message?, times? (-1) } | null }
function setMeMode(state, scope, body) {
    const mode = meModeOf(state, scope);
    if (body.hold !== undefined) mode.hold = Number.isInteger(body.hold) ? body.hold : 0;
    if (body.fail !== undefined) mode.fail = body.fail ? { status: 500, times: -1, ...body.fail } : null;
}

// Waits while the scope holds GET /api/me, then answers the failure the
// scope set, if any: { status, code, message } or null.
async function applyMeMode(state, scope) {
    if (!scope) return null;
    const mode = meModeOf(state, scope);
    if (mode.hold !== 0) {
        if (mode.hold > 0) mode.hold -= 1;
        await new Promise((resolve) => mode.held.push(resolve));
    }
    const failure = mode.fail;
    if (!failure) return null;
    if (failure.times > 0 && --failure.times === 0) mode.fail = null;
    return failure;
}

function heldMeCount(state, scope) {
    return meModeOf(state, scope).held.length;
}

function releaseMe(state, scope) {
    const mode = meModeOf(state, scope);
    const held = mode.held.splice(0);
    for (const resolve of held) resolve();
    return held.length;
}

function clearMeMode(state, scope) {
    releaseMe(state, scope);
    accountData(state).meModes.delete(scope);
}

// ---- the scope's mode of PATCH /api/me/settings -------------------------

function settingsModeOf(state, scope) {
    const data = accountData(state);
    if (!data.settingsModes) data.settingsModes = new Map();
    let mode = data.settingsModes.get(scope);
    if (!mode) {
        mode = { hold: 0, delayMs: 0, failAt: null, failGet: null, held: [], requests: [] };
        data.settingsModes.set(scope, mode);
    }
    return mode;
}

// { hold?: times (-1 always, 0 off), delayMs?, failAt?: { n, status, code?, message? } | null,
//   failGet?: { status, code?, message?, times? (-1) } | null }
function setSettingsMode(state, scope, body) {
    const mode = settingsModeOf(state, scope);
    if (body.hold !== undefined) mode.hold = Number.isInteger(body.hold) ? body.hold : 0;
    if (body.delayMs !== undefined) mode.delayMs = Number.isInteger(body.delayMs) ? Math.max(0, body.delayMs) : 0;
    if (body.failAt !== undefined) mode.failAt = body.failAt ? { status: 500, ...body.failAt } : null;
    if (body.failGet !== undefined) mode.failGet = body.failGet ? { status: 500, times: -1, ...body.failGet } : null;
}

// The failure GET /api/me/settings answers in the scope, if any.
function settingsGetFailure(state, scope) {
    if (!scope) return null;
    const mode = settingsModeOf(state, scope);
    const failure = mode.failGet;
    if (!failure) return null;
    if (failure.times > 0 && --failure.times === 0) mode.failGet = null;
    return failure;
}

// Counts the request with its body, waits while the scope holds or delays
// it, then answers the failure set for this request's number (1-based), if
// any: { status, code, message } or null.
async function applySettingsMode(state, scope, body) {
    if (!scope) return null;
    const mode = settingsModeOf(state, scope);
    mode.requests.push(body);
    const number = mode.requests.length;
    if (mode.hold !== 0) {
        if (mode.hold > 0) mode.hold -= 1;
        await new Promise((resolve) => mode.held.push(resolve));
    }
    if (mode.delayMs > 0) await new Promise((resolve) => setTimeout(resolve, mode.delayMs));
    return mode.failAt && mode.failAt.n === number ? mode.failAt : null;
}

function settingsRequestsOf(state, scope) {
    const mode = settingsModeOf(state, scope);
    return { count: mode.requests.length, held: mode.held.length, bodies: mode.requests };
}

function releaseSettings(state, scope) {
    const held = settingsModeOf(state, scope).held.splice(0);
    for (const resolve of held) resolve();
    return held.length;
}

function clearSettingsMode(state, scope) {
    releaseSettings(state, scope);
    accountData(state).settingsModes.delete(scope);
}

module.exports = {
    AccountError,
    setSettingsMode,
    applySettingsMode,
    settingsGetFailure,
    settingsRequestsOf,
    releaseSettings,
    clearSettingsMode,
    settingsOf,
    updateSettings,
    devicesOf,
    seedDevices,
    deleteAccount,
    signOutDevice,
    signOutOtherDevices,
    changePassword,
    securityModeOf,
    setSecurityMode,
    applySignOutOthersHold,
    heldSecurityCount,
    releaseSecurity,
    clearSecurityMode,
    setMeMode,
    applyMeMode,
    heldMeCount,
    releaseMe,
    clearMeMode,
};
