'use strict';

// The points wallet of the reference server: one wallet per user (a user
// without one has none until a test seeds it), its history entries newest
// first, the month totals, and the per-scope modes of the wallet's test
// routes: failures matched by path and query, and answers held until the
// test releases them.

const WALLET_ZONES = {
    'Asia/Shanghai': 480,
    'Asia/Hong_Kong': 480,
    'Asia/Taipei': 480,
    'Asia/Singapore': 480,
    'Asia/Manila': 480,
    'Asia/Ho_Chi_Minh': 420,
    'Asia/Bangkok': 420,
    'Asia/Jakarta': 420,
    'Asia/Tokyo': 540,
    'Asia/Seoul': 540,
    'Asia/Kolkata': 330,
    'Asia/Dubai': 240,
    UTC: 0,
};

// The history categories and the kinds each holds.
const CATEGORY_KINDS = {
    RED_PACKET: ['RED_PACKET_RECEIVED', 'RED_PACKET_REFUNDED', 'RED_PACKET_SENT'],
    TRANSFER: ['TRANSFER_IN', 'TRANSFER_OUT', 'TRANSFER_REFUNDED'],
    ADMIN: ['ADMIN_CREDIT', 'ADMIN_DEBIT'],
};

const INCOMING_KINDS = new Set(['RED_PACKET_RECEIVED', 'RED_PACKET_REFUNDED', 'TRANSFER_IN', 'TRANSFER_REFUNDED', 'ADMIN_CREDIT']);

const PAGE_LIMIT = 30;
const MAX_LIMIT = 100;

class WalletError extends Error {
    constructor(status, code, message) {
        super(message);
        this.status = status;
        this.code = code;
    }
}

const perData = new WeakMap();

function walletData(state) {
    let data = perData.get(state.data);
    if (!data) {
        data = {
            wallets: new Map(), // userId → wallet
            seq: 0,
            // scope → { failures: [mode], holds: [mode], held: [release()] }
            modes: new Map(),
        };
        perData.set(state.data, data);
    }
    return data;
}

// A seeded entry may name its category, so that a test can put a kind the
// client does not know into a page.
function categoryOf(entry) {
    if (entry.category) return entry.category;
    for (const [category, kinds] of Object.entries(CATEGORY_KINDS)) if (kinds.includes(entry.kind)) return category;
    return null;
}

// "2025-03" of an instant in the wallet's zone (UTC for a zone not in the table).
function monthKeyOf(createdAt, zone) {
    const offset = WALLET_ZONES[zone] ?? 0;
    const shifted = new Date(Date.parse(createdAt) + offset * 60000);
    return `${shifted.getUTCFullYear()}-${String(shifted.getUTCMonth() + 1).padStart(2, '0')}`;
}

// Newest first; equal times by the later entry first.
function sortEntries(wallet) {
    wallet.entries.sort((a, b) => Date.parse(b.createdAt) - Date.parse(a.createdAt) || b.seq - a.seq);
}

function makeEntry(state, fields) {
    const data = walletData(state);
    const seq = ++data.seq;
    const entry = {
        seq,
        id: fields.id ?? `wt${seq}`,
        kind: fields.kind,
        direction: fields.direction ?? (INCOMING_KINDS.has(fields.kind) ? 'IN' : 'OUT'),
        amount: fields.amount ?? 0,
        createdAt: fields.createdAt ?? new Date(Date.now() + seq).toISOString(),
    };
    for (const key of ['counterparty', 'conversation', 'note', 'title', 'transfer']) if (fields[key] !== undefined) entry[key] = fields[key];
    if (fields.category !== undefined) Object.defineProperty(entry, 'category', { value: fields.category, enumerable: false });
    return entry;
}

