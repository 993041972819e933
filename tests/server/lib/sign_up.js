'use strict';

// Sign-up with a one-time code and the recovery of a forgotten password:
// six-digit codes for a phone number (never really sent: a test or demo run
// gets the sign-up code back as debugCode, and a test reads either code
// through /__admin/otp-code), the registration that makes an account, and
// the reset that changes its password and ends its sessions. A scope's
// modes bend the answers (lib/scopes.js scopes).

const crypto = require('node:crypto');
const auth = require('./auth');
const signIn = require('./sign_in');

const CODE_TTL_SECONDS = 300;
const RESEND_AFTER_SECONDS = 60;
// Passwords that pass the client's rule and that the server still refuses.
const COMMON_PASSWORDS = new Set(['password1', 'abc12345', 'qwerty123', 'a1234567', '12345678a']);

const MODES = {
    // The sign-up code request.
    registerOtp: ['default', 'rate-limited', 'without-numbers', 'no-debug-code'],
    // The code request of a forgotten password.
    forgot: ['default', 'rate-limited', 'without-numbers'],
    // The reset itself.
    reset: ['default', 'without-number'],
};

function store(state) {
    if (!state.data.signUp) state.data.signUp = { codes: new Map(), modes: new Map() };
    return state.data.signUp;
}

// { registerOtp?, forgot?, reset? }; returns an error text for an unknown mode.
function setModes(state, scope, body) {
    const modes = store(state).modes.get(scope) ?? {};
    for (const key of Object.keys(MODES)) {
        if (body[key] === undefined) continue;
        if (!MODES[key].includes(body[key])) return `unknown ${key} mode "${body[key]}"`;
        modes[key] = body[key];
    }
    store(state).modes.set(scope, modes);
    return null;
}

function modeOf(state, scope, key) {
    return store(state).modes.get(scope)?.[key] ?? 'default';
}

function fieldError(status, field, message) {
    return { status, body: { code: 'VALIDATION_ERROR', message: 'Validation failed', errors: [{ field, message }] } };
}

function rateLimited() {
    return {
        status: 429,
        body: { code: 'TOO_MANY_REQUESTS', message: 'Too many code requests. Try again in 60 seconds.', retryAfterSeconds: 60 },
    };
}

function phoneProblem(body) {
    if (!body || typeof body.phoneNumber !== 'string' || !/^\d{5,15}$/.test(body.phoneNumber)) {
        return fieldError(422, 'phoneNumber', 'Enter a valid phone number');
    }
    return null;
}

function accountOf(state, body) {
    return state.data.accounts.get(signIn.accountKey(body.country, body.phoneNumber));
}

function passwordProblem(password) {
    if (typeof password !== 'string' || password.length < 8 || !/[A-Za-z]/.test(password) || !/[0-9]/.test(password)) {
        return 'Use at least 8 characters with letters and numbers';
    }
    if (COMMON_PASSWORDS.has(password.toLowerCase())) return 'This password is too easy to guess';
    return null;
}

function codeKey(purpose, country, phoneNumber) {
    return `${purpose}|${String(country).toUpperCase()}|${phoneNumber}`;
}

function issueCode(state, purpose, body) {
    const code = String(crypto.randomInt(0, 1000000)).padStart(6, '0');
    store(state).codes.set(codeKey(purpose, body.country, body.phoneNumber), { code, expiresAtMs: Date.now() + CODE_TTL_SECONDS * 1000 });
    return code;
}

function codeMatches(state, purpose, body, otp) {
    const entry = store(state).codes.get(codeKey(purpose, body.country, body.phoneNumber));
    return Boolean(entry) && entry.expiresAtMs > Date.now() && typeof otp === 'string' && otp === entry.code;
}

function spendCode(state, purpose, body) {
    store(state).codes.delete(codeKey(purpose, body.country, body.phoneNumber));
}

