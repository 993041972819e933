'use strict';

// Sign-in: accounts with a phone number and a password, the country list,
// and the per-scope modes a test sets to bend both (lib/scopes.js scopes).

const auth = require('./auth');

// The list the sign-in screens load: dial codes without "+".
const COUNTRIES = [
    ['CN', '86', 'China', '13800138000'],
    ['VN', '84', 'Vietnam', '912345678'],
    ['US', '1', 'United States', '2015550123'],
    ['GB', '44', 'United Kingdom', '7400123456'],
    ['HK', '852', 'Hong Kong', '51234567'],
    ['TW', '886', 'Taiwan', '912345678'],
    ['JP', '81', 'Japan', '9012345678'],
    ['KR', '82', 'South Korea', '1012345678'],
    ['SG', '65', 'Singapore', '81234567'],
    ['MY', '60', 'Malaysia', '123456789'],
    ['TH', '66', 'Thailand', '812345678'],
    ['IN', '91', 'India', '9123456789'],
    ['AU', '61', 'Australia', '412345678'],
    ['CA', '1', 'Canada', '5062345678'],
    ['DE', '49', 'Germany', '15123456789'],
    ['FR', '33', 'France', '612345678'],
].map(([code, dialCode, name, example]) => ({ code, dialCode, name, example, isDefault: code === 'CN' }));

// What GET /api/auth/countries answers in each mode.
const COUNTRY_MODES = {
    default: () => COUNTRIES,
    // One element lacks a required key: the whole list is unreadable.
    'no-example': () => COUNTRIES.map((c, i) => (i === 3 ? { code: c.code, dialCode: c.dialCode, name: c.name, isDefault: c.isDefault } : c)),
    // Codes sent in lower case.
    'lower-case': () => COUNTRIES.map((c) => ({ ...c, code: c.code.toLowerCase() })),
    // No China with +86: the first entry is the default.
    'no-china': () => COUNTRIES.filter((c) => c.code !== 'CN'),
    empty: () => [],
};

const LOGIN_MODES = ['accounts', 'field-error', 'rate-limited', 'without-user', 'without-user-or-claim'];

function modesOf(state, scope) {
    let modes = state.data.signInModes.get(scope);
    if (!modes) {
        modes = {};
        state.data.signInModes.set(scope, modes);
    }
    return modes;
}

// { login?, countries?, invalidMessage? }; returns an error text for an unknown mode.
function setModes(state, scope, { login, countries, invalidMessage } = {}) {
    if (login !== undefined && !LOGIN_MODES.includes(login)) return `unknown login mode "${login}"`;
    if (countries !== undefined && !COUNTRY_MODES[countries]) return `unknown countries mode "${countries}"`;
    const modes = modesOf(state, scope);
    if (login !== undefined) modes.login = login;
    if (countries !== undefined) modes.countries = countries;
    if (invalidMessage !== undefined) modes.invalidMessage = invalidMessage;
    return null;
}

function countriesFor(state, scope) {
    return COUNTRY_MODES[modesOf(state, scope).countries ?? 'default']();
}

function accountKey(country, phoneNumber) {
    return `${String(country).toUpperCase()}|${phoneNumber}`;
}

// { country, phoneNumber, password, displayName?, userId? } → the account's user id.
function createAccount(state, { country, phoneNumber, password, displayName, userId }) {
    const user = auth.ensureUser(state, { userId, displayName });
    user.phoneNumber = phoneNumber;
    user.country = country;
    state.data.accounts.set(accountKey(country, phoneNumber), { userId: user.id, password });
    return user.id;
}

// The answer to a sign-in body: { status, body }.
function login(state, scope, body) {
    const modes = modesOf(state, scope);
    const mode = modes.login ?? 'accounts';
    if (mode === 'field-error') {
        return {
            status: 422,
            body: {
                code: 'VALIDATION_ERROR',
                message: 'Validation failed',
                errors: [{ field: 'phoneNumber', message: 'This phone number is not registered' }],
            },
        };
    }
    if (mode === 'rate-limited') {
        return {
            status: 429,
            body: {
                code: 'TOO_MANY_REQUESTS',
                message: 'Too many sign-in attempts. Try again in 60 seconds.',
                retryAfterSeconds: 60,
            },
        };
    }
    const account = body && state.data.accounts.get(accountKey(body.country, body.phoneNumber));
    // The password is compared exactly as sent: blanks around it count.
    if (!account || typeof body.password !== 'string' || body.password !== account.password) {
        return {
            status: 401,
            body: { code: 'INVALID_CREDENTIALS', message: modes.invalidMessage ?? 'Invalid phone number or password' },
        };
    }
    const deviceId = typeof body.device?.deviceId === 'string' ? `d-${body.device.deviceId}` : undefined;
    const answer = auth.createSession(state, { userId: account.userId, deviceId, anonymousToken: mode === 'without-user-or-claim' });
    if (mode === 'without-user' || mode === 'without-user-or-claim') delete answer.user;
    return { status: 200, body: answer };
}

module.exports = { COUNTRIES, setModes, countriesFor, accountKey, createAccount, login };