// A test's wallet: { balance?, currency?, timezone?, canSendRedPackets?,
// isInternal?, transactions?: [entry fields], noWallet? } replaces the
// user's wallet (noWallet removes it).
function seedWallet(state, userId, body) {
    const data = walletData(state);
    if (body.noWallet) {
        data.wallets.delete(userId);
        return null;
    }
    const wallet = {
        summary: {
            balance: body.balance ?? 0,
            currency: body.currency ?? 'POINTS',
            timezone: body.timezone ?? 'Asia/Shanghai',
            canSendRedPackets: body.canSendRedPackets ?? true,
            isInternal: body.isInternal ?? false,
        },
        entries: [],
    };
    for (const key of ['currency', 'timezone']) if (body[key] === null) delete wallet.summary[key];
    for (const fields of body.transactions ?? []) wallet.entries.push(makeEntry(state, fields));
    sortEntries(wallet);
    data.wallets.set(userId, wallet);
    return wallet;
}

function walletOf(state, userId) {
    const wallet = walletData(state).wallets.get(userId);
    if (!wallet) throw new WalletError(404, 'WALLET_NOT_FOUND', 'This user has no wallet');
    return wallet;
}

// The admin step: ADMIN_CREDIT adds, ADMIN_DEBIT takes away (never below 0).
function adjust(state, userId, { kind, amount, title, note, createdAt }) {
    if (kind !== 'ADMIN_CREDIT' && kind !== 'ADMIN_DEBIT') throw new WalletError(400, 'BAD_KIND', 'kind must be ADMIN_CREDIT or ADMIN_DEBIT');
    if (!Number.isInteger(amount) || amount <= 0) throw new WalletError(400, 'BAD_AMOUNT', 'amount must be a positive integer');
    const wallet = walletOf(state, userId);
    if (kind === 'ADMIN_DEBIT' && amount > wallet.summary.balance) throw new WalletError(400, 'INSUFFICIENT_BALANCE', 'Not enough points');
    wallet.summary.balance += kind === 'ADMIN_CREDIT' ? amount : -amount;
    const entry = makeEntry(state, { kind, amount, title, note, createdAt });
    wallet.entries.push(entry);
    sortEntries(wallet);
    return { balance: wallet.summary.balance, transaction: entryJson(entry) };
}

// A movement of another feature (red packets): `kind` with its default
// direction moves the balance (never below 0 for an outgoing one) and adds
// the entry. A user without a wallet gets the default one first. Answers
// the new balance.
function record(state, userId, kind, amount, fields = {}) {
    const data = walletData(state);
    if (!data.wallets.has(userId)) seedWallet(state, userId, {});
    const wallet = data.wallets.get(userId);
    const incoming = INCOMING_KINDS.has(kind);
    if (!incoming && amount > wallet.summary.balance) throw new WalletError(400, 'INSUFFICIENT_BALANCE', 'Not enough points');
    wallet.summary.balance += incoming ? amount : -amount;
    wallet.entries.push(makeEntry(state, { ...fields, kind, amount }));
    sortEntries(wallet);
    return wallet.summary.balance;
}

function entryJson(entry) {
    const { seq, ...json } = entry;
    return json;
}

// One page: `category`, `month` (in the wallet's zone), `before` (the id of
// the last entry of the previous page), `limit`.
function transactionsPage(state, userId, { category, month, before, limit }) {
    const wallet = walletOf(state, userId);
    if (category !== undefined && !CATEGORY_KINDS[category]) throw new WalletError(400, 'BAD_CATEGORY', `unknown category ${category}`);
    if (month !== undefined && !/^\d{4}-\d{2}$/.test(month)) throw new WalletError(400, 'BAD_MONTH', 'month must be YYYY-MM');
    let size = PAGE_LIMIT;
    if (limit !== undefined) {
        size = Number.parseInt(limit, 10);
        if (!Number.isInteger(size) || size <= 0) throw new WalletError(400, 'BAD_LIMIT', 'limit must be a positive integer');
        size = Math.min(size, MAX_LIMIT);
    }
    let entries = wallet.entries.filter(
        (entry) =>
            (category === undefined || categoryOf(entry) === category) &&
            (month === undefined || monthKeyOf(entry.createdAt, wallet.summary.timezone) === month),
    );
    if (before !== undefined) {
        const index = entries.findIndex((entry) => entry.id === before);
        if (index < 0) throw new WalletError(400, 'BAD_CURSOR', 'unknown cursor');
        entries = entries.slice(index + 1);
    }
    const items = entries.slice(0, size);
    const more = entries.length > size;
    return { items: items.map(entryJson), nextCursor: more ? items[items.length - 1].id : null };
}