// The latest code of a purpose ("register" or "reset") for a number, or null.
function latestCode(state, { purpose, country, phoneNumber }) {
    return store(state).codes.get(codeKey(purpose, country, phoneNumber))?.code ?? null;
}

function challenge(state, scope, key) {
    if (modeOf(state, scope, key) === 'without-numbers') return {};
    return { expiresInSeconds: CODE_TTL_SECONDS, resendAfterSeconds: RESEND_AFTER_SECONDS };
}

// The answer to a sign-up code request: { status, body }. `withDebugCode`:
// the code travels back (test and demo runs only).
function sendRegisterOtp(state, scope, body, { withDebugCode }) {
    if (modeOf(state, scope, 'registerOtp') === 'rate-limited') return rateLimited();
    const problem = phoneProblem(body);
    if (problem) return problem;
    if (accountOf(state, body)) return fieldError(409, 'phoneNumber', 'This phone number is already registered');
    const code = issueCode(state, 'register', body);
    const answer = challenge(state, scope, 'registerOtp');
    if (withDebugCode && modeOf(state, scope, 'registerOtp') !== 'no-debug-code') answer.debugCode = code;
    return { status: 200, body: answer };
}

// The answer to a registration: the new account's session, or the first
// problem: the number, the code, the password, the name.
function register(state, body) {
    const problem = phoneProblem(body);
    if (problem) return problem;
    if (accountOf(state, body)) return fieldError(409, 'phoneNumber', 'This phone number is already registered');
    if (!codeMatches(state, 'register', body, body.otp)) return fieldError(422, 'otp', 'The code is wrong or has expired');
    const weak = passwordProblem(body.password);
    if (weak) return fieldError(422, 'password', weak);
    if (typeof body.displayName !== 'string' || body.displayName.trim() === '') return fieldError(422, 'displayName', 'Enter your name');
    spendCode(state, 'register', body);
    const userId = signIn.createAccount(state, {
        country: body.country,
        phoneNumber: body.phoneNumber,
        password: body.password,
        displayName: body.displayName,
    });
    const deviceId = typeof body.device?.deviceId === 'string' ? `d-${body.device.deviceId}` : undefined;
    return { status: 200, body: auth.createSession(state, { userId, deviceId }) };
}

// The answer to a forgotten password's code request. It reads the same for
// a number without an account, so that nobody learns which numbers have one.
function forgotPassword(state, scope, body, { demo }) {
    if (modeOf(state, scope, 'forgot') === 'rate-limited') return rateLimited();
    const problem = phoneProblem(body);
    if (problem) return problem;
    if (accountOf(state, body)) {
        const code = issueCode(state, 'reset', body);
        if (demo) console.log(`[demo] password reset code for ${body.country} ${body.phoneNumber}: ${code}`);
    }
    return { status: 200, body: challenge(state, scope, 'forgot') };
}

// The answer to a reset: the new password set and the account's sessions
// ended ({ revokedDevices }), or the problem with the code or the password.
function resetPassword(state, scope, body) {
    const account = body && typeof body.phoneNumber === 'string' ? accountOf(state, body) : undefined;
    if (!account || !codeMatches(state, 'reset', body, body.otp)) return fieldError(422, 'otp', 'The code is wrong or has expired');
    const weak = passwordProblem(body.newPassword);
    if (weak) return fieldError(422, 'newPassword', weak);
    spendCode(state, 'reset', body);
    account.password = body.newPassword;
    const ended = new Set();
    for (const tokens of [state.data.accessTokens, state.data.refreshTokens]) {
        for (const [token, entry] of tokens) {
            if (entry.session.userId !== account.userId) continue;
            ended.add(entry.session);
            tokens.delete(token);
        }
    }
    if (modeOf(state, scope, 'reset') === 'without-number') return { status: 200, body: {} };
    return { status: 200, body: { revokedDevices: ended.size } };
}

module.exports = { setModes, sendRegisterOtp, register, forgotPassword, resetPassword, latestCode };