// The month's points in and out, of one category when given.
function monthTotals(state, userId, { month, category }) {
    const wallet = walletOf(state, userId);
    if (month === undefined || !/^\d{4}-\d{2}$/.test(month)) throw new WalletError(400, 'BAD_MONTH', 'month must be YYYY-MM');
    if (category !== undefined && !CATEGORY_KINDS[category]) throw new WalletError(400, 'BAD_CATEGORY', `unknown category ${category}`);
    let totalIn = 0;
    let totalOut = 0;
    for (const entry of wallet.entries) {
        if (monthKeyOf(entry.createdAt, wallet.summary.timezone) !== month) continue;
        if (category !== undefined && categoryOf(entry) !== category) continue;
        if (entry.direction === 'IN') totalIn += entry.amount;
        else if (entry.direction === 'OUT') totalOut += entry.amount;
    }
    return { month, totalIn, totalOut };
}

// ---- test modes ----------------------------------------------------------

function modesOf(state, scope) {
    const { modes } = walletData(state);
    let entry = modes.get(scope);
    if (!entry) {
        entry = { failures: [], holds: [], held: [] };
        modes.set(scope, entry);
    }
    return entry;
}

// { path, query?: { key: value }, times? } matches a request of that path
// whose query has every given key with that value.
function matches(mode, req) {
    if (mode.path !== req.pathname) return false;
    for (const [key, value] of Object.entries(mode.query ?? {})) if (req.query.get(key) !== String(value)) return false;
    return true;
}

function takeMode(list, req) {
    const index = list.findIndex((mode) => matches(mode, req));
    if (index < 0) return null;
    const mode = list[index];
    if (mode.times > 0 && --mode.times === 0) list.splice(index, 1);
    return mode;
}

function validateMode(body) {
    if (!body || typeof body !== 'object') return 'body must be an object';
    if (typeof body.scope !== 'string' || body.scope === '') return 'scope must be a non-empty text';
    if (typeof body.path !== 'string') return 'path must be a text';
    if (body.query !== undefined && (typeof body.query !== 'object' || body.query === null)) return 'query must be an object';
    return null;
}

function addFailure(state, { scope, path, query, status, code, message, body, times = -1 }) {
    modesOf(state, scope).failures.push({ path, query, status, code, message, body, times });
}

function addHold(state, { scope, path, query, times = 1 }) {
    modesOf(state, scope).holds.push({ path, query, times });
}

// Waits while a hold of the request's scope matches it (until released).
async function waitIfHeld(state, scope, req) {
    if (!scope) return;
    const modes = modesOf(state, scope);
    if (!takeMode(modes.holds, req)) return;
    await new Promise((resolve) => modes.held.push(resolve));
}

function failureFor(state, scope, req) {
    if (!scope) return null;
    return takeMode(modesOf(state, scope).failures, req);
}

function heldCount(state, scope) {
    return modesOf(state, scope).held.length;
}

function release(state, scope) {
    const modes = modesOf(state, scope);
    const held = modes.held.splice(0);
    for (const resolve of held) resolve();
    return held.length;
}

function clearModes(state, scope) {
    release(state, scope);
    walletData(state).modes.delete(scope);
}

module.exports = {
    WALLET_ZONES,
    CATEGORY_KINDS,
    WalletError,
    seedWallet,
    walletOf,
    adjust,
    record,
    transactionsPage,
    monthTotals,
    monthKeyOf,
    validateMode,
    addFailure,
    addHold,
    waitIfHeld,
    failureFor,
    heldCount,
    release,
    clearModes,
};
